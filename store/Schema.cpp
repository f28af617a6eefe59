/*
 * Builds the inventory's catalogue from its CREATE TABLE texts. Each statement is parsed into a
 * Table with its name, columns and key. Links are then found by matching each later column against
 * the other tables' keys. The catalogue and the name list are built on first use and shared from
 * then on. The create functions take their statements from the Database's inventoryStatements: the
 * first tableStatements().size() entries run as tables, the rest as indexes, and createInventory
 * runs them all inside a transaction.
 */
#include "store/Schema.h"

#include "store/Database.h"

#include <QRegularExpression>

namespace Schema {

// The table statements are the file format: files made by every version hold exactly this text in
// sqlite_master, so it is kept letter for letter, blanks included.
const QStringList& tableStatements()
{
    // Each text must keep the shape parsed() reads: "CREATE TABLE", a name, a space, then the
    // column list in parentheses ending the text, with the key column first.
    static const QStringList statements{
        QStringLiteral("CREATE TABLE Email (ID_Email integer NOT NULL PRIMARY KEY, ID_People integer, EmailAddress "
                       "Varchar, EmailLoginID varchar, EmailLoginPW varchar, IncomingServer varchar, OutgoingServer "
                       "varchar, Notes varchar)"),
        QStringLiteral("CREATE TABLE Logins (ID_Login integer NOT NULL PRIMARY KEY, ID_People integer, ID_Machine "
                       "integer, ID_Resources integer,LoginDesc varchar, LoginID varchar, LoginPW varchar, "
                       "LoginAddress varchar, LoginType varchar, Notes varchar)"),
        QStringLiteral(
            "CREATE TABLE MachineFunctions (ID_Function INTEGER  PRIMARY KEY DEFAULT NULL, Function varchar)"),
        QStringLiteral(
            "CREATE TABLE MachineLocations (ID_Location INTEGER  PRIMARY KEY DEFAULT NULL, Location varchar)"),
        QStringLiteral("CREATE TABLE MachinePeople (ID_MachinePeople INTEGER  PRIMARY KEY DEFAULT NULL, ID_Machine "
                       "INTEGER DEFAULT NULL, ID_People INTEGER DEFAULT NULL)"),
        QStringLiteral(
            "CREATE TABLE Machines (ID_Machine INTEGER  PRIMARY KEY DEFAULT NULL, MachineName varchar, Model varchar, "
            "Processor varchar, RAM varchar, RAM_Modules varchar, HD varchar, SerialNumber varchar, OSVersion varchar, "
            "Function varchar, IPAddress varchar, SubnetMask varchar, MACAddress varchar, Location varchar, Notes "
            "varchar, AdminLongName Varchar, AdminShortName Varchar, AdminPassword Varchar, BUAdminLongName Varchar "
            "DEFAULT NULL, BUAdminShortName Varchar, BUAdminPassword Varchar, OtherAdminLongName Varchar, "
            "OtherAdminShortName Varchar, OtherAdminPassword Varchar, AdminNotes TEXT)"),
        QStringLiteral(
            "CREATE TABLE MachineSoftware (ID_MachineSoftware INTEGER  PRIMARY KEY AUTOINCREMENT DEFAULT NULL, "
            "ID_Machine INTEGER DEFAULT NULL, ID_Software INTEGER DEFAULT NULL, SoftwareProduct Varchar(40))"),
        QStringLiteral("CREATE TABLE People (ID_People INTEGER  PRIMARY KEY DEFAULT NULL, FirstName Varchar DEFAULT "
                       "NULL, LastName Varchar DEFAULT NULL, UserName Varchar DEFAULT NULL, ShortName Varchar DEFAULT "
                       "NULL, Password Varchar DEFAULT NULL, AdminPrivs Boolean, Notes TEXT DEFAULT NULL)"),
        QStringLiteral("CREATE TABLE Resources (ID_Resources INTEGER  PRIMARY KEY DEFAULT NULL, ID_Machine INTEGER "
                       "DEFAULT NULL, Resource Varchar DEFAULT NULL, ResourceType Varchar DEFAULT NULL, "
                       "ResourceDescription Varchar DEFAULT NULL, Notes TEXT DEFAULT NULL)"),
        QStringLiteral("CREATE TABLE Software (ID_Software INTEGER  PRIMARY KEY DEFAULT NULL, Product TEXT DEFAULT "
                       "NULL, Version TEXT DEFAULT NULL, SerialNum TEXT DEFAULT NULL, Seats TEXT DEFAULT NULL, "
                       "SeatsAvailable TEXT  DEFAULT NULL, Notes TEXT DEFAULT NULL)"),
    };
    return statements;
}

bool Table::isLink(const QString& column) const
{
    // Matches column names without regard to case, as table() does with table names.
    for (const Link& link : links)
        if (link.column.compare(column, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

namespace {

// A table as its statement makes it, links left for the caller.
Table parsed(const QString& statement)
{
    // The greedy (.*) runs to the last ")", so "SoftwareProduct Varchar(40))" keeps "Varchar(40)"
    // inside its column.
    static const QRegularExpression create(QStringLiteral(R"(^CREATE TABLE (\w+) \((.*)\)$)"));
    const auto match = create.match(statement);
    Table table;
    table.name = match.captured(1);
    table.statement = statement;
    for (const QString& column : match.captured(2).split(QLatin1Char(',')))
        table.columns.append(column.trimmed().section(QLatin1Char(' '), 0, 0));
    // The key is the first column. split always yields at least one piece, so columns is never
    // empty here.
    table.key = table.columns.constFirst();
    return table;
}

} // namespace

// The catalogue is read from the statements themselves, so that it cannot say other than the file holds.
const QList<Table>& tables()
{
    // Built on the first call and never changed afterwards, so the pointers table() returns stay
    // valid.
    static const QList<Table> all = [] {
        QList<Table> list;
        for (const QString& statement : tableStatements())
            list.append(parsed(statement));
        // A column after the key named for another table's key links to that table.
        for (Table& table : list) {
            // Only columns after the key are tried, and keys compare case-sensitively. In Logins,
            // ID_People, ID_Machine and ID_Resources link to People, Machines and Resources.
            for (const QString& column : table.columns.mid(1)) {
                for (const Table& other : std::as_const(list))
                    if (other.key == column)
                        table.links.append({column, other.name});
            }
        }
        return list;
    }();
    return all;
}

const Table* table(const QString& name)
{
    for (const Table& t : tables())
        if (t.name.compare(name, Qt::CaseInsensitive) == 0)
            return &t;
    return nullptr;
}

const QStringList& tableNames()
{
    // Taken from tables(), so the order and spelling are the parsed statements'.
    static const QStringList names = [] {
        QStringList list;
        for (const Table& t : tables())
            list.append(t.name);
        return list;
    }();
    return names;
}

// Parsed by the same routine as the ten tables, so its key is ID_History. It gets no links, since
// links are only worked out inside tables().
const Table& historyTable()
{
    // Keys are kept as text: an entry names a record of any table, and a record that is gone.
    // AUTOINCREMENT keeps an entry's number from ever being given again after a prune, since a
    // revert names the entry it put back.
    static const Table table = parsed(QStringLiteral(
        "CREATE TABLE QuorvaneHistory (ID_History INTEGER PRIMARY KEY AUTOINCREMENT, ChangedAt TEXT, ChangedBy TEXT, "
        "ChangedFrom TEXT, TableName TEXT, RecordKey TEXT, RecordName TEXT, Action TEXT, RelatedTable TEXT, "
        "RelatedKey TEXT, RelatedName TEXT, Batch TEXT, Reverts TEXT, Summary TEXT, Details TEXT)"));
    return table;
}

const QStringList& historyIndexStatements()
{
    // Kept apart from indexStatements(), which covers only the ten tables.
    static const QStringList statements{
        QStringLiteral("CREATE INDEX QuorvaneHistory_Record ON QuorvaneHistory (TableName, RecordKey)"),
        QStringLiteral("CREATE INDEX QuorvaneHistory_Related ON QuorvaneHistory (RelatedTable, RelatedKey)"),
    };
    return statements;
}

const Table& protectionTable()
{
    // Parsed like the history table, and likewise absent from tables(), so table() and
    // tableNames() never name it.
    static const Table table = parsed(QStringLiteral(
        "CREATE TABLE QuorvaneProtection (ID_Protection INTEGER PRIMARY KEY, Version INTEGER, Algorithm TEXT, "
        "OpsLimit INTEGER, MemLimit INTEGER, Salt TEXT, KeyCheck TEXT)"));
    return table;
}

bool isPassword(const QString& table, const QString& column)
{
    // The pair must match on table and column, both without regard to case. A column of one of
    // these names in any other table is not a password.
    static const QList<QPair<QString, QString>> passwords{
        {QStringLiteral("Machines"), QStringLiteral("AdminPassword")},
        {QStringLiteral("Machines"), QStringLiteral("BUAdminPassword")},
        {QStringLiteral("Machines"), QStringLiteral("OtherAdminPassword")},
        {QStringLiteral("People"), QStringLiteral("Password")},
        {QStringLiteral("Email"), QStringLiteral("EmailLoginPW")},
        {QStringLiteral("Logins"), QStringLiteral("LoginPW")},
    };
    for (const auto& password : passwords) {
        if (password.first.compare(table, Qt::CaseInsensitive) == 0 &&
            password.second.compare(column, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

void createTables(Database& db)
{
    // A server's tables come with their indexes: its statements are made as one list.
    const QStringList statements = db.inventoryStatements();
    // Only the leading tableStatements().size() entries run here, ten of them; the rest are left
    // to createIndexes.
    for (const QString& statement : statements.mid(0, tableStatements().size()))
        db.execute(statement);
}

const QStringList& indexStatements()
{
    // Covers the link columns of MachinePeople, MachineSoftware and Email only.
    static const QStringList statements{
        QStringLiteral("CREATE INDEX MachinePeople_ID_Machine ON MachinePeople (ID_Machine)"),
        QStringLiteral("CREATE INDEX MachinePeople_ID_People ON MachinePeople (ID_People)"),
        QStringLiteral("CREATE INDEX MachineSoftware_ID_Machine ON MachineSoftware (ID_Machine)"),
        QStringLiteral("CREATE INDEX MachineSoftware_ID_Software ON MachineSoftware (ID_Software)"),
        QStringLiteral("CREATE INDEX Email_ID_People ON Email (ID_People)"),
    };
    return statements;
}

void createIndexes(Database& db)
{
    const QStringList statements = db.inventoryStatements();
    // Takes every entry after the ten table statements, whatever their number.
    for (const QString& statement : statements.mid(tableStatements().size()))
        db.execute(statement);
}

bool createInventory(Database& db)
{
    // Inside the caller's transaction the tables come and go with it.
    const bool own = !db.inTransaction();
    // If BEGIN fails, nothing was begun, so there is nothing to roll back.
    if (own) {
        db.execute(QStringLiteral("BEGIN IMMEDIATE"));
        if (db.error())
            return false;
    }
    for (const QString& statement : db.inventoryStatements()) {
        db.execute(statement);
        if (db.error()) {
            // Inside the caller's transaction nothing is rolled back here: the caller decides, and
            // the reason stays in the error state.
            if (!own)
                return false;
            // The rollback must not replace the reason with its own success.
            const int code = db.errorCode();
            const QString message = db.errorMessage();
            db.rollback();
            db.setError(code, message);
            return false;
        }
    }
    if (own)
        db.commit();
    // After its own commit, the result is whether the commit left an error. Inside the caller's
    // transaction every statement has passed by now, so the result is true.
    return !db.error();
}

} // namespace Schema
