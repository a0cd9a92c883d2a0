// Model items: solids, meshes, instances, assemblies and the application's own items.
#pragma once

#include "zyn/attributes.h"
#include "zyn/registrators.h"
#include "zyn/spaceitem.h"

#include <vector>

class MbMatrix3D;

class ZYN_API MbItem : public MbSpaceItem, public MbTransactions, public MbAttributeContainer, public MbSyncItem
{
public:
    // A new item gets a fresh name from the process-wide counter.
    MbItem();
    // Made for reading: the stream sets the name.
    explicit MbItem(TapeInit);
    // A copy: attributes as they pass to copies, and a fresh name.
    MbItem(const MbItem& other, MbRegDuplicate* reg);
    ~MbItem() override;

    MbeSpaceType Family() const override { return st_Item; }
    MbItem* Duplicate(MbRegDuplicate* reg = nullptr) const override = 0;

    // 32-bit name, unique among the siblings of a model or assembly and kept in files.
    SimpleName GetItemName() const { return m_name; }
    void SetItemName(SimpleName name);

    // A mesh of the item (IsA 508), or with a registrator the mesh already made for it.
    virtual MbItem* CreateMesh(const MbStepData& step, const MbFormNote& note, MbRegDuplicate* reg = nullptr) const;

    // Appends this item and the items below it whose IsA is `type` (st_Undefined: all), in
    // kernel order, each with the matrix from its coordinates to those of `from`'s frame:
    // instance placements below this item are applied on the way down.
    virtual void GetItems(MbeSpaceType type, const MbMatrix3D& from, RPArray<MbItem>& items,
                          std::vector<MbMatrix3D>& matrices) const;

    // Whether `item` is this item or lies below it (through assemblies and instances).
    bool Contains(const MbItem* item) const;

    // The record of the item base, first in every item record.
    static void Read(reader& in, MbItem* item);
    static void Write(writer& out, const MbItem* item);

    // Gives out a fresh name; names read from streams raise the counter above them.
    static SimpleName NewItemName();
    static void NoteItemName(SimpleName used);

protected:
    MbItem(const MbItem& other) : MbItem(other, nullptr) {}

private:
    SimpleName m_name;
};

namespace zyn::detail {
// Renames `item` when one of `siblings` (other than itself) already carries its name.
ZYN_API void MakeNameUnique(MbItem& item, const std::vector<MbItem*>& siblings);
// Appends items to a sibling list (one reference each), renaming collisions; items already
// listed are left out and counted. Linear in the number of items.
ZYN_API std::size_t AppendUnique(std::vector<MbItem*>& siblings, const std::vector<MbItem*>& items);
} // namespace zyn::detail
