#include "corelib/nodes/lyr_scenegenerator.h"

#include "corelib/nodes/lyr_scenegenerator_p.h"
#include "render/geometry/lyr_primitiverep.h"

#include <memory>

namespace LYR {

SceneGeneratorPrivate::~SceneGeneratorPrivate() = default;

SceneGenerator::SceneGenerator() : Object(static_cast<Object*>(nullptr)), m_d(new SceneGeneratorPrivate(this)) {}

SceneGenerator::~SceneGenerator()
{
    delete m_d;
}

SceneGenerator* SceneGenerator::Instance()
{
    static SceneGenerator generator;
    return &generator;
}

RectangleRep* SceneGenerator::CreateRectangle(double width, double height, Node* parent) const
{
    // Under a parent the parent owns it even when a setter throws; otherwise it is ours until
    // returned.
    std::unique_ptr<RectangleRep> rep(new RectangleRep(parent));
    RectangleRep* result = rep.get();
    if (parent)
        (void)rep.release();
    result->SetWidth(width);
    result->SetHeight(height);
    (void)rep.release();
    return result;
}

} // namespace LYR
