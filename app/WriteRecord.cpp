// Writing one record from a window: a new row when the window shows no key yet, else the row with
// its key. Machines and people are written this way.
#include "app/App.h"

#include "store/Database.h"
#include "store/DatabaseRecord.h"
#include "store/ResultSet.h"
#include "toolkit/Dialogs.h"

bool App::writeRecord(const QString& table, const QString& keyColumn, const QString& key,
                      const RecordColumns& columns, const QString& whenGone)
{
    Database& db = QuorvaneDB();
    if (key.isEmpty()) {
        DatabaseRecord record;
        for (const auto& [column, value] : columns)
            record.setColumn(column, value);
        db.insertRecord(table, record);
        if (db.error()) {
            DisplayDatabaseError(true);
            return false;
        }
        db.commit();
        Dialogs::current().showMessage(QStringLiteral("New Record Added"));
        return true;
    }

    auto rows = db.select(QStringLiteral("SELECT * FROM %1 WHERE %2=?").arg(quoteIdentifier(table),
                                                                         quoteIdentifier(keyColumn)),
                          {key});
    if (!rows) {
        DisplayDatabaseError(true);
        return false;
    }
    // A record that is gone is said to be gone, not reported as updated.
    if (rows->eof()) {
        Dialogs::current().showMessage(whenGone);
        return false;
    }
    rows->edit();
    for (const auto& [column, value] : columns)
        rows->setField(column, value);
    rows->update();
    if (db.error()) {
        DisplayDatabaseError(true);
        return false;
    }
    db.commit();
    Dialogs::current().showMessage(QStringLiteral("Record Updated"));
    return true;
}
