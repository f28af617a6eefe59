// Writes the product on screen in the Software window: a new row when it has no key yet, else
// the row its key names.
#include "app/App.h"

#include "app/Windows.h"
#include "store/Database.h"
#include "store/PreparedStatement.h"
#include "store/ResultSet.h"
#include "toolkit/DebugLog.h"
#include "toolkit/Dialogs.h"
#include "toolkit/TextField.h"
#include "ui/winSoftware/winSoftware.h"

namespace {

// Shows a failure and rolls it back; false, for the caller to return.
bool failed(App& app)
{
    app.DisplayDatabaseError(true);
    return false;
}

} // namespace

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
            return failed(*this);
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

    auto rows = db.select(QStringLiteral("SELECT * FROM Software WHERE ID_Software= ?"), {win.m_txtSoftwareID->text()});
    if (!rows)
        return failed(*this);
    if (rows->eof()) {
        // Deleted since it was loaded: writing nothing, and keeping what was typed, is all that is
        // left to do.
        Dialogs::current().showMessage(QStringLiteral("This product no longer exists."));
        return false;
    }
    rows->edit();
    if (db.error())
        return failed(*this);
    rows->setField(QStringLiteral("Product"), win.m_txtSoftwareProduct->text());
    rows->setField(QStringLiteral("Version"), win.m_txtSoftwareVersion->text());
    rows->setField(QStringLiteral("SerialNum"), win.m_txtSoftwareSerialNum->text());
    rows->setField(QStringLiteral("Seats"), win.m_txtSoftwareSeats->text());
    rows->setField(QStringLiteral("SeatsAvailable"), win.m_txtSoftwareSeatsAvailable->text());
    rows->setField(QStringLiteral("Notes"), win.m_txtNotes->text());
    if (db.error())
        return failed(*this);
    rows->update();
    if (db.error())
        return failed(*this);
    rows->close();
    // One statement wrote the row, so no transaction was begun and the commit changes nothing.
    db.commit();
    if (db.error())
        return failed(*this);
    Dialogs::current().showMessage(QStringLiteral("Record Updated"));
    return true;
}
