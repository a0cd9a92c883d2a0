#include "corelib/kernel/lyr_exception.h"
#include "corelib/resources/lyr_resourcemanagerprivate.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace LYR;

namespace {

// Counts constructions and destructions; keeps what its last user left in it.
struct Element {
    static inline int s_constructed = 0;
    static inline std::vector<int> s_destroyed;
    Element() : m_serial(s_constructed++) {}
    ~Element() { s_destroyed.push_back(m_serial); }
    int m_serial;
    int m_payload = 0;
};

class ResourceManagerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Element::s_constructed = 0;
        Element::s_destroyed.clear();
    }
};

using Allocator = BucketAllocator<Element, 1024, 4>;

} // namespace

TEST_F(ResourceManagerTest, ReleasedIndicesComeBackLastInFirstOutAsTheSameObjects)
{
    auto allocator = std::make_unique<Allocator>();
    std::vector<Element*> e;
    for (int i = 0; i < 10; ++i)
        e.push_back(allocator->Allocate());
    EXPECT_EQ(e[1], e[0] + 1);
    e[5]->m_payload = 55;
    allocator->Deallocate(e[5]);
    allocator->Deallocate(e[3]);
    EXPECT_EQ(allocator->Allocate(), e[3]);
    Element* five = allocator->Allocate();
    EXPECT_EQ(five, e[5]);
    EXPECT_EQ(five->m_payload, 55) << "not reset on reuse";
    EXPECT_EQ(Element::s_constructed, 10) << "each constructed once";

    Element outside;
    allocator->Deallocate(&outside);
    const int next = Element::s_constructed;
    EXPECT_EQ(allocator->Allocate()->m_serial, next) << "a foreign pointer is ignored";
}

TEST_F(ResourceManagerTest, SecondBucketOpensAtThe1025thAllocation)
{
    auto allocator = std::make_unique<Allocator>();
    for (int i = 0; i < 1024; ++i)
        (void)allocator->Allocate();
    EXPECT_EQ(allocator->GetBucketCount(), 1);
    (void)allocator->Allocate();
    EXPECT_EQ(allocator->GetBucketCount(), 2);
}

TEST_F(ResourceManagerTest, DestroyAllGoesDownAndResetStartsAgain)
{
    auto allocator = std::make_unique<Allocator>();
    Element* a = allocator->Allocate();
    (void)allocator->Allocate();
    (void)allocator->Allocate();
    allocator->Deallocate(a);
    allocator->Reset();
    EXPECT_EQ(Element::s_destroyed, (std::vector<int>{2, 1, 0})) << "released ones included";
    EXPECT_EQ(allocator->GetBucketCount(), 0);
    EXPECT_EQ(allocator->Allocate()->m_serial, 3) << "element 0 constructed anew";
}

TEST_F(ResourceManagerTest, EmptyFreeListAsserts)
{
    BucketAllocator<Element, 4, 1> tiny;
    for (int i = 0; i < 4; ++i)
        (void)tiny.Allocate();
    try {
        (void)tiny.Allocate();
        FAIL() << "no assertion";
    } catch (const Exception& ex) {
        EXPECT_NE(std::string(ex.displayText().c_str()).find("!m_freeList.empty()"), std::string::npos);
    }
}

TEST_F(ResourceManagerTest, HandlesByKeyAndStaleHandles)
{
    auto manager = std::make_unique<ResourceManager<Element>>();
    const NodeKey key(7);
    const Handle h = manager->GetOrCreateHandle(key);
    EXPECT_EQ(manager->GetOrCreateHandle(key), h);
    EXPECT_EQ(Element::s_constructed, 1);
    Element* element = manager->LookupResource(key);
    ASSERT_NE(element, nullptr);

    manager->RemoveResource(key);
    EXPECT_EQ(manager->LookupResource(key), nullptr);
    EXPECT_EQ(manager->LookupResource(NodeKey(99)), nullptr);
    const Handle again = manager->GetOrCreateHandle(key);
    EXPECT_EQ(qHandle::Layout<16>::Index(again), qHandle::Layout<16>::Index(h)) << "same table entry";
    EXPECT_EQ(qHandle::Layout<16>::Counter(again), qHandle::Layout<16>::Counter(h) + 1);
    EXPECT_EQ(manager->LookupResource(key), element) << "same element";
    EXPECT_EQ(manager->GetData(h), nullptr) << "the old handle no longer resolves";
}

TEST_F(ResourceManagerTest, ActiveHandlesKeepCreationOrderThroughReleases)
{
    auto manager = std::make_unique<ResourceManager<Element>>();
    std::vector<Handle> handles;
    for (unsigned long long k = 1; k <= 6; ++k)
        handles.push_back(manager->GetOrCreateHandle(NodeKey(k)));
    manager->ReleaseResource(handles[1]);
    manager->RemoveResource(NodeKey(4));
    manager->ReleaseResource(handles[0]);
    manager->RemoveResource(NodeKey(6));
    EXPECT_EQ(manager->GetActiveHandles(), (std::vector<Handle>{handles[2], handles[4]}));
    const Handle h7 = manager->GetOrCreateHandle(NodeKey(7));
    EXPECT_EQ(manager->GetActiveHandles(), (std::vector<Handle>{handles[2], handles[4], h7}));
}

TEST_F(ResourceManagerTest, FullHandleTableFailsThatKeyOnly)
{
    auto manager = std::make_unique<ResourceManager<Element>>();
    for (unsigned long long k = 1; k <= 65535; ++k)
        (void)manager->GetOrCreateHandle(NodeKey(k));
    EXPECT_THROW((void)manager->GetOrCreateHandle(NodeKey(70000)), std::exception);
    EXPECT_EQ(manager->LookupResource(NodeKey(70000)), nullptr);
    manager->RemoveResource(NodeKey(1));
    (void)manager->GetOrCreateHandle(NodeKey(70000));
    EXPECT_NE(manager->LookupResource(NodeKey(70000)), nullptr) << "a freed entry serves the key that failed";
}
