#pragma once
// RowStore: the rows of an open dataset. Rows read from the server stay in
// the server's result and are decoded cell by cell when asked for, so opening
// a list of any length costs little more than its statement, and a grid that
// shows thirty rows decodes thirty rows. A row the dataset writes (posted,
// inserted) is held decoded from then on.

#include "db/Field.h"
#include "db/PgResult.h"

#include <QVariant>
#include <vector>

using Row = std::vector<QVariant>;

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
    void set(int row, Row values);
    void insert(int pos, Row values);
    void erase(int pos);

private:
    struct Slot {
        int resultRow = -1; // -1: the row is held in own
        Row own;
    };

    PgResult result_;
    std::vector<Column> columns_;
    std::vector<Slot> slots_;
};
