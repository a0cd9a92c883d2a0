#pragma once

// The renderer's job gathering for geometry: an engine component that keeps the twins of
// representations, data buffers and vertex attributes and, each frame, runs one pool work
// per dirty representation or buffer key.

#include "corelib/engine/lyr_abslyrixcomponent.h"
#include "corelib/lyr_export.h"

namespace LYR {

class AbsRenderer;
class AttributeManager;
class GeometryLoadComponentPrivate;
class InternalGeometryBuffer;
class InternalGeometryRep;
template <class T>
class GeometryResourceStore;

class LYR_API GeometryLoadComponent : public AbsLyrixComponent
{
    LYR_OBJECT(GeometryLoadComponent, AbsLyrixComponent)

public:
    // The twins mark `renderer` dirty; without one the component keeps a renderer of its
    // own that only collects the bits. A given renderer must outlive the component.
    explicit GeometryLoadComponent(AbsRenderer* renderer = nullptr, Object* parent = nullptr);
    ~GeometryLoadComponent() override;

    // Takes the dirty keys of both stores: one LoadGeometryWork per representation key and
    // one LoadBufferWork per buffer key whose twin still exists.
    std::vector<std::shared_ptr<LyrixWork>> WorksToExecute(std::int64_t time) override;
    void OnInstalled() override;
    void OnUninstalled() override;

    [[nodiscard]] AbsRenderer* GetRenderer() const;
    [[nodiscard]] GeometryResourceStore<InternalGeometryRep>& GetRepresentationStore();
    [[nodiscard]] GeometryResourceStore<InternalGeometryBuffer>& GetBufferStore();
    [[nodiscard]] AttributeManager& GetAttributeManager();

    [[nodiscard]] GeometryLoadComponentPrivate& lyr_d();
    [[nodiscard]] const GeometryLoadComponentPrivate& lyr_d() const;
};

} // namespace LYR
