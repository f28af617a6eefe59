#include "ui/winConnect/winConnect.h"

#include "inventory/Copy.h"
#include "toolkit/Controls.h"
#include "toolkit/Dialogs.h"
#include "ui/Session.h"
#include "ui/winConnect/ServerUrl.h"
#include "ui/winControlPanel/winControlPanel.h"

#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

ui::winConnect& winConnect(ui::winConnect::Purpose purpose)
{
    ui::winConnect& window = accessWindow<ui::winConnect>();
    window.setPurpose(purpose);
    window.showInFront();
    return window;
}

namespace ui {

namespace {

QLineEdit* addField(QFormLayout* form, const char* name, const QString& label)
{
    auto* field = makeControl<QLineEdit>(name);
    auto* caption = new QLabel(label);
    labelFor(caption, field);
    form->addRow(caption, field);
    return field;
}

} // namespace

winConnect::winConnect()
{
    setObjectName(QStringLiteral("winConnect"));
    setWindowBoxes(true, false);

    auto* form = new QFormLayout;
    m_edfHost = addField(form, "edfHost", QStringLiteral("&Host:"));
    m_edfPort = addField(form, "edfPort", QStringLiteral("P&ort:"));
    m_edfPort->setPlaceholderText(QStringLiteral("5432"));
    m_edfDatabase = addField(form, "edfDatabase", QStringLiteral("&Database:"));
    m_edfUser = addField(form, "edfUser", QStringLiteral("&User:"));
    m_edfConnectionString = addField(form, "edfConnectionString", QStringLiteral("Connection &String:"));
    m_edfConnectionString->setPlaceholderText(QStringLiteral("postgresql://user@host:5432/inventory"));
    m_edfConnectionString->setToolTip(
        QStringLiteral("Instead of the fields above; a password does not belong in it: the server asks."));
    m_cboTLS = makeControl<QComboBox>("cboTLS");
    // libpq's own names: "prefer" encrypts when the server can, "verify-full" insists on a
    // certificate that names the host.
    m_cboTLS->addItems({QStringLiteral("prefer"), QStringLiteral("verify-full")});
    auto* tlsCaption = new QLabel(QStringLiteral("&TLS:"));
    labelFor(tlsCaption, m_cboTLS);
    form->addRow(tlsCaption, m_cboTLS);

    m_pshConnect = makeControl<QPushButton>("pshConnect", QStringLiteral("&Connect"));
    m_pshConnect->setDefault(true);
    m_pshCancel = makeControl<QPushButton>("pshCancel", QStringLiteral("Canc&el"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_pshCancel);
    buttons->addWidget(m_pshConnect);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addLayout(buttons);
    setTabOrderChain(
        {m_edfHost, m_edfPort, m_edfDatabase, m_edfUser, m_edfConnectionString, m_cboTLS, m_pshCancel, m_pshConnect});

    connect(m_pshConnect, &QPushButton::clicked, this, &winConnect::pshConnect_Action);
    connect(m_pshCancel, &QPushButton::clicked, this, &winConnect::pshCancel_Action);
    setPurpose(Purpose::Connect);
}

void winConnect::setPurpose(Purpose purpose)
{
    m_purpose = purpose;
    const bool connecting = purpose == Purpose::Connect;
    setWindowTitle(connecting ? QStringLiteral("Connect to Server") : QStringLiteral("Copy Inventory to Server"));
    m_pshConnect->setText(connecting ? QStringLiteral("&Connect") : QStringLiteral("&Copy"));
}

QString winConnect::serverUrl() const
{
    ServerUrl::Parts parts;
    parts.host = m_edfHost->text();
    parts.port = m_edfPort->text();
    parts.database = m_edfDatabase->text();
    parts.user = m_edfUser->text();
    parts.connectionString = m_edfConnectionString->text();
    parts.tlsMode = m_cboTLS->currentText();
    QString why;
    const QString url = ServerUrl::build(parts, &why);
    if (url.isEmpty())
        Dialogs::current().showMessage(why);
    return url;
}

void winConnect::pshConnect_Action()
{
    const QString url = serverUrl();
    if (url.isEmpty())
        return;
    if (m_purpose == Purpose::Connect) {
        // A failure was said; the fields stay for another try.
        if (::winControlPanel().openInventory(url))
            close();
        return;
    }
    if (app().refuseWithoutInventory())
        return;
    if (app().copyInventoryTo(url))
        close();
}

void winConnect::pshCancel_Action()
{
    close();
}

} // namespace ui
