/*
 * Keeps a tree of rows and presents it to Qt views as an item model. Model indexes carry the item
 * pointer of their row, and an invalid index stands for the root, whose cells are the headers and
 * whose width is the column count for the whole table. The methods that add or remove rows and
 * columns check the range, then change the items between Qt's begin and end calls. Items own their
 * children, so deleting the root frees the tree; column changes run down from the root to keep
 * rows as wide as the headers.
 */
#include "measuremodel.h"

namespace Measure {

// Sets only the link upwards; insertChildren is what puts the item into its parent's list.
MeasureItem::MeasureItem(const QVector<QVariant>& cells, MeasureItem* parent) : m_cells(cells), m_parent(parent) {}

MeasureItem::~MeasureItem()
{
    qDeleteAll(m_children);
}

MeasureItem* MeasureItem::child(int number) const
{
    return number >= 0 && number < m_children.size() ? m_children.at(number) : nullptr;
}

int MeasureItem::childNumber() const
{
    if (!m_parent)
        return 0;
    // The list holds non-const pointers, hence the cast; the item isn't changed. The search is
    // linear in the number of siblings.
    return m_parent->m_children.indexOf(const_cast<MeasureItem*>(this));
}

QVariant MeasureItem::data(int column) const
{
    return column >= 0 && column < m_cells.size() ? m_cells.at(column) : QVariant();
}

bool MeasureItem::setData(int column, const QVariant& value)
{
    if (column < 0 || column >= m_cells.size())
        return false;
    m_cells[column] = value;
    return true;
}

bool MeasureItem::insertChildren(int position, int count, int columns)
{
    if (position < 0 || position > m_children.size() || count < 0)
        return false;
    // New rows are all put at the same position; as they are equally blank, their order makes no
    // difference.
    for (int row = 0; row < count; ++row)
        m_children.insert(position, new MeasureItem(QVector<QVariant>(columns), this));
    return true;
}

bool MeasureItem::removeChildren(int position, int count)
{
    if (position < 0 || count < 0 || position + count > m_children.size())
        return false;
    // Taking a row moves the later ones up, so the same position serves for the next: removing 2
    // at 1 from A, B, C, D leaves A, D.
    for (int row = 0; row < count; ++row)
        delete m_children.takeAt(position);
    return true;
}

bool MeasureItem::insertColumns(int position, int columns)
{
    if (position < 0 || position > m_cells.size() || columns < 0)
        return false;
    m_cells.insert(position, columns, QVariant());
    // The return value speaks for this item alone; a descendant with fewer cells than position
    // refuses and keeps its cells.
    for (MeasureItem* child : qAsConst(m_children))
        child->insertColumns(position, columns);
    return true;
}

bool MeasureItem::removeColumns(int position, int columns)
{
    if (position < 0 || columns < 0 || position + columns > m_cells.size())
        return false;
    m_cells.remove(position, columns);
    for (MeasureItem* child : qAsConst(m_children))
        child->removeColumns(position, columns);
    return true;
}

MeasureModel::MeasureModel(const QStringList& headers, QObject* parent) : QAbstractItemModel(parent)
{
    QVector<QVariant> cells;
    cells.reserve(headers.size());
    for (const QString& header : headers)
        cells.append(header);
    m_root = new MeasureItem(cells);
}

MeasureModel::~MeasureModel()
{
    delete m_root;
}

MeasureItem* MeasureModel::itemFor(const QModelIndex& index) const
{
    if (index.isValid()) {
        if (auto* item = static_cast<MeasureItem*>(index.internalPointer()))
            return item;
    }
    return m_root;
}

QModelIndex MeasureModel::index(int row, int column, const QModelIndex& parent) const
{
    // Only the first column carries children.
    if (parent.isValid() && parent.column() != 0)
        return {};
    // Cells of one row share the item pointer and differ only in column. A row out of range gives
    // null and so an invalid index.
    MeasureItem* child = itemFor(parent)->child(row);
    return child && column >= 0 ? createIndex(row, column, child) : QModelIndex();
}

QModelIndex MeasureModel::parent(const QModelIndex& index) const
{
    if (!index.isValid())
        return {};
    // Top-level rows have the root as parent, which views know only as the invalid index.
    MeasureItem* parentItem = itemFor(index)->parent();
    if (!parentItem || parentItem == m_root)
        return {};
    const int row = parentItem->childNumber();
    return row < 0 ? QModelIndex() : createIndex(row, 0, parentItem);
}

int MeasureModel::rowCount(const QModelIndex& parent) const
{
    return itemFor(parent)->childCount();
}

int MeasureModel::columnCount(const QModelIndex&) const
{
    return m_root->columnCount();
}

QVariant MeasureModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole))
        return {};
    return itemFor(index)->data(index.column());
}

Qt::ItemFlags MeasureModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    return QAbstractItemModel::flags(index) | Qt::ItemIsEditable;
}

bool MeasureModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (role != Qt::EditRole)
        return false;
    // An invalid index leads to the root but has column -1, which the item refuses, so headers
    // can't be changed this way.
    if (!itemFor(index)->setData(index.column(), value))
        return false;
    emit dataChanged(index, index, {});
    return true;
}

QVariant MeasureModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole)
        return m_root->data(section);
    return {};
}

bool MeasureModel::setHeaderData(int section, Qt::Orientation orientation, const QVariant& value, int role)
{
    if (role != Qt::EditRole || orientation != Qt::Horizontal || section < 0 || section >= columnCount())
        return false;
    m_root->setData(section, value);
    emit headerDataChanged(Qt::Horizontal, section, section);
    return true;
}

// The range is checked before it is announced, so views never hear of rows that never come.
bool MeasureModel::insertRows(int position, int rows, const QModelIndex& parent)
{
    MeasureItem* item = itemFor(parent);
    if (rows <= 0 || position < 0 || position > item->childCount())
        return false;
    // Qt takes an inclusive last row: 2 rows at position 3 are announced as 3 to 4.
    beginInsertRows(parent, position, position + rows - 1);
    const bool ok = item->insertChildren(position, rows, m_root->columnCount());
    endInsertRows();
    return ok;
}

bool MeasureModel::removeRows(int position, int rows, const QModelIndex& parent)
{
    MeasureItem* item = itemFor(parent);
    if (rows <= 0 || position < 0 || position + rows > item->childCount())
        return false;
    beginRemoveRows(parent, position, position + rows - 1);
    const bool ok = item->removeChildren(position, rows);
    endRemoveRows();
    return ok;
}

// Columns belong to every row alike, so they are announced at the top level whatever the parent.
bool MeasureModel::insertColumns(int position, int columns, const QModelIndex&)
{
    if (columns <= 0 || position < 0 || position > m_root->columnCount())
        return false;
    beginInsertColumns(QModelIndex(), position, position + columns - 1);
    const bool ok = m_root->insertColumns(position, columns);
    endInsertColumns();
    return ok;
}

bool MeasureModel::removeColumns(int position, int columns, const QModelIndex&)
{
    if (columns <= 0 || position < 0 || position + columns > m_root->columnCount())
        return false;
    beginRemoveColumns(QModelIndex(), position, position + columns - 1);
    const bool ok = m_root->removeColumns(position, columns);
    endRemoveColumns();
    // Rows without cells would be left behind as empty entries. They go only after
    // endRemoveColumns, because removeRows announces its own change and the two must not nest.
    if (ok && m_root->columnCount() == 0 && m_root->childCount() > 0)
        removeRows(0, m_root->childCount());
    return ok;
}

} // namespace Measure
