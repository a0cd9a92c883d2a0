/*
 * Checks pooled elements and the manager that gives them out by key. BucketAllocator constructs
 * elements in buckets and recycles them without resetting; ResourceManager ties a NodeKey to a
 * handle and the handle to such an element. A released element and its table entry are both
 * reused, the entry with a higher counter, so old handles stop resolving. Element counts its
 * constructions and destructions in static members, which is how the tests tell reuse from new
 * construction; the fixture clears them before each test.
 */
#include "corelib/kernel/lyr_exception.h"
#include "corelib/resources/lyr_resourcemanagerprivate.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <thread>
#include <vector>

using namespace LYR;

namespace {

// Counts constructions and destructions; keeps what its last user left in it.
struct Element {
    // Serial of the next element and number constructed so far, in one.
    static inline int s_constructed = 0;
    // Serials in order of destruction, so a test can check the sequence as well as the number.
    static inline std::vector<int> s_destroyed;
    Element() : m_serial(s_constructed++) {}
    ~Element() { s_destroyed.push_back(m_serial); }
    int m_serial;
    // Zero after construction and not touched by a release, so a value that survives shows that
    // the object was recycled.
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
    // 5 went back before 3, so 3 comes out first.
    EXPECT_EQ(allocator->Allocate(), e[3]);
    Element* five = allocator->Allocate();
    EXPECT_EQ(five, e[5]);
    EXPECT_EQ(five->m_payload, 55) << "not reset on reuse";
    EXPECT_EQ(Element::s_constructed, 10) << "each constructed once";

    // outside takes serial 10, so next is 11. Had its pointer entered the free list, Allocate
    // would return it and the serial would be 10.
    Element outside;
    allocator->Deallocate(&outside);
    const int next = Element::s_constructed;
    EXPECT_EQ(allocator->Allocate()->m_serial, next) << "a foreign pointer is ignored";
}

TEST_F(ResourceManagerTest, SecondBucketOpensAtThe1025thAllocation)
{
    auto allocator = std::make_unique<Allocator>();
    // 1,024 elements fill the first bucket exactly; the second opens only with the next one.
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
    // Destruction runs from the highest index down, so element 0 goes last, although it was
    // released before the Reset.
    EXPECT_EQ(Element::s_destroyed, (std::vector<int>{2, 1, 0})) << "released ones included";
    EXPECT_EQ(allocator->GetBucketCount(), 0);
    // Reset doesn't touch the static count, so the new element is the fourth constructed and has
    // serial 3.
    EXPECT_EQ(allocator->Allocate()->m_serial, 3) << "element 0 constructed anew";
}

TEST_F(ResourceManagerTest, EmptyFreeListAsserts)
{
    // One bucket of four elements, so the fifth Allocate finds no free index.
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

    // Ends the key's handle but keeps the element alive for reuse, which is why the next request
    // for a handle gets the same pointer.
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
    // Released by handle and by key in turn; both ways must drop the handle from the list. Keys 2,
    // 4, 1 and 6 go, which leaves the handles of 3 and 5.
    manager->ReleaseResource(handles[1]);
    manager->RemoveResource(NodeKey(4));
    manager->ReleaseResource(handles[0]);
    manager->RemoveResource(NodeKey(6));
    EXPECT_EQ(manager->GetActiveHandles(), (std::vector<Handle>{handles[2], handles[4]}));
    // Key 7 gets a freed table entry, yet its handle goes to the end: the order follows creation,
    // not the index.
    const Handle h7 = manager->GetOrCreateHandle(NodeKey(7));
    EXPECT_EQ(manager->GetActiveHandles(), (std::vector<Handle>{handles[2], handles[4], h7}));
}

TEST_F(ResourceManagerTest, FullHandleTableFailsThatKeyOnly)
{
    auto manager = std::make_unique<ResourceManager<Element>>();
    // 65,535 keys fill a 16-bit table; the next one throws and must leave no key entry behind, so
    // its lookup gives null.
    for (unsigned long long k = 1; k <= 65535; ++k)
        (void)manager->GetOrCreateHandle(NodeKey(k));
    EXPECT_THROW((void)manager->GetOrCreateHandle(NodeKey(70000)), std::exception);
    EXPECT_EQ(manager->LookupResource(NodeKey(70000)), nullptr);
    manager->RemoveResource(NodeKey(1));
    (void)manager->GetOrCreateHandle(NodeKey(70000));
    EXPECT_NE(manager->LookupResource(NodeKey(70000)), nullptr) << "a freed entry serves the key that failed";
}

namespace {

// One manager per handle width, behind a common face for a table of cases.
struct WidthCase {
    const char* name;
    int indexBits;
    // Index 0 with counter 1, so 1 shifted up by indexBits: 0x100 for 8 bits, 0x10000 for 16.
    Handle firstHandle;
    Handle counterOne; // counter 1 of index 0
    int bucketSize;
    int bucketCount;
};

// The index width is a template argument, so managers of different widths are different types;
// this interface lets one test body run on each of them.
class AnyManager
{
public:
    virtual ~AnyManager() = default;
    virtual Handle Acquire(NodeKey key) = 0;
    virtual Element* Lookup(NodeKey key) = 0;
    virtual Element* Data(Handle handle) = 0;
    virtual void Release(NodeKey key) = 0;
    virtual int Buckets() = 0;
    virtual std::size_t Count() = 0;
};

template <int Bits>
class ManagerOf final : public AnyManager
{
public:
    Handle Acquire(NodeKey key) override { return m_manager.GetOrAcquireHandle(key); }
    Element* Lookup(NodeKey key) override { return m_manager.LookupResource(key); }
    Element* Data(Handle handle) override { return m_manager.GetData(handle); }
    void Release(NodeKey key) override { m_manager.ReleaseResource(key); }
    int Buckets() override { return m_manager.GetBucketCount(); }
    std::size_t Count() override { return m_manager.GetCount(); }
    ResourceManager<Element, Bits> m_manager;
};

std::unique_ptr<AnyManager> MakeManager(int bits)
{
    switch (bits) {
    case 8:
        return std::make_unique<ManagerOf<8>>();
    case 16:
        return std::make_unique<ManagerOf<16>>();
    default:
        return std::make_unique<ManagerOf<20>>();
    }
}

// Deriving from ResourceManagerTest brings its SetUp, so construction counts start at 0 for each
// width.
class ResourceManagerWidthTest : public ResourceManagerTest, public ::testing::WithParamInterface<WidthCase>
{};

const WidthCase kWidths[] = {
    {"Bits8", 8, 0x100, 0x100, 256, 1},
    {"Bits16", 16, 0x10000, 0x10000, 1024, 64},
    {"Bits20", 20, 0x100000, 0x100000, 1024, 1024},
};

} // namespace

TEST_P(ResourceManagerWidthTest, FirstHandleReuseAndBuckets)
{
    const WidthCase& c = GetParam();
    EXPECT_EQ((ResourceManager<Element, 8>::kBucketSize), 256);
    EXPECT_EQ((ResourceManager<Element, 16>::kBucketCount), 64);
    EXPECT_EQ((ResourceManager<Element, 20>::kBucketCount), 1024);

    auto manager = MakeManager(c.indexBits);
    const Handle first = manager->Acquire(NodeKey(1));
    EXPECT_EQ(first, c.firstHandle);
    EXPECT_EQ(manager->Acquire(NodeKey(1)), first) << "the same key keeps its handle";
    Element* element = manager->Lookup(NodeKey(1));
    ASSERT_NE(element, nullptr);
    element->m_payload = 42;

    manager->Release(NodeKey(1));
    EXPECT_EQ(manager->Lookup(NodeKey(1)), nullptr);
    const Handle second = manager->Acquire(NodeKey(2));
    // Doubling counter 1 at index 0 gives counter 2 at index 0, for 16 bits 0x20000.
    EXPECT_EQ(second, 2 * c.counterOne) << "same index, counter 2";
    EXPECT_EQ(manager->Data(second), element) << "the same object";
    EXPECT_EQ(element->m_payload, 42) << "not constructed again";
    EXPECT_EQ(manager->Data(first), nullptr) << "the old handle no longer resolves";
    EXPECT_EQ(Element::s_constructed, 1);
    manager->Release(NodeKey(77)); // never acquired: nothing
    EXPECT_EQ(manager->Count(), 1u);

    if (c.indexBits > 8) {
        // 1,024 more keys on top of key 2 make 1,025, one more than a bucket holds.
        for (unsigned long long k = 3; k <= 1026; ++k)
            (void)manager->Acquire(NodeKey(k));
        EXPECT_EQ(manager->Count(), 1025u);
        EXPECT_EQ(manager->Buckets(), 2) << "1,025 keys open two buckets";
    } else {
        EXPECT_EQ(manager->Buckets(), 1);
    }
}

INSTANTIATE_TEST_SUITE_P(Widths, ResourceManagerWidthTest, ::testing::ValuesIn(kWidths),
                         [](const ::testing::TestParamInfo<WidthCase>& info) { return info.param.name; });

TEST_F(ResourceManagerTest, AFullTableFailsTheNextKeyKeepingNothing)
{
    struct Row {
        int bits;
        unsigned long long live;
    };
    for (const Row row : {Row{8, 255}, Row{16, 65535}}) {
        SCOPED_TRACE(row.bits);
        auto manager = MakeManager(row.bits);
        for (unsigned long long k = 1; k <= row.live; ++k)
            (void)manager->Acquire(NodeKey(k));
        // Taken before the failing call, which may construct one element before the handle table
        // refuses: with 8 bits, 255 live keys leave one of 256 elements unused. That is the + 1
        // allowed below.
        const int constructed = Element::s_constructed;
        // 1 << 21 is 2,097,152, above every live key, so it can't already have a handle.
        try {
            (void)manager->Acquire(NodeKey(1 << 21));
            FAIL() << "no assertion";
        } catch (const Exception& ex) {
            EXPECT_NE(std::string(ex.displayText().c_str()).find("m_activeEntryCount < qHandle::MaxIndex"),
                      std::string::npos);
        }
        EXPECT_EQ(manager->Lookup(NodeKey(1 << 21)), nullptr);
        EXPECT_EQ(manager->Count(), std::size_t(row.live));
        // The element's index went back: freeing one key lets the failed one in, on that same
        // element, constructing nothing new.
        Element* freed = manager->Lookup(NodeKey(5));
        manager->Release(NodeKey(5));
        (void)manager->Acquire(NodeKey(1 << 21));
        EXPECT_EQ(manager->Lookup(NodeKey(1 << 21)), freed);
        EXPECT_LE(Element::s_constructed, constructed + 1);
        Element::s_constructed = 0;
    }
}

TEST_F(ResourceManagerTest, TheLockingFormGivesOverlappingKeysOneHandleAndOneElementEach)
{
    ResourceManager<Element, 16, ResourceReadWriteLock> manager;
    constexpr int kThreads = 4;
    constexpr unsigned long long kKeys = 400;
    // Sized up front, so each thread writes only to its own inner vector and needs no lock for it.
    std::vector<std::vector<Handle>> seen(kThreads, std::vector<Handle>(kKeys));
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            // Each thread walks the keys from a different start, so they meet on every key.
            for (unsigned long long i = 0; i < kKeys; ++i) {
                // With 400 keys, thread 1 starts at 97 and thread 3 at 291, wrapping to 0 after
                // 399.
                const unsigned long long k = (i + unsigned(t) * 97) % kKeys;
                seen[std::size_t(t)][k] = manager.GetOrAcquireHandle(NodeKey(k + 1));
                (void)manager.LookupResource(NodeKey(k + 1));
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(manager.GetCount(), kKeys);
    EXPECT_EQ(Element::s_constructed, int(kKeys)) << "one element per key";
    for (int t = 1; t < kThreads; ++t)
        EXPECT_EQ(seen[std::size_t(t)], seen[0]) << "every thread got the same handle per key";
    std::vector<Handle> active = manager.GetActiveHandles();
    std::sort(active.begin(), active.end());
    // Sorting makes equal handles neighbours, and unique returns an earlier end if it finds such a
    // pair; an unchanged end means no handle serves two keys.
    EXPECT_EQ(std::unique(active.begin(), active.end()), active.end());
}
