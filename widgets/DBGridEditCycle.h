#pragma once
// DBGridEditCycle: the one owner of a TDBGrid's cell edit cycle. It holds the
// open cell editor, the cell that editor edits, whether the dataset is being
// moved for the user, and whether an error is being reported. The grid, its
// key map and its delegate work the cycle only through the calls below.
//
//   open       typing or F2 on an editable cell of the current row puts the
//              row into edit and opens the editor (the delegate makes it and
//              hands it over through attach).
//   take over  the editor's text goes into its field (setAsString) when the
//              editor is left (Enter, Tab, another cell, the focus leaving
//              the grid) and whenever the dataset posts or moves. A text the
//              field refuses keeps the editor open and focused.
//   leave row  a change of the current row first moves the dataset, which
//              posts the row; a refused post stops the change.
//   Esc        wherever the grid's focus is: the first Esc closes an open
//              editor without taking its text (the cell shows the row's value
//              again; a row left with no change leaves edit), the next one
//              cancels the row's pending change. A row whose post was just
//              refused goes with its editor at one Esc.
//
// Errors go to the grid's onError hook (or the fallback box). While one is
// being reported, the focus moving to the box does not count as the user
// leaving the editor or the grid.
//
// The cycle filters its editor's events itself, so an editor that Qt deletes
// after the cycle is gone reaches nothing.

#include <QObject>
#include <QPersistentModelIndex>
#include <QPointer>

class Exception;
class QFocusEvent;
class QLineEdit;
class TDataSet;
class TDBGrid;

class DBGridEditCycle : public QObject {
    Q_OBJECT
public:
    // The grid owns the cycle and outlives it.
    explicit DBGridEditCycle(TDBGrid& grid);

    // The open editor; null when none (a closed editor is hidden at once and
    // deleted later).
    QLineEdit* editor() const;
    // The cell the open editor edits; invalid when none is open.
    QModelIndex editIndex() const;
    bool editorHasFocus() const;

    // Whether the user may edit this cell now: an editable column on the
    // current row, with the dataset in edit or allowed to enter it.
    bool canEdit(const QModelIndex& index) const;
    // Opens the editor on the cell, putting the row into edit first. True when
    // an editor is open on that cell afterwards.
    bool open(const QModelIndex& index);
    // The delegate made this editor for the cell.
    void attach(QLineEdit* editor, const QModelIndex& index);

    // The open editor's text into its field; raises (editor kept and focused)
    // when the field refuses it. Nothing happens when nothing was typed.
    void takeOver();
    // The same, reporting the refusal instead: false when refused.
    bool commit();
    // Closes the editor without taking its text.
    void discard();
    // Whether Esc has anything to drop: an open editor or a row in edit or insert.
    bool isPending() const;
    // Esc: see the header comment.
    void escape();
    // Discards the editor and cancels the row's pending change.
    void drop();

    // Asked before the current cell changes to `to`: takes the editor's text
    // over, then moves the dataset to the new row, which posts the old one.
    // False (error reported, editor kept) when either is refused. May replace
    // `to`: dropping an untouched new row shifts the rows below it.
    bool allowCurrentChange(QModelIndex& to);
    // True while the cycle itself moves the dataset; the grid then does not
    // follow the dataset's notifications.
    bool isMovingDataSet() const { return moving_; }

    // Reports an error through the grid's hook; focus changes caused by the
    // report are not the user's.
    void report(const Exception& e);
    // The grid lost the keyboard focus: a new row nobody typed into goes.
    void gridLostFocus(QFocusEvent* event);

    // What the view did with editors on its own.
    void viewClosedEditor(QWidget* editor);
    void viewRemovesRows(int first, int last);
    void viewReset();

signals:
    // The view is to close this editor (a step only the view can take).
    void closeRequested(QWidget* editor);
    // Tab (next) or Shift+Tab left the editor: the focus moves on from the grid.
    void tabbedOut(bool next);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    TDataSet* dataSet() const;
    // Enter and Tab: take the text over, then close the editor.
    bool leave();
    void textEdited();
    void editorLostFocus(QFocusEvent* event);
    void forget();

    TDBGrid& grid_;
    QPointer<QLineEdit> editor_;
    QPersistentModelIndex index_;
    bool moving_ = false;   // moving the dataset for the user
    bool postRefused_ = false; // the row's post was refused, its editor kept
    int reporting_ = 0;     // errors being reported (a box may be up)
};
