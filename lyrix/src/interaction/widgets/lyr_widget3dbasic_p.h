#pragma once

#include "corelib/nodes/lyr_essence_p.h"
#include "corelib/nodes/lyr_nodekey.h"
#include "interaction/widgets/lyr_widget3dbasic.h"

#include <map>

namespace LYR {

class LYR_API Widget3DBasicPrivate : public EssencePrivate
{
public:
    Widget3DBasicPrivate();
    ~Widget3DBasicPrivate() override;

    // Stores the pointer; derived private parts add their own reaction.
    virtual void SetViewport(Viewport* viewport);

    bool m_visible = true;
    Viewport* m_pViewport = nullptr;
    AbstractRenderModel* m_pModel = nullptr;
    std::map<NodeKey, RenderObject*> m_objects;
};

} // namespace LYR
