/*
 * Holds the default state of pick events: a new event counts as accepted, lies at the origin and
 * has distance -1. The polygon variant adds polygon and vertex indices, starting at 0.
 */
#pragma once

#include "corelib/kernel/lyr_object_p.h"
#include "corelib/visual/lyr_pickeventobject.h"

namespace LYR {

class LYR_API PickEventObjectPrivate : public ObjectPrivate
{
public:
    bool m_accepted = true;
    MbCartPoint m_position{0.0, 0.0};
    MbVector3D m_worldIntersection{0.0, 0.0, 0.0};
    MbVector3D m_localIntersection{0.0, 0.0, 0.0};
    float m_distance = -1.0f;
};

class LYR_API PickPoligonEventPrivate : public PickEventObjectPrivate
{
public:
    unsigned m_poligonIndex = 0;
    unsigned m_vertex1Index = 0;
    unsigned m_vertex2Index = 0;
    unsigned m_vertex3Index = 0;
};

} // namespace LYR
