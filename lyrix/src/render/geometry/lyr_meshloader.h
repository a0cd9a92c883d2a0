#pragma once
// The builder of a kernel-item representation: on a pool thread it turns its item into a
// kernel mesh (a mesh item is shown as it is).
#include "corelib/lyr_export.h"
#include "render/geometry/lyr_geometrybuilder.h"

#include <zyn/refcount.h>

class MbMesh;

namespace LYR {

class LYR_API MeshLoader : public GeometryBuilder
{
public:
    // Holds one kernel reference on the item (null allowed) for its whole life, so a pool job
    // never tessellates an item whose model was closed meanwhile.
    MeshLoader(const MbItem* item, double sag);
    ~MeshLoader() override;

    [[nodiscard]] Geometry* CreateGeometry() override { return nullptr; }
    // The item itself when it is a mesh, else a new mesh of it; null without an item.
    [[nodiscard]] const MbItem* CreateMesh() override;
    // A loader of the same item whose sag equals this one's within a relative 1e-12.
    [[nodiscard]] bool IsEqual(const GeometryBuilder* other) const override;

    [[nodiscard]] const MbItem* GetItem() const { return m_item.get(); }
    [[nodiscard]] double GetSag() const { return m_sag; }

private:
    SPtr<const MbItem> m_item;
    double m_sag;
};

// A new kernel mesh of `item` made with `sag`, carrying the item's attributes, name and a
// link back to it. A tessellation that throws leaves the mesh empty: the caller still gets
// a (blank) mesh, so the build it belongs to completes.
[[nodiscard]] LYR_API MbMesh* lyr_TessellateItem(const MbItem& item, double sag);
// Equal sags, or both non-zero and differing by at most a 1e-12 part of the smaller one.
[[nodiscard]] LYR_API bool lyr_IsSameLoaderSag(double a, double b);

} // namespace LYR
