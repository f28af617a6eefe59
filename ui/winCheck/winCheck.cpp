/*
 * Runs the inventory check on the open database and shows its report and a summary line, with a
 * Repair button that is enabled only when the check ran and found something repairable. Repair
 * asks for confirmation, then backs up and repairs under a progress dialog. It then refreshes the
 * other open windows, runs the check again and puts the list of changes above the new report.
 * Opening the window runs the check at once.
 */
#include "ui/winCheck/winCheck.h"

#include "inventory/Check.h"
#include "store/Database.h"
#include "store/Location.h"
#include "toolkit/Controls.h"
#include "toolkit/Dialogs.h"
#include "ui/Session.h"

#include <QApplication>
#include <QFileInfo>
#include <QFontDatabase>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

ui::winCheck& winCheck()
{
    return accessWindow<ui::winCheck>();
}

namespace ui {

namespace {

// A check of a large inventory takes a moment; the pointer says so.
class BusyCursor
{
public:
    // Scoped use: the wait cursor is restored when the object leaves its block, also when the
    // block is left by an exception.
    BusyCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~BusyCursor() { QApplication::restoreOverrideCursor(); }
};

} // namespace

winCheck::winCheck()
{
    setObjectName(QStringLiteral("winCheck"));
    setWindowTitle(QStringLiteral("Check Inventory"));
    setWindowBoxes(true, true);
    resize(720, 420);

    m_lblSummary = makeControl<QLabel>("lblSummary");
    m_lblSummary->setWordWrap(true);
    m_txtReport = makeControl<QPlainTextEdit>("txtReport");
    m_txtReport->setReadOnly(true);
    m_txtReport->setLineWrapMode(QPlainTextEdit::NoWrap);
    m_txtReport->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    m_txtReport->setAccessibleName(QStringLiteral("Report"));
    m_pshRepair = makeControl<QPushButton>("pshRepair", QStringLiteral("&Repair"));
    m_pshCheckAgain = makeControl<QPushButton>("pshCheckAgain", QStringLiteral("Check &Again"));
    m_bvlClose = makeControl<QPushButton>("bvlClose", QStringLiteral("&Close"));

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_pshRepair);
    buttons->addWidget(m_pshCheckAgain);
    buttons->addWidget(m_bvlClose);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_lblSummary);
    layout->addWidget(m_txtReport, 1);
    layout->addLayout(buttons);
    setTabOrderChain({m_txtReport, m_pshRepair, m_pshCheckAgain, m_bvlClose});

    connect(m_pshRepair, &QPushButton::clicked, this, &winCheck::pshRepair_Action);
    connect(m_pshCheckAgain, &QPushButton::clicked, this, &winCheck::pshCheckAgain_Action);
    connect(m_bvlClose, &QPushButton::clicked, this, &winCheck::bvlClose_Action);
}

void winCheck::onOpen()
{
    RunCheck();
}

void winCheck::RunCheck()
{
    Database& db = app().QuorvaneDB();
    Check::Report report;
    {
        BusyCursor busy;
        report = Check::run(db);
    }
    const QStringList lines = report.lines();
    // The report's last line serves as the summary, after the inventory's title; constLast needs
    // the report to give at least one line.
    m_lblSummary->setText(QStringLiteral("%1: %2").arg(Location::title(db.file()), lines.constLast()));
    m_txtReport->setPlainText(lines.join(QLatin1Char('\n')));
    m_pshRepair->setEnabled(report.ran && report.repairable() > 0);
}

void winCheck::pshCheckAgain_Action()
{
    RunCheck();
}

void winCheck::pshRepair_Action()
{
    Dialogs& dialogs = Dialogs::current();
    // Refused without an inventory, and also while a record is being edited, because refreshing
    // the open windows after the repair would drop typed edits.
    if (app().refuseWithoutInventory())
        return;
    if (app().refuseWhileEditing(QStringLiteral("repairing the inventory")))
        return;
    MessageDialogQuestion question;
    question.message = QStringLiteral("Repair the inventory?");
    question.explanation =
        QStringLiteral("The inventory is backed up first. Then the link rows whose machine, person or product no "
                       "longer exists are removed, and each drifted Seats Available is set to Seats minus the "
                       "installations. Nothing else is changed.");
    question.actionCaption = QStringLiteral("Repair");
    question.cancelCaption = QStringLiteral("Cancel");
    if (dialogs.askMessageDialog(question) != question.actionCaption)
        return;

    Database& db = app().QuorvaneDB();
    Check::Repaired repaired;
    {
        auto progress = dialogs.showProgress(QStringLiteral("Backing up %1...").arg(Location::title(db.file())));
        repaired = Check::repair(db, app().backupsFolder(),
                                 [&progress](qint64 done, qint64 total) { return progress->update(done, total); });
    }
    if (!repaired.outcome) {
        dialogs.showMessage(QStringLiteral("The inventory was not repaired.\n\n%1").arg(repaired.outcome.message));
        return;
    }
    app().refreshOpenWindows();
    // RunCheck replaces the report text, so the list of changes is put in front of it afterwards.
    // With two changes, the text reads "Repair changed:", two "  - " lines, a blank line, "The
    // check after the repair:" and then the new report.
    RunCheck();
    QStringList changed{QStringLiteral("Repair changed:")};
    for (const QString& change : repaired.changes)
        changed.append(QStringLiteral("  - ") + change);
    changed.append(QString());
    changed.append(QStringLiteral("The check after the repair:"));
    m_txtReport->setPlainText(changed.join(QLatin1Char('\n')) + QLatin1Char('\n') + m_txtReport->toPlainText());
    dialogs.showMessage(QStringLiteral("The inventory was repaired: %1 changes.\n\nIt was backed up first as %2.")
                            .arg(repaired.changes.size())
                            .arg(QFileInfo(repaired.backup).fileName()));
}

void winCheck::bvlClose_Action()
{
    close();
}

} // namespace ui
