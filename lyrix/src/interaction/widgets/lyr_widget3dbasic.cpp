#include "interaction/widgets/lyr_widget3dbasic.h"

#include "interaction/widgets/lyr_widget3dbasic_p.h"

namespace LYR {

Widget3DBasicPrivate::Widget3DBasicPrivate() = default;
Widget3DBasicPrivate::~Widget3DBasicPrivate() = default;

void Widget3DBasicPrivate::SetViewport(Viewport* viewport)
{
    m_pViewport = viewport;
}

LYR_OBJECT_IMPL(Widget3DBasic)

Widget3DBasic::Widget3DBasic(Widget3DBasicPrivate& d, Node* parent) : Essence(d, parent) {}

Widget3DBasic::~Widget3DBasic() = default;

void Widget3DBasic::SetViewport(Viewport* viewport)
{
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
