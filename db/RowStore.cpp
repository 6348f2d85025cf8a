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
    slots_.assign(size_t(n), Slot{});
    for (int r = 0; r < n; ++r)
        slots_[size_t(r)].resultRow = r;
}

QVariant RowStore::value(int row, int field) const
{
    if (row < 0 || row >= size() || field < 0 || field >= width())
        return {};
    const Slot& slot = slots_[size_t(row)];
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

void RowStore::set(int row, Row values)
{
    Slot& slot = slots_.at(size_t(row));
    slot.resultRow = -1;
    slot.own = std::move(values);
}

void RowStore::insert(int pos, Row values)
{
    slots_.insert(slots_.begin() + pos, Slot{-1, std::move(values)});
}

void RowStore::erase(int pos) { slots_.erase(slots_.begin() + pos); }
