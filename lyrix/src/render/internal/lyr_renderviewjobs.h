#pragma once

// The two jobs of a frame-graph leaf in the threaded renderer's frame: the initializer builds
// the leaf's render view, and a lambda job (which depends on it) hands the view on.

#include "corelib/engine/lyr_lyrixwork.h"
#include "corelib/lyr_export.h"
#include "render/internal/lyr_renderview.h"

#include <functional>
#include <memory>

namespace LYR {

class FrameGraphNodeImpl;
class Renderer;

class LYR_API RenderViewInitializerJob final : public LyrixWork
{
public:
    RenderViewInitializerJob();
    ~RenderViewInitializerJob() override;

    // Makes a new render view with the renderer and its node managers; the nearest enabled
    // surface selector from the leaf up gives its surface. Without a leaf the view has none.
    void Run() override;

    void SetRenderer(Renderer* renderer) { m_pRenderer = renderer; }
    [[nodiscard]] Renderer* GetRenderer() const { return m_pRenderer; }
    // Not owned; it must outlive the job's run.
    void SetFrameGraphLeaf(FrameGraphNodeImpl* leaf) { m_pLeaf = leaf; }
    [[nodiscard]] FrameGraphNodeImpl* GetFrameGraphLeaf() const { return m_pLeaf; }
    void SetSubmitOrder(int order) { m_submitOrder = order; }
    [[nodiscard]] int GetSubmitOrder() const { return m_submitOrder; }

    // The view of the last run, or null; the job keeps it.
    [[nodiscard]] RenderView* GetRenderView() const { return m_renderView.get(); }
    // The view of the last run, handed over; the job is left without one.
    [[nodiscard]] std::unique_ptr<RenderView> TakeRenderView() { return std::move(m_renderView); }

private:
    Renderer* m_pRenderer = nullptr;
    FrameGraphNodeImpl* m_pLeaf = nullptr;
    int m_submitOrder = 0;
    std::unique_ptr<RenderView> m_renderView;
};

// Runs a function object. For the threaded renderer it also carries the leaf's initializer
// job, the renderer and the submit order, which the function reads.
class LYR_API GenericLambdaJob final : public LyrixWork
{
public:
    explicit GenericLambdaJob(std::function<void()> function = {});
    ~GenericLambdaJob() override;

    // Calls the function; an empty one does nothing.
    void Run() override;

    void SetFunction(std::function<void()> function) { m_function = std::move(function); }
    void SetInitializer(std::shared_ptr<RenderViewInitializerJob> initializer)
    {
        m_initializer = std::move(initializer);
    }
    [[nodiscard]] const std::shared_ptr<RenderViewInitializerJob>& GetInitializer() const { return m_initializer; }
    void SetRenderer(Renderer* renderer) { m_pRenderer = renderer; }
    [[nodiscard]] Renderer* GetRenderer() const { return m_pRenderer; }
    void SetSubmitOrder(int order) { m_submitOrder = order; }
    [[nodiscard]] int GetSubmitOrder() const { return m_submitOrder; }

private:
    std::function<void()> m_function;
    std::shared_ptr<RenderViewInitializerJob> m_initializer;
    Renderer* m_pRenderer = nullptr;
    int m_submitOrder = 0;
};

} // namespace LYR
