#include "toolkit/Window.h"

#include "toolkit/Accessibility.h"
#include "toolkit/Dialogs.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QLayout>
#include <QScreen>
#include <QScrollArea>
#include <QStyle>
#include <QVBoxLayout>

#include <algorithm>

Window::Window(QWidget* parent) : QWidget(parent, Qt::Window)
{
    Accessibility::install();
    setAttribute(Qt::WA_DeleteOnClose);
}

void Window::open()
{
    onOpen();
    if (m_closed)
        return;
    fitToScreen();
    show();
}

void Window::showInFront()
{
    if (isMinimized())
        showNormal();
    show();
    raise();
    activateWindow();
}

void Window::setLeftTop(int left, int top)
{
    move(left, top);
}

void Window::setFixedWindowSize(int width, int height)
{
    m_givenSize = QSize(width, height);
    setFixedSize(width, height);
}

void Window::fitToScreen()
{
    QScreen* screen = QGuiApplication::screenAt(pos());
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (!screen)
        return;
    const QRect available = screen->availableGeometry();
    // The title bar and borders the window system adds, before it has drawn any.
    const int border = style()->pixelMetric(QStyle::PM_DefaultFrameWidth);
    const QSize frame(2 * border, style()->pixelMetric(QStyle::PM_TitleBarHeight) + 2 * border);
    const QSize room = available.size() - frame;

    if (!m_givenSize.isEmpty()) {
        if (m_givenSize.width() <= room.width() && m_givenSize.height() <= room.height()) {
            keepInside(available, frame);
            return;
        }
        // Too large for this screen: the window opens as large as fits, and its content, laid out at
        // the given size, scrolls so that every control can still be reached.
        if (!findChild<QScrollArea*>(QStringLiteral("windowScrollArea"), Qt::FindDirectChildrenOnly)) {
            auto* content = new QWidget;
            content->setObjectName(QStringLiteral("windowContent"));
            if (QLayout* contentLayout = layout())
                content->setLayout(contentLayout); // takes the layout with every control in it
            content->setFixedSize(m_givenSize);
            auto* area = new QScrollArea;
            area->setObjectName(QStringLiteral("windowScrollArea"));
            area->setFrameShape(QFrame::NoFrame);
            area->setWidget(content);
            auto* outer = new QVBoxLayout(this);
            outer->setContentsMargins(0, 0, 0, 0);
            outer->addWidget(area);
        }
        setFixedSize(m_givenSize.boundedTo(room));
    } else {
        // A window that sizes itself opens at the size it asks for, or as large as fits.
        if (!testAttribute(Qt::WA_Resized))
            adjustSize();
        if (width() > room.width() || height() > room.height())
            resize(size().boundedTo(room).expandedTo(minimumSize()));
    }
    keepInside(available, frame);
}

void Window::keepInside(const QRect& available, const QSize& frame)
{
    const QSize outer = size() + frame;
    if (!testAttribute(Qt::WA_Moved)) {
        // No place of its own: the window system centres a window that leaves it room, but may put one
        // nearly as large as the screen in its corner, partly off the screen. Centred here, it opens
        // whole.
        if (outer.width() * 9 < available.width() * 8 && outer.height() * 9 < available.height() * 8)
            return;
        move(available.left() + std::max(0, (available.width() - outer.width()) / 2),
             available.top() + std::max(0, (available.height() - outer.height()) / 2));
        return;
    }
    // The given place when the window fits there, else as near to it as the screen allows.
    const int left =
        std::clamp(x(), available.left(), std::max(available.left(), available.right() + 1 - outer.width()));
    const int top =
        std::clamp(y(), available.top(), std::max(available.top(), available.bottom() + 1 - outer.height()));
    move(left, top);
}

void Window::setWindowBoxes(bool closeBox, bool minimiseBox)
{
    Qt::WindowFlags flags = Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint;
    if (closeBox)
        flags |= Qt::WindowCloseButtonHint;
    if (minimiseBox)
        flags |= Qt::WindowMinimizeButtonHint;
    setWindowFlags(flags);
}

bool Window::settleEditsBeforeClosing()
{
    if (m_editsSettled || !isEditingRecord())
        return true;
    showInFront();
    MessageDialogQuestion question;
    // Named, so that a user asked about several windows at quit knows which record each question means.
    question.title = windowTitle();
    question.message = QStringLiteral("Save the changes to this record?");
    if (const QString name = editedRecordName(); !name.isEmpty())
        question.message += QLatin1Char('\n') + name;
    question.actionCaption = QStringLiteral("Save");
    question.alternateCaption = QStringLiteral("Discard");
    question.cancelCaption = QStringLiteral("Cancel");
    const QString answer = Dialogs::current().askMessageDialog(question);
    if (answer == question.actionCaption)
        return saveEditedRecord();
    m_editsSettled = answer == question.alternateCaption;
    return m_editsSettled;
}

void Window::closeWithoutAsking()
{
    m_editsSettled = true;
    close();
}

void Window::closeEvent(QCloseEvent* event)
{
    // Closing (by the close box, say) would drop what is being typed: the window asks first.
    if (!settleEditsBeforeClosing()) {
        event->ignore();
        return;
    }
    QWidget::closeEvent(event);
    if (event->isAccepted())
        m_closed = true;
}
