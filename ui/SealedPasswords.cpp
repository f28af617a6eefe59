/*
 * Marks password fields whose stored value is sealed by tagging them with table and column
 * properties. The stored value stays as the field's loaded text, and its visible text is either
 * the opened value or empty with a "locked" placeholder. showStoredPassword tags and fills a
 * field, and waitsForKey finds tagged fields that are still empty. openLockedPasswords fills them
 * after unlocking, and lockShownPasswords empties them again across every top-level window.
 * passwordToCopy ties these together by unlocking through the session before reading the text.
 */
#include "ui/SealedPasswords.h"

#include "inventory/Protection.h"
#include "toolkit/TextField.h"
#include "ui/Session.h"

#include <QApplication>
#include <QCheckBox>

namespace ui {

namespace {

// These property names tag a field as holding a sealed password; untagged fields are never touched
// by the functions below.
const char tableProperty[] = "sealedPasswordTable";
const char columnProperty[] = "sealedPasswordColumn";

QString lockedText()
{
    return QStringLiteral("locked");
}

void showLocked(TextField& field, const QString& stored)
{
    field.setText(QString());
    field.setLoadedText(stored);
    field.setPlaceholderText(lockedText());
    // Said again now that the field holds its sealed value: its Copy button can open it.
    emit field.textChanged(field.text());
}

// Whether `field` holds a sealed value it has not shown yet.
bool waitsForKey(const TextField& field)
{
    // A tagged field that the user typed into, or that already shows text, does not wait; neither
    // does one whose loaded text does not look sealed.
    return field.property(tableProperty).isValid() && !field.isEdited() && field.text().isEmpty() &&
           Protection::looksSealed(field.loadedText());
}

} // namespace

void showStoredPassword(TextField& field, const QString& table, const QString& column, const QString& stored)
{
    field.setPlaceholderText(QString());
    // Cleared first, so a field reused for an unsealed value loses the tag from an earlier record.
    field.setProperty(tableProperty, QVariant());
    field.setProperty(columnProperty, QVariant());
    Database& db = app().QuorvaneDB();
    // An unsealed value, or an inventory without protection, is shown as it is, and the field
    // stays untagged.
    if (!Protection::looksSealed(stored) || !Protection::isProtected(db)) {
        field.setText(stored);
        return;
    }
    field.setProperty(tableProperty, table);
    field.setProperty(columnProperty, column);
    if (Protection::isUnlocked(db)) {
        const Protection::Opened opened = Protection::openValue(db, table, column, stored);
        // When opening fails, control falls through to the locked display rather than showing the
        // sealed text.
        if (opened.outcome) {
            field.setText(opened.text);
            field.setLoadedText(stored);
            return;
        }
    }
    showLocked(field, stored);
}

bool hasLockedPasswords(const QWidget& window)
{
    for (const TextField* field : window.findChildren<TextField*>()) {
        if (waitsForKey(*field))
            return true;
    }
    return false;
}

void openLockedPasswords(QWidget& window)
{
    Database& db = app().QuorvaneDB();
    for (TextField* field : window.findChildren<TextField*>()) {
        if (!waitsForKey(*field))
            continue;
        const QString stored = field->loadedText();
        const Protection::Opened opened = Protection::openValue(db, field->property(tableProperty).toString(),
                                                                field->property(columnProperty).toString(), stored);
        // A value that fails to open stays locked, and the loop goes on with the other fields.
        if (!opened.outcome)
            continue;
        field->setPlaceholderText(QString());
        field->setText(opened.text);
        field->setLoadedText(stored);
    }
}

bool holdsPassword(const TextField& field)
{
    return !field.text().isEmpty() || waitsForKey(field);
}

QString passwordToCopy(QWidget& window, TextField& field)
{
    if (waitsForKey(field)) {
        if (!app().unlockForSecrets())
            return {};
        // Opens every waiting field of the window, not only this one, so one passphrase prompt
        // serves them all.
        openLockedPasswords(window);
    }
    return field.text();
}

void lockShownPasswords()
{
    for (QWidget* window : QApplication::topLevelWidgets()) {
        bool hadShown = false;
        for (TextField* field : window->findChildren<TextField*>()) {
            if (!field->property(tableProperty).isValid() || field->isEdited() ||
                !Protection::looksSealed(field->loadedText()))
                continue;
            // Only a field that showed text counts, so a window with nothing shown keeps its check
            // boxes as they are.
            hadShown = hadShown || !field->text().isEmpty();
            showLocked(*field, field->loadedText());
        }
        if (!hadShown)
            continue;
        // Clicked, so that each window masks its fields again as its own check box does.
        for (QCheckBox* box : window->findChildren<QCheckBox*>()) {
            if (box->objectName().startsWith(QLatin1String("chkShow")) && box->isChecked())
                box->click();
        }
    }
}

} // namespace ui
