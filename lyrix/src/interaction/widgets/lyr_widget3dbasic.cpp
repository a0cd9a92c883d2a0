/*
 * Holds the state shared by overlay widgets in a private part reached through lyr_d(): viewport,
 * visibility, current model and a map of owned render objects. SetModel swaps the model and builds
 * it at once, while AddObject and RemoveAllObjects manage the map, which the destructor empties.
 */
#include "interaction/widgets/lyr_widget3dbasic.h"

#include "corelib/lyr_global.h"
#include "graphics/lyr_renderobject.h"
#include "interaction/widgets/lyr_widget3dbasic_p.h"

namespace LYR {

LYR_OBJECT_IMPL(AbstractRenderModel)

AbstractRenderModel::AbstractRenderModel(Object* parent) : Object(parent) {}

AbstractRenderModel::~AbstractRenderModel() = default;

Widget3DBasicPrivate::Widget3DBasicPrivate() = default;
Widget3DBasicPrivate::~Widget3DBasicPrivate() = default;

void Widget3DBasicPrivate::SetViewport(Viewport* viewport)
{
    m_pViewport = viewport;
}

LYR_OBJECT_IMPL(Widget3DBasic)

Widget3DBasic::Widget3DBasic(Widget3DBasicPrivate& d, Node* parent) : Essence(d, parent) {}

Widget3DBasic::~Widget3DBasic()
{
    RemoveAllObjects();
}

void Widget3DBasic::SetModel(AbstractRenderModel* model)
{
    Widget3DBasicPrivate& d = lyr_d();
    if (!model) {
        Bugcheck::Warning("Widget3DBasic::SetModel: no model", __FILE__, __LINE__);
        return;
    }
    if (model == d.m_pModel)
        return;
    if (d.m_pModel)
        d.m_pModel->DeferredDelete();
    // Set before the build, so GetModel already returns the new model while BuildModel runs.
    d.m_pModel = model;
    model->BuildModel();
}

AbstractRenderModel* Widget3DBasic::GetModel() const
{
    return lyr_d().m_pModel;
}

bool Widget3DBasic::AddObject(RenderObject* object)
{
    if (!object)
        return false;
    // emplace leaves an existing entry alone, so a false result means that ownership was not
    // taken.
    return lyr_d().m_objects.emplace(object->GetUniqueKey(), object).second;
}

void Widget3DBasic::RemoveAllObjects()
{
    std::map<NodeKey, RenderObject*>& objects = lyr_d().m_objects;
    for (auto& entry : objects) {
        RenderObject* object = entry.second;
        // Cleared before the delete, so the map holds no dangling pointer while the object's
        // destructor runs.
        entry.second = nullptr;
        delete object;
    }
    objects.clear();
}

void Widget3DBasic::SetViewport(Viewport* viewport)
{
    // Goes through the virtual function of the private part, where derived widgets hook in their
    // reaction.
    lyr_d().SetViewport(viewport);
}

Viewport* Widget3DBasic::GetViewport() const
{
    return lyr_d().m_pViewport;
}

void Widget3DBasic::SetVisible(bool visible)
{
    lyr_d().m_visible = visible;
}

bool Widget3DBasic::IsVisible() const
{
    return lyr_d().m_visible;
}

Widget3DBasicPrivate& Widget3DBasic::lyr_d()
{
    return static_cast<Widget3DBasicPrivate&>(Essence::lyr_d());
}

const Widget3DBasicPrivate& Widget3DBasic::lyr_d() const
{
    return static_cast<const Widget3DBasicPrivate&>(Essence::lyr_d());
}

} // namespace LYR
