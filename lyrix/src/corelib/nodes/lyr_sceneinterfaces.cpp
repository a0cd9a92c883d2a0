#include "corelib/nodes/lyr_sceneinterfaces.h"

namespace LYR {

// Out of line, so that each interface has one vtable and one type_info for every library.
WatcherInterface::~WatcherInterface() = default;
LockableWatcherInterface::~LockableWatcherInterface() = default;
AbsMessenger::~AbsMessenger() = default;
AbstractMaster::~AbstractMaster() = default;
WatchedInterface::~WatchedInterface() = default;
SceneWatcherInterface::~SceneWatcherInterface() = default;

} // namespace LYR
