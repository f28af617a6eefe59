#include "Fixtures.h"

#include "app/App.h"
#include "store/DatabaseRecord.h"
#include "store/ResultSet.h"
#include "store/Schema.h"

#include <QProcess>
#include <QStandardPaths>
#include <QtTest>

TempDatabase::TempDatabase(Contents contents) : m_path(m_dir.filePath(QStringLiteral("test.sqlite")))
{
    m_db.setFile(m_path);
    if (!m_db.createOrOpen())
        qFatal("cannot create the test database");
    if (contents == Contents::Schema)
        Schema::createTables(m_db);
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
    for (; !rows->eof(); rows->moveNext())
        result.append(rows->fieldAt(1));
    return result;
}

QString TempDatabase::value(const QString& sql, const QStringList& values)
{
    const QStringList cells = column(sql, values);
    return cells.isEmpty() ? QString() : cells.constFirst();
}

int TempDatabase::count(const QString& table)
{
    return value(QStringLiteral("SELECT count(*) FROM ") + quoteIdentifier(table)).toInt();
}

void TempDatabase::exec(const QString& sql)
{
    m_db.execute(sql);
    if (m_db.error())
        qFatal("exec(%s): %s", qPrintable(sql), qPrintable(m_db.errorMessage()));
}

void TempDatabase::useInApp()
{
    if (!app().openDatabaseFile(m_path))
        qFatal("the application cannot open the test database");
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
    process.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), path, QStringLiteral("-")});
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
    return QRegularExpression(escaped.join(QStringLiteral("\\s+")));
}
