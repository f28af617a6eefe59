#pragma once

#include <QString>
#include <QStringList>

#include <cstdio>
#include <optional>

class Database;

// Quorvane's command line: one small dispatcher, one file per command. Commands run without a
// display and without windows, print their results on standard output and their errors on standard
// error, and return the process's exit code.
namespace cli {

// True when the arguments ask for the command line rather than the windows: a command, a --option or -h.
// A file named on its own (an existing file, or a path to one: with a "/" or ending in ".sqlite") is
// left to the windows, which say why it cannot be opened.
bool wanted(int argc, char** argv);

// Runs the command line in a QCoreApplication of its own; returns the exit code.
int run(int argc, char** argv);

// What every command gets: its own arguments (the command's name not included) and the folder
// that holds the application.
struct Context
{
    QStringList arguments;
    QString applicationFolder;
    QString backupsFolder() const;
};

// Exit codes shared by the commands.
constexpr int exitOk = 0;
constexpr int exitProblems = 1; // the command ran and found problems, or could not do its work
constexpr int exitUnusable = 2; // the file cannot be opened as an inventory, or the command was misused
constexpr int exitPartly = 3;   // the command did part of its work and left the rest out, as it was told to

void print(const QString& text);
// Takes "--name VALUE" out of the arguments; false when the option is there without its value, or twice.
bool takeOption(QStringList& arguments, const QString& name, QString& value);
void printError(const QString& text);
// Opens `file` as an inventory; when it cannot be, says why on standard error (naming the file
// without its password) and answers false: the command then exits with exitUnusable.
bool openInventory(Database& db, const QString& file);

// A passphrase: the first line of `file` when one is named, else typed on the terminal with its echo
// off after `prompt` (twice for a new one, which must match). Nothing, having said why on standard
// error, when it cannot be had. Never taken from an argument.
std::optional<QString> readPassphrase(const QString& file, const QString& prompt, bool twice);
// When `db`'s passwords are protected and a passphrase file is named (or `ask`, from the terminal),
// unlocks them with it; exitOk when there was nothing to do or it unlocked, else exitProblems having
// said why. Without a passphrase the passwords stay locked and what needs them refuses.
int unlockIfProtected(Database& db, const QString& passphraseFile, bool ask);

// The commands, one file each.
int backupCommand(const Context& context);
int checkCommand(const Context& context);
int reportCommand(const Context& context);
int exportCommand(const Context& context);
int importCommand(const Context& context);
int importScanCommand(const Context& context);
int copyCommand(const Context& context);
int historyCommand(const Context& context);
int revertCommand(const Context& context);
int scanCommand(const Context& context);
int protectCommand(const Context& context);
int unprotectCommand(const Context& context);
int changePassphraseCommand(const Context& context);

} // namespace cli
