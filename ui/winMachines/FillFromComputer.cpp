// "Fill From This Computer": this computer read, and the values found shown beside the record's before
// any of them goes into a field.
#include "ui/winMachines/FillFromComputer.h"

#include "scan/Reader.h"
#include "toolkit/Controls.h"

#include <QCheckBox>
#include <QDialogButtonBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace ui {

namespace ComputerReader {

namespace {
// The reader is a function-local static, made on first use and shared by set and read.
Reader& current()
{
    static Reader reader;
    return reader;
}
} // namespace

void set(Reader reader)
{
    // An empty reader makes read scan this computer again.
    current() = std::move(reader);
}

Scan::Result read()
{
    // A set reader that tests true is called instead of Scan::read, and its result is returned.
    return current() ? current()() : Scan::read();
}

} // namespace ComputerReader

namespace {

QLabel* valueLabel(const QString& text, const QString& name)
{
    // An empty value shows as "-", so the cell is never blank.
    auto* label = new QLabel(text.isEmpty() ? QStringLiteral("-") : text);
    label->setObjectName(name);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    label->setWordWrap(true);
    return label;
}

} // namespace

// m_ticks is filled in row order, so tick i belongs to m_rows[i]; chosen relies on this.
FillFromComputerDialog::FillFromComputerDialog(const std::vector<Row>& rows, QWidget* parent)
    : QDialog(parent), m_rows(rows)
{
    setObjectName(QStringLiteral("dlgFillFromComputer"));
    setWindowTitle(QStringLiteral("Fill From This Computer"));
    setWindowModality(Qt::WindowModal);

    auto* intro = makeControl<QLabel>(
        "lblFillIntro", QStringLiteral("This computer was read. Ticked values go into the record's fields; "
                                       "nothing is saved until you press Save."));
    intro->setWordWrap(true);
    auto* table = new QWidget;
    table->setObjectName(QStringLiteral("tblFillFields"));
    auto* grid = new QGridLayout(table);
    const QString headings[] = {QStringLiteral("Field"), QStringLiteral("Now in the Record"),
                                QStringLiteral("Found on This Computer")};
    // Grid row 0 holds the headings, so the fields start at row 1.
    for (int column = 0; column < 3; ++column) {
        auto* heading = new QLabel(QStringLiteral("<b>%1</b>").arg(headings[column]));
        grid->addWidget(heading, 0, column);
    }
    QWidget* previous = nullptr;
    for (size_t i = 0; i < m_rows.size(); ++i) {
        const Row& row = m_rows[i];
        // The first field, i = 0, goes on grid row 1.
        const int at = static_cast<int>(i) + 1;
        const QString column = row.field.column;
        // The tick is named by its field, so that a screen reader says what it fills.
        auto* tick = new QCheckBox(row.field.caption);
        tick->setObjectName(QStringLiteral("chkFill_") + column);
        tick->setAccessibleName(QStringLiteral("Fill ") + row.field.caption);
        const bool found = !row.field.value.isEmpty();
        // Ticked only when a value was found and differs from the record's: "PC-7" against "PC-7"
        // stays unticked. Nothing found leaves the tick unticked and disabled, so that row can
        // never be chosen.
        tick->setChecked(found && row.field.value != row.now);
        tick->setEnabled(found);
        auto* now = valueLabel(row.now, QStringLiteral("txtNow_") + column);
        auto* value = valueLabel(row.field.value, QStringLiteral("txtFound_") + column);
        tick->setAccessibleDescription(QStringLiteral("Now: %1. Found: %2.")
                                           .arg(row.now.isEmpty() ? QStringLiteral("empty") : row.now,
                                                found ? row.field.value : QStringLiteral("nothing")));
        grid->addWidget(tick, at, 0);
        grid->addWidget(now, at, 1);
        grid->addWidget(value, at, 2);
        // The ticks tab in row order, and the last one leads to Fill.
        if (previous)
            setTabOrder(previous, tick);
        previous = tick;
        m_ticks.append(tick);
    }
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(2, 1);
    // A stretching row after the last field keeps the rows at the top: with three fields, that is
    // row 4.
    grid->setRowStretch(static_cast<int>(m_rows.size()) + 1, 1);
    auto* scroll = new QScrollArea;
    scroll->setWidget(table);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);

    auto* buttons = new QDialogButtonBox;
    auto* fill = makeControl<QPushButton>("pshFill", QStringLiteral("&Fill"));
    auto* cancel = makeControl<QPushButton>("pshCancelFill", QStringLiteral("Cancel"));
    // Fill is the default button, so Enter accepts the dialog.
    fill->setDefault(true);
    buttons->addButton(fill, QDialogButtonBox::AcceptRole);
    buttons->addButton(cancel, QDialogButtonBox::RejectRole);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    if (previous)
        setTabOrder(previous, fill);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(intro);
    layout->addWidget(scroll, 1);
    layout->addWidget(buttons);
    resize(720, 480);
    // With no rows, no tick exists to take the focus.
    if (!m_ticks.isEmpty())
        m_ticks.constFirst()->setFocus();
}

// Returns the ticked rows' fields in row order; an empty list means nothing is filled.
std::vector<ScanFields::Field> FillFromComputerDialog::chosen() const
{
    std::vector<ScanFields::Field> fields;
    for (size_t i = 0; i < m_rows.size(); ++i)
        if (m_ticks.at(static_cast<qsizetype>(i))->isChecked())
            fields.push_back(m_rows[i].field);
    return fields;
}

} // namespace ui
