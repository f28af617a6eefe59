#include "app/App.h"

#include "inventory/DataFolders.h"
#include "inventory/Protection.h"
#include "store/Database.h"
#include "store/Location.h"
#include "store/Schema.h"
#include "toolkit/Window.h"
#include "ui/HistoryOrigin.h"
#include "ui/MenuBar1.h"
#include "ui/Windows.h"
#include "ui/winLocationFunction/winLocationFunction.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QIcon>
#include <QSettings>
#include <QSocketNotifier>
#include <QStandardPaths>
#include <QTimer>

#include <cerrno>
#include <cstdio>
#include <cstring>

App::App(int& argc, char** argv) : QApplication(argc, argv), m_db(std::make_unique<Database>())
{
    // The resources live in a static library, where nothing else would pull them in.
    Q_INIT_RESOURCE(resources);
    ui::Session::install(this);
    setApplicationName(QStringLiteral("Quorvane"));
    setOrganizationName(QStringLiteral("Quorvane"));
    // Every window carries the application's icon; the desktop matches the windows to the entry.
    QIcon icon;
    for (int size : {16, 32, 48, 64, 128, 256})
        icon.addFile(QStringLiteral(":/resources/icons/quorvane-%1.png").arg(size), QSize(size, size));
    setWindowIcon(icon);
    setDesktopFileName(QStringLiteral("org.quorvane.Quorvane"));
    ui::followActiveWindowForHistory();
}

App::~App()
{
    // Windows go before the connection they read from.
    closeWindowsWithoutAsking();
    // The keys of protected inventories go with the run.
    Protection::Keyring::forgetAll();
    m_db.reset();
    ui::Session::install(nullptr);
}

App& App::instance()
{
    return *static_cast<App*>(QCoreApplication::instance());
}

void App::startUp(const QString& fileToOpen)
{
    // A server inventory's URL is opened as it is, as the commands open it.
    if (!fileToOpen.isEmpty())
        m_fileToOpen = Location::absolute(fileToOpen);
    menuBar1();
    // How long an unlocked passphrase's key is kept without use (Preferences).
    const int forgetMinutes =
        QSettings(settingsFile(), QSettings::IniFormat)
            .value(QStringLiteral("Protection/ForgetAfterMinutes"), Protection::defaultForgetMinutes)
            .toInt();
    if (forgetMinutes > 0)
        Protection::Keyring::setForgetAfter(std::chrono::minutes(forgetMinutes));
    Event_Open();
    winSplash();
}

MenuBar1& App::menuBar1()
{
    if (!m_menuBar) {
        m_menuBar = std::make_unique<MenuBar1>();
        connect(&m_menuBar->preferences(), &QAction::triggered, this, [this] { _Preferences_Action(); });
        // Queued, so that quitting never runs inside the shortcut's or the menu's own handling.
        connect(&m_menuBar->fileQuit(), &QAction::triggered, this, &App::quitAfterSettlingEdits, Qt::QueuedConnection);
        connect(&m_menuBar->fileConnectToServer(), &QAction::triggered, this, &App::FileConnectToServer_Action);
        connect(&m_menuBar->fileCopyToServer(), &QAction::triggered, this, &App::FileCopyToServer_Action);
        connect(&m_menuBar->fileCopyServerToFile(), &QAction::triggered, this, &App::FileCopyServerToFile_Action);
        connect(&m_menuBar->fileBackUpNow(), &QAction::triggered, this, &App::FileBackUpNow_Action);
        connect(&m_menuBar->fileRestoreFromBackup(), &QAction::triggered, this, &App::FileRestoreFromBackup_Action);
        connect(&m_menuBar->fileCheckInventory(), &QAction::triggered, this, &App::FileCheckInventory_Action);
        connect(&m_menuBar->fileReports(), &QAction::triggered, this, &App::FileReports_Action);
        connect(&m_menuBar->fileHistory(), &QAction::triggered, this, &App::FileHistory_Action);
        connect(&m_menuBar->fileExport(), &QAction::triggered, this, &App::FileExport_Action);
        connect(&m_menuBar->fileImport(), &QAction::triggered, this, &App::FileImport_Action);
        connect(&m_menuBar->fileImportScans(), &QAction::triggered, this, &App::FileImportScans_Action);
        connect(&m_menuBar->fileProtectPasswords(), &QAction::triggered, this, &App::FileProtectPasswords_Action);
        connect(&m_menuBar->fileChangePassphrase(), &QAction::triggered, this, &App::FileChangePassphrase_Action);
        connect(&m_menuBar->fileRemoveProtection(), &QAction::triggered, this, &App::FileRemoveProtection_Action);
        connect(&m_menuBar->fileLock(), &QAction::triggered, this, &App::FileLock_Action);
        connect(m_menuBar.get(), &MenuBar1::fileMenuShowing, this, &App::updateProtectionItems);
        // An unlocked key is forgotten once it has been idle too long, not only at its next use.
        m_idleKeys = new QTimer(this);
        m_idleKeys->setInterval(std::chrono::seconds(20));
        connect(m_idleKeys, &QTimer::timeout, this, &App::forgetIdleKeys);
        m_idleKeys->start();
    }
    return *m_menuBar;
}

QString App::applicationFolder() const
{
    return m_applicationFolder.isEmpty() ? applicationDirPath() : m_applicationFolder;
}

QString App::settingsFile() const
{
    if (!m_settingsFile.isEmpty())
        return m_settingsFile;
    return QDir(QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation))
        .filePath(QStringLiteral("Quorvane.conf"));
}

QString App::dataFilesFolder() const
{
    return DataFolders::dataFiles(applicationFolder());
}

QString App::backupsFolder() const
{
    return DataFolders::databaseBackups(applicationFolder());
}

void App::Event_Open()
{
    // A folder that cannot be made is not reported: the database chooser still opens elsewhere.
    DataFolders::prepare(applicationFolder());
    moveDataOutOfBuildFolders();
    setQuitOnLastWindowClosed(true);
}

void App::moveDataOutOfBuildFolders()
{
    // Earlier versions kept DataFiles beside the executable, which for a build (and the run command,
    // which names its build folder in QUORVANE_BUILD_FOLDER) was inside the build folder.
    QStringList buildFolders{applicationFolder()};
    if (const QString named = qEnvironmentVariable("QUORVANE_BUILD_FOLDER"); !named.isEmpty())
        buildFolders.append(named);
    for (const QString& folder : buildFolders) {
        const DataFolders::Move move = DataFolders::moveOutOfBuildFolder(folder, dataFilesFolder());
        if (!move.happened())
            continue;
        QString text = QStringLiteral("Quorvane now keeps your inventories in your data folder, where cleaning a "
                                      "build cannot delete them. %1 moved, with the backups, from\n\n%2\n\nto\n\n%3")
                           .arg(move.inventories == 1 ? QStringLiteral("1 inventory was")
                                                      : QStringLiteral("%1 inventories were").arg(move.inventories),
                                QDir::toNativeSeparators(move.from), QDir::toNativeSeparators(move.to));
        if (!move.left.isEmpty())
            text += QStringLiteral("\n\nThese files stayed where they were, since a file of the same name was "
                                   "already there or they could not be moved:\n\n") +
                    QDir::toNativeSeparators(move.left.join(QLatin1Char('\n')));
        Dialogs::current().showMessage(text);
    }
}

bool App::settleEditsOfOpenWindows()
{
    QList<Window*> settled;
    for (QWidget* widget : topLevelWidgets()) {
        auto* window = qobject_cast<Window*>(widget);
        if (!window || window->isClosed() || !window->isVisible())
            continue;
        if (!window->settleEditsBeforeClosing()) {
            // Windows whose record the user discarded keep it, and ask again later.
            for (Window* other : settled)
                other->keepAskingBeforeClosing();
            return false;
        }
        settled.append(window);
    }
    return true;
}

void App::keepAskingBeforeClosing()
{
    for (QWidget* widget : topLevelWidgets()) {
        if (auto* window = qobject_cast<Window*>(widget))
            window->keepAskingBeforeClosing();
    }
}

void App::quitAfterSettlingEdits()
{
    // Windows the user discarded close without asking again; the rest go with the run.
    if (settleEditsOfOpenWindows()) {
        Protection::Keyring::forgetAll();
        quit();
    }
}

bool App::switchInventory(const std::function<bool()>& connect)
{
    if (!settleEditsOfOpenWindows())
        return false;
    // A record the user discarded is dropped once the new inventory is connected (see useDatabase);
    // when it is not, the record stays as it was, and its window asks again before dropping it.
    const bool connected = connect();
    keepAskingBeforeClosing();
    return connected;
}

void App::closeWindowsWithoutAsking()
{
    for (QWidget* widget : topLevelWidgets()) {
        if (auto* window = qobject_cast<Window*>(widget); window && !window->isClosed())
            window->closeWithoutAsking();
    }
    closeAllWindows();
}

bool App::_Preferences_Action()
{
    if (!m_hasChosenDatabase) {
        Dialogs::current().showMessage(QStringLiteral("Choose a database to connect to first."));
        return true;
    }
    winLocationFunction().showInFront();
    return true;
}

void App::useDatabase(std::unique_ptr<Database> db)
{
    m_db = std::move(db);
    const bool switched = std::exchange(m_hasChosenDatabase, true);
    watchOthersChanges();
    // What the open windows show came from the inventory before: they read this one instead, and
    // leave any record they were editing, which the user saved or discarded before switching.
    if (switched)
        refreshOpenWindows();
    if (m_menuBar)
        updateProtectionItems();
    // The desktop shows which inventory the windows work on; their titles stay as they are.
    for (QWidget* widget : topLevelWidgets()) {
        if (qobject_cast<Window*>(widget))
            widget->setWindowFilePath(inventoryPath());
    }
}

QString App::inventoryPath() const
{
    return m_hasChosenDatabase ? m_db->file() : QString();
}

namespace {

// Opens `path` as a database that reads soundly; nullptr, with the reason in `why`, otherwise. A
// server that wants a password gets one asked for, which lives only in this connection.
std::unique_ptr<Database> openSound(const QString& path, QString* why)
{
    auto db = std::make_unique<Database>();
    db->setFile(path);
    bool opened = db->createOrOpen();
    if (!opened && db->needsPassword()) {
        const std::optional<QString> password =
            Dialogs::current().askPassword(QStringLiteral("Password for %1:").arg(db->title()));
        if (password) {
            db->setPassword(*password);
            opened = db->createOrOpen();
        }
    }
    if (opened && db->verify())
        return db;
    if (why)
        *why = db->errorMessage();
    return nullptr;
}

// A server database is often made empty by its administrator: it becomes an inventory only when the
// user says so. Other tables in it are left as they are.
bool offerInventoryTables(Database& db, QString* why)
{
    if (db.tableNames().contains(QStringLiteral("Machines"), Qt::CaseInsensitive))
        return true;
    const QString create = QStringLiteral("Create the inventory tables");
    MessageDialogQuestion question;
    question.message = QStringLiteral("This database has no inventory tables. Create the inventory tables?");
    question.actionCaption = create;
    question.cancelCaption = QStringLiteral("Cancel");
    if (Dialogs::current().askMessageDialog(question) != create) {
        if (why)
            *why = QStringLiteral("The database has no inventory tables.");
        return false;
    }
    if (Schema::createInventory(db))
        return true;
    if (why)
        *why = db.errorMessage();
    return false;
}

void removeCompanions(const QString& path)
{
    for (const QString& companion : Location::companionFiles(path))
        QFile::remove(companion);
}

void removeWithJournals(const QString& path)
{
    QFile::remove(path);
    removeCompanions(path);
}

} // namespace

bool App::openDatabaseFile(const QString& path, QString* why, bool offerTables)
{
    // Opening must never make a file: a name from the command line or the recent list may be gone.
    // A server inventory is named by its URL instead.
    if (!Location::exists(path)) {
        if (why)
            *why = QStringLiteral("The file %1 does not exist.").arg(QDir::toNativeSeparators(path));
        return false;
    }
    auto db = openSound(path, why);
    if (!db)
        return false;
    if (offerTables && !Location::isFilePath(path) && !offerInventoryTables(*db, why))
        return false;
    useDatabase(std::move(db));
    return true;
}

bool App::createNewDatabaseFile(const QString& path, QString* why)
{
    // The new inventory is made beside its final place and moved there only once all its tables
    // exist: a failure (a full disk, a folder that cannot be written) leaves no half-made file, and
    // a file that was already there stays as it was.
    const QString making = path + QStringLiteral(".new-") + QString::number(applicationPid());
    removeWithJournals(making);
    {
        auto fresh = std::make_unique<Database>();
        fresh->setFile(making);
        bool made = fresh->createOrOpen();
        if (made) {
            if (m_prepareNewFile)
                m_prepareNewFile(*fresh);
            made = CreateDatabaseFile(*fresh);
        }
        if (!made) {
            if (why)
                *why = fresh->errorMessage();
            fresh.reset();
            removeWithJournals(making);
            return false;
        }
    }
    // A journal left by an old file of this name would be played into the new one.
    removeCompanions(path);
    if (::rename(QFile::encodeName(making).constData(), QFile::encodeName(path).constData()) != 0) {
        if (why)
            *why = QString::fromLocal8Bit(std::strerror(errno));
        removeWithJournals(making);
        return false;
    }
    return openDatabaseFile(path, why);
}

bool App::CreateDatabaseFile(Database& db)
{
    return Schema::createInventory(db);
}
