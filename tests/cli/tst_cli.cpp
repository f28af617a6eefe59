// The command line, run as the user runs it: the quorvane executable in a process of its own,
// without a display. The executable is copied into a folder of its own beside a DataFiles folder,
// as a portable copy that keeps its data beside itself.
#include "../support/Fixtures.h"

#include "inventory/Backups.h"
#include "inventory/History.h"
#include "scan/ScanFormat.h"
#include "store/ResultSet.h"
#include "store/Transaction.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QSysInfo>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QtTest>

#include <sys/stat.h>
#include <unistd.h>

namespace {

struct Run
{
    int exitCode = -1;
    QString out;
    QString err;
};

} // namespace

class TestCli : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();

    void versionAndHelp();
    void manualPageNamesEverythingTheUsageLists();
    void serverLocationsArePrintedWithoutPasswords_data();
    void serverLocationsArePrintedWithoutPasswords();
    void passwordsAreNotLeftInTheProcessList_data();
    void passwordsAreNotLeftInTheProcessList();
    void misuseIsAnErrorOnStandardError_data();
    void misuseIsAnErrorOnStandardError();
    void backupPrintsWhereItWent();
    void backupOfAnInstalledCopyGoesToTheUserDataFolder();
    void backupOfWhatIsNoInventory_data();
    void backupOfWhatIsNoInventory();
    void checkOfASoundInventoryExitsZero();
    void checkWithProblemsExitsOne();
    void repairOfRepairableProblemsExitsZero();
    void repairLeavingProblemsExitsOne();
    void checkOfWhatIsNoInventoryExitsTwo_data();
    void checkOfWhatIsNoInventoryExitsTwo();
    void reportPrintsAndWritesPdfAndCsv();
    void reportThatCannotBeMade_data();
    void reportThatCannotBeMade();
    void exportWritesStandardOutputOrAFile();
    void aFullDiskLeavesTheOldFile_data();
    void aFullDiskLeavesTheOldFile();
    void exportNeverWritesOverAnInventory();
    void importExitCodes_data();
    void importExitCodes();
    void importSavesTheRejectedRowsAsTheFileHasThem();
    void importScanExitCodes_data();
    void importScanExitCodes();
    void exportThenImportIntoANewInventory();
    void historyListsNewestFirstOneRecordsOrSinceADate();
    void historyAsCsv();
    void revertExitCodes();
    void pruneMakesABackupFirst();
    void scanWritesThisComputerAsJson();
    void protectUnprotectAndChangePassphrase();
    void exportImportAndCheckOfAProtectedInventory();

private:
    // Runs the portable copy, or `binary` with the user's data folder in `dataHome`.
    Run run(const QStringList& arguments, const QString& binary = {}, const QString& dataHome = {});
    QString backupsFolder() const
    {
        return QDir(m_folder.path()).filePath(QStringLiteral("DataFiles/DatabaseBackups"));
    }
    QTemporaryDir m_folder;
    QString m_binary;
};

void TestCli::initTestCase()
{
    QVERIFY(QDir(m_folder.path()).mkdir(QStringLiteral("DataFiles")));
    m_binary = QDir(m_folder.path()).filePath(QStringLiteral("quorvane"));
    QVERIFY(QFile::copy(QStringLiteral(QUORVANE_EXECUTABLE), m_binary));
    QVERIFY(QFile::setPermissions(m_binary, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
}

Run TestCli::run(const QStringList& arguments, const QString& binary, const QString& dataHome)
{
    QProcess process;
    // Headless for real: no display of any kind.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Nor a runtime folder, which Qt would warn about.
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "XDG_RUNTIME_DIR"})
        environment.remove(QLatin1String(name));
    if (!dataHome.isEmpty())
        environment.insert(QStringLiteral("XDG_DATA_HOME"), dataHome);
    process.setProcessEnvironment(environment);
    process.setWorkingDirectory(m_folder.path());
    process.start(binary.isEmpty() ? m_binary : binary, arguments);
    if (!process.waitForFinished(60000))
        qFatal("quorvane %s did not finish", qPrintable(arguments.join(QLatin1Char(' '))));
    Run result;
    result.exitCode = process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
    result.out = QString::fromLocal8Bit(process.readAllStandardOutput());
    result.err = QString::fromLocal8Bit(process.readAllStandardError());
    // Line by line, without blank lines; nothing but the command's own messages belongs there.
    result.err = result.err.split(QLatin1Char('\n'), Qt::SkipEmptyParts).join(QLatin1Char('\n'));
    return result;
}

void TestCli::versionAndHelp()
{
    const Run version = run({QStringLiteral("--version")});
    QCOMPARE(version.exitCode, 0);
    QCOMPARE(version.out, QStringLiteral("Quorvane %1\n").arg(QLatin1String(QUORVANE_VERSION)));
    QCOMPARE(version.err, QString());

    const Run help = run({QStringLiteral("--help")});
    QCOMPARE(help.exitCode, 0);
    QVERIFY(help.out.contains(QLatin1String("\n  quorvane backup FILE\n")));
    QVERIFY(help.out.contains(QLatin1String("\n  quorvane check [--repair] FILE\n")));
    QVERIFY(help.out.contains(QLatin1String("\n  quorvane --version\n")));
    QCOMPARE(help.err, QString());

    // The short form, without any display.
    const Run shortHelp = run({QStringLiteral("-h")});
    QCOMPARE(shortHelp.exitCode, 0);
    QCOMPARE(shortHelp.out, help.out);
    QCOMPARE(shortHelp.err, QString());
}

namespace {

// What man shows of a page's lines: a font macro's words (quotes group them) run together, or for
// .B and .I with a blank between them; escaped hyphens are hyphens; a line ending in \c runs on.
QString shownText(const QStringList& lines)
{
    static const QRegularExpression argument(QStringLiteral(R"re("([^"]*)"|(\S+))re"));
    QString text;
    for (QString line : lines) {
        line.remove(QRegularExpression(QStringLiteral(R"(\\f[BIRP])")));
        line.replace(QStringLiteral("\\-"), QStringLiteral("-"));
        const bool runsOn = line.endsWith(QLatin1String("\\c"));
        if (runsOn)
            line.chop(2);
        QString macro;
        if (line.startsWith(QLatin1Char('.')))
            macro = line.section(QLatin1Char(' '), 0, 0);
        QStringList words;
        for (const QRegularExpressionMatch& match : argument.globalMatch(line.mid(macro.size())))
            words.append(match.captured(1).isNull() ? match.captured(2) : match.captured(1));
        text += words.join(macro.size() == 3 ? QString() : QStringLiteral(" "));
        if (!runsOn)
            text += QLatin1Char(' ');
    }
    return text.simplified();
}

} // namespace

void TestCli::manualPageNamesEverythingTheUsageLists()
{
    QFile file(QStringLiteral(QUORVANE_MANUAL_PAGE));
    QVERIFY2(file.open(QIODevice::ReadOnly | QIODevice::Text), qPrintable(file.fileName()));
    const QStringList page = QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'));
    const QRegularExpression between(QStringLiteral(R"([\s\[\]|,;()]+)"));
    const QStringList pageWords = shownText(page).split(between, Qt::SkipEmptyParts);

    // Every command the help lists has a section of the page that opens with its usage, word for word.
    const Run help = run({QStringLiteral("--help")});
    QCOMPARE(help.exitCode, 0);
    QStringList usages;
    for (const QString& line : help.out.split(QLatin1Char('\n'))) {
        if (!line.startsWith(QLatin1String("  quorvane ")))
            continue;
        usages.append(line.trimmed());
        const QString command = line.section(QLatin1Char(' '), 3, 3);
        if (command.startsWith(QLatin1Char('-')))
            continue;
        const qsizetype section = page.indexOf(QStringLiteral(".SS ") + command);
        QVERIFY2(section >= 0, qPrintable(QStringLiteral("no section for %1").arg(command)));
        const qsizetype end = page.indexOf(QStringLiteral(".PP"), section);
        QCOMPARE(shownText(page.mid(section + 1, end - section - 1)), line.trimmed());
        // As the command prints it when misused, its usage names the tables as well. A command that
        // needs no arguments is misused with an option it does not know.
        Run misused = run({command});
        if (misused.exitCode == 0)
            misused = run({command, QStringLiteral("--frobnicate")});
        const QString prefix = QStringLiteral("quorvane: usage: ");
        QVERIFY2(misused.err.startsWith(prefix + QStringLiteral("quorvane ") + command), qPrintable(misused.err));
        usages.append(misused.err.mid(prefix.size()));
        // Where it names the choices of an argument ("TABLE"), the section says what they are.
        const QStringList general = line.trimmed().split(QLatin1Char(' '));
        const QStringList particular = usages.constLast().split(QLatin1Char(' '));
        const qsizetype next = page.indexOf(QRegularExpression(QStringLiteral("^\\.S[SH] ")), section + 1);
        const QString sectionText = shownText(page.mid(section, next < 0 ? -1 : next - section));
        for (qsizetype i = 0; i < general.size() && i < particular.size(); ++i) {
            if (general.at(i) == particular.at(i))
                continue;
            QStringList choices = particular.at(i).split(QLatin1Char('|'));
            const QString last = choices.takeLast();
            const QString phrase =
                QStringLiteral("%1 is %2 or %3").arg(general.at(i), choices.join(QStringLiteral(", ")), last);
            QVERIFY2(sectionText.contains(phrase), qPrintable(phrase));
        }
    }
    QVERIFY2(usages.size() >= 8, qPrintable(help.out));
    // And the page names each option and each choice they list.
    for (const QString& usage : std::as_const(usages)) {
        for (const QString& word : usage.split(between, Qt::SkipEmptyParts))
            QVERIFY2(pageWords.contains(word), qPrintable(QStringLiteral("%1 (in \"%2\")").arg(word, usage)));
    }
}

void TestCli::serverLocationsArePrintedWithoutPasswords_data()
{
    // No server listens in the socket folder named, so every command fails to open the inventory
    // and says which it was. INVENTORY stands for a sound inventory file.
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("error");
    const QString host = QStringLiteral("host=/nonexistent-quorvane");
    const QString url = QStringLiteral("postgresql://itstaff:WRONGpw@/inv?") + host;
    const QString capitals = QStringLiteral("POSTGRESQL://itstaff:WRONGpw@/inv?") + host;
    const QString shown = QStringLiteral("postgresql://itstaff@/inv?") + host;
    const QString opened = QStringLiteral("quorvane: %1 cannot be opened as an inventory: ");
    QTest::newRow("check") << QStringList{"check", url} << opened.arg(shown);
    QTest::newRow("export") << QStringList{"export", "people", url} << opened.arg(shown);
    QTest::newRow("import") << QStringList{"import", "people", url, "people.csv"} << opened.arg(shown);
    QTest::newRow("report") << QStringList{"report", "licences", url} << opened.arg(shown);
    QTest::newRow("backup, scheme in capitals")
        << QStringList{"backup", capitals} << opened.arg(QStringLiteral("POSTGRESQL://itstaff@/inv?") + host);
    QTest::newRow("copy from, scheme in capitals") << QStringList{"copy", capitals, "copy.sqlite"}
                                                   << opened.arg(QStringLiteral("POSTGRESQL://itstaff@/inv?") + host);
    QTest::newRow("copy to, scheme in capitals")
        << QStringList{"copy", "INVENTORY", capitals}
        << QStringLiteral("was not copied to POSTGRESQL://itstaff@/inv?") + host + QStringLiteral(": ");
    QTest::newRow("sslpassword") << QStringList{"check",
                                                QStringLiteral("postgresql://itstaff@/inv?sslpassword=WRONGpw&") + host}
                                 << opened.arg(shown);
    QTest::newRow("password parameter percent-encoded")
        << QStringList{"check",
                       QStringLiteral("postgresql://itstaff@/inv?") + host + QStringLiteral("&pass%77ord=WRONGpw")}
        << opened.arg(shown);
}

void TestCli::serverLocationsArePrintedWithoutPasswords()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, error);
    TempDatabase inventory;
    arguments.replaceInStrings(QStringLiteral("INVENTORY"), inventory.path());
    QFile csv(QDir(m_folder.path()).filePath(QStringLiteral("people.csv")));
    QVERIFY(csv.open(QIODevice::WriteOnly));
    csv.write("FirstName,LastName\nAnna,Berg\n");
    csv.close();

    const Run result = run(arguments);
    QVERIFY(!result.err.contains(QLatin1String("WRONGpw")));
    QVERIFY2(result.err.contains(error), qPrintable(result.err));
    QVERIFY(result.exitCode != 0);
    QVERIFY(!result.out.contains(QLatin1String("WRONGpw")));
}

void TestCli::passwordsAreNotLeftInTheProcessList_data()
{
    QTest::addColumn<QStringList>("before");
    QTest::newRow("a command") << QStringList{"check"};
    // "quorvane URL" starts the windows (offscreen here) with the server inventory open.
    QTest::newRow("the windows") << QStringList{};
}

void TestCli::passwordsAreNotLeftInTheProcessList()
{
    QFETCH(QStringList, before);
    // A "server" that takes the connection and never answers, so that Quorvane waits in it.
    QTcpServer server;
    QVERIFY(server.listen(QHostAddress::LocalHost));
    const QString url =
        QStringLiteral("postgresql://itstaff:S3cr3tPW@127.0.0.1:%1/inv?sslmode=disable").arg(server.serverPort());
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), m_folder.path());
    environment.insert(QStringLiteral("XDG_DATA_HOME"), m_folder.path());
    process.setProcessEnvironment(environment);
    process.setWorkingDirectory(m_folder.path());
    process.start(m_binary, before + QStringList{url});
    QVERIFY(process.waitForStarted());
    const bool connected = server.waitForNewConnection(30000);

    QFile cmdline(QStringLiteral("/proc/%1/cmdline").arg(process.processId()));
    QVERIFY(cmdline.open(QIODevice::ReadOnly));
    QList<QByteArray> shown = cmdline.readAll().split('\0');
    process.kill();
    process.waitForFinished();
    QVERIFY(connected);
    QVERIFY(shown.size() >= 2 + before.size());
    shown = shown.mid(1, before.size() + 1);
    QCOMPARE(shown.last(), url.toUtf8().replace("S3cr3tPW", "xxxxxxxx"));
}

void TestCli::misuseIsAnErrorOnStandardError_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("error");
    QTest::newRow("unknown command")
        << QStringList{"frobnicate"}
        << "quorvane: unknown command \"frobnicate\"; \"quorvane --help\" lists the commands";
    QTest::newRow("unknown option")
        << QStringList{"--frobnicate"}
        << "quorvane: unknown command \"--frobnicate\"; \"quorvane --help\" lists the commands";
    QTest::newRow("backup without a file") << QStringList{"backup"} << "quorvane: usage: quorvane backup FILE";
    QTest::newRow("protect with the passphrase as an argument")
        << QStringList{"protect", "a.sqlite", "secret"}
        << "quorvane: usage: quorvane protect FILE [--passphrase-file PASSFILE]";
    QTest::newRow("protect without the passphrase file's name")
        << QStringList{"protect", "a.sqlite", "--passphrase-file"}
        << "quorvane: usage: quorvane protect FILE [--passphrase-file PASSFILE]";
    QTest::newRow("unprotect without a file")
        << QStringList{"unprotect"} << "quorvane: usage: quorvane unprotect FILE [--passphrase-file PASSFILE]";
    QTest::newRow("change-passphrase with the new one as an argument")
        << QStringList{"change-passphrase", "a.sqlite", "--new-passphrase", "x"}
        << "quorvane: usage: quorvane change-passphrase FILE [--passphrase-file PASSFILE] [--new-passphrase-file "
           "NEWFILE]";
    QTest::newRow("backup of two files") << QStringList{"backup", "a", "b"} << "quorvane: usage: quorvane backup FILE";
    QTest::newRow("check without a file")
        << QStringList{"check", "--repair"} << "quorvane: usage: quorvane check [--repair] FILE";
    QTest::newRow("check with an unknown option")
        << QStringList{"check", "--fix", "a"} << "quorvane: usage: quorvane check [--repair] FILE";
    const QString reportUsage = QStringLiteral("quorvane: usage: quorvane report licences|locations|person ID|machine "
                                               "ID FILE [--pdf OUT.pdf] [--csv OUT.csv]");
    QTest::newRow("report of nothing") << QStringList{"report"} << reportUsage;
    QTest::newRow("report of an unknown kind") << QStringList{"report", "sales", "a"} << reportUsage;
    QTest::newRow("person report without an ID") << QStringList{"report", "person", "a"} << reportUsage;
    QTest::newRow("licences report with an ID") << QStringList{"report", "licences", "3", "a"} << reportUsage;
    QTest::newRow("report --pdf without a file") << QStringList{"report", "licences", "a", "--pdf"} << reportUsage;
    QTest::newRow("report with an unknown option")
        << QStringList{"report", "licences", "a", "--html", "b"} << reportUsage;
    const QString exportUsage = QStringLiteral(
        "quorvane: usage: quorvane export machines|people|software|email|locations|functions|machine-users|"
        "installations|history FILE [--output OUT.csv] [--with-passwords] [--bom]");
    QTest::newRow("export of nothing") << QStringList{"export"} << exportUsage;
    QTest::newRow("export of an unknown table") << QStringList{"export", "Logins", "a"} << exportUsage;
    QTest::newRow("export --output without a file") << QStringList{"export", "people", "a", "--output"} << exportUsage;
    const QString importUsage = QStringLiteral(
        "quorvane: usage: quorvane import machines|people|software|locations|functions|machine-users|installations "
        "FILE INPUT.csv [--existing skip|update|add] [--dry-run] [--skip-rejected] [--rejected REJECTED.csv]");
    QTest::newRow("import without a CSV file") << QStringList{"import", "people", "a"} << importUsage;
    QTest::newRow("import into e-mail") << QStringList{"import", "email", "a", "b.csv"} << importUsage;
    QTest::newRow("import with an unknown way")
        << QStringList{"import", "people", "a", "b.csv", "--existing", "merge"} << importUsage;
    QTest::newRow("import --rejected without a file")
        << QStringList{"import", "people", "a", "b.csv", "--skip-rejected", "--rejected"} << importUsage;
    const QString historyUsage = QStringLiteral("quorvane: usage: quorvane history FILE [--machine ID|--person "
                                                "ID|--product ID] [--since DATE] [--csv] [--prune-before DATE]");
    QTest::newRow("history of two records")
        << QStringList{"history", "a", "--machine", "1", "--person", "2"} << historyUsage;
    QTest::newRow("history pruned and listed")
        << QStringList{"history", "a", "--prune-before", "2026-01-01", "--csv"} << historyUsage;
    QTest::newRow("history of a machine without an ID") << QStringList{"history", "a", "--machine"} << historyUsage;
    QTest::newRow("history of a machine named")
        << QStringList{"history", "a", "--machine", "ws-01"}
        << "quorvane: --machine takes a record's ID, a whole number, not \"ws-01\"";
    QTest::newRow("history since no date") << QStringList{"history", "a", "--since", "2026-13-01"}
                                           << "quorvane: \"2026-13-01\" is not a date; write it as YYYY-MM-DD";
    QTest::newRow("history pruned before no date") << QStringList{"history", "--prune-before", "yesterday", "a"}
                                                   << "quorvane: \"yesterday\" is not a date; write it as YYYY-MM-DD";
    const QString revertUsage = QStringLiteral("quorvane: usage: quorvane revert FILE ENTRY");
    QTest::newRow("revert without an entry") << QStringList{"revert", "a"} << revertUsage;
    QTest::newRow("revert of no number") << QStringList{"revert", "a", "first"} << revertUsage;
    QTest::newRow("revert of two entries") << QStringList{"revert", "a", "1", "2"} << revertUsage;
    const QString scanUsage = QStringLiteral("quorvane: usage: quorvane scan [--output FILE.json]");
    QTest::newRow("scan of a file") << QStringList{"scan", "a"} << scanUsage;
    QTest::newRow("scan --output without a file") << QStringList{"scan", "--output"} << scanUsage;
    QTest::newRow("scan --output to nothing") << QStringList{"scan", "--output", ""} << scanUsage;
    QTest::newRow("scan with an unknown option") << QStringList{"scan", "--root", "/mnt"} << scanUsage;
}

void TestCli::misuseIsAnErrorOnStandardError()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, error);
    const Run result = run(arguments);
    QCOMPARE(result.exitCode, 2);
    QCOMPARE(result.out, QString());
    QCOMPARE(result.err, error);
}

void TestCli::backupPrintsWhereItWent()
{
    TempDatabase file;
    addMachine(file, {{"MachineName", "WS-1"}});
    const Run result = run({QStringLiteral("backup"), file.path()});
    QCOMPARE(result.err, QString());
    QCOMPARE(result.exitCode, 0);
    const QList<Backups::Backup> backups = Backups::list(file.path(), backupsFolder());
    QCOMPARE(backups.size(), 1);
    QCOMPARE(backups.constFirst().kind, Backups::Kind::UserMade);
    QCOMPARE(result.out, backups.constFirst().path + QLatin1Char('\n'));
    struct stat info
    {};
    QCOMPARE(::stat(QFile::encodeName(backups.constFirst().path).constData(), &info), 0);
    QCOMPARE(int(info.st_mode & 0777), 0600);
    Database backup;
    backup.setFile(backups.constFirst().path);
    QVERIFY(backup.createOrOpen());
    auto rows = backup.select(QStringLiteral("SELECT MachineName FROM Machines"));
    QVERIFY(rows && !rows->eof());
    QCOMPARE(rows->fieldAt(1), QStringLiteral("WS-1"));
}

void TestCli::backupOfAnInstalledCopyGoesToTheUserDataFolder()
{
    // Installed: nothing beside the executable, so the data lives in the user's data folder.
    QTemporaryDir installed;
    const QString binary = QDir(installed.path()).filePath(QStringLiteral("bin/quorvane"));
    QVERIFY(QDir().mkpath(QFileInfo(binary).path()));
    QVERIFY(QFile::copy(m_binary, binary));
    const QString dataHome = QDir(installed.path()).filePath(QStringLiteral("share"));
    TempDatabase file;
    const Run result = run({QStringLiteral("backup"), file.path()}, binary, dataHome);
    QCOMPARE(result.err, QString());
    QCOMPARE(result.exitCode, 0);
    const QString folder = dataHome + QStringLiteral("/Quorvane/Quorvane/DataFiles/DatabaseBackups");
    const QList<Backups::Backup> backups = Backups::list(file.path(), folder);
    QCOMPARE(backups.size(), 1);
    QCOMPARE(result.out, backups.constFirst().path + QLatin1Char('\n'));
    QCOMPARE(QDir(QFileInfo(binary).path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
             QStringList{"quorvane"});
}

void TestCli::backupOfWhatIsNoInventory_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("missing") << "missing";
    QTest::newRow("text") << "text";
    QTest::newRow("folder") << "folder";
}

void TestCli::backupOfWhatIsNoInventory()
{
    QFETCH(QString, kind);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("inventory.sqlite"));
    if (kind == QLatin1String("text")) {
        QFile text(path);
        QVERIFY(text.open(QIODevice::WriteOnly));
        text.write(QByteArray("no rows here\n").repeated(100));
    } else if (kind == QLatin1String("folder")) {
        QVERIFY(QDir().mkdir(path));
    }
    const Run result = run({QStringLiteral("backup"), path});
    QCOMPARE(result.exitCode, 2);
    QCOMPARE(result.out, QString());
    QVERIFY2(result.err.startsWith(QStringLiteral("quorvane: %1 cannot be opened as an inventory: ").arg(path)),
             qPrintable(result.err));
    QVERIFY(!QFileInfo::exists(path) || kind != QLatin1String("missing")); // nothing is made
    QVERIFY(!QDir(backupsFolder()).exists() || Backups::list(path, backupsFolder()).isEmpty());
}

void TestCli::checkOfASoundInventoryExitsZero()
{
    TempDatabase file;
    addMachine(file);
    const Run result = run({QStringLiteral("check"), file.path()});
    QCOMPARE(result.exitCode, 0);
    QCOMPARE(result.err, QString());
    QCOMPARE(result.out, QStringLiteral("SQLite integrity check: ok\n"
                                        "Link rows whose machine, person or product no longer exists: none\n"
                                        "Seats available that differ from Seats minus installations: none\n"
                                        "Products with more installations than seats: none\n"
                                        "Products whose Seats is not a number: none\n"
                                        "Duplicate locations and functions: none\n"
                                        "No problems found.\n"));
}

void TestCli::checkWithProblemsExitsOne()
{
    TempDatabase file;
    file.addRow(QStringLiteral("Email"), {{"ID_People", "5"}});
    const Run result = run({QStringLiteral("check"), file.path()});
    QCOMPARE(result.exitCode, 1);
    QCOMPARE(result.err, QString());
    QVERIFY(result.out.contains(QLatin1String("  - Email row 1: person 5 does not exist\n")));
    QVERIFY(result.out.endsWith(QLatin1String("\n1 problem found.\n")));
    QCOMPARE(file.count(QStringLiteral("Email")), 1); // a check alone changes nothing
    QVERIFY(!QDir(backupsFolder()).exists() || Backups::list(file.path(), backupsFolder()).isEmpty());
}

void TestCli::repairOfRepairableProblemsExitsZero()
{
    TempDatabase file;
    file.addRow(QStringLiteral("Email"), {{"ID_People", "5"}});
    addSoftware(file, {{"Product", "Office"}, {"Seats", "3"}, {"SeatsAvailable", "1"}});
    const Run result = run({QStringLiteral("check"), QStringLiteral("--repair"), file.path()});
    QCOMPARE(result.err, QString());
    QCOMPARE(result.exitCode, 0);
    const QList<Backups::Backup> backups = Backups::list(file.path(), backupsFolder());
    QCOMPARE(backups.size(), 1);
    QCOMPARE(backups.constFirst().kind, Backups::Kind::Automatic);
    QVERIFY(result.out.contains(QStringLiteral("\nBacked up first as %1\nRepair:\n"
                                               "  - Removed Email row 1 (person 5 does not exist)\n"
                                               "  - Set SeatsAvailable of product 1 \"Office\" from \"1\" to 3\n")
                                    .arg(backups.constFirst().path)));
    QVERIFY(result.out.endsWith(QLatin1String("\nAfter the repair:\nSQLite integrity check: ok\n"
                                              "Link rows whose machine, person or product no longer exists: none\n"
                                              "Seats available that differ from Seats minus installations: none\n"
                                              "Products with more installations than seats: none\n"
                                              "Products whose Seats is not a number: none\n"
                                              "Duplicate locations and functions: none\n"
                                              "No problems found.\n")));
    QCOMPARE(file.count(QStringLiteral("Email")), 0);
    QCOMPARE(file.value(QStringLiteral("SELECT SeatsAvailable FROM Software")), QStringLiteral("3"));
}

void TestCli::repairLeavingProblemsExitsOne()
{
    TempDatabase file;
    file.addRow(QStringLiteral("Email"), {{"ID_People", "5"}});
    for (const char* function : {"Web", "Web"})
        file.addRow(QStringLiteral("MachineFunctions"), {{"Function", function}});
    const Run result = run({QStringLiteral("check"), file.path(), QStringLiteral("--repair")});
    QCOMPARE(result.exitCode, 1);
    QVERIFY(result.out.endsWith(QLatin1String("  - the function \"Web\" is listed 2 times\n1 problem found.\n")));
    QCOMPARE(file.count(QStringLiteral("Email")), 0);
    QCOMPARE(file.count(QStringLiteral("MachineFunctions")), 2);
}

void TestCli::reportPrintsAndWritesPdfAndCsv()
{
    TempDatabase file;
    const QString office = addSoftware(file, {{"Product", "Office"}, {"Seats", "1"}, {"SeatsAvailable", "-1"}});
    for (int i = 0; i < 2; ++i)
        file.addRow(QStringLiteral("MachineSoftware"),
                    {{"ID_Machine", addMachine(file, {{"MachineName", QStringLiteral("WS-%1").arg(i)}})},
                     {"ID_Software", office}});
    const Run printed = run({QStringLiteral("report"), QStringLiteral("licences"), file.path()});
    QCOMPARE(printed.err, QString());
    QCOMPARE(printed.exitCode, 0);
    QVERIFY2(printed.out.startsWith(QStringLiteral("Licences\n\n1 product, 1 over-installed\n"
                                                   "ID\tProduct\tSeats\tInstalled\tStored Remaining\t"
                                                   "Counted Remaining\tStatus\n%1\tOffice\t1\t2\t-1\t-1\t"
                                                   "Over-installed\n")
                                        .arg(office)),
             qPrintable(printed.out));

    const QString pdf = QDir(m_folder.path()).filePath(QStringLiteral("licences.pdf"));
    const QString csv = QDir(m_folder.path()).filePath(QStringLiteral("licences.csv"));
    const Run written = run({QStringLiteral("report"), QStringLiteral("licences"), file.path(), QStringLiteral("--pdf"),
                             pdf, QStringLiteral("--csv"), csv});
    QCOMPARE(written.err, QString());
    QCOMPARE(written.exitCode, 0);
    QCOMPARE(written.out, QStringLiteral("Wrote %1\nWrote %2\n").arg(csv, pdf));
    QFile csvFile(csv);
    QVERIFY(csvFile.open(QIODevice::ReadOnly));
    QCOMPARE(QString::fromUtf8(csvFile.readAll()),
             QStringLiteral("ID,Product,Seats,Installed,Stored Remaining,Counted Remaining,Status\r\n"
                            "%1,Office,1,2,'-1,'-1,Over-installed\r\n")
                 .arg(office));
    QFile pdfFile(pdf);
    QVERIFY(pdfFile.open(QIODevice::ReadOnly));
    QVERIFY(pdfFile.read(5) == "%PDF-");
    if (!QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty()) {
        QProcess text;
        text.start(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
        QVERIFY(text.waitForFinished(60000));
        const QString pages = QString::fromUtf8(text.readAllStandardOutput());
        QVERIFY2(pages.contains(QLatin1String("Page 1 of 1")), qPrintable(pages));
        QVERIFY(pages.contains(QFileInfo(file.path()).fileName()));
        QVERIFY(pages.contains(QLatin1String("WS-1")));
    }
}

void TestCli::reportThatCannotBeMade_data()
{
    QTest::addColumn<QStringList>("arguments"); // FILE stands for a sound inventory
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("error");
    QTest::newRow("no such person") << QStringList{"report", "person", "42", "FILE"} << 1
                                    << "quorvane: no person report from FILE: there is no person with ID 42";
    QTest::newRow("no such machine") << QStringList{"report", "machine", "42", "FILE"} << 1
                                     << "quorvane: no machine report from FILE: there is no machine with ID 42";
    QTest::newRow("a sheet as CSV") << QStringList{"report", "machine", "MACHINE", "FILE", "--csv", "out.csv"} << 2
                                    << "quorvane: the machine report is a sheet, not a table: it has no CSV form";
    QTest::newRow("a PDF nowhere") << QStringList{"report", "locations", "FILE", "--pdf", "no/such/folder/x.pdf"} << 1
                                   << "quorvane: no/such/folder/x.pdf could not be written: No such file or directory";
    QTest::newRow("no inventory") << QStringList{"report", "licences", "missing.sqlite"} << 2 << "";
}

void TestCli::reportThatCannotBeMade()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    QFETCH(QString, error);
    TempDatabase file;
    const QString machine = addMachine(file);
    arguments.replaceInStrings(QStringLiteral("MACHINE"), machine);
    arguments.replaceInStrings(QStringLiteral("FILE"), file.path());
    const Run result = run(arguments);
    QCOMPARE(result.exitCode, exitCode);
    QCOMPARE(result.out, QString());
    if (error.isEmpty())
        QVERIFY2(result.err.startsWith(QLatin1String("quorvane: missing.sqlite cannot be opened as an inventory: ")),
                 qPrintable(result.err));
    else
        QCOMPARE(result.err, error.replace(QLatin1String("FILE"), file.path()));
    QVERIFY(!QFile::exists(QDir(m_folder.path()).filePath(QStringLiteral("out.csv"))));
}

void TestCli::exportWritesStandardOutputOrAFile()
{
    TempDatabase file;
    addPerson(file, {{"FirstName", QStringLiteral("Zoë")},
                     {"UserName", "zoe"},
                     {"Password", "fake-user-pw"},
                     {"Notes", "one, \"two\"\nthree"}});
    const QByteArray rows =
        QStringLiteral("ID_People,FirstName,LastName,UserName,ShortName,Password,AdminPrivs,Notes\r\n"
                       "1,Zoë,,zoe,,%1,,\"one, \"\"two\"\"\nthree\"\r\n")
            .toUtf8();
    const Run printed = run({QStringLiteral("export"), QStringLiteral("people"), file.path()});
    QCOMPARE(printed.err, QString());
    QCOMPARE(printed.exitCode, 0);
    QCOMPARE(printed.out.toUtf8(), QString::fromUtf8(rows).arg(QString()).toUtf8());

    const QString out = QDir(m_folder.path()).filePath(QStringLiteral("people.csv"));
    const Run written =
        run({QStringLiteral("export"), QStringLiteral("people"), file.path(), QStringLiteral("--output"), out,
             QStringLiteral("--with-passwords"), QStringLiteral("--bom")});
    QCOMPARE(written.exitCode, 0);
    QCOMPARE(written.out, QStringLiteral("Wrote 1 rows to %1\n").arg(out));
    QCOMPARE(written.err, QStringLiteral("quorvane: warning: the export holds the passwords in the clear; keep it as "
                                         "safe as the inventory itself"));
    QFile csv(out);
    QVERIFY(csv.open(QIODevice::ReadOnly));
    QCOMPARE(csv.readAll(),
             QByteArray("\xEF\xBB\xBF") + QString::fromUtf8(rows).arg(QStringLiteral("fake-user-pw")).toUtf8());
    struct stat info
    {};
    QCOMPARE(::stat(QFile::encodeName(out).constData(), &info), 0);
    QCOMPARE(int(info.st_mode & 0777), 0600);
}

void TestCli::aFullDiskLeavesTheOldFile_data()
{
    QTest::addColumn<QStringList>("arguments"); // FILE stands for the inventory, OUT for the file written
    QTest::newRow("export") << QStringList{"export", "machines", "FILE", "--output", "OUT"};
    QTest::newRow("report as CSV") << QStringList{"report", "licences", "FILE", "--csv", "OUT"};
    QTest::newRow("report as PDF") << QStringList{"report", "licences", "FILE", "--pdf", "OUT"};
    if (QFile::exists(QStringLiteral("/var/lib/dpkg/status"))) // this computer's packages make it large enough
        QTest::newRow("scan") << QStringList{"scan", "--output", "OUT"};
}

void TestCli::aFullDiskLeavesTheOldFile()
{
    QFETCH(QStringList, arguments);
    SmallDisk disk(64);
    if (!disk.ok())
        QSKIP("a small file system cannot be mounted here (it takes the root user)");
    // 56 KiB of 64 are taken by the old file: no export or report of this inventory fits beside it.
    const QByteArray old(56 * 1024, 'o');
    QVERIFY(disk.put(QStringLiteral("old"), old));
    TempDatabase file;
    file.exec(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 600) "
                             "INSERT INTO Machines (MachineName, Notes) SELECT 'ws-' || i, "
                             "'a note long enough to fill the disk a little sooner' FROM n"));
    file.exec(QStringLiteral("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < 600) "
                             "INSERT INTO Software (Product, Seats, SeatsAvailable) SELECT "
                             "'A product with a name long enough to fill the disk ' || i, 2, 2 FROM n"));
    const QString out = QDir(disk.path()).filePath(QStringLiteral("old"));
    arguments.replaceInStrings(QStringLiteral("FILE"), file.path());
    arguments.replaceInStrings(QStringLiteral("OUT"), out);
    Run result = run(arguments);
    if (arguments.constFirst() == QLatin1String("scan")) // after the lines naming what it could not read
        result.err = result.err.section(QLatin1Char('\n'), -1);
    QCOMPARE(result.err, QStringLiteral("quorvane: %1 could not be written: No space left on device").arg(out));
    QCOMPARE(result.out, QString());
    QCOMPARE(result.exitCode, 1);
    QFile kept(out);
    QVERIFY(kept.open(QIODevice::ReadOnly));
    QVERIFY(kept.readAll() == old);
    QCOMPARE(QDir(disk.path()).entryList(QDir::Files), QStringList{"old"});
}

void TestCli::exportNeverWritesOverAnInventory()
{
    TempDatabase file;
    addMachine(file);
    TempDatabase other;
    QFile target(other.path());
    QVERIFY(target.open(QIODevice::ReadOnly));
    const QByteArray before = target.readAll();
    target.close();
    const Run result = run(
        {QStringLiteral("export"), QStringLiteral("machines"), file.path(), QStringLiteral("--output"), other.path()});
    QCOMPARE(result.err, QStringLiteral("quorvane: %1 could not be written: it is an inventory (an SQLite database), "
                                        "which is never written over")
                             .arg(other.path()));
    QCOMPARE(result.out, QString());
    QCOMPARE(result.exitCode, 1);
    QVERIFY(target.open(QIODevice::ReadOnly));
    QVERIFY(target.readAll() == before);
}

void TestCli::importExitCodes_data()
{
    QTest::addColumn<QByteArray>("csv"); // empty: no such file
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("out");
    QTest::addColumn<QString>("err");
    QTest::addColumn<int>("machines"); // afterwards; one was there before
    const QByteArray good = "Machine Name,Serial Number\nws-01,SN1\nws-02,SN2\n";
    const QString counts = QStringLiteral("INPUT into machines: 1 new, 0 updated, 1 skipped, 0 rejected\n"
                                          "  \"Machine Name\" -> MachineName\n  \"Serial Number\" -> SerialNumber\n");
    QTest::newRow("imported") << good << QStringList{} << 0 << counts + "Imported, after a backup to BACKUP\n"
                              << "" << 2;
    QTest::newRow("dry run") << good << QStringList{"--dry-run"} << 0 << counts + "Dry run: nothing was written.\n"
                             << "" << 1;
    QTest::newRow("add all as new") << good << QStringList{"--existing", "add"} << 0
                                    << QString(counts).replace("1 new, 0 updated, 1 skipped",
                                                               "2 new, 0 updated, 0 skipped") +
                                           "Imported, after a backup to BACKUP\n"
                                    << "" << 3;
    // A row of delimiters only is a blank line; a row without a name or serial number but with a model is
    // rejected.
    const QByteArray bad = "Machine Name,Serial Number,Model\nws-02,SN2,\n,,\n,,M9\n";
    const QString rejected =
        QStringLiteral("INPUT into machines: 1 new, 0 updated, 0 skipped, 1 rejected, 1 blank line skipped\n"
                       "  \"Machine Name\" -> MachineName\n  \"Serial Number\" -> SerialNumber\n"
                       "  \"Model\" -> Model\n"
                       "  Rejected line 4: a machine needs a MachineName or a SerialNumber\n");
    QTest::newRow("rejected rows") << bad << QStringList{} << 1 << rejected
                                   << "quorvane: nothing was imported: 1 rows were rejected, so nothing was imported."
                                   << 1;
    QTest::newRow("rejected rows, dry run")
        << bad << QStringList{"--dry-run"} << 1 << rejected + "Dry run: nothing was written.\n"
        << "" << 1;
    QTest::newRow("rejected rows skipped")
        << bad << QStringList{"--skip-rejected"} << 3
        << QString(rejected).remove(QRegularExpression("  Rejected.*\n")) +
               "Imported without the 1 rejected rows, after a backup to BACKUP\n"
        << "quorvane: INPUT, line 4 was rejected: a machine needs a MachineName or a SerialNumber" << 2;
    QTest::newRow("rejected rows skipped, dry run")
        << bad << QStringList{"--skip-rejected", "--dry-run"} << 3
        << QString(rejected).remove(QRegularExpression("  Rejected.*\n")) + "Dry run: nothing was written.\n"
        << "quorvane: INPUT, line 4 was rejected: a machine needs a MachineName or a SerialNumber" << 1;
    QTest::newRow("every row rejected, skipped")
        << QByteArray("Machine Name,Model\n,M8\n,M9\n") << QStringList{"--skip-rejected"} << 1
        << "INPUT into machines: 0 new, 0 updated, 0 skipped, 2 rejected\n"
           "  \"Machine Name\" -> MachineName\n  \"Model\" -> Model\n"
        << "quorvane: INPUT, line 2 was rejected: a machine needs a MachineName or a SerialNumber\n"
           "quorvane: INPUT, line 3 was rejected: a machine needs a MachineName or a SerialNumber\n"
           "quorvane: nothing was imported: All 2 rows were rejected, so nothing was imported."
        << 1;
    // A heading that names no column is said to be ignored, once.
    QTest::newRow("a heading ignored") << QByteArray("Machine Name,Colour\nws-02,blue\n") << QStringList{"--dry-run"}
                                       << 0
                                       << "INPUT into machines: 1 new, 0 updated, 0 skipped, 0 rejected\n"
                                          "  \"Machine Name\" -> MachineName\n  \"Colour\" is ignored\n"
                                          "Dry run: nothing was written.\n"
                                       << "" << 1;
    QTest::newRow("not UTF-8") << QByteArray("MachineName\nCaf\xE9\n") << QStringList{} << 2 << ""
                               << "quorvane: INPUT: line 2: the bytes are not valid UTF-8 text" << 1;
    QTest::newRow("no heading matches") << QByteArray("Colour\nblue\n") << QStringList{"--dry-run"} << 2 << ""
                                        << "quorvane: INPUT: none of the headings names a column of machines" << 1;
    QTest::newRow("no such CSV file") << QByteArray() << QStringList{} << 2 << ""
                                      << "quorvane: INPUT cannot be read: No such file or directory" << 1;
}

void TestCli::importExitCodes()
{
    QFETCH(QByteArray, csv);
    QFETCH(QStringList, options);
    QFETCH(int, exitCode);
    QFETCH(QString, out);
    QFETCH(QString, err);
    QFETCH(int, machines);
    TempDatabase file;
    addMachine(file, {{"MachineName", "ws-01"}, {"SerialNumber", "SN1"}});
    QTemporaryDir dir;
    const QString input = dir.filePath(QStringLiteral("machines.csv"));
    if (!csv.isEmpty()) {
        QFile in(input);
        QVERIFY(in.open(QIODevice::WriteOnly));
        in.write(csv);
    }
    const QList<Backups::Backup> before = Backups::list(file.path(), backupsFolder());
    const Run result =
        run(QStringList{QStringLiteral("import"), QStringLiteral("machines"), file.path(), input} + options);
    QCOMPARE(result.err, err.replace(QLatin1String("INPUT"), input));
    QCOMPARE(result.exitCode, exitCode);
    const QList<Backups::Backup> after = Backups::list(file.path(), backupsFolder());
    const bool imported = out.contains(QLatin1String("BACKUP"));
    QCOMPARE(after.size(), before.size() + (imported ? 1 : 0));
    QCOMPARE(result.out, out.replace(QLatin1String("INPUT"), input)
                             .replace(QLatin1String("BACKUP"), imported ? after.constFirst().path : QString()));
    QCOMPARE(file.count(QStringLiteral("Machines")), machines);
}

void TestCli::importSavesTheRejectedRowsAsTheFileHasThem()
{
    TempDatabase file;
    addMachine(file, {{"MachineName", "ws-01"}});
    QTemporaryDir dir;
    const QString input = dir.filePath(QStringLiteral("in.csv"));
    const QString rejects = dir.filePath(QStringLiteral("rejects.csv"));
    auto put = [](const QString& path, const QByteArray& bytes) {
        QFile out(path);
        return out.open(QIODevice::WriteOnly) && out.write(bytes) == bytes.size();
    };
    auto contents = [](const QString& path) {
        QFile in(path);
        return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray("(missing)");
    };
    const QByteArray heading = "\xEF\xBB\xBF\"Machine Name\";Serial;Model\r\n";
    const QByteArray bad = ";;\"M\"\"1\r\nsecond line\"\r\n"
                           "ws-04;S4\r\n";
    QVERIFY(put(input, heading + "ws-02;S2;M2\r\n" + bad.left(bad.indexOf("ws-04")) + "ws-03;S3;M3\r\n" +
                           bad.mid(bad.indexOf("ws-04"))));

    // Without leaving them out, nothing is imported, and the rejected rows are saved all the same.
    Run result = run({QStringLiteral("import"), QStringLiteral("machines"), file.path(), input,
                      QStringLiteral("--rejected"), rejects});
    QCOMPARE(result.exitCode, 1);
    QVERIFY2(result.out.endsWith(QStringLiteral("The rejected rows were saved to %1\n").arg(rejects)),
             qPrintable(result.out));
    QCOMPARE(contents(rejects), heading + bad);
    QCOMPARE(file.count(QStringLiteral("Machines")), 1);
    QVERIFY(QFile::remove(rejects));

    result = run({QStringLiteral("import"), QStringLiteral("machines"), file.path(), input,
                  QStringLiteral("--skip-rejected"), QStringLiteral("--rejected"), rejects});
    QCOMPARE(result.exitCode, 3);
    QCOMPARE(result.err, QStringLiteral("quorvane: %1, line 3 was rejected: a machine needs a MachineName or a "
                                        "SerialNumber\n"
                                        "quorvane: %1, line 6 was rejected: line 6 has 2 fields, the heading has 3")
                             .arg(input));
    QVERIFY2(result.out.contains(QStringLiteral("The rejected rows were saved to %1\nImported without the 2 rejected "
                                                "rows, after a backup to ")
                                     .arg(rejects)),
             qPrintable(result.out));
    QCOMPARE(contents(rejects), heading + bad);
    QCOMPARE(file.column(QStringLiteral("SELECT MachineName FROM Machines ORDER BY ID_Machine")),
             (QStringList{"ws-01", "ws-02", "ws-03"}));

    // Corrected, they import the rest; with nothing rejected no file is written.
    QByteArray corrected = heading + bad;
    corrected.replace(";;\"M", "ws-05;;\"M").replace("S4\r\n", "S4;M4\r\n");
    QVERIFY(put(input, corrected));
    QVERIFY(QFile::remove(rejects));
    result = run({QStringLiteral("import"), QStringLiteral("machines"), file.path(), input,
                  QStringLiteral("--skip-rejected"), QStringLiteral("--rejected"), rejects});
    QCOMPARE(result.err, QString());
    QCOMPARE(result.exitCode, 0);
    QVERIFY(!QFile::exists(rejects));
    QCOMPARE(
        file.column(QStringLiteral("SELECT MachineName || '|' || ifnull(Model, '') FROM Machines ORDER BY ID_Machine")),
        (QStringList{"ws-01|", "ws-02|M2", "ws-03|M3", "ws-05|M\"1\r\nsecond line", "ws-04|M4"}));
}

void TestCli::exportThenImportIntoANewInventory()
{
    TempDatabase from;
    addMachine(from, {{"MachineName", QStringLiteral("Zoë's \"Mac\", upstairs")},
                      {"Notes", "one\r\ntwo\nthree"},
                      {"AdminPassword", "fake-admin-pw"}});
    addMachine(from, {{"MachineName", "plain"}});
    const QString csv = QDir(m_folder.path()).filePath(QStringLiteral("round.csv"));
    QCOMPARE(run({QStringLiteral("export"), QStringLiteral("machines"), from.path(), QStringLiteral("--output"), csv,
                  QStringLiteral("--with-passwords")})
                 .exitCode,
             0);
    TempDatabase to;
    const Run imported = run({QStringLiteral("import"), QStringLiteral("machines"), to.path(), csv});
    QCOMPARE(imported.err, QString());
    QCOMPARE(imported.exitCode, 0);
    const Run again =
        run({QStringLiteral("export"), QStringLiteral("machines"), to.path(), QStringLiteral("--with-passwords")});
    QFile original(csv);
    QVERIFY(original.open(QIODevice::ReadOnly));
    QCOMPARE(again.out.toUtf8(), original.readAll());
}

void TestCli::checkOfWhatIsNoInventoryExitsTwo_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("reason");
    QTest::newRow("missing") << "missing"
                             << "There is no file %1.";
    QTest::newRow("text") << "text"
                          << "file is not a database";
    QTest::newRow("empty") << "empty"
                           << "It is not a Quorvane inventory: it has no table Email.";
}

void TestCli::checkOfWhatIsNoInventoryExitsTwo()
{
    QFETCH(QString, kind);
    QFETCH(QString, reason);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("inventory.sqlite"));
    if (kind != QLatin1String("missing")) {
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        if (kind == QLatin1String("text"))
            file.write(QByteArray("no rows here\n").repeated(100));
    }
    for (const QStringList& arguments : {QStringList{"check", path}, QStringList{"check", "--repair", path}}) {
        const Run result = run(arguments);
        QCOMPARE(result.exitCode, 2);
        QCOMPARE(result.out, QString());
        QCOMPARE(result.err, QStringLiteral("quorvane: %1 cannot be opened as an inventory: ").arg(path) +
                                 (reason.contains(QLatin1String("%1")) ? reason.arg(path) : reason));
    }
    QCOMPARE(QFileInfo::exists(path), kind != QLatin1String("missing"));
}

namespace {

// Changes a machine's model as a window does, the entry in the change's transaction; returns the entry.
QString changeModel(TempDatabase& file, const QString& machine, const QString& before, const QString& after,
                    const QString& from = QStringLiteral("Machines window"))
{
    const History::OriginScope origin(from);
    Transaction transaction(file.db(), Transaction::Kind::Write);
    file.db().execute(QStringLiteral("UPDATE Machines SET Model=? WHERE ID_Machine=?"), {after, machine});
    History::Entry entry;
    entry.table = QStringLiteral("Machines");
    entry.key = machine;
    entry.name = QStringLiteral("ws-01");
    entry.changes.push_back({QStringLiteral("Model"), before, after});
    if (!History::record(file.db(), entry) || !transaction.commit())
        qFatal("recording failed: %s", qPrintable(file.db().errorMessage()));
    return file.value(QStringLiteral("SELECT max(ID_History) FROM QuorvaneHistory"));
}

// Three entries: the machine changed, Ann attached to it, the product changed; the first a year ago.
struct ThreeEntries
{
    QString machine;
    QString person;
    QString product;

    explicit ThreeEntries(TempDatabase& file)
    {
        machine = addMachine(file, {{"MachineName", "ws-01"}, {"Model", "X1"}});
        person = addPerson(file, {{"FirstName", "Ann"}, {"LastName", "Lee"}});
        product = addSoftware(file, {{"Product", "Office"}, {"Version", "2021"}});
        changeModel(file, machine, QStringLiteral("T14"), QStringLiteral("X1"));
        const History::OriginScope origin(QStringLiteral("quorvane import"));
        Transaction transaction(file.db(), Transaction::Kind::Write);
        History::Entry attach;
        attach.action = History::Action::PersonAttached;
        attach.table = QStringLiteral("Machines");
        attach.key = machine;
        attach.name = QStringLiteral("ws-01");
        attach.relatedTable = QStringLiteral("People");
        attach.relatedKey = person;
        attach.relatedName = QStringLiteral("Ann Lee");
        History::Entry version;
        version.table = QStringLiteral("Software");
        version.key = product;
        version.name = QStringLiteral("Office 2021");
        version.changes.push_back({QStringLiteral("Version"), QStringLiteral("2019"), QStringLiteral("2021")});
        if (!History::record(file.db(), attach) || !History::record(file.db(), version) || !transaction.commit())
            qFatal("recording failed: %s", qPrintable(file.db().errorMessage()));
        file.db().execute(QStringLiteral("UPDATE QuorvaneHistory SET ChangedAt=? WHERE ID_History=1"),
                          {QDateTime::currentDateTimeUtc().addDays(-365).toString(Qt::ISODateWithMs)});
    }
};

// When and by whom the entry was made, as the command shows them: local time, to the second.
QString madeAt(TempDatabase& file, int entry)
{
    return QDateTime::fromString(file.value(QStringLiteral("SELECT ChangedAt FROM QuorvaneHistory WHERE ID_History=?"),
                                            {QString::number(entry)}),
                                 Qt::ISODateWithMs)
        .toLocalTime()
        .toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

} // namespace

void TestCli::importScanExitCodes_data()
{
    QTest::addColumn<QStringList>("scans"); // machine names, one scan file each; "!" a file that is no scan
    QTest::addColumn<QStringList>("options");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QStringList>("out");
    QTest::addColumn<QString>("err");
    QTest::addColumn<QStringList>("machines");

    const QStringList before{"ws-01", "twin", "twin"};
    const QString refusedOne = QStringLiteral("quorvane: nothing was imported: 1 scan was refused, so nothing was "
                                              "imported.");
    QTest::newRow("imported") << QStringList{"WS-01", "new-pc"} << QStringList{} << 0
                              << QStringList{"scan1.json: machine \"WS-01\", ID_Machine 1 (matched by machine name) "
                                             "updated: Machine Name",
                                             "scan2.json: new machine \"new-pc\", ID_Machine 4: Machine Name",
                                             "1 new, 1 updated, 0 unchanged, 0 refused", "Imported, after a backup"}
                              << QString() << QStringList{"WS-01", "twin", "twin", "new-pc"};
    QTest::newRow("dry run") << QStringList{"new-pc"} << QStringList{"--dry-run"} << 0
                             << QStringList{"scan1.json: new machine \"new-pc\": Machine Name",
                                            "1 new, 0 updated, 0 unchanged, 0 refused", "Dry run: nothing was written."}
                             << QString() << before;
    QTest::newRow("matches two machines")
        << QStringList{"new-pc", "TWIN"} << QStringList{"--install"} << 1
        << QStringList{"scan1.json: new machine \"new-pc\": Machine Name",
                       "scan2.json: refused: 2 machines are named \"TWIN\" (ID_Machine 2 and 3)",
                       "1 new, 0 updated, 0 unchanged, 1 refused"}
        << refusedOne << before;
    QTest::newRow("no scan") << QStringList{"new-pc", "!"} << QStringList{"--dry-run"} << 1
                             << QStringList{"scan1.json: new machine \"new-pc\": Machine Name",
                                            "scan2.json: refused:", "1 new, 0 updated, 0 unchanged, 1 refused",
                                            "Dry run: nothing was written."}
                             << refusedOne.section(QLatin1String("nothing was imported: "), 1) << before;
    QTest::newRow("no scan named") << QStringList{} << QStringList{} << 2 << QStringList{}
                                   << "quorvane: usage: quorvane import-scan FILE SCAN.json... [--dry-run] [--install]"
                                   << before;
    QTest::newRow("unknown option") << QStringList{"new-pc"} << QStringList{"--existing"} << 2 << QStringList{}
                                    << "quorvane: usage: quorvane import-scan FILE SCAN.json... [--dry-run] [--install]"
                                    << before;
}

void TestCli::importScanExitCodes()
{
    QFETCH(QStringList, scans);
    QFETCH(QStringList, options);
    QFETCH(int, exitCode);
    QFETCH(QStringList, out);
    QFETCH(QString, err);
    QFETCH(QStringList, machines);
    TempDatabase file;
    addMachine(file, {{"MachineName", "ws-01"}});
    addMachine(file, {{"MachineName", "twin"}});
    addMachine(file, {{"MachineName", "twin"}});
    QTemporaryDir dir;
    QStringList arguments{QStringLiteral("import-scan"), file.path()};
    for (qsizetype i = 0; i < scans.size(); ++i) {
        const QString name = dir.filePath(QStringLiteral("scan%1.json").arg(i + 1));
        Scan::Result scan;
        scan.machineName = scans.at(i);
        QFile json(name);
        QVERIFY(json.open(QIODevice::WriteOnly));
        json.write(scans.at(i) == QLatin1String("!") ? QByteArray("[1, 2") : Scan::toJson(scan));
        arguments.append(name);
    }
    const Run result = run(arguments + options);
    QCOMPARE(result.exitCode, exitCode);
    // Each line as expected, a line that is cut short standing for one that goes on (the reason a scan
    // cannot be read, the backup's path).
    const QStringList lines = QString(result.out)
                                  .replace(dir.path() + QLatin1Char('/'), QString())
                                  .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QCOMPARE(lines.size(), out.size());
    for (qsizetype i = 0; i < out.size(); ++i)
        QVERIFY2(lines.at(i).startsWith(out.at(i)), qPrintable(lines.at(i)));
    QVERIFY2(result.err.endsWith(err), qPrintable(result.err));
    QCOMPARE(file.column(QStringLiteral("SELECT MachineName FROM Machines ORDER BY ID_Machine")), machines);
    // A backup is made only by an import that writes.
    QCOMPARE(result.out.contains(QLatin1String("Imported, after a backup to ")), exitCode == 0 && options.isEmpty());
}

void TestCli::historyListsNewestFirstOneRecordsOrSinceADate()
{
    TempDatabase file;
    const ThreeEntries made(file);
    const QString who = file.value(QStringLiteral("SELECT ChangedBy FROM QuorvaneHistory WHERE ID_History=1"));
    QVERIFY(!who.isEmpty());
    const QString lines[] = {
        QStringLiteral("#1  %1  %2  Machines window  Changed  ws-01 (Machines %3)  Model: \u201cT14\u201d \u2192 "
                       "\u201cX1\u201d\n")
            .arg(madeAt(file, 1), who, made.machine),
        QStringLiteral("#2  %1  %2  quorvane import  Person attached  ws-01 (Machines %3)  Person: Ann Lee\n")
            .arg(madeAt(file, 2), who, made.machine),
        QStringLiteral("#3  %1  %2  quorvane import  Changed  Office 2021 (Software %3)  Version: \u201c2019\u201d "
                       "\u2192 \u201c2021\u201d\n")
            .arg(madeAt(file, 3), who, made.product),
    };
    const auto listed = [&](const QStringList& options) {
        const Run result = run(QStringList{QStringLiteral("history"), file.path()} + options);
        if (result.exitCode != 0 || !result.err.isEmpty())
            return QStringLiteral("exit %1: %2").arg(result.exitCode).arg(result.err);
        return result.out;
    };
    QCOMPARE(listed({}), lines[2] + lines[1] + lines[0]);
    QCOMPARE(listed({QStringLiteral("--machine"), made.machine}), lines[1] + lines[0]);
    QCOMPARE(listed({QStringLiteral("--person"), made.person}), lines[1]);
    QCOMPARE(listed({QStringLiteral("--product"), made.product}), lines[2]);
    QCOMPARE(listed({QStringLiteral("--machine"), QStringLiteral("99")}), QString());
    const QDate lastMonth = QDate::currentDate().addMonths(-1);
    QCOMPARE(listed({QStringLiteral("--since"), lastMonth.toString(Qt::ISODate)}), lines[2] + lines[1]);
    QCOMPARE(
        listed({QStringLiteral("--since"), lastMonth.toString(Qt::ISODate), QStringLiteral("--machine"), made.machine}),
        lines[1]);
    QCOMPARE(listed({QStringLiteral("--since"), QDate::currentDate().addDays(1).toString(Qt::ISODate)}), QString());

    // An inventory without any history yet lists nothing, and stays without.
    TempDatabase fresh;
    const Run empty = run({QStringLiteral("history"), fresh.path()});
    QCOMPARE(empty.exitCode, 0);
    QCOMPARE(empty.out, QString());
    QVERIFY(!History::exists(fresh.db()));
}

void TestCli::historyAsCsv()
{
    TempDatabase file;
    const ThreeEntries made(file);
    const QString who = file.value(QStringLiteral("SELECT ChangedBy FROM QuorvaneHistory WHERE ID_History=2"));
    const Run result =
        run({QStringLiteral("history"), file.path(), QStringLiteral("--csv"), QStringLiteral("--person"), made.person});
    QCOMPARE(result.err, QString());
    QCOMPARE(result.exitCode, 0);
    QCOMPARE(result.out, QStringLiteral("Entry,When,Who,From,Action,Record,Related,Summary\r\n"
                                        "2,%1,%2,quorvane import,Person attached,ws-01 (Machines %3),"
                                        "Ann Lee (People %4),Person: Ann Lee\r\n")
                             .arg(madeAt(file, 2), who, made.machine, made.person));
}

void TestCli::revertExitCodes()
{
    TempDatabase file;
    const QString machine = addMachine(file, {{"MachineName", "ws-01"}, {"Model", "T14"}});
    const QString entry = changeModel(file, machine, QStringLiteral("T14"), QStringLiteral("X1"));

    const Run reverted = run({QStringLiteral("revert"), file.path(), entry});
    QCOMPARE(reverted.err, QString());
    QCOMPARE(reverted.out, QStringLiteral("The change was reverted.\n"));
    QCOMPARE(reverted.exitCode, 0);
    QCOMPARE(file.value(QStringLiteral("SELECT Model FROM Machines")), QStringLiteral("T14"));
    QCOMPARE(file.value(QStringLiteral("SELECT ChangedFrom || ' ' || Reverts FROM QuorvaneHistory WHERE ID_History="
                                       "(SELECT max(ID_History) FROM QuorvaneHistory)")),
             QStringLiteral("quorvane revert ") + entry);

    // Once put back, the change no longer holds what it wrote: refused, and nothing written.
    const Run again = run({QStringLiteral("revert"), file.path(), entry});
    QCOMPARE(again.exitCode, 1);
    QCOMPARE(again.out, QString());
    QCOMPARE(again.err, QStringLiteral("quorvane: This record has changed since; revert the later changes first."));
    QCOMPARE(file.count(QStringLiteral("QuorvaneHistory")), 2);

    const Run missing = run({QStringLiteral("revert"), file.path(), QStringLiteral("9")});
    QCOMPARE(missing.exitCode, 1);
    QCOMPARE(missing.err, QStringLiteral("quorvane: There is no change 9 in the history."));

    const QString nowhere = QDir(file.folder()).filePath(QStringLiteral("missing.sqlite"));
    const Run unusable = run({QStringLiteral("revert"), nowhere, entry});
    QCOMPARE(unusable.exitCode, 2);
    QVERIFY2(unusable.err.startsWith(QStringLiteral("quorvane: %1 cannot be opened as an inventory: ").arg(nowhere)),
             qPrintable(unusable.err));
}

void TestCli::pruneMakesABackupFirst()
{
    TempDatabase file;
    const ThreeEntries made(file);
    const QString cut = QDate::currentDate().addMonths(-1).toString(Qt::ISODate);
    const Run result = run({QStringLiteral("history"), QStringLiteral("--prune-before"), cut, file.path()});
    QCOMPARE(result.err, QString());
    QCOMPARE(result.exitCode, 0);
    const QList<Backups::Backup> backups = Backups::list(file.path(), backupsFolder());
    QCOMPARE(backups.size(), 1);
    QCOMPARE(backups.constFirst().kind, Backups::Kind::Automatic);
    QCOMPARE(result.out, QStringLiteral("Backed up first as %1\n1 entry removed.\n").arg(backups.constFirst().path));
    QCOMPARE(file.column(QStringLiteral("SELECT ID_History FROM QuorvaneHistory ORDER BY ID_History")),
             (QStringList{QStringLiteral("2"), QStringLiteral("3")}));
    // The backup keeps what went.
    Database backup;
    backup.setFile(backups.constFirst().path);
    QVERIFY(backup.createOrOpen());
    auto rows = backup.select(QStringLiteral("SELECT count(*) FROM QuorvaneHistory"));
    QVERIFY(rows && !rows->eof());
    QCOMPARE(rows->fieldAt(1), QStringLiteral("3"));
    QVERIFY(QFile::remove(backups.constFirst().path));
}

void TestCli::scanWritesThisComputerAsJson()
{
    // Standard output is the scan alone, which an import reads; what could not be read is on
    // standard error, one line each.
    const Run printed = run({QStringLiteral("scan")});
    QCOMPARE(printed.exitCode, 0);
    QString reason;
    const std::optional<Scan::Result> scan = Scan::fromJson(printed.out.toUtf8(), &reason);
    QVERIFY2(scan, qPrintable(reason));
    QCOMPARE(scan->machineName, QSysInfo::machineHostName());
    QVERIFY(scan->memoryBytes > 0 && scan->threads > 0);
    QStringList notRead;
    for (const QString& item : scan->unread)
        notRead.append(QStringLiteral("quorvane: not read: ") + item);
    QCOMPARE(printed.err, notRead.join(QLatin1Char('\n')));
    if (::geteuid() != 0)
        QVERIFY(printed.err.contains(QLatin1String("quorvane: not read: memory modules: needs root")));

    // Into a file, over one that was there.
    const QString path = QDir(m_folder.path()).filePath(QStringLiteral("this computer.json"));
    QFile old(path);
    QVERIFY(old.open(QIODevice::WriteOnly) && old.write("old") == 3);
    old.close();
    const Run written = run({QStringLiteral("scan"), QStringLiteral("--output"), path});
    QCOMPARE(written.err, printed.err);
    QCOMPARE(written.out, QStringLiteral("Wrote the scan of %1 to %2\n").arg(scan->machineName, path));
    QCOMPARE(written.exitCode, 0);
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const std::optional<Scan::Result> fromFile = Scan::fromJson(file.readAll(), &reason);
    QVERIFY2(fromFile, qPrintable(reason));
    QCOMPARE(fromFile->machineName, scan->machineName);
    QCOMPARE(fromFile->packages.size(), scan->packages.size());

    // Never over an inventory.
    TempDatabase inventory;
    QFile target(inventory.path());
    QVERIFY(target.open(QIODevice::ReadOnly));
    const QByteArray before = target.readAll();
    target.close();
    const Run refused = run({QStringLiteral("scan"), QStringLiteral("--output"), inventory.path()});
    QVERIFY2(refused.err.endsWith(QStringLiteral("quorvane: %1 could not be written: it is an inventory (an SQLite "
                                                 "database), which is never written over")
                                      .arg(inventory.path())),
             qPrintable(refused.err));
    QCOMPARE(refused.out, QString());
    QCOMPARE(refused.exitCode, 1);
    QVERIFY(target.open(QIODevice::ReadOnly));
    QVERIFY(target.readAll() == before);
}

QTEST_GUILESS_MAIN(TestCli)

namespace {

QString passphraseFile(const QString& folder, const QString& name, const QByteArray& text)
{
    const QString path = QDir(folder).filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size())
        qFatal("cannot write %s", qPrintable(path));
    return path;
}

} // namespace

void TestCli::protectUnprotectAndChangePassphrase()
{
    TempDatabase file;
    addMachine(file, {{"MachineName", "ws-01"}, {"AdminPassword", "Fx-cli-admin-1"}});
    addPerson(file, {{"FirstName", "Ada"}, {"Password", "Fx-cli-person-2"}});
    // The first line is the passphrase, without its line end.
    const QString right = passphraseFile(file.folder(), "right.txt", "first passphrase\r\nsecond line\n");
    const QString wrong = passphraseFile(file.folder(), "wrong.txt", "first passphrasf\n");
    const QString next = passphraseFile(file.folder(), "next.txt", "next passphrase\n");
    const QString passFlag = QStringLiteral("--passphrase-file");
    auto admin = [&file] { return file.value(QStringLiteral("SELECT AdminPassword FROM Machines")); };
    auto inFile = [&file](const char* text) {
        QFile in(file.path());
        return in.open(QIODevice::ReadOnly) && in.readAll().contains(text);
    };

    // Without a terminal and without the file there is nothing to read it from.
    const Run noTerminal = run({QStringLiteral("protect"), file.path()});
    QCOMPARE(noTerminal.exitCode, 1);
    QCOMPARE(noTerminal.err, QStringLiteral("quorvane: there is no terminal to read the passphrase from; give it "
                                            "with --passphrase-file FILE"));
    QCOMPARE(admin(), QStringLiteral("Fx-cli-admin-1"));

    const Run protect = run({QStringLiteral("protect"), file.path(), passFlag, right});
    QCOMPARE(protect.err, QString());
    QCOMPARE(protect.exitCode, 0);
    QVERIFY2(protect.out.contains(QStringLiteral("The passwords are protected.\n")), qPrintable(protect.out));
    QVERIFY2(protect.out.startsWith(QStringLiteral("Backed up first as ") + backupsFolder()), qPrintable(protect.out));
    // The backup made first is named as one that still holds them in plain text.
    QVERIFY(protect.out.contains(QStringLiteral("still hold the passwords in plain text:\n  ") + backupsFolder()));
    QVERIFY(admin().startsWith(QLatin1String("qv1:")));
    QVERIFY(!inFile("Fx-cli-admin-1") && !inFile("Fx-cli-person-2"));

    struct Case
    {
        const char* name;
        QStringList arguments;
        int exitCode;
        QString error;
    };
    const QList<Case> refused{
        {"protected twice",
         {"protect", file.path(), passFlag, right},
         1,
         "quorvane: This inventory's passwords are protected already."},
        {"unprotect, wrong passphrase",
         {"unprotect", file.path(), passFlag, wrong},
         1,
         "quorvane: The passphrase is not correct."},
        {"change, wrong passphrase",
         {"change-passphrase", file.path(), passFlag, wrong, "--new-passphrase-file", next},
         1,
         "quorvane: The passphrase is not correct."},
        {"no inventory", {"unprotect", QDir(file.folder()).filePath("none.sqlite"), passFlag, right}, 2, {}},
    };
    for (const Case& c : refused) {
        const QString before = admin();
        const Run result = run(c.arguments);
        QVERIFY2(result.exitCode == c.exitCode, c.name);
        if (!c.error.isEmpty())
            QVERIFY2(result.err == c.error, qPrintable(QStringLiteral("%1: %2").arg(c.name, result.err)));
        QVERIFY2(admin() == before, c.name);
    }

    const Run changed = run({QStringLiteral("change-passphrase"), file.path(), passFlag, right,
                             QStringLiteral("--new-passphrase-file"), next});
    QCOMPARE(changed.err, QString());
    QCOMPARE(changed.exitCode, 0);
    QVERIFY(changed.out.endsWith(QStringLiteral("The passphrase is changed.\n")));
    QCOMPARE(run({QStringLiteral("unprotect"), file.path(), passFlag, right}).exitCode, 1);

    const Run removed = run({QStringLiteral("unprotect"), file.path(), passFlag, next});
    QCOMPARE(removed.err, QString());
    QCOMPARE(removed.exitCode, 0);
    QVERIFY(removed.out.endsWith(QStringLiteral("The passwords are no longer protected.\n")));
    QCOMPARE(admin(), QStringLiteral("Fx-cli-admin-1"));
    QCOMPARE(file.value(QStringLiteral("SELECT Password FROM People")), QStringLiteral("Fx-cli-person-2"));
    const Run notProtected = run({QStringLiteral("unprotect"), file.path(), passFlag, next});
    QCOMPARE(notProtected.exitCode, 1);
    QCOMPARE(notProtected.err, QStringLiteral("quorvane: This inventory's passwords are not protected."));
}

void TestCli::exportImportAndCheckOfAProtectedInventory()
{
    TempDatabase file;
    const QString machine = addMachine(file, {{"MachineName", "ws-01"}, {"AdminPassword", "Fx-cli-admin-3"}});
    const QString right = passphraseFile(file.folder(), "right.txt", "the passphrase\n");
    const QString passFlag = QStringLiteral("--passphrase-file");
    QCOMPARE(run({QStringLiteral("protect"), file.path(), passFlag, right}).exitCode, 0);

    // Without the passphrase the passwords are not exported; with it, as they were typed.
    const Run locked =
        run({QStringLiteral("export"), QStringLiteral("machines"), file.path(), QStringLiteral("--with-passwords")});
    QCOMPARE(locked.exitCode, 1);
    QCOMPARE(locked.out, QString());
    const Run opened = run({QStringLiteral("export"), QStringLiteral("machines"), file.path(),
                            QStringLiteral("--with-passwords"), passFlag, right});
    QCOMPARE(opened.exitCode, 0);
    QVERIFY(opened.out.contains(QStringLiteral(",Fx-cli-admin-3,")));
    QVERIFY(!opened.out.contains(QStringLiteral("qv1:")));

    const QString csv = passphraseFile(file.folder(), "in.csv", "MachineName,AdminPassword\nws-02,Fx-cli-imported-4\n");
    const Run refused = run({QStringLiteral("import"), QStringLiteral("machines"), file.path(), csv});
    QCOMPARE(refused.exitCode, 1);
    QVERIFY2(refused.err.contains(QStringLiteral("the passwords of this inventory are locked")),
             qPrintable(refused.err));
    QCOMPARE(file.count(QStringLiteral("Machines")), 1);
    const Run imported = run({QStringLiteral("import"), QStringLiteral("machines"), file.path(), csv, passFlag, right});
    QCOMPARE(imported.err, QString());
    QCOMPARE(imported.exitCode, 0);
    QVERIFY(file.value(QStringLiteral("SELECT AdminPassword FROM Machines WHERE MachineName = 'ws-02'"))
                .startsWith(QLatin1String("qv1:")));

    // The check: sound; a plain value is found without the passphrase, one that does not open with it.
    QCOMPARE(run({QStringLiteral("check"), file.path()}).exitCode, 0);
    QCOMPARE(run({QStringLiteral("check"), file.path(), passFlag, right}).exitCode, 0);
    const QString other =
        file.value(QStringLiteral("SELECT BUAdminPassword FROM Machines WHERE ID_Machine = ?"), {machine});
    file.db().execute(QStringLiteral("UPDATE Machines SET BUAdminPassword = AdminPassword WHERE ID_Machine = ?"),
                      {machine});
    QVERIFY(other.isEmpty());
    const Run unlockedCheck = run({QStringLiteral("check"), file.path(), passFlag, right});
    QCOMPARE(unlockedCheck.exitCode, 1);
    QVERIFY2(unlockedCheck.out.contains(
                 QStringLiteral("  - Machines row %1: BUAdminPassword does not open with the key\n").arg(machine)),
             qPrintable(unlockedCheck.out));
    QCOMPARE(run({QStringLiteral("check"), file.path()}).exitCode, 0);
    file.db().execute(QStringLiteral("UPDATE Machines SET BUAdminPassword = 'Fx-plain' WHERE ID_Machine = ?"),
                      {machine});
    const Run plainCheck = run({QStringLiteral("check"), file.path()});
    QCOMPARE(plainCheck.exitCode, 1);
    QVERIFY(
        plainCheck.out.contains(QStringLiteral("  - Machines row %1: BUAdminPassword is not sealed\n").arg(machine)));
}

#include "tst_cli.moc"
