#pragma once

// How far the tessellation of one batch of kernel representations has come. The scene
// generator owns the current build; every MathGeometry that gets an item or a new sag while it
// is current is pending in it until its mesh has been filled. BuildAllCompleted comes from the
// destructor: after the deferred deletion that follows the last completion, at once when the
// generator replaces the build, and when the generator goes away. Application thread only.

#include "corelib/kernel/lyr_object.h"
#include "corelib/lyr_export.h"

namespace LYR {

class ProgressBuildPrivate;
class SceneGenerator;

class LYR_API ProgressBuild : public Object
{
    LYR_OBJECT(ProgressBuild, Object)
    LYR_PROPERTY_READ("minimum", GetMinimum)
    LYR_PROPERTY_READ("maximum", GetMaximum)
    LYR_PROPERTY_READ_NOTIFY("value", GetValue, ValueModified)

public:
    LYR_SIGNAL("void ValueModified(int val)", ValueModified)
    LYR_SIGNAL("void BuildAllCompleted()", BuildAllCompleted)

public:
    ProgressBuild(const ProgressBuild&) = delete;
    ProgressBuild& operator=(const ProgressBuild&) = delete;

    // Always 0.
    [[nodiscard]] int GetMinimum() const;
    // Geometries added as pending.
    [[nodiscard]] int GetMaximum() const;
    // Pending geometries reported done.
    [[nodiscard]] int GetValue() const;

    void ValueModified(int val);
    void BuildAllCompleted();

    [[nodiscard]] ProgressBuildPrivate& lyr_d();
    [[nodiscard]] const ProgressBuildPrivate& lyr_d() const;

protected:
    friend class SceneGenerator;
    friend class SceneGeneratorPrivate;

    // Only the generator makes builds (SceneGenerator::CreateProgressBuild).
    ProgressBuild();
    // Emits BuildAllCompleted.
    ~ProgressBuild() override;
};

} // namespace LYR
