#pragma once
// RowStore: the rows of an open dataset. Rows read from the server stay in
// the server's result and are decoded cell by cell when asked for, so opening
// a list of any length costs little more than its statement, and a grid that
// shows thirty rows decodes thirty rows. A row the dataset writes (posted,
// inserted) is held decoded from then on, beside the text the server returned
// for it.
//
// Each cell's text as the server delivered it stays at hand, so that a later
// update can ask the server whether the row still holds exactly that.

#include "db/Field.h"
#include "db/PgResult.h"

#include <QByteArray>
#include <QVariant>
#include <optional>
#include <vector>

using Row = std::vector<QVariant>;

// A cell as the server sent it: its text, or NULL.
struct ServerCell {
    bool null = true;
    QByteArray text;
};

class RowStore {
public:
    // How a field is read from the result: its column (-1: none, the field
    // reads as NULL), its type and width.
    struct Column {
        int resultColumn = -1;
        TFieldType type = TFieldType::String;
        int size = 0;
    };

    void clear();
    // The rows of result, one field per column description.
    void load(PgResult result, std::vector<Column> columns);

    int size() const { return int(slots_.size()); }
    bool empty() const { return slots_.empty(); }
    int width() const { return int(columns_.size()); }

    QVariant value(int row, int field) const;
    Row row(int row) const; // every field, decoded
    // The cell as the server last delivered it (read, or returned by a write);
    // nullopt for a row the server has not sent back (a cached insert).
    std::optional<ServerCell> delivered(int row, int field) const;
    // Holds values for the row; delivered: the server's text of each field
    // (empty when the server did not send the row back).
    void set(int row, Row values, std::vector<ServerCell> delivered = {});
    void insert(int pos, Row values);
    void erase(int pos);

private:
    struct Slot {
        int resultRow = -1; // -1: the row is held in own
        Row own;
        std::vector<ServerCell> ownDelivered; // per field, or empty
    };

    PgResult result_;
    std::vector<Column> columns_;
    std::vector<Slot> slots_;
};
