#pragma once

#include "toolkit/Dialogs.h"

#include <QPointer>
#include <QQueue>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <memory>

// The dialog seam as a test drives it: every text shown is recorded, and every question is
// answered from a queue, so a test reads like the user's session. Installed for the lifetime of
// the object; the previous implementation comes back afterwards.
class ScriptedDialogs : public Dialogs
{
public:
    ScriptedDialogs() = default;

    // What the user saw, in order: message box texts and message dialog messages.
    QStringList shown() const { return m_shown; }
    void clearShown() { m_shown.clear(); }
    // Every message dialog asked, in full.
    const QList<MessageDialogQuestion>& messageDialogs() const { return m_messageDialogs; }

    // The next message dialog is answered by pressing the button with this caption: the action, the
    // alternate or the cancel button. A question with no answer left is cancelled (as Escape does).
    void answerNextWith(const QString& caption) { m_answers.enqueue(caption); }
    // The next open or save dialog returns this path; empty text cancels it.
    void chooseNextOpenFile(const QString& path) { m_openAnswers.enqueue(path); }
    void chooseNextSaveFile(const QString& path) { m_saveAnswers.enqueue(path); }
    // The next open dialog for several files returns these paths; none cancels it.
    void chooseNextOpenFiles(const QStringList& paths) { m_openManyAnswers.enqueue(paths); }

    struct FileDialog
    {
        QString kind; // "open", "open several" or "save"
        QString title;
        QString folder;
        QString prompt;
        QString suggestedName;
        FileType type;
    };
    const QList<FileDialog>& fileDialogs() const { return m_fileDialogs; }

    // Every progress report shown, by its label; the user presses its Cancel once it has been
    // updated `updates` times when stopProgressAfter() asked for it.
    QStringList progressShown() const { return m_progressShown; }
    void stopProgressAfter(int updates) { m_stopAfter = updates; }

    // The next print dialog picks a printer that writes a PDF file at this path; empty text cancels it.
    void printNextTo(const QString& pdfPath) { m_printAnswers.enqueue(pdfPath); }
    // Every print dialog shown, by the name of the document it was to print.
    QStringList printDialogs() const { return m_printDialogs; }

    // The next password question is answered with this text; a question with none left is cancelled.
    // Only the prompts are kept, never a password.
    void answerNextPasswordWith(const QString& password) { m_passwordAnswers.enqueue(password); }
    QStringList passwordPrompts() const { return m_passwordPrompts; }

    // Questions that found no scripted answer (answered by cancelling).
    int unanswered() const { return m_unanswered; }

    // Runs while a message box is up, as something else happening before the user answers it.
    void whileShowing(std::function<void(const QString&)> happening) { m_whileShowing = std::move(happening); }

    void showMessage(const QString& text) override
    {
        m_shown.append(text);
        if (m_whileShowing)
            m_whileShowing(text);
    }
    // A message shown over a window of its own choosing records that window too.
    void showMessageIn(QWidget* parent, const QString& text) override
    {
        m_messageParent = parent;
        showMessage(text);
    }
    // The window the last such message was shown over; null once that window is gone.
    QWidget* lastMessageParent() const { return m_messageParent; }
    QString askMessageDialog(const MessageDialogQuestion& question) override;
    QString openFile(const QString& title, const QString& folder, const FileType& type) override;
    QString saveFile(const QString& title, const QString& prompt, const QString& suggestedName,
                     const QString& folder) override;
    QStringList openFiles(const QString& title, const QString& folder, const FileType& type) override;
    std::unique_ptr<ProgressReport> showProgress(const QString& label) override;
    bool choosePrinter(QPrinter& printer) override;
    std::optional<QString> askPassword(const QString& prompt) override;

private:
    QPointer<QWidget> m_messageParent;
    QQueue<QString> m_passwordAnswers;
    QStringList m_passwordPrompts;
    QStringList m_progressShown;
    int m_stopAfter = -1;
    QStringList m_shown;
    QList<MessageDialogQuestion> m_messageDialogs;
    QList<FileDialog> m_fileDialogs;
    QQueue<QString> m_answers;
    QQueue<QString> m_openAnswers;
    QQueue<QString> m_saveAnswers;
    QQueue<QStringList> m_openManyAnswers;
    QStringList m_printDialogs;
    QQueue<QString> m_printAnswers;
    int m_unanswered = 0;
    std::function<void(const QString&)> m_whileShowing;
};

// Installs a ScriptedDialogs for the scope of one test.
class DialogScript
{
public:
    DialogScript();
    ~DialogScript();
    DialogScript(const DialogScript&) = delete;
    DialogScript& operator=(const DialogScript&) = delete;

    ScriptedDialogs* operator->() { return m_dialogs; }
    ScriptedDialogs& operator*() { return *m_dialogs; }

private:
    ScriptedDialogs* m_dialogs;
    std::unique_ptr<Dialogs> m_previous;
};
