/*
 * Anchors the deletion holders' interface with its one out-of-line virtual destructor.
 */
#include "vieweditor/gr_unitdeletion.h"

IUnitDeletion::~IUnitDeletion() = default;
