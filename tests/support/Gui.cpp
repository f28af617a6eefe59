#include "Gui.h"

#include "toolkit/ListBox.h"

#include <QLineEdit>
#include <QTextEdit>
#include <QtTest>

void click(QWidget& root, const char* button)
{
    QTest::mouseClick(&control<QAbstractButton>(root, button), Qt::LeftButton);
}

void typeInto(QWidget& root, const char* field, const QString& text)
{
    QWidget& widget = control(root, field);
    widget.setFocus();
    if (auto* line = qobject_cast<QLineEdit*>(&widget))
        line->selectAll();
    else if (auto* area = qobject_cast<QTextEdit*>(&widget))
        area->selectAll();
    if (text.isEmpty()) {
        QTest::keyClick(&widget, Qt::Key_Delete);
        return;
    }
    for (const QChar character : text) {
        if (character.unicode() < 0x80 && character != QLatin1Char('\n')) {
            QTest::keyClick(&widget, character.toLatin1());
        } else {
            // Qt Test types ASCII only; other characters arrive as a key event carrying their text,
            // as an input method delivers them.
            QKeyEvent press(QEvent::KeyPress, character == QLatin1Char('\n') ? Qt::Key_Return : 0, Qt::NoModifier,
                            QString(character));
            QApplication::sendEvent(&widget, &press);
            QKeyEvent release(QEvent::KeyRelease, press.key(), Qt::NoModifier, QString(character));
            QApplication::sendEvent(&widget, &release);
        }
    }
}

void clickRow(ListBox& list, int row)
{
    const QRect cell = list.visualRect(list.model()->index(row, 0));
    QTest::mouseClick(list.viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
}

QStringList firstCells(const ListBox& list)
{
    QStringList cells;
    for (int row = 0; row < list.rowCount(); ++row)
        cells.append(list.cell(row, 0));
    return cells;
}

void closeAllWindows()
{
    QApplication::closeAllWindows();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

DebugLogCapture::DebugLogCapture()
{
    m_previous = DebugLog::installSink([this](const QString& line) { m_lines.append(line); });
}

DebugLogCapture::~DebugLogCapture()
{
    DebugLog::installSink(std::move(m_previous));
}
