// The Machines window's controls, its five record pages and their layout.
#include "ui/winMachines/winMachines.h"

#include "toolkit/Accessibility.h"
#include "toolkit/Controls.h"
#include "toolkit/ListBox.h"
#include "toolkit/ListFilter.h"
#include "toolkit/PopupMenu.h"
#include "toolkit/TextField.h"
#include "ui/ExportShownRows.h"

#include <QAction>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

namespace ui {

namespace {

// Returns the label it was given, so it can wrap a makeControl call in place; right alignment puts
// each caption flush against the input in the grid column to its right.
QLabel* rightAligned(QLabel* label)
{
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return label;
}

// Builds a bold red caption that starts hidden. Word wrap lets a long warning break over several
// lines on a narrow page instead of widening it, and the caller's horizontal alignment is combined
// with vertical centring.
QLabel* warning(const char* name, const QString& text, Qt::Alignment alignment)
{
    auto* label = makeControl<QLabel>(name, text);
    label->setStyleSheet(QStringLiteral("color: #D71D12; font-weight: bold;"));
    label->setAlignment(alignment | Qt::AlignVCenter);
    label->setWordWrap(true);
    label->hide();
    return label;
}

} // namespace

// Order matters here. The five page builders must run before the tab chains below, because those
// chains name controls the builders create. Between them, the builders also fill m_recordGroup and
// m_linkGroup, while the list's own group is set in this method.
void winMachines::buildLayout()
{
    m_lbMachineList = makeControl<ListBox>("lbMachineList");
    m_lbMachineList->setAccessibleName(QStringLiteral("Machines"));
    // The action is parented to the list, so it lives and dies with it. The list's right-click
    // menu is built from the actions added to it, in the order they were added.
    auto* printSheet = new QAction(QStringLiteral("Print Machine Sheet..."), m_lbMachineList);
    printSheet->setObjectName(QStringLiteral("PrintMachineSheet"));
    m_lbMachineList->addAction(printSheet);
    m_lbMachineList->setContextMenuPolicy(Qt::ActionsContextMenu);
    addExportShownRows(*m_lbMachineList, QStringLiteral("Machines"));
    connect(printSheet, &QAction::triggered, this, &winMachines::PrintMachineSheet_Action);
    // Runs the same slot as the Hardware page's Fill button. From the list, that slot first starts
    // editing the selected machine when no machine is being edited yet.
    auto* fill = new QAction(QStringLiteral("Fill From This Computer..."), m_lbMachineList);
    fill->setObjectName(QStringLiteral("FillFromComputer"));
    m_lbMachineList->addAction(fill);
    connect(fill, &QAction::triggered, this, &winMachines::pshFillFromComputer_Action);
    m_pshDeleteMachine = makeControl<QPushButton>("pshDeleteMachine", QStringLiteral("&Delete Machine"));
    m_pshEditMachine = makeControl<QPushButton>("pshEditMachine", QStringLiteral("&Edit Machine"));
    m_pshNewMachine = makeControl<QPushButton>("pshNewMachine", QStringLiteral("&New Machine"));
    m_pshMachineHistory = makeControl<QPushButton>("pshMachineHistory", QStringLiteral("&History"));
    m_pshMachineHistory->setEnabled(false);
    // History is left out of this group, so anything that switches the group on or off leaves
    // History as it is.
    m_machineListGroup = {m_lbMachineList, m_pshDeleteMachine, m_pshEditMachine, m_pshNewMachine};

    m_gbxEditArea = makeControl<QGroupBox>("gbxEditArea", QStringLiteral("Add and/or Update Machine Record"));
    m_tabMachineDetail = makeControl<QTabWidget>("tabMachineDetail");
    // The page order here has to match the build calls below and the five fields in
    // focusFirstFieldOfShownPage, which picks a field by tab index (0 Hardware … 4 Notes).
    const QString pages[] = {QStringLiteral("Hardware"), QStringLiteral("Admin Logins"), QStringLiteral("Users"),
                             QStringLiteral("Software"), QStringLiteral("Notes")};
    // The count 5 must stay equal to the number of titles in pages; the loop indexes both arrays
    // with the same i.
    QWidget* page[5];
    for (int i = 0; i < 5; ++i) {
        page[i] = new QWidget;
        // Each page gets an object name from its index: the Users page, index 2, becomes
        // "tabMachineDetail_2".
        page[i]->setObjectName(QStringLiteral("tabMachineDetail_") + QString::number(i));
        m_tabMachineDetail->addTab(page[i], pages[i]);
    }
    buildHardwarePage(page[0]);
    buildAdminPage(page[1]);
    buildUsersPage(page[2]);
    buildSoftwarePage(page[3]);
    buildNotesPage(page[4]);
    // This runs after every tab has been added, so all five pages get a name.
    Accessibility::nameTabPages(m_tabMachineDetail);

    m_pshCancel = makeControl<QPushButton>("pshCancel", QStringLiteral("&Cancel"));
    m_pshSave = makeControl<QPushButton>("pshSave", QStringLiteral("&Save"));
    // Save and Cancel start disabled. pshNewMachine_Action enables both, and after a failed save
    // pshSave_Action turns Cancel back on.
    m_pshCancel->setEnabled(false);
    m_pshSave->setEnabled(false);
    m_bvlClose = makeControl<QPushButton>("bvlClose", QStringLiteral("Cl&ose"));

    auto* editButtons = new QHBoxLayout;
    editButtons->addStretch();
    editButtons->addWidget(m_pshCancel);
    editButtons->addWidget(m_pshSave);
    // Handing the group box to the layout's constructor installs the layout on it. The tab
    // widget's stretch of 1 gives it all spare height above the Save/Cancel row.
    auto* editArea = new QVBoxLayout(m_gbxEditArea);
    editArea->addWidget(m_tabMachineDetail, 1);
    editArea->addLayout(editButtons);

    auto* listButtons = new QHBoxLayout;
    listButtons->addWidget(m_pshDeleteMachine);
    listButtons->addStretch();
    listButtons->addWidget(m_pshMachineHistory);
    listButtons->addWidget(m_pshEditMachine);
    listButtons->addWidget(m_pshNewMachine);
    auto* closeRow = new QHBoxLayout;
    closeRow->addStretch();
    closeRow->addWidget(m_bvlClose);
    // The stretches 1 (filtered list) and 2 (edit area) split the window's spare height: one third
    // goes to the list and two thirds to the record.
    auto* layout = new QVBoxLayout(this);
    // The filter wraps the machine list; withList() returns a layout holding the filter field
    // together with the list, and that layout takes the list's place in the window.
    auto* machineFilter =
        new ListFilter(m_lbMachineList, QStringLiteral("edfMachineFilter"), QStringLiteral("Filter machines"));
    machineFilter->setTotalNames(QStringLiteral("machine"), QStringLiteral("machines"));
    ListFilter::addFindShortcut(this, {machineFilter});
    layout->addLayout(machineFilter->withList(), 1);
    layout->addLayout(listButtons);
    layout->addWidget(m_gbxEditArea, 2);
    layout->addLayout(closeRow);

    // This needs page[0] to exist. The hidden controls go into no layout and are only parented to
    // the Hardware page.
    buildHiddenControls(page[0]);

    // The filter field comes just before the list. The chain then covers the list buttons and the
    // Hardware page only; the hidden location and function fields are left out, since a hidden
    // widget takes no focus anyway.
    setTabOrder(machineFilter->field(), m_lbMachineList);
    setTabOrderChain({m_lbMachineList,       m_pshDeleteMachine, m_pshEditMachine, m_pshNewMachine,
                      m_tabMachineDetail,    m_edfMachineName,   m_edfModel,       m_edfOSVersion,
                      m_edfProcessor,        m_edfRAM,           m_edfRAMmodules,  m_edfHD,
                      m_edfSerialNum,        m_popLocation,      m_popFunction,    m_edfIPAddress,
                      m_edfSubnetMask,       m_edfMACAddress,    m_pshClear,       m_pshFillFromComputer,
                      m_popNetworkInterface, m_pshCancel,        m_pshSave,        m_bvlClose});
    // History sits beside the list's other buttons.
    setTabOrder(m_pshDeleteMachine, m_pshMachineHistory);
}

void winMachines::buildHardwarePage(QWidget* page)
{
    auto field = [](const char* name) { return makeControl<TextField>(name); };
    m_txtMachineID = rightAligned(makeControl<QLabel>("txtMachineID", QStringLiteral("Machine ID:")));
    // The machine's key is shown read-only but selectable, so it can be copied. The edit and link
    // code read this label's text: an empty key means no stored machine is on screen.
    m_txtID_Machine = makeControl<QLabel>("txtID_Machine");
    m_txtID_Machine->setFrameShape(QFrame::StyledPanel);
    m_txtID_Machine->setTextInteractionFlags(Qt::TextSelectableByMouse);
    Accessibility::showsValue(m_txtID_Machine);
    m_edfMachineName = field("edfMachineName");
    m_edfModel = field("edfModel");
    m_edfOSVersion = field("edfOSVersion");
    m_edfProcessor = field("edfProcessor");
    m_edfRAM = field("edfRAM");
    m_edfRAMmodules = field("edfRAMmodules");
    m_edfHD = field("edfHD");
    m_edfSerialNum = field("edfSerialNum");
    m_popLocation = makeControl<PopupMenu>("popLocation");
    m_edfLocation = field("edfLocation");
    m_popFunction = makeControl<PopupMenu>("popFunction");
    m_edfFunction = field("edfFunction");
    m_edfIPAddress = field("edfIPAddress");
    m_edfSubnetMask = field("edfSubnetMask");
    m_edfMACAddress = field("edfMACAddress");
    // This chooser starts empty; popNetworkInterface_MouseEnter fills it with index numbers the
    // first time the pointer enters it.
    m_popNetworkInterface = makeControl<PopupMenu>("popNetworkInterface");
    m_pshClear = makeControl<QPushButton>("pshClear", QStringLiteral("Clear &Fields"));
    m_pshFillFromComputer =
        makeControl<QPushButton>("pshFillFromComputer", QStringLiteral("Fill From &This Computer..."));
    m_txtLocationSelection =
        rightAligned(makeControl<QLabel>("txtLocationSelection", QStringLiteral("Location Selection:")));
    m_txtFunctionSelection =
        rightAligned(makeControl<QLabel>("txtFunctionSelection", QStringLiteral("Function Selection:")));
    m_lblChooseNetworkInterface =
        makeControl<QLabel>("lblChooseNetworkInterface", QStringLiteral("Choose Network Interface:"));
    // The location and function travel in these two fields, which the user never sees.
    m_edfLocation->setParent(page);
    m_edfLocation->hide();
    m_edfFunction->setParent(page);
    m_edfFunction->hide();

    auto* grid = new QGridLayout(page);
    // Places a caption in the given column and its input in the next one. Only the caption joins
    // m_recordGroup here; the inputs are added together further down.
    auto addPair = [grid, this](int row, int column, const char* labelName, const QString& text, QWidget* input) {
        auto* label = rightAligned(makeControl<QLabel>(labelName, text));
        labelFor(label, input);
        grid->addWidget(label, row, column);
        grid->addWidget(input, row, column + 1);
        m_recordGroup.append(label);
        return label;
    };
    // The ID row is laid out by hand because its caption is a member, m_txtMachineID, rather than
    // a label made by addPair.
    labelFor(m_txtMachineID, m_txtID_Machine);
    grid->addWidget(m_txtMachineID, 0, 0);
    grid->addWidget(m_txtID_Machine, 0, 1);
    m_recordGroup.append(m_txtMachineID);
    addPair(1, 0, "txtMachineName", QStringLiteral("Machine Name:"), m_edfMachineName);
    addPair(2, 0, "txtModel", QStringLiteral("Model:"), m_edfModel);
    addPair(3, 0, "txtOSVersion", QStringLiteral("OS Version:"), m_edfOSVersion);
    addPair(4, 0, "txtProcessor", QStringLiteral("Processor:"), m_edfProcessor);
    addPair(5, 0, "txtRAM", QStringLiteral("RAM:"), m_edfRAM);
    addPair(6, 0, "txtRAMModules", QStringLiteral("RAM Modules:"), m_edfRAMmodules);
    addPair(7, 0, "txtHD", QStringLiteral("Hard Drive:"), m_edfHD);
    // The right-hand half starts again at row 0. Its rows 0–5 hold serial number, location,
    // function, IP address, subnet mask and MAC address.
    addPair(0, 2, "txtSerialNum", QStringLiteral("Serial Number:"), m_edfSerialNum);
    labelFor(m_txtLocationSelection, m_popLocation);
    grid->addWidget(m_txtLocationSelection, 1, 2);
    grid->addWidget(m_popLocation, 1, 3);
    labelFor(m_txtFunctionSelection, m_popFunction);
    grid->addWidget(m_txtFunctionSelection, 2, 2);
    grid->addWidget(m_popFunction, 2, 3);
    addPair(3, 2, "txtIPAddress", QStringLiteral("IP Address:"), m_edfIPAddress);
    addPair(4, 2, "txtSubnetMask", QStringLiteral("Subnet Mask:"), m_edfSubnetMask);
    addPair(5, 2, "txtMACAddress", QStringLiteral("MAC Address:"), m_edfMACAddress);
    // Rows 0–7 hold fields and row 9 holds the button bar, so the empty row 8 takes up the spare
    // height and keeps the fields packed at the top.
    grid->setRowStretch(8, 1);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(m_pshClear);
    bottom->addWidget(m_pshFillFromComputer);
    bottom->addStretch();
    labelFor(m_lblChooseNetworkInterface, m_popNetworkInterface);
    bottom->addWidget(m_lblChooseNetworkInterface);
    bottom->addWidget(m_popNetworkInterface);
    // The bar spans one row and all four grid columns.
    grid->addLayout(bottom, 9, 0, 1, 4);
    // Only the input columns (1 and 3) grow; the caption columns keep the width of their longest
    // caption.
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(3, 1);

    // The inputs and bottom-bar controls join the captions already in m_recordGroup. The hidden
    // location and function fields are not part of it.
    m_recordGroup += {m_txtID_Machine,
                      m_edfMachineName,
                      m_edfModel,
                      m_edfProcessor,
                      m_edfRAM,
                      m_edfRAMmodules,
                      m_edfHD,
                      m_edfSerialNum,
                      m_edfOSVersion,
                      m_popLocation,
                      m_popFunction,
                      m_edfIPAddress,
                      m_edfSubnetMask,
                      m_edfMACAddress,
                      m_pshClear,
                      m_pshFillFromComputer,
                      m_lblChooseNetworkInterface,
                      m_popNetworkInterface};
}

void winMachines::buildAdminPage(QWidget* page)
{
    auto* grid = new QGridLayout(page);
    // Each of the three accounts gets a column (grid columns 1–3); column 0 holds the row
    // captions.
    const char* columnNames[] = {"lblAdmin", "lblAdminBackup", "lblAdminOther"};
    const QString columnTexts[] = {QStringLiteral("Admin"), QStringLiteral("Backup Admin"), QStringLiteral("Other")};
    for (int column = 0; column < 3; ++column) {
        auto* heading = makeControl<QLabel>(columnNames[column], columnTexts[column]);
        heading->setAlignment(Qt::AlignCenter);
        grid->addWidget(heading, 0, column + 1);
        m_adminLabels.append(heading);
    }
    const char* rowNames[] = {"lblAdminLongName", "lblAdminShortName", "lblAdminPassword"};
    const QString rowTexts[] = {QStringLiteral("Long Name:"), QStringLiteral("Short Name:"),
                                QStringLiteral("Password:")};
    for (int row = 0; row < 3; ++row) {
        auto* label = rightAligned(makeControl<QLabel>(rowNames[row], rowTexts[row]));
        grid->addWidget(label, row + 1, 0);
        m_adminLabels.append(label);
    }
    // These are pointers to members, so the nested loop can create all nine fields. The first
    // index is the kind of field (long name, short name, password) and the second is the account.
    TextField** fields[3][3] = {
        {&m_txtAdminLongName, &m_txtBUAdminLongName, &m_txtOtherAdminLongName},
        {&m_txtAdminShortName, &m_txtBUAdminShortName, &m_txtOtherAdminShortName},
        {&m_txtAdminPassword, &m_txtBUAdminPassword, &m_txtOtherAdminPassword},
    };
    const char* fieldNames[3][3] = {
        {"txtAdminLongName", "txtBUAdminLongName", "txtOtherAdminLongName"},
        {"txtAdminShortName", "txtBUAdminShortName", "txtOtherAdminShortName"},
        {"txtAdminPassword", "txtBUAdminPassword", "txtOtherAdminPassword"},
    };
    // Each password has its Copy button beside it, named after the account it copies.
    QPushButton** copyButtons[3] = {&m_pshCopyAdminPassword, &m_pshCopyBUAdminPassword, &m_pshCopyOtherAdminPassword};
    const char* copyNames[3] = {"pshCopyAdminPassword", "pshCopyBUAdminPassword", "pshCopyOtherAdminPassword"};
    const QString copyCaptions[3] = {QStringLiteral("Copy &Admin"), QStringLiteral("Copy &Backup"),
                                     QStringLiteral("Copy O&ther")};
    const QString copyAccessibleNames[3] = {QStringLiteral("Copy Admin Password"),
                                            QStringLiteral("Copy Backup Admin Password"),
                                            QStringLiteral("Copy Other Admin Password")};
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 3; ++column) {
            TextField* field = makeControl<TextField>(fieldNames[row][column]);
            // Three fields share each row label, so each is named by its column and its row.
            QString name = rowTexts[row];
            // Chopping the colon turns "Password:" into "Password", so the Backup column's field
            // is named "Backup Admin Password".
            name.chop(1);
            field->setAccessibleName(columnTexts[column] + QLatin1Char(' ') + name);
            *fields[row][column] = field;
            m_recordGroup.append(field);
            // Names go straight into the grid; only the password row, row 2, falls through to get
            // masking and a Copy button.
            if (row != 2) {
                grid->addWidget(field, row + 1, column + 1);
                continue;
            }
            // Passwords start masked; chkShowPasswords_Action unmasks all three together when the
            // box is checked.
            field->setPasswordMasked(true);
            auto* copy = makeControl<QPushButton>(copyNames[column], copyCaptions[column]);
            copy->setAccessibleName(copyAccessibleNames[column]);
            // Each Copy button starts disabled; nothing in this method enables it.
            copy->setEnabled(false);
            *copyButtons[column] = copy;
            auto* cell = new QHBoxLayout;
            cell->addWidget(field, 1);
            cell->addWidget(copy);
            grid->addLayout(cell, row + 1, column + 1);
        }
    }
    m_chkShowPasswords = makeControl<QCheckBox>("chkShowPasswords", QStringLiteral("Show &Passwords"));
    // The checkbox sits under the three password fields, spanning grid columns 1–3.
    grid->addWidget(m_chkShowPasswords, 4, 1, 1, 3);
    auto* notesLabel = makeControl<QLabel>("lblAdminNotes", QStringLiteral("Notes:"));
    m_adminLabels.append(notesLabel);
    m_txtAdminNotes = makeControl<TextArea>("txtAdminNotes", true);
    labelFor(notesLabel, m_txtAdminNotes);
    // The Notes page has notes of its own: a screen reader tells the two apart.
    m_txtAdminNotes->setAccessibleName(QStringLiteral("Admin Notes"));
    // Aligning the caption to the top right keeps it level with the first line of the tall notes
    // area rather than its middle.
    grid->addWidget(notesLabel, 5, 0, Qt::AlignRight | Qt::AlignTop);
    grid->addWidget(m_txtAdminNotes, 5, 1, 1, 3);
    // Row 5, the notes row, takes all spare height on the page.
    grid->setRowStretch(5, 1);
    m_recordGroup.append(m_txtAdminNotes);
    // The keyboard goes down one account before the next: a password typed after its names lands in
    // that account's password field, not in the next account's long name, in clear. Each Copy button
    // follows its password.
    setTabOrderChain({m_txtAdminLongName, m_txtAdminShortName, m_txtAdminPassword, m_pshCopyAdminPassword,
                      m_txtBUAdminLongName, m_txtBUAdminShortName, m_txtBUAdminPassword, m_pshCopyBUAdminPassword,
                      m_txtOtherAdminLongName, m_txtOtherAdminShortName, m_txtOtherAdminPassword,
                      m_pshCopyOtherAdminPassword, m_chkShowPasswords});
}

void winMachines::buildUsersPage(QWidget* page)
{
    m_lblSaveMachineFirstUsers = warning(
        "lblSaveMachineFirstUsers", QStringLiteral("You Must Save This Machine Before Adding Users"), Qt::AlignHCenter);
    m_lbMachineUsers = makeControl<ListBox>("lbMachineUsers");
    m_lbMachineUsers->setAccessibleName(QStringLiteral("Users"));
    m_bvlReleaseUser = makeControl<QPushButton>("bvlReleaseUser", QStringLiteral("&Release Selected User"));
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(m_lblSaveMachineFirstUsers);
    layout->addWidget(m_lbMachineUsers, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_bvlReleaseUser);
    layout->addLayout(buttons);
    // refuseLinkWithoutEditedMachine refuses any link while the list is disabled, so whatever
    // enables the lists in this group decides whether drops can link.
    m_linkGroup += {m_lbMachineUsers, m_bvlReleaseUser};
    m_warningLabels.append(m_lblSaveMachineFirstUsers);
}

void winMachines::buildSoftwarePage(QWidget* page)
{
    m_lblSaveMachineFirstSoftware =
        warning("lblSaveMachineFirstSoftware", QStringLiteral("You Must Save This Machine Before Adding Software"),
                Qt::AlignLeft);
    m_lbSoftware = makeControl<ListBox>("lbSoftware");
    m_lbSoftware->setAccessibleName(QStringLiteral("Software"));
    m_bvlReleaseSoftware = makeControl<QPushButton>("bvlReleaseSoftware", QStringLiteral("&Release Selected Software"));
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(m_lblSaveMachineFirstSoftware);
    // The Release button stands to the right of the software list, and the stretch under it keeps
    // it at the top.
    auto* row = new QHBoxLayout;
    row->addWidget(m_lbSoftware, 1);
    auto* side = new QVBoxLayout;
    side->addWidget(m_bvlReleaseSoftware);
    side->addStretch();
    row->addLayout(side);
    layout->addLayout(row, 1);
    m_linkGroup += {m_lbSoftware, m_bvlReleaseSoftware};
    m_warningLabels.append(m_lblSaveMachineFirstSoftware);
}

void winMachines::buildNotesPage(QWidget* page)
{
    m_edfMachineNotes = makeControl<TextArea>("edfMachineNotes", false);
    m_edfMachineNotes->setAccessibleName(QStringLiteral("Notes"));
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(m_edfMachineNotes);
    // Machine notes join the record group like the other record inputs; recordValue writes them to
    // the Notes column.
    m_recordGroup.append(m_edfMachineNotes);
}

void winMachines::buildHiddenControls(QWidget* parent)
{
    // Controls that are made hidden and never shown, so that they never act.
    const std::pair<const char*, QString> buttons[] = {
        {"pshBrowseMachine", QStringLiteral("Browse Machine")},
        {"pshGetNetwork", QStringLiteral("Get Network Info")},
        {"pshDeleteUser", QStringLiteral("Delete User")},
        {"bvlQuit", QStringLiteral("Quit")},
        {"bvlSaveUserAdded", QStringLiteral("Save Added User")},
        {"bvlCancelUserAdded", QStringLiteral("Cancel Added User")},
        {"bvlSaveSoftwareAdded", QStringLiteral("Save Added Software")},
        {"bvlCancelSoftwareAdded", QStringLiteral("Cancel Added Software")},
    };
    // Each control is made with its object name and caption, then collected so the loop below can
    // treat all of them alike.
    for (const auto& [name, caption] : buttons)
        m_hiddenControls.append(makeControl<QPushButton>(name, caption));
    m_hiddenControls.append(makeControl<QCheckBox>("chkEnableDeleteUser", QStringLiteral("Enable Delete User")));
    m_hiddenControls.append(makeControl<QCheckBox>("chkAllowNewUser", QStringLiteral("Add New User")));
    m_hiddenControls.append(makeControl<QCheckBox>("chkAllowNewSoftware", QStringLiteral("Add New Software")));
    m_hiddenControls.append(makeControl<QLabel>("txtLocation", QStringLiteral("Location:")));
    m_hiddenControls.append(makeControl<QLabel>("txtFunction", QStringLiteral("Function:")));
    // Parenting makes the Hardware page own and delete them; since they sit in no layout, hide()
    // is what keeps them from appearing on the page.
    for (QWidget* control : m_hiddenControls) {
        control->setParent(parent);
        control->hide();
    }
}

} // namespace ui
