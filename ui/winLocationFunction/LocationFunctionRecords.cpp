// Selecting, saving and deleting entries of the two lookup lists. Both halves work alike; a
// LookupHalf names what differs between them.
#include "ui/winLocationFunction/winLocationFunction.h"

#include "inventory/Links.h"
#include "inventory/Lists.h"
#include "store/Database.h"
#include "store/ResultSet.h"
#include "toolkit/DebugLog.h"
#include "toolkit/Dialogs.h"
#include "toolkit/ListBox.h"
#include "toolkit/TextField.h"
#include "ui/Session.h"

namespace ui {

struct LookupHalf
{
    ListBox* list;
    TextField* field;
    QString kind; // the word the delete confirmation asks about
    Lists::Lookup lookup;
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
    auto rows = Lists::lookupEntry(app().QuorvaneDB(), half.lookup, half.list->cell(row, 0));
    if (!rows) {
        app().DisplayDatabaseError(true);
        return;
    }
    if (!rows->eof())
        half.field->setText(rows->field(Lists::lookupColumn(half.lookup)));
    rows->close();
}

// Inserts the field's text as a new entry. A failure is logged and shown, and rolled back.
bool insertEntry(const LookupHalf& half)
{
    Database& db = app().QuorvaneDB();
    if (!Links::addLookupEntry(db, half.lookup, half.field->text())) {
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
    if (!Links::deleteLookupEntry(app().QuorvaneDB(), half.lookup, half.list->cell(row, 0))) {
        app().DisplayDatabaseError(true);
        return false;
    }
    return true;
}

} // namespace

// An entry stored as NULL by an earlier version shows as an empty row, and is found as one.
LookupHalf winLocationFunction::locationHalf() const
{
    return {m_lbLocationList, m_edfLocation, QStringLiteral("Location"), Lists::Lookup::Location};
}

LookupHalf winLocationFunction::functionHalf() const
{
    return {m_lbFunctionList, m_edfFunction, QStringLiteral("Function"), Lists::Lookup::Function};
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
