/*
 * The Software window: the constructor builds the controls, lays them out and connects them, and
 * onOpen sets the list's headings and fills it. UpdateSoftwareList reads every product into the
 * list and fills m_licences with each product's seats against its installations. licenceMark reads
 * m_licences to draw a warning on a product's Remaining cell. After a seat change,
 * updateProductRow refreshes a single row and falls back to a full refill. New and Edit enable the
 * record fields and Save, and Save's enabled state is what isEditingRecord reports.
 */
#include "ui/winSoftware/winSoftware.h"

#include "inventory/Lists.h"
#include "store/Database.h"
#include "store/ResultSet.h"
#include "toolkit/Controls.h"
#include "toolkit/ListBox.h"
#include "toolkit/TextField.h"
#include "ui/DragKinds.h"
#include "ui/ExportShownRows.h"
#include "ui/RecordFields.h"
#include "ui/Session.h"
#include "ui/winMachines/winMachines.h"

#include <QCoreApplication>
#include <QLabel>
#include <QPushButton>
#include <QShortcut>
#include <QStyle>

namespace ui {

// The order matters: layOutControls and connectHandlers use the control pointers that
// buildControls sets.
winSoftware::winSoftware()
{
    setObjectName(QStringLiteral("winSoftware"));
    setWindowTitle(QStringLiteral("Software"));
    setWindowBoxes(true, true);
    setFixedWindowSize(760, 640);

    buildControls();
    layOutControls();
    connectHandlers();
}

void winSoftware::connectHandlers()
{
    // A drag carries whatever lbSoftwareList_DragRow returns for the row, tagged with the product
    // drag kind.
    m_lbSoftwareList->setDragRowHandler([this](int row) { return lbSoftwareList_DragRow(row); }, DragKinds::product());
    // Installing comes first in the list's menu: it is what the keyboard's menu is for.
    winMachines::offerDropFromKeyboard(*m_lbSoftwareList, winMachines::LinkList::Software);
    addExportShownRows(*m_lbSoftwareList, QStringLiteral("Software"));
    // The list asks licenceMark for every cell and role, so the warning marks follow m_licences
    // whenever the view repaints.
    m_lbSoftwareList->setCellDecorator(
        [this](int row, int column, int role) { return licenceMark(row, column, role); });
    // Escape presses Cancel; a disabled Cancel ignores it, so there is nothing to cancel then.
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(escape, &QShortcut::activated, m_pshCancel, &QPushButton::click);

    // A change of selection reloads the fields through lbSoftwareList_Change. Both a selection
    // change and a change of the rows shown by the filter re-check whether History can be pressed.
    connect(m_lbSoftwareList, &ListBox::change, this, &winSoftware::lbSoftwareList_Change);
    for (auto signal : {&ListBox::change, &ListBox::shownRowsChanged})
        connect(m_lbSoftwareList, signal, this,
                [this] { enableHistoryButton(*m_pshSoftwareHistory, *m_lbSoftwareList); });
    connect(m_pshSoftwareHistory, &QPushButton::clicked, this, &winSoftware::pshSoftwareHistory_Action);
    connect(m_pshNewSoftware, &QPushButton::clicked, this, &winSoftware::pshNewSoftware_Action);
    connect(m_pshEditSoftware, &QPushButton::clicked, this, &winSoftware::pshEditSoftware_Action);
    connect(m_pshDeleteSoftware, &QPushButton::clicked, this, &winSoftware::pshDeleteSoftware_Action);
    connect(m_pshSave, &QPushButton::clicked, this, &winSoftware::pshSave_Action);
    connect(m_pshCancel, &QPushButton::clicked, this, &winSoftware::pshCancel_Action);
    connect(m_pshClear, &QPushButton::clicked, this, &winSoftware::pshClear_Action);
    connect(m_bvlClose, &QPushButton::clicked, this, &winSoftware::bvlClose_Action);
    connect(m_bvlQuit, &QPushButton::clicked, this, &winSoftware::bvlQuit_Action);
    // Each lost-focus handler only sets its field's alignment back to left.
    connect(m_txtSoftwareID, &TextField::lostFocus, this, &winSoftware::txtSoftwareID_LostFocus);
    connect(m_txtSoftwareProduct, &TextField::lostFocus, this, &winSoftware::txtSoftwareProduct_LostFocus);
    connect(m_txtSoftwareSerialNum, &TextField::lostFocus, this, &winSoftware::txtSoftwareSerialNum_LostFocus);
    connect(m_txtSoftwareVersion, &TextField::lostFocus, this, &winSoftware::txtSoftwareVersion_LostFocus);
    connect(m_txtSoftwareSeats, &TextField::lostFocus, this, &winSoftware::txtSoftwareSeats_LostFocus);
    connect(m_txtSoftwareSeatsAvailable, &TextField::lostFocus, this,
            &winSoftware::txtSoftwareSeatsAvailable_LostFocus);
    connect(m_txtNotes, &TextArea::lostFocus, this, &winSoftware::txtNotes_LostFocus);
}

// Headings and column sizes come first, so the rows that Event_Open loads land in columns that
// already exist.
void winSoftware::onOpen()
{
    lbSoftwareList_Open();
    Event_Open();
}

void winSoftware::lbSoftwareList_Open()
{
    // The six tab-separated headings fix the column numbers: Product is 1 and Remaining is 5, as
    // sizeListColumns, licenceMark and updateProductRow expect.
    m_lbSoftwareList->setHeadings(QStringLiteral("ID\tProduct\tVersion\tSerial Number\tSeats\tRemaining"));
    sizeListColumns();
    // The column Lists::software reads after the shown ones.
    m_lbSoftwareList->setSearchedColumns({QStringLiteral("Notes")});
}

void winSoftware::Event_Open()
{
    // Each time the window opens it is moved back to this position.
    setLeftTop(100, 60);
    UpdateSoftwareList();
}

void winSoftware::UpdateSoftwareList()
{
    // A select that fails leaves the list as it was, without a message.
    auto rows = Lists::software(app().QuorvaneDB());
    if (!rows)
        return;
    // The rows are copied into the list before the result set is closed.
    app().PopulateListBox(*m_lbSoftwareList, rows.get());
    rows->close();

    // Installations are counted for all products in one statement; a count that fails leaves the list
    // unmarked rather than marked wrongly.
    std::optional<QHash<QString, Licences::Product>> licences = Licences::productsByKey(app().QuorvaneDB());
    // A count that failed leaves m_licences empty, so licenceMark finds no product and the summary
    // reports zero over-installed.
    m_licences = licences ? std::move(*licences) : QHash<QString, Licences::Product>{};
    // For example, three listed products with two flagged give the summary 3 and 2.
    qint64 overInstalled = 0;
    for (const Licences::Product& product : std::as_const(m_licences))
        overInstalled += product.flagged() ? 1 : 0;
    m_lblSoftwareSummary->setText(Licences::summary(m_lbSoftwareList->rowCount(), overInstalled));
    // The repaint is needed because the icons come from m_licences, and they can change even where
    // no cell text changed.
    m_lbSoftwareList->viewport()->update();
}

// Only the Remaining cell of a product that is in m_licences and has problems gets anything, and
// then only an icon for the decoration role and the problems text for the tool tip. Every other
// cell and role gets an empty QVariant.
QVariant winSoftware::licenceMark(int row, int column, int role) const
{
    constexpr int remainingColumn = 5;
    if (column != remainingColumn)
        return {};
    const auto found = m_licences.constFind(m_lbSoftwareList->cell(row, 0));
    if (found == m_licences.constEnd())
        return {};
    const QString problems = found->problems();
    if (problems.isEmpty())
        return {};
    if (role == Qt::DecorationRole)
        return style()->standardIcon(QStyle::SP_MessageBoxWarning);
    if (role == Qt::ToolTipRole)
        return problems;
    return {};
}

void winSoftware::UpdateAfterSeatChange(const QString& productKey)
{
    // An empty key, or a row that cannot be refreshed alone, leads to a full refill.
    if (productKey.isEmpty() || !updateProductRow(productKey))
        UpdateSoftwareList();
    const QString shown = m_txtSoftwareID->text();
    const bool editing = m_pshSave->isEnabled();
    // The record is reloaded only when it is read-only and shows a product that the change may
    // have touched. With key 7 and record 7 it reloads; with record 9 it returns.
    if (editing || shown.isEmpty() || (!productKey.isEmpty() && productKey != shown))
        return;
    // Clearing first means a product deleted meanwhile leaves empty fields, because loadProduct
    // then writes nothing.
    ClearSoftwareTextFields();
    loadProduct(shown);
}

bool winSoftware::updateProductRow(const QString& key)
{
    // A seat change touches one product: its row and the summary are brought up to date without
    // reading and counting every product again. Without a row for it, or when it cannot be read, the
    // caller refills the list.
    int row = -1;
    // The search is a linear scan of column 0 that stops at the first match.
    for (int i = 0; i < m_lbSoftwareList->rowCount() && row < 0; ++i)
        if (m_lbSoftwareList->cell(i, 0) == key)
            row = i;
    if (row < 0)
        return false;
    const std::optional<std::optional<Licences::Product>> found = Licences::product(app().QuorvaneDB(), key);
    // An empty outer optional means the read failed, and an empty inner one means there is no such
    // product. Either way the caller refills the whole list.
    if (!found || !*found)
        return false;
    const Licences::Product& product = **found;
    // The cells follow the heading order: ID, Product, Version, Serial Number, Seats, Remaining.
    const QStringList cells{product.key,       product.product, product.version,
                            product.serialNum, product.seats,   product.seatsAvailable};
    for (int column = 0; column < cells.size(); ++column)
        if (m_lbSoftwareList->cell(row, column) != cells.at(column))
            m_lbSoftwareList->setCell(row, column, cells.at(column));
    // This replaces the product's old entry. The over-installed count is then counted again over
    // the whole hash rather than adjusted by one.
    m_licences.insert(key, product);
    qint64 overInstalled = 0;
    for (const Licences::Product& each : std::as_const(m_licences))
        overInstalled += each.flagged() ? 1 : 0;
    m_lblSoftwareSummary->setText(Licences::summary(m_lbSoftwareList->rowCount(), overInstalled));
    m_lbSoftwareList->viewport()->update();
    return true;
}

void winSoftware::ClearSoftwareTextFields()
{
    m_txtSoftwareID->clear();
    m_txtSoftwareProduct->clear();
    m_txtSoftwareSerialNum->clear();
    m_txtSoftwareVersion->clear();
    m_txtSoftwareSeats->clear();
    m_txtSoftwareSeatsAvailable->clear();
    m_txtNotes->clear();
}

void winSoftware::SoftwareFieldsButtonsEnabled()
{
    // The key is the database's to give; it is never typed.
    m_txtSoftwareID->setEnabled(false);
    for (QWidget* field : editableFields())
        field->setEnabled(true);
    for (QPushButton* button : {m_pshClear, m_pshCancel, m_pshSave})
        button->setEnabled(true);
    // Close is off while a record is open, so the user leaves the record through Save or Cancel.
    m_bvlClose->setEnabled(false);
    for (QLabel* label : fieldLabels())
        label->setEnabled(true);
}

void winSoftware::SoftwareFieldsButtonsDisabled()
{
    // This mirrors SoftwareFieldsButtonsEnabled, with Close turned back on.
    m_txtSoftwareID->setEnabled(false);
    for (QWidget* field : editableFields())
        field->setEnabled(false);
    for (QPushButton* button : {m_pshClear, m_pshCancel, m_pshSave})
        button->setEnabled(false);
    m_bvlClose->setEnabled(true);
    for (QLabel* label : fieldLabels())
        label->setEnabled(false);
}

QList<QWidget*> winSoftware::editableFields() const
{
    // The ID field is left out, so both the enable and the disable methods leave it disabled.
    return {m_txtSoftwareProduct, m_txtSoftwareSerialNum,      m_txtSoftwareVersion,
            m_txtSoftwareSeats,   m_txtSoftwareSeatsAvailable, m_txtNotes};
}

QList<QLabel*> winSoftware::fieldLabels() const
{
    // This list is in the same order as editableFields. The ID label is left out and keeps the
    // disabled state it was made with.
    return {m_lblSoftwareProduct, m_lblSoftwareSerialNum,      m_lblSoftwareVersion,
            m_lblSoftwareSeats,   m_lblSoftwareSeatsAvailable, m_lblSoftwareNotes};
}

void winSoftware::bvlClose_Action()
{
    close();
}

// Save is enabled exactly while a record is being edited or entered.
bool winSoftware::isEditingRecord() const
{
    return m_pshSave->isEnabled();
}

// The product with its version, as a user tells two editions of one product apart.
QString winSoftware::editedRecordName() const
{
    // The final trim removes the space left by an empty part: Product "Office" and an empty
    // Version give "Office".
    return QStringList{m_txtSoftwareProduct->text().trimmed(), m_txtSoftwareVersion->text().trimmed()}
        .join(QLatin1Char(' '))
        .trimmed();
}

bool winSoftware::saveEditedRecord()
{
    // Only a successful save calls SoftwareFieldsButtonsDisabled, so Save turns off only then.
    pshSave_Action();
    // A save that fails keeps the window editing, with everything typed.
    return !isEditingRecord();
}

void winSoftware::bvlQuit_Action()
{
    // This ends the application's event loop, not just this window.
    QCoreApplication::quit();
}

void winSoftware::txtSoftwareID_LostFocus()
{
    // Leaving the field turns it left-aligned again.
    m_txtSoftwareID->setAlignLeft();
}

void winSoftware::txtSoftwareProduct_LostFocus()
{
    m_txtSoftwareProduct->setAlignLeft();
}

void winSoftware::txtSoftwareSerialNum_LostFocus()
{
    m_txtSoftwareSerialNum->setAlignLeft();
}

void winSoftware::txtSoftwareVersion_LostFocus()
{
    m_txtSoftwareVersion->setAlignLeft();
}

void winSoftware::txtSoftwareSeats_LostFocus()
{
    m_txtSoftwareSeats->setAlignLeft();
}

void winSoftware::txtSoftwareSeatsAvailable_LostFocus()
{
    m_txtSoftwareSeatsAvailable->setAlignLeft();
}

void winSoftware::txtNotes_LostFocus()
{
    m_txtNotes->setAlignLeft();
}

} // namespace ui
