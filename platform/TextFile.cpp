#include "platform/TextFile.h"
#include "platform/Errors.h"
#include <QFile>
#include <QSaveFile>

namespace {

[[noreturn]] void RaiseFileError(const QString& FileName, const QString& Description)
{
    throw EInOutError(FileName + QStringLiteral(": ") + Description);
}

} // namespace

void AppendToFile(const QString& FileName, const QByteArray& Bytes)
{
    QFile File(FileName);
    // Unbuffered, so that a failing write is reported by the write itself.
    if (!File.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered))
        RaiseFileError(FileName, File.errorString());
    qsizetype Done = 0;
    while (Done < Bytes.size()) {
        const qint64 Written = File.write(Bytes.constData() + Done, Bytes.size() - Done);
        if (Written <= 0)
            RaiseFileError(FileName, File.errorString());
        Done += Written;
    }
    if (!File.flush())
        RaiseFileError(FileName, File.errorString());
    File.close();
    if (File.error() != QFileDevice::NoError)
        RaiseFileError(FileName, File.errorString());
}

void WriteFileAtomic(const QString& FileName, const QByteArray& Bytes)
{
    QSaveFile File(FileName);
    if (!File.open(QIODevice::WriteOnly))
        RaiseFileError(FileName, File.errorString());
    // The explicit flush matters: commit() does not notice a buffered write
    // that fails when it is flushed on close (a full disk, a size limit), and
    // would then put a cut-off file in place of the old one.
    if (File.write(Bytes) != Bytes.size() || !File.flush()) {
        const QString Description = File.errorString();
        File.cancelWriting();
        RaiseFileError(FileName, Description);
    }
    if (!File.commit())
        RaiseFileError(FileName, File.errorString());
}

bool ReadWholeFile(const QString& FileName, QByteArray& Bytes)
{
    QFile File(FileName);
    if (!File.open(QIODevice::ReadOnly))
        return false;
    QByteArray Read = File.readAll();
    if (File.error() != QFileDevice::NoError)
        return false;
    Bytes = std::move(Read);
    return true;
}
