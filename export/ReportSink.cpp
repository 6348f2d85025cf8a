#include "export/ReportSink.h"

#include "export/InOutError.h"

#include <QFileInfo>
#include <QSaveFile>

ReportSink::ReportSink(const QString& path) : path_(path)
{
    const QFileInfo target(path);
    // Qt refuses these itself without a system error; Windows answers both
    // with access denied.
    if (target.isDir() || (target.exists() && !target.isWritable()))
        throw EInOutError(5);

    replaces_ = !target.exists() || target.isFile();
    if (replaces_)
        file_ = std::make_unique<QSaveFile>(path);
    else
        file_ = std::make_unique<QFile>(path);
    // Unbuffered: each write reaches the system at once, so its error is
    // still the thread's last one when the write returns.
    const QIODevice::OpenMode mode = QIODevice::WriteOnly | QIODevice::Unbuffered;
    clearSystemError();
    if (!file_->open(replaces_ ? mode : mode | QIODevice::Truncate))
        fail(lastSystemError());
}

// An unfinished QSaveFile drops its temporary file here.
ReportSink::~ReportSink() = default;

void ReportSink::write(const QByteArray& bytes)
{
    const char* data = bytes.constData();
    qint64 left = bytes.size();
    int lastError = 0;
    while (left > 0) {
        clearSystemError();
        const qint64 written = file_->write(data, left);
        const int error = lastSystemError();
        // After a short write Qt may refuse further writes without a system
        // call; the short write's error is the real one then.
        if (written <= 0)
            fail(error ? error : lastError);
        lastError = error;
        data += written;
        left -= written;
    }
}

void ReportSink::commit()
{
    clearSystemError();
    bool done;
    if (replaces_) {
        done = static_cast<QSaveFile&>(*file_).commit();
    } else {
        file_->close();
        done = file_->error() == QFileDevice::NoError;
    }
    if (!done)
        fail(lastSystemError());
}

void ReportSink::fail(int systemError) const
{
    throw inOutErrorFor(systemError, path_);
}
