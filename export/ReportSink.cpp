#include "export/ReportSink.h"

#include "export/InOutError.h"

#include <QFile>

#ifdef Q_OS_WIN
#include <io.h>
#include <windows.h>
#else
#include <unistd.h>
#endif

ReportSink::ReportSink(const QString& path, const QString& fileName)
    : path_(path), fileName_(fileName), file_(std::make_unique<QFile>(path))
{
    // Unbuffered: each write reaches the system at once, so its error is
    // still the thread's last one when the write returns. NewOnly: a name
    // taken by anything at all is an error, never written through.
    clearSystemError();
    if (!file_->open(QIODevice::WriteOnly | QIODevice::NewOnly | QIODevice::Unbuffered)) {
        handedOver_ = true; // not ours to remove
        fail(lastSystemError());
    }
}

ReportSink::~ReportSink()
{
    file_->close();
    if (!handedOver_)
        QFile::remove(path_);
}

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

void ReportSink::finish()
{
    clearSystemError();
#ifdef Q_OS_WIN
    const bool synced = FlushFileBuffers(reinterpret_cast<HANDLE>(_get_osfhandle(file_->handle())));
#else
    const bool synced = ::fsync(file_->handle()) == 0;
#endif
    if (!synced)
        fail(lastSystemError());
    file_->close();
    if (file_->error() != QFileDevice::NoError)
        fail(lastSystemError());
}

void ReportSink::fail(int systemError) const
{
    throw inOutErrorFor(systemError, path_).about(fileName_);
}
