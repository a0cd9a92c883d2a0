#pragma once

#include "corelib/kernel/lyr_object_p.h"
#include "corelib/lyr_export.h"
#include "corelib/nodes/lyr_progressbuild.h"

#include <list>

namespace LYR {

class MathGeometry;
class SceneGeneratorPrivate;

class LYR_API ProgressBuildPrivate : public ObjectPrivate
{
public:
    ProgressBuildPrivate();
    ~ProgressBuildPrivate() override;

    [[nodiscard]] ProgressBuild& lyr_p() const { return static_cast<ProgressBuild&>(*m_pObject); }

    // Pending once: a geometry already pending changes nothing.
    void AddGeometry(MathGeometry* geometry);
    // A pending geometry counts as done (ValueModified); then, pending or not, an empty list
    // hands this build, the generator's current one, to deferred deletion.
    void CompleteGeometry(MathGeometry* geometry);
    // A geometry being destroyed: done when it was pending (ending the build when it was the
    // last), nothing otherwise.
    void ForgetGeometry(MathGeometry* geometry);
    [[nodiscard]] bool IsPending(const MathGeometry* geometry) const;

    int m_value = 0;
    int m_maximum = 0;
    SceneGeneratorPrivate* m_pOwner = nullptr;
    std::list<MathGeometry*> m_pending; // not owned

private:
    // Counts the entry as done; answers whether it was pending.
    bool TakePending(MathGeometry* geometry);
    void EndWhenEmpty();
};

} // namespace LYR
