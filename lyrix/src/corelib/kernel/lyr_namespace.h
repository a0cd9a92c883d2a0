#pragma once

// Enumerations shared by several parts of the library.

namespace LYR {

enum WindowState {
    WindowNormal = 0,
    WindowMinimized = 1,
    WindowMaximized = 2,
    WindowFullScreen = 4,
    WindowActive = 8,
};

} // namespace LYR
