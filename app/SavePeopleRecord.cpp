// Saving the person on the People window: a new person is inserted, the person on screen is
// updated. Values and the key travel as bound values.
#include "app/App.h"

#include "app/Windows.h"
#include "toolkit/TextField.h"
#include "ui/winPeople/winPeople.h"

#include <QCheckBox>
#include <QLabel>

bool App::SavePeopleRecord()
{
    ui::winPeople& win = ::winPeople();
    // The columns in the order they are written; AdminPrivs is stored as text. An update writes only
    // those whose control the user changed.
    const RecordColumns columns{
        {QStringLiteral("FirstName"), win.m_edfFirstName->text(), win.m_edfFirstName->isEdited()},
        {QStringLiteral("LastName"), win.m_edfLastName->text(), win.m_edfLastName->isEdited()},
        {QStringLiteral("UserName"), win.m_edfUserName->text(), win.m_edfUserName->isEdited()},
        {QStringLiteral("ShortName"), win.m_edfShortName->text(), win.m_edfShortName->isEdited()},
        {QStringLiteral("Password"), win.m_edfPassword->text(), win.m_edfPassword->isEdited()},
        {QStringLiteral("AdminPrivs"),
         win.m_chkHasAdminPrivs->isChecked() ? QStringLiteral("True") : QStringLiteral("False"),
         win.adminPrivsEdited()},
        {QStringLiteral("Notes"), win.m_edfPeopleNotes->text(), win.m_edfPeopleNotes->isEdited()},
    };
    return writeRecord(QStringLiteral("People"), QStringLiteral("ID_People"), win.m_txtID_People->text(), columns,
                       QStringLiteral("This person is no longer in the database."));
}
