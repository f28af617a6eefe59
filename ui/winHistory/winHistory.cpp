// The History window's controls, their layout and their wiring.
#include "ui/winHistory/winHistory.h"

#include "toolkit/Controls.h"
#include "toolkit/ListBox.h"
#include "toolkit/ListFilter.h"
#include "ui/ExportShownRows.h"

#include <QCheckBox>
#include <QDate>
#include <QDateEdit>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QShortcut>
#include <QVBoxLayout>

ui::winHistory& winHistory()
{
    return accessWindow<ui::winHistory>();
}

namespace ui {

// The order matters: layOutControls places and tab-chains the controls that buildControls makes,
// and connectHandlers wires those same controls.
winHistory::winHistory()
{
    setObjectName(QStringLiteral("winHistory"));
    setWindowTitle(QStringLiteral("History"));
    setWindowBoxes(true, true);
    resize(900, 640);

    buildControls();
    layOutControls();
    connectHandlers();
}

void winHistory::buildControls()
{
    m_lbHistoryList = makeControl<ListBox>("lbHistoryList");
    m_lbHistoryList->setAccessibleName(QStringLiteral("History"));
    m_lbHistoryList->setColumnsResizable(true);
    addExportShownRows(*m_lbHistoryList, QStringLiteral("History"));

    // Both date boxes start at today's date but disabled. A date only becomes editable when its
    // check box is ticked, through the shared handler in connectHandlers.
    const QDate today = QDate::currentDate();
    m_chkHistorySince = makeControl<QCheckBox>("chkHistorySince", QStringLiteral("&Since:"));
    m_dteHistorySince = makeControl<QDateEdit>("dteHistorySince", today);
    m_chkHistoryUntil = makeControl<QCheckBox>("chkHistoryUntil", QStringLiteral("&Until:"));
    m_dteHistoryUntil = makeControl<QDateEdit>("dteHistoryUntil", today);
    for (QDateEdit* date : {m_dteHistorySince, m_dteHistoryUntil}) {
        date->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
        date->setCalendarPopup(true);
        date->setEnabled(false);
    }
    // Each date is read under its check box's words, which say what it bounds.
    m_dteHistorySince->setAccessibleName(QStringLiteral("Since date"));
    m_dteHistoryUntil->setAccessibleName(QStringLiteral("Until date"));

    m_txtHistoryDetails = makeControl<QPlainTextEdit>("txtHistoryDetails");
    m_txtHistoryDetails->setReadOnly(true);
    m_txtHistoryDetails->setLineWrapMode(QPlainTextEdit::NoWrap);
    // With a fixed-width font and no wrapping, every character takes the same width and long lines
    // scroll sideways instead of breaking.
    m_txtHistoryDetails->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    m_lblHistoryDetails = makeControl<QLabel>("lblHistoryDetails", QStringLiteral("&Details:"));
    labelFor(m_lblHistoryDetails, m_txtHistoryDetails);

    m_pshRevertChange = makeControl<QPushButton>("pshRevertChange", QStringLiteral("&Revert This Change"));
    // Revert starts disabled because no entry is selected when the window is built.
    m_pshRevertChange->setEnabled(false);
    m_bvlClose = makeControl<QPushButton>("bvlClose", QStringLiteral("Cl&ose"));
}

void winHistory::layOutControls()
{
    // The filter is made here, not in buildControls, because the list enters the window only
    // through the filter's withList() layout and is never added on its own.
    m_filter = new ListFilter(m_lbHistoryList, QStringLiteral("edfHistoryFilter"), QStringLiteral("Filter history"));
    m_filter->setTotalNames(QStringLiteral("change"), QStringLiteral("changes"));
    ListFilter::addFindShortcut(this, {m_filter});

    auto* dates = new QHBoxLayout;
    dates->addWidget(m_chkHistorySince);
    dates->addWidget(m_dteHistorySince);
    // The gap between the two date pairs is the width of "MM" in the window's font, so it grows
    // and shrinks with the font size.
    dates->addSpacing(fontMetrics().horizontalAdvance(QStringLiteral("MM")));
    dates->addWidget(m_chkHistoryUntil);
    dates->addWidget(m_dteHistoryUntil);
    dates->addStretch();

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_pshRevertChange);
    buttons->addStretch();
    buttons->addWidget(m_bvlClose);

    auto* layout = new QVBoxLayout(this);
    // Stretch factors 3 and 2 share any extra height between the list and the details in a 3:2
    // ratio. The date row, the label and the buttons keep their natural height.
    layout->addLayout(m_filter->withList(), 3);
    layout->addLayout(dates);
    layout->addWidget(m_lblHistoryDetails);
    layout->addWidget(m_txtHistoryDetails, 2);
    layout->addLayout(buttons);

    // Tab goes from the filter field to the list, then through the dates and details in reading
    // order, and ends at Close.
    setTabOrder(m_filter->field(), m_lbHistoryList);
    setTabOrderChain({m_lbHistoryList, m_chkHistorySince, m_dteHistorySince, m_chkHistoryUntil, m_dteHistoryUntil,
                      m_txtHistoryDetails, m_pshRevertChange, m_bvlClose});
}

void winHistory::connectHandlers()
{
    // Escape closes the window; in the filter it first clears the filter's text.
    auto* escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    // The shortcut belongs to the window itself and calls the same handler as the Close button.
    connect(escape, &QShortcut::activated, this, &winHistory::bvlClose_Action);

    connect(m_lbHistoryList, &ListBox::change, this, &winHistory::lbHistoryList_Change);
    // A double click, and Return on the selected entry, open its record.
    connect(m_lbHistoryList, &ListBox::activated, this, &winHistory::lbHistoryList_Open);
    // Both check boxes share one handler. It sets each date box's enabled state from its own check
    // box, so the pair stays in step whichever one is toggled, and then it reads the list again.
    for (QCheckBox* check : {m_chkHistorySince, m_chkHistoryUntil})
        connect(check, &QCheckBox::toggled, this, [this] {
            m_dteHistorySince->setEnabled(m_chkHistorySince->isChecked());
            m_dteHistoryUntil->setEnabled(m_chkHistoryUntil->isChecked());
            UpdateHistoryList();
        });
    for (QDateEdit* date : {m_dteHistorySince, m_dteHistoryUntil})
        connect(date, &QDateEdit::dateChanged, this, &winHistory::UpdateHistoryList);
    connect(m_pshRevertChange, &QPushButton::clicked, this, &winHistory::pshRevertChange_Action);
    connect(m_bvlClose, &QPushButton::clicked, this, &winHistory::bvlClose_Action);
}

void winHistory::onOpen()
{
    // Seven tab-separated headings, columns 0 to 6. entryOfRow reads the entry number from column
    // 0, "No.".
    m_lbHistoryList->setHeadings(QStringLiteral("No.\tWhen\tWho\tFrom\tAction\tRecord\tWhat"));
    // The other record an entry is about (the person attached, the product installed) is found by
    // the filter too.
    m_lbHistoryList->setSearchedColumns({QStringLiteral("Related")});
    QHeaderView* header = m_lbHistoryList->horizontalHeader();
    header->setStretchLastSection(true);
    // Columns 0 to 5, "No." through "Record", size to their contents. The last column, "What",
    // takes the remaining width through stretchLastSection.
    for (int column = 0; column < 6; ++column)
        header->setSectionResizeMode(column, QHeaderView::ResizeToContents);
}

void winHistory::bvlClose_Action()
{
    close();
}

} // namespace ui
