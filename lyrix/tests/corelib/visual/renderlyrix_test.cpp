#include "corelib/visual/lyr_renderlyrix.h"

#include "corelib/kernel/lyr_exception.h"
#include "corelib/nodes/lyr_essence.h"
#include "corelib/services/lyr_servicelocator.h"
#include "corelib/visual/lyr_lyrixengine.h"
#include "graphics/lyr_rendercontainer.h"
#include "render/backend/lyr_internalessence.h"
#include "render/backend/lyr_renderer.h"
#include "render/backend/lyr_rendersettingsimpl.h"
#include "render/frontend/lyr_rendersettings.h"
#include "viewer/lyr_base_application.h"
#include "viewer/lyr_renderingarea.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>

using namespace LYR;

namespace {

class StubArea final : public RenderingArea
{
public:
    StubArea() : RenderingArea(AreaOffscreen) {}
    RenderingAreaFormat GetFormat() const override { return {}; }
    PlatformRenderingArea* GetRenderingAreaHandle() const override { return nullptr; }
    RenderingAreaType GetRenderingAreaType() const override { return OpenGLArea; }
    Size GetSize() const override { return Size(8, 8); }
    void Update() override {}
    void UpdateSelectionGL() override {}
};

std::string AssertionText(const std::function<void()>& f)
{
    try {
        f();
    } catch (const AssertionViolationException& e) {
        // The condition, without the file and line that follow it.
        const std::string message = e.message().c_str();
        return message.substr(0, message.find(" in file "));
    }
    return "";
}

bool WaitFor(const std::function<bool()>& done)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

class RenderLyrixTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_engine = std::make_unique<LyrixEngine>();
        m_component = new RenderLyrix();
        m_engine->ComponentInstallation(m_component);
    }

    BaseApplication m_application;
    std::unique_ptr<LyrixEngine> m_engine;
    RenderLyrix* m_component = nullptr;
};

} // namespace

TEST_F(RenderLyrixTest, WorksOnlyWithASurfaceAndOnlyForFramesThatAreDue)
{
    Renderer* renderer = m_component->GetRenderer();
    ASSERT_NE(renderer, nullptr);
    auto container = std::make_shared<RenderContainer>();
    m_component->SetRenderContainer(container);

    EXPECT_TRUE(m_component->WorksToExecute(42).empty());
    EXPECT_EQ(renderer->GetTime(), 42);
    EXPECT_EQ(renderer->GetRenderContainer(), nullptr) << "no surface: the renderer only learns the time";

    StubArea area;
    m_component->SetRenderingArea(&area);
    EXPECT_EQ(renderer->GetSurface(), &area);
    EXPECT_TRUE(m_component->WorksToExecute(43).empty());
    EXPECT_EQ(renderer->GetRenderContainer(), container) << "a due frame hands the renderer the container";

    // On demand: a frame was drawn and nothing changed since, so the next one is skipped
    // until a twin marks the renderer.
    RenderSettings front;
    auto record = std::make_shared<NCreatedModification<RenderSettingsData>>(&front);
    record->m_data.m_renderPolicy = RenderSettings::OnDemand;
    RenderSettingsImpl settings;
    settings.InitFromCreatedRecord(record);
    renderer->SetRenderSettings(&settings);
    auto other = std::make_shared<RenderContainer>();
    m_component->SetRenderContainer(other);
    EXPECT_FALSE(renderer->ShouldRender());
    EXPECT_NO_THROW(m_component->WorksToExecute(44));
    EXPECT_EQ(renderer->GetRenderContainer(), container) << "a skipped frame leaves the renderer alone";
    renderer->MarkDirty(InternalEssence::kDirtyAll, nullptr);
    EXPECT_TRUE(renderer->ShouldRender());
    m_component->WorksToExecute(45);
    EXPECT_EQ(renderer->GetRenderContainer(), other);
    EXPECT_FALSE(renderer->ShouldRender());
    renderer->SetRenderSettings(nullptr);
}

TEST_F(RenderLyrixTest, ReinstalledComponentKeepsPacingThroughItsFirstService)
{
    Renderer* first = m_component->GetRenderer();
    ServiceLocator* locator = m_component->GetServiceLocator();
    AbstractFrameAdvanceService* service = first->GetFrameAdvanceService();
    ASSERT_NE(service, nullptr);
    EXPECT_EQ(locator->GetFrameAdvanceService(), service);
    EXPECT_EQ(first->GetServiceLocator(), locator);

    m_component->OnUninstalled();
    EXPECT_EQ(m_component->GetRenderer(), nullptr);
    EXPECT_EQ(m_component->GetOpenGLContext(), nullptr);
    m_component->SetSize(Size(10, 10), nullptr); // no renderer: nothing
    m_component->OnInstalled();
    Renderer* second = m_component->GetRenderer();
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(locator->GetFrameAdvanceService(), service) << "one frame-advance service";
    EXPECT_EQ(second->GetFrameAdvanceService(), service);
    EXPECT_EQ(second->GetServiceLocator(), locator);
    m_component->SetSize(Size(10, 12), nullptr);
    EXPECT_EQ(second->GetSurfaceSize(), Size(10, 12));

    // The engine runs paced by the re-installed renderer, which holds the root's twin.
    auto root = std::make_shared<Essence>();
    root->AddFeature(new RenderSettings());
    m_engine->SetTopEssence(root);
    EXPECT_TRUE(WaitFor([&] { return second->GetSceneRoot() != nullptr; }));
    EXPECT_NE(second->GetRenderSettings(), nullptr);
    const std::int64_t released = second->GetReleasedFrameCount();
    EXPECT_TRUE(WaitFor([&] { return second->GetReleasedFrameCount() >= released + 3; }))
        << "the engine takes the frames the renderer releases";
    EXPECT_GT(second->GetTime(), 0);
    m_engine.reset();
}

TEST_F(RenderLyrixTest, StartingWithoutTheRootsTwinAsserts)
{
    EXPECT_EQ(AssertionText([&] { m_component->OnEngineStarting(); }), "pRootAnything");
}
