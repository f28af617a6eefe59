/*
 * Builds the one set of menu actions the application shares, and lays them into a new menu bar for
 * any window that asks. Edit items act on whichever QLineEdit or QTextEdit has the keyboard focus,
 * looked up afresh on each trigger. Their enabled states are recomputed whenever the focus changes
 * and whenever the Edit menu is about to open. The File menu only emits fileMenuShowing before it
 * opens, and the protection items are set through updateProtectionItems. Each action belongs to
 * the MenuBar1 object rather than to a bar, so every bar shows the same action with the same
 * enabled state.
 */
#include "ui/MenuBar1.h"

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QTextEdit>

#include <functional>

namespace {

// What the edit items need to know of the focused text field, whichever kind it is.
struct FocusedText
{
    QLineEdit* line = nullptr;
    QTextEdit* area = nullptr;

    static FocusedText current()
    {
        QWidget* focus = QApplication::focusWidget();
        // A widget is at most one of the two kinds, so at most one pointer is set; both stay null
        // when the focus is on some other widget or on none.
        return {qobject_cast<QLineEdit*>(focus), qobject_cast<QTextEdit*>(focus)};
    }
    bool exists() const { return line || area; }
    // Copy and Select All do not check this, so they still work in read-only text.
    bool editable() const { return (line && !line->isReadOnly()) || (area && !area->isReadOnly()); }
    bool hasSelection() const
    {
        return (line && line->hasSelectedText()) || (area && area->textCursor().hasSelection());
    }
    // A masked password is never copied out of its field.
    bool masked() const { return line && line->echoMode() != QLineEdit::Normal; }
    // The area asks its document whether it is empty, without building its plain text.
    bool hasText() const { return (line && !line->text().isEmpty()) || (area && !area->document()->isEmpty()); }
    bool canUndo() const { return (line && line->isUndoAvailable()) || (area && area->document()->isUndoAvailable()); }
};

// Runs the operation of an edit item on the focused text field, whichever kind it is.
template <class LineOperation, class AreaOperation>
void actOnFocusedText(QAction* action, LineOperation onLine, AreaOperation onArea)
{
    // The focused field is found when the item is triggered, not when it is connected, so one
    // connection serves every field of every window. With no text field focused, the item does
    // nothing.
    QObject::connect(action, &QAction::triggered, action, [onLine, onArea] {
        const FocusedText text = FocusedText::current();
        if (text.line)
            std::invoke(onLine, text.line);
        else if (text.area)
            std::invoke(onArea, text.area);
    });
}

} // namespace

MenuBar1::MenuBar1()
{
    m_fileNewInventory = makeAction("FileNewInventory", tr("N&ew Inventory..."), QKeySequence(Qt::CTRL | Qt::Key_N));
    m_fileConnectToServer = makeAction("FileConnectToServer", tr("Co&nnect to Server..."));
    m_fileCopyToServer = makeAction("FileCopyToServer", tr("Copy Inventory to Ser&ver..."));
    m_fileCopyServerToFile = makeAction("FileCopyServerToFile", tr("Copy Server Inventory to F&ile..."));
    m_fileBackUpNow = makeAction("FileBackUpNow", tr("Back Up Now"));
    m_fileRestoreFromBackup = makeAction("FileRestoreFromBackup", tr("Restore From Backup..."));
    m_fileCheckInventory = makeAction("FileCheckInventory", tr("Check Inventory..."));
    m_fileReports = makeAction("FileReports", tr("Reports..."));
    m_fileHistory = makeAction("FileHistory", tr("&History..."), QKeySequence(Qt::CTRL | Qt::Key_H));
    // The history is wanted from every window, also from those without a menu bar.
    m_fileHistory->setShortcutContext(Qt::ApplicationShortcut);
    m_fileExport = makeAction("FileExport", tr("Export..."));
    m_fileImport = makeAction("FileImport", tr("Import..."));
    m_fileImportScans = makeAction("FileImportScans", tr("Import Scans..."));
    m_fileProtectPasswords = makeAction("FileProtectPasswords", tr("Protect Pass&words..."));
    m_fileChangePassphrase = makeAction("FileChangePassphrase", tr("Change P&assphrase..."));
    m_fileRemoveProtection = makeAction("FileRemoveProtection", tr("Re&move Protection..."));
    m_fileLock = makeAction("FileLock", tr("&Lock"));
    m_fileQuit = makeAction("FileQuit", tr("&Quit"), QKeySequence(Qt::CTRL | Qt::Key_Q));
    // Quit likewise works from any window, and QuitRole lets the platform move the item into its
    // own application menu.
    m_fileQuit->setShortcutContext(Qt::ApplicationShortcut);
    m_fileQuit->setMenuRole(QAction::QuitRole);

    m_editUndo = makeAction("EditUndo", tr("&Undo"), QKeySequence(Qt::CTRL | Qt::Key_Z));
    m_editCut = makeAction("EditCut", tr("Cu&t"), QKeySequence(Qt::CTRL | Qt::Key_X));
    m_editCopy = makeAction("EditCopy", tr("&Copy"), QKeySequence(Qt::CTRL | Qt::Key_C));
    m_editPaste = makeAction("EditPaste", tr("&Paste"), QKeySequence(Qt::CTRL | Qt::Key_V));
    m_editClear = makeAction("EditClear", tr("&Delete"));
    m_editSelectAll = makeAction("EditSelectAll", tr("Select &All"), QKeySequence(Qt::CTRL | Qt::Key_A));
    m_preferences = makeAction("Preferences", tr("Preferences"));
    m_preferences->setMenuRole(QAction::PreferencesRole);

    actOnFocusedText(m_editUndo, &QLineEdit::undo, &QTextEdit::undo);
    actOnFocusedText(m_editCut, &QLineEdit::cut, &QTextEdit::cut);
    actOnFocusedText(m_editCopy, &QLineEdit::copy, &QTextEdit::copy);
    actOnFocusedText(m_editPaste, &QLineEdit::paste, &QTextEdit::paste);
    // Delete removes only a selection. Without one, QLineEdit::del would remove the character
    // after the cursor, hence the check; removeSelectedText does nothing on an empty selection.
    actOnFocusedText(
        m_editClear,
        [](QLineEdit* line) {
            if (line->hasSelectedText())
                line->del();
        },
        [](QTextEdit* area) { area->textCursor().removeSelectedText(); });
    actOnFocusedText(m_editSelectAll, &QLineEdit::selectAll, &QTextEdit::selectAll);
    // Enabled states follow the focus from field to field and from window to window. The call
    // after this sets them for the focus as it stands at construction.
    connect(qApp, &QApplication::focusChanged, this, &MenuBar1::updateEditItems);
    updateEditItems();
}

MenuBar1::~MenuBar1() = default;

QAction* MenuBar1::makeAction(const char* name, const QString& text, const QKeySequence& shortcut)
{
    // The action is parented to this object, so it is shared by every bar and deleted with the
    // MenuBar1, not with a window.
    auto* action = new QAction(text, this);
    action->setObjectName(QLatin1String(name));
    action->setShortcut(shortcut);
    return action;
}

// Each call builds a new bar parented to `window` over the same actions. New Inventory is not
// added here.
QMenuBar* MenuBar1::createFor(QWidget* window)
{
    auto* bar = new QMenuBar(window);
    bar->setObjectName(QStringLiteral("MenuBar1"));
    QMenu* file = bar->addMenu(tr("&File"));
    file->setObjectName(QStringLiteral("FileMenu"));
    file->addAction(m_fileConnectToServer);
    file->addSeparator()->setObjectName(QStringLiteral("FileOpenSeparator"));
    file->addAction(m_fileCopyToServer);
    file->addAction(m_fileCopyServerToFile);
    file->addSeparator()->setObjectName(QStringLiteral("FileCopySeparator"));
    file->addAction(m_fileBackUpNow);
    file->addAction(m_fileRestoreFromBackup);
    file->addAction(m_fileCheckInventory);
    file->addAction(m_fileReports);
    file->addAction(m_fileExport);
    file->addAction(m_fileImport);
    // Last, so that the items above keep their places for those who reach them by position.
    file->addAction(m_fileHistory);
    file->addAction(m_fileImportScans);
    file->addSeparator()->setObjectName(QStringLiteral("FileProtectionSeparator"));
    file->addAction(m_fileProtectPasswords);
    file->addAction(m_fileChangePassphrase);
    file->addAction(m_fileRemoveProtection);
    file->addAction(m_fileLock);
    file->addSeparator()->setObjectName(QStringLiteral("FileSeparator"));
    file->addAction(m_fileQuit);
    // The bar only signals here. Whoever answers fileMenuShowing sets the protection items before
    // the menu opens.
    connect(file, &QMenu::aboutToShow, this, &MenuBar1::fileMenuShowing);
    QMenu* edit = bar->addMenu(tr("&Edit"));
    edit->setObjectName(QStringLiteral("EditMenu"));
    edit->addAction(m_editUndo);
    edit->addSeparator()->setObjectName(QStringLiteral("UntitledMenu1"));
    edit->addAction(m_editCut);
    edit->addAction(m_editCopy);
    edit->addAction(m_editPaste);
    edit->addAction(m_editClear);
    edit->addSeparator()->setObjectName(QStringLiteral("UntitledMenu0"));
    edit->addAction(m_editSelectAll);
    edit->addAction(m_preferences);
    // The items are checked again on opening, since the selection or the clipboard may have
    // changed without the focus moving.
    connect(edit, &QMenu::aboutToShow, this, &MenuBar1::updateEditItems);
    return bar;
}

void MenuBar1::updateProtectionItems(bool hasInventory, bool isProtected, bool isUnlocked)
{
    // With a protected, unlocked inventory, Change, Remove and Lock are enabled and Protect is
    // not; once it is locked, Lock goes off too. With no inventory, all four are off.
    m_fileProtectPasswords->setEnabled(hasInventory && !isProtected);
    m_fileChangePassphrase->setEnabled(hasInventory && isProtected);
    m_fileRemoveProtection->setEnabled(hasInventory && isProtected);
    m_fileLock->setEnabled(hasInventory && isProtected && isUnlocked);
}

void MenuBar1::updateEditItems()
{
    const FocusedText text = FocusedText::current();
    const QMimeData* clipboard = QApplication::clipboard()->mimeData();
    m_editUndo->setEnabled(text.editable() && text.canUndo());
    // Cut and Copy both refuse a masked field; Cut also needs an editable field, but Copy does
    // not.
    m_editCut->setEnabled(text.editable() && text.hasSelection() && !text.masked());
    m_editCopy->setEnabled(text.hasSelection() && !text.masked());
    // Paste looks only for text on the clipboard, and the null check covers a clipboard with no
    // data at all.
    m_editPaste->setEnabled(text.editable() && clipboard && clipboard->hasText());
    m_editClear->setEnabled(text.editable() && text.hasSelection());
    // Select All needs some text in the field, but not an editable field.
    m_editSelectAll->setEnabled(text.exists() && text.hasText());
}
