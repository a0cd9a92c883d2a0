#pragma once

// A holder that the addition manager tells about an object added to the document, called in the
// order of the kinds it is registered under.

class GrObject;

class IUnitAddition
{
public:
    enum WhatAdd : int {
        AddTreeItem = 0,      // the model tree's item
        AddRepresentation = 1, // the scene's representation of the object
        AddRedraw = 2,        // a repaint of the view
    };

    virtual ~IUnitAddition();
    virtual void addNode(IUnitAddition::WhatAdd kind, GrObject* object, GrObject* parent) = 0;
};
