/*
 * Finds what lies under a pointer position by having the scene drawn in colours that stand for
 * identifiers and reading a small block of pixels back. Pick() enters pick mode through two
 * guards, takes the most frequent identifier, resolves it to a render object and lets
 * PrimitivePass() draw that object again to find the geometry and the primitive. BuildEvent()
 * turns such a result into an event with the segment path and the mathematical primitive. Without
 * a scene from SetGraphicsScene() or a current OpenGL context, Pick() gives no result unless the
 * override is set.
 */
#include "corelib/visual/lyr_objectpickselection.h"

#include "corelib/common/lyr_globalflags.h"
#include "corelib/lyr_global.h"
#include "corelib/nodes/lyr_scenesegment.h"
#include "corelib/services/lyr_eventfilterservice.h"
#include "corelib/services/lyr_servicelocator.h"
#include "corelib/visual/lyr_objectpickselection_p.h"
#include "corelib/visual/lyr_pickselectionevent.h"
#include "corelib/visual/lyr_pickselectioneventlistener.h"
#include "corelib/visual/lyr_renderselection.h"
#include "graphics/lyr_rendercontainer.h"
#include "graphics/lyr_renderobject.h"
#include "graphics/lyr_viewport.h"
#include "opengl/lyr_openglcontextinterface.h"
#include "opengl/lyr_openglextrafunctionlistinterface.h"
#include "opengl/lyr_openglfbo.h"
#include "opengl/lyr_openglfunctionlistinterface.h"
#include "render/frontend/lyr_graphicsscene.h"
#include "render/geometry/lyr_geometryrep.h"
#include "render/geometry/lyr_mathgeometry.h"
#include "rendering/lyr_scenecontent.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <utility>
#include <vector>

namespace LYR {

namespace {

// An identifier travels in the red, green and blue bytes of a pixel, so only the low 24 bits of a
// key can be compared with it.
constexpr unsigned kIdentifierMask = 0xFFFFFFu;
// Side of the square of view pixels a pick draws, centred on the pointer.
constexpr int kPickWindow = 16;

// Lower edge of a pixel block around a coordinate: 10 with margin 2 gives 8, so a block of four
// covers 8 to 11. Near the border the result is held at 0, which moves the block off centre
// instead of starting it outside the view: 1 with margin 2 gives 0, not -1.
int BlockCorner(double value, double margin)
{
    return std::max(0, static_cast<int>(std::trunc(value - margin)));
}

// Leaves pick mode on every path, so that a failing pass never leaves later frames in
// identifier colours or drawing into the selection framebuffer.
class PickModeGuard
{
public:
    PickModeGuard(RenderContainer* container, Viewport* viewport, RenderSelection* selection)
        : m_container(container), m_viewport(viewport), m_selection(selection)
    {
        if (m_container)
            m_container->SetLevelOfDetailEnabled(true, m_viewport);
        GlobalFlags::SetSelectionMode(true);
        // A failing frame leaves the framebuffer bound: the destructor of a guard that was never
        // made would not run.
        try {
            if (m_selection)
                m_selection->Begin();
        } catch (...) {
            Leave();
            throw;
        }
    }
    ~PickModeGuard() { Leave(); }
    // A copy would leave pick mode a second time, possibly while another pick is running.
    PickModeGuard(const PickModeGuard&) = delete;
    PickModeGuard& operator=(const PickModeGuard&) = delete;

private:
    void Leave() noexcept
    {
        // An exception that escaped from here would end the program, since the function is
        // noexcept and also runs from the destructor.
        try {
            // This also runs after a Begin() that threw, so End() is called only when both a
            // context and a framebuffer exist.
            if (m_selection && m_selection->GetContext() && m_selection->GetFramebuffer())
                m_selection->End();
        } catch (...) { // NOLINT(bugprone-empty-catch): the flags below must still be reset
        }
        GlobalFlags::SetSelectionMode(false);
        if (m_container)
            m_container->SetLevelOfDetailEnabled(false, m_viewport);
    }

    RenderContainer* m_container;
    Viewport* m_viewport;
    RenderSelection* m_selection;
};

// Restores the polygon offset and its switch, also when drawing throws: around the primitive
// pass (which sets its own offset) and around the whole pick (the scene's frame sets one too).
class PolygonOffsetGuard
{
public:
    // Reads the current state before changing anything. With pickOffset false it only saves, and
    // the destructor undoes whatever the code in its scope sets.
    PolygonOffsetGuard(OpenGLFunctionListInterface* func, bool pickOffset) : m_func(func)
    {
        m_func->glGetFloatv(GL_POLYGON_OFFSET_FACTOR, &m_factor);
        m_func->glGetFloatv(GL_POLYGON_OFFSET_UNITS, &m_units);
        m_enabled = m_func->glIsEnabled(GL_POLYGON_OFFSET_FILL) != GL_FALSE;
        if (pickOffset) {
            // A positive offset pushes filled polygons away from the viewer, so that lines and
            // points at the same depth win the depth test against the faces they lie on.
            m_func->glPolygonOffset(3.0f, 3.0f);
            m_func->glEnable(GL_POLYGON_OFFSET_FILL);
        }
    }
    ~PolygonOffsetGuard()
    {
        m_func->glPolygonOffset(m_factor, m_units);
        if (m_enabled)
            m_func->glEnable(GL_POLYGON_OFFSET_FILL);
        else
            m_func->glDisable(GL_POLYGON_OFFSET_FILL);
    }
    PolygonOffsetGuard(const PolygonOffsetGuard&) = delete;
    PolygonOffsetGuard& operator=(const PolygonOffsetGuard&) = delete;

private:
    OpenGLFunctionListInterface* m_func;
    GLfloat m_factor = 0.0f;
    GLfloat m_units = 0.0f;
    bool m_enabled = false;
};

} // namespace

// Counts each identifier in one walk over the pixels and keeps the leader as it goes. Background
// pixels do not vote, so a single coloured pixel beats fifteen empty ones, which lets thin lines
// be hit without exact aim.
unsigned lyr_PickDecideIdentifier(const unsigned char* rgba, std::size_t pixelCount)
{
    std::unordered_map<unsigned, std::size_t> slots;
    std::vector<unsigned> counts;
    unsigned best = 0;
    unsigned bestCount = 0;
    for (std::size_t i = 0; i < pixelCount; ++i) {
        const unsigned char* px = rgba + i * 4;
        // Red is the lowest byte: the pixel (1, 2, 0) gives 1 + 2 * 256 = 513.
        const unsigned id = unsigned(px[0]) | (unsigned(px[1]) << 8) | (unsigned(px[2]) << 16);
        if (id == 0)
            continue;
        // The slot number is the size of counts before the push below, so it is the index of the
        // counter that is about to be added. For an identifier already known, emplace changes
        // nothing and returns the existing slot.
        auto [it, added] = slots.emplace(id, counts.size());
        if (added)
            counts.push_back(0);
        const unsigned count = ++counts[it->second];
        // The strict comparison settles ties: in the order A, B, B, A the identifier B reaches two
        // first, and A drawing level later does not replace it.
        if (count > bestCount) {
            best = id;
            bestCount = count;
        }
    }
    return best;
}

LYR_OBJECT_IMPL(ObjectPickSelection)

ObjectPickSelection::ObjectPickSelection(Object* parent)
    : AbsLyrixComponent(*new ObjectPickSelectionPrivate, parent)
{
    // The listener is created together with the private part, before this object exists, so it can
    // learn its owner only here.
    lyr_d().m_listener->SetOwner(this);
}

ObjectPickSelection::~ObjectPickSelection() = default;

// Without a locator or a service nothing is registered, and the flag stays false so that
// OnUninstalled() has nothing to undo. The service gets a plain pointer; the private part goes on
// owning the listener.
void ObjectPickSelection::OnInstalled()
{
    ObjectPickSelectionPrivate& d = lyr_d();
    ServiceLocator* locator = GetServiceLocator();
    if (EventFilterService* service = locator ? locator->GetEventFilterService() : nullptr) {
        service->RegisterEventFilter(d.m_listener.get(), kEventFilterPriority);
        d.m_filterRegistered = true;
    }
}

void ObjectPickSelection::OnUninstalled()
{
    ObjectPickSelectionPrivate& d = lyr_d();
    ServiceLocator* locator = GetServiceLocator();
    if (d.m_filterRegistered && locator)
        locator->GetEventFilterService()->UnregisterEventFilter(d.m_listener.get());
    // Cleared even when there was no locator, so a repeated call does not unregister again.
    d.m_filterRegistered = false;
}

bool ObjectPickSelection::IsHoverEnabled() const
{
    return lyr_d().m_hoverEnabled;
}

void ObjectPickSelection::SetHoverEnabled(bool hoverEnabled)
{
    ObjectPickSelectionPrivate& d = lyr_d();
    if (d.m_hoverEnabled == hoverEnabled)
        return;
    // Stored before the signal goes out, so a slot that asks IsHoverEnabled() sees the new value,
    // and one that sets the same value again ends at the check above.
    d.m_hoverEnabled = hoverEnabled;
    HoverEnabledModified(hoverEnabled);
}

// Calling a signal method is what emits it. The member pointer handed to lyr_Emit names the
// signal, so it has to be the method's own.
void ObjectPickSelection::HoverEnabledModified(bool bHoverEnabled)
{
    lyr_Emit(&ObjectPickSelection::HoverEnabledModified, bHoverEnabled);
}

void ObjectPickSelection::ObjectPressed(std::shared_ptr<PickSelectionEvent> pPick)
{
    lyr_Emit(&ObjectPickSelection::ObjectPressed, pPick);
}

void ObjectPickSelection::ObjectHoverMove(std::shared_ptr<PickSelectionEvent> pPick)
{
    lyr_Emit(&ObjectPickSelection::ObjectHoverMove, pPick);
}

void ObjectPickSelection::ObjectReleased(std::shared_ptr<PickSelectionEvent> pPick)
{
    lyr_Emit(&ObjectPickSelection::ObjectReleased, pPick);
}

GraphicsScene* ObjectPickSelection::GetGraphicsScene() const
{
    return lyr_d().m_pGraphicsScene;
}

// The downcast holds because the constructor hands an ObjectPickSelectionPrivate to the base
// class.
ObjectPickSelectionPrivate& ObjectPickSelection::lyr_d()
{
    return static_cast<ObjectPickSelectionPrivate&>(AbsLyrixComponent::lyr_d());
}

const ObjectPickSelectionPrivate& ObjectPickSelection::lyr_d() const
{
    return static_cast<const ObjectPickSelectionPrivate&>(AbsLyrixComponent::lyr_d());
}

ObjectPickSelectionPrivate::ObjectPickSelectionPrivate()
    : m_listener(std::make_unique<PickSelectionEventListener>())
{
}

// Defined here because the header only declares the listener class, and destroying the unique_ptr
// needs the complete type.
ObjectPickSelectionPrivate::~ObjectPickSelectionPrivate() = default;

void ObjectPickSelectionPrivate::SetGraphicsScene(GraphicsScene* scene)
{
    LYR_ASSERT(m_pGraphicsScene == nullptr);
    m_pGraphicsScene = scene;
    // The selection target belongs to this scene, which is one reason why the binding must not
    // change later.
    m_selection = std::make_shared<RenderSelection>(scene);
}

// Takes the block in view pixels counted from the bottom left, whichever target is bound, and
// returns the most frequent identifier in it. A missing scene, context or function list gives 0,
// which callers cannot tell from background.
unsigned ObjectPickSelectionPrivate::ReadIdentifier(int left, int bottom, int width, int height) const
{
    if (!m_pGraphicsScene)
        return 0;
    Viewport* pViewport = m_pGraphicsScene->GetViewport();
    LYR_ASSERT(pViewport != nullptr);
    OpenGLContextInterface* context = OpenGLContextInterface::GetCurrentContext();
    OpenGLFunctionListInterface* func = context ? context->GetFunctionList() : nullptr;
    if (!func)
        return 0;
    // With the selection framebuffer bound, GL_BACK is not a valid read buffer (Mesa refuses it).
    OpenGLFramebufferObject* framebuffer = m_selection ? m_selection->GetFramebuffer() : nullptr;
    if (OpenGLExtraFunctionListInterface* extra = context->GetExtraFunctionList())
        extra->glReadBuffer(framebuffer ? GL_COLOR_ATTACHMENT0 : GL_BACK);
    // Pixels outside the framebuffer are not written and stay background.
    // The selection target may hold only a window of the view.
    if (framebuffer) {
        // Converts view pixels to pixels of the window: with the window starting at 2, view column
        // 8 is column 6 of the framebuffer.
        left -= m_selection->GetWindowLeft();
        bottom -= m_selection->GetWindowBottom();
    }
    std::vector<unsigned char> pixels(static_cast<std::size_t>(width) * height * 4, 0);
    // Rows of four-byte pixels are always a multiple of 4 long, so this alignment adds no padding
    // and the buffer size above is exact.
    func->glPixelStorei(GL_PACK_ALIGNMENT, 4);
    func->glReadPixels(left, bottom, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    return lyr_PickDecideIdentifier(pixels.data(), static_cast<std::size_t>(width) * height);
}

// Searches all objects of the scene's container, as the identifier is only part of a key. Zero is
// refused first, because it means background and would otherwise match a key whose low 24 bits are
// all zero.
RenderObject* ObjectPickSelectionPrivate::ResolveIdentifier(unsigned identifier) const
{
    if (identifier == 0 || !m_pGraphicsScene)
        return nullptr;
    SceneContent* content = m_pGraphicsScene->GetSceneContent();
    std::shared_ptr<RenderContainer> container = content ? content->GetContainer() : nullptr;
    if (!container)
        return nullptr;
    RenderObject* found = nullptr;
    // In key order: of two live keys with the same low bits the newer one wins.
    for (RenderObject* object : container->GetObjects())
        if (object && (object->GetUniqueKey().GetKey() & kIdentifierMask) == identifier)
            found = object;
    return found;
}

// Narrows a hit down in two draws: the first shows the object's geometries in identifier colours,
// the second the primitives of the geometry found. It must run inside pick mode with a bound
// scene. The outputs are reset at the start, so an early return reports -1 and 0, meaning nothing
// found.
void ObjectPickSelectionPrivate::PrimitivePass(RenderObject* object, int x, int y, int height, int& geometryIndex,
                                               unsigned& primitiveId) const
{
    geometryIndex = -1;
    primitiveId = 0;
    OpenGLContextInterface* context = OpenGLContextInterface::GetCurrentContext();
    OpenGLFunctionListInterface* func = context ? context->GetFunctionList() : nullptr;
    Viewport* pViewport = m_pGraphicsScene->GetViewport();
    LYR_ASSERT(pViewport != nullptr);
    if (!func)
        return;
    // Black reads back as identifier 0, the background; alpha is ignored when identifiers are
    // decoded.
    func->glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    func->glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    context->oglLoadIdentity();
    pViewport->glMultMatrixCamera();
    // Blending, lighting and texturing would each alter the drawn colour, and an altered colour is
    // a different identifier.
    func->glDisable(GL_BLEND);
    context->oglAllowLighting(false);
    func->glDisable(GL_TEXTURE_2D);
    object->OGLDrawBodySelectionMode();
    // With x = 10 the block covers columns 7 to 12. The y coordinate counts from the top while
    // OpenGL counts rows from the bottom, hence the subtraction from the height.
    const int left = BlockCorner(x, 3.0);
    const int bottom = BlockCorner(double(height) - y, 3.0);
    const unsigned geometryId = ReadIdentifier(left, bottom, 6, 6);
    if (geometryId == 0)
        return;
    // Without this clear, geometry identifiers left from the first draw would be counted as
    // primitive identifiers, and the old depth values could hide the new ones.
    func->glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    PolygonOffsetGuard offset(func, true);
    geometryIndex = static_cast<int>(object->OGLDrawPrimitiveSelectionMode(geometryId));
    primitiveId = ReadIdentifier(left, bottom, 6, 6);
}

// An empty optional means that no pick could be made, while a result with a null key means that
// the pick ran and hit nothing. The override is asked first, so it works without a scene or a
// context.
std::optional<PickResult> ObjectPickSelectionPrivate::Pick(int x, int y)
{
    if (m_pickOverride)
        return m_pickOverride(x, y);
    if (!m_pGraphicsScene)
        return std::nullopt;
    OpenGLContextInterface* context = OpenGLContextInterface::GetCurrentContext();
    if (!context)
        return std::nullopt;
    OpenGLFunctionListInterface* func = context->GetFunctionList();
    LYR_ASSERT(func != nullptr);
    Viewport* pViewport = m_pGraphicsScene->GetViewport();
    LYR_ASSERT(pViewport != nullptr);
    SceneContent* content = m_pGraphicsScene->GetSceneContent();
    std::shared_ptr<RenderContainer> container = content ? content->GetContainer() : nullptr;
    int width = 0;
    int height = 0;
    pViewport->GetViewportSize(width, height);
    PickResult result;
    // A view without pixels has nothing under the cursor (and no framebuffer can be made).
    if (width <= 0 || height <= 0)
        return result;
    // Only the pixels around the pointer are drawn: enough for the largest block read below.
    if (m_selection)
        m_selection->SetWindow(int(std::trunc(x)) - kPickWindow / 2, int(std::trunc(double(height) - y)) - kPickWindow / 2,
                               kPickWindow, kPickWindow);
    {
        // Declared before the mode guard and therefore destroyed after it, so the offset is
        // restored once pick mode has been left, including anything changed on the way out.
        PolygonOffsetGuard offset(func, false);
        PickModeGuard guard(container.get(), pViewport, m_selection.get());
        // Nothing is drawn between the guard and this read, so the identifier colours must already
        // be in place when the guard's constructor returns.
        const unsigned identifier =
            ReadIdentifier(BlockCorner(x, 2.0), BlockCorner(double(height) - y, 2.0), 4, 4);
        if (RenderObject* object = ResolveIdentifier(identifier)) {
            result.essenceKey = object->GetUniqueKey();
            PrimitivePass(object, x, y, height, result.geometryIndex, result.primitiveId);
            const GeometryRep& rep = object->GetRepresentation();
            // The index is checked for -1 and against the count before use. If no geometry is
            // found there, the result keeps its index but its geometry key stays unset.
            if (result.geometryIndex != -1 && unsigned(result.geometryIndex) < rep.GetGeometryCount())
                if (WireframeGeometry* geometry = rep.GetGeomAt(unsigned(result.geometryIndex)))
                    result.geometryKey = geometry->GetUniqueKey();
        }
    }
    return result;
}

// Always returns an event and fills it as far as the scene allows: first the raw pick, flags and
// cursor, then the path, then the mathematical primitive. Each failed lookup returns what has been
// gathered so far.
std::shared_ptr<PickSelectionEvent> ObjectPickSelectionPrivate::BuildEvent(const PickResult& pick, unsigned flags,
                                                                           const IntPoint& pos) const
{
    auto event = std::make_shared<PickSelectionEvent>(pick.essenceKey, pick.geometryIndex, pick.geometryKey,
                                                      pick.primitiveId);
    event->SetFlags(flags);
    event->SetCursorPos(pos);
    if (!m_pGraphicsScene || pick.essenceKey.IsNull())
        return event;
    SceneContent* content = m_pGraphicsScene->GetSceneContent();
    if (!content)
        return event;
    SceneSegment* segment = content->GetSegment(pick.essenceKey);
    if (!segment)
        return event;
    std::vector<SimpleName> ids{static_cast<SimpleName>(segment->GetCustomKey().GetKey() & 0xFFFFFFFFull)};
    // Climbs from the hit segment and stops below the root, the segment without a parent. For
    // root, 10, 20 and a hit on 30 it collects 30, 20, 10, and the reversed walk below makes the
    // path 10, 20, 30.
    for (SceneSegment* current = segment; current->GetParentSegment() && current->GetParentSegment()->GetParentSegment();) {
        current = current->GetParentSegment();
        ids.push_back(static_cast<SimpleName>(current->GetCustomKey().GetKey() & 0xFFFFFFFFull));
    }
    MbPath path;
    for (auto it = ids.rbegin(); it != ids.rend(); ++it)
        path.Add(*it);
    event->SetMathPath(path);
    std::shared_ptr<RenderContainer> container = content->GetContainer();
    RenderObject* object = container ? container->GetObjectById(pick.essenceKey) : nullptr;
    if (!object || pick.geometryIndex < 0)
        return event;
    const GeometryRep& rep = object->GetRepresentation();
    if (unsigned(pick.geometryIndex) >= rep.GetGeometryCount())
        return event;
    auto* math = dynamic_cast<MathGeometry*>(rep.GetGeomAt(unsigned(pick.geometryIndex)));
    if (!math)
        return event;
    const MathGeometry::InfoPrimitive info = math->QueryMathByGeometry(pick.primitiveId);
    if (info.id == MathGeometry::InfoPrimitive::kNoPrimitive)
        return event;
    event->SetMathPrimitive(info.id);
    // Other kinds leave the event's object type as it was, since only 1 to 3 are converted to the
    // enumeration.
    if (info.kind >= 1 && info.kind <= 3)
        event->SetTypeObject(static_cast<PickSelectionEvent::TypeObject>(info.kind));
    return event;
}

} // namespace LYR
