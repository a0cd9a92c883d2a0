/*
 * Tracks the progress of one build by its geometries. Adding one raises the maximum; completing or
 * forgetting it takes it off the pending list, raises the value and emits ValueModified. Once the
 * list is empty, the owning generator is told to end the build if it is still the current one.
 * BuildAllCompleted goes out from the destructor.
 */
#include "corelib/nodes/lyr_progressbuild.h"

#include "corelib/lyr_global.h"
#include "corelib/nodes/lyr_progressbuild_p.h"
#include "corelib/nodes/lyr_scenegenerator.h"
#include "corelib/nodes/lyr_scenegenerator_p.h"

#include <algorithm>
#include <exception>

namespace LYR {

ProgressBuildPrivate::ProgressBuildPrivate() = default;

// The list only points at the geometries.
ProgressBuildPrivate::~ProgressBuildPrivate() = default;

void ProgressBuildPrivate::AddGeometry(MathGeometry* geometry)
{
    // A pending geometry counts once, but one added again after being taken counts anew: add,
    // complete, add raises the maximum by 2 and the value by 1.
    if (IsPending(geometry))
        return;
    ++m_maximum;
    m_pending.push_back(geometry);
}

bool ProgressBuildPrivate::IsPending(const MathGeometry* geometry) const
{
    return std::find(m_pending.begin(), m_pending.end(), geometry) != m_pending.end();
}

bool ProgressBuildPrivate::TakePending(MathGeometry* geometry)
{
    const auto it = std::find(m_pending.begin(), m_pending.end(), geometry);
    if (it == m_pending.end())
        return false;
    m_pending.erase(it);
    ++m_value;
    lyr_p().ValueModified(m_value);
    return true;
}

void ProgressBuildPrivate::EndWhenEmpty()
{
    if (!m_pending.empty() || m_pOwner == nullptr || m_pOwner->m_pCurrentBuild != &lyr_p())
        return;
    m_pOwner->EndCurrentBuildLater();
}

void ProgressBuildPrivate::CompleteGeometry(MathGeometry* geometry)
{
    (void)TakePending(geometry);
    // Checked even if the geometry was not pending, unlike in ForgetGeometry, so a build with an
    // empty list can still end.
    EndWhenEmpty();
}

void ProgressBuildPrivate::ForgetGeometry(MathGeometry* geometry)
{
    if (TakePending(geometry))
        EndWhenEmpty();
}

LYR_OBJECT_IMPL(ProgressBuild)

ProgressBuild::ProgressBuild() : Object(*new ProgressBuildPrivate, nullptr)
{
    lyr_d().m_pOwner = SceneGenerator::Instance()->lyr_d();
}

ProgressBuild::~ProgressBuild()
{
    ProgressBuildPrivate& d = lyr_d();
    // The stored pointer is followed only if it matches the living generator, which may be gone by
    // now.
    if (d.m_pOwner != nullptr && d.m_pOwner == SceneGeneratorPrivate::GetAlive())
        d.m_pOwner->BuildDestroyed(this);
    // An exception leaving the destructor would terminate the process, so it becomes a warning.
    try {
        BuildAllCompleted();
    } catch (const std::exception& e) {
        Bugcheck::Warning(e.what(), __FILE__, __LINE__);
    } catch (...) {
        Bugcheck::Warning("ProgressBuild: a slot of BuildAllCompleted failed", __FILE__, __LINE__);
    }
}

ProgressBuildPrivate& ProgressBuild::lyr_d()
{
    return static_cast<ProgressBuildPrivate&>(Object::lyr_d());
}

const ProgressBuildPrivate& ProgressBuild::lyr_d() const
{
    return static_cast<const ProgressBuildPrivate&>(Object::lyr_d());
}

int ProgressBuild::GetMinimum() const
{
    return 0;
}

int ProgressBuild::GetMaximum() const
{
    return lyr_d().m_maximum;
}

int ProgressBuild::GetValue() const
{
    return lyr_d().m_value;
}

void ProgressBuild::ValueModified(int val)
{
    lyr_Emit(&ProgressBuild::ValueModified, val);
}

void ProgressBuild::BuildAllCompleted()
{
    lyr_Emit(&ProgressBuild::BuildAllCompleted);
}

} // namespace LYR
