// Every test program of core runs inside one QApplication, made before the first case. The
// user's codeset is UTF-8 whatever the calling environment says, so that narrow texts convert
// alike everywhere; cases that need another locale set it themselves.
#include <gtest/gtest.h>

#include <QApplication>

#include <cstdlib>
#include <memory>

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
            m_app = std::make_unique<QApplication>(m_argc, m_argv);
    }
    void TearDown() override { m_app.reset(); }

private:
    int m_argc = 1;
    char m_name[16] = "core_tests";
    char* m_argv[2] = {m_name, nullptr};
    std::unique_ptr<QApplication> m_app;
};

const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new QtApplicationEnvironment);

} // namespace
