/*
 * One window serves two purposes: connecting to a server inventory and copying the open inventory
 * to a server. setPurpose only changes the title and the main button, and pshConnect_Action
 * branches on the purpose. The fields are filled from the settings file when the window is made,
 * and written back on each Connect or Copy click before the URL is built. serverUrl hands the
 * fields to ServerUrl::build and shows the reason when no URL comes back. On success, the control
 * panel opens the inventory or the session copies to it, and the window closes only then.
 */
#include "ui/winConnect/winConnect.h"

#include "inventory/Copy.h"
#include "store/Location.h"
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
#include <QSettings>
#include <QStyle>
#include <QVBoxLayout>

ui::winConnect& winConnect(ui::winConnect::Purpose purpose)
{
    // accessWindow may return a window that is already open, so the purpose is set on each call
    // and the window is brought to the front.
    ui::winConnect& window = accessWindow<ui::winConnect>();
    window.setPurpose(purpose);
    window.showInFront();
    return window;
}

namespace ui {

namespace {

// A URL as long as most, which the connection string field shows whole.
const QString typicalUrl = QStringLiteral("postgresql://inventory@db.example.org:5432/inventory");

// The fields are kept for the next time, in the application's settings file; never a password.
const QString settingsGroup = QStringLiteral("ConnectToServer");

QLineEdit* addField(QFormLayout* form, const char* name, const QString& label)
{
    // Each field gets its object name and is paired with its caption through labelFor.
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
    // Room for the URL, the field's frame and its text margins.
    m_edfConnectionString->setMinimumWidth(m_edfConnectionString->fontMetrics().horizontalAdvance(typicalUrl) +
                                           2 * style()->pixelMetric(QStyle::PM_DefaultFrameWidth) + 8);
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
    // Sets the Connect title and caption for a fresh window; winConnect() then sets the caller's
    // purpose over it.
    setPurpose(Purpose::Connect);
    recallFields();
}

void winConnect::recallFields()
{
    // Values not yet stored read as empty text, so a first run shows empty fields. The TLS choice
    // is not stored and starts at "prefer".
    QSettings settings(app().settingsFile(), QSettings::IniFormat);
    settings.beginGroup(settingsGroup);
    m_edfHost->setText(settings.value(QStringLiteral("host")).toString());
    m_edfPort->setText(settings.value(QStringLiteral("port")).toString());
    m_edfDatabase->setText(settings.value(QStringLiteral("database")).toString());
    m_edfUser->setText(settings.value(QStringLiteral("user")).toString());
    m_edfConnectionString->setText(settings.value(QStringLiteral("connectionString")).toString());
}

void winConnect::rememberFields() const
{
    // A connection string is kept only as a server URL, without its passwords: other text typed
    // there (libpq's "host=... password=..." form, say) may hold one where nothing can take it out.
    const QString typed = m_edfConnectionString->text().trimmed();
    const QString connectionString =
        Location::kind(typed) == Location::Kind::Server ? Location::withoutPassword(typed) : QString();
    QSettings settings(app().settingsFile(), QSettings::IniFormat);
    settings.beginGroup(settingsGroup);
    settings.setValue(QStringLiteral("host"), m_edfHost->text().trimmed());
    settings.setValue(QStringLiteral("port"), m_edfPort->text().trimmed());
    settings.setValue(QStringLiteral("database"), m_edfDatabase->text().trimmed());
    // The user name is stored untrimmed, just as ServerUrl::build takes it.
    settings.setValue(QStringLiteral("user"), m_edfUser->text());
    settings.setValue(QStringLiteral("connectionString"), connectionString);
    settings.endGroup();
    // sync writes the file now, before the connection or the copy is tried.
    settings.sync();
}

void winConnect::setPurpose(Purpose purpose)
{
    m_purpose = purpose;
    const bool connecting = purpose == Purpose::Connect;
    setWindowTitle(connecting ? QStringLiteral("Connect to Server") : QStringLiteral("Copy Inventory to Server"));
    // The button stays the default one in both purposes, so Enter connects or copies.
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
    // Remembered before the URL is built, so fields that make no valid URL are also kept for the
    // next try.
    rememberFields();
    const QString url = serverUrl();
    if (url.isEmpty())
        return;
    if (m_purpose == Purpose::Connect) {
        // A failure was said; the fields stay for another try.
        if (::winControlPanel().openInventory(url))
            close();
        return;
    }
    // Copying needs an open inventory as its source; a refusal keeps the window open.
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
