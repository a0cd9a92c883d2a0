// The editable tree behind the measuring tools' result table: rows of QVariant cells under a
// root that holds the column headers. It knows nothing of measurements.
#pragma once

#include <QAbstractItemModel>
#include <QList>
#include <QStringList>
#include <QVariant>
#include <QVector>

namespace Measure {

class MeasureItem
{
public:
    explicit MeasureItem(const QVector<QVariant>& cells, MeasureItem* parent = nullptr);
    ~MeasureItem();
    MeasureItem(const MeasureItem&) = delete;
    MeasureItem& operator=(const MeasureItem&) = delete;

    MeasureItem* child(int number) const;
    int childCount() const { return m_children.size(); }
    int columnCount() const { return m_cells.size(); }
    // 0 for the root, -1 when the parent does not list this item.
    int childNumber() const;
    MeasureItem* parent() const { return m_parent; }

    // Invalid outside the cells.
    QVariant data(int column) const;
    bool setData(int column, const QVariant& value);
    bool insertChildren(int position, int count, int columns);
    bool removeChildren(int position, int count);
    // Applied to this item and all its descendants.
    bool insertColumns(int position, int columns);
    bool removeColumns(int position, int columns);

private:
    QList<MeasureItem*> m_children;
    QVector<QVariant> m_cells;
    MeasureItem* m_parent;
};

class MeasureModel : public QAbstractItemModel
{
    Q_OBJECT
public:
    explicit MeasureModel(const QStringList& headers, QObject* parent = nullptr);
    ~MeasureModel() override;

    QModelIndex index(int row, int column, const QModelIndex& parent = QModelIndex()) const override;
    QModelIndex parent(const QModelIndex& index) const override;
    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    bool setHeaderData(int section, Qt::Orientation orientation, const QVariant& value,
                       int role = Qt::EditRole) override;
    bool insertRows(int position, int rows, const QModelIndex& parent = QModelIndex()) override;
    bool removeRows(int position, int rows, const QModelIndex& parent = QModelIndex()) override;
    bool insertColumns(int position, int columns, const QModelIndex& parent = QModelIndex()) override;
    bool removeColumns(int position, int columns, const QModelIndex& parent = QModelIndex()) override;

private:
    MeasureItem* itemFor(const QModelIndex& index) const;

    MeasureItem* m_root;
};

} // namespace Measure
