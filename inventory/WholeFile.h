#pragma once

#include <QByteArray>
#include <QSaveFile>
#include <QString>

#include <initializer_list>

// Files the application writes for the user (exports, reports) are written whole or not at all: into a
// file beside the target that takes the target's place only once every byte is on the disk. When
// anything fails, a file of the same name that was there before is left as it was.
namespace WholeFile {

// A QSaveFile that counts a short write (the disk filling up part-way) as the failure it is: the rest
// is written, or the file fails and commit() says so. QSaveFile's own buffer is not used, since what
// fails when that buffer is written out at the end goes unnoticed by its commit(); small writes are
// gathered here instead, so that writers of many small pieces (QPdfWriter) stay fast.
class Writer : public QSaveFile
{
public:
    explicit Writer(const QString& path) : QSaveFile(path) {}

    bool open(OpenMode mode) override;
    // Writes out what is gathered, then puts the file in its place; false when any write failed, and
    // then the file is gone and errorString() says why.
    bool commit();
    // Why a write failed, or nothing.
    QString failure() const { return m_failure; }

protected:
    qint64 writeData(const char* data, qint64 length) override;

private:
    bool writeOut(const char* data, qint64 length);
    QByteArray m_gathered;
    QString m_failure;
};

// Why the file at `path` must not be replaced by a file of another kind, or nothing: an inventory
// (an SQLite database) is never written over.
QString refusal(const QString& path);

// Writes the parts one after the other to `path`, readable by its owner only when `ownerOnly`.
// Returns why it failed, or nothing.
QString write(const QString& path, std::initializer_list<QByteArrayView> parts, bool ownerOnly = false);

} // namespace WholeFile
