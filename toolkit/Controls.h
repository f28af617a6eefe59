#pragma once

#include <QAbstractItemView>
#include <QComboBox>
#include <QLabel>
#include <QString>
#include <QWidget>

#include <initializer_list>

// Every control carries its name as objectName, so that tests and accessibility tools find it.
template <class Control, class... Args> Control* makeControl(const char* name, Args&&... args)
{
    auto* control = new Control(std::forward<Args>(args)...);
    control->setObjectName(QLatin1String(name));
    return control;
}

// Makes `label` the visible label of `field`: its buddy, and the source of the field's accessible
// name ("Machine Name:" names the field "Machine Name"; "&Notes:" too).
inline void labelFor(QLabel* label, QWidget* field)
{
    label->setBuddy(field);
    QString name = label->text();
    name.remove(QLatin1Char('&'));
    if (name.endsWith(QLatin1Char(':')))
        name.chop(1);
    field->setAccessibleName(name.trimmed());
    // A popup's list, once open, is read under the popup's name.
    if (auto* popup = qobject_cast<QComboBox*>(field))
        popup->view()->setAccessibleName(name.trimmed());
}

// Names a popup that has no visible label of its own, and its list under the same name: a screen
// reader finds the list among the window's objects before it ever opens.
inline void namePopup(QComboBox* popup, const QString& name)
{
    popup->setAccessibleName(name);
    popup->view()->setAccessibleName(name);
}

// Keyboard focus moves through `widgets` in this order.
inline void setTabOrderChain(std::initializer_list<QWidget*> widgets)
{
    QWidget* previous = nullptr;
    for (QWidget* widget : widgets) {
        if (previous)
            QWidget::setTabOrder(previous, widget);
        previous = widget;
    }
}
