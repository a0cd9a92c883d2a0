/*
 * Gives the tests a renderer that satisfies the whole AbsRenderer interface while doing no
 * rendering. Queries answer with null, zero, false or an empty list, and setters drop their
 * argument, with the render mode as the one setting that is kept. Code under test calls MarkDirty
 * as it would on a real renderer, and the test then reads the recorded marks straight from the
 * public member.
 */
#pragma once

// A renderer that only records the dirty marks of back-end nodes.

#include "rendering/lyr_absrenderer.h"

#include <utility>
#include <vector>

namespace LYR::test {

class FakeRenderer final : public AbsRenderer
{
public:
    NodeManagers* GetNodeManagers() override { return nullptr; }
    void SetNodeManagers(NodeManagers*) override {}
    ServiceLocator* GetServiceLocator() override { return nullptr; }
    void SetServiceLocator(ServiceLocator*) override {}
    std::int64_t GetTime() override { return 0; }
    void SetTime(std::int64_t) override {}
    bool IsRunning() override { return false; }
    void Initialize() override {}
    void Shutdown() override {}
    bool ShouldRender() override { return false; }
    void SkipNextFrame() override {}
    // Appends without merging or filtering, so repeated marks stay separate entries in call order.
    // GetDirtyBits stays 0 whatever was marked.
    void MarkDirty(unsigned bits, InternalNode* node) override { m_marks.emplace_back(bits, node); }
    unsigned GetDirtyBits() override { return 0; }
    std::vector<std::shared_ptr<LyrixWork>> RenderBinJobs() override { return {}; }
    FrameGraphNodeImpl* GetFrameGraphRoot() override { return nullptr; }
    void SetSceneRoot(QBackendNodeFactory*, InternalEssence*) override {}
    InternalEssence* GetSceneRoot() override { return nullptr; }
    void SetRenderSettings(RenderSettingsImpl*) override {}
    RenderSettingsImpl* GetRenderSettings() override { return nullptr; }
    AbstractFrameAdvanceService* GetFrameAdvanceService() override { return nullptr; }
    void RegisterPickEventFilter(EventFilterService*) override {}
    void UnregisterPickEventFilter(EventFilterService*) override {}
    std::shared_ptr<LyrixWork> GetRayPickWork() override { return nullptr; }
    std::shared_ptr<LyrixWork> GetColorPickWork() override { return nullptr; }
    void Render() override {}
    void DoRender() override {}
    CuttingTool* GetCuttingTool() override { return nullptr; }
    RenderMode GetRenderMode() override { return m_mode; }
    void SetRenderMode(RenderMode mode) override { m_mode = mode; }
    OrientationMarkerWidget* GetOrientationMarker() override { return nullptr; }

    // The node pointers are not owned; a test must not follow one after its node is gone.
    std::vector<std::pair<unsigned, InternalNode*>> m_marks;
    RenderMode m_mode{};
};

} // namespace LYR::test
