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

// How exactly a timer keeps its interval: precise, coarse, or to whole seconds.
enum TimerType {
    PreciseTimer = 0,
    CoarseTimer = 1,
    VeryCoarseTimer = 2,
};

} // namespace LYR
