// The model: top-level items and the model's attributes.
#pragma once

#include "zyn/attributes.h"
#include "zyn/item.h"
#include "zyn/naming.h"

#include <vector>

class MbCube;
class MbMatrix3D;

// A model is not an item: it holds items, has a name of its own and attributes.
class ZYN_API MbModel : public MbRefItem, public MbAttributeContainer
{
public:
    using const_iterator = std::vector<MbItem*>::const_iterator;

    explicit MbModel(SimpleName name = 0) : m_name(name) {}
    MbModel(const MbModel&) = delete;
    MbModel& operator=(const MbModel&) = delete;
    ~MbModel() override;

    SimpleName GetModelName() const { return m_name; }
    void SetModelName(SimpleName name) { m_name = name; }

    // Top-level items in a stable order.
    const_iterator CBegin() const { return m_items.cbegin(); }
    const_iterator CEnd() const { return m_items.cend(); }
    std::size_t ItemsCount() const { return m_items.size(); }
    MbItem* GetItem(std::size_t index) const { return index < m_items.size() ? m_items[index] : nullptr; }

    // Adds the item (one reference taken). With name −1 the item keeps its name unless a
    // sibling already has it, then it gets a fresh one; another value names the item, again
    // renewed on a collision. An item already in the model stays once. Answers the item.
    MbItem* AddItem(MbItem& item, SimpleName name = SimpleName(-1));
    // Adds several items as AddItem(item, −1) does, in time linear in the items.
    void AddItems(const std::vector<MbItem*>& items);
    // Removes a top-level item and releases it; false when it is not one.
    bool DeleteItem(MbItem* item);
    void DeleteItems();

    // Follows item names down from the top level; at each instance passed on the way,
    // from := instance.GetMatrixFrom() · from. Null when a name is not found.
    const MbItem* GetItemByPath(const MbPath& path, MbMatrix3D& from) const;

    void AddYourGabaritTo(MbCube& cube) const;
    void GetItems(MbeSpaceType type, const MbMatrix3D& from, RPArray<MbItem>& items,
                  std::vector<MbMatrix3D>& matrices) const;

private:
    SimpleName m_name;
    std::vector<MbItem*> m_items; // each holds one reference
};

// Reads the model record (name, attributes, items) into the model; false on failure, and the
// model then stays as it was.
ZYN_API bool ReadModelItems(reader& in, MbModel& model);
// Writes the model record; false when the writer is not good afterwards.
ZYN_API bool WriteModelItems(writer& out, const MbModel& model);
