/*
 * Keeps two process-wide counters behind one switch. Additions are dropped while the switch is
 * off; reading and resetting work in either state. State merely owns its StatePrivate.
 */
#include "corelib/visual/lyr_primitivecount.h"

#include <cstdint>

namespace LYR {
namespace {

// Unsigned so that the wrap is defined.
bool g_primitiveCountActivated = false;
std::uint32_t g_primitiveTriangleCount = 0;
std::uint32_t g_primitiveBodyCount = 0;

} // namespace

PrimitiveCount::~PrimitiveCount() = default;

void PrimitiveCount::SetActivation(bool on)
{
    g_primitiveCountActivated = on;
}

bool PrimitiveCount::IsActivated()
{
    return g_primitiveCountActivated;
}

void PrimitiveCount::AddNumBodies(unsigned int n)
{
    if (g_primitiveCountActivated)
        g_primitiveBodyCount += static_cast<std::uint32_t>(n);
}

// The cast lets a negative n subtract: a count of 5 and n = -1 give 5 + 4294967295, which wraps to
// 4.
void PrimitiveCount::AddNumTriangles(int n)
{
    if (g_primitiveCountActivated)
        g_primitiveTriangleCount += static_cast<std::uint32_t>(n);
}

int PrimitiveCount::GetBodyCount()
{
    return static_cast<int>(g_primitiveBodyCount);
}

int PrimitiveCount::GetTriangleCount()
{
    // A count above 2^31 - 1 reads as negative: 4294967295 comes back as -1.
    return static_cast<int>(g_primitiveTriangleCount);
}

void PrimitiveCount::ResetCounters()
{
    g_primitiveTriangleCount = 0;
    g_primitiveBodyCount = 0;
}

State::State() : m_d(new StatePrivate(this)) {}

State::~State()
{
    delete m_d;
}

StatePrivate& State::lyr_d()
{
    return *m_d;
}

} // namespace LYR
