// What saving a record from a window came to, as every window's Save shows it.
#include "app/App.h"

#include "inventory/Records.h"
#include "store/Database.h"
#include "toolkit/Dialogs.h"
#include "toolkit/TextField.h"
#include "toolkit/Window.h"

namespace {

// Each field someone else changed, with what it holds now: "Model: X1 Carbon". A password only says
// that it changed.
QString theirChanges(const Outcome& outcome)
{
    QStringList lines;
    for (const Outcome::Change& change : outcome.changes)
        lines.append(change.secret ? change.caption + QStringLiteral(" (changed)")
                                   : change.caption + QStringLiteral(": ") + change.value);
    return lines.join(QLatin1Char('\n'));
}

// The fields the user typed into now replace what the other user stored, not what was loaded: the
// next Save writes over their change, as the user chose, and is refused only for a change made after
// this one.
void writeOverTheirChanges(Window& window, const RecordValue& record, const Outcome& outcome)
{
    for (const Outcome::Change& change : outcome.changes) {
        for (const RecordValue::Column& column : record.columns) {
            if (column.name != change.column || !column.edited || column.control.isEmpty())
                continue;
            if (auto* field = window.findChild<TextField*>(column.control))
                field->setLoadedText(change.value);
            else if (auto* area = window.findChild<TextArea*>(column.control))
                area->setLoadedText(change.value);
        }
    }
}

} // namespace

bool App::showSaveOutcome(const Outcome& outcome)
{
    switch (outcome.kind) {
    case Outcome::Kind::Added:
        Dialogs::current().showMessage(QStringLiteral("New Record Added"));
        return true;
    case Outcome::Kind::Updated:
    case Outcome::Kind::Done:
        Dialogs::current().showMessage(QStringLiteral("Record Updated"));
        return true;
    case Outcome::Kind::Failed:
        Dialogs::current().showMessage(databaseErrorText(outcome.code, outcome.message));
        QuorvaneDB().rollback();
        return false;
    case Outcome::Kind::Gone:
    case Outcome::Kind::ChangedElsewhere:
    case Outcome::Kind::Refused:
    case Outcome::Kind::Cancelled:
        break;
    }
    Dialogs::current().showMessage(outcome.message);
    return false;
}

bool App::showSaveOutcome(Window& window, const RecordValue& record, const Outcome& outcome)
{
    if (outcome.kind != Outcome::Kind::ChangedElsewhere)
        return showSaveOutcome(outcome);
    MessageDialogQuestion question;
    question.message = outcome.message;
    question.explanation = theirChanges(outcome);
    question.actionCaption = QStringLiteral("Load Their Version");
    // Keeping what was typed is the safe answer, and the one Return and Escape give.
    question.cancelCaption = QStringLiteral("Keep Editing");
    const QString answer = Dialogs::current().askMessageDialog(question);
    if (answer == question.actionCaption) {
        MessageDialogQuestion sure;
        sure.message = QStringLiteral("Load their version? What you typed will be lost.");
        sure.actionCaption = QStringLiteral("Yes");
        sure.cancelCaption = QStringLiteral("No");
        if (Dialogs::current().askMessageDialog(sure) == sure.actionCaption) {
            window.showStoredRecord();
            return false;
        }
    }
    if (answer == question.cancelCaption)
        writeOverTheirChanges(window, record, outcome);
    return false;
}
