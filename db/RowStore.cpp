/*
 * Keeps one slot per dataset row. A slot either names a row of the held PgResult, decoded anew on
 * every read, or holds its own decoded values and server texts once set or inserted. value, row
 * and delivered each branch on that; load points the slots at the result rows in order, while set,
 * insert and erase change slots and leave the result alone.
 */
#include "db/RowStore.h"

#include "db/ResultDecoding.h"

void RowStore::clear()
{
    slots_.clear();
    columns_.clear();
    result_ = PgResult();
}

void RowStore::load(PgResult result, std::vector<Column> columns)
{
    result_ = std::move(result);
    columns_ = std::move(columns);
    const int n = result_.rows();
    // Every earlier slot is dropped; slot r then reads result row r.
    slots_.assign(size_t(n), Slot{});
    for (int r = 0; r < n; ++r)
        slots_[size_t(r)].resultRow = r;
}

QVariant RowStore::value(int row, int field) const
{
    if (row < 0 || row >= size() || field < 0 || field >= width())
        return {};
    const Slot& slot = slots_[size_t(row)];
    // A held row's values must reach every field below width().
    if (slot.resultRow < 0)
        return slot.own[size_t(field)];
    const Column& c = columns_[size_t(field)];
    if (c.resultColumn < 0)
        return {};
    return decodeValue(result_, slot.resultRow, c.resultColumn, c.type, c.size);
}

Row RowStore::row(int row) const
{
    Row values(static_cast<size_t>(width()));
    for (int f = 0; f < width(); ++f)
        values[size_t(f)] = value(row, f);
    return values;
}

std::optional<ServerCell> RowStore::delivered(int row, int field) const
{
    if (row < 0 || row >= size() || field < 0 || field >= width())
        return std::nullopt;
    const Slot& slot = slots_[size_t(row)];
    if (slot.resultRow < 0) {
        // A row held without server texts, as insert leaves it, reports nullopt.
        if (size_t(field) >= slot.ownDelivered.size())
            return std::nullopt;
        return slot.ownDelivered[size_t(field)];
    }
    const Column& c = columns_[size_t(field)];
    // A missing column and a NULL cell both give ServerCell's default, null with no text.
    if (c.resultColumn < 0 || result_.isNull(slot.resultRow, c.resultColumn))
        return ServerCell{};
    return ServerCell{false, QByteArray(result_.rawValue(slot.resultRow, c.resultColumn),
                                        result_.rawLength(slot.resultRow, c.resultColumn))};
}

void RowStore::set(int row, Row values, std::vector<ServerCell> delivered)
{
    // at() throws std::out_of_range for a row outside the store.
    Slot& slot = slots_.at(size_t(row));
    slot.resultRow = -1;
    slot.own = std::move(values);
    slot.ownDelivered = std::move(delivered);
}

void RowStore::insert(int pos, Row values)
{
    slots_.insert(slots_.begin() + pos, Slot{-1, std::move(values), {}});
}

void RowStore::erase(int pos) { slots_.erase(slots_.begin() + pos); }
