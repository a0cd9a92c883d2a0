#pragma once

#include "corelib/lyr_export.h"

namespace LYR {

class SceneGenerator;

// The generator's state; a private part of its own, not an object's.
class LYR_API SceneGeneratorPrivate
{
public:
    explicit SceneGeneratorPrivate(SceneGenerator* owner) : m_owner(owner) {}
    virtual ~SceneGeneratorPrivate();
    SceneGeneratorPrivate(const SceneGeneratorPrivate&) = delete;
    SceneGeneratorPrivate& operator=(const SceneGeneratorPrivate&) = delete;

    SceneGenerator* m_owner;
};

} // namespace LYR
