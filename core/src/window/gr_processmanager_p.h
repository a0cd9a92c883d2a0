#pragma once

// Where the tool starter finds the current view. The editor facade answers it once it exists;
// until then core's own code (and its tests) name the function.

namespace LYR {
class GraphicView;
}

namespace Plugins::detail {

using CurrentViewProvider = LYR::GraphicView* (*)();

// Null: no current view.
void setCurrentViewProvider(CurrentViewProvider provider);

} // namespace Plugins::detail
