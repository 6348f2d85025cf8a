#pragma once
// The folders in which this user's exports are putting a set of files in
// place, so that a set interrupted anywhere (the Export folder beside the
// program, or a folder the run without a window was given) is found by the
// next start. A small text file in the user's local application data, one
// folder per line (UTF-8), absent when no export is in progress; every copy
// of the program reads and rewrites it under a lock of its own, taken only
// for that moment.
//
// A set lists its folder once it holds the folder's lock, before its first
// file is written, and takes it off once its journal and kept files are gone
// (ReportSet); a start visits every listed folder (recoverInterruptedExports).

#include <QString>
#include <QStringList>
#include <functional>

class ExportsInProgress {
public:
    // "<local application data>/Quelmar2023/exports-in-progress.txt"; empty
    // when the system gives no such folder.
    static QString userListPath();

    explicit ExportsInProgress(QString listPath = userListPath());

    // Lists folder (once, however often it is added). Raises EInOutError
    // about the list when it cannot be written: an export that could not be
    // found again after a kill does not start.
    void add(const QString& folder);
    // Takes folder off the list. Raises EInOutError about the list.
    void remove(const QString& folder);
    // The listed folders; none when there is no list.
    QStringList folders() const;
    // Calls stillInProgress for every listed folder while holding the list,
    // so no export lists or unlists a folder meanwhile; the folders it
    // answers false for leave the list. Nothing is written, and no lock is
    // taken, when there is no list.
    void visit(const std::function<bool(const QString& folder)>& stillInProgress);

    const QString& path() const { return path_; }

private:
    template <typename F>
    void edit(F&& change);

    QString path_;
};

// A folder as the list names it: absolute, cleaned, native separators.
QString listedFolderName(const QString& folder);
