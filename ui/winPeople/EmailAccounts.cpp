// The Email page: looking at one of the person's accounts, adding and changing accounts, the server
// suggestions, and showing the account password.
#include "ui/winPeople/winPeople.h"

#include "inventory/Lists.h"
#include "store/Database.h"
#include "store/ResultSet.h"
#include "toolkit/Dialogs.h"
#include "toolkit/ListBox.h"
#include "toolkit/PopupMenu.h"
#include "toolkit/TextField.h"
#include "ui/RecordFields.h"
#include "ui/SealedPasswords.h"
#include "ui/Session.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QRegularExpression>

namespace ui {

namespace {

// The remembered account key read as a number: text that does not begin with one ("ID_Email", or
// empty after "Add New Email") is 0, which means a new account.
qint64 rememberedKey(const QString& text)
{
    static const QRegularExpression leadingNumber(QStringLiteral("^\\s*([+-]?\\d+)"));
    const QRegularExpressionMatch match = leadingNumber.match(text);
    return match.hasMatch() ? match.captured(1).toLongLong() : 0;
}

} // namespace

// The popups only suggest: they are refilled silently, and the fields under them keep their text.
void winPeople::refillServerPopups()
{
    Database& db = app().QuorvaneDB();
    auto incoming = Lists::incomingServers(db);
    app().PopulatePopupMenu(*m_popIncomingServer, incoming.get());
    auto outgoing = Lists::outgoingServers(db);
    app().PopulatePopupMenu(*m_popOutgoingServer, outgoing.get());
    if (incoming)
        incoming->close();
    if (outgoing)
        outgoing->close();
}

void winPeople::lbxEmailAddress_Change()
{
    const int row = m_lbxEmailAddress->selectedRow();
    if (row < 0)
        return;
    const QString key = m_lbxEmailAddress->cell(row, 0);
    m_lblID_Email->setText(key);
    const LoadedRecord account =
        Records::load(app().QuorvaneDB(), QStringLiteral("Email"), QStringLiteral("ID_Email"), key);
    // An account no longer in the database leaves the fields as they were.
    if (account.found()) {
        m_txtEmailAddress->setText(account.field(QStringLiteral("EmailAddress")));
        m_txtEmailLoginID->setText(account.field(QStringLiteral("EmailLoginID")));
        showStoredPassword(*m_txtEmailPassword, QStringLiteral("Email"), QStringLiteral("EmailLoginPW"),
                           account.field(QStringLiteral("EmailLoginPW")));
        m_txtIncomingServer->setText(account.field(QStringLiteral("IncomingServer")));
        m_txtOutgoingServer->setText(account.field(QStringLiteral("OutgoingServer")));
    }
    refillServerPopups();
}

void winPeople::popIncomingServer_Change()
{
    m_txtIncomingServer->setEditedText(m_popIncomingServer->selectedText());
}

void winPeople::popOutgoingServer_Change()
{
    m_txtOutgoingServer->setEditedText(m_popOutgoingServer->selectedText());
}

void winPeople::bvlAddNewEmail_Action()
{
    if (m_txtID_People->text().isEmpty()) {
        Dialogs::current().showMessage(QStringLiteral("You need to save this first before adding email."));
        return;
    }
    m_lblID_Email->clear();
    m_lbxEmailAddress->setEnabled(false);
    refillServerPopups();
    EmailDetailUIEnabled();
    m_bvlAddNewEmail->setEnabled(false);
    m_bvlEditSelectedEmail->setEnabled(false);
    m_bvlClose->setEnabled(false);
    // What the user types next is the new account's address.
    m_txtEmailAddress->setFocus(Qt::OtherFocusReason);
}

void winPeople::bvlEditSelectedEmail_Action()
{
    if (m_lbxEmailAddress->selectedRow() < 0) {
        Dialogs::current().showMessage(QStringLiteral("No row selected"));
        return;
    }
    // Selecting the account loaded its fields already. An account deleted meanwhile is not edited:
    // its Save could only fail.
    const QString key = m_lbxEmailAddress->cell(m_lbxEmailAddress->selectedRow(), 0);
    if (Records::isGone(app().QuorvaneDB(), QStringLiteral("Email"), QStringLiteral("ID_Email"), key)) {
        emailAccountGone();
        return;
    }
    m_bvlEditSelectedEmail->setEnabled(false);
    m_bvlAddNewEmail->setEnabled(false);
    m_lbxEmailAddress->setEnabled(false);
    EmailDetailUIEnabled();
    m_bvlClose->setEnabled(false);
    m_pshCancelEmailTab->setEnabled(false);
    m_pshSaveEmailTab->setEnabled(false);
}

// Writes the account on screen: changes the remembered one, or adds a new one. False after a
// failure, which has been shown and rolled back.
bool winPeople::saveEmailAccount()
{
    const RecordValue account = emailAccountValue();
    if (!app().unlockToWrite(account))
        return false;
    return app().showSaveOutcome(Records::save(app().QuorvaneDB(), account));
}

RecordValue winPeople::emailAccountValue() const
{
    const qint64 key = rememberedKey(m_lblID_Email->text());
    // The owner is written with a new account only; the account is written only while its person
    // is still in the database.
    const QString person = m_txtID_People->text();
    return {QStringLiteral("Email"),
            QStringLiteral("ID_Email"),
            key > 0 ? QString::number(key) : QString(),
            {
                {QStringLiteral("ID_People"), person, false, {}},
                fieldColumn("EmailAddress", m_txtEmailAddress),
                fieldColumn("EmailLoginID", m_txtEmailLoginID),
                fieldColumn("EmailLoginPW", m_txtEmailPassword),
                fieldColumn("IncomingServer", m_txtIncomingServer),
                fieldColumn("OutgoingServer", m_txtOutgoingServer),
            },
            RecordValue::Owner{QStringLiteral("People"), QStringLiteral("ID_People"), person}};
}

void winPeople::emailAccountGone()
{
    Dialogs::current().showMessage(QStringLiteral("This e-mail account is no longer in the database."));
    m_lblID_Email->clear();
    for (TextField* field :
         {m_txtEmailAddress, m_txtEmailLoginID, m_txtEmailPassword, m_txtIncomingServer, m_txtOutgoingServer})
        field->clear();
    UpdateEmailList();
}

void winPeople::bvlSaveEmail_Action()
{
    if (m_txtID_People->text().isEmpty()) {
        Dialogs::current().showMessage(QStringLiteral("No Record Saved For This User"));
    } else {
        // An error left over from an earlier operation stops the save before anything is written.
        if (app().QuorvaneDB().error()) {
            app().DisplayDatabaseError(true);
            return;
        }
        // After a failure the account stays open for editing, with everything typed; the list no
        // longer offers an account deleted meanwhile.
        if (!saveEmailAccount()) {
            const qint64 key = rememberedKey(m_lblID_Email->text());
            if (key > 0 && Records::isGone(app().QuorvaneDB(), QStringLiteral("Email"), QStringLiteral("ID_Email"),
                                           QString::number(key)))
                UpdateEmailList();
            return;
        }
    }
    UpdateEmailList();
    EmailDetailUIDisabled();
    for (QWidget* widget : std::initializer_list<QWidget*>{m_bvlClose, m_pshCancelEmailTab, m_pshSaveEmailTab,
                                                           m_lbxEmailAddress, m_bvlEditSelectedEmail, m_bvlAddNewEmail})
        widget->setEnabled(true);
}

void winPeople::bvlCancelEmail_Action()
{
    for (TextField* field :
         {m_txtEmailAddress, m_txtEmailLoginID, m_txtEmailPassword, m_txtIncomingServer, m_txtOutgoingServer})
        field->clearShown();
    EmailDetailUIDisabled();
    PeopleListUIEnabled();
    for (QWidget* widget :
         std::initializer_list<QWidget*>{m_bvlEditSelectedEmail, m_bvlAddNewEmail, m_pshCancelEmailTab,
                                         m_pshSaveEmailTab, m_bvlClose, m_lbxEmailAddress})
        widget->setEnabled(true);
}

void winPeople::chkShowPasswordEmail_Action()
{
    if (m_chkShowPasswordEmail->checkState() == Qt::Checked && hasLockedPasswords(*this)) {
        if (!app().unlockForSecrets()) {
            m_chkShowPasswordEmail->setChecked(false);
            return;
        }
        openLockedPasswords(*this);
    }
    m_txtEmailPassword->setPasswordMasked(m_chkShowPasswordEmail->checkState() != Qt::Checked);
}

} // namespace ui
