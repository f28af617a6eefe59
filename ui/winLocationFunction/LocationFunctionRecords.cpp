// Selecting, saving and deleting entries of the two lookup lists. Both halves work alike; a
// LookupHalf names what differs between them.
#include "ui/winLocationFunction/winLocationFunction.h"

#include "app/App.h"
#include "store/Database.h"
#include "store/PreparedStatement.h"
#include "store/ResultSet.h"
#include "toolkit/DebugLog.h"
#include "toolkit/Dialogs.h"
#include "toolkit/ListBox.h"
#include "toolkit/TextField.h"

namespace ui {

struct LookupHalf
{
    ListBox* list;
    TextField* field;
    QString kind;   // the word the delete confirmation asks about
    QString column; // the column that holds the entry's text
    QString selectSql;
    QString insertSql;
    QString deleteSql;
};

namespace {

// Loads the selected entry's text into the field. Entries are found by their text, bound as a
// value, so any text (quotes included) selects its own rows.
void loadSelected(const LookupHalf& half)
{
    const int row = half.list->selectedRow();
    if (row < 0) {
        Dialogs::current().showMessage(QStringLiteral("No row selected"));
        return;
    }
    Database& db = app().QuorvaneDB();
    auto rows = db.select(half.selectSql, {half.list->cell(row, 0)});
    if (!rows) {
        app().DisplayDatabaseError(true);
        return;
    }
    if (!rows->eof())
        half.field->setText(rows->field(half.column));
    rows->close();
}

// Inserts the field's text as a new entry. A failure is logged and shown, and rolled back.
bool insertEntry(const LookupHalf& half)
{
    Database& db = app().QuorvaneDB();
    db.execute(QStringLiteral("BEGIN TRANSACTION"));
    if (!db.error()) {
        PreparedStatement insert = db.prepare(half.insertSql);
        insert.bind(0, half.field->text());
        insert.execute();
    }
    if (!db.error())
        db.commit();
    if (db.error()) {
        DebugLog::write(db.errorMessage());
        app().DisplayDatabaseError(true);
        return false;
    }
    return true;
}

// Deletes every row holding the selected entry's text. Returns whether anything was deleted.
bool deleteSelected(const LookupHalf& half)
{
    const int row = half.list->selectedRow();
    if (row < 0) {
        Dialogs::current().showMessage(QStringLiteral("No row selected"));
        return false;
    }
    if (!app().ConfirmDelete(half.kind))
        return false;
    Database& db = app().QuorvaneDB();
    db.execute(QStringLiteral("begin transaction"));
    if (!db.error())
        db.execute(half.deleteSql, {half.list->cell(row, 0)});
    if (!db.error())
        db.commit();
    if (db.error()) {
        app().DisplayDatabaseError(true);
        return false;
    }
    return true;
}

} // namespace

// An entry stored as NULL by an earlier version shows as an empty row, and is found as one.
LookupHalf winLocationFunction::locationHalf() const
{
    return {m_lbLocationList,
            m_edfLocation,
            QStringLiteral("Location"),
            QStringLiteral("Location"),
            QStringLiteral("SELECT * FROM MachineLocations WHERE ifnull(Location,'')= ?"),
            QStringLiteral("INSERT INTO MachineLocations (Location) VALUES (?);"),
            QStringLiteral("DELETE FROM MachineLocations WHERE ifnull(Location,'') = ?")};
}

LookupHalf winLocationFunction::functionHalf() const
{
    return {m_lbFunctionList,
            m_edfFunction,
            QStringLiteral("Function"),
            QStringLiteral("Function"),
            QStringLiteral("SELECT * FROM MachineFunctions WHERE ifnull(Function,'')= ?"),
            QStringLiteral("INSERT INTO MachineFunctions (Function) VALUES (?);"),
            QStringLiteral("DELETE FROM MachineFunctions WHERE ifnull(Function,'') = ?")};
}

void winLocationFunction::lbLocationList_Change()
{
    ClearLocationFunctionFields();
    loadSelected(locationHalf());
}

void winLocationFunction::lbFunctionList_Change()
{
    ClearLocationFunctionFields();
    loadSelected(functionHalf());
}

bool winLocationFunction::SaveLocationRecord()
{
    return insertEntry(locationHalf());
}

bool winLocationFunction::SaveFunctionRecord()
{
    if (!insertEntry(functionHalf()))
        return false;
    UpdateFunctionLists();
    Dialogs::current().showMessage(QStringLiteral("New Record Added"));
    return true;
}

// A failed save keeps what was typed in the field, so that nothing is lost.
void winLocationFunction::pshSaveLocation_Action()
{
    if (!SaveLocationRecord())
        return;
    UpdateLocationLists();
    ClearLocationFunctionFields();
}

void winLocationFunction::pshSaveFunction_Action()
{
    if (!SaveFunctionRecord())
        return;
    // The save refilled the function list already.
    ClearLocationFunctionFields();
}

void winLocationFunction::pshDeleteLocation_Action()
{
    if (deleteSelected(locationHalf()))
        UpdateLocationLists();
}

void winLocationFunction::pshDeleteFunction_Action()
{
    if (deleteSelected(functionHalf()))
        UpdateFunctionLists();
}

} // namespace ui
