#pragma once

// The one process-wide factory through which a host turns kernel content into scene content: the
// parametric representations with their parameters already set.

#include "corelib/kernel/lyr_object.h"
#include "corelib/lyr_export.h"

namespace LYR {

class Node;
class RectangleRep;
class SceneGeneratorPrivate;

class LYR_API SceneGenerator : public Object
{
public:
    // Made at the first call (thread-safe), destroyed when the library unloads.
    [[nodiscard]] static SceneGenerator* Instance();

    ~SceneGenerator() override;
    SceneGenerator(const SceneGenerator&) = delete;
    SceneGenerator& operator=(const SceneGenerator&) = delete;

    // A width x height rectangle in the xy plane centred on the origin, texture coordinates
    // spanning the texture. A non-null parent owns it; otherwise the caller does. Extents must be
    // positive (the geometry asserts).
    [[nodiscard]] RectangleRep* CreateRectangle(double width, double height, Node* parent) const;

    [[nodiscard]] SceneGeneratorPrivate* lyr_d() { return m_d; }
    [[nodiscard]] const SceneGeneratorPrivate* lyr_d() const { return m_d; }

protected:
    SceneGenerator();

private:
    SceneGeneratorPrivate* m_d;
};

} // namespace LYR
