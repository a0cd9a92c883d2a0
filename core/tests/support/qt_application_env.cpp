// Every test program of core runs inside one QApplication, made before the first case. The
// user's codeset is UTF-8 whatever the calling environment says, so that narrow texts convert
// alike everywhere; cases that need another locale set it themselves.
#include <gtest/gtest.h>

#include <QApplication>

#include <cstdlib>

namespace {

class QtApplicationEnvironment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        unsetenv("LC_ALL");
        unsetenv("LANG");
        setenv("LC_CTYPE", "C.UTF-8", 1);
        if (!QCoreApplication::instance())
            s_app = new QApplication(s_argc, s_argv);
    }

    // The application lives until the process ends: Qt's off-screen platform leaks its screen
    // when the application is destroyed, and the leak checker would report Qt's leak as ours.
    static inline QApplication* s_app = nullptr;

private:
    // QApplication keeps a reference to them.
    static inline int s_argc = 1;
    static inline char s_name[16] = "core_tests";
    static inline char* s_argv[2] = {s_name, nullptr};
};

const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new QtApplicationEnvironment);

} // namespace

// Debian's Qt 5 is not built with ThreadSanitizer, and its mutexes (futexes under QMutex, and so
// QThread::wait and the posted-event queue) are invisible to it: every hand-over through them
// looks like a race. Reports whose stacks pass through QtCore are left out; races in code of our
// own between our own threads are still reported.
// Programs that drive OpenGL bring their own list (support/gl_suppressions.cpp).
#ifndef CORE_TESTS_GL_SUPPRESSIONS
extern "C" const char* __tsan_default_suppressions()
{
    return "race:libQt5Core.so.5\n";
}
#endif
