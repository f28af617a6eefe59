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
    // those whose control the user changed, and only while each still holds what it was loaded with.
    const RecordColumns columns{
        fieldColumn("FirstName", win.m_edfFirstName),
        fieldColumn("LastName", win.m_edfLastName),
        fieldColumn("UserName", win.m_edfUserName),
        fieldColumn("ShortName", win.m_edfShortName),
        fieldColumn("Password", win.m_edfPassword),
        {QStringLiteral("AdminPrivs"),
         win.m_chkHasAdminPrivs->isChecked() ? QStringLiteral("True") : QStringLiteral("False"), win.adminPrivsEdited(),
         win.m_adminPrivsAsStored},
        fieldColumn("Notes", win.m_edfPeopleNotes),
    };
    return writeRecord(QStringLiteral("People"), QStringLiteral("ID_People"), win.m_txtID_People->text(), columns,
                       QStringLiteral("This person is no longer in the database."),
                       QStringLiteral("This person was changed by someone else since you loaded it."));
}
