#pragma once

// What Mesa gives for each context request, checked through whichever integration is installed
// (the test GLX/EGL one, or the Windows integration's WGL contexts): the reported format is what
// was obtained, not what was asked.

#include "gltest_platform.h"

#include "opengl/lyr_openglcontext.h"
#include "viewer/lyr_renderingareaformat.h"

#include <gtest/gtest.h>

namespace lyr_test {

struct FormatRequestCase {
    const char* m_name;
    LYR::RenderingAreaFormat m_request;
    int m_major;
    int m_minor;
    LYR::RenderingAreaFormat::OpenGLContextProfile m_profile;
    bool m_es;
};

inline LYR::RenderingAreaFormat
lyr_Request(int major, int minor, LYR::RenderingAreaFormat::OpenGLContextProfile profile, bool keepDeprecated)
{
    LYR::RenderingAreaFormat f;
    f.SetVersion(major, minor);
    f.SetProfile(profile);
    f.SetOption(LYR::RenderingAreaFormat::OptionDeprecatedFunctions, keepDeprecated);
    return f;
}

// `withES`: the integration also makes OpenGL ES contexts.
inline void lyr_ExpectFormatsMesaGives(bool withES)
{
    using F = LYR::RenderingAreaFormat;
    const FormatRequestCase cases[] = {
        {"2.1 gives 4.5 compatibility", lyr_Request(2, 1, F::ProfileNone, false), 4, 5, F::ProfileCompatibility,
         false},
        {"compatibility keeping the deprecated functions", lyr_Request(4, 5, F::ProfileCompatibility, true), 4, 5,
         F::ProfileCompatibility, false},
        {"compatibility without option 4 is forward-compatible, so core",
         lyr_Request(4, 5, F::ProfileCompatibility, false), 4, 5, F::ProfileCore, false},
        {"core", lyr_Request(3, 3, F::ProfileCore, false), 4, 5, F::ProfileCore, false},
        {"es", lyr_ESFormat(), 3, 2, F::ProfileNone, true},
    };
    for (const FormatRequestCase& c : cases) {
        if (c.m_es && !withES)
            continue;
        LYR::OpenGLContext context;
        context.SetFormat(c.m_request);
        ASSERT_TRUE(context.Create()) << c.m_name;
        const F obtained = context.GetFormat();
        EXPECT_EQ(obtained.GetMajorVersion(), c.m_major) << c.m_name;
        EXPECT_EQ(obtained.GetMinorVersion(), c.m_minor) << c.m_name;
        EXPECT_EQ(obtained.GetProfile(), c.m_profile) << c.m_name;
    }
}

} // namespace lyr_test
