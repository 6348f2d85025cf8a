#include "export/ReportWriter.h"

#include "db/DataSet.h"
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

// The first character from `from` on that would break the line's fields: a
// CR or LF (a second line) or a ";" (one field more than the header); -1 when
// there is none.
qsizetype fieldBreakIn(const QString& line, qsizetype from)
{
    for (qsizetype i = from, n = line.size(); i < n; ++i)
        if (line[i] == QLatin1Char('\r') || line[i] == QLatin1Char('\n') || line[i] == QLatin1Char(';'))
            return i;
    return -1;
}

} // namespace

void writeReportFile(const QString& path, const ReportFileLayout& layout, TDataSet& ds)
{
    const QFileInfo file(path);
    ReportSet set(file.absolutePath());
    writeReport(set, file.fileName(), layout, ds);
    set.commit();
}

void writeReport(ReportSet& set, const QString& fileName, const ReportFileLayout& layout, TDataSet& ds)
{
    ds.First();

    std::vector<const TField*> fields;
    fields.reserve(size_t(layout.fields.size()));
    for (const QString& name : layout.fields)
        fields.push_back(&ds.FieldByName(name));
    const QStringList columns = layout.columnNames();
    Q_ASSERT(columns.size() == layout.fields.size());
    const QChar decimalSeparator = platform::regional::decimalSeparator();

    ReportSink& sink = set.add(fileName);
    QByteArray buffer;
    buffer.reserve(kChunkBytes + 4096);
    buffer += platform::toCp1250(layout.header);
    buffer += "\r\n";

    QString line;
    std::vector<qsizetype> starts(fields.size()); // where each value begins in the line
    // The value holding the character at index i of the line: the last one
    // starting at or before it.
    auto columnAt = [&](qsizetype i) {
        return columns.value(std::upper_bound(starts.begin(), starts.end(), i) - starts.begin() - 1);
    };
    for (int row = 1; !ds.Eof(); ++row) {
        line.truncate(0);
        for (size_t k = 0; k < fields.size(); ++k) {
            if (k > 0)
                line += QLatin1Char(';');
            starts[k] = line.size();
            appendValue(line, *fields[k], decimalSeparator);
            if (const qsizetype at = fieldBreakIn(line, starts[k]); at >= 0)
                throw EReportTextError(fileName, row, columns.value(qsizetype(k)), line[at].unicode(),
                                       line.mid(starts[k]));
        }
        try {
            buffer += platform::toCp1250(line);
        } catch (const platform::Cp1250Error& e) {
            throw EReportTextError(fileName, row, columnAt(e.index()), e.character());
        }
        buffer += "\r\n";
        if (buffer.size() >= kChunkBytes) {
            sink.write(buffer);
            buffer.truncate(0);
        }
        ds.Next();
    }
    sink.write(buffer);
}
