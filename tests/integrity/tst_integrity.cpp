#include "../support/Fixtures.h"
#include "../support/Gui.h"
#include "../support/ScriptedDialogs.h"
#include "../support/TestMain.h"

#include "app/App.h"
#include "inventory/Links.h"
#include "toolkit/ListBox.h"
#include "toolkit/TextField.h"
#include "ui/Windows.h"
#include "ui/winMachines/winMachines.h"
#include "ui/winPeople/winPeople.h"
#include "ui/winSoftware/winSoftware.h"

#include <QAbstractTextDocumentLayout>
#include <QLabel>
#include <QTabWidget>

#include <algorithm>

// Nothing in an inventory changes that the user did not change: saves write only the fields the
// user edited, and a second copy of Quorvane on the same file loses no seat and leaves no link or
// account that names a deleted row.
class TestIntegrity : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void savingUntouchedRecordsKeepsEveryStoredByte_data();
    void savingUntouchedRecordsKeepsEveryStoredByte();
    void anEditWritesOnlyTheFieldThatChanged();
    void oneLineFieldsTakeTextOfAnyLength();
    void aVeryLongNoteIsEditedWhole();
    void aOneLineNoteOfAnyLengthRoundTripsThroughEditAndSave_data();
    void aOneLineNoteOfAnyLengthRoundTripsThroughEditAndSave();
    void aSeatTakenWhileTheProductIsOpenStaysTaken();
    void aSeatTakenByAnotherCopyMeanwhileIsCounted();
    void linksToAMachineDeletedElsewhereAreRefused_data();
    void linksToAMachineDeletedElsewhereAreRefused();
    void anAccountForAPersonDeletedElsewhereIsRefused();
    void deletingThePersonOnScreenLeavesNoKeyToSaveAnAccountFor();
    void aSaveOverAnotherCopysChangeIsRefused_data();
    void aSaveOverAnotherCopysChangeIsRefused();
    void anotherCopysChangeToAFieldLeftAloneIsKept_data();
    void anotherCopysChangeToAFieldLeftAloneIsKept();
    void anAdminBoxChangedByAnotherCopyIsNotOverwritten();
    void aRefusedSaveAfterADropCanStillBeCancelled();

private:
    ScriptedDialogs& dialogs() { return **m_dialogs; }
    // Every column of one row as its stored type and bytes.
    QStringList storedBytes(const QString& table, const QString& keyColumn, const QString& key);
    // Gives every column but the key a value the editors would alter if they wrote it back.
    void fillWithAwkwardValues(const QString& table, const QString& keyColumn, const QString& key);
    // Gives each field of the window the keyboard focus in turn, as tabbing through them does.
    void visitEveryField(QWidget& window);
    void editMachine(const QString& key, int page);

    // One kind of record the windows write: where it is stored and how a user edits, saves and
    // cancels it.
    struct RecordKind
    {
        QString table;
        QString keyColumn;
        const char* save;
        const char* cancel;
        QString whenChanged;
    };
    static RecordKind recordKind(const QString& kind);
    // A new record of `kind` with `values` and every other column NULL; returns its key.
    QString addRecord(const QString& kind, Columns values);
    // Opens the one record of `kind` for editing, as the user does; returns its window.
    QWidget& openForEditing(const QString& kind);
    // One stored cell, or "NULL".
    QString stored(const RecordKind& kind, const QString& key, const QString& column);
    // Another copy of Quorvane on the same file writes one cell.
    void changeElsewhere(const RecordKind& kind, const QString& key, const QString& column, const QString& value);
    static void addKindColumns();

    std::unique_ptr<TempDatabase> m_file;
    std::unique_ptr<DialogScript> m_dialogs;
};

void TestIntegrity::init()
{
    m_file = std::make_unique<TempDatabase>();
    m_file->useInApp();
    m_dialogs = std::make_unique<DialogScript>();
}

void TestIntegrity::cleanup()
{
    closeAllWindows();
    m_dialogs.reset();
    m_file.reset();
}

QStringList TestIntegrity::storedBytes(const QString& table, const QString& keyColumn, const QString& key)
{
    QStringList bytes;
    for (const QString& column : m_file->column(QStringLiteral("SELECT name FROM pragma_table_info(?)"), {table})) {
        bytes.append(
            column + QLatin1Char('=') +
            m_file->value(QStringLiteral("SELECT typeof(%1) || ':' || ifnull(hex(%1), '') FROM %2 WHERE %3=?")
                              .arg(quoteIdentifier(column), quoteIdentifier(table), quoteIdentifier(keyColumn)),
                          {key}));
    }
    return bytes;
}

void TestIntegrity::fillWithAwkwardValues(const QString& table, const QString& keyColumn, const QString& key)
{
    static const QStringList awkward{
        // Latin-1 bytes written by another tool: not UTF-8.
        QStringLiteral("CAST(x'4361666520e9' AS TEXT)"),
        // Carriage returns, alone and before line feeds.
        QStringLiteral("'a' || char(13) || char(10) || 'b' || char(13) || 'c'"),
        // A non-breaking space and a line separator.
        QStringLiteral("'x' || char(160) || 'y' || char(8232) || 'z'"),
        QStringLiteral("NULL"),
        // Longer than a line edit's default limit of 32,767 characters.
        QStringLiteral("substr(replace(hex(zeroblob(20000)), '0', 'm'), 1, 40000)"),
        QStringLiteral("' blanks around '"),
    };
    int next = 0;
    for (const QString& column : m_file->column(QStringLiteral("SELECT name FROM pragma_table_info(?)"), {table})) {
        if (column == keyColumn || column == QLatin1String("ID_People"))
            continue;
        m_file->db().execute(QStringLiteral("UPDATE %1 SET %2 = %3 WHERE %4 = ?")
                                 .arg(quoteIdentifier(table), quoteIdentifier(column),
                                      awkward.at(next++ % awkward.size()), quoteIdentifier(keyColumn)),
                             {key});
        QVERIFY2(!m_file->db().error(), qPrintable(m_file->db().errorMessage()));
    }
}

void TestIntegrity::visitEveryField(QWidget& window)
{
    window.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&window));
    QList<QWidget*> fields;
    for (TextField* field : window.findChildren<TextField*>())
        fields.append(field);
    for (TextArea* area : window.findChildren<TextArea*>())
        fields.append(area);
    for (QWidget* field : fields) {
        if (!field->isEnabled() || !field->isVisibleTo(&window))
            continue;
        showPageOf(*field);
        field->setFocus();
    }
    window.setFocus();
}

void TestIntegrity::editMachine(const QString& key, int page)
{
    ui::winMachines& machines = winMachines();
    ListBox& list = control<ListBox>(machines, "lbMachineList");
    clickRow(list, static_cast<int>(firstCells(list).indexOf(key)));
    click(machines, "pshEditMachine");
    control<QTabWidget>(machines, "tabMachineDetail").setCurrentIndex(page);
}

void TestIntegrity::savingUntouchedRecordsKeepsEveryStoredByte_data()
{
    QTest::addColumn<QString>("kind");
    for (const char* kind : {"machine", "person", "product", "account"})
        QTest::newRow(kind) << QString::fromLatin1(kind);
}

void TestIntegrity::savingUntouchedRecordsKeepsEveryStoredByte()
{
    if (onServer())
        QSKIP("bytes that are no text: a matter of SQLite files");
    QFETCH(QString, kind);
    QString table;
    QString keyColumn;
    QString key;
    if (kind == QLatin1String("machine")) {
        table = QStringLiteral("Machines");
        keyColumn = QStringLiteral("ID_Machine");
        key = addMachine(*m_file);
    } else if (kind == QLatin1String("person") || kind == QLatin1String("account")) {
        const QString person = addPerson(*m_file);
        if (kind == QLatin1String("person")) {
            table = QStringLiteral("People");
            keyColumn = QStringLiteral("ID_People");
            key = person;
            m_file->db().execute(QStringLiteral("UPDATE People SET AdminPrivs = 'true' WHERE ID_People = ?"), {key});
        } else {
            table = QStringLiteral("Email");
            keyColumn = QStringLiteral("ID_Email");
            key = m_file->addRow(QStringLiteral("Email"), {{"ID_People", person}});
        }
    } else {
        table = QStringLiteral("Software");
        keyColumn = QStringLiteral("ID_Software");
        key = addSoftware(*m_file);
    }
    fillWithAwkwardValues(table, keyColumn, key);
    const QStringList before = storedBytes(table, keyColumn, key);

    if (kind == QLatin1String("machine")) {
        editMachine(key, 0);
        visitEveryField(winMachines());
        click(winMachines(), "pshSave");
    } else if (kind == QLatin1String("person")) {
        ui::winPeople& people = winPeople();
        clickRow(control<ListBox>(people, "lbxPeopleList"), 0);
        click(people, "pshEditRecord");
        visitEveryField(people);
        control<QTabWidget>(people, "tabPeopleDetail").setCurrentIndex(0);
        click(people, "pshSave");
    } else if (kind == QLatin1String("account")) {
        ui::winPeople& people = winPeople();
        clickRow(control<ListBox>(people, "lbxPeopleList"), 0);
        click(people, "pshEditRecord");
        ListBox& accounts = control<ListBox>(people, "lbxEmailAddress");
        showPageOf(accounts);
        clickRow(accounts, 0);
        click(people, "bvlEditSelectedEmail");
        visitEveryField(people);
        showPageOf(accounts);
        click(people, "bvlSaveEmail");
    } else {
        ui::winSoftware& software = winSoftware();
        clickRow(control<ListBox>(software, "lbSoftwareList"), 0);
        click(software, "pshEditSoftware");
        visitEveryField(software);
        click(software, "pshSave");
    }
    QCOMPARE(dialogs().shown(), QStringList{"Record Updated"});
    QCOMPARE(storedBytes(table, keyColumn, key), before);
}

void TestIntegrity::anEditWritesOnlyTheFieldThatChanged()
{
    const QString key = addMachine(*m_file);
    fillWithAwkwardValues(QStringLiteral("Machines"), QStringLiteral("ID_Machine"), key);
    QStringList expected = storedBytes(QStringLiteral("Machines"), QStringLiteral("ID_Machine"), key);
    editMachine(key, 0);
    typeInto(winMachines(), "edfHD", QStringLiteral("2 TB"));
    click(winMachines(), "pshSave");
    QCOMPARE(dialogs().shown(), QStringList{"Record Updated"});
    for (QString& column : expected) {
        if (column.startsWith(QLatin1String("HD=")))
            column = QStringLiteral("HD=text:") + QString::fromLatin1(QByteArray("2 TB").toHex().toUpper());
    }
    QCOMPARE(storedBytes(QStringLiteral("Machines"), QStringLiteral("ID_Machine"), key), expected);
}

void TestIntegrity::oneLineFieldsTakeTextOfAnyLength()
{
    const QString model = QString(40000, QLatin1Char('m'));
    ui::winMachines& machines = winMachines();
    click(machines, "pshNewMachine");
    machines.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&machines));
    auto& field = control<TextField>(machines, "edfModel");
    field.setFocus();
    field.insert(model); // a paste
    click(machines, "pshSave");
    QCOMPARE(dialogs().shown(), QStringList{"New Record Added"});
    const QString key = m_file->value(QStringLiteral("SELECT max(ID_Machine) FROM Machines"));
    QCOMPARE(m_file->value(QStringLiteral("SELECT Model FROM Machines WHERE ID_Machine = ?"), {key}), model);

    // Loaded again, the whole value is there to add to, not just the part a field shows.
    dialogs().clearShown();
    editMachine(key, 0);
    machines.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&machines));
    field.setFocus();
    QTest::keyClick(&field, Qt::Key_End);
    QTest::keyClicks(&field, QStringLiteral("-2"));
    click(machines, "pshSave");
    QCOMPARE(dialogs().shown(), QStringList{"Record Updated"});
    QCOMPARE(m_file->value(QStringLiteral("SELECT Model FROM Machines WHERE ID_Machine = ?"), {key}),
             model + QStringLiteral("-2"));
}

void TestIntegrity::aVeryLongNoteIsEditedWhole()
{
    // Far more than the area shows at first, on one line, then another line.
    const QString note = QString(100000, QLatin1Char('n')) + QStringLiteral("\nsecond line");
    const QString key = addMachine(*m_file, {{"Notes", note}});
    editMachine(key, 4);
    ui::winMachines& machines = winMachines();
    machines.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&machines));
    auto& notes = control<TextArea>(machines, "edfMachineNotes");
    notes.setFocus();
    QTest::keyClick(&notes, Qt::Key_End, Qt::ControlModifier);
    QTest::keyClicks(&notes, QStringLiteral(" 3"));
    click(machines, "pshSave");
    QCOMPARE(dialogs().shown(), QStringList{"Record Updated"});
    QCOMPARE(m_file->value(QStringLiteral("SELECT Notes FROM Machines WHERE ID_Machine = ?"), {key}),
             note + QStringLiteral(" 3"));
}

void TestIntegrity::aOneLineNoteOfAnyLengthRoundTripsThroughEditAndSave_data()
{
    QTest::addColumn<QString>("note");
    QTest::addColumn<QString>("typing"); // what the user does in the notes after Edit
    QTest::addColumn<QString>("saved");
    // One line, longer than the area shows at first and than it wraps, with text beyond one byte
    // per character and beyond one UTF-16 unit, a tab and a trailing space.
    QString plain;
    while (plain.size() < 60000)
        plain += QStringLiteral("Notes %1: réseau\t€ \U0001F5A5 ").arg(plain.size());
    // Characters the editor's own plain text changes: saved untouched, they keep their bytes.
    const QString awkward = plain + QStringLiteral("\u00A0non-breaking\u2029separated\u00A0");
    QTest::newRow("untouched") << awkward << "" << awkward;
    QTest::newRow("typed at the start") << plain << "start" << QStringLiteral("x") + plain;
    QTest::newRow("typed at the end") << plain << "end" << plain + QStringLiteral("!");
    QTest::newRow("typed, then undone") << plain << "undo" << plain;
}

// A megabyte on one line once took seconds to Edit and to Save on the Notes page: the whole line
// was laid out on Edit and wrapped in full when Save emptied the area. What the user sees and what
// is stored are as they were.
void TestIntegrity::aOneLineNoteOfAnyLengthRoundTripsThroughEditAndSave()
{
    QFETCH(QString, note);
    QFETCH(QString, typing);
    QFETCH(QString, saved);
    const QString key = addMachine(*m_file, {{"Notes", note}});
    ui::winMachines& machines = winMachines();
    machines.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&machines));
    auto& notes = control<TextArea>(machines, "edfMachineNotes");
    // However the area is filled and emptied, the long line is never laid out wrapped: the document
    // is never taller than the area.
    qreal tallest = 0;
    connect(notes.document()->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged, &notes,
            [&tallest](const QSizeF& size) { tallest = std::max(tallest, size.height()); });

    control<QTabWidget>(machines, "tabMachineDetail").setCurrentIndex(4);
    clickRow(control<ListBox>(machines, "lbMachineList"), 0);
    click(machines, "pshEditMachine");
    // Ready to type at the start of the note, unwrapped, its beginning on show; the rest of the line
    // is laid out once the user works in it.
    QVERIFY(notes.hasFocus());
    QCOMPARE(notes.textCursor().position(), 0);
    QCOMPARE(notes.lineWrapMode(), QTextEdit::NoWrap);
    QCOMPARE(notes.toPlainText().left(200), note.left(200));
    QVERIFY(notes.document()->characterCount() < note.size() / 2);

    if (typing == QLatin1String("start")) {
        QTest::keyClicks(&notes, QStringLiteral("x"));
        QCOMPARE(notes.toPlainText(), QStringLiteral("x") + note);
        QCOMPARE(notes.textCursor().position(), 1);
    } else if (typing == QLatin1String("end")) {
        QTest::keyClick(&notes, Qt::Key_End, Qt::ControlModifier);
        QTest::keyClicks(&notes, QStringLiteral("!"));
        QCOMPARE(notes.toPlainText(), note + QStringLiteral("!"));
    } else if (typing == QLatin1String("undo")) {
        QTest::keyClicks(&notes, QStringLiteral("x"));
        // Undo takes back what was typed, and no more: the whole note stays.
        for (int i = 0; i < 2; ++i)
            QTest::keyClick(&notes, Qt::Key_Z, Qt::ControlModifier);
        QCOMPARE(notes.toPlainText(), note);
        QCOMPARE(notes.textCursor().position(), 0);
    }
    click(machines, "pshSave");
    QCOMPARE(dialogs().shown(), QStringList{"Record Updated"});
    QCOMPARE(m_file->value(
                 QStringLiteral("SELECT typeof(Notes) || ':' || hex(Notes) FROM Machines WHERE ID_Machine = ?"), {key}),
             QStringLiteral("text:") + QString::fromLatin1(saved.toUtf8().toHex().toUpper()));
    QCOMPARE(notes.toPlainText(), QString());
    QVERIFY2(tallest <= notes.viewport()->height(), qPrintable(QString::number(tallest)));
}

void TestIntegrity::aSeatTakenWhileTheProductIsOpenStaysTaken()
{
    const QString machine = addMachine(*m_file);
    const QString product = addSoftware(*m_file, {{"Product", "Office"}, {"Seats", "5"}, {"SeatsAvailable", "5"}});
    ui::winSoftware& software = winSoftware();
    clickRow(control<ListBox>(software, "lbSoftwareList"), 0);
    click(software, "pshEditSoftware");
    typeInto(software, "txtSoftwareVersion", QStringLiteral("2024"));

    editMachine(machine, 3);
    dropText(control<ListBox>(winMachines(), "lbSoftware"), product);
    QCOMPARE(m_file->value(QStringLiteral("SELECT SeatsAvailable FROM Software")), QStringLiteral("4"));

    click(software, "pshSave");
    QCOMPARE(dialogs().shown(), QStringList{"Record Updated"});
    QCOMPARE(m_file->value(QStringLiteral("SELECT Version || '|' || SeatsAvailable FROM Software")),
             QStringLiteral("2024|4"));

    // A number the user typed is the one stored.
    dialogs().clearShown();
    clickRow(control<ListBox>(software, "lbSoftwareList"), 0);
    click(software, "pshEditSoftware");
    typeInto(software, "txtSoftwareSeatsAvailable", QStringLiteral("10"));
    click(software, "pshSave");
    QCOMPARE(dialogs().shown(), QStringList{"Record Updated"});
    QCOMPARE(m_file->value(QStringLiteral("SELECT SeatsAvailable FROM Software")), QStringLiteral("10"));
}

void TestIntegrity::aSeatTakenByAnotherCopyMeanwhileIsCounted()
{
    const QString machine = addMachine(*m_file);
    const QString other = addMachine(*m_file);
    const QString product = addSoftware(*m_file, {{"Product", "Office"}, {"Seats", "1"}, {"SeatsAvailable", "0"}});
    editMachine(machine, 3);
    // While this copy says the licences are used up (once its installation is written, so that no
    // other copy waits on the message), another copy installs the product too: both seats count.
    dialogs().whileShowing([&](const QString&) {
        QCOMPARE(Links::install(m_file->db(), other, product).outcome.kind, Outcome::Kind::Done);
    });
    dropText(control<ListBox>(winMachines(), "lbSoftware"), product);
    dialogs().whileShowing({});
    QCOMPARE(dialogs().shown(), QStringList{"You have used all your licenses for this product."});
    QCOMPARE(m_file->count(QStringLiteral("MachineSoftware")), 2);
    QCOMPARE(m_file->value(QStringLiteral("SELECT SeatsAvailable FROM Software")), QStringLiteral("-2"));
}

void TestIntegrity::linksToAMachineDeletedElsewhereAreRefused_data()
{
    QTest::addColumn<QString>("list");
    QTest::newRow("a person") << "lbMachineUsers";
    QTest::newRow("a product") << "lbSoftware";
}

void TestIntegrity::linksToAMachineDeletedElsewhereAreRefused()
{
    QFETCH(QString, list);
    const bool users = list == QLatin1String("lbMachineUsers");
    const QString machine = addMachine(*m_file);
    const QString dropped =
        users ? addPerson(*m_file)
              : addSoftware(*m_file, {{"Product", "Office"}, {"Seats", "3"}, {"SeatsAvailable", "3"}});
    editMachine(machine, users ? 2 : 3);
    m_file->db().execute(QStringLiteral("DELETE FROM Machines WHERE ID_Machine = ?"), {machine});
    dropText(control<ListBox>(winMachines(), qPrintable(list)), dropped);
    QCOMPARE(dialogs().shown(), QStringList{"This machine is no longer in the database."});
    QCOMPARE(m_file->count(QStringLiteral("MachinePeople")) + m_file->count(QStringLiteral("MachineSoftware")), 0);
    QCOMPARE(m_file->value(QStringLiteral("SELECT ifnull(max(SeatsAvailable), '3') FROM Software")),
             QStringLiteral("3"));
    QVERIFY(!app().QuorvaneDB().inTransaction());
}

void TestIntegrity::anAccountForAPersonDeletedElsewhereIsRefused()
{
    const QString person = addPerson(*m_file, {{"FirstName", "Ada"}});
    ui::winPeople& people = winPeople();
    clickRow(control<ListBox>(people, "lbxPeopleList"), 0);
    click(people, "pshEditRecord");
    showPageOf(control(people, "bvlAddNewEmail"));
    click(people, "bvlAddNewEmail");
    typeInto(people, "txtEmailAddress", QStringLiteral("ada@example.org"));
    typeInto(people, "txtEmailPassword", QStringLiteral("not-a-real-one"));
    m_file->db().execute(QStringLiteral("DELETE FROM People WHERE ID_People = ?"), {person});
    click(people, "bvlSaveEmail");
    QCOMPARE(dialogs().shown(), QStringList{"This person is no longer in the database."});
    QCOMPARE(m_file->count(QStringLiteral("Email")), 0);
    QVERIFY(!app().QuorvaneDB().inTransaction());
}

void TestIntegrity::deletingThePersonOnScreenLeavesNoKeyToSaveAnAccountFor()
{
    addPerson(*m_file, {{"FirstName", "Ada"}});
    ui::winPeople& people = winPeople();
    clickRow(control<ListBox>(people, "lbxPeopleList"), 0);
    QVERIFY(!control<QLabel>(people, "txtID_People").text().isEmpty());
    dialogs().answerNextWith(QStringLiteral("Delete"));
    click(people, "pshDelete");
    QCOMPARE(m_file->count(QStringLiteral("People")), 0);
    QCOMPARE(control<QLabel>(people, "txtID_People").text(), QString());
    // Whatever is still enabled, no account can now be saved for the deleted person.
    app().QuorvaneDB().execute(QStringLiteral("SELECT 1")); // no error left over
    people.bvlAddNewEmail_Action();
    QCOMPARE(dialogs().shown().last(), QStringLiteral("You need to save this first before adding email."));
    QCOMPARE(m_file->count(QStringLiteral("Email")), 0);
}

TestIntegrity::RecordKind TestIntegrity::recordKind(const QString& kind)
{
    if (kind == QLatin1String("machine"))
        return {QStringLiteral("Machines"), QStringLiteral("ID_Machine"), "pshSave", "pshCancel",
                QStringLiteral("This machine was changed by someone else since you loaded it.")};
    if (kind == QLatin1String("person"))
        return {QStringLiteral("People"), QStringLiteral("ID_People"), "pshSave", "pshCancel",
                QStringLiteral("This person was changed by someone else since you loaded it.")};
    if (kind == QLatin1String("product"))
        return {QStringLiteral("Software"), QStringLiteral("ID_Software"), "pshSave", "pshCancel",
                QStringLiteral("This product was changed by someone else since you loaded it.")};
    return {QStringLiteral("Email"), QStringLiteral("ID_Email"), "bvlSaveEmail", "bvlCancelEmail",
            QStringLiteral("This e-mail account was changed by someone else since you loaded it.")};
}

QString TestIntegrity::addRecord(const QString& kind, Columns values)
{
    if (kind == QLatin1String("account")) {
        const QString person = addPerson(*m_file, {{"FirstName", "Ada"}});
        const QString key = m_file->addRow(QStringLiteral("Email"), {{"ID_People", person}});
        for (const auto& [column, value] : values)
            changeElsewhere(recordKind(kind), key, column, value);
        return key;
    }
    return m_file->addRow(recordKind(kind).table, values);
}

QWidget& TestIntegrity::openForEditing(const QString& kind)
{
    if (kind == QLatin1String("machine")) {
        editMachine(firstCells(control<ListBox>(winMachines(), "lbMachineList")).value(0), 0);
        return winMachines();
    }
    if (kind == QLatin1String("product")) {
        ui::winSoftware& software = winSoftware();
        clickRow(control<ListBox>(software, "lbSoftwareList"), 0);
        click(software, "pshEditSoftware");
        return software;
    }
    ui::winPeople& people = winPeople();
    clickRow(control<ListBox>(people, "lbxPeopleList"), 0);
    click(people, "pshEditRecord");
    if (kind == QLatin1String("account")) {
        ListBox& accounts = control<ListBox>(people, "lbxEmailAddress");
        showPageOf(accounts);
        clickRow(accounts, 0);
        click(people, "bvlEditSelectedEmail");
    }
    return people;
}

QString TestIntegrity::stored(const RecordKind& kind, const QString& key, const QString& column)
{
    return m_file->value(
        QStringLiteral("SELECT ifnull(%1, 'NULL') FROM %2 WHERE %3=?")
            .arg(quoteIdentifier(column), quoteIdentifier(kind.table), quoteIdentifier(kind.keyColumn)),
        {key});
}

void TestIntegrity::changeElsewhere(const RecordKind& kind, const QString& key, const QString& column,
                                    const QString& value)
{
    m_file->db().execute(
        QStringLiteral("UPDATE %1 SET %2=? WHERE %3=?")
            .arg(quoteIdentifier(kind.table), quoteIdentifier(column), quoteIdentifier(kind.keyColumn)),
        {value, key});
    QVERIFY2(!m_file->db().error(), qPrintable(m_file->db().errorMessage()));
}

// For each kind: the column another copy changes and the user edits too, a second column the user
// edits (stored as NULL, which the window loads as empty text), and a column the user leaves alone.
void TestIntegrity::addKindColumns()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("column");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("second");
    QTest::addColumn<QString>("secondField");
    QTest::addColumn<QString>("untouched");
    QTest::newRow("machine") << "machine"
                             << "Model"
                             << "edfModel"
                             << "HD"
                             << "edfHD"
                             << "OSVersion";
    QTest::newRow("person") << "person"
                            << "LastName"
                            << "edfLastName"
                            << "UserName"
                            << "edfUserName"
                            << "ShortName";
    // A seat taken by another copy's drop must not stop a change to the product's version.
    QTest::newRow("product") << "product"
                             << "Version"
                             << "txtSoftwareVersion"
                             << "SerialNum"
                             << "txtSoftwareSerialNum"
                             << "SeatsAvailable";
    QTest::newRow("account") << "account"
                             << "EmailLoginID"
                             << "txtEmailLoginID"
                             << "IncomingServer"
                             << "txtIncomingServer"
                             << "EmailAddress";
}

void TestIntegrity::aSaveOverAnotherCopysChangeIsRefused_data()
{
    addKindColumns();
}

void TestIntegrity::aSaveOverAnotherCopysChangeIsRefused()
{
    QFETCH(QString, kind);
    QFETCH(QString, column);
    QFETCH(QString, field);
    QFETCH(QString, second);
    QFETCH(QString, secondField);
    QFETCH(QString, untouched);
    const RecordKind record = recordKind(kind);
    const QString key = addRecord(kind, {{column, "As loaded"}, {untouched, "5"}});

    QWidget& window = openForEditing(kind);
    changeElsewhere(record, key, column, QStringLiteral("Theirs"));
    typeInto(window, qPrintable(field), QStringLiteral("Mine"));
    typeInto(window, qPrintable(secondField), QStringLiteral("Also mine"));
    click(window, record.save);
    QCOMPARE(dialogs().shown(), QStringList{record.whenChanged});
    // Nothing was written, not even the column nobody else changed.
    QCOMPARE(stored(record, key, column), QStringLiteral("Theirs"));
    QCOMPARE(stored(record, key, second), QStringLiteral("NULL"));
    QVERIFY(!app().QuorvaneDB().inTransaction());
    // The window is still editing, with everything typed.
    QCOMPARE(control<TextField>(window, qPrintable(field)).text(), QStringLiteral("Mine"));
    QCOMPARE(control<TextField>(window, qPrintable(secondField)).text(), QStringLiteral("Also mine"));
    QVERIFY(control(window, record.save).isEnabled());

    // Loaded again, the record shows the other copy's change, and the user's own change is saved.
    dialogs().clearShown();
    click(window, record.cancel);
    QWidget& again = openForEditing(kind);
    QCOMPARE(control<TextField>(again, qPrintable(field)).text(), QStringLiteral("Theirs"));
    typeInto(again, qPrintable(field), QStringLiteral("Mine"));
    typeInto(again, qPrintable(secondField), QStringLiteral("Also mine"));
    click(again, record.save);
    QCOMPARE(dialogs().shown(), QStringList{"Record Updated"});
    QCOMPARE(stored(record, key, column), QStringLiteral("Mine"));
    QCOMPARE(stored(record, key, second), QStringLiteral("Also mine"));
    QCOMPARE(stored(record, key, untouched), QStringLiteral("5"));
}

void TestIntegrity::anotherCopysChangeToAFieldLeftAloneIsKept_data()
{
    addKindColumns();
}

void TestIntegrity::anotherCopysChangeToAFieldLeftAloneIsKept()
{
    QFETCH(QString, kind);
    QFETCH(QString, column);
    QFETCH(QString, field);
    QFETCH(QString, untouched);
    const RecordKind record = recordKind(kind);
    const QString key = addRecord(kind, {{column, "As loaded"}, {untouched, "5"}});

    QWidget& window = openForEditing(kind);
    changeElsewhere(record, key, untouched, QStringLiteral("4"));
    typeInto(window, qPrintable(field), QStringLiteral("Mine"));
    click(window, record.save);
    QCOMPARE(dialogs().shown(), QStringList{"Record Updated"});
    QCOMPARE(stored(record, key, column), QStringLiteral("Mine"));
    QCOMPARE(stored(record, key, untouched), QStringLiteral("4"));
    QVERIFY(!app().QuorvaneDB().inTransaction());
}

void TestIntegrity::anAdminBoxChangedByAnotherCopyIsNotOverwritten()
{
    // Stored as another tool spelled it: the box shows it ticked, and the save compares the text.
    const QString key = addPerson(*m_file, {{"FirstName", "Ada"}, {"AdminPrivs", "true"}});
    const RecordKind record = recordKind(QStringLiteral("person"));
    QWidget& window = openForEditing(QStringLiteral("person"));
    changeElsewhere(record, key, QStringLiteral("AdminPrivs"), QStringLiteral("False"));
    click(window, "chkHasAdminPrivs");
    click(window, "pshSave");
    QCOMPARE(dialogs().shown(), QStringList{record.whenChanged});
    QCOMPARE(stored(record, key, QStringLiteral("AdminPrivs")), QStringLiteral("False"));

    // Unchanged elsewhere, the same spelling does not count as a change.
    dialogs().clearShown();
    changeElsewhere(record, key, QStringLiteral("AdminPrivs"), QStringLiteral("true"));
    click(window, "pshCancel");
    QWidget& again = openForEditing(QStringLiteral("person"));
    click(again, "chkHasAdminPrivs");
    click(again, "pshSave");
    QCOMPARE(dialogs().shown(), QStringList{"Record Updated"});
    QCOMPARE(stored(record, key, QStringLiteral("AdminPrivs")), QStringLiteral("False"));
}

// A drop writes at once and takes Cancel away; a save refused after it must give Cancel back, or
// the user could neither save nor leave the machine.
void TestIntegrity::aRefusedSaveAfterADropCanStillBeCancelled()
{
    const RecordKind record = recordKind(QStringLiteral("machine"));
    const QString machine = addMachine(*m_file, {{"MachineName", "m"}, {"Model", "As loaded"}});
    const QString product = addSoftware(*m_file, {{"Product", "Office"}, {"SeatsAvailable", "5"}});
    ui::winMachines& machines = winMachines();
    editMachine(machine, 3);
    dropText(control<ListBox>(machines, "lbSoftware"), product);
    QVERIFY(!control(machines, "pshCancel").isEnabled());

    changeElsewhere(record, machine, QStringLiteral("Model"), QStringLiteral("Theirs"));
    control<QTabWidget>(machines, "tabMachineDetail").setCurrentIndex(0);
    typeInto(machines, "edfModel", QStringLiteral("Mine"));
    click(machines, "pshSave");
    QCOMPARE(dialogs().shown(), QStringList{record.whenChanged});
    QVERIFY(control(machines, "pshCancel").isEnabled());

    click(machines, "pshCancel");
    QVERIFY(!control(machines, "pshSave").isEnabled());
    QCOMPARE(m_file->count(QStringLiteral("MachineSoftware")), 1);
    QCOMPARE(stored(record, machine, QStringLiteral("Model")), QStringLiteral("Theirs"));
    editMachine(machine, 0);
    QCOMPARE(control<TextField>(machines, "edfModel").text(), QStringLiteral("Theirs"));
}

QUORVANE_TEST_MAIN(TestIntegrity)
#include "tst_integrity.moc"
