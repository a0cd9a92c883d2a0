/*
 * Keeps a list of node keys rather than pointers for the objects a widget has placed in its
 * manager. Showing, indexing and removing all look the object up by key at the time of the call,
 * so one that has gone from the manager is skipped or comes back as null. The index of an object
 * is the order in which it was added.
 */
#include "interaction/widgets/lyr_widget.h"

#include "corelib/lyr_global.h"
#include "graphics/lyr_renderobject.h"
#include "viewer/lyr_eventhandler.h"

#include <stdexcept>

namespace LYR {

LYR_OBJECT_IMPL(Widget)

Widget::Widget(EventHandler* manager) : Node(NodeKey::GenerationKey(), String()), m_manager(manager) {}

Widget::~Widget() = default;

void Widget::SetWidgetManager(EventHandler* manager)
{
    // Stored first, because CreateViewObject3D adds its objects to the current manager.
    m_manager = manager;
    CreateViewObject3D();
}

EventHandler* Widget::GetWidgetManager() const
{
    return m_manager;
}

void Widget::SetVisible(bool visible)
{
    if (!m_manager)
        return;
    for (const NodeKey key : m_viewObjectKeys) {
        if (RenderObject* object = m_manager->GetViewObject3D(key))
            object->SetVisible(visible);
    }
    ResetViewObjectState();
}

void Widget::UpdateWidgetRep() {}

void Widget::AddViewObject3D(const RenderObject& object)
{
    LYR_ASSERT(m_manager);
    m_manager->AddViewObject3D(object, GetUniqueKey());
    m_viewObjectKeys.push_back(object.GetUniqueKey());
}

RenderObject* Widget::GetViewObject3D(int index) const
{
    if (index < 0 || static_cast<std::size_t>(index) >= m_viewObjectKeys.size())
        throw std::out_of_range("invalid vector<T> subscript");
    return m_manager ? m_manager->GetViewObject3D(m_viewObjectKeys[static_cast<std::size_t>(index)]) : nullptr;
}

void Widget::RemoveViewObject3D()
{
    if (!m_manager)
        return;
    for (const NodeKey key : m_viewObjectKeys)
        m_manager->RemoveViewObject3D(key);
    m_viewObjectKeys.clear();
}

} // namespace LYR
