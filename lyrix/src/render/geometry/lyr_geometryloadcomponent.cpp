/*
 * Turns dirty representations and data buffers into pool works. Installing the component registers
 * functors over the tables in its private data; twins made through them get the component's
 * renderer. WorksToExecute then takes the dirty keys, looks up the twins and wraps them in works.
 * A work keeps a raw twin pointer, so the twin has to live until the work has run. The renderer is
 * settled in the constructor, before installation hands it to the functors.
 */
#include "render/geometry/lyr_geometryloadcomponent.h"

#include "corelib/engine/lyr_enginewarning_p.h"
#include "render/geometry/lyr_geometrybuffer.h"
#include "render/geometry/lyr_geometryloadcomponent_p.h"
#include "render/geometry/lyr_geometryrep.h"
#include "rendering/lyr_absrenderer.h"

#include <atomic>

namespace LYR {

LYR_OBJECT_IMPL(GeometryLoadComponent)

namespace detail {

// Stands in for the renderer when none is given: it only collects the dirty bits.
class GeometryLoadRenderer final : public AbsRenderer
{
public:
    // Apart from the dirty bits and the render mode nothing is stored: setters drop their
    // argument, and getters answer null, zero, false or an empty list.
    NodeManagers* GetNodeManagers() override { return nullptr; }
    void SetNodeManagers(NodeManagers*) override {}
    ServiceLocator* GetServiceLocator() override { return nullptr; }
    void SetServiceLocator(ServiceLocator*) override {}
    std::int64_t GetTime() override { return 0; }
    void SetTime(std::int64_t) override {}
    bool IsRunning() override { return false; }
    void Initialize() override {}
    void Shutdown() override {}
    bool ShouldRender() override { return false; }
    void SkipNextFrame() override {}
    // Bits are merged atomically, so marks from several threads at once are not lost: 1 and then 4
    // leave 5. No method here clears them, so they add up for the life of the object.
    void MarkDirty(unsigned bits, InternalNode*) override { m_bits.fetch_or(bits); }
    unsigned GetDirtyBits() override { return m_bits.load(); }
    std::vector<std::shared_ptr<LyrixWork>> RenderBinJobs() override { return {}; }
    FrameGraphNodeImpl* GetFrameGraphRoot() override { return nullptr; }
    void SetSceneRoot(QBackendNodeFactory*, InternalEssence*) override {}
    InternalEssence* GetSceneRoot() override { return nullptr; }
    void SetRenderSettings(RenderSettingsImpl*) override {}
    RenderSettingsImpl* GetRenderSettings() override { return nullptr; }
    AbstractFrameAdvanceService* GetFrameAdvanceService() override { return nullptr; }
    void RegisterPickEventFilter(EventFilterService*) override {}
    void UnregisterPickEventFilter(EventFilterService*) override {}
    std::shared_ptr<LyrixWork> GetRayPickWork() override { return nullptr; }
    std::shared_ptr<LyrixWork> GetColorPickWork() override { return nullptr; }
    void Render() override {}
    void DoRender() override {}
    CuttingTool* GetCuttingTool() override { return nullptr; }
    RenderMode GetRenderMode() override { return m_mode; }
    void SetRenderMode(RenderMode mode) override { m_mode = mode; }
    OrientationMarkerWidget* GetOrientationMarker() override { return nullptr; }

private:
    std::atomic<unsigned> m_bits{0};
    RenderMode m_mode{};
};

} // namespace detail

void LoadGeometryWork::Run()
{
    // A stop shows as a change of the counter, not as a flag. The count read here is the
    // reference: with 3 at the start, a later read of 4 makes stopped() true. Without a counter
    // stopped() stays false and the builder is not told to end early.
    const std::uint64_t at = m_stops ? m_stops->load(std::memory_order_relaxed) : 0;
    const auto stopped = [this, at] { return m_stops && m_stops->load(std::memory_order_relaxed) != at; };
    detail::lyr_WarnOnThrow("A geometry builder failed", [this, &stopped] { m_pTwin->ExecuteBuilder(stopped); });
}

void LoadBufferWork::Run()
{
    detail::lyr_WarnOnThrow("A data generator failed", [this] { m_pTwin->ExecuteDataGenerator(); });
}

GeometryLoadComponentPrivate::GeometryLoadComponentPrivate() = default;

GeometryLoadComponentPrivate::~GeometryLoadComponentPrivate() = default;

GeometryLoadComponent::GeometryLoadComponent(AbsRenderer* renderer, Object* parent)
    : AbsLyrixComponent(*new GeometryLoadComponentPrivate, parent)
{
    GeometryLoadComponentPrivate& d = lyr_d();
    if (!renderer) {
        // The private data owns this renderer; m_pRenderer is a plain pointer in both cases, and
        // the other methods use only that.
        d.m_ownRenderer = std::make_unique<detail::GeometryLoadRenderer>();
        renderer = d.m_ownRenderer.get();
    }
    d.m_pRenderer = renderer;
}

GeometryLoadComponent::~GeometryLoadComponent() = default;

GeometryLoadComponentPrivate& GeometryLoadComponent::lyr_d()
{
    return static_cast<GeometryLoadComponentPrivate&>(AbsLyrixComponent::lyr_d());
}

const GeometryLoadComponentPrivate& GeometryLoadComponent::lyr_d() const
{
    return static_cast<const GeometryLoadComponentPrivate&>(AbsLyrixComponent::lyr_d());
}

AbsRenderer* GeometryLoadComponent::GetRenderer() const
{
    return lyr_d().m_pRenderer;
}

GeometryResourceStore<InternalGeometryRep>& GeometryLoadComponent::GetRepresentationStore()
{
    return lyr_d().m_representations;
}

GeometryResourceStore<InternalGeometryBuffer>& GeometryLoadComponent::GetBufferStore()
{
    return lyr_d().m_buffers;
}

AttributeManager& GeometryLoadComponent::GetAttributeManager()
{
    return lyr_d().m_attributes;
}

void GeometryLoadComponent::OnInstalled()
{
    // The functors hold raw pointers into the private data and copy the renderer pointer now, so a
    // later change of m_pRenderer would not reach them.
    GeometryLoadComponentPrivate& d = lyr_d();
    InstallInternalKind(GeometryRep::GetStaticMetaObject(),
                        std::make_shared<GeometryRepFunctor>(&d.m_representations, d.m_pRenderer));
    InstallInternalKind(GeometryBuffer::GetStaticMetaObject(),
                        std::make_shared<GeometryBufferFunctor>(&d.m_buffers, d.m_pRenderer));
    InstallInternalKind(
        GeometryTraits::GetStaticMetaObject(),
        std::make_shared<NodeFunctor<InternalGeometryTraits, AttributeManager>>(&d.m_attributes, d.m_pRenderer));
}

void GeometryLoadComponent::OnUninstalled()
{
    // The same three kinds as in OnInstalled; a kind added there has to be added here too.
    UninstallInternalKind(GeometryRep::GetStaticMetaObject());
    UninstallInternalKind(GeometryBuffer::GetStaticMetaObject());
    UninstallInternalKind(GeometryTraits::GetStaticMetaObject());
}

std::vector<std::shared_ptr<LyrixWork>> GeometryLoadComponent::WorksToExecute(std::int64_t)
{
    GeometryLoadComponentPrivate& d = lyr_d();
    std::vector<std::shared_ptr<LyrixWork>> works;
    // Keys are taken first and filtered afterwards, so a key without a twin or without a builder
    // is used up and gives no work. With keys for three representations, one of them gone and one
    // without a builder, a single work is queued. The engine pointer is passed on for its stop
    // counter.
    for (const NodeKey key : d.m_representations.TakeDirtyKeys())
        if (InternalGeometryRep* twin = d.m_representations.Lookup(key))
            if (twin->GetGeometryBuilder())
                works.push_back(std::make_shared<LoadGeometryWork>(twin, d.m_pManager));
    for (const NodeKey key : d.m_buffers.TakeDirtyKeys())
        if (InternalGeometryBuffer* twin = d.m_buffers.Lookup(key))
            if (twin->GetDataGenerator())
                works.push_back(std::make_shared<LoadBufferWork>(twin));
    return works;
}

} // namespace LYR
