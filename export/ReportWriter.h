#pragma once
// Writes one report file from a dataset: the header line, then one line per
// row from the first row on, the values of the file's fields joined by ";"
// as they are, every line ending in CR LF, in Windows-1250.
//
// The dataset is moved to its first row before anything else, which posts a
// pending change (or raises the database's refusal, or the closed-dataset
// error) before the file is touched.
//
// Raises: the dataset's errors; EInOutError for the file; EReportTextError
// for a character Windows-1250 cannot represent, or a line break (CR or LF)
// inside a value, which would split the record.

#include "export/InOutError.h"
#include "export/ReportFiles.h"
#include "export/ReportSink.h"
#include "export/ReportTextError.h"

#include <memory>

class TDataSet;

// The file written in full to its temporary file, not yet in place: commit()
// puts it there; dropping it leaves the target as it was.
std::unique_ptr<ReportSink> prepareReportFile(const QString& path, const ReportFileLayout& layout, TDataSet& ds);

// The same, put in place at once.
void writeReportFile(const QString& path, const ReportFileLayout& layout, TDataSet& ds);
