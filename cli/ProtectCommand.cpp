// quorvane protect FILE [--passphrase-file FILE]
// quorvane unprotect FILE [--passphrase-file FILE]
// quorvane change-passphrase FILE [--passphrase-file FILE] [--new-passphrase-file FILE]
#include "cli/CommandLine.h"

#include "inventory/Protection.h"
#include "store/Database.h"
#include "store/Location.h"

#include <QFile>

#include <termios.h>
#include <unistd.h>

#include <cstdio>

namespace cli {

namespace {

// One line typed on the terminal with its echo off; nothing when there is no terminal.
std::optional<QString> typed(const QString& prompt)
{
    // Opening /dev/tty reads from the controlling terminal even when standard input and output are
    // redirected. With no terminal the answer is empty.
    std::FILE* terminal = std::fopen("/dev/tty", "r+");
    if (!terminal)
        return std::nullopt;
    const int fd = fileno(terminal);
    termios before{};
    // When the terminal's settings cannot be read, the line is still read, but its echo stays on.
    const bool quiet = tcgetattr(fd, &before) == 0;
    if (quiet) {
        termios silent = before;
        silent.c_lflag &= ~static_cast<tcflag_t>(ECHO);
        // TCSAFLUSH throws away anything typed ahead, so the answer starts after the prompt.
        tcsetattr(fd, TCSAFLUSH, &silent);
    }
    std::fputs(prompt.toLocal8Bit().constData(), terminal);
    std::fflush(terminal);
    QByteArray line;
    // Reading stops at a newline or at end of file, so an early end gives the text typed so far,
    // which may be empty.
    for (int c = std::fgetc(terminal); c != EOF && c != '\n'; c = std::fgetc(terminal))
        line.append(static_cast<char>(c));
    if (quiet)
        tcsetattr(fd, TCSAFLUSH, &before);
    // The newline stands in for the Enter key, which was not echoed.
    std::fputc('\n', terminal);
    std::fclose(terminal);
    // A trailing carriage return from a terminal that sends CR LF is dropped.
    if (line.endsWith('\r'))
        line.chop(1);
    QString text = QString::fromLocal8Bit(line);
    // The byte buffer is zeroed once the text has been taken from it; the returned QString keeps
    // its own copy.
    line.fill('\0');
    return text;
}

} // namespace

// A named file always wins over the terminal, and `twice` applies only to typing.
std::optional<QString> readPassphrase(const QString& file, const QString& prompt, bool twice)
{
    if (!file.isEmpty()) {
        QFile in(file);
        if (!in.open(QIODevice::ReadOnly)) {
            printError(QStringLiteral("%1 cannot be read: %2").arg(file, in.errorString()));
            return std::nullopt;
        }
        // Only the first line is used and every trailing CR or LF is stripped, so an empty file
        // gives an empty passphrase. The file is read as UTF-8, while typed text uses the local
        // encoding.
        QByteArray line = in.readLine();
        while (line.endsWith('\n') || line.endsWith('\r'))
            line.chop(1);
        QString text = QString::fromUtf8(line);
        line.fill('\0');
        return text;
    }
    const std::optional<QString> first = typed(prompt);
    if (!first) {
        printError(QStringLiteral("there is no terminal to read the passphrase from; give it with --passphrase-file "
                                  "FILE"));
        return std::nullopt;
    }
    if (!twice)
        return first;
    const std::optional<QString> second = typed(QStringLiteral("Type it again: "));
    // When the second prompt gets no terminal, it is reported as passphrases that differ.
    if (!second || *second != *first) {
        printError(QStringLiteral("the two passphrases typed differ; nothing was changed"));
        return std::nullopt;
    }
    return first;
}

int unlockIfProtected(Database& db, const QString& passphraseFile, bool ask)
{
    // Protection::isProtected reports its failures through the database, which is why db.error is
    // checked right after it.
    const bool isProtected = Protection::isProtected(db);
    if (db.error()) {
        printError(db.errorMessage());
        return exitProblems;
    }
    // With no passphrase file and ask false, a protected inventory stays locked and the call still
    // answers exitOk.
    if (!isProtected || (passphraseFile.isEmpty() && !ask))
        return exitOk;
    const std::optional<QString> passphrase = readPassphrase(passphraseFile, QStringLiteral("Passphrase: "), false);
    if (!passphrase)
        return exitProblems;
    const Outcome unlocked = Protection::unlockInventory(db, *passphrase);
    if (!unlocked) {
        printError(unlocked.message);
        return exitProblems;
    }
    return exitOk;
}

namespace {

enum class Operation
{
    Protect,
    Unprotect,
    Change
};

int protection(const Context& context, Operation operation)
{
    // The table is indexed by Operation's value, so its order must match the enum's.
    static const char* const usages[] = {
        "usage: quorvane protect FILE [--passphrase-file PASSFILE]",
        "usage: quorvane unprotect FILE [--passphrase-file PASSFILE]",
        "usage: quorvane change-passphrase FILE [--passphrase-file PASSFILE] [--new-passphrase-file NEWFILE]"};
    const QString usage = QLatin1String(usages[static_cast<int>(operation)]);
    QStringList arguments = context.arguments;
    QString passphraseFile;
    QString newPassphraseFile;
    // --new-passphrase-file is taken only for Change. For the other operations it stays among the
    // arguments, and the count check then refuses it.
    if (!takeOption(arguments, QStringLiteral("--passphrase-file"), passphraseFile) ||
        (operation == Operation::Change &&
         !takeOption(arguments, QStringLiteral("--new-passphrase-file"), newPassphraseFile)) ||
        arguments.size() != 1 || arguments.constFirst().startsWith(QLatin1String("--"))) {
        printError(usage);
        return exitUnusable;
    }
    const QString file = arguments.constFirst();
    Database db;
    if (!openInventory(db, file))
        return exitUnusable;
    const bool isProtected = Protection::isProtected(db);
    if (db.error()) {
        printError(db.errorMessage());
        return exitProblems;
    }
    // Said before any passphrase is asked for.
    if (isProtected == (operation == Operation::Protect)) {
        printError(isProtected ? QStringLiteral("This inventory's passwords are protected already.")
                               : QStringLiteral("This inventory's passwords are not protected."));
        return exitProblems;
    }
    // Only protect asks for its passphrase twice, as a new one; unprotect and change ask for the
    // current one once.
    const bool newOne = operation == Operation::Protect;
    const std::optional<QString> passphrase = readPassphrase(
        passphraseFile, newOne ? QStringLiteral("New passphrase: ") : QStringLiteral("Passphrase: "), newOne);
    if (!passphrase)
        return exitProblems;
    Protection::Changed changed;
    switch (operation) {
    case Operation::Protect:
        changed = Protection::protect(db, *passphrase, context.backupsFolder());
        break;
    case Operation::Unprotect:
        changed = Protection::removeProtection(db, *passphrase, context.backupsFolder());
        break;
    case Operation::Change: {
        // A wrong current passphrase is said before the new one is asked for.
        const Protection::Unlocked current = Protection::unlock(db, *passphrase);
        if (!current.outcome) {
            printError(current.outcome.message);
            return exitProblems;
        }
        const std::optional<QString> next =
            readPassphrase(newPassphraseFile, QStringLiteral("New passphrase: "), newPassphraseFile.isEmpty());
        if (!next)
            return exitProblems;
        changed = Protection::changePassphrase(db, *passphrase, *next, context.backupsFolder());
        break;
    }
    }
    // A backup made before a failure is still named, so it can be found.
    if (!changed.backup.isEmpty())
        print(QStringLiteral("Backed up first as %1").arg(changed.backup));
    if (!changed.outcome) {
        printError(changed.outcome.message);
        return exitProblems;
    }
    print(changed.outcome.message);
    if (operation == Operation::Protect) {
        // After protecting, earlier automatic backups that plainBackups lists are named for
        // information only; the exit code stays exitOk.
        const QList<Backups::Backup> plain = Protection::plainBackups(db, context.backupsFolder());
        if (!plain.isEmpty())
            print(QStringLiteral("These automatic backups, made before, still hold the passwords in plain text:"));
        for (const Backups::Backup& backup : plain)
            print(QStringLiteral("  ") + backup.path);
    }
    return exitOk;
}

} // namespace

int protectCommand(const Context& context)
{
    // Each command is a thin entry point; protection does all the work for the Operation given.
    return protection(context, Operation::Protect);
}

int unprotectCommand(const Context& context)
{
    return protection(context, Operation::Unprotect);
}

int changePassphraseCommand(const Context& context)
{
    return protection(context, Operation::Change);
}

} // namespace cli
