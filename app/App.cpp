#include "app/App.h"

#include "app/MenuBar1.h"
#include "app/Windows.h"
#include "inventory/DataFolders.h"
#include "store/Database.h"
#include "store/Schema.h"
#include "ui/winLocationFunction/winLocationFunction.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

App::App(int& argc, char** argv) : QApplication(argc, argv), m_db(std::make_unique<Database>())
{
    // The resources live in a static library, where nothing else would pull them in.
    Q_INIT_RESOURCE(resources);
    setApplicationName(QStringLiteral("Quorvane"));
    setOrganizationName(QStringLiteral("Quorvane"));
}

App::~App()
{
    // Windows go before the connection they read from.
    closeAllWindows();
    m_db.reset();
}

App& App::instance()
{
    return *static_cast<App*>(QCoreApplication::instance());
}

void App::startUp()
{
    menuBar1();
    Event_Open();
    winSplash();
}

MenuBar1& App::menuBar1()
{
    if (!m_menuBar) {
        m_menuBar = std::make_unique<MenuBar1>();
        connect(&m_menuBar->preferences(), &QAction::triggered, this, [this] { _Preferences_Action(); });
        connect(&m_menuBar->fileBackUpNow(), &QAction::triggered, this, &App::FileBackUpNow_Action);
        connect(&m_menuBar->fileRestoreFromBackup(), &QAction::triggered, this, &App::FileRestoreFromBackup_Action);
        connect(&m_menuBar->fileCheckInventory(), &QAction::triggered, this, &App::FileCheckInventory_Action);
    }
    return *m_menuBar;
}

QString App::applicationFolder() const
{
    return m_applicationFolder.isEmpty() ? applicationDirPath() : m_applicationFolder;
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
    setQuitOnLastWindowClosed(true);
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

void App::replaceDatabase(const QString& path)
{
    auto db = std::make_unique<Database>();
    db->setFile(path);
    m_db = std::move(db);
    m_hasChosenDatabase = true;
}

bool App::openDatabaseFile(const QString& path)
{
    replaceDatabase(path);
    return m_db->createOrOpen();
}

bool App::createNewDatabaseFile(const QString& path)
{
    if (QFileInfo::exists(path)) {
        // A file that stays would be opened as the "new" database, with all its old rows.
        if (!QFile::remove(path))
            return false;
        // A journal left by the old file would be played into the new one.
        for (const char* suffix : {"-journal", "-wal", "-shm"})
            QFile::remove(path + QLatin1String(suffix));
    }
    replaceDatabase(path);
    return m_db->createOrOpen();
}

void App::CreateDatabaseFile()
{
    if (!m_db->createOrOpen()) {
        Dialogs::current().showMessage(QStringLiteral("Database Error\n\nThere was an error when creating the database."));
        quit();
        return;
    }
    Schema::createTables(*m_db);
    Schema::createIndexes(*m_db);
}
