/*
 * Holds the data of one pick, plain or with a triangle, and hands it out through getters; after
 * construction only the accepted flag has a setter. The public constructors go through their
 * class's default constructor, which allocates the private part of the matching type, and then
 * write the fields directly, so building or copying an event emits no signal. The lyr_d()
 * accessors rely on that pairing of class and private part for their downcasts.
 */
#include "corelib/visual/lyr_pickeventobject.h"

#include "corelib/visual/lyr_pickeventobject_p.h"

namespace LYR {

namespace {

// Copies the fields common to both event classes, the accepted flag included, so a copy of a
// refused event is refused too. A new common field has to be added here, or copies will lose it.
void lyr_CopyPick(PickEventObjectPrivate& to, const PickEventObjectPrivate& from)
{
    to.m_accepted = from.m_accepted;
    to.m_position = from.m_position;
    to.m_worldIntersection = from.m_worldIntersection;
    to.m_localIntersection = from.m_localIntersection;
    to.m_distance = from.m_distance;
}

} // namespace

// ---- PickEventObject ---------------------------------------------------------------------

PickEventObject::PickEventObject() : PickEventObject(*new PickEventObjectPrivate, nullptr) {}

PickEventObject::PickEventObject(const MbCartPoint& position, const MbVector3D& worldIntersection,
                                 const MbVector3D& localIntersection, float distance)
    : PickEventObject()
{
    PickEventObjectPrivate& d = lyr_d();
    d.m_position = position;
    d.m_worldIntersection = worldIntersection;
    d.m_localIntersection = localIntersection;
    d.m_distance = distance;
}

// Starts from the default constructor instead of copying the Object base, which gives the copy its
// own identity and private part.
PickEventObject::PickEventObject(const PickEventObject& other) : PickEventObject()
{
    lyr_CopyPick(lyr_d(), other.lyr_d());
}

// Lets a subclass supply its own, larger private part in place of the plain one.
PickEventObject::PickEventObject(ObjectPrivate& d, Object* parent) : Object(d, parent) {}

PickEventObject::~PickEventObject() = default;

bool PickEventObject::IsAccepted() const
{
    return lyr_d().m_accepted;
}

void PickEventObject::SetAccepted(bool bAccepted)
{
    PickEventObjectPrivate& d = lyr_d();
    if (bAccepted == d.m_accepted)
        return;
    // Stored before the signal, so slots read the new value. Calling SetAccepted(false) twice in a
    // row emits at most once.
    d.m_accepted = bAccepted;
    AcceptedModified(bAccepted);
}

void PickEventObject::AcceptedModified(bool bAccepted)
{
    lyr_Emit(&PickEventObject::AcceptedModified, bAccepted);
}

MbCartPoint PickEventObject::GetPosition() const
{
    return lyr_d().m_position;
}

MbVector3D PickEventObject::GetWorldIntersection() const
{
    return lyr_d().m_worldIntersection;
}

MbVector3D PickEventObject::GetLocalIntersection() const
{
    return lyr_d().m_localIntersection;
}

float PickEventObject::GetDistance() const
{
    return lyr_d().m_distance;
}

PickEventObjectPrivate& PickEventObject::lyr_d()
{
    return static_cast<PickEventObjectPrivate&>(Object::lyr_d());
}

const PickEventObjectPrivate& PickEventObject::lyr_d() const
{
    return static_cast<const PickEventObjectPrivate&>(Object::lyr_d());
}

LYR_OBJECT_IMPL(PickEventObject)

// ---- PickPoligonEvent --------------------------------------------------------------------

PickPoligonEvent::PickPoligonEvent() : PickEventObject(*new PickPoligonEventPrivate, nullptr) {}

// Fills the common fields itself: the base constructor that takes pick data would allocate a plain
// private part, which has no room for the indices. The indices are stored as given, without
// reordering.
PickPoligonEvent::PickPoligonEvent(const MbCartPoint& position, const MbVector3D& worldIntersection,
                                   const MbVector3D& localIntersection, float distance, unsigned poligonIndex,
                                   unsigned vertex1Index, unsigned vertex2Index, unsigned vertex3Index)
    : PickPoligonEvent()
{
    PickPoligonEventPrivate& d = lyr_d();
    d.m_position = position;
    d.m_worldIntersection = worldIntersection;
    d.m_localIntersection = localIntersection;
    d.m_distance = distance;
    d.m_poligonIndex = poligonIndex;
    d.m_vertex1Index = vertex1Index;
    d.m_vertex2Index = vertex2Index;
    d.m_vertex3Index = vertex3Index;
}

PickPoligonEvent::PickPoligonEvent(const PickPoligonEvent& other) : PickPoligonEvent()
{
    PickPoligonEventPrivate& d = lyr_d();
    const PickPoligonEventPrivate& o = other.lyr_d();
    // Both parts are passed as their common base, so this call leaves the four triangle indices to
    // the lines below.
    lyr_CopyPick(d, o);
    d.m_poligonIndex = o.m_poligonIndex;
    d.m_vertex1Index = o.m_vertex1Index;
    d.m_vertex2Index = o.m_vertex2Index;
    d.m_vertex3Index = o.m_vertex3Index;
}

PickPoligonEvent::~PickPoligonEvent() = default;

unsigned PickPoligonEvent::GetPoligonIndex() const
{
    return lyr_d().m_poligonIndex;
}

unsigned PickPoligonEvent::GetVertex1Index() const
{
    return lyr_d().m_vertex1Index;
}

unsigned PickPoligonEvent::GetVertex2Index() const
{
    return lyr_d().m_vertex2Index;
}

unsigned PickPoligonEvent::GetVertex3Index() const
{
    return lyr_d().m_vertex3Index;
}

// Valid only because the constructors of this class hand a PickPoligonEventPrivate to the base; a
// subclass's private part would have to derive from it.
PickPoligonEventPrivate& PickPoligonEvent::lyr_d()
{
    return static_cast<PickPoligonEventPrivate&>(PickEventObject::lyr_d());
}

const PickPoligonEventPrivate& PickPoligonEvent::lyr_d() const
{
    return static_cast<const PickPoligonEventPrivate&>(PickEventObject::lyr_d());
}

LYR_OBJECT_IMPL(PickPoligonEvent)

} // namespace LYR
