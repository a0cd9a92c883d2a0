#pragma once

// The object-picker twins of one renderer: 65,536 slots behind handles, under a read-write
// lock, since the picking work looks them up on pool threads.

#include "render/geometry/lyr_geometryresourcestore_p.h"
#include "render/picking/lyr_internalobjectpicker.h"

namespace LYR {

class ObjectPickerManager final : public InternalNodeTable<InternalObjectPicker>
{};

} // namespace LYR
