#pragma once

// The abstract renderer interface, shared by the threaded renderer of the render back end
// and the graphics renderer of the viewer. Its virtual order is fixed.

#include "corelib/lyr_export.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace LYR {

class CuttingTool;
class EventFilterService;
class AbstractFrameAdvanceService;
class FrameGraphNodeImpl;
class InternalEssence;
class InternalNode;
class LyrixWork;
class NodeManagers;
class OrientationMarkerWidget;
class QBackendNodeFactory;
class RenderSettingsImpl;
class ServiceLocator;
// The render modes: 0 Shaded, 1 ShadedWithEdges, 2 Wireframe, 3 HiddenLinesRemoved,
// 4 Transparent, 5 Outline (defined with the render passes).
enum RenderMode : std::int32_t;

class AbsRenderer
{
public:
    virtual ~AbsRenderer() = default;

    [[nodiscard]] virtual NodeManagers* GetNodeManagers() = 0;
    virtual void SetNodeManagers(NodeManagers* managers) = 0;
    [[nodiscard]] virtual ServiceLocator* GetServiceLocator() = 0;
    virtual void SetServiceLocator(ServiceLocator* locator) = 0;
    [[nodiscard]] virtual std::int64_t GetTime() = 0;
    virtual void SetTime(std::int64_t time) = 0;
    [[nodiscard]] virtual bool IsRunning() = 0;
    virtual void Initialize() = 0;
    virtual void Shutdown() = 0;
    [[nodiscard]] virtual bool ShouldRender() = 0;
    virtual void SkipNextFrame() = 0;
    // Called by back-end nodes on any thread.
    virtual void MarkDirty(unsigned bits, InternalNode* node) = 0;
    [[nodiscard]] virtual unsigned GetDirtyBits() = 0;
    [[nodiscard]] virtual std::vector<std::shared_ptr<LyrixWork>> RenderBinJobs() = 0;
    [[nodiscard]] virtual FrameGraphNodeImpl* GetFrameGraphRoot() = 0;
    virtual void SetSceneRoot(QBackendNodeFactory* factory, InternalEssence* root) = 0;
    [[nodiscard]] virtual InternalEssence* GetSceneRoot() = 0;
    virtual void SetRenderSettings(RenderSettingsImpl* settings) = 0;
    [[nodiscard]] virtual RenderSettingsImpl* GetRenderSettings() = 0;
    [[nodiscard]] virtual AbstractFrameAdvanceService* GetFrameAdvanceService() = 0;
    virtual void RegisterPickEventFilter(EventFilterService* service) = 0;
    virtual void UnregisterPickEventFilter(EventFilterService* service) = 0;
    [[nodiscard]] virtual std::shared_ptr<LyrixWork> GetRayPickWork() = 0;
    [[nodiscard]] virtual std::shared_ptr<LyrixWork> GetColorPickWork() = 0;
    // Frames while running.
    virtual void Render() = 0;
    // One frame.
    virtual void DoRender() = 0;
    [[nodiscard]] virtual CuttingTool* GetCuttingTool() = 0;
    [[nodiscard]] virtual RenderMode GetRenderMode() = 0;
    virtual void SetRenderMode(RenderMode mode) = 0;
    [[nodiscard]] virtual OrientationMarkerWidget* GetOrientationMarker() = 0;
};

} // namespace LYR
