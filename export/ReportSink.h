#pragma once
// The new content of one report file: written into a file of its own beside
// the report ("<file>.quelmar-new", created anew), which the set puts in
// place later (ReportSet). Dropped before it is handed over, the sink removes
// that file again. Every failure raises EInOutError about the report file.

#include <QByteArray>
#include <QString>
#include <memory>

class QFile;

class ReportSink {
public:
    // path: the new file; fileName: the report file's name, for errors.
    ReportSink(const QString& path, const QString& fileName);
    ~ReportSink();
    ReportSink(const ReportSink&) = delete;
    ReportSink& operator=(const ReportSink&) = delete;

    void write(const QByteArray& bytes);
    // Everything written is on disk and the file is closed.
    void finish();
    // The file now belongs to the set (it has been put in place, or the set
    // removes it itself).
    void handOver() { handedOver_ = true; }

    const QString& path() const { return path_; }
    const QString& fileName() const { return fileName_; }

private:
    [[noreturn]] void fail(int systemError) const;

    QString path_;
    QString fileName_;
    std::unique_ptr<QFile> file_;
    bool handedOver_ = false;
};
