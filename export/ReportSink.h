#pragma once
// Where a report file's bytes go. Normally a temporary file in the report's
// folder that replaces the report only when committed, so a failure leaves
// the previous report (or none) rather than a truncated one; the temporary
// file goes away with the sink unless committed. A target that exists but is
// no regular file (a device) cannot be replaced and is written directly.
// Every failure raises EInOutError.

#include <QByteArray>
#include <QString>
#include <memory>

class QFileDevice;

class ReportSink {
public:
    explicit ReportSink(const QString& path);
    ~ReportSink();
    ReportSink(const ReportSink&) = delete;
    ReportSink& operator=(const ReportSink&) = delete;

    void write(const QByteArray& bytes);
    // Puts the file in place (or closes the device).
    void commit();

private:
    [[noreturn]] void fail(int systemError) const;

    QString path_;
    std::unique_ptr<QFileDevice> file_;
    bool replaces_ = true;
};
