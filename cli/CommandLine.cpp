/*
 * Dispatches quorvane's command-line subcommands. run filters Qt's messages and builds a GUI or
 * core application depending on whether the command draws pages. It then sets the names shared
 * with the windows, looks the first argument up in the commands table and calls that entry's
 * function with the remaining arguments and the application folder. wanted decides beforehand
 * whether argv belongs to this dispatcher at all or to the windows. The shared helpers print to
 * stdout and stderr, open an inventory with a message on failure, and take an option with its
 * value out of an argument list.
 */
#include "cli/CommandLine.h"

#include "inventory/DataFolders.h"
#include "inventory/History.h"
#include "inventory/InventoryFile.h"
#include "store/Database.h"
#include "store/Location.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QGuiApplication>

#include <memory>

#include <cstring>

namespace cli {

namespace {

// One entry of the commands table: the name matched against the first argument, the usage and
// summary lines that help prints, and the function run calls with the remaining arguments.
struct Command
{
    const char* name;
    const char* usage;
    const char* summary;
    int (*run)(const Context&);
    // Laying out pages needs fonts, and fonts need a GUI application (offscreen: no display).
    bool drawsPages = false;
};

// help lists the commands in this order, and find returns the first entry whose name matches.
// Entries that leave out drawsPages keep its default false, so only report starts a
// QGuiApplication.
const Command commands[] = {
    {"backup", "backup FILE",
     "makes a backup of FILE (or of a server inventory's postgresql:// URL) into the DatabaseBackups folder and "
     "prints its path",
     &backupCommand},
    {"check", "check [--repair] FILE",
     "prints the check of FILE; exits 0 when nothing was found, 1 when problems were found (after "
     "--repair, 0 if all were repaired), 2 when FILE cannot be opened as an inventory; with "
     "--passphrase-file PASSFILE a protected inventory's passwords are also checked to open",
     &checkCommand},
    {"report", "report licences|locations|person ID|machine ID FILE [--pdf OUT.pdf] [--csv OUT.csv]",
     "prints a report of FILE, or writes it as a PDF with page numbers and, for licences and locations, "
     "as CSV; exits 1 when the report cannot be made or written, 2 when FILE cannot be opened",
     &reportCommand, true},
    {"export", "export TABLE FILE [--output OUT.csv] [--with-passwords] [--bom]",
     "writes one table of FILE as CSV (UTF-8) to standard output or OUT.csv; TABLE is machines, people, "
     "software, email, locations, functions, machine-users or installations; passwords are left empty "
     "unless --with-passwords (a protected inventory's are opened with the passphrase, typed on the terminal "
     "or read from --passphrase-file PASSFILE)",
     &exportCommand},
    {"import",
     "import TABLE FILE INPUT.csv [--existing skip|update|add] [--dry-run] [--skip-rejected] "
     "[--rejected REJECTED.csv]",
     "adds the rows of INPUT.csv to one table of FILE, columns matched by heading, after an automatic "
     "backup and in one transaction; TABLE is machines, people, software, locations, functions, "
     "machine-users or installations; with --skip-rejected the rows without fault are imported and the "
     "rejected ones listed on standard error; --rejected saves the rejected rows, with the heading line, "
     "as INPUT.csv has them, to be corrected and imported again; exits 0 when imported, 1 when rows were "
     "rejected (nothing written), 2 when FILE or INPUT.csv cannot be read, 3 when imported without the "
     "rejected rows; passwords imported into a protected inventory are sealed, which takes --passphrase-file "
     "PASSFILE",
     &importCommand},
    {"import-scan", "import-scan FILE SCAN.json... [--dry-run] [--install]",
     "puts the scans of computers (made by \"quorvane scan\") into FILE: each is matched to a machine by serial "
     "number, then MAC address, then machine name, and adds a machine when none matches; a matched machine gets "
     "the fields whose found value differs; packages are matched to products by name and the installations found "
     "and no longer found are listed; --install adds the installations found, a seat each; after an automatic "
     "backup and in one transaction; --dry-run prints what would be done and writes nothing; exits 0 when "
     "imported, 1 when a scan was refused or the import failed (nothing written), 2 when misused or FILE cannot "
     "be opened",
     &importScanCommand},
    {"copy", "copy SOURCE TARGET",
     "copies every row of the inventory SOURCE, keys kept, into TARGET, a new file or an empty inventory; "
     "each is a file or a postgresql:// URL; exits 1 when the copy fails (TARGET is left as it was), 2 "
     "when SOURCE cannot be opened as an inventory",
     &copyCommand},
    {"history", "history FILE [--machine ID|--person ID|--product ID] [--since DATE] [--csv] [--prune-before DATE]",
     "prints the history of FILE's changes, newest first, one line each: entry, local time, who, from where, "
     "action, record and what changed; --machine, --person or --product keeps one record's, --since keeps those "
     "from DATE (YYYY-MM-DD) on, --csv prints CSV with a heading line; --prune-before removes the entries made "
     "before DATE, after an automatic backup; exits 2 when FILE cannot be opened or an ID or DATE is not one",
     &historyCommand},
    {"revert", "revert FILE ENTRY",
     "puts back what the history's entry ENTRY changed, as a change of its own that can be reverted in turn; "
     "exits 0 when reverted, 1 when refused (the record has changed since) or failed, 2 when FILE cannot be "
     "opened",
     &revertCommand},
    {"scan", "scan [--output FILE.json]",
     "reads this computer (name, maker, model, serial number, processor, memory, disks, operating system, "
     "network interfaces and installed packages) and writes it as JSON to standard output or FILE.json, for an "
     "inventory to import; needs no inventory; what only root can read is named on standard error when not read; "
     "exits 1 when FILE.json cannot be written",
     &scanCommand},
    {"protect", "protect FILE [--passphrase-file PASSFILE]",
     "seals every password of FILE with a key derived from a passphrase, after an automatic backup and in "
     "one transaction; the passphrase is typed twice on the terminal, or read from the first line of "
     "PASSFILE; a lost passphrase cannot be recovered; exits 1 when refused or failed (nothing changed)",
     &protectCommand},
    {"unprotect", "unprotect FILE [--passphrase-file PASSFILE]",
     "opens every sealed password of FILE again and removes the protection, after an automatic backup; "
     "exits 1 when the passphrase is wrong (nothing changed) or it failed",
     &unprotectCommand},
    {"change-passphrase", "change-passphrase FILE [--passphrase-file PASSFILE] [--new-passphrase-file NEWFILE]",
     "seals every password of FILE again with a key from a new passphrase, after an automatic backup and in "
     "one transaction; exits 1 when the passphrase is wrong (nothing changed) or it failed",
     &changePassphraseCommand},
};

// Linear search by exact, case-sensitive name; an empty or unknown name gives nullptr, which both
// wanted and run test for.
const Command* find(const QString& name)
{
    for (const Command& command : commands) {
        if (name == QLatin1String(command.name))
            return &command;
    }
    return nullptr;
}

// Builds the --help text from the table, each command as its usage line followed by its indented
// summary, then lines for --help/-h and --version, which run handles itself.
QString help()
{
    QString text = QStringLiteral("Usage: quorvane [COMMAND [ARGUMENTS]]\n\n"
                                  "Without a command, Quorvane starts its windows.\n\nCommands:\n");
    for (const Command& command : commands)
        text += QStringLiteral("  quorvane %1\n      %2\n")
                    .arg(QLatin1String(command.usage), QLatin1String(command.summary));
    text += QStringLiteral("  quorvane --help, quorvane -h\n      lists the commands\n"
                           "  quorvane --version\n      prints the version\n");
    return text;
}

} // namespace

// The backups folder is found from the application folder, the one run fills in from
// applicationDirPath.
QString Context::backupsFolder() const
{
    return DataFolders::databaseBackups(applicationFolder);
}

// Anything beginning with --, the -h flag and any known command name are taken. Another word is
// taken only if it has no leading dash, is not an existing file, and is not a lone path-like
// argument. For example, quorvane notes.sqlite with no such file goes to the windows, while
// quorvane frobnicate is taken and then fails as an unknown command.
bool wanted(int argc, char** argv)
{
    if (argc < 2)
        return false;
    // Qt's own options for the windows (-platform, -style) begin with a single dash.
    // A file named on its own is left to the windows.
    const char* first = argv[1];
    if (std::strncmp(first, "--", 2) == 0 || std::strcmp(first, "-h") == 0 || find(QString::fromLocal8Bit(first)))
        return true;
    const QString named = QString::fromLocal8Bit(first);
    const bool path = named.contains(QLatin1Char('/')) || named.endsWith(QLatin1String(".sqlite"));
    return first[0] != '-' && !QFileInfo(named).isFile() && !(argc == 2 && path);
}

// Takes "--name VALUE" out of the arguments; false when the option is there without its value.
bool takeOption(QStringList& arguments, const QString& name, QString& value)
{
    // An absent option is not an error and leaves value untouched, and a following word that
    // starts with -- counts as a missing value. Once the pair is removed, any further occurrence
    // of the same option makes the result false, so an option given twice is refused.
    const qsizetype at = arguments.indexOf(name);
    if (at < 0)
        return true;
    if (at + 1 >= arguments.size() || arguments.at(at + 1).startsWith(QLatin1String("--")))
        return false;
    value = arguments.at(at + 1);
    arguments.remove(at, 2);
    return !arguments.contains(name);
}

// Writes one line to stdout in the local 8-bit encoding and adds the newline itself.
void print(const QString& text)
{
    std::fputs(text.toLocal8Bit().constData(), stdout);
    std::fputc('\n', stdout);
}

// Like print, but on stderr and with the "quorvane: " prefix that every error message here shares.
void printError(const QString& text)
{
    std::fputs(("quorvane: " + text).toLocal8Bit().constData(), stderr);
    std::fputc('\n', stderr);
}

// InventoryFile::open signals failure with a non-empty reason. The message already names the file
// without any URL password, so callers only return their exit code.
bool openInventory(Database& db, const QString& file)
{
    const QString why = InventoryFile::open(db, file);
    if (why.isEmpty())
        return true;
    printError(QStringLiteral("%1 cannot be opened as an inventory: %2").arg(Location::withoutPassword(file), why));
    return false;
}

namespace {

// A command's output is its own: Qt's notes about the environment it runs in (a runtime folder that
// is not set, a font it fell back from) are no concern of whoever reads it. Errors still go out.
QtMessageHandler qtHandler = nullptr;

// Passes on only critical and fatal messages to the handler that was installed before; debug, info
// and warning messages are dropped, and nothing is passed on when that earlier pointer is null.
void onlyQtErrors(QtMsgType type, const QMessageLogContext& context, const QString& message)
{
    if (qtHandler && (type == QtCriticalMsg || type == QtFatalMsg))
        qtHandler(type, context, message);
}

} // namespace

int run(int argc, char** argv)
{
    // Installed before any application is constructed, so messages from that construction are
    // filtered too.
    qtHandler = qInstallMessageHandler(onlyQtErrors);
    // The command is looked up on the raw argv before any application exists, because its
    // drawsPages flag decides which application class to build.
    const Command* early = argc > 1 ? find(QString::fromLocal8Bit(argv[1])) : nullptr;
    std::unique_ptr<QCoreApplication> application;
    if (early && early->drawsPages) {
        // Set for page-drawing commands whatever the environment held, so a report runs without a
        // display.
        qputenv("QT_QPA_PLATFORM", "offscreen");
        application = std::make_unique<QGuiApplication>(argc, argv);
    } else {
        application = std::make_unique<QCoreApplication>(argc, argv);
    }
    // The same names as the windows use, so that both find the same data folder.
    QCoreApplication::setApplicationName(QStringLiteral("Quorvane"));
    QCoreApplication::setOrganizationName(QStringLiteral("Quorvane"));
    QCoreApplication::setApplicationVersion(QStringLiteral(QUORVANE_VERSION));

    // mid(1) drops the program name, and takeFirst below removes the command name, leaving only
    // that command's own arguments.
    QStringList arguments = QCoreApplication::arguments().mid(1);
    // A URL's password is kept in `arguments`, not in the arguments that ps shows to everyone.
    Location::hidePasswords(argc, argv);
    const QString name = arguments.isEmpty() ? QString() : arguments.takeFirst();
    if (name == QLatin1String("--help") || name == QLatin1String("-h")) {
        std::fputs(help().toLocal8Bit().constData(), stdout);
        return exitOk;
    }
    if (name == QLatin1String("--version")) {
        print(QStringLiteral("Quorvane %1").arg(QCoreApplication::applicationVersion()));
        return exitOk;
    }
    // An empty name, as from quorvane with no arguments, also ends in the unknown-command error,
    // with empty quotes.
    const Command* command = find(name);
    if (!command) {
        printError(QStringLiteral("unknown command \"%1\"; \"quorvane --help\" lists the commands").arg(name));
        return exitUnusable;
    }
    // The history names every change this command makes after it.
    const History::OriginScope origin(QStringLiteral("quorvane ") + name);
    // The OriginScope lives until run returns, so it covers every change the command function
    // makes, and that function's exit code becomes run's result.
    return command->run({arguments, QCoreApplication::applicationDirPath()});
}

} // namespace cli
