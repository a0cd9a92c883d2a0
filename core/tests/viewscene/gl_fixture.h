#pragma once

// What core's OpenGL test cases share: a compatibility default format (depth 24, stencil 8,
// deprecated functions on, as the views ask for), the library's application on the GUI thread, and
// a wait that keeps Qt's loop (and with it the library's queue) turning.

#include "viewscene/gr_qtlyrixapplication.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSurfaceFormat>
#include <QTest>

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>

namespace core_gltest {

inline std::unique_ptr<LYR::QtLyrix::QtLyrixApplication>& LyrixApplication()
{
    static std::unique_ptr<LYR::QtLyrix::QtLyrixApplication> application;
    return application;
}

// Made once, before the first widget; the application lives until the environment's tear-down.
inline void EnsureSetUp()
{
    if (LyrixApplication())
        return;
    QSurfaceFormat format;
    format.setDepthBufferSize(24);
    format.setStencilBufferSize(8);
    format.setOption(QSurfaceFormat::DeprecatedFunctions);
    QSurfaceFormat::setDefaultFormat(format);
    // Qt owns the windows here; the library's own windows stay records.
    setenv("W32_WINDOW_SYSTEM", "headless", 0);
    LyrixApplication() = std::make_unique<LYR::QtLyrix::QtLyrixApplication>();
}

// Turns Qt's loop until `done` or the time is up; true when done.
inline bool WaitFor(const std::function<bool()>& done, int milliseconds = 10000)
{
    QElapsedTimer timer;
    timer.start();
    while (!done()) {
        if (timer.elapsed() > milliseconds)
            return false;
        QTest::qWait(10);
    }
    return true;
}

} // namespace core_gltest
