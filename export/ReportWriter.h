#pragma once
// Writes one report file from a dataset: the header line, then one line per
// row from the first row on, the values of the file's fields joined by ";"
// as they are, every line ending in CR LF, in Windows-1250.
//
// The dataset is moved to its first row before anything else, which posts a
// pending change (or raises the database's refusal, or the closed-dataset
// error) before the file is touched. The file replaces an existing one only
// when complete.
//
// Raises: the dataset's errors; EInOutError for the file; EReportTextError
// for a character Windows-1250 cannot represent.

#include "export/InOutError.h"
#include "export/ReportFiles.h"
#include "export/ReportTextError.h"

class TDataSet;

void writeReportFile(const QString& path, const ReportFileLayout& layout, TDataSet& ds);
