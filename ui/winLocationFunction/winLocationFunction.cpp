/*
 * Fills, clears and closes the Locations and Functions window. The constructor builds the controls
 * and then connects them. On open, the headings are set and both lookup lists are filled from the
 * open inventory. Each fill goes through fillLookupList, which leaves a list unchanged when its
 * select fails.
 */
#include "ui/winLocationFunction/winLocationFunction.h"

#include "inventory/Lists.h"
#include "store/ResultSet.h"
#include "toolkit/Controls.h"
#include "toolkit/Dialogs.h"
#include "toolkit/ListBox.h"
#include "toolkit/TextField.h"
#include "ui/Session.h"

#include <QLabel>
#include <QPushButton>

namespace ui {

namespace {

// Refills a lookup list; a failed select leaves the list as it was and says so.
void fillLookupList(ListBox& list, Lists::Lookup lookup, const QString& failure)
{
    // The result set is closed here once the list has been filled from it.
    auto rows = Lists::lookupEntries(app().QuorvaneDB(), lookup);
    if (!rows) {
        Dialogs::current().showMessage(failure);
        return;
    }
    app().PopulateListBox(list, rows.get());
    rows->close();
}

} // namespace

winLocationFunction::winLocationFunction()
{
    setObjectName(QStringLiteral("winLocationFunction"));
    setWindowTitle(QStringLiteral("Locations and Functions"));
    setWindowBoxes(true, true);
    // The window has a fixed size.
    setFixedWindowSize(800, 330);

    // The controls must exist before connectHandlers connects their signals.
    buildLayout();
    connectHandlers();
}

void winLocationFunction::connectHandlers()
{
    connect(m_lbLocationList, &ListBox::change, this, &winLocationFunction::lbLocationList_Change);
    connect(m_lbFunctionList, &ListBox::change, this, &winLocationFunction::lbFunctionList_Change);
    connect(m_pshSaveLocation, &QPushButton::clicked, this, &winLocationFunction::pshSaveLocation_Action);
    connect(m_pshSaveFunction, &QPushButton::clicked, this, &winLocationFunction::pshSaveFunction_Action);
    connect(m_pshDeleteLocation, &QPushButton::clicked, this, &winLocationFunction::pshDeleteLocation_Action);
    connect(m_pshDeleteFunction, &QPushButton::clicked, this, &winLocationFunction::pshDeleteFunction_Action);
    connect(m_pshClearLocation, &QPushButton::clicked, this, &winLocationFunction::pshClearLocation_Action);
    connect(m_pshClearFunction, &QPushButton::clicked, this, &winLocationFunction::pshClearFunction_Action);
    connect(m_pshRemoveHistory, &QPushButton::clicked, this, &winLocationFunction::pshRemoveHistory_Action);
    connect(m_bvlClose, &QPushButton::clicked, this, &winLocationFunction::bvlClose_Action);
    connect(m_edfLocation, &TextField::lostFocus, this, &winLocationFunction::edfLocation_LostFocus);
    connect(m_edfFunction, &TextField::lostFocus, this, &winLocationFunction::edfFunction_LostFocus);
}

void winLocationFunction::onOpen()
{
    lbLocationList_Open();
    lbFunctionList_Open();
    Event_Open();
}

void winLocationFunction::lbLocationList_Open()
{
    // Sets the single heading before the list is filled.
    m_lbLocationList->setHeadings(QStringLiteral("Locations"));
    UpdateLocationLists();
    UpdateFunctionLists();
    ClearLocationFunctionFields();
}

void winLocationFunction::lbFunctionList_Open()
{
    m_lbFunctionList->setHeadings(QStringLiteral("Functions"));
}

void winLocationFunction::Event_Open()
{
    UpdateLocationLists();
    UpdateFunctionLists();
}

void winLocationFunction::UpdateLocationLists()
{
    fillLookupList(*m_lbLocationList, Lists::Lookup::Location, QStringLiteral("No location records returned"));
}

void winLocationFunction::UpdateFunctionLists()
{
    fillLookupList(*m_lbFunctionList, Lists::Lookup::Function, QStringLiteral("No function records returned"));
}

// Both fields are cleared, so selecting in one list also empties the other half's field.
void winLocationFunction::ClearLocationFunctionFields()
{
    m_edfLocation->clear();
    m_edfFunction->clear();
}

void winLocationFunction::pshClearLocation_Action()
{
    m_edfLocation->clear();
}

void winLocationFunction::pshClearFunction_Action()
{
    m_edfFunction->clear();
}

void winLocationFunction::bvlClose_Action()
{
    close();
}

void winLocationFunction::edfLocation_LostFocus()
{
    m_edfLocation->setAlignLeft();
}

void winLocationFunction::edfFunction_LostFocus()
{
    m_edfFunction->setAlignLeft();
}

} // namespace ui
