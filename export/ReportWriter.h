#pragma once
// Writes one report file from a dataset: the header line, then one line per
// row from the first row on, the values of the file's fields joined by ";"
// as they are, every line ending in CR LF, in Windows-1250.
//
// The dataset is moved to its first row before anything else, which posts a
// pending change (or raises the database's refusal, or the closed-dataset
// error) before any file is touched.
//
// Raises: the dataset's errors; EInOutError for the file; EReportTextError
// for a character Windows-1250 cannot represent, a line break (CR or LF)
// inside a value, which would split the record, or a ";" inside a value,
// which would add a field to it.

#include "export/InOutError.h"
#include "export/ReportFiles.h"
#include "export/ReportSet.h"
#include "export/ReportTextError.h"

class TDataSet;

// The file fileName of the set written in full, not yet in place (the set's
// commit puts it there with the others).
void writeReport(ReportSet& set, const QString& fileName, const ReportFileLayout& layout, TDataSet& ds);

// One file at path, put in place at once (a set of one).
void writeReportFile(const QString& path, const ReportFileLayout& layout, TDataSet& ds);
