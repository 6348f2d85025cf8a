#pragma once
// TDataSource: links data-aware widgets to a dataset. The widgets follow the
// dataset's signals; the source only says which dataset, and whether typing may
// put the dataset into edit by itself.

#include "db/DataSet.h"

#include <QObject>
#include <QPointer>

class TDataSource : public QObject {
    Q_OBJECT
public:
    explicit TDataSource(QObject* parent = nullptr) : QObject(parent) {}

    TDataSet* DataSet() const { return dataSet_; }
    void setDataSet(TDataSet* ds)
    {
        if (dataSet_ == ds)
            return;
        dataSet_ = ds;
        emit dataSetChanged();
    }
    bool AutoEdit() const { return autoEdit_; }
    void setAutoEdit(bool v) { autoEdit_ = v; }
    // While disabled, bound widgets refuse editing (used during long runs).
    bool Enabled() const { return enabled_; }
    void setEnabled(bool v)
    {
        if (enabled_ == v)
            return;
        enabled_ = v;
        emit enabledChanged(v);
    }

signals:
    void dataSetChanged();
    void enabledChanged(bool enabled);

private:
    QPointer<TDataSet> dataSet_;
    bool autoEdit_ = true;
    bool enabled_ = true;
};
