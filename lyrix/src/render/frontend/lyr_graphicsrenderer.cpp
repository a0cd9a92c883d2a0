/*
 * Draws the scene into the current OpenGL context and lists the works of each tick. SetSceneRoot
 * waits until Initialize opens a gate, or a stop or shutdown ends the wait, and then gives the
 * root to the works; MarkDirty gathers bits that RenderBinJobs turns into works. DoRender holds
 * the frame mutex and draws background, main pass, transparent pass, selection, section planes,
 * temporary objects and orientation marker in that order. The private part holds the viewport,
 * lights, containers and works that these paths share.
 */
#include "render/frontend/lyr_graphicsrenderer.h"

#include "corelib/common/lyr_globalflags.h"
#include "corelib/io/lyr_resource.h"
#include "corelib/lyr_global.h"
#include "corelib/services/lyr_eventfilterservice.h"
#include "graphics/lyr_cuttingtool.h"
#include "graphics/lyr_rendercontainer.h"
#include "graphics/lyr_viewport.h"
#include "interaction/widgets/lyr_orientationmarkerwidget.h"
#include "opengl/lyr_opengl.h"
#include "opengl/lyr_openglcontextinterface.h"
#include "opengl/lyr_openglextrafunctionlistinterface.h"
#include "opengl/lyr_openglfbo.h"
#include "opengl/lyr_openglfunctionlistinterface.h"
#include "opengl/lyr_openglshaderprogram.h"
#include "render/backend/lyr_nodemanagers.h"
#include "render/frontend/lyr_graphicsrenderer_p.h"
#include "render/geometry/lyr_geometryloadcomponent_p.h"
#include "render/geometry/lyr_geometryresourcestore_p.h"
#include "rendering/lyr_light.h"

namespace LYR {

namespace {

constexpr int kPickFilterPriority = 1024;
// Bits that MarkDirty collects and RenderBinJobs tests. kDirtyAll has the low 24 bits set and so
// includes both 0x1 and 0x4.
constexpr unsigned kDirtyTransforms = 0x1;
constexpr unsigned kDirtyGeometry = 0x4;
constexpr unsigned kDirtyAll = 0xFFFFFF;
constexpr float kOutlineThickness = 1.3f;
constexpr int kPixelCullingSize = 25;

} // namespace

// ---- Private part -------------------------------------------------------------------------

GraphicsRendererPrivate::GraphicsRendererPrivate(GraphicsRenderer* q) : m_q(q) {}

// Frees none of the raw pointers; the GraphicsRenderer destructor has deleted them by then.
GraphicsRendererPrivate::~GraphicsRendererPrivate() = default;

// Draws the container twice, first with front faces culled and then with back faces culled, so
// that the far side of a body is blended before its near side. Depth writes are off so that
// transparent faces do not hide one another. The final pop must restore the depth mask: glClear
// obeys it, and DoRender clears the depth buffer again before the temporary objects.
void GraphicsRendererPrivate::TransparentPass(RenderContainer& container)
{
    OpenGLContextInterface* context = OpenGLContextInterface::GetCurrentContext();
    OpenGLFunctionListInterface* f = context ? context->GetFunctionList() : nullptr;
    if (!f)
        return;
    ::glPushAttrib(GL_COLOR_BUFFER_BIT | GL_VIEWPORT_BIT | GL_STENCIL_BUFFER_BIT | GL_DEPTH_BUFFER_BIT |
                   GL_LIGHTING_BIT | GL_POLYGON_STIPPLE_BIT | GL_POLYGON_BIT | GL_LINE_BIT | GL_POINT_BIT);
    f->glEnable(GL_CULL_FACE);
    f->glCullFace(GL_FRONT);
    f->glDepthMask(GL_FALSE);
    container.DoRender(RenderContainer::kOrdinaryList, ModeTransparent, m_pViewport); // back faces
    f->glCullFace(GL_BACK);
    container.DoRender(RenderContainer::kOrdinaryList, ModeTransparent, m_pViewport); // front faces
    ::glPopAttrib();
}

// Draws the texture over the whole viewport. With both matrices set to identity, the corners from
// -1 to 1 are the viewport's corners whatever the camera is. The program bound by the caller stays
// in effect, and the matrix mode is GL_MODELVIEW on return.
void GraphicsRendererPrivate::DrawTextureQuad(unsigned texture)
{
    ::glPushAttrib(GL_TEXTURE_BIT | GL_ENABLE_BIT | GL_LIGHTING_BIT);
    ::glEnable(GL_TEXTURE_2D);
    ::glDisable(GL_LIGHTING);
    ::glDisable(GL_DEPTH_TEST);
    ::glEnable(GL_ALPHA_TEST);
    ::glEnable(GL_BLEND);
    ::glBindTexture(GL_TEXTURE_2D, texture);
    ::glMatrixMode(GL_PROJECTION);
    ::glPushMatrix();
    ::glLoadIdentity();
    ::glMatrixMode(GL_MODELVIEW);
    ::glPushMatrix();
    ::glLoadIdentity();
    ::glColor4f(1.0f, 1.0f, 1.0f, 1.0f);
    ::glBegin(GL_QUADS);
    ::glTexCoord2f(0.0f, 0.0f);
    ::glVertex3f(-1.0f, -1.0f, 0.0f);
    ::glTexCoord2f(0.0f, 1.0f);
    ::glVertex3f(-1.0f, 1.0f, 0.0f);
    ::glTexCoord2f(1.0f, 1.0f);
    ::glVertex3f(1.0f, 1.0f, 0.0f);
    ::glTexCoord2f(1.0f, 0.0f);
    ::glVertex3f(1.0f, -1.0f, 0.0f);
    ::glEnd();
    ::glMatrixMode(GL_PROJECTION);
    ::glPopMatrix();
    ::glMatrixMode(GL_MODELVIEW);
    ::glPopMatrix();
    ::glPopAttrib();
}

// The member is set before anything is compiled, so a failed build is not tried again on each
// frame.
void GraphicsRendererPrivate::BuildOutlineProgram()
{
    // Built once; compile and link failures are reported by the shader classes, and the
    // program is bound whatever the outcome.
    m_pOutlineProgram = new OpenGLShaderProgram();
    const struct {
        OpenGLShader::ShaderType type;
        const char* path;
    } stages[] = {{OpenGLShader::VertexShader, ":/orvane/shaders/outline.vert"},
                  {OpenGLShader::FragmentShader, ":/orvane/shaders/outline.frag"}};
    for (const auto& stage : stages) {
        auto* shader = new OpenGLShader(stage.type, m_pOutlineProgram);
        ResourceStream stream(String(stage.path));
        shader->compileSourceFile(stream);
        m_pOutlineProgram->addShader(shader);
    }
    m_pOutlineProgram->link();
}

// Renders the scene in ModeOutline into an off-screen framebuffer, then draws that image to the
// screen through the outline program. Relies on MainPass having checked the context and its
// function list.
void GraphicsRendererPrivate::OutlineEffect()
{
    OpenGLContextInterface* context = OpenGLContextInterface::GetCurrentContext();
    OpenGLFunctionListInterface* f = context->GetFunctionList();
    int w = 0;
    int h = 0;
    m_pViewport->GetViewportSize(w, h);
    // Created on first use and resized only when the viewport differs: going from 800x600 to
    // 1024x768 calls Update once, and later frames reuse the result.
    if (!m_pOutlineFbo)
        m_pOutlineFbo = new OpenGLFramebufferObject(w, h, 0, true, true);
    else if (m_pOutlineFbo->GetWidth() != w || m_pOutlineFbo->GetHeight() != h)
        m_pOutlineFbo->Update(w, h);

    // Without a usable framebuffer the outline is given up and the scene is drawn directly.
    if (!m_pOutlineFbo->IsValid()) {
        m_renderContainer->DoRender(RenderContainer::kOrdinaryList, ModeHiddenLinesRemoved, m_pViewport);
        return;
    }
    m_pOutlineFbo->Bind();
    f->glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    f->glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    m_renderContainer->DoRender(RenderContainer::kOrdinaryList, ModeOutline, m_pViewport);
    // Released before its texture is drawn: sampling a texture that is still the render target
    // gives undefined results in OpenGL.
    m_pOutlineFbo->Release();

    if (!m_pOutlineProgram)
        BuildOutlineProgram();
    m_pOutlineProgram->bind();
    // The sampler reads texture unit 0, so that unit must be the active one when DrawTextureQuad
    // binds the texture.
    m_pOutlineProgram->setUniformValue("s_Data", 0);
    m_pOutlineProgram->setUniformValue("f_outlineThickness", kOutlineThickness);
    // The size of one pixel in texture coordinates: a viewport of 800x600 gives 0.00125 and about
    // 0.00167.
    m_pOutlineProgram->setUniformValue("v_invScreenSize", 1.0f / static_cast<float>(w),
                                       1.0f / static_cast<float>(h));
    DrawTextureQuad(m_pOutlineFbo->MakeTexture());
    m_pOutlineProgram->release();
}

// The outline goes first. Its quad is drawn with the depth test off, which also stops depth
// writes, so the ordinary pass that follows still meets the cleared depth buffer and draws over
// the quad.
void GraphicsRendererPrivate::MainPass(RenderMode passMode, bool selection)
{
    OpenGLContextInterface* context = OpenGLContextInterface::GetCurrentContext();
    if (!context || !context->GetFunctionList() || !context->GetExtraFunctionList())
        return;
    // The outline blackens edge pixels; an id image for picking must keep its ids.
    if (passMode == ModeHiddenLinesRemoved && !selection)
        OutlineEffect();
    m_renderContainer->DoRender(RenderContainer::kOrdinaryList, passMode, m_pViewport);
}

// ---- GraphicsRenderer ---------------------------------------------------------------------

GraphicsRenderer::GraphicsRenderer() : m_d(std::make_unique<GraphicsRendererPrivate>(this))
{
    GraphicsRendererPrivate& d = *m_d;
    d.m_pPickEventFilter = std::make_unique<PickEventFilter>();
    d.m_rayPickWork = std::make_shared<PickLimitingVolumeWork>(this);
    d.m_colorPickWork = std::make_shared<PickColorIdWork>(this);
    d.m_updateWorldTransformWork = std::make_shared<UpdateWorldTransformWork>();
    d.m_updateBoundingSizeWork = std::make_shared<UpdateBoundingSizeWork>();
    d.m_computeBoundingSizeWork = std::make_shared<ComputeBoundingSizeWork>();
    d.m_pOrientationMarker = new OrientationMarkerWidget(nullptr);
    // The scene may parent the marker into its tree, which then deletes it with the tree.
    GraphicsRendererPrivate* pd = &d;
    Object::Connect(d.m_pOrientationMarker, &Object::Destroyed, d.m_pOrientationMarker,
                    [pd] { pd->m_pOrientationMarker = nullptr; });
    d.m_pViewport = new Viewport();
    d.m_pMainLight = new Light(nullptr, Color(255, 255, 255, 255));
    d.m_pMainLight->SetObjectName(String("MainLight"));
    // IsRunning is true from construction on, even before Initialize.
    d.m_running.exchange(1);
    // World bounding sizes need both the world transforms and the local sizes, so this work waits
    // for the two that produce them.
    d.m_updateBoundingSizeWork->AddDependency(d.m_updateWorldTransformWork);
    d.m_updateBoundingSizeWork->AddDependency(d.m_computeBoundingSizeWork);
}

GraphicsRenderer::~GraphicsRenderer()
{
    GraphicsRendererPrivate& d = *m_d;
    // Cleared first so that a Render loop stops asking for frames.
    d.m_running.exchange(0);
    delete d.m_pViewport;
    d.m_pViewport = nullptr;
    delete d.m_pMainLight;
    d.m_pMainLight = nullptr;
    for (Light* light : d.m_extraLights)
        delete light;
    d.m_extraLights.clear();
    d.m_pPickEventFilter.reset();
    delete d.m_pOutlineFbo;
    d.m_pOutlineFbo = nullptr;
    delete d.m_pOutlineProgram;
    d.m_pOutlineProgram = nullptr;
    // Goes before the render container is released below, because the tool was built on a
    // reference to a container.
    delete d.m_pCuttingTool;
    d.m_pCuttingTool = nullptr;
    // If the scene tree has already deleted the marker, its Destroyed handler has set this pointer
    // to null and the delete does nothing.
    delete d.m_pOrientationMarker;
    d.m_pOrientationMarker = nullptr;
    d.m_renderContainer.reset();
    d.m_tempObjsContainer.reset();
}

NodeManagers* GraphicsRenderer::GetNodeManagers()
{
    return m_d->m_pNodeManagers;
}

// Null managers also clear the buffer store, after which RenderBinJobs creates no loads. The
// world-transform work gets no managers, only the root from SetSceneRoot.
void GraphicsRenderer::SetNodeManagers(NodeManagers* managers)
{
    GraphicsRendererPrivate& d = *m_d;
    d.m_pNodeManagers = managers;
    d.m_rayPickWork->SetNodeManagers(managers);
    d.m_colorPickWork->SetNodeManagers(managers);
    d.m_computeBoundingSizeWork->SetNodeManagers(managers);
    d.m_updateBoundingSizeWork->SetNodeManagers(managers);
    d.m_pBufferStore = managers ? managers->GetGeometryBufferManager() : nullptr;
}

ServiceLocator* GraphicsRenderer::GetServiceLocator()
{
    return m_d->m_pServiceLocator;
}

void GraphicsRenderer::SetServiceLocator(ServiceLocator* locator)
{
    m_d->m_pServiceLocator = locator;
}

std::int64_t GraphicsRenderer::GetTime()
{
    return m_d->m_time.load();
}

void GraphicsRenderer::SetTime(std::int64_t time)
{
    m_d->m_time.store(time);
}

bool GraphicsRenderer::IsRunning()
{
    return m_d->m_running.load() != 0;
}

// Must run with an OpenGL context current. The gate is opened as the last step, so that a thread
// waiting in SetSceneRoot goes on only after the viewport, the global flags and the main light are
// set up.
void GraphicsRenderer::Initialize()
{
    GraphicsRendererPrivate& d = *m_d;
    OpenGLContextInterface* pContext = OpenGLContextInterface::GetCurrentContext();
    OpenGLFunctionListInterface* pFunc = pContext ? pContext->GetFunctionList() : nullptr;
    LYR_ASSERT(pContext != nullptr && pFunc != nullptr);

    d.m_pViewport->InitOpenGl();
    GlobalFlags::Initialize();
    GlobalFlags::SetVertexBufferObject(true);
    GlobalFlags::SetPixelCulling(false);
    d.m_pViewport->SetPixelCullingSize(kPixelCullingSize);
    d.m_pOrientationMarker->SetViewport(d.m_pViewport);
    d.m_pMainLight->SetPosition(1.0f, 1.0f, 1.0f);
    d.m_pMainLight->SetObjectName(String("Master Light"));
    d.m_pMainLight->SetType(Light::DirectionalLight);
    // Rescales normals to unit length after the modelview transform; without it a scaled object
    // would be lit too brightly or too darkly.
    pFunc->glEnable(GL_NORMALIZE);
    pFunc->glEnable(GL_MULTISAMPLE);

    {
        // The flag changes under the mutex, so a waiter cannot miss it between its test and its
        // wait.
        std::lock_guard<std::mutex> lock(d.m_gateMutex);
        d.m_gateOpen = true;
    }
    d.m_gateChanged.notify_all();
}

// Ends the Render loop after the frame in progress and wakes a SetSceneRoot that still waits for
// the gate.
void GraphicsRenderer::Shutdown()
{
    GraphicsRendererPrivate& d = *m_d;
    d.m_running.exchange(0);
    {
        // Taken so that a waiter cannot miss the change between its test and its wait.
        std::lock_guard<std::mutex> lock(d.m_gateMutex);
    }
    d.m_gateChanged.notify_all();
}

void GraphicsRenderer::SimulationStopped()
{
    GraphicsRendererPrivate& d = *m_d;
    {
        std::lock_guard<std::mutex> lock(d.m_gateMutex);
        // The stop is remembered only while the gate is closed. It may come before SetSceneRoot
        // starts to wait, and the flag then ends that wait at once; with the gate open there is no
        // wait to end.
        if (!d.m_gateOpen)
            d.m_stopPending = true;
    }
    d.m_gateChanged.notify_all();
}

bool GraphicsRenderer::ShouldRender()
{
    return true;
}

void GraphicsRenderer::SkipNextFrame() {}

// Marks add up until the next RenderBinJobs: 0x1 followed by 0x4 leaves 0x5. The node is ignored,
// so a mark counts for the whole scene.
void GraphicsRenderer::MarkDirty(unsigned bits, InternalNode*)
{
    m_d->m_dirtyBits.fetch_or(bits);
}

unsigned GraphicsRenderer::GetDirtyBits()
{
    return m_d->m_dirtyBits.load();
}

// Turns the collected bits and the changed geometry buffers into the works of one tick. Bits 0x5
// give transforms, bounding update, local bounding sizes, the loads and the colour pick; bits 0x4
// give the same without the transforms; bits 0 leave only loads and the pick. The position in the
// list does not express what must wait for what; the dependencies do.
std::vector<std::shared_ptr<LyrixWork>> GraphicsRenderer::RenderBinJobs()
{
    GraphicsRendererPrivate& d = *m_d;
    std::vector<std::shared_ptr<LyrixWork>> loads;
    if (d.m_pBufferStore) {
        // Takes the changed keys out of the store; a key whose buffer no longer exists is skipped.
        for (const NodeKey key : d.m_pBufferStore->TakeDirtyKeys())
            if (InternalGeometryBuffer* twin = d.m_pBufferStore->Lookup(key))
                loads.push_back(std::make_shared<LoadBufferWork>(twin));
    }

    // The previous tick's loads are still alive here, so this drops every one of them.
    d.m_computeBoundingSizeWork->RemoveDependency(std::weak_ptr<LyrixWork>());
    // Local bounding sizes are computed from buffer data, so they wait for this tick's loads.
    for (const auto& load : loads)
        d.m_computeBoundingSizeWork->AddDependency(load);
    // Replaced only after the removal above, because this assignment lets go of the previous
    // loads. The new ones are kept until the next tick.
    d.m_lastLoads = loads;

    // Reads and clears in one atomic step, so that a mark set from now on counts for the next tick
    // and is not lost.
    const unsigned bits = d.m_dirtyBits.exchange(0);
    std::vector<std::shared_ptr<LyrixWork>> works;
    // At most three scene works and the colour pick, plus the loads.
    works.reserve(4 + loads.size());
    if (bits & kDirtyTransforms) {
        works.push_back(d.m_updateWorldTransformWork);
        works.push_back(d.m_updateBoundingSizeWork);
    }
    if (bits & kDirtyGeometry) {
        works.push_back(d.m_computeBoundingSizeWork);
        // New local spheres need new world ones; the update's dependency puts it after them.
        if (!(bits & kDirtyTransforms))
            works.push_back(d.m_updateBoundingSizeWork);
    }
    works.insert(works.end(), loads.begin(), loads.end());
    // The only drain of the pick filter's queue: without it every mouse event would stay.
    works.push_back(d.m_colorPickWork);
    return works;
}

// There is no frame graph here: the order of the passes is fixed in DoRender.
FrameGraphNodeImpl* GraphicsRenderer::GetFrameGraphRoot()
{
    return nullptr;
}

// Blocks the calling thread until the gate is open, a stop is pending or the renderer is shut
// down. It must not be called before Initialize on the thread that is to run Initialize, which
// would then wait for itself. If the gate is still closed after the wait, the works keep their
// previous root.
void GraphicsRenderer::SetSceneRoot(QBackendNodeFactory*, InternalEssence* pRoot)
{
    GraphicsRendererPrivate& d = *m_d;
    LYR_ASSERT(pRoot != nullptr);
    {
        std::unique_lock<std::mutex> lock(d.m_gateMutex);
        d.m_gateChanged.wait(lock, [&d] { return d.m_gateOpen || d.m_stopPending || d.m_running.load() == 0; });
        const bool open = d.m_gateOpen;
        // Used up by this call; otherwise the next call would return at once instead of waiting
        // for the gate.
        d.m_stopPending = false;
        if (!open)
            return; // stopped before the first paint: nothing to hand out
    }
    d.m_sceneRoot = pRoot;
    d.m_updateWorldTransformWork->SetRoot(pRoot);
    d.m_rayPickWork->SetRoot(pRoot);
    d.m_colorPickWork->SetRoot(pRoot);
    d.m_computeBoundingSizeWork->SetRoot(pRoot);
    // Makes the next RenderBinJobs list all three scene works, since nothing has been computed yet
    // for the new root.
    d.m_dirtyBits.fetch_or(kDirtyAll);
}

InternalEssence* GraphicsRenderer::GetSceneRoot()
{
    return nullptr;
}

void GraphicsRenderer::SetRenderSettings(RenderSettingsImpl* settings)
{
    m_d->m_pRenderSettings.store(settings);
}

RenderSettingsImpl* GraphicsRenderer::GetRenderSettings()
{
    return m_d->m_pRenderSettings.load();
}

AbstractFrameAdvanceService* GraphicsRenderer::GetFrameAdvanceService()
{
    return nullptr;
}

// The service is given a raw pointer to a filter that the destructor deletes, so the filter must
// be unregistered before the renderer goes.
void GraphicsRenderer::RegisterPickEventFilter(EventFilterService* service)
{
    if (service)
        service->RegisterEventFilter(m_d->m_pPickEventFilter.get(), kPickFilterPriority);
}

void GraphicsRenderer::UnregisterPickEventFilter(EventFilterService* service)
{
    if (service)
        service->UnregisterEventFilter(m_d->m_pPickEventFilter.get());
}

std::shared_ptr<LyrixWork> GraphicsRenderer::GetRayPickWork()
{
    return m_d->m_rayPickWork;
}

std::shared_ptr<LyrixWork> GraphicsRenderer::GetColorPickWork()
{
    return m_d->m_colorPickWork;
}

// Draws frame after frame without a pause on the calling thread, which needs the context current.
// The flag is tested between frames, so a shutdown never cuts one short.
void GraphicsRenderer::Render()
{
    while (m_d->m_running.load() > 0)
        DoRender();
}

// Draws one frame. Until a render container is set it returns before touching the context; without
// a current context it fails its assertion.
void GraphicsRenderer::DoRender()
{
    GraphicsRendererPrivate& d = *m_d;
    MutexLocker frameLock(&d.m_mutex); // assertions throw: the locker unlocks on every exit
    if (!d.m_renderContainer || !d.m_pViewport || !d.m_pMainLight)
        return;
    OpenGLContextInterface* pContext = OpenGLContextInterface::GetCurrentContext();
    LYR_ASSERT(pContext != nullptr);
    OpenGLFunctionListInterface* f = pContext->GetFunctionList();
    if (!f || !pContext->GetExtraFunctionList())
        return;

    // Read once, so the tests on it agree throughout the frame. A selection frame leaves out the
    // viewport's clear colour, lights, background, the scene's transparent pass and the marker,
    // which would otherwise mix other colours into the id image.
    const bool sel = GlobalFlags::IsSelectionMode();
    // Comes before the visibility update and the drawing, since both work with this viewport.
    FitClippingPlanes();
    d.m_renderContainer->UpdateObjectVisibleState(d.m_pViewport, nullptr);
    if (!sel)
        d.m_pViewport->ClearColor();
    f->glEnable(GL_MULTISAMPLE);
    f->glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    // OpenGL transforms a light position by the modelview matrix current at that moment, so the
    // matrix is reset before the lights are performed.
    pContext->oglLoadIdentity();
    if (!sel) {
        d.m_pMainLight->oglPerform();
        for (Light* light : d.m_extraLights)
            light->oglPerform();
        d.m_pViewport->OGLDrawBackground();
    }
    f->glEnable(GL_DEPTH_TEST);

    const RenderMode mode = d.m_renderMode.load();
    // Hidden edges turn ModeShadedWithEdges into ModeShaded for ordinary and temporary objects.
    // The selection list below is drawn with the unchanged mode and so is still asked for its
    // edges.
    RenderMode passMode = mode;
    if (!sel && mode == ModeShadedWithEdges && GlobalFlags::IsHideEdges())
        passMode = ModeShaded;

    d.MainPass(passMode, sel);
    if (!sel)
        d.TransparentPass(*d.m_renderContainer);

    if (d.m_renderContainer->GetSelectionCount() != 0) {
        d.m_renderContainer->DoRender(RenderContainer::kSelectionList, mode, d.m_pViewport);
        // Draws the selection a second time as a glow. GL_ALWAYS lets it show through objects in
        // front, and the blending adds to what is there: a source of 0.4 with alpha 0.5 over 0.3
        // gives 0.5.
        if (GlobalFlags::IsSelectionShader() && !sel) {
            ::glPushAttrib(GL_ENABLE_BIT | GL_DEPTH_BUFFER_BIT);
            ::glEnable(GL_CULL_FACE);
            ::glEnable(GL_BLEND);
            ::glDepthFunc(GL_ALWAYS);
            // Not part of the pushed groups: stays until the section planes set their own.
            ::glBlendFunc(GL_SRC_ALPHA, GL_ONE);
            d.m_renderContainer->DoRender(RenderContainer::kSelectionList, mode, d.m_pViewport);
            ::glPopAttrib();
        }
    }
    if (GlobalFlags::IsGlsLanguage())
        d.m_renderContainer->DoRenderShaderGroup(mode, d.m_pViewport);

    // Creates the tool on the first frame that has a container.
    if (CuttingTool* tool = GetCuttingTool()) {
        // Outlines the size of the scene: the corner triad's box is only for the depth range.
        MbCube planesBox = d.m_renderContainer->GetBoundingBox(false);
        if (d.m_tempObjsContainer)
            planesBox |= d.m_tempObjsContainer->GetBoundingBox(false);
        tool->RenderPlanes(planesBox);
    }

    // Clearing only the depth puts the temporary objects in front of the finished scene whatever
    // their distance, while they still hide one another correctly.
    if (d.m_tempObjsContainer && !d.m_tempObjsContainer->IsEmpty()) {
        f->glClear(GL_DEPTH_BUFFER_BIT);
        d.m_tempObjsContainer->DoRender(RenderContainer::kOrdinaryList, passMode, d.m_pViewport);
        d.TransparentPass(*d.m_tempObjsContainer);
    }
    // The pointer is tested on each frame because the marker can be deleted along with a scene
    // tree.
    if (!sel && d.m_pOrientationMarker && d.m_pOrientationMarker->IsVisible())
        d.m_pOrientationMarker->Render();
    // Switched off after the frame; OpenGL would otherwise keep a light enabled after its Light
    // object is destroyed.
    for (Light* light : d.m_extraLights)
        if (light->GetGlLightID() != Light::kNoLight) // a light beyond the limit was never on
            ::glDisable(light->GetGlLightID());
}

// Null until a render container is set, because the tool is built on one. Later calls return the
// same tool, which the renderer owns.
CuttingTool* GraphicsRenderer::GetCuttingTool()
{
    GraphicsRendererPrivate& d = *m_d;
    if (!d.m_pCuttingTool && d.m_renderContainer)
        d.m_pCuttingTool = new CuttingTool(*d.m_renderContainer);
    return d.m_pCuttingTool;
}

RenderMode GraphicsRenderer::GetRenderMode()
{
    return m_d->m_renderMode.load();
}

// DoRender loads the mode once per frame, so a change made during a frame shows in the next one.
void GraphicsRenderer::SetRenderMode(RenderMode mode)
{
    m_d->m_renderMode.store(mode);
}

OrientationMarkerWidget* GraphicsRenderer::GetOrientationMarker()
{
    return m_d->m_pOrientationMarker;
}

Viewport* GraphicsRenderer::GetViewport() const
{
    return m_d->m_pViewport;
}

Light* GraphicsRenderer::GetMainLight() const
{
    return m_d->m_pMainLight;
}

const std::list<Light*>& GraphicsRenderer::GetExtraLights() const
{
    return m_d->m_extraLights;
}

// The renderer keeps ownership: the caller must not delete the light but give it to
// DestroyExtraLight, or leave it to the destructor.
Light* GraphicsRenderer::CreateExtraLight()
{
    auto* light = new Light(nullptr, Color(255, 255, 255, 255));
    m_d->m_extraLights.push_back(light);
    return light;
}

// Deletes only a light found in the list; any other pointer, the main light and null included, is
// ignored. The return right after the deletion matters, since erase has invalidated the iterator.
void GraphicsRenderer::DestroyExtraLight(Light* light)
{
    auto& lights = m_d->m_extraLights;
    for (auto it = lights.begin(); it != lights.end(); ++it) {
        if (*it == light) {
            lights.erase(it);
            light->SetLightEnabled(false);
            delete light;
            return;
        }
    }
}

// Reaches the main light and the extra lights that exist now; one created later does not take over
// the setting.
void GraphicsRenderer::SetDoubleSidedLighting(bool on)
{
    m_d->m_pMainLight->SetDoubleSided(on);
    for (Light* light : m_d->m_extraLights)
        light->SetDoubleSided(on);
}

// Links the container to the renderer's own viewport. A null container is accepted and makes
// DoRender return without drawing.
void GraphicsRenderer::SetRenderContainer(std::shared_ptr<RenderContainer> container)
{
    m_d->m_renderContainer = std::move(container);
    if (m_d->m_renderContainer)
        m_d->m_renderContainer->SetViewport(m_d->m_pViewport);
}

void GraphicsRenderer::SetTempObjsContainer(std::shared_ptr<RenderContainer> container)
{
    m_d->m_tempObjsContainer = std::move(container);
    if (m_d->m_tempObjsContainer)
        m_d->m_tempObjsContainer->SetViewport(m_d->m_pViewport);
}

std::shared_ptr<RenderContainer> GraphicsRenderer::GetRenderContainer() const
{
    return m_d->m_renderContainer;
}

std::shared_ptr<RenderContainer> GraphicsRenderer::GetTempObjsContainer() const
{
    return m_d->m_tempObjsContainer;
}

std::list<MouseEvent> GraphicsRenderer::TakePickEvents()
{
    return m_d->m_pPickEventFilter->PendingEvents();
}

// Joins the boxes of the scene, the temporary objects and the marker, leaving out whichever is
// missing. The marker is included so that the depth range does not cut it off.
MbCube GraphicsRenderer::GetSceneBoundingBox() const
{
    const GraphicsRendererPrivate& d = *m_d;
    MbCube box;
    if (d.m_renderContainer)
        box |= d.m_renderContainer->GetBoundingBox(false);
    if (d.m_tempObjsContainer)
        box |= d.m_tempObjsContainer->GetBoundingBox(false);
    if (d.m_pOrientationMarker)
        box |= d.m_pOrientationMarker->GetBoundingBox();
    return box;
}

void GraphicsRenderer::FitClippingPlanes()
{
    const MbCube box = GetSceneBoundingBox();
    // With an empty box the clipping planes keep their previous distances.
    if (!box.IsEmpty())
        m_d->m_pViewport->SetDistanceClippingPlane(box);
}

// Writes the same pointer as SetNodeManagers, so the later of the two calls decides which store
// RenderBinJobs reads.
void GraphicsRenderer::SetGeometryBufferStore(GeometryResourceStore<InternalGeometryBuffer>* store)
{
    m_d->m_pBufferStore = store;
}

std::shared_ptr<LyrixWork> GraphicsRenderer::GetUpdateWorldTransformWork() const
{
    return m_d->m_updateWorldTransformWork;
}

std::shared_ptr<LyrixWork> GraphicsRenderer::GetUpdateBoundingSizeWork() const
{
    return m_d->m_updateBoundingSizeWork;
}

std::shared_ptr<LyrixWork> GraphicsRenderer::GetComputeBoundingSizeWork() const
{
    return m_d->m_computeBoundingSizeWork;
}

} // namespace LYR
