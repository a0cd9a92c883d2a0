/*
 * Anchors the addition holders' interface with its one out-of-line virtual destructor.
 */
#include "vieweditor/gr_unitaddition.h"

IUnitAddition::~IUnitAddition() = default;
