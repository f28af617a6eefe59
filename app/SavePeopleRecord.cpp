// Saving the person on the People window: a new person is inserted, the person on screen is
// updated. Values and the key travel as bound values.
#include "app/App.h"

#include "app/Windows.h"
#include "store/Database.h"
#include "store/DatabaseRecord.h"
#include "store/ResultSet.h"
#include "toolkit/TextField.h"
#include "ui/winPeople/winPeople.h"

#include <QCheckBox>
#include <QLabel>

#include <utility>

bool App::SavePeopleRecord()
{
    ui::winPeople& win = ::winPeople();
    Database& db = QuorvaneDB();
    // The columns in the order they are written; AdminPrivs is stored as text.
    const std::pair<QString, QString> columns[] = {{QStringLiteral("FirstName"), win.m_edfFirstName->text()},
                                                   {QStringLiteral("LastName"), win.m_edfLastName->text()},
                                                   {QStringLiteral("UserName"), win.m_edfUserName->text()},
                                                   {QStringLiteral("ShortName"), win.m_edfShortName->text()},
                                                   {QStringLiteral("Password"), win.m_edfPassword->text()},
                                                   {QStringLiteral("AdminPrivs"), win.m_chkHasAdminPrivs->isChecked()
                                                                                      ? QStringLiteral("True")
                                                                                      : QStringLiteral("False")},
                                                   {QStringLiteral("Notes"), win.m_edfPeopleNotes->text()}};

    const QString key = win.m_txtID_People->text();
    if (key.isEmpty()) {
        DatabaseRecord record;
        for (const auto& [column, value] : columns)
            record.setColumn(column, value);
        db.insertRecord(QStringLiteral("People"), record);
        if (db.error()) {
            DisplayDatabaseError(true);
            return false;
        }
        db.commit();
        Dialogs::current().showMessage(QStringLiteral("New Record Added"));
        return true;
    }

    auto rows = db.select(QStringLiteral("SELECT * FROM People WHERE ID_People=?"), {key});
    if (!rows) {
        DisplayDatabaseError(true);
        return false;
    }
    // A person that is gone fails here rather than being reported as updated.
    rows->edit();
    if (db.error()) {
        DisplayDatabaseError(true);
        return false;
    }
    for (const auto& [column, value] : columns)
        rows->setField(column, value);
    rows->update();
    if (db.error()) {
        DisplayDatabaseError(true);
        return false;
    }
    rows->close();
    db.commit();
    Dialogs::current().showMessage(QStringLiteral("Record Updated"));
    return true;
}
