// The Software window's controls and their layout.
#include "ui/winSoftware/winSoftware.h"

#include "toolkit/Controls.h"
#include "toolkit/ListBox.h"
#include "toolkit/ListFilter.h"
#include "toolkit/TextField.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace ui {

namespace {

// Right alignment puts the label against the field beside it. The label starts disabled together
// with the fields and is enabled through fieldLabels while a record is open.
QLabel* makeFieldLabel(const char* name, const QString& text, QWidget* field)
{
    auto* label = makeControl<QLabel>(name, text);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    labelFor(label, field);
    label->setEnabled(false);
    return label;
}

// The record is read-only while browsing, so each field starts disabled until New or Edit enables
// it.
TextField* makeField(const char* name)
{
    auto* field = makeControl<TextField>(name);
    field->setEnabled(false);
    return field;
}

} // namespace

// Each field is made before its label because makeFieldLabel hands the field to labelFor.
void winSoftware::buildControls()
{
    m_lbSoftwareList = makeControl<ListBox>("lbSoftwareList");
    m_lbSoftwareList->setAccessibleName(QStringLiteral("Software"));
    m_lbSoftwareList->setColumnsResizable(true);
    m_lblSoftwareSummary = makeControl<QLabel>("lblSoftwareSummary");
    m_pshDeleteSoftware = makeControl<QPushButton>("pshDeleteSoftware", QStringLiteral("&Delete Software"));
    m_pshEditSoftware = makeControl<QPushButton>("pshEditSoftware", QStringLiteral("&Edit Software"));
    m_pshNewSoftware = makeControl<QPushButton>("pshNewSoftware", QStringLiteral("&New Software"));
    m_pshSoftwareHistory = makeControl<QPushButton>("pshSoftwareHistory", QStringLiteral("&History"));
    // History starts off; enableHistoryButton, run on the list's change and shownRowsChanged
    // signals, decides later whether it can be pressed.
    m_pshSoftwareHistory->setEnabled(false);

    m_txtSoftwareID = makeField("txtSoftwareID");
    m_lblSoftwareID = makeFieldLabel("lblSoftwareID", QStringLiteral("Software ID:"), m_txtSoftwareID);
    m_txtSoftwareProduct = makeField("txtSoftwareProduct");
    m_lblSoftwareProduct = makeFieldLabel("lblSoftwareProduct", QStringLiteral("Product:"), m_txtSoftwareProduct);
    m_txtSoftwareSerialNum = makeField("txtSoftwareSerialNum");
    m_lblSoftwareSerialNum =
        makeFieldLabel("lblSoftwareSerialNum", QStringLiteral("Serial Number:"), m_txtSoftwareSerialNum);
    m_txtSoftwareVersion = makeField("txtSoftwareVersion");
    m_lblSoftwareVersion = makeFieldLabel("lblSoftwareVersion", QStringLiteral("Version:"), m_txtSoftwareVersion);
    m_txtSoftwareSeats = makeField("txtSoftwareSeats");
    m_lblSoftwareSeats = makeFieldLabel("lblSoftwareSeats", QStringLiteral("Seats:"), m_txtSoftwareSeats);
    m_txtSoftwareSeatsAvailable = makeField("txtSoftwareSeatsAvailable");
    m_lblSoftwareSeatsAvailable =
        makeFieldLabel("lblSoftwareSeatsAvailable", QStringLiteral("Seats Available:"), m_txtSoftwareSeatsAvailable);
    // Notes is a multi-line area rather than a TextField, but it starts disabled and gets its
    // label in the same way.
    m_txtNotes = makeControl<TextArea>("txtNotes", true);
    m_txtNotes->setEnabled(false);
    m_lblSoftwareNotes = makeFieldLabel("lblSoftwareNotes", QStringLiteral("Notes:"), m_txtNotes);
    // The notes area is taller than one line, so its label sits at the top rather than at the
    // vertical centre.
    m_lblSoftwareNotes->setAlignment(Qt::AlignRight | Qt::AlignTop);

    m_pshClear = makeControl<QPushButton>("pshClear", QStringLiteral("Clear &Fields"));
    m_pshCancel = makeControl<QPushButton>("pshCancel", QStringLiteral("&Cancel"));
    m_pshSave = makeControl<QPushButton>("pshSave", QStringLiteral("&Save"));
    // Clear, Cancel and Save act only on an open record. They start off, and isEditingRecord reads
    // Save's state to tell whether a record is open.
    for (QPushButton* button : {m_pshClear, m_pshCancel, m_pshSave})
        button->setEnabled(false);
    m_bvlClose = makeControl<QPushButton>("bvlClose", QStringLiteral("Cl&ose"));
    m_bvlQuit = makeControl<QPushButton>("bvlQuit", QStringLiteral("&Quit"));
    // Quit is made and connected like the others, but it stays disabled and hidden.
    m_bvlQuit->setEnabled(false);
    m_bvlQuit->setVisible(false);
}

void winSoftware::layOutControls()
{
    auto* listButtons = new QHBoxLayout;
    listButtons->addWidget(m_pshDeleteSoftware);
    // The stretch keeps Delete apart at the left, away from the buttons that open records.
    listButtons->addStretch();
    listButtons->addWidget(m_pshSoftwareHistory);
    listButtons->addWidget(m_pshEditSoftware);
    listButtons->addWidget(m_pshNewSoftware);

    // The seat counts are short numbers: their fields stay narrow.
    const int narrow = fontMetrics().horizontalAdvance(QStringLiteral("0000000000"));
    m_txtSoftwareSeats->setMaximumWidth(narrow);
    m_txtSoftwareSeatsAvailable->setMaximumWidth(narrow);
    // The cap is the width of ten zeros in the window's font, and the ID field gets the same cap.
    m_txtSoftwareID->setMaximumWidth(narrow);

    auto* record = new QGridLayout;
    record->addWidget(m_lblSoftwareID, 0, 0);
    // Giving an alignment keeps a capped field at its own width at the left of its cell, instead
    // of stretched across the column.
    record->addWidget(m_txtSoftwareID, 0, 1, Qt::AlignLeft);
    record->addWidget(m_lblSoftwareProduct, 0, 2);
    record->addWidget(m_txtSoftwareProduct, 0, 3);
    record->addWidget(m_lblSoftwareSerialNum, 1, 0);
    record->addWidget(m_txtSoftwareSerialNum, 1, 1);
    record->addWidget(m_lblSoftwareVersion, 1, 2);
    record->addWidget(m_txtSoftwareVersion, 1, 3);
    record->addWidget(m_lblSoftwareSeats, 2, 0);
    record->addWidget(m_txtSoftwareSeats, 2, 1, Qt::AlignLeft);
    record->addWidget(m_lblSoftwareSeatsAvailable, 2, 2);
    record->addWidget(m_txtSoftwareSeatsAvailable, 2, 3, Qt::AlignLeft);
    record->addWidget(m_lblSoftwareNotes, 3, 0);
    // Notes takes row 3 across columns 1 to 3, under both pairs of fields.
    record->addWidget(m_txtNotes, 3, 1, 1, 3);
    // Only the field columns stretch, with column 3 taking twice the spare width of column 1. The
    // notes row takes all the spare height of the grid.
    record->setColumnStretch(1, 1);
    record->setColumnStretch(3, 2);
    record->setRowStretch(3, 1);

    auto* recordButtons = new QHBoxLayout;
    recordButtons->addWidget(m_pshClear);
    recordButtons->addStretch();
    recordButtons->addWidget(m_pshCancel);
    recordButtons->addWidget(m_pshSave);
    auto* closeRow = new QHBoxLayout;
    closeRow->addWidget(m_bvlQuit);
    closeRow->addStretch();
    closeRow->addWidget(m_bvlClose);

    auto* layout = new QVBoxLayout(this);
    // The filter is handed the list and the text used in its totals. withList gives the layout
    // that holds the filter and the list together.
    auto* softwareFilter =
        new ListFilter(m_lbSoftwareList, QStringLiteral("edfSoftwareFilter"), QStringLiteral("Filter software"));
    softwareFilter->setTotalNames(QStringLiteral("product"), QStringLiteral("products"));
    ListFilter::addFindShortcut(this, {softwareFilter});
    // The list with its filter gets 3 parts of the spare height and the record grid gets 2.
    layout->addLayout(softwareFilter->withList(), 3);
    layout->addWidget(m_lblSoftwareSummary);
    layout->addLayout(listButtons);
    layout->addLayout(record, 2);
    layout->addLayout(recordButtons);
    layout->addLayout(closeRow);

    setTabOrder(softwareFilter->field(), m_lbSoftwareList);
    // The ID field is not in the chain because it stays disabled whether or not a record is open.
    setTabOrderChain({m_lbSoftwareList, m_pshDeleteSoftware, m_pshEditSoftware, m_pshNewSoftware, m_txtSoftwareProduct,
                      m_txtSoftwareSerialNum, m_txtSoftwareVersion, m_txtSoftwareSeats, m_txtSoftwareSeatsAvailable,
                      m_txtNotes, m_pshClear, m_pshCancel, m_pshSave, m_bvlClose});
    // History sits beside the list's other buttons.
    setTabOrder(m_pshDeleteSoftware, m_pshSoftwareHistory);
}

// lbSoftwareList_Open calls this right after it sets the headings.
void winSoftware::sizeListColumns()
{
    // Product names are long and the numbers short: Product takes whatever room the list has, the
    // key and the seat counts are as wide as their numbers or their heading, and Version and Serial
    // Number start at the usual width, for the user to widen at Product's cost.
    constexpr int productColumn = 1;
    // These are ID, Seats and Remaining in the heading order set by lbSoftwareList_Open.
    constexpr int numberColumns[] = {0, 4, 5};
    QHeaderView* header = m_lbSoftwareList->horizontalHeader();
    // Without this, the last column, Remaining, would stretch to fill the list and compete with
    // Product for the spare width.
    header->setStretchLastSection(false);
    header->setSectionResizeMode(productColumn, QHeaderView::Stretch);
    for (int column : numberColumns)
        header->setSectionResizeMode(column, QHeaderView::ResizeToContents);
}

} // namespace ui
