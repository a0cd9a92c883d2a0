#pragma once

// A holder of graphic objects that the deletion manager asks to let objects go, called in the
// order of the kinds it is registered under.

#include <vector>

class GrObject;

class IUnitDeletion
{
public:
    enum WhatDelete : int {
        DeleteSceneSegments = 0, // the scene's segments
        DeleteDocumentItems = 1, // the document's kernel items
        DeleteTreeItems = 2,     // the model tree's items
    };

    virtual ~IUnitDeletion();
    virtual void deleteNodes(IUnitDeletion::WhatDelete kind, const std::vector<GrObject*>& objects) = 0;
    virtual void deleteAllNodes(IUnitDeletion::WhatDelete kind) = 0;
};
