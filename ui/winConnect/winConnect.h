#pragma once

#include "toolkit/Window.h"
#include "ui/Windows.h"

class QComboBox;
class QLineEdit;
class QPushButton;

namespace ui {

// Names a database on a PostgreSQL server, by its parts or by one connection string, and either
// opens it as the inventory or copies the open inventory into it. No password is typed here: the
// server is asked whether it wants one.
class winConnect : public Window
{
    Q_OBJECT
public:
    enum class Purpose
    {
        Connect,
        CopyToServer
    };
    void setPurpose(Purpose purpose);
    Purpose purpose() const { return m_purpose; }

    // The URL the fields name, or empty text after saying why.
    QString serverUrl() const;

    void pshConnect_Action();
    void pshCancel_Action();

private:
    winConnect();
    template <class W> friend W& ::accessWindow();

    // The host, port, database, user and connection string typed last, kept between runs; never a
    // password, not even one inside a typed URL.
    void recallFields();
    void rememberFields() const;

    Purpose m_purpose = Purpose::Connect;
    QLineEdit* m_edfHost;
    QLineEdit* m_edfPort;
    QLineEdit* m_edfDatabase;
    QLineEdit* m_edfUser;
    QLineEdit* m_edfConnectionString;
    QComboBox* m_cboTLS;
    QPushButton* m_pshConnect;
    QPushButton* m_pshCancel;
};

} // namespace ui

// The window, made and shown for `purpose`.
ui::winConnect& winConnect(ui::winConnect::Purpose purpose);
