// The scene generator: one instance for every thread, and rectangles of the asked size, owned by
// the parent when there is one.

#include "corelib/nodes/lyr_node.h"
#include "corelib/nodes/lyr_scenegenerator.h"
#include "render/geometry/lyr_primitiverep.h"
#include "render/geometry/lyr_rectanglegeometry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <thread>
#include <vector>

namespace {

using namespace LYR;

TEST(SceneGenerator, OneInstanceForEveryThreadWithoutParentOrReflection)
{
    std::vector<SceneGenerator*> seen(8, nullptr);
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < seen.size(); ++i)
        threads.emplace_back([&seen, i] { seen[i] = SceneGenerator::Instance(); });
    for (std::thread& t : threads)
        t.join();
    SceneGenerator* generator = SceneGenerator::Instance();
    ASSERT_NE(generator, nullptr);
    EXPECT_TRUE(std::all_of(seen.begin(), seen.end(), [&](SceneGenerator* g) { return g == generator; }));
    EXPECT_EQ(generator->GetParent(), nullptr);
    EXPECT_TRUE(generator->GetObjectName().IsEmpty());
    const Object plain;
    EXPECT_EQ(generator->GetMetaObject(), plain.GetMetaObject());
}

TEST(SceneGenerator, RectangleOfTheAskedSizeSpanningTheTexture)
{
    std::unique_ptr<RectangleRep> rep(SceneGenerator::Instance()->CreateRectangle(2.0, 2.0, nullptr));
    ASSERT_NE(rep, nullptr);
    EXPECT_EQ(rep->GetParent(), nullptr);
    EXPECT_DOUBLE_EQ(rep->GetWidth(), 2.0);
    EXPECT_DOUBLE_EQ(rep->GetHeight(), 2.0);
    ASSERT_EQ(rep->GetGeometryCount(), 1u);
    // Built by the setters: -1..1 at z = 0, texture corners in the same order.
    EXPECT_EQ(rep->GetGeometry()->GetPositions(), (std::vector<float>{-1, -1, 0, 1, -1, 0, 1, 1, 0, -1, 1, 0}));
    EXPECT_EQ(rep->GetGeometry()->GetTexels(), (std::vector<float>{0, 0, 1, 0, 1, 1, 0, 1}));

    std::unique_ptr<RectangleRep> wide(SceneGenerator::Instance()->CreateRectangle(3.0, 0.5, nullptr));
    EXPECT_DOUBLE_EQ(wide->GetWidth(), 3.0);
    EXPECT_DOUBLE_EQ(wide->GetHeight(), 0.5);
}

TEST(SceneGenerator, TheParentOwnsTheRectangle)
{
    auto parent = std::make_unique<Node>();
    RectangleRep* rep = SceneGenerator::Instance()->CreateRectangle(1.0, 4.0, parent.get());
    EXPECT_EQ(rep->GetParent(), parent.get());
    bool destroyed = false;
    const Object watcher;
    Object::Connect(rep, &Object::Destroyed, &watcher, [&destroyed] { destroyed = true; });
    parent.reset();
    EXPECT_TRUE(destroyed);
}

} // namespace
