/*
 * Sets up and reads back databases for tests: a SQLite file in a temporary folder, or, when
 * QUORVANE_TEST_ON_SERVER is 1, a fresh database on the tests' server that is dropped again with
 * its fixture. TempDatabase sends writes through addRow and exec and reads through column, which
 * value and count build on; every failure ends the test program with qFatal instead of returning.
 * On the server, exec rewrites SQLite trigger statements into trigger functions and moves the key
 * sequence past rows inserted with their keys. Helpers read PDFs through pdftotext, and SmallDisk
 * mounts a tmpfs to fill up.
 */
#include "Fixtures.h"

#include "store/DatabaseRecord.h"
#include "store/EachRow.h"
#include "store/ResultSet.h"
#include "store/Schema.h"

#include "TestServer.h"

#include <QCoreApplication>
#include <QProcess>
#include <QStandardPaths>
#include <QtTest>

#include <sys/mount.h>

bool onServer()
{
    return qEnvironmentVariableIntValue("QUORVANE_TEST_ON_SERVER") == 1;
}

// m_dir is declared before m_path, so the folder exists by the time its file path is taken.
TempDatabase::TempDatabase(Contents contents) : m_path(m_dir.filePath(QStringLiteral("test.sqlite")))
{
    if (onServer()) {
        // A database of its own on the tests' server, named for this program and this fixture.
        static int made = 0;
        // The counter keeps fixtures in one program apart: the second fixture of process 4321 is
        // named "t4321_2".
        m_serverName = QStringLiteral("t%1_%2").arg(QCoreApplication::applicationPid()).arg(++made);
        m_path = freshTestDatabase(m_serverName);
        if (m_path.isEmpty())
            qFatal("the tests' server is not running");
    }
    m_db.setFile(m_path);
    if (!m_db.createOrOpen())
        qFatal("cannot create the test database: %s", qPrintable(m_db.errorMessage()));
    if (contents == Contents::Schema)
        Schema::createTables(m_db);
}

TempDatabase::~TempDatabase()
{
    // The connection is let go first; a server database is dropped by name, while a file goes when
    // m_dir is destroyed after this body.
    m_db.setFile(QString());
    if (!m_serverName.isEmpty())
        dropTestDatabase(m_serverName);
}

QString TempDatabase::addRow(const QString& table, Columns columns)
{
    DatabaseRecord record;
    for (const auto& [name, value] : columns)
        record.setColumn(name, value);
    m_db.insertRecord(table, record);
    if (m_db.error())
        qFatal("addRow(%s): %s", qPrintable(table), qPrintable(m_db.errorMessage()));
    return QString::number(m_db.lastInsertKey());
}

QStringList TempDatabase::column(const QString& sql, const QStringList& values)
{
    auto rows = m_db.select(sql, values);
    if (!rows)
        qFatal("column(%s): %s", qPrintable(sql), qPrintable(m_db.errorMessage()));
    QStringList result;
    // Every row is walked to eof, taking the cell at fieldAt(1) of each.
    for (; !rows->eof(); rows->moveNext())
        result.append(rows->fieldAt(1));
    return result;
}

QString TempDatabase::value(const QString& sql, const QStringList& values)
{
    const QStringList cells = column(sql, values);
    // A select with no rows gives a null string, so count turns it into 0 through toInt.
    return cells.isEmpty() ? QString() : cells.constFirst();
}

int TempDatabase::count(const QString& table)
{
    return value(QStringLiteral("SELECT count(*) FROM ") + quoteIdentifier(table)).toInt();
}

namespace {

// Tests refuse writes with SQLite's RAISE(ABORT, ...) triggers; on the server the same refusal is a
// trigger function raising a constraint failure with the same message.
QStringList onServerTriggers(const QString& sql)
{
    // "CREATE TRIGGER noEdit BEFORE UPDATE ON People BEGIN SELECT RAISE(ABORT, 'locked'); END;"
    // captures noEdit, BEFORE, UPDATE, People, no WHEN and the message locked; doubled quotes in
    // the message stay doubled, which is the same escaping inside the server's string.
    static const QRegularExpression trigger(
        QStringLiteral(
            R"(^\s*CREATE TRIGGER (\w+) (BEFORE|AFTER) (INSERT|UPDATE|DELETE) ON (\w+)(?: WHEN (.*?))? BEGIN )"
            R"(SELECT RAISE\(ABORT, '((?:[^']|'')*)'\); END\s*;?\s*$)"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression drop(QStringLiteral(R"(^\s*DROP TRIGGER (\w+)\s*;?\s*$)"),
                                         QRegularExpression::CaseInsensitiveOption);
    // A trigger's table is remembered here, since the server's DROP TRIGGER needs it while
    // SQLite's does not name it.
    static QHash<QString, QString> tables; // a trigger's table, which the server's DROP TRIGGER names
    if (const auto dropping = drop.match(sql); dropping.hasMatch())
        return {QStringLiteral("DROP TRIGGER %1 ON %2").arg(dropping.captured(1), tables.value(dropping.captured(1)))};
    const auto match = trigger.match(sql);
    // Any other statement passes through unchanged as the only one.
    if (!match.hasMatch())
        return {sql};
    tables.insert(match.captured(1), match.captured(4));
    // The function is named for trigger and table: noEdit on People becomes noEdit_People.
    const QString function = match.captured(1) + QStringLiteral("_") + match.captured(4);
    // PostgreSQL wants a trigger's WHEN condition in parentheses.
    const QString when = match.captured(5).isEmpty() ? QString() : QStringLiteral(" WHEN (%1)").arg(match.captured(5));
    return {QStringLiteral("CREATE FUNCTION %1() RETURNS trigger LANGUAGE plpgsql AS $body$ BEGIN RAISE EXCEPTION "
                           "USING ERRCODE = '23000', MESSAGE = '%2'; END $body$")
                .arg(function, match.captured(6)),
            QStringLiteral("CREATE TRIGGER %1 %2 %3 ON %4 FOR EACH ROW%5 EXECUTE FUNCTION %6()")
                .arg(match.captured(1), match.captured(2), match.captured(3), match.captured(4), when, function)};
}

} // namespace

void TempDatabase::exec(const QString& sql)
{
    if (onServer()) {
        for (const QString& statement : onServerTriggers(sql)) {
            m_db.execute(statement);
            if (m_db.error())
                qFatal("exec(%s): %s", qPrintable(statement), qPrintable(m_db.errorMessage()));
        }
        // A row inserted with its key given: the next key the server makes comes after it, as in a file.
        static const QRegularExpression insert(QStringLiteral(R"(^\s*INSERT INTO (\w+))"),
                                               QRegularExpression::CaseInsensitiveOption);
        if (const auto match = insert.match(sql); match.hasMatch()) {
            const QString table = match.captured(1);
            // A table of the tests' own is keyed as the inventory's are named: ID_ and the table.
            const Schema::Table* stored = Schema::table(table);
            const QString key = stored ? stored->key : QStringLiteral("ID_") + table;
            // Unquoted names fold to lower case on PostgreSQL, so the sequence lookup is given
            // them lowered. With keys 1 and 5 in Machines the sequence is set to 5 and the next
            // key made is 6; HAVING gives no row for an empty table, so its sequence is left
            // alone.
            m_db.execute(QStringLiteral(
                             "SELECT setval(pg_get_serial_sequence(?, ?), max(%1)) FROM %2 HAVING max(%1) IS NOT NULL")
                             .arg(key, table),
                         {table.toLower(), key.toLower()});
            if (m_db.error())
                qFatal("exec(%s): %s", qPrintable(sql), qPrintable(m_db.errorMessage()));
        }
        // The server path ends here; the plain execute below is for files only.
        return;
    }
    m_db.execute(sql);
    if (m_db.error())
        qFatal("exec(%s): %s", qPrintable(sql), qPrintable(m_db.errorMessage()));
}

QList<QStringList> historyRows(Database& db)
{
    QList<QStringList> rows;
    const bool ok = eachRow(db, QStringLiteral("SELECT * FROM QuorvaneHistory ORDER BY ID_History"), {},
                            [&](const std::vector<std::string_view>& cells) {
                                QStringList row;
                                for (const auto& cell : cells)
                                    row.append(QString::fromUtf8(cell.data(), static_cast<qsizetype>(cell.size())));
                                rows.append(row);
                            });
    if (!ok)
        rows.append(QStringList{QStringLiteral("cannot read: ") + db.errorMessage()});
    return rows;
}

QString addMachine(TempDatabase& db, Columns columns)
{
    return db.addRow(QStringLiteral("Machines"), columns);
}

QString addPerson(TempDatabase& db, Columns columns)
{
    return db.addRow(QStringLiteral("People"), columns);
}

QString addSoftware(TempDatabase& db, Columns columns)
{
    return db.addRow(QStringLiteral("Software"), columns);
}

QString pdfText(const QString& path)
{
    QProcess process;
    // The output file "-" makes pdftotext write the text to standard output.
    process.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), path, QStringLiteral("-")});
    // A program that cannot start also fails waitForFinished, and its reason comes back as text
    // rather than a failed test.
    if (!process.waitForFinished(60000) || process.exitCode() != 0)
        return QStringLiteral("pdftotext failed: ") + QString::fromLocal8Bit(process.readAllStandardError());
    // Ligatures ("ffi" in "Office") come back as one letter of their own; compatibility normalization
    // spells them out again.
    return QString::fromUtf8(process.readAllStandardOutput()).normalized(QString::NormalizationForm_KC);
}

bool havePdfText()
{
    return !QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty();
}

QRegularExpression rowPattern(const QStringList& cells)
{
    QStringList escaped;
    for (const QString& cell : cells)
        escaped.append(QRegularExpression::escape(cell));
    // Cells are matched literally: {"PC-1", "Office"} becomes PC\-1\s+Office.
    return QRegularExpression(escaped.join(QStringLiteral("\\s+")));
}

SmallDisk::SmallDisk(int kilobytes)
{
    // 64 kilobytes gives the mount options "size=64k".
    const QByteArray options = "size=" + QByteArray::number(kilobytes) + "k";
    // The mount is tried only when the temporary folder exists; otherwise ok() is false.
    m_mounted = m_dir.isValid() &&
                ::mount("tmpfs", QFile::encodeName(m_dir.path()).constData(), "tmpfs", 0, options.constData()) == 0;
}

SmallDisk::~SmallDisk()
{
    if (m_mounted)
        ::umount2(QFile::encodeName(m_dir.path()).constData(), MNT_DETACH);
}

bool SmallDisk::put(const QString& name, const QByteArray& bytes) const
{
    QFile file(m_dir.filePath(name));
    // A short write or a failed flush counts as not fitting, so a full disk shows up here and not
    // later.
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.flush();
}
