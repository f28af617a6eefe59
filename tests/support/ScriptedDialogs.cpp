/*
 * Records every dialog the application opens and answers it from queues a test fills in, one per
 * kind of dialog, oldest answer first. An empty queue cancels the dialog as the user would and
 * counts it in unanswered(), so a test can tell when something was asked that it did not script.
 */
#include "ScriptedDialogs.h"

#include <QPrinter>

#include <utility>

QString ScriptedDialogs::askMessageDialog(const MessageDialogQuestion& question)
{
    m_shown.append(question.message);
    m_messageDialogs.append(question);
    if (m_answers.isEmpty()) {
        ++m_unanswered;
        return question.cancelCaption;
    }
    return m_answers.dequeue();
}

QString ScriptedDialogs::openFile(const QString& title, const QString& folder, const FileType& type)
{
    m_fileDialogs.append({QStringLiteral("open"), title, folder, {}, {}, type});
    if (m_openAnswers.isEmpty()) {
        ++m_unanswered;
        return {};
    }
    return m_openAnswers.dequeue();
}

QStringList ScriptedDialogs::openFiles(const QString& title, const QString& folder, const FileType& type)
{
    m_fileDialogs.append({QStringLiteral("open several"), title, folder, {}, {}, type});
    if (m_openManyAnswers.isEmpty()) {
        ++m_unanswered;
        return {};
    }
    return m_openManyAnswers.dequeue();
}

QString ScriptedDialogs::saveFile(const QString& title, const QString& prompt, const QString& suggestedName,
                                  const QString& folder)
{
    m_fileDialogs.append({QStringLiteral("save"), title, folder, prompt, suggestedName, {}});
    if (m_saveAnswers.isEmpty()) {
        ++m_unanswered;
        return {};
    }
    return m_saveAnswers.dequeue();
}

std::optional<QString> ScriptedDialogs::askPassword(const QString& prompt)
{
    m_passwordPrompts.append(prompt);
    if (m_passwordAnswers.isEmpty()) {
        ++m_unanswered;
        return std::nullopt;
    }
    return m_passwordAnswers.dequeue();
}

bool ScriptedDialogs::choosePrinter(QPrinter& printer)
{
    m_printDialogs.append(printer.docName());
    if (m_printAnswers.isEmpty()) {
        ++m_unanswered;
        return false;
    }
    const QString path = m_printAnswers.dequeue();
    // An empty scripted path is a deliberate cancel and, unlike an empty queue, is not counted as
    // unanswered.
    if (path.isEmpty())
        return false;
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(path);
    return true;
}

namespace {

class ScriptedProgress : public ProgressReport
{
public:
    explicit ScriptedProgress(int stopAfter) : m_left(stopAfter) {}
    // A negative count never stops. With a count of 2 the first two updates return true and the
    // third returns false, as if Cancel were pressed; a count of 0 stops at the first update.
    bool update(qint64, qint64) override { return m_left < 0 || m_left-- > 0; }

private:
    int m_left;
};

} // namespace

std::unique_ptr<ProgressReport> ScriptedDialogs::showProgress(const QString& label)
{
    m_progressShown.append(label);
    // exchange resets the count to -1, so stopProgressAfter applies to the next progress report
    // only.
    return std::make_unique<ScriptedProgress>(std::exchange(m_stopAfter, -1));
}

DialogScript::DialogScript() : m_dialogs(new ScriptedDialogs)
{
    // The seam owns the object from here on. m_dialogs stays as a plain pointer for operator->,
    // and the implementation handed back is reinstalled on destruction.
    m_previous = Dialogs::install(std::unique_ptr<Dialogs>(m_dialogs));
}

DialogScript::~DialogScript()
{
    Dialogs::install(std::move(m_previous));
}
