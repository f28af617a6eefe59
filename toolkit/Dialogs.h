#pragma once

#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

class QPrinter;
class QWidget;

// A modal message dialog: a message, an explanation beneath it, an action button, an optional
// cancel button, and an optional alternate button beside them ("Discard" beside "Save" and "Cancel").
struct MessageDialogQuestion
{
    QString title; // the dialog's title bar; the application's name when empty
    QString message;
    QString explanation;
    QString actionCaption;
    QString cancelCaption;
    bool cancelVisible = true;
    QString alternateCaption; // no alternate button when empty
};

// A file type offered by an open dialog, for example "SQLite" files ending in "sqlite".
struct FileType
{
    QString displayName;
    QString extension;
};

// A progress report of a long piece of work, shown for as long as the object lives.
class ProgressReport
{
public:
    virtual ~ProgressReport() = default;
    // `done` of `total`; returns false when the user asked to stop.
    virtual bool update(qint64 done, qint64 total) = 0;
};

// Every modal interaction of the application goes through here, so that the desktop shows Qt's
// dialogs while tests answer them from a script.
class Dialogs
{
public:
    virtual ~Dialogs() = default;

    // A modal message box with one OK button.
    virtual void showMessage(const QString& text) = 0;
    // The same over `parent`'s window, for a message that belongs to that window rather than to the
    // one the user happens to be in.
    virtual void showMessageIn(QWidget* parent, const QString& text);
    // Returns the caption of the pressed button; closing the dialog otherwise returns empty text.
    virtual QString askMessageDialog(const MessageDialogQuestion& question) = 0;
    // Each returns the chosen path, or empty text when the user cancelled.
    virtual QString openFile(const QString& title, const QString& folder, const FileType& type) = 0;
    virtual QString saveFile(const QString& title, const QString& prompt, const QString& suggestedName,
                             const QString& folder) = 0;
    // An open dialog in which several files can be chosen at once; none when the user cancelled.
    virtual QStringList openFiles(const QString& title, const QString& folder, const FileType& type);

    // Progress of a long piece of work, shown only when the work lasts long enough to be noticed.
    virtual std::unique_ptr<ProgressReport> showProgress(const QString& label);
    // The print dialog: the user picks a printer and its settings for `printer`; false when cancelled.
    virtual bool choosePrinter(QPrinter& printer);
    // Asks for a password, typed unseen; nothing when the user cancelled. The caller keeps the answer
    // no longer than it needs it.
    virtual std::optional<QString> askPassword(const QString& prompt);
    // Asks for the passphrase that unlocks an inventory's passwords, typed unseen; nothing when the
    // user cancelled. Answered as a password question unless an implementation shows its own dialog.
    virtual std::optional<QString> askPassphrase(const QString& prompt) { return askPassword(prompt); }

    static Dialogs& current();
    // Installs the implementation every later call uses; returns the one it replaces.
    static std::unique_ptr<Dialogs> install(std::unique_ptr<Dialogs> dialogs);
};

// The desktop implementation: Qt's own (non-native) dialogs, alike on every platform.
class QtDialogs : public Dialogs
{
public:
    void showMessage(const QString& text) override;
    void showMessageIn(QWidget* parent, const QString& text) override;
    QString askMessageDialog(const MessageDialogQuestion& question) override;
    QString openFile(const QString& title, const QString& folder, const FileType& type) override;
    QString saveFile(const QString& title, const QString& prompt, const QString& suggestedName,
                     const QString& folder) override;
    QStringList openFiles(const QString& title, const QString& folder, const FileType& type) override;
    std::unique_ptr<ProgressReport> showProgress(const QString& label) override;
    bool choosePrinter(QPrinter& printer) override;
    std::optional<QString> askPassword(const QString& prompt) override;
    std::optional<QString> askPassphrase(const QString& prompt) override;
};
