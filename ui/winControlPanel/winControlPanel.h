#pragma once

#include "toolkit/Window.h"
#include "ui/Windows.h"

class QLabel;
class QMenu;
class QMenuBar;
class QPushButton;

namespace ui {

class LocationLabel;

// The small window the user works from all day: it picks or creates the database file, shows its
// name, and opens the editing windows.
class winControlPanel : public Window
{
    Q_OBJECT
public:
    void bvlDBchooser_Action();
    void bevMachines_Action();
    void bevPeople_Action();
    void bevSoftware_Action();
    void bvlOpenAll_Action();
    void bevLocationFunction_Action();
    void bvlQuit_Action();
    // Connects the windows to the file as picking it in the database chooser does; says
    // "Connection Failed" and why, and changes nothing, when it cannot be used.
    bool openInventory(const QString& path);
    // File > New Inventory..., and the chooser when its open dialog is cancelled: asks where, makes
    // an empty inventory there and opens it.
    void createInventory();
    // File > Open Recent: the inventories opened last; one that is gone is greyed, and
    // "Remove Missing Files" takes those off the list.
    void updateOpenRecent();
    // While the server of the open inventory cannot be reached the panel says so under its name.
    void showServerReachable(bool reachable);

protected:
    void onOpen() override;
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    // Only the accessor makes the window, so that a call of the accessor inside namespace ui can
    // never make a stray temporary window instead.
    winControlPanel();
    template <class W> friend W& ::accessWindow();

private:
    // The label is the window's only state: while it reads "CHOOSE A DATABASE" no file is chosen.
    bool databaseChosen() const;
    // The label shows the file's name, and its full path as the tool tip.
    void showDatabaseFile(const QString& path);
    bool refuseWithoutDatabase() const;

    // The controls and their layout, in ControlPanelLayout.cpp.
    void buildLayout();
    void addOpenRecent(QMenuBar* bar);
    void openFileNamedAtStart();
    void rememberInventory(const QString& path);

    // The file named on the command line, until the panel is on the screen and connects it.
    QString m_fileToOpen;
    QMenu* m_openRecent = nullptr;
    QPushButton* m_bvlDBchooser;
    LocationLabel* m_lblDBName;
    QLabel* m_lblServerUnreachable;
    QPushButton* m_bevMachines;
    QPushButton* m_bevPeople;
    QPushButton* m_bevSoftware;
    QPushButton* m_bvlOpenAll;
    QPushButton* m_bevLocationFunction;
    QPushButton* m_bvlQuit;
};

} // namespace ui
