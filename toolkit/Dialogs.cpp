/*
 * Implements the application's modal interactions twice: the Dialogs base answers without showing
 * anything, and QtDialogs shows Qt's non-native dialogs over the active window. One Dialogs object
 * lives in a function-local slot, created as QtDialogs on first use; current() reads it and
 * install() swaps it, so a test can replace it and later restore the old one. Each dialog gets a
 * fixed objectName so tests and tools can find it.
 */
#include "toolkit/Dialogs.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinter>
#include <QProgressDialog>
#include <QPushButton>

#include <algorithm>

namespace {

// A reference from current() stays valid only while the object it names is installed or kept alive
// by whoever install() returned it to.
std::unique_ptr<Dialogs>& slot()
{
    static std::unique_ptr<Dialogs> dialogs = std::make_unique<QtDialogs>();
    return dialogs;
}

// Reports nothing and never stops the work.
class SilentProgress : public ProgressReport
{
public:
    bool update(qint64, qint64) override { return true; }
};

// Qt's progress dialog, application-modal so that no other window acts while the work runs. It
// appears only when the work looks like lasting longer than half a second.
class QtProgress : public ProgressReport
{
public:
    // The bar's range is fixed at 0..steps and update maps any done/total onto it; with autoClose
    // off, the dialog stays until this object is destroyed.
    explicit QtProgress(const QString& label)
        : m_dialog(label, QStringLiteral("Cancel"), 0, steps, QApplication::activeWindow())
    {
        m_dialog.setObjectName(QStringLiteral("progressDialog"));
        m_dialog.setWindowTitle(QApplication::applicationName());
        m_dialog.setWindowModality(Qt::ApplicationModal);
        m_dialog.setMinimumDuration(500);
        m_dialog.setAutoClose(false);
        m_dialog.setValue(0);
    }
    bool update(qint64 done, qint64 total) override
    {
        // Done 3 of total 7 gives 3*1000/7 = 428; done past total clamps to 1000, then shows as
        // 999; a total of 0 or less gives 0 instead of dividing by zero.
        const int value = total > 0 ? int(std::clamp<qint64>(done * steps / total, 0, steps)) : 0;
        // Below the maximum, so that the dialog does not reset itself before the work ends.
        m_dialog.setValue(qMin(value, steps - 1));
        // False once Cancel was pressed; the caller decides whether to stop its work.
        return !m_dialog.wasCanceled();
    }

private:
    static constexpr int steps = 1000;
    QProgressDialog m_dialog;
};

} // namespace

// Nothing is shown and update always returns true, so the work can never be stopped from here.
std::unique_ptr<ProgressReport> Dialogs::showProgress(const QString&)
{
    return std::make_unique<SilentProgress>();
}

std::unique_ptr<ProgressReport> QtDialogs::showProgress(const QString& label)
{
    return std::make_unique<QtProgress>(label);
}

// The base answers as if the user cancelled; printer is left untouched.
bool Dialogs::choosePrinter(QPrinter&)
{
    return false;
}

bool QtDialogs::choosePrinter(QPrinter& printer)
{
    // The dialog writes the chosen printer and settings into `printer`; exec blocks until the user
    // closes it.
    QPrintDialog dialog(&printer, QApplication::activeWindow());
    dialog.setObjectName(QStringLiteral("printDialog"));
    return dialog.exec() == QDialog::Accepted;
}

// The base answers as if the user cancelled.
std::optional<QString> Dialogs::askPassword(const QString&)
{
    return std::nullopt;
}

std::optional<QString> QtDialogs::askPassword(const QString& prompt)
{
    QInputDialog dialog(QApplication::activeWindow());
    dialog.setObjectName(QStringLiteral("passwordDialog"));
    dialog.setWindowTitle(QApplication::applicationName());
    dialog.setInputMode(QInputDialog::TextInput);
    dialog.setTextEchoMode(QLineEdit::Password);
    dialog.setLabelText(prompt);
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.textValue();
}

// The same masked text question as askPassword, with its own title, object name and button
// captions.
std::optional<QString> QtDialogs::askPassphrase(const QString& prompt)
{
    QInputDialog dialog(QApplication::activeWindow());
    dialog.setObjectName(QStringLiteral("dlgUnlock"));
    dialog.setWindowTitle(QStringLiteral("Unlock"));
    dialog.setInputMode(QInputDialog::TextInput);
    dialog.setTextEchoMode(QLineEdit::Password);
    dialog.setLabelText(prompt);
    dialog.setOkButtonText(QStringLiteral("&Unlock"));
    dialog.setCancelButtonText(QStringLiteral("Cancel"));
    if (dialog.exec() != QDialog::Accepted)
        return std::nullopt;
    return dialog.textValue();
}

Dialogs& Dialogs::current()
{
    return *slot();
}

// Passing the returned object back to install restores the earlier implementation.
std::unique_ptr<Dialogs> Dialogs::install(std::unique_ptr<Dialogs> dialogs)
{
    std::swap(slot(), dialogs);
    return dialogs;
}

// The base ignores `parent` and shows the message wherever showMessage does.
void Dialogs::showMessageIn(QWidget*, const QString& text)
{
    showMessage(text);
}

void QtDialogs::showMessage(const QString& text)
{
    // The active window may be null when none of the application's windows is active; the box then
    // has no parent.
    showMessageIn(QApplication::activeWindow(), text);
}

void QtDialogs::showMessageIn(QWidget* parent, const QString& text)
{
    QMessageBox box(QMessageBox::NoIcon, QApplication::applicationName(), text, QMessageBox::Ok,
                    parent ? parent->window() : nullptr);
    box.setObjectName(QStringLiteral("messageBox"));
    box.exec();
}

QString QtDialogs::askMessageDialog(const MessageDialogQuestion& question)
{
    QMessageBox box(QApplication::activeWindow());
    box.setObjectName(QStringLiteral("messageDialog"));
    box.setWindowTitle(question.title.isEmpty() ? QApplication::applicationName() : question.title);
    box.setIcon(QMessageBox::Warning);
    box.setText(question.message);
    box.setInformativeText(question.explanation);
    // Callers recognise the answer by comparing the returned caption against the captions they
    // passed in.
    QPushButton* action = box.addButton(question.actionCaption, QMessageBox::AcceptRole);
    QPushButton* alternate = nullptr;
    if (!question.alternateCaption.isEmpty())
        alternate = box.addButton(question.alternateCaption, QMessageBox::DestructiveRole);
    QPushButton* cancel = nullptr;
    if (question.cancelVisible) {
        cancel = box.addButton(question.cancelCaption, QMessageBox::RejectRole);
        // A destructive action is never the default: Return must not delete.
        box.setDefaultButton(cancel);
        box.setEscapeButton(cancel);
    } else {
        // Without a cancel button, Return presses the action.
        box.setDefaultButton(action);
    }
    box.exec();
    // Null when the dialog closed without any of its buttons being pressed; that case falls
    // through to empty text.
    auto* pressed = qobject_cast<QPushButton*>(box.clickedButton());
    if (pressed == action)
        return question.actionCaption;
    // The pressed check matters: with no alternate button and nothing pressed, both pointers are
    // null and would compare equal.
    if (pressed && pressed == alternate)
        return question.alternateCaption;
    if (pressed && pressed == cancel)
        return question.cancelCaption;
    return {};
}

QString QtDialogs::openFile(const QString& title, const QString& folder, const FileType& type)
{
    QFileDialog dialog(QApplication::activeWindow(), title, folder);
    dialog.setObjectName(QStringLiteral("openFileDialog"));
    // Qt's own dialog, the same on every platform and reachable through its objectName.
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    // DisplayName "SQLite" with extension "sqlite" gives the filter "SQLite (*.sqlite)".
    dialog.setNameFilter(QStringLiteral("%1 (*.%2)").arg(type.displayName, type.extension));
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().constFirst();
}

// The base offers one file through openFile: a list of one path, or empty on cancel.
QStringList Dialogs::openFiles(const QString& title, const QString& folder, const FileType& type)
{
    const QString one = openFile(title, folder, type);
    return one.isEmpty() ? QStringList() : QStringList{one};
}

QStringList QtDialogs::openFiles(const QString& title, const QString& folder, const FileType& type)
{
    QFileDialog dialog(QApplication::activeWindow(), title, folder);
    dialog.setObjectName(QStringLiteral("openFilesDialog"));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFiles);
    dialog.setNameFilter(QStringLiteral("%1 (*.%2)").arg(type.displayName, type.extension));
    if (dialog.exec() != QDialog::Accepted)
        return {};
    return dialog.selectedFiles();
}

QString QtDialogs::saveFile(const QString& title, const QString& prompt, const QString& suggestedName,
                            const QString& folder)
{
    QFileDialog dialog(QApplication::activeWindow(), title, folder);
    dialog.setObjectName(QStringLiteral("saveFileDialog"));
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setLabelText(QFileDialog::FileName, prompt);
    // Keeps the extension on a name typed without it, so the open dialog still offers the file.
    dialog.setDefaultSuffix(QFileInfo(suggestedName).suffix());
    dialog.selectFile(suggestedName);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().constFirst();
}
