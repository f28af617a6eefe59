// Writes the product on screen in the Software window: a new row when it has no key yet, else
// the row its key names.
#include "app/App.h"

#include "app/Windows.h"
#include "store/Database.h"
#include "store/PreparedStatement.h"
#include "toolkit/DebugLog.h"
#include "toolkit/TextField.h"
#include "ui/winSoftware/winSoftware.h"

bool App::SaveSoftwareRecord()
{
    ui::winSoftware& win = winSoftware();
    Database& db = QuorvaneDB();

    if (win.m_txtSoftwareID->text().isEmpty()) {
        // A new product starts with all its seats free, whatever the Seats Available field holds.
        // Each step is checked before the commit, which would otherwise replace a failed insert's
        // error with its own success.
        const auto insertFailed = [this, &db] {
            DebugLog::write(db.errorMessage());
            DisplayDatabaseError(true);
            return false;
        };
        db.execute(QStringLiteral("BEGIN TRANSACTION"));
        if (db.error())
            return insertFailed();
        PreparedStatement insert = db.prepare(QStringLiteral(
            "INSERT INTO Software (Product,Version,SerialNum,Seats,SeatsAvailable,Notes) VALUES (?,?,?,?,?,?);"));
        if (db.error())
            return insertFailed();
        insert.bind(0, win.m_txtSoftwareProduct->text());
        insert.bind(1, win.m_txtSoftwareVersion->text());
        insert.bind(2, win.m_txtSoftwareSerialNum->text());
        insert.bind(3, win.m_txtSoftwareSeats->text());
        insert.bind(4, win.m_txtSoftwareSeats->text());
        insert.bind(5, win.m_txtNotes->text());
        insert.execute();
        if (db.error())
            return insertFailed();
        db.commit();
        if (db.error())
            return insertFailed();
        return true;
    }

    // An edited product is written with the fields the user changed. Seats Available is written only
    // when the user typed a number: a seat taken by a drop while the product was open stays taken.
    const RecordColumns columns{
        fieldColumn("Product", win.m_txtSoftwareProduct),
        fieldColumn("Version", win.m_txtSoftwareVersion),
        fieldColumn("SerialNum", win.m_txtSoftwareSerialNum),
        fieldColumn("Seats", win.m_txtSoftwareSeats),
        fieldColumn("SeatsAvailable", win.m_txtSoftwareSeatsAvailable),
        fieldColumn("Notes", win.m_txtNotes),
    };
    return writeRecord(QStringLiteral("Software"), QStringLiteral("ID_Software"), win.m_txtSoftwareID->text(), columns,
                       QStringLiteral("This product is no longer in the database."),
                       QStringLiteral("This product was changed by someone else since you loaded it."));
}
