// Prints where every named control sits inside its window, as shell variables, so that the
// real-desktop checks can click and drag by a control's name rather than by guessed pixels:
//   winMachines_pshEditMachine="x y"      the centre of the control, in window coordinates
//   winMachines_pshEditMachine_page=2      the tab page that holds it, when there is one
//   winSoftware_lbSoftwareList_row0="x y"  the centre of a list's first row
#include "../support/Fixtures.h"

#include "app/App.h"
#include "toolkit/ListBox.h"
#include "ui/Windows.h"
#include "ui/winCheck/winCheck.h"
#include "ui/winConnect/winConnect.h"
#include "ui/winControlPanel/winControlPanel.h"
#include "ui/winHistory/winHistory.h"
#include "ui/winLocationFunction/winLocationFunction.h"
#include "ui/winMachines/winMachines.h"
#include "ui/winPeople/winPeople.h"
#include "ui/winReports/winReports.h"
#include "ui/winRestore/winRestore.h"
#include "ui/winSoftware/winSoftware.h"

#include <QHeaderView>
#include <QTabBar>
#include <QTabWidget>

#include <cstdio>

namespace {

void print(QWidget& window, QWidget& control, int page)
{
    if (control.objectName().isEmpty() || control.objectName().startsWith(QLatin1String("qt_")) || control.isHidden())
        return;
    const QString prefix = window.objectName() + QLatin1Char('_') + control.objectName();
    const QPoint centre = control.mapTo(&window, control.rect().center());
    std::printf("%s=\"%d %d\"\n", qPrintable(prefix), centre.x(), centre.y());
    if (page >= 0)
        std::printf("%s_page=%d\n", qPrintable(prefix), page);
    if (auto* list = qobject_cast<ListBox*>(&control)) {
        const QRect first = list->visualRect(list->model()->index(0, 0));
        const int rowHeight = list->verticalHeader()->defaultSectionSize();
        const QPoint row0 = list->viewport()->mapTo(
            &window, QPoint(list->viewport()->width() / 4, first.isValid() ? first.center().y() : rowHeight / 2));
        std::printf("%s_row0=\"%d %d\"\n%s_rowHeight=%d\n", qPrintable(prefix), row0.x(), row0.y(), qPrintable(prefix),
                    rowHeight);
        // Just right of the list, level with its centre: the margin of the page that holds it.
        const QPoint beside = list->mapTo(&window, QPoint(list->width() + 3, list->height() / 2));
        std::printf("%s_beside=\"%d %d\"\n", qPrintable(prefix), beside.x(), beside.y());
    }
}

void probe(QWidget& window)
{
    window.show();
    QCoreApplication::processEvents();
    auto tabs = window.findChildren<QTabWidget*>();
    QTabWidget* pages = tabs.isEmpty() ? nullptr : tabs.constFirst();
    const int count = pages ? pages->count() : 1;
    for (int page = 0; page < count; ++page) {
        if (pages) {
            pages->setCurrentIndex(page);
            QCoreApplication::processEvents();
        }
        for (QWidget* control : window.findChildren<QWidget*>()) {
            int owner = -1;
            for (int i = 0; pages && i < count; ++i) {
                if (pages->widget(i)->isAncestorOf(control))
                    owner = i;
            }
            // Controls on a page are printed while it is shown; the others with the first page.
            if (owner == page || (owner < 0 && page == 0))
                print(window, *control, owner);
        }
    }
    if (pages) {
        for (int page = 0; page < count; ++page) {
            const QPoint tab = pages->tabBar()->mapTo(&window, pages->tabBar()->tabRect(page).center());
            std::printf("%s_%s_tab%d=\"%d %d\"\n", qPrintable(window.objectName()), qPrintable(pages->objectName()),
                        page, tab.x(), tab.y());
        }
        pages->setCurrentIndex(0);
    }
}

} // namespace

int main(int argc, char** argv)
{
    App application(argc, argv);
    TempDatabase file;
    addMachine(file, {{"MachineName", "probe"}});
    addPerson(file, {{"LastName", "probe"}});
    addSoftware(file, {{"Product", "probe"}});
    file.useInApp();
    for (QWidget* window : std::initializer_list<QWidget*>{
             &winControlPanel(), &winLocationFunction(), &winMachines(), &winPeople(), &winSoftware(), &winRestore(),
             &winCheck(), &winReports(), &winHistory(), &::winConnect(ui::winConnect::Purpose::Connect)})
        probe(*window);
    return 0;
}
