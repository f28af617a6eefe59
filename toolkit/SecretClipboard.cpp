#include "toolkit/SecretClipboard.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QCryptographicHash>
#include <QGuiApplication>
#include <QMimeData>
#include <QPointer>
#include <QTimer>

namespace {

// Only a digest of the password copied last is kept, to recognise it on the clipboard later.
struct Copied
{
    QByteArray digest; // empty while nothing copied is waiting to be forgotten
    std::chrono::milliseconds keptFor = SecretClipboard::keptFor;
    QPointer<QTimer> timer;
};

Copied& copied()
{
    static Copied state;
    return state;
}

QByteArray digestOf(const QString& text)
{
    return QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Sha256);
}

// The one timer that forgets the password, made with the first copy; quitting forgets it too.
QTimer& forgetTimer()
{
    Copied& state = copied();
    if (!state.timer) {
        state.timer = new QTimer(QCoreApplication::instance());
        state.timer->setSingleShot(true);
        QObject::connect(state.timer, &QTimer::timeout, state.timer, &SecretClipboard::forget);
        QObject::connect(QCoreApplication::instance(), &QCoreApplication::aboutToQuit, state.timer,
                         &SecretClipboard::forget);
    }
    return *state.timer;
}

} // namespace

namespace SecretClipboard {

void copy(const QString& text)
{
    if (text.isEmpty())
        return;
    auto* data = new QMimeData;
    data->setText(text);
    data->setData(QStringLiteral("x-kde-passwordManagerHint"), QByteArrayLiteral("secret"));
    QGuiApplication::clipboard()->setMimeData(data);
    copied().digest = digestOf(text);
    forgetTimer().start(copied().keptFor);
}

void forget()
{
    Copied& state = copied();
    if (state.timer)
        state.timer->stop();
    if (state.digest.isEmpty())
        return;
    QClipboard* clipboard = QGuiApplication::clipboard();
    if (digestOf(clipboard->text()) == state.digest)
        clipboard->clear();
    state.digest.clear();
}

void setKeptForInTests(std::chrono::milliseconds delay)
{
    copied().keptFor = delay > std::chrono::milliseconds::zero() ? delay : keptFor;
}

} // namespace SecretClipboard
