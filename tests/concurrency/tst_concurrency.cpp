#include "../support/Fixtures.h"
#include "../support/Gui.h"
#include "../support/ScriptedDialogs.h"
#include "../support/TestMain.h"

#include "app/App.h"
#include "store/Database.h"
#include "store/ResultSet.h"
#include "store/WholeNumber.h"
#include "toolkit/ListBox.h"
#include "toolkit/TextField.h"
#include "ui/Windows.h"
#include "ui/winMachines/winMachines.h"

#include <QElapsedTimer>
#include <QHash>
#include <QLabel>
#include <QMap>
#include <QProcess>
#include <QPushButton>
#include <QRandomGenerator>
#include <QTextStream>

#include <cstdio>
#include <map>
#include <memory>
#include <vector>

// Several copies of Quorvane working on one inventory at once, each through the Machines window as a
// user works: installing and releasing products, attaching and releasing people, deleting machines,
// making new ones and saving their notes. Afterwards the inventory must add up: seats, links and
// every save either in the database or refused in front of the user who made it.
//
// The test program runs itself once per client ("--client <inventory> <number> <operations> <seed>");
// each client prints one line per save it made with its notes, and a summary of what it did.

namespace {

constexpr int clientCount = 8;
constexpr int operationsPerClient = 500;
constexpr int productCount = 20;
constexpr int firstMachines = 12;
constexpr int peopleCount = 10;
// New machines are made only while fewer than this many are listed, so deletes and new machines
// keep the inventory small enough for clients to meet on the same machines.
constexpr int mostMachines = 16;

const QString changedElsewhere = QStringLiteral("This machine was changed by someone else since you loaded it.");
const QString machineGone = QStringLiteral("This machine is no longer in the database.");
const QString outOfSeats = QStringLiteral("You have used all your licenses for this product.");

// A note written by a save names the save ("c3-117") and the note it replaced, as the client loaded
// it: so the saves of one machine form a chain, and a save that overwrote another without seeing it
// shows up as two saves over the same note.
QString noteToken(const QString& notes)
{
    return notes.section(QLatin1Char(' '), 0, 0);
}

class Client
{
public:
    Client(int number, quint32 seed, ScriptedDialogs& dialogs)
        : m_number(number), m_random(seed), m_dialogs(dialogs), m_window(winMachines())
    {
        m_products = keys(QStringLiteral("SELECT ID_Software FROM Software"));
        m_people = keys(QStringLiteral("SELECT ID_People FROM People"));
    }

    void run(int operations)
    {
        for (int done = 0; done < operations; ++done) {
            m_dialogs.clearShown();
            if (m_editing)
                editingStep();
            else
                browsingStep();
            tally(m_dialogs.shown());
        }
        if (m_editing)
            leaveEditing();
        tally(m_dialogs.shown());
        std::printf("summary client %d: %s\n", m_number, qPrintable(summary()));
    }

private:
    static QStringList keys(const QString& sql)
    {
        QStringList found;
        auto rows = app().QuorvaneDB().select(sql);
        for (; rows && !rows->eof(); rows->moveNext())
            found.append(rows->fieldAt(1));
        return found;
    }

    ListBox& list(const char* name) { return control<ListBox>(m_window, name); }
    int pick(int count) { return static_cast<int>(m_random.bounded(quint32(count))); }

    void browsingStep()
    {
        ListBox& machines = list("lbMachineList");
        const int roll = pick(100);
        if (machines.rowCount() < mostMachines && roll < 8) {
            newMachine();
            return;
        }
        if (machines.rowCount() == 0) {
            newMachine();
            return;
        }
        clickRow(machines, pick(machines.rowCount()));
        if (roll < 16) {
            m_step = "deleting a machine";
            m_dialogs.answerNextWith(QStringLiteral("Delete"));
            click(m_window, "pshDeleteMachine");
            ++m_counts["machine deletes"];
            return;
        }
        m_step = "starting an edit";
        click(m_window, "pshEditMachine");
        // A machine deleted since the list was read loads as empty fields: nothing to edit.
        if (control<QLabel>(m_window, "txtID_Machine").text().isEmpty()) {
            ++m_counts["edits of a machine already deleted"];
            click(m_window, "pshCancel");
            return;
        }
        m_editing = true;
        m_token.clear();
    }

    void newMachine()
    {
        m_step = "saving a new machine";
        click(m_window, "pshNewMachine");
        const QString name = QStringLiteral("c%1-m%2").arg(m_number).arg(++m_made);
        typeInto(m_window, "edfMachineName", name);
        const QString token = QStringLiteral("c%1-%2").arg(m_number).arg(++m_saves);
        typeInto(m_window, "edfMachineNotes", token + QStringLiteral(" over -"));
        click(m_window, "pshSave");
        if (m_dialogs.shown().contains(QStringLiteral("New Record Added"))) {
            std::printf("saved %s %s -\n", qPrintable(name), qPrintable(token));
            ++m_counts["new machines"];
        }
        leaveEditing();
    }

    void editingStep()
    {
        const int roll = pick(100);
        ListBox& software = list("lbSoftware");
        ListBox& users = list("lbMachineUsers");
        if (roll < 30) {
            m_step = "dropping a product";
            showPageOf(software);
            dropText(software, m_products.at(pick(int(m_products.size()))));
            ++m_counts["product drops"];
        } else if (roll < 45 && software.rowCount() > 0) {
            m_step = "releasing a product";
            showPageOf(software);
            clickRow(software, pick(software.rowCount()));
            click(m_window, "bvlReleaseSoftware");
        } else if (roll < 60) {
            m_step = "attaching a person";
            showPageOf(users);
            dropText(users, m_people.at(pick(int(m_people.size()))));
            ++m_counts["person drops"];
        } else if (roll < 65 && users.rowCount() > 0) {
            m_step = "releasing a person";
            showPageOf(users);
            clickRow(users, pick(users.rowCount()));
            click(m_window, "bvlReleaseUser");
        } else if (roll < 80) {
            typeNotes();
        } else if (roll < 92) {
            m_step = "saving";
            // Told the machine changed or went, the user goes back to the list to see it as it is.
            if (save())
                leaveEditing(true);
        } else {
            m_step = "leaving the edit";
            leaveEditing();
        }
    }

    void typeNotes()
    {
        auto& notes = control<TextArea>(m_window, "edfMachineNotes");
        showPageOf(notes);
        m_token = QStringLiteral("c%1-%2").arg(m_number).arg(++m_saves);
        typeInto(m_window, "edfMachineNotes", m_token + QStringLiteral(" over ") + noteToken(notes.loadedText()));
    }

    // Saves the machine being edited; true when the save was refused.
    bool save()
    {
        const QString name = control<QLineEdit>(m_window, "edfMachineName").text();
        const QString over = noteToken(control<TextArea>(m_window, "edfMachineNotes").loadedText());
        click(m_window, "pshSave");
        const QStringList shown = m_dialogs.shown();
        const bool refused = shown.contains(changedElsewhere) || shown.contains(machineGone);
        if (!m_token.isEmpty()) {
            if (shown.contains(QStringLiteral("Record Updated")))
                std::printf("saved %s %s %s\n", qPrintable(name), qPrintable(m_token), qPrintable(over));
            else
                std::printf("refused %s %s %s\n", qPrintable(name), qPrintable(m_token),
                            qPrintable(shown.join(u'|').replace(u' ', u'_')));
        }
        if (!refused) {
            m_editing = false;
            m_token.clear();
        }
        return refused;
    }

    // Back to the machine list: Cancel, or once a drop has taken Cancel away, a save; a save refused
    // then keeps the user's notes out by setting the field back to what was loaded.
    void leaveEditing(bool refusedAlready = false)
    {
        if (control<QPushButton>(m_window, "pshCancel").isEnabled()) {
            click(m_window, "pshCancel");
        } else if (control<QPushButton>(m_window, "pshSave").isEnabled() && (refusedAlready || save())) {
            m_token.clear();
            auto& notes = control<TextArea>(m_window, "edfMachineNotes");
            showPageOf(notes);
            typeInto(m_window, "edfMachineNotes", notes.loadedText());
            if (save()) {
                // Nothing the user can type gets them out: worth a line of its own.
                ++m_counts[m_dialogs.shown().contains(machineGone) ? "stuck editing a deleted machine"
                                                                   : "stuck editing a machine changed elsewhere"];
                m_window.pshCancel_Action();
            }
        }
        m_editing = false;
        m_token.clear();
    }

    void tally(const QStringList& shown)
    {
        static const QHash<QString, const char*> known{
            {QStringLiteral("Record Updated"), "saves written"},
            {QStringLiteral("New Record Added"), "new records written"},
            {changedElsewhere, "saves refused as changed elsewhere"},
            {machineGone, "refused as the machine is gone"},
            {outOfSeats, "drops past the last seat"},
            {QStringLiteral("Software released from machine."), "product releases"},
            {QStringLiteral("User released from machine."), "person releases"},
            {QStringLiteral("Are you sure you want to delete the selected machine?"), "deletes confirmed"},
        };
        for (const QString& text : shown) {
            if (const auto found = known.constFind(text); found != known.constEnd()) {
                ++m_counts[found.value()];
            } else {
                ++m_counts["other messages"];
                std::printf("message %s: %s\n", m_step,
                            qPrintable(QString(text).replace(QLatin1Char('\n'), QLatin1Char(' '))));
            }
        }
        m_dialogs.clearShown();
    }

    QString summary() const
    {
        QStringList parts;
        for (auto count = m_counts.cbegin(); count != m_counts.cend(); ++count)
            parts.append(QStringLiteral("%1 %2").arg(count->second).arg(QLatin1String(count->first)));
        return parts.join(QStringLiteral(", "));
    }

    int m_number;
    const char* m_step = "start"; // what the client was doing, for the messages it saw
    QRandomGenerator m_random;
    ScriptedDialogs& m_dialogs;
    ui::winMachines& m_window;
    QStringList m_products;
    QStringList m_people;
    bool m_editing = false;
    QString m_token; // the notes typed in this edit, not yet saved
    int m_saves = 0;
    int m_made = 0;
    std::map<QByteArray, int> m_counts;
};

int runClient(const QStringList& arguments)
{
    if (arguments.size() != 6)
        return 2;
    // Eight offscreen windows asking to come to the front would bury what matters.
    static const QtMessageHandler previous = qInstallMessageHandler(nullptr);
    qInstallMessageHandler([](QtMsgType type, const QMessageLogContext& context, const QString& message) {
        if (message != QLatin1String("This plugin does not support raise()"))
            previous(type, context, message);
    });
    DialogScript dialogs;
    QString why;
    if (!app().openDatabaseFile(arguments.at(2), &why)) {
        std::printf("message cannot open the inventory: %s\n", qPrintable(why));
        return 1;
    }
    Client client(arguments.at(3).toInt(), arguments.at(5).toUInt(), *dialogs);
    client.run(arguments.at(4).toInt());
    closeAllWindows();
    return 0;
}

} // namespace

class TestConcurrency : public QObject
{
    Q_OBJECT

private slots:
    void clientsSharingOneInventoryKeepItWhole();
    void aSaveRefusedForAnotherUsersChangeSaysWhatTheyChanged_data();
    void aSaveRefusedForAnotherUsersChangeSaysWhatTheyChanged();
    void aLostConnectionIsToldInWords_data();
    void aLostConnectionIsToldInWords();
};

void TestConcurrency::clientsSharingOneInventoryKeepItWhole()
{
    TempDatabase inventory;
    // Most products run out within a few drops; two hold counts that are not whole numbers.
    const QStringList seats{"1", "1",  "2",  "2",  "3",  "3",  "4",  "5",   "5",   "6",
                            "8", "10", "12", "15", "20", "30", "50", "100", "2.5", ""};
    QCOMPARE(seats.size(), productCount);
    for (int i = 0; i < productCount; ++i)
        addSoftware(inventory, {{"Product", QStringLiteral("Product %1").arg(i)},
                                {"Seats", seats.at(i)},
                                {"SeatsAvailable", seats.at(i)}});
    for (int i = 0; i < firstMachines; ++i)
        addMachine(inventory, {{"MachineName", QStringLiteral("m%1").arg(i)}, {"Notes", QStringLiteral("m%1").arg(i)}});
    for (int i = 0; i < peopleCount; ++i)
        addPerson(inventory, {{"LastName", QStringLiteral("Person %1").arg(i)}});

    const quint32 seed = qEnvironmentVariableIsSet("QUORVANE_CONCURRENCY_SEED")
                             ? quint32(qEnvironmentVariableIntValue("QUORVANE_CONCURRENCY_SEED"))
                             : QRandomGenerator::global()->generate() % 100000;
    qInfo("seed %u (QUORVANE_CONCURRENCY_SEED repeats a run)", seed);

    QElapsedTimer timer;
    timer.start();
    std::vector<std::unique_ptr<QProcess>> clients;
    for (int i = 0; i < clientCount; ++i) {
        auto client = std::make_unique<QProcess>();
        client->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        client->start(QCoreApplication::applicationFilePath(),
                      {QStringLiteral("--client"), inventory.path(), QString::number(i),
                       QString::number(operationsPerClient), QString::number(seed + quint32(i))});
        QVERIFY2(client->waitForStarted(), qPrintable(client->errorString()));
        clients.push_back(std::move(client));
    }

    // Every save that was written, by its note: the machine, and the note it replaced.
    struct Save
    {
        QString machine;
        QString over;
    };
    QHash<QString, Save> saved;
    QHash<QString, QString> refused;
    QStringList messages;
    QStringList lines; // every client's, for the message of a failure
    const auto about = [&lines](const QString& token) {
        const QRegularExpression word(QStringLiteral("\\b%1\\b").arg(QRegularExpression::escape(token)));
        return QStringLiteral("\n") + lines.filter(word).join(QLatin1Char('\n'));
    };
    for (auto& client : clients) {
        QVERIFY(client->waitForFinished(240000));
        QCOMPARE(client->exitStatus(), QProcess::NormalExit);
        QCOMPARE(client->exitCode(), 0);
        QTextStream out(client->readAllStandardOutput());
        for (QString line; out.readLineInto(&line);) {
            lines.append(line);
            const QStringList words = line.split(QLatin1Char(' '));
            if (words.first() == QLatin1String("saved") && words.size() == 4)
                saved.insert(words.at(2), {words.at(1), words.at(3)});
            else if (words.first() == QLatin1String("refused") && words.size() == 4)
                refused.insert(words.at(2), words.at(1));
            else if (words.first() == QLatin1String("message"))
                messages.append(line);
            else
                qInfo("%s", qPrintable(line));
        }
    }
    qInfo("%d clients, %d operations each, in %lld ms; %lld saves of notes written, %lld refused", clientCount,
          operationsPerClient, timer.elapsed(), qlonglong(saved.size()), qlonglong(refused.size()));
    // A database error or any message no user should see here.
    QVERIFY2(messages.isEmpty(), qPrintable(messages.join(QLatin1Char('\n'))));

    // Seats: every whole count is what it started at less the installations that took one.
    auto products = inventory.db().select(
        QStringLiteral("SELECT Product, Seats, SeatsAvailable, (SELECT count(*) FROM MachineSoftware i "
                       "WHERE i.ID_Software = Software.ID_Software) FROM Software"));
    QVERIFY(products);
    int wholeCounts = 0;
    for (; !products->eof(); products->moveNext()) {
        const std::optional<QString> seats = WholeNumber::leading(products->fieldAt(2));
        const std::optional<qint64> total = seats ? std::optional<qint64>(seats->toLongLong()) : std::nullopt;
        if (!total)
            continue;
        ++wholeCounts;
        QCOMPARE(products->fieldAt(1) + u' ' + products->fieldAt(3),
                 products->fieldAt(1) + u' ' + QString::number(*total - products->fieldAt(4).toLongLong()));
    }
    QCOMPARE(wholeCounts, productCount - 2);

    // Links: none names a machine, a person or a product that is not there.
    for (const char* orphans :
         {"SELECT ID_MachinePeople FROM MachinePeople WHERE ID_Machine NOT IN (SELECT ID_Machine FROM Machines) "
          "OR ID_People NOT IN (SELECT ID_People FROM People)",
          "SELECT ID_MachineSoftware FROM MachineSoftware WHERE ID_Machine NOT IN (SELECT ID_Machine FROM Machines) "
          "OR ID_Software NOT IN (SELECT ID_Software FROM Software)"})
        QCOMPARE(inventory.column(QLatin1String(orphans)), QStringList());

    // Saves: every note in the database was written by a save that said so, never by a refused one;
    // each written note is either still there or was replaced by a save that had loaded it, and by
    // one save only: two saves over the same note mean one of them was lost without a word.
    QHash<QString, QString> notesNow; // machine name -> the token of its notes
    auto machines = inventory.db().select(QStringLiteral("SELECT MachineName, Notes FROM Machines"));
    QVERIFY(machines);
    for (; !machines->eof(); machines->moveNext())
        notesNow.insert(machines->fieldAt(1), noteToken(machines->fieldAt(2)));
    QHash<QString, QStringList> replacedBy;
    for (auto save = saved.cbegin(); save != saved.cend(); ++save) {
        QVERIFY2(!refused.contains(save->over),
                 qPrintable(save.key() + QStringLiteral(" replaced refused ") + save->over + about(save->over)));
        if (save->over != QLatin1String("-"))
            replacedBy[save->over].append(save.key());
    }
    for (auto over = replacedBy.cbegin(); over != replacedBy.cend(); ++over)
        QVERIFY2(over->size() == 1,
                 qPrintable(over->join(u',') + QStringLiteral(" all replaced ") + over.key() + about(over.key())));
    for (auto save = saved.cbegin(); save != saved.cend(); ++save) {
        if (replacedBy.contains(save.key()) || !notesNow.contains(save->machine))
            continue; // replaced knowingly, or its machine was deleted
        QCOMPARE(save->machine + u' ' + notesNow.value(save->machine), save->machine + u' ' + save.key());
    }
    for (auto now = notesNow.cbegin(); now != notesNow.cend(); ++now)
        QVERIFY2(saved.contains(now.value()) || now.value() == now.key(),
                 qPrintable(now.key() + QStringLiteral(" holds notes no save wrote: ") + now.value()));
}

void TestConcurrency::aSaveRefusedForAnotherUsersChangeSaysWhatTheyChanged_data()
{
    QTest::addColumn<QStringList>("answers");
    QTest::addColumn<bool>("theirsLoaded");
    QTest::newRow("Keep Editing") << QStringList{"Keep Editing"} << false;
    QTest::newRow("Load Their Version, Yes") << QStringList{"Load Their Version", "Yes"} << true;
    QTest::newRow("Load Their Version, No") << QStringList{"Load Their Version", "No"} << false;
}

// Someone else changed the machine being edited: the refused save says what they changed (a
// password only that it changed), and the user either loads their version or keeps editing, to
// write over their change with the next Save.
void TestConcurrency::aSaveRefusedForAnotherUsersChangeSaysWhatTheyChanged()
{
    QFETCH(QStringList, answers);
    QFETCH(bool, theirsLoaded);
    TempDatabase inventory;
    inventory.useInApp();
    DialogScript dialogs;
    const QString key = addMachine(inventory, {{"MachineName", "WS-1"},
                                               {"Model", "T14"},
                                               {"Processor", "i5"},
                                               {"Notes", "old notes"},
                                               {"AdminPassword", "old-secret"}});
    ui::winMachines& window = winMachines();
    clickRow(control<ListBox>(window, "lbMachineList"), 0);
    click(window, "pshEditMachine");
    typeInto(window, "edfModel", QStringLiteral("X1"));
    Database other;
    other.setFile(inventory.path());
    QVERIFY(other.createOrOpen());
    other.execute(QStringLiteral("UPDATE Machines SET Model = ?, Notes = ?, AdminPassword = ? WHERE ID_Machine = ?"),
                  {QStringLiteral("P14s"), QStringLiteral("their notes"), QStringLiteral("their-secret"), key});
    QVERIFY(!other.error());
    for (const QString& answer : answers)
        dialogs->answerNextWith(answer);
    click(window, "pshSave");

    QCOMPARE(dialogs->messageDialogs().size(), answers.size());
    const MessageDialogQuestion& question = dialogs->messageDialogs().constFirst();
    QCOMPARE(question.message, changedElsewhere);
    QCOMPARE(question.explanation, QStringLiteral("Model: P14s\nAdmin Password (changed)\nNotes: their notes"));
    QCOMPARE(question.actionCaption, QStringLiteral("Load Their Version"));
    QCOMPARE(question.cancelCaption, QStringLiteral("Keep Editing"));
    QVERIFY(question.alternateCaption.isEmpty());
    if (answers.size() == 2) {
        const MessageDialogQuestion& sure = dialogs->messageDialogs().at(1);
        QCOMPARE(sure.message, QStringLiteral("Load their version? What you typed will be lost."));
        QCOMPARE(sure.actionCaption, QStringLiteral("Yes"));
        QCOMPARE(sure.cancelCaption, QStringLiteral("No"));
    }
    for (const MessageDialogQuestion& asked : dialogs->messageDialogs())
        QVERIFY(!(asked.message + asked.explanation).contains(QLatin1String("secret")));
    QCOMPARE(inventory.value(QStringLiteral("SELECT Model FROM Machines")), QStringLiteral("P14s"));
    QCOMPARE(window.isEditingRecord(), !theirsLoaded);
    QCOMPARE(control<QLineEdit>(window, "edfModel").text(),
             theirsLoaded ? QStringLiteral("P14s") : QStringLiteral("X1"));
    QCOMPARE(control<TextArea>(window, "edfMachineNotes").text(),
             theirsLoaded ? QStringLiteral("their notes") : QStringLiteral("old notes"));
    if (theirsLoaded) {
        closeAllWindows();
        return;
    }

    // Saved again: after Keep Editing the user writes over their model, and their other changes stay;
    // after No nothing was settled, and the save is refused again.
    dialogs->clearShown();
    dialogs->answerNextWith(QStringLiteral("Keep Editing"));
    typeInto(window, "edfProcessor", QStringLiteral("i7"));
    click(window, "pshSave");
    if (answers.constFirst() == QLatin1String("Keep Editing")) {
        QCOMPARE(dialogs->shown(), QStringList{"Record Updated"});
        QCOMPARE(inventory.value(QStringLiteral("SELECT Model || '/' || Processor || '/' || Notes || '/' || "
                                                "AdminPassword FROM Machines")),
                 QStringLiteral("X1/i7/their notes/their-secret"));
    } else {
        QCOMPARE(dialogs->shown(), QStringList{changedElsewhere});
        QCOMPARE(inventory.value(QStringLiteral("SELECT Model FROM Machines")), QStringLiteral("P14s"));
    }
    closeAllWindows();
}

void TestConcurrency::aLostConnectionIsToldInWords_data()
{
    QTest::addColumn<QString>("action");
    for (const char* action : {"editing", "saving", "dropping a product", "releasing a product"})
        QTest::newRow(action) << QString::fromLatin1(action);
}

// The server ends the application's connection and, for now, takes no new one: whatever the user does
// next says so in words, never as a database error with its code.
void TestConcurrency::aLostConnectionIsToldInWords()
{
    if (!onServer())
        QSKIP("a server's matter");
    QFETCH(QString, action);
    TempDatabase inventory;
    const QString machine = addMachine(inventory, {{"MachineName", "WS-1"}});
    const QString installed = addSoftware(inventory, {{"Product", "Office"}, {"Seats", "5"}, {"SeatsAvailable", "4"}});
    const QString product = addSoftware(inventory, {{"Product", "Viewer"}, {"Seats", "5"}, {"SeatsAvailable", "5"}});
    inventory.addRow(QStringLiteral("MachineSoftware"), {{"ID_Machine", machine}, {"ID_Software", installed}});
    inventory.useInApp();
    DialogScript dialogs;
    ui::winMachines& window = winMachines();
    clickRow(control<ListBox>(window, "lbMachineList"), 0);
    if (action != QLatin1String("editing")) {
        click(window, "pshEditMachine");
        typeInto(window, "edfModel", QStringLiteral("X1"));
    }
    QVERIFY(dialogs->shown().isEmpty());

    inventory.exec(QStringLiteral("UPDATE pg_database SET datallowconn = false WHERE datname = current_database()"));
    inventory.exec(QStringLiteral("SELECT pg_terminate_backend(pid) FROM pg_stat_activity WHERE "
                                  "datname = current_database() AND pid <> pg_backend_pid()"));
    if (action == QLatin1String("editing")) {
        click(window, "pshEditMachine");
    } else if (action == QLatin1String("saving")) {
        click(window, "pshSave");
    } else if (action == QLatin1String("dropping a product")) {
        ListBox& software = control<ListBox>(window, "lbSoftware");
        showPageOf(software);
        dropText(software, product);
    } else {
        ListBox& software = control<ListBox>(window, "lbSoftware");
        showPageOf(software);
        clickRow(software, 0);
        click(window, "bvlReleaseSoftware");
    }
    inventory.exec(QStringLiteral("UPDATE pg_database SET datallowconn = true WHERE datname = current_database()"));

    QVERIFY2(!dialogs->shown().isEmpty(), qPrintable(action));
    for (const QString& shown : dialogs->shown()) {
        QVERIFY2(shown.startsWith(QLatin1String("The connection to the server was lost (")) &&
                     shown.endsWith(QLatin1String("). The next action connects again.")),
                 qPrintable(shown));
    }
    closeAllWindows();
}

int main(int argc, char** argv)
{
    QTemporaryDir screenFolder;
    useOffscreenScreen(screenFolder, 1920, 1200);
    App application(argc, argv);
    application.setQuitOnLastWindowClosed(false);
    QStandardPaths::setTestModeEnabled(true);
    QTemporaryDir applicationFolder;
    QDir(applicationFolder.path()).mkdir(QStringLiteral("DataFiles"));
    application.setApplicationFolder(applicationFolder.path());
    application.setSettingsFile(applicationFolder.filePath(QStringLiteral("Quorvane.conf")));
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() > 1 && arguments.at(1) == QLatin1String("--client"))
        return runClient(arguments);
    TestConcurrency test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_concurrency.moc"
