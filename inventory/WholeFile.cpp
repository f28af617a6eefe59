/*
 * Writes files through a QSaveFile subclass that gathers small writes up to 64 KiB and pushes them
 * to disk itself, looping until each byte is taken, so a short write is kept as a failure.
 * commit() pushes out the rest and cancels the save when anything failed. write() refuses an
 * SQLite file, then opens, writes the parts in order and commits.
 */
#include "inventory/WholeFile.h"

#include <QFile>

namespace WholeFile {

namespace {

constexpr qint64 gatherUpTo = 64 * 1024;

} // namespace

bool Writer::open(OpenMode mode)
{
    m_gathered.clear();
    m_failure.clear();
    // Unbuffered keeps QIODevice's own buffer out, so every write reaches writeData; clearing the
    // state lets a Writer be opened again.
    return QSaveFile::open(mode | QIODevice::Unbuffered);
}

bool Writer::commit()
{
    const bool written = writeOut(m_gathered.constData(), m_gathered.size());
    m_gathered.clear();
    // Cancelling makes the base commit() drop the temporary file, leaving the target untouched.
    if (!written || !m_failure.isEmpty())
        cancelWriting(); // commit() then removes what was written
    // QSaveFile's commit() forgets why a write failed: the reason is kept here.
    if (QSaveFile::commit())
        return true;
    if (m_failure.isEmpty())
        m_failure = errorString();
    setErrorString(m_failure);
    return false;
}

qint64 Writer::writeData(const char* data, qint64 length)
{
    // For example, 60000 bytes gathered plus 10000 more is over 65536: the 60000 go out and the
    // 10000 are gathered anew.
    if (m_gathered.size() + length <= gatherUpTo) {
        m_gathered.append(data, length);
        return length;
    }
    const bool written = writeOut(m_gathered.constData(), m_gathered.size());
    m_gathered.clear();
    if (!written)
        return -1;
    if (length >= gatherUpTo)
        return writeOut(data, length) ? length : -1;
    m_gathered.append(data, length);
    return length;
}

bool Writer::writeOut(const char* data, qint64 length)
{
    qint64 done = 0;
    while (done < length) {
        const qint64 written = QSaveFile::writeData(data + done, length - done);
        // Zero counts as a failure too, so the loop cannot spin; only the first reason is kept.
        if (written <= 0) {
            if (m_failure.isEmpty())
                m_failure = error() != QFileDevice::NoError ? errorString()
                                                            : QStringLiteral("the data could not all be written");
            return false;
        }
        done += written;
    }
    return true;
}

QString refusal(const QString& path)
{
    QFile existing(path);
    if (!existing.open(QIODevice::ReadOnly))
        return {};
    // A missing or unreadable file is no refusal; only one whose first 16 bytes equal SQLite's
    // header is.
    static const QByteArray sqlite("SQLite format 3\0", 16);
    if (existing.read(16) == sqlite)
        return QStringLiteral("it is an inventory (an SQLite database), which is never written over");
    return {};
}

QString write(const QString& path, std::initializer_list<QByteArrayView> parts, bool ownerOnly)
{
    if (const QString refused = refusal(path); !refused.isEmpty())
        return refused;
    Writer out(path);
    if (!out.open(QIODevice::WriteOnly) ||
        (ownerOnly && !out.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner)))
        return out.errorString();
    for (const QByteArrayView part : parts)
        if (out.write(part.data(), part.size()) != part.size())
            return out.errorString(); // the part-written file goes with `out`
    if (!out.commit())
        return out.errorString();
    return {};
}

} // namespace WholeFile
