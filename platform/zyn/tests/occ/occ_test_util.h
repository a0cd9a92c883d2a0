// Helpers shared by the kernel layer's OCCT tests.
#pragma once

#include "occ/solid_impl.h"
#include "zyn/assembly.h"
#include "zyn/attribute_kinds.h"
#include "zyn/exchange.h"
#include "zyn/mesh.h"
#include "zyn/model.h"
#include "zyn/progress.h"
#include "zyn/solid.h"
#include "zyn_print.h"
#include "zyn_progress_stage.h"
#include "zyn_testkit.h"

#include <BRepGProp.hxx>
#include <GProp_GProps.hxx>

#include <atomic>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace zyn::test {

// Widens each char by itself, which is right for ASCII paths only; a character of several bytes
// would become several wide ones.
inline std::wstring Wide(const std::string& s)
{
    return std::wstring(s.begin(), s.end());
}

// The integration uses density 1, so the mass it reports is the volume.
inline double Volume(const MbSolid& solid)
{
    GProp_GProps props;
    BRepGProp::VolumeProperties(solid.Impl().Shape(), props);
    return props.Mass();
}

// What a model holds, counted through assemblies and instances.
struct Census {
    std::map<int, int> byType;       // IsA -> occurrences
    std::set<const MbItem*> solids;  // distinct solids
    double volume = 0.0;             // of distinct solids
    std::size_t triangles = 0;       // of distinct meshes
    std::set<std::wstring> names;    // product-info names
    std::set<std::uint32_t> colours; // item and face colours

    // Walks down recursively through assemblies and instances. The type count comes first, so a
    // solid placed twice counts twice in byType, while its volume and face colours are added once.
    // A null item is skipped.
    void Visit(const MbItem* item)
    {
        if (!item)
            return;
        ++byType[item->IsA()];
        std::vector<MbAttribute*> infos;
        item->GetAttributes(infos, at_ProductInfo, at_ProductInfo);
        for (MbAttribute* a : infos) {
            std::wstring id, name, d;
            static_cast<MbProductInfo*>(a)->GetData(id, name, d);
            if (!name.empty())
                names.insert(name);
        }
        if (item->HasColor())
            colours.insert(item->GetColor());
        if (const MbSolid* s = dynamic_cast<const MbSolid*>(item)) {
            // The insertion succeeds only at the first meeting, which keeps a shared solid from
            // adding its volume again.
            if (solids.insert(s).second) {
                volume += Volume(*s);
                for (std::size_t i = 0; i < s->GetFacesCount(); ++i)
                    if (s->GetFace(i)->HasColor())
                        colours.insert(s->GetFace(i)->GetColor());
            }
        } else if (const MbMesh* m = dynamic_cast<const MbMesh*>(item)) {
            for (std::size_t g = 0; g < m->GridsCount(); ++g)
                triangles += m->GetGrid(g)->TrianglesCount();
        } else if (const MbAssembly* a = dynamic_cast<const MbAssembly*>(item)) {
            for (std::size_t i = 0; i < a->ItemsCount(); ++i)
                Visit(a->GetItem(i));
        } else if (const MbInstance* inst = dynamic_cast<const MbInstance*>(item)) {
            Visit(inst->GetItem());
        }
    }

    // Starts from the top-level items; Visit reaches the rest.
    explicit Census(const MbModel& model)
    {
        for (auto it = model.CBegin(); it != model.CEnd(); ++it)
            Visit(*it);
    }

    // Uses find, as operator[] would not work on a const map; a type that never occurred counts as
    // 0.
    int Count(int type) const
    {
        auto it = byType.find(type);
        return it == byType.end() ? 0 : it->second;
    }
};

// Records stage starts and advances; can cancel on a chosen stage.
class RecordingIndicator : public IProgressIndicator
{
public:
    bool Query(int) override { return false; }
    // Opens a new stage and starts its count at zero. It must come before any Progress, which
    // reads the last range. It returns true even when it cancels, so the work has to stop through
    // IsCancel.
    bool Initialize(std::size_t range, std::size_t, const IProgressMsg& msg) override
    {
        const MbeProgBarId_Converters stage = zyn::testkit::StageOf(msg);
        stages.push_back(stage);
        ranges.push_back(range);
        current = 0;
        if (stage == cancelAtStage)
            cancel = true;
        return true;
    }
    bool Progress(std::size_t n) override
    {
        current += n;
        // The flag stays set through later stages, so one look at the end shows whether any stage
        // went past its range.
        if (current > ranges.back())
            overshoot = true;
        return true;
    }
    void Success() override { success = true; }
    bool IsCancel() override { return cancel.load(); }
    void SetCancel(bool c) override { cancel = c; }
    void Stop() override { cancel = true; }

    std::vector<MbeProgBarId_Converters> stages;
    std::vector<std::size_t> ranges;
    std::size_t current = 0;
    bool overshoot = false;
    bool success = false;
    // To be set before the work starts, since Initialize compares it with each stage as it opens.
    int cancelAtStage = -1;
    // Atomic, so that one thread may cancel while another asks.
    std::atomic<bool> cancel{false};
};

} // namespace zyn::test
