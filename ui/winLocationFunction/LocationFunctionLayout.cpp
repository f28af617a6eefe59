// The Locations and Functions window's controls and their layout.
#include "ui/winLocationFunction/winLocationFunction.h"

#include "toolkit/Controls.h"
#include "toolkit/ListBox.h"
#include "toolkit/ListFilter.h"
#include "toolkit/TextField.h"
#include "ui/ExportShownRows.h"

#include <QDate>
#include <QDateEdit>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace ui {

namespace {

// A named plain black rule one pixel wide: the vertical one parts the two halves, the horizontal
// one sets off the bottom row.
QFrame* makeLine(const char* name, QFrame::Shape shape)
{
    auto* line = makeControl<QFrame>(name);
    line->setFrameShape(shape);
    line->setFrameShadow(QFrame::Plain);
    line->setLineWidth(1);
    line->setStyleSheet(QStringLiteral("color: black;"));
    return line;
}

// One half of the window: Delete and Save above the field, Clear beside it, the list below.
QVBoxLayout* makeHalf(QPushButton* remove, QPushButton* save, QLabel* label, TextField* field, QPushButton* clear,
                      ListFilter* filter)
{
    // The stretch keeps Delete and Save together at the left.
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(remove);
    buttons->addWidget(save);
    buttons->addStretch();
    auto* entry = new QHBoxLayout;
    // The label sits right-aligned against the field, and labelFor links it to the field it names.
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    labelFor(label, field);
    entry->addWidget(label);
    // The field takes the spare width (stretch 1), while Clear keeps its own size.
    entry->addWidget(field, 1);
    entry->addWidget(clear);
    auto* half = new QVBoxLayout;
    half->addLayout(buttons);
    half->addLayout(entry);
    // The filter's layout with its list takes all the half's spare height.
    half->addLayout(filter->withList(), 1);
    return half;
}
} // namespace

// Both halves are built alike by makeHalf. Each mnemonic differs across the window: D and U for
// Delete, S and F for Save, C and r for Clear, H for history, o for Close.
void winLocationFunction::buildLayout()
{

    m_pshDeleteLocation = makeControl<QPushButton>("pshDeleteLocation", QStringLiteral("&Delete Location"));
    m_pshSaveLocation = makeControl<QPushButton>("pshSaveLocation", QStringLiteral("&Save Location"));
    m_txtLocation = makeControl<QLabel>("txtLocation", QStringLiteral("Location:"));
    m_edfLocation = makeControl<TextField>("edfLocation");
    m_pshClearLocation = makeControl<QPushButton>("pshClearLocation", QStringLiteral("&Clear"));
    m_lbLocationList = makeControl<ListBox>("lbLocationList");
    // Gives the list an export of the rows it shows, titled Locations.
    addExportShownRows(*m_lbLocationList, QStringLiteral("Locations"));
    m_lbLocationList->setAccessibleName(QStringLiteral("Locations"));
    m_pshDeleteFunction = makeControl<QPushButton>("pshDeleteFunction", QStringLiteral("Delete F&unction"));
    m_pshSaveFunction = makeControl<QPushButton>("pshSaveFunction", QStringLiteral("Save &Function"));
    m_txtFunction = makeControl<QLabel>("txtFunction", QStringLiteral("Function:"));
    m_edfFunction = makeControl<TextField>("edfFunction");
    m_pshClearFunction = makeControl<QPushButton>("pshClearFunction", QStringLiteral("Clea&r"));
    m_lbFunctionList = makeControl<ListBox>("lbFunctionList");
    addExportShownRows(*m_lbFunctionList, QStringLiteral("Functions"));
    m_lbFunctionList->setAccessibleName(QStringLiteral("Functions"));
    m_pshRemoveHistory = makeControl<QPushButton>("pshRemoveHistory", QStringLiteral("Remove &History Before..."));
    m_dteHistoryBefore = makeControl<QDateEdit>("dteHistoryBefore");
    m_dteHistoryBefore->setCalendarPopup(true);
    m_dteHistoryBefore->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    // The cut-off date starts a year before today.
    m_dteHistoryBefore->setDate(QDate::currentDate().addYears(-1));
    m_dteHistoryBefore->setAccessibleName(QStringLiteral("Remove history before"));
    // The date is typed into the field inside it, which goes by the same name.
    if (auto* field = m_dteHistoryBefore->findChild<QLineEdit*>())
        field->setAccessibleName(m_dteHistoryBefore->accessibleName());
    m_bvlClose = makeControl<QPushButton>("bvlClose", QStringLiteral("Cl&ose"));
    // Both Clear buttons show the same caption, so their accessible names tell them apart.
    m_pshClearLocation->setAccessibleName(QStringLiteral("Clear Location"));
    m_pshClearFunction->setAccessibleName(QStringLiteral("Clear Function"));

    auto* locationFilter =
        new ListFilter(m_lbLocationList, QStringLiteral("edfLocationFilter"), QStringLiteral("Filter locations"));
    auto* functionFilter =
        new ListFilter(m_lbFunctionList, QStringLiteral("edfFunctionFilter"), QStringLiteral("Filter functions"));
    // One find shortcut serves both filters.
    ListFilter::addFindShortcut(this, {locationFilter, functionFilter});
    auto* halves = new QHBoxLayout;
    // Each half has stretch 1, so the two share the width equally.
    halves->addLayout(makeHalf(m_pshDeleteLocation, m_pshSaveLocation, m_txtLocation, m_edfLocation, m_pshClearLocation,
                               locationFilter),
                      1);
    halves->addWidget(makeLine("Line2", QFrame::VLine));
    halves->addLayout(makeHalf(m_pshDeleteFunction, m_pshSaveFunction, m_txtFunction, m_edfFunction, m_pshClearFunction,
                               functionFilter),
                      1);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(m_pshRemoveHistory);
    bottom->addWidget(m_dteHistoryBefore);
    bottom->addStretch();
    bottom->addWidget(m_bvlClose);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(halves, 1);
    layout->addWidget(makeLine("Line1", QFrame::HLine));
    layout->addLayout(bottom);

    // The filter fields are left out of the chain and are placed after it.
    setTabOrderChain({m_pshDeleteLocation, m_pshSaveLocation, m_edfLocation, m_pshClearLocation, m_lbLocationList,
                      m_pshDeleteFunction, m_pshSaveFunction, m_edfFunction, m_pshClearFunction, m_lbFunctionList,
                      m_pshRemoveHistory, m_dteHistoryBefore, m_bvlClose});

    // Each filter comes just before its list.
    setTabOrder(m_pshClearLocation, locationFilter->field());
    setTabOrder(locationFilter->field(), m_lbLocationList);
    setTabOrder(m_pshClearFunction, functionFilter->field());
    setTabOrder(functionFilter->field(), m_lbFunctionList);
}

} // namespace ui
