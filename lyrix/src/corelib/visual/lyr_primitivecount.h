#pragma once

// Process-wide counts of bodies and triangles drawn, with an on/off switch. Written and read on
// the drawing thread: no lock, no atomics; counting from several threads at once gives no
// guarantee about the totals.

#include "corelib/lyr_export.h"

namespace LYR {

class LYR_API PrimitiveCount
{
public:
    PrimitiveCount() = default;
    virtual ~PrimitiveCount();

    // Switching never touches the counts.
    static void SetActivation(bool on);
    [[nodiscard]] static bool IsActivated();
    // Additions count only while switched on and wrap modulo 2^32.
    static void AddNumBodies(unsigned int n);
    static void AddNumTriangles(int n);
    [[nodiscard]] static int GetBodyCount();
    [[nodiscard]] static int GetTriangleCount();
    // Both counts to 0, switched on or off.
    static void ResetCounters();
};

class StatePrivate;

// Holds a private part and nothing else.
class LYR_API State
{
public:
    State();
    virtual ~State();
    State(const State&) = delete;
    State& operator=(const State&) = delete;

    [[nodiscard]] StatePrivate& lyr_d();

private:
    StatePrivate* m_d;
};

class StatePrivate
{
public:
    explicit StatePrivate(State* q) : m_q(q) {}
    State* m_q;
};

} // namespace LYR
