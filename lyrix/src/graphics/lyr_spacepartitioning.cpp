/*
 * Keeps a weak link from a spatial index to the container it indexes: the constructors and the
 * assignment hand the link on, and GetContainer turns it into a shared pointer that holds the
 * container while in use.
 */
#include "graphics/lyr_spacepartitioning.h"

namespace LYR {

class SpacePartitioningPrivate
{
public:
    SpacePartitioningPrivate(SpacePartitioning* owner, std::weak_ptr<RenderContainer> container)
        : m_owner(owner), m_container(std::move(container))
    {
    }

    SpacePartitioning* m_owner;
    std::weak_ptr<RenderContainer> m_container;
};

SpacePartitioning::SpacePartitioning(const std::shared_ptr<RenderContainer>& container)
    : m_d(std::make_unique<SpacePartitioningPrivate>(this, container))
{
}

// The copy gets a private part of its own, so either index can be relinked separately.
SpacePartitioning::SpacePartitioning(const SpacePartitioning& other)
    : m_d(std::make_unique<SpacePartitioningPrivate>(this, other.m_d->m_container))
{
}

SpacePartitioning& SpacePartitioning::operator=(const SpacePartitioning& other)
{
    m_d->m_container = other.m_d->m_container;
    return *this;
}

SpacePartitioning::~SpacePartitioning() = default;

void SpacePartitioning::RemoveObject(const RenderObject*) {}

std::shared_ptr<RenderContainer> SpacePartitioning::GetContainer() const
{
    return m_d->m_container.lock();
}

} // namespace LYR
