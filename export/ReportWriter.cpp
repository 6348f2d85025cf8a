#include "export/ReportWriter.h"

#include "db/DataSet.h"
#include "export/ReportSink.h"
#include "platform/Cp1250.h"
#include "platform/NumberText.h"
#include "platform/RegionalSettings.h"

#include <QFileInfo>
#include <algorithm>
#include <vector>

namespace {

// Lines gather here and go to the file in chunks of about this size.
constexpr qsizetype kChunkBytes = 1 << 20;

void appendValue(QString& line, const TField& field, QChar decimalSeparator)
{
    const QVariant v = field.Value();
    if (v.isNull())
        return;
    if (field.DataType() == TFieldType::Float)
        line += platform::formatGeneral15(v.toDouble(), decimalSeparator);
    else
        line += v.toString();
}

} // namespace

void writeReportFile(const QString& path, const ReportFileLayout& layout, TDataSet& ds)
{
    ds.First();

    std::vector<const TField*> fields;
    fields.reserve(size_t(layout.fields.size()));
    for (const QString& name : layout.fields)
        fields.push_back(&ds.FieldByName(name));
    const QStringList columns = layout.columnNames();
    Q_ASSERT(columns.size() == layout.fields.size());
    const QChar decimalSeparator = platform::regional::decimalSeparator();

    ReportSink sink(path);
    QByteArray buffer;
    buffer.reserve(kChunkBytes + 4096);
    buffer += platform::toCp1250(layout.header);
    buffer += "\r\n";

    QString line;
    std::vector<qsizetype> starts(fields.size()); // where each value begins in the line
    for (int row = 1; !ds.Eof(); ++row) {
        line.truncate(0);
        for (size_t k = 0; k < fields.size(); ++k) {
            if (k > 0)
                line += QLatin1Char(';');
            starts[k] = line.size();
            appendValue(line, *fields[k], decimalSeparator);
        }
        try {
            buffer += platform::toCp1250(line);
        } catch (const platform::Cp1250Error& e) {
            // The last value starting at or before the character holds it.
            const auto column = std::upper_bound(starts.begin(), starts.end(), e.index()) - starts.begin() - 1;
            throw EReportTextError(QFileInfo(path).fileName(), row, columns.value(column), e.character());
        }
        buffer += "\r\n";
        if (buffer.size() >= kChunkBytes) {
            sink.write(buffer);
            buffer.truncate(0);
        }
        ds.Next();
    }
    sink.write(buffer);
    sink.finish();
}
