#pragma once

// A geometry for draw tests: every DoRender appends a record (which geometry, the render mode,
// rendering state, body index, level of detail, model-view matrix and cutting tool it was drawn
// with) to a log shared by the geometries of a test, so the order of draws across geometries and
// objects can be compared. A draw hook (say, a quad in the current colour for picking tests) runs
// after the record when a context is current; the header itself calls no OpenGL function.

#include "opengl/lyr_openglcontextinterface.h"
#include "render/geometry/lyr_wireframegeometry.h"
#include "render/geometry/lyr_wireframegeometry_p.h"
#include "rendering/lyr_renderstate.h"

#include <zyn/box.h>
#include <zyn/matrix.h>

#include <functional>
#include <memory>
#include <ostream>
#include <vector>

namespace LYR::test {

class RecordingGeometry;

struct DrawRecord {
    DrawRecord() = default;
    DrawRecord(const RecordingGeometry* geometry, RenderMode mode, RenderingState state, int bodyIndex, int level)
        : m_geometry(geometry), m_mode(mode), m_state(state), m_bodyIndex(bodyIndex), m_level(level)
    {
    }

    const RecordingGeometry* m_geometry = nullptr;
    RenderMode m_mode = ModeShaded;
    RenderingState m_state = StateDefault;
    int m_bodyIndex = -1;
    int m_level = -1;
    // The current context's emulated model-view matrix (identity without a context).
    MbMatrix3D m_modelView;
    CuttingUtil* m_cutting = nullptr;

    // Geometry, mode, body index and level: what the draw tables compare.
    bool operator==(const DrawRecord& o) const
    {
        return m_geometry == o.m_geometry && m_mode == o.m_mode && m_bodyIndex == o.m_bodyIndex &&
               m_level == o.m_level;
    }
};

inline void PrintTo(const DrawRecord& r, std::ostream* os)
{
    *os << "{geometry " << static_cast<const void*>(r.m_geometry) << ", mode " << r.m_mode << ", state "
        << r.m_state << ", body " << r.m_bodyIndex << ", level " << r.m_level << "}";
}

using DrawLog = std::vector<DrawRecord>;

class RecordingGeometry : public WireframeGeometry
{
public:
    // Logs into `log` (may be null: nothing logged); the box spans (-1, -1, -1) to (1, 1, 1).
    explicit RecordingGeometry(DrawLog* log = nullptr, Node* parent = nullptr)
        : WireframeGeometry(*new WireframeGeometryPrivate, parent), m_log(log)
    {
        SetBox(MbCube(MbCartPoint3D(-1.0, -1.0, -1.0), MbCartPoint3D(1.0, 1.0, 1.0)));
    }

    // Kept where the base looks for it, so IsBoundingBoxValid answers for it (an empty box is
    // invalid).
    void SetBox(const MbCube& box) { lyr_d().m_pBoundingBox = std::make_unique<MbCube>(box); }
    const MbCube& GetBoundingBox() override { return *lyr_d().m_pBoundingBox; }
    // Called with the box by DoRender while a context is current.
    void SetDrawHook(std::function<void(const MbCube&)> hook) { m_draw = std::move(hook); }

    void SetLevelDetail(int percent) override { m_level = percent; }
    [[nodiscard]] int GetLevel() const { return m_level; }

    void DoRender(const RenderState& state) override
    {
        DrawRecord record;
        record.m_geometry = this;
        record.m_mode = state.GetRenderingMode();
        record.m_state = state.GetRenderingState();
        record.m_bodyIndex = state.GetCurrentBodyIndex();
        record.m_level = m_level;
        record.m_cutting = state.GetCuttingTool();
        if (OpenGLContextInterface* context = OpenGLContextInterface::GetCurrentContext())
            record.m_modelView = context->GetModelViewMatrix();
        if (m_log)
            m_log->push_back(record);
        if (m_draw && OpenGLContextInterface::GetCurrentContext())
            m_draw(*lyr_d().m_pBoundingBox);
    }

protected:
    void OpenGLDraw(const RenderState&) override {}

private:
    DrawLog* m_log;
    std::function<void(const MbCube&)> m_draw;
    int m_level = -1;
};

} // namespace LYR::test
