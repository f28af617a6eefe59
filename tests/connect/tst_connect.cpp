#include "../support/Gui.h"
#include "../support/ScriptedDialogs.h"
#include "../support/TestMain.h"
#include "../support/TestServer.h"

#include "app/App.h"
#include "inventory/Check.h"
#include "store/Database.h"
#include "store/Location.h"
#include "store/ResultSet.h"
#include "store/Schema.h"
#include "toolkit/ListBox.h"
#include "ui/RecentInventories.h"
#include "ui/Windows.h"
#include "ui/winConnect/ServerUrl.h"
#include "ui/winConnect/winConnect.h"
#include "ui/winControlPanel/winControlPanel.h"
#include "ui/winMachines/winMachines.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScopeGuard>
#include <QSettings>
#include <QUrl>
#include <QUrlQuery>

// Connecting to an inventory on a server through File > Connect to Server..., and other users'
// changes to it appearing in the open lists.
class TestConnect : public QObject
{
    Q_OBJECT

private slots:
    void cleanup() { closeAllWindows(); }

    void urlFromTheFields_data();
    void urlFromTheFields();
    void connectingCreatesTheTablesWhenAsked();
    void startingWithAServerUrlOpensIt();
    void cancellingTheTablesQuestionConnectsNothing();
    void othersChangesAppearKeepingSelectionAndFilter();
    void othersChangesWaitWhileARecordIsEdited();
    void othersChangesFollowALostConnection();
    void checkOfAServerInventorySaysWhatWasChecked();
    void copyItemsAskWhereAndShowProgress();
    void aServerThatWantsAPasswordIsAskedForIt();
    void theDialogShowsAUrlWhole_data();
    void theDialogShowsAUrlWhole();
    void fieldsAreRememberedWithoutPasswords_data();
    void fieldsAreRememberedWithoutPasswords();

private:
    // Connects the application to `database` through the dialog, answering the tables question with
    // `answer` when it comes.
    void connectThroughTheDialog(const QString& database, const QString& answer, ScriptedDialogs& dialogs);
    static QString machineNamed(Database& db, const QString& name);
};

namespace {

void chooseFromFileMenu(QWidget& window, const char* item)
{
    auto& bar = control<QMenuBar>(window, "MenuBar1");
    auto* file = bar.findChild<QMenu*>(QStringLiteral("FileMenu"));
    QVERIFY(file);
    for (QAction* action : file->actions()) {
        if (action->objectName() == QLatin1String(item)) {
            action->trigger();
            return;
        }
    }
    QFAIL(qPrintable(QStringLiteral("no item %1 in the File menu").arg(QLatin1String(item))));
}

// Another user's connection to the same database.
struct OtherUser
{
    explicit OtherUser(const QString& url)
    {
        db.setFile(url);
        opened = db.createOrOpen();
    }
    Database db;
    bool opened = false;
};

// The tests' cluster, as a user types it into the dialog: it listens on a socket folder, which its
// URL names as the host parameter.
void fillServerFields(QWidget& window, const QString& database, const QString& user)
{
    const QUrlQuery serverQuery{QUrl(testServerUrl())};
    typeInto(window, "edfHost", serverQuery.queryItemValue(QStringLiteral("host"), QUrl::FullyDecoded));
    typeInto(window, "edfPort", serverQuery.queryItemValue(QStringLiteral("port")));
    typeInto(window, "edfDatabase", database);
    typeInto(window, "edfUser", user);
    // A connection string typed at an earlier opening is still there, and would win over the fields.
    typeInto(window, "edfConnectionString", QString());
}

} // namespace

void TestConnect::urlFromTheFields_data()
{
    QTest::addColumn<QString>("host");
    QTest::addColumn<QString>("port");
    QTest::addColumn<QString>("database");
    QTest::addColumn<QString>("user");
    QTest::addColumn<QString>("connectionString");
    QTest::addColumn<QString>("tls");
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("why");

    QTest::newRow("parts") << "db.example.org"
                           << "5433"
                           << "inventory"
                           << "anna"
                           << ""
                           << "prefer"
                           << "postgresql://anna@db.example.org:5433/inventory?sslmode=prefer"
                           << "";
    QTest::newRow("no port or user") << "db.example.org"
                                     << ""
                                     << "inventory"
                                     << ""
                                     << ""
                                     << "verify-full"
                                     << "postgresql://db.example.org/inventory?sslmode=verify-full"
                                     << "";
    QTest::newRow("parts percent-encoded")
        << "db.example.org"
        << "5432"
        << "stock/2026 #1"
        << "a b@c:d"
        << ""
        << "prefer"
        << "postgresql://a%20b%40c%3Ad@db.example.org:5432/stock%2F2026%20%231?sslmode=prefer"
        << "";
    QTest::newRow("socket folder") << "/run/postgresql"
                                   << "5432"
                                   << "inventory"
                                   << ""
                                   << ""
                                   << "prefer"
                                   << "postgresql:///inventory?host=/run/postgresql&port=5432&sslmode=prefer"
                                   << "";
    QTest::newRow("socket folder and user") << "/run/pg"
                                            << "55432"
                                            << "inventory"
                                            << "itstaff"
                                            << ""
                                            << "prefer"
                                            << "postgresql://itstaff@/inventory?host=/run/pg&port=55432&sslmode=prefer"
                                            << "";
    QTest::newRow("IPv6 address") << "::1"
                                  << "5432"
                                  << "inventory"
                                  << ""
                                  << ""
                                  << "prefer"
                                  << "postgresql://[::1]:5432/inventory?sslmode=prefer"
                                  << "";
    QTest::newRow("port not a number") << "db.example.org"
                                       << "54x"
                                       << "inventory"
                                       << ""
                                       << ""
                                       << "prefer"
                                       << ""
                                       << "The port is a number from 1 to 65535.";
    QTest::newRow("port too large") << "db.example.org"
                                    << "70000"
                                    << "inventory"
                                    << ""
                                    << ""
                                    << "prefer"
                                    << ""
                                    << "The port is a number from 1 to 65535.";
    QTest::newRow("no host") << ""
                             << "5432"
                             << "inventory"
                             << ""
                             << ""
                             << "prefer"
                             << ""
                             << "Type the server's host name, or a connection string.";
    QTest::newRow("connection string gets the TLS mode")
        << "ignored"
        << "1"
        << "ignored"
        << ""
        << "postgresql://anna@db.example.org/inventory"
        << "verify-full"
        << "postgresql://anna@db.example.org/inventory?sslmode=verify-full"
        << "";
    QTest::newRow("connection string keeps its own TLS mode") << ""
                                                              << ""
                                                              << ""
                                                              << ""
                                                              << "postgresql://db.example.org/inventory?sslmode=require"
                                                              << "verify-full"
                                                              << "postgresql://db.example.org/inventory?sslmode=require"
                                                              << "";
    // Every form libpq reads, among them those earlier versions printed.
    QTest::newRow("connection string with a socket folder as host")
        << ""
        << ""
        << ""
        << ""
        << "postgresql://itstaff@%2Frun%2Fpg:55432/inventory?sslmode=prefer"
        << "verify-full"
        << "postgresql://itstaff@%2Frun%2Fpg:55432/inventory?sslmode=prefer"
        << "";
    QTest::newRow("connection string with the socket folder as a parameter")
        << ""
        << ""
        << ""
        << ""
        << "postgresql://itstaff@/inventory?host=/run/pg&port=55432"
        << "prefer"
        << "postgresql://itstaff@/inventory?host=/run/pg&port=55432&sslmode=prefer"
        << "";
    QTest::newRow("connection string with two hosts")
        << ""
        << ""
        << ""
        << ""
        << "postgresql://db1.example.org:5432,db2.example.org:5433/inventory?target_session_attrs=read-write"
        << "prefer"
        << "postgresql://db1.example.org:5432,db2.example.org:5433/"
           "inventory?target_session_attrs=read-write&sslmode=prefer"
        << "";
    QTest::newRow("connection string with the scheme in capitals")
        << ""
        << ""
        << ""
        << ""
        << "POSTGRESQL://anna@db.example.org/inventory"
        << "prefer"
        << "postgresql://anna@db.example.org/inventory?sslmode=prefer"
        << "";
    QTest::newRow("connection string libpq cannot read") << ""
                                                         << ""
                                                         << ""
                                                         << ""
                                                         << "postgresql://db.example.org/inventory?colour=blue"
                                                         << "prefer"
                                                         << ""
                                                         << "The connection string is not a valid URL.";
    const QString noPassword = QStringLiteral(
        "Leave the password out of the connection string: Quorvane asks for it when the server needs one.");
    QTest::newRow("password in the user part") << ""
                                               << ""
                                               << ""
                                               << ""
                                               << "postgresql://anna:s3cret@db.example.org/inventory"
                                               << "prefer"
                                               << "" << noPassword;
    QTest::newRow("password as a parameter") << ""
                                             << ""
                                             << ""
                                             << ""
                                             << "postgresql://anna@db.example.org/inventory?password=s3cret"
                                             << "prefer"
                                             << "" << noPassword;
    QTest::newRow("sslpassword as a parameter") << ""
                                                << ""
                                                << ""
                                                << ""
                                                << "postgresql://anna@db.example.org/inventory?sslpassword=s3cret"
                                                << "prefer"
                                                << "" << noPassword;
    QTest::newRow("not a server URL") << ""
                                      << ""
                                      << ""
                                      << ""
                                      << "host=db.example.org dbname=inventory"
                                      << "prefer"
                                      << ""
                                      << "A connection string starts with postgresql://";
}

void TestConnect::urlFromTheFields()
{
    QFETCH(QString, host);
    QFETCH(QString, port);
    QFETCH(QString, database);
    QFETCH(QString, user);
    QFETCH(QString, connectionString);
    QFETCH(QString, tls);
    QFETCH(QString, url);
    QFETCH(QString, why);

    // Typed into the window, as the user does; what it says is what the user reads.
    DialogScript dialogs;
    ui::winConnect& window = ::winConnect(ui::winConnect::Purpose::Connect);
    for (auto [name, text] :
         {std::pair{"edfHost", host}, std::pair{"edfPort", port}, std::pair{"edfDatabase", database},
          std::pair{"edfUser", user}, std::pair{"edfConnectionString", connectionString}}) {
        if (!text.isEmpty())
            typeInto(window, name, text);
    }
    auto& tlsMode = control<QComboBox>(window, "cboTLS");
    tlsMode.setCurrentIndex(tlsMode.findText(tls));
    QCOMPARE(tlsMode.currentText(), tls);

    QCOMPARE(window.serverUrl(), url);
    QCOMPARE(dialogs->shown(), why.isEmpty() ? QStringList() : QStringList{why});
    QVERIFY(!url.contains(QLatin1String("s3cret")));
}

void TestConnect::connectThroughTheDialog(const QString& database, const QString& answer, ScriptedDialogs& dialogs)
{
    chooseFromFileMenu(winControlPanel(), "FileConnectToServer");
    ui::winConnect* window = liveWindow<ui::winConnect>();
    QVERIFY(window && window->isVisible());
    QCOMPARE(window->windowTitle(), QStringLiteral("Connect to Server"));
    fillServerFields(*window, database, QUrl(testServerUrl()).userName());
    if (!answer.isEmpty())
        dialogs.answerNextWith(answer);
    click(*window, "pshConnect");
}

QString TestConnect::machineNamed(Database& db, const QString& name)
{
    db.execute(QStringLiteral("INSERT INTO Machines (MachineName) VALUES (?)"), {name});
    auto rows = db.select(QStringLiteral("SELECT ID_Machine FROM Machines WHERE MachineName = ?"), {name});
    return rows && !rows->eof() ? rows->fieldAt(1) : QString();
}

void TestConnect::startingWithAServerUrlOpensIt()
{
    const QString name = QStringLiteral("quorvane_connect_start");
    const QString url = freshTestDatabase(name);
    QVERIFY(!url.isEmpty());
    {
        OtherUser admin(url);
        QVERIFY(admin.opened);
        QVERIFY2(Schema::createInventory(admin.db), qPrintable(admin.db.errorMessage()));
    }

    // As "quorvane URL" starts: the URL is opened as it is, as the commands open it.
    DialogScript dialogs;
    app().startUp(url);
    app().setQuitOnLastWindowClosed(false);
    QTRY_VERIFY_WITH_TIMEOUT(liveWindow<ui::winControlPanel>(), 5000);
    auto& label = control<QLabel>(winControlPanel(), "lblDBName");
    QTRY_COMPARE(label.text(), name + QStringLiteral(" on this computer"));
    QCOMPARE(dialogs->shown(), QStringList{});
    QCOMPARE(app().inventoryPath(), url);
    closeAllWindows();
    dropTestDatabase(name);
}

void TestConnect::connectingCreatesTheTablesWhenAsked()
{
    const QString name = QStringLiteral("quorvane_connect_tables");
    const QString url = freshTestDatabase(name);
    QVERIFY(!url.isEmpty());
    {
        // The administrator's own table stays as it is.
        OtherUser admin(url);
        QVERIFY(admin.opened);
        admin.db.execute(QStringLiteral("CREATE TABLE Notes (Body TEXT)"));
        admin.db.execute(QStringLiteral("INSERT INTO Notes (Body) VALUES (?)"), {QStringLiteral("keep me")});
        QVERIFY2(!admin.db.error(), qPrintable(admin.db.errorMessage()));
    }

    DialogScript dialogs;
    connectThroughTheDialog(name, QStringLiteral("Create the inventory tables"), *dialogs);

    QCOMPARE(dialogs->shown(),
             QStringList{QStringLiteral("This database has no inventory tables. Create the inventory tables?")});
    const MessageDialogQuestion& question = dialogs->messageDialogs().constFirst();
    QCOMPARE(question.actionCaption, QStringLiteral("Create the inventory tables"));
    QCOMPARE(question.cancelCaption, QStringLiteral("Cancel"));
    QVERIFY(dialogs->passwordPrompts().isEmpty()); // the tests' cluster trusts its local users
    QVERIFY(!liveWindow<ui::winConnect>());

    auto& label = control<QLabel>(winControlPanel(), "lblDBName");
    QCOMPARE(label.text(), name + QStringLiteral(" on this computer"));
    QVERIFY(Location::isServer(label.toolTip()));
    QVERIFY(label.toolTip().contains(name));
    QCOMPARE(app().inventoryPath(), label.toolTip());

    OtherUser other(url);
    QVERIFY(other.opened);
    const QStringList tables = other.db.tableNames();
    QVERIFY2(tables.contains(QStringLiteral("Machines")), qPrintable(tables.join(u' ')));
    QVERIFY2(tables.contains(QStringLiteral("MachineSoftware")), qPrintable(tables.join(u' ')));
    auto notes = other.db.select(QStringLiteral("SELECT Body FROM Notes"));
    QVERIFY(notes && !notes->eof());
    QCOMPARE(notes->fieldAt(1), QStringLiteral("keep me"));

    // The recent list offers the server again, by its URL.
    QCOMPARE(RecentInventories(app().settingsFile()).files().value(0), label.toolTip());

    // Connecting again asks nothing: the tables are there now.
    dialogs->clearShown();
    connectThroughTheDialog(name, {}, *dialogs);
    QCOMPARE(dialogs->shown(), QStringList());
    QCOMPARE(dialogs->unanswered(), 0);
    dropTestDatabase(name);
}

void TestConnect::cancellingTheTablesQuestionConnectsNothing()
{
    const QString name = QStringLiteral("quorvane_connect_cancel");
    const QString url = freshTestDatabase(name);
    QVERIFY(!url.isEmpty());
    auto& label = control<QLabel>(winControlPanel(), "lblDBName");
    const QString before = label.text();
    const QString pathBefore = app().inventoryPath();

    DialogScript dialogs;
    connectThroughTheDialog(name, QStringLiteral("Cancel"), *dialogs);

    QCOMPARE(dialogs->shown(),
             (QStringList{QStringLiteral("This database has no inventory tables. Create the inventory tables?"),
                          QStringLiteral("Connection Failed\n\nThe database has no inventory tables.")}));
    QCOMPARE(label.text(), before);
    QCOMPARE(app().inventoryPath(), pathBefore);
    // The dialog stays for another try.
    QVERIFY(liveWindow<ui::winConnect>());
    OtherUser other(url);
    QVERIFY(other.opened);
    QVERIFY(!other.db.tableNames().contains(QStringLiteral("Machines")));
    dropTestDatabase(name);
}

void TestConnect::othersChangesAppearKeepingSelectionAndFilter()
{
    const QString name = QStringLiteral("quorvane_connect_others");
    const QString url = freshTestDatabase(name);
    QVERIFY(!url.isEmpty());
    DialogScript dialogs;
    connectThroughTheDialog(name, QStringLiteral("Create the inventory tables"), *dialogs);
    OtherUser other(url);
    QVERIFY(other.opened);
    const QString alpha = machineNamed(other.db, QStringLiteral("Alpha"));
    const QString alphaTwo = machineNamed(other.db, QStringLiteral("Alpha Two"));
    QVERIFY(!alpha.isEmpty() && !alphaTwo.isEmpty());

    click(winControlPanel(), "bevMachines");
    ui::winMachines& machines = winMachines();
    ListBox& list = machines.machineList();
    QCOMPARE(list.rowCount(), 2);
    list.setFilterText(QStringLiteral("alpha"));
    clickRow(list, 1);
    const QString selected = list.cell(list.selectedRow(), 0);

    const QString beta = machineNamed(other.db, QStringLiteral("Beta"));
    QVERIFY(!beta.isEmpty());
    other.db.execute(QStringLiteral("UPDATE Machines SET Model = ? WHERE ID_Machine = ?"),
                     {QStringLiteral("Model from elsewhere"), selected});
    QVERIFY(!other.db.error());
    QTRY_COMPARE_WITH_TIMEOUT(list.rowCount(), 3, 1000);
    // The machine on show is read again too.
    QTRY_COMPARE_WITH_TIMEOUT(control<QLineEdit>(machines, "edfModel").text(), QStringLiteral("Model from elsewhere"),
                              1000);
    QCOMPARE(list.filterText(), QStringLiteral("alpha"));
    QCOMPARE(list.shownRowCount(), 2);
    QVERIFY(list.selectedRow() >= 0);
    QCOMPARE(list.cell(list.selectedRow(), 0), selected);
    QCOMPARE(control<QLabel>(machines, "txtID_Machine").text(), selected);
    dropTestDatabase(name);
}

void TestConnect::othersChangesWaitWhileARecordIsEdited()
{
    const QString name = QStringLiteral("quorvane_connect_editing");
    const QString url = freshTestDatabase(name);
    QVERIFY(!url.isEmpty());
    DialogScript dialogs;
    connectThroughTheDialog(name, QStringLiteral("Create the inventory tables"), *dialogs);
    OtherUser other(url);
    QVERIFY(other.opened);
    QVERIFY(!machineNamed(other.db, QStringLiteral("Alpha")).isEmpty());

    click(winControlPanel(), "bevMachines");
    ui::winMachines& machines = winMachines();
    ListBox& list = machines.machineList();
    clickRow(list, 0);
    click(machines, "pshEditMachine");
    QVERIFY(machines.isEditingRecord());
    typeInto(machines, "edfModel", QStringLiteral("typed, not saved"));

    QVERIFY(!machineNamed(other.db, QStringLiteral("Beta")).isEmpty());
    QTest::qWait(1200);
    QCOMPARE(list.rowCount(), 1);
    QVERIFY(machines.isEditingRecord());
    QCOMPARE(control<QLineEdit>(machines, "edfModel").text(), QStringLiteral("typed, not saved"));

    click(machines, "pshCancel");
    QTRY_COMPARE_WITH_TIMEOUT(list.rowCount(), 2, 1000);
    dropTestDatabase(name);
}

// A connection the server dropped (it restarted, say) is made again without the user: the lists catch
// up with what others changed meanwhile, and while the server refuses, the Control Panel says so.
void TestConnect::othersChangesFollowALostConnection()
{
    const QString name = QStringLiteral("quorvane_connect_lost");
    const QString url = freshTestDatabase(name);
    QVERIFY(!url.isEmpty());
    DialogScript dialogs;
    connectThroughTheDialog(name, QStringLiteral("Create the inventory tables"), *dialogs);
    OtherUser other(url);
    QVERIFY(other.opened);
    Database admin;
    admin.setFile(testServerUrl());
    QVERIFY(admin.createOrOpen());
    click(winControlPanel(), "bevMachines");
    ListBox& list = winMachines().machineList();
    QCOMPARE(list.rowCount(), 0);
    auto& unreachable = control<QLabel>(winControlPanel(), "lblServerUnreachable");
    QVERIFY(unreachable.isHidden());
    // Ends every connection to the inventory but the other user's own.
    const auto endTheApplicationsConnection = [&other] {
        other.db.select(QStringLiteral("SELECT pg_terminate_backend(pid) FROM pg_stat_activity "
                                       "WHERE datname = current_database() AND pid <> pg_backend_pid()"));
        QVERIFY(!other.db.error());
    };
    const auto allowConnections = [&admin, &name](bool allowed) {
        admin.execute(QStringLiteral("UPDATE pg_database SET datallowconn = ? WHERE datname = ?"),
                      {allowed ? QStringLiteral("true") : QStringLiteral("false"), name});
        QVERIFY(!admin.error());
    };

    endTheApplicationsConnection();
    QVERIFY(!machineNamed(other.db, QStringLiteral("Alpha")).isEmpty());
    QTRY_COMPARE_WITH_TIMEOUT(list.rowCount(), 1, 3000);
    QVERIFY(unreachable.isHidden());

    allowConnections(false);
    endTheApplicationsConnection();
    QTRY_VERIFY_WITH_TIMEOUT(!unreachable.isHidden(), 3000);
    QCOMPARE(unreachable.text(), QStringLiteral("The server cannot be reached; trying again."));
    QVERIFY(!machineNamed(other.db, QStringLiteral("Beta")).isEmpty());
    allowConnections(true);
    QTRY_COMPARE_WITH_TIMEOUT(list.rowCount(), 2, 8000);
    QTRY_VERIFY_WITH_TIMEOUT(unreachable.isHidden(), 1000);
    // Listening again: the next change arrives as any other.
    QVERIFY(!machineNamed(other.db, QStringLiteral("Gamma")).isEmpty());
    QTRY_COMPARE_WITH_TIMEOUT(list.rowCount(), 3, 2000);
    QVERIFY(dialogs->shown().size() <= 1); // only the tables question, nothing about the connection
    dropTestDatabase(name);
}

// SQLite's integrity check belongs to a file; on a server the check says what it did look at.
void TestConnect::checkOfAServerInventorySaysWhatWasChecked()
{
    const QString name = QStringLiteral("quorvane_connect_check");
    const QString url = freshTestDatabase(name);
    QVERIFY(!url.isEmpty());
    {
        Database db;
        db.setFile(url);
        QVERIFY(db.createOrOpen());
        for (const QString& statement : db.inventoryStatements()) {
            db.execute(statement);
            QVERIFY2(!db.error(), qPrintable(db.errorMessage()));
        }
        const Check::Report report = Check::run(db);
        QVERIFY2(report.ran, qPrintable(report.error));
        const QStringList lines = report.lines();
        QCOMPARE(lines.constFirst(),
                 QStringLiteral("Server inventory: its rows were checked for the links, seats and names below; "
                                "the server keeps its own storage sound"));
        QVERIFY2(!lines.join(QLatin1Char('\n')).contains(QLatin1String("SQLite")),
                 qPrintable(lines.join(QLatin1Char('\n'))));
        QCOMPARE(lines.constLast(), QStringLiteral("No problems found."));
    }
    dropTestDatabase(name);
}

void TestConnect::copyItemsAskWhereAndShowProgress()
{
    const QString name = QStringLiteral("quorvane_connect_copy");
    QVERIFY(!freshTestDatabase(name).isEmpty());
    DialogScript dialogs;
    connectThroughTheDialog(name, QStringLiteral("Create the inventory tables"), *dialogs);
    dialogs->clearShown();

    // To a file: the save dialog says what it is for, and the copy says how it went, once.
    QTemporaryDir folder;
    const QString file = folder.filePath(QStringLiteral("copy.sqlite"));
    dialogs->chooseNextSaveFile(file);
    chooseFromFileMenu(winControlPanel(), "FileCopyServerToFile");
    QCOMPARE(dialogs->fileDialogs().constLast().kind, QStringLiteral("save"));
    QCOMPARE(dialogs->fileDialogs().constLast().title, QStringLiteral("Copy Server Inventory to File"));
    QCOMPARE(dialogs->progressShown(), QStringList{QStringLiteral("Copying to %1...").arg(file)});
    QCOMPARE(dialogs->shown().size(), 1);

    // To a server: the same dialog as connecting, asking for the server to copy to.
    chooseFromFileMenu(winControlPanel(), "FileCopyToServer");
    ui::winConnect* window = liveWindow<ui::winConnect>();
    QVERIFY(window && window->isVisible());
    QCOMPARE(window->windowTitle(), QStringLiteral("Copy Inventory to Server"));
    QCOMPARE(control<QPushButton>(*window, "pshConnect").text(), QStringLiteral("&Copy"));
    const QString target = freshTestDatabase(QStringLiteral("quorvane_connect_copy_target"));
    QVERIFY(!target.isEmpty());
    typeInto(*window, "edfConnectionString", target);
    click(*window, "pshConnect");
    const QString copying = dialogs->progressShown().value(1);
    QVERIFY2(copying.startsWith(QStringLiteral("Copying to postgresql://")) &&
                 copying.contains(QStringLiteral("/quorvane_connect_copy_target?")) &&
                 copying.contains(QStringLiteral("sslmode=prefer")) && copying.endsWith(QStringLiteral("...")),
             qPrintable(copying));
    QCOMPARE(dialogs->shown().size(), 2);
    // Cancelling the save dialog copies nothing.
    chooseFromFileMenu(winControlPanel(), "FileCopyServerToFile");
    QCOMPARE(dialogs->progressShown().size(), 2);
    dropTestDatabase(QStringLiteral("quorvane_connect_copy_target"));
    dropTestDatabase(name);
}

// The tests' cluster asks the role quorvane_password for its password: connecting and copying ask
// for it through the dialog seam, a wrong one is refused with the server's reason, and it is never
// shown, nor kept in the recent list.
void TestConnect::aServerThatWantsAPasswordIsAskedForIt()
{
    const QString name = QStringLiteral("quorvane_connect_pw");
    const QString target = QStringLiteral("quorvane_connect_pw_target");
    const QString testPassword = QStringLiteral("test-only-not-a-secret");
    QVERIFY(!freshTestDatabase(name).isEmpty());
    QVERIFY(!freshTestDatabase(target).isEmpty());
    {
        OtherUser admin(testServerUrl());
        QVERIFY(admin.opened);
        admin.db.execute(QStringLiteral("DROP ROLE IF EXISTS quorvane_password"));
        admin.db.execute(QStringLiteral("CREATE ROLE quorvane_password LOGIN PASSWORD 'test-only-not-a-secret'"));
        admin.db.execute(QStringLiteral("ALTER DATABASE quorvane_connect_pw OWNER TO quorvane_password"));
        admin.db.execute(QStringLiteral("ALTER DATABASE quorvane_connect_pw_target OWNER TO quorvane_password"));
        QVERIFY2(!admin.db.error(), qPrintable(admin.db.errorMessage()));
    }
    const auto cleanUp = qScopeGuard([&] {
        closeAllWindows();
        dropTestDatabase(name);
        dropTestDatabase(target);
        OtherUser admin(testServerUrl());
        admin.db.execute(QStringLiteral("DROP ROLE IF EXISTS quorvane_password"));
    });
    const QString user = QStringLiteral("quorvane_password");
    const QString prompt = QStringLiteral("Password for %1 on this computer:");

    // A wrong password is refused with the server's reason, and the dialog stays for another try.
    DialogScript dialogs;
    chooseFromFileMenu(winControlPanel(), "FileConnectToServer");
    ui::winConnect* window = liveWindow<ui::winConnect>();
    QVERIFY(window);
    fillServerFields(*window, name, user);
    dialogs->answerNextPasswordWith(QStringLiteral("wrong"));
    click(*window, "pshConnect");
    QCOMPARE(dialogs->passwordPrompts(), QStringList{prompt.arg(name)});
    QCOMPARE(dialogs->shown().size(), 1);
    QVERIFY2(dialogs->shown().constFirst().startsWith(QLatin1String("Connection Failed\n\n")) &&
                 dialogs->shown().constFirst().contains(QLatin1String("password authentication failed")),
             qPrintable(dialogs->shown().constFirst()));
    QVERIFY(liveWindow<ui::winConnect>());

    // The right one connects.
    dialogs->clearShown();
    dialogs->answerNextPasswordWith(testPassword);
    dialogs->answerNextWith(QStringLiteral("Create the inventory tables"));
    click(*window, "pshConnect");
    QCOMPARE(dialogs->passwordPrompts().size(), 2);
    QCOMPARE(dialogs->shown(),
             QStringList{QStringLiteral("This database has no inventory tables. Create the inventory tables?")});
    QVERIFY(!liveWindow<ui::winConnect>());
    auto& label = control<QLabel>(winControlPanel(), "lblDBName");
    QCOMPARE(label.text(), name + QStringLiteral(" on this computer"));
    QVERIFY(!label.toolTip().contains(testPassword));
    QVERIFY(!RecentInventories(app().settingsFile()).files().join(u' ').contains(testPassword));
    QVERIFY(machineNamed(app().QuorvaneDB(), QStringLiteral("typed while connected with a password")) != QString());

    // Copying to a server that wants the password asks for it too; cancelling the question copies
    // nothing and says nothing more.
    dialogs->clearShown();
    for (const bool answer : {false, true}) {
        chooseFromFileMenu(winControlPanel(), "FileCopyToServer");
        window = liveWindow<ui::winConnect>();
        QVERIFY(window);
        fillServerFields(*window, target, user);
        if (answer)
            dialogs->answerNextPasswordWith(testPassword);
        click(*window, "pshConnect");
        QCOMPARE(dialogs->passwordPrompts().constLast(), prompt.arg(target));
    }
    QCOMPARE(dialogs->passwordPrompts().size(), 4);
    QCOMPARE(dialogs->shown().size(), 1);
    QVERIFY2(dialogs->shown().constFirst().startsWith(QLatin1String("Copied 1 row to postgresql://")),
             qPrintable(dialogs->shown().constFirst()));
    QVERIFY(!dialogs->shown().constFirst().contains(testPassword));
    QVERIFY(!liveWindow<ui::winConnect>());
}

void TestConnect::theDialogShowsAUrlWhole_data()
{
    QTest::addColumn<ui::winConnect::Purpose>("purpose");
    QTest::newRow("Connect to Server") << ui::winConnect::Purpose::Connect;
    QTest::newRow("Copy Inventory to Server") << ui::winConnect::Purpose::CopyToServer;
}

// A connection string as long as most shows whole: the field does not scroll it out of sight.
void TestConnect::theDialogShowsAUrlWhole()
{
    QFETCH(ui::winConnect::Purpose, purpose);
    ui::winConnect& window = ::winConnect(purpose);
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    const QString url = QStringLiteral("postgresql://inventory@db.example.org:5432/inventory");
    typeInto(window, "edfConnectionString", url);
    auto& field = control<QLineEdit>(window, "edfConnectionString");
    // The field works out how far it scrolls as it paints.
    field.home(false);
    field.repaint();
    const int start = field.inputMethodQuery(Qt::ImCursorRectangle).toRect().left();
    field.end(false);
    field.repaint();
    // Scrolled, the end of the text would sit nearer its start than the text is wide.
    QVERIFY2(field.inputMethodQuery(Qt::ImCursorRectangle).toRect().left() - start >=
                 field.fontMetrics().horizontalAdvance(url),
             qPrintable(QStringLiteral("field %1 wide for a URL %2 wide")
                            .arg(field.width())
                            .arg(field.fontMetrics().horizontalAdvance(url))));
    QVERIFY(field.width() <= window.width());
}

void TestConnect::fieldsAreRememberedWithoutPasswords_data()
{
    QTest::addColumn<QString>("connectionString");
    QTest::addColumn<QString>("remembered");
    QTest::newRow("URL") << "postgresql://anna:Secr3tWord@db.example.org/stock?sslpassword=KeyPhrase99&sslmode=require"
                         << "postgresql://anna@db.example.org/stock?sslmode=require";
    QTest::newRow("percent-encoded") << "postgres://anna:Secr3t%57ord@db.example.org/stock?PassWord=KeyPhrase99"
                                     << "postgres://anna@db.example.org/stock";
    // Not a URL: nothing can take a password out of it, so it is not kept at all.
    QTest::newRow("keywords") << "host=db.example.org password=Secr3tWord sslpassword=KeyPhrase99"
                              << "";
}

// The fields typed last are there at the next opening, kept in the settings file; a password typed
// into a connection string never is.
void TestConnect::fieldsAreRememberedWithoutPasswords()
{
    QFETCH(QString, connectionString);
    QFETCH(QString, remembered);
    const auto forget = qScopeGuard(
        [] { QSettings(app().settingsFile(), QSettings::IniFormat).remove(QStringLiteral("ConnectToServer")); });
    DialogScript dialogs;
    {
        ui::winConnect& window = ::winConnect(ui::winConnect::Purpose::Connect);
        typeInto(window, "edfHost", QStringLiteral("db.example.org"));
        typeInto(window, "edfPort", QStringLiteral("5433"));
        typeInto(window, "edfDatabase", QStringLiteral("stock"));
        typeInto(window, "edfUser", QStringLiteral("anna"));
        typeInto(window, "edfConnectionString", connectionString);
        click(window, "pshConnect");
        // Refused: a password does not belong in the connection string.
        QCOMPARE(dialogs->shown().size(), 1);
        click(window, "pshCancel");
    }
    QVERIFY(!liveWindow<ui::winConnect>());

    // The copy dialog is the same window, opened afresh.
    ui::winConnect& again = ::winConnect(ui::winConnect::Purpose::CopyToServer);
    QCOMPARE(control<QLineEdit>(again, "edfHost").text(), QStringLiteral("db.example.org"));
    QCOMPARE(control<QLineEdit>(again, "edfPort").text(), QStringLiteral("5433"));
    QCOMPARE(control<QLineEdit>(again, "edfDatabase").text(), QStringLiteral("stock"));
    QCOMPARE(control<QLineEdit>(again, "edfUser").text(), QStringLiteral("anna"));
    QCOMPARE(control<QLineEdit>(again, "edfConnectionString").text(), remembered);

    QFile settings(app().settingsFile());
    QVERIFY(settings.open(QIODevice::ReadOnly));
    const QByteArray stored = settings.readAll();
    QVERIFY(stored.contains("db.example.org"));
    for (const char* secret : {"Secr3t", "KeyPhrase99"})
        QVERIFY2(!stored.contains(secret), secret);
}

QUORVANE_TEST_MAIN(TestConnect)
#include "tst_connect.moc"
