#pragma once

#include "inventory/ScanFields.h"
#include "scan/Scan.h"

#include <QDialog>
#include <QList>

#include <functional>
#include <vector>

class QCheckBox;

namespace ui {

// Reading this computer for the Machines window's "Fill From This Computer": Scan::read() unless a
// test put a reader of its own in its place.
namespace ComputerReader {
using Reader = std::function<Scan::Result()>;
// Replaces the reader; an empty one puts Scan::read() back.
void set(Reader reader);
Scan::Result read();
} // namespace ComputerReader

// The fill's preview: per field of the record its caption, the text the field holds now and the value
// found, with a tick (ticked where the two differ; a field the reading found nothing for has none).
// Fill accepts it; the ticked fields are then `chosen()`.
class FillFromComputerDialog : public QDialog
{
    Q_OBJECT
public:
    struct Row
    {
        ScanFields::Field field;
        QString now; // the text the record's field holds
    };
    FillFromComputerDialog(const std::vector<Row>& rows, QWidget* parent);

    // The fields ticked, with the values found.
    std::vector<ScanFields::Field> chosen() const;

private:
    std::vector<Row> m_rows;
    QList<QCheckBox*> m_ticks; // one per row; null where nothing was found
};

} // namespace ui
