#pragma once

#include "corelib/engine/lyr_abslyrixcomponent_p.h"
#include "corelib/engine/lyr_lyrixwork.h"
#include "corelib/visual/lyr_lyrixmanager.h"
#include "render/geometry/lyr_geometryfunctors_p.h"
#include "render/geometry/lyr_geometryloadcomponent.h"

#include <memory>

namespace LYR {

// Runs a representation's builder; what the builder throws becomes an engine warning. A stop of
// the engine that queued it (`engine`, none for a work of no engine) ends a long conversion.
class LYR_API LoadGeometryWork final : public LyrixWork
{
public:
    LoadGeometryWork(InternalGeometryRep* twin, const LyrixManager* engine)
        : m_pTwin(twin), m_stops(engine ? engine->StopCount() : LyrixManager::StopCounter())
    {
    }
    void Run() override;

private:
    InternalGeometryRep* m_pTwin;
    LyrixManager::StopCounter m_stops;
};

// Runs a buffer's data generator; what the generator throws becomes an engine warning.
class LYR_API LoadBufferWork final : public LyrixWork
{
public:
    explicit LoadBufferWork(InternalGeometryBuffer* twin) : m_pTwin(twin) {}
    void Run() override;

private:
    InternalGeometryBuffer* m_pTwin;
};

class LYR_API GeometryLoadComponentPrivate : public AbsLyrixComponentPrivate
{
public:
    GeometryLoadComponentPrivate();
    ~GeometryLoadComponentPrivate() override;

    std::unique_ptr<AbsRenderer> m_ownRenderer;
    AbsRenderer* m_pRenderer = nullptr;
    GeometryResourceStore<InternalGeometryRep> m_representations;
    GeometryResourceStore<InternalGeometryBuffer> m_buffers;
    AttributeManager m_attributes;
};

} // namespace LYR
