// The choice of the OpenGL implementation: the request from application attributes and the
// environment, the supported set from the adapter, the desktop test and the built-in blacklist,
// and the per-adapter cache. The adapter probe and the desktop test are replaced by fakes.

#include "plugins/platforms/windows/lyr_windowsopenglanalyzer.h"
#include "plugins/platforms/windows/lyr_windowsopenglanalyzer_p.h"

#include "scoped_env.h"

#include "viewer/lyr_base_application.h"

#include <w32/libloader.h>
#include <w32/winuser.h>

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace {

using LYR::BaseApplication;
using LYR::GpuDescription;
using LYR::VersionNumber;
using LYR::WindowsOpenGLAnalyzer;
using lyr_test::EnvValue;
namespace detail = LYR::detail;

// Sets one application attribute for a scope.
class Attribute
{
public:
    Attribute(LYR::AppAttribute attribute, bool on) : m_attribute(attribute)
    {
        BaseApplication::SetAttribute(attribute, on);
    }
    ~Attribute() { BaseApplication::SetAttribute(m_attribute, false); }
    Attribute(const Attribute&) = delete;
    Attribute& operator=(const Attribute&) = delete;

private:
    LYR::AppAttribute m_attribute;
};

struct RequestCase {
    const char* name;
    bool es;
    bool desktop;
    bool software;
    const char* opengl;        // LYR_OPENGL, null: unset
    const char* anglePlatform; // LYR_ANGLE_PLATFORM, null: unset
    std::uint32_t request;
    std::uint32_t backend;
};

void PrintTo(const RequestCase& c, std::ostream* os)
{
    *os << c.name;
}

class RequestTest : public ::testing::TestWithParam<RequestCase>
{};

TEST_P(RequestTest, FollowsAttributesThenEnvironment)
{
    const RequestCase& c = GetParam();
    const Attribute es(LYR::AA_UseOpenGLES, c.es);
    const Attribute desktop(LYR::AA_UseDesktopOpenGL, c.desktop);
    const Attribute software(LYR::AA_UseSoftwareOpenGL, c.software);
    const EnvValue opengl("LYR_OPENGL", c.opengl);
    const EnvValue platform("LYR_ANGLE_PLATFORM", c.anglePlatform);

    EXPECT_EQ(WindowsOpenGLAnalyzer::RequestedRenderer(), c.request);
    EXPECT_EQ(WindowsOpenGLAnalyzer::RequestedAngleBackend(), c.backend);
}

// A named ANGLE back end is requested as plain ANGLE (16): every back end runs on the one EGL
// library, and the back end stays readable on its own.
INSTANTIATE_TEST_SUITE_P(
    Table, RequestTest,
    ::testing::Values(RequestCase{"Nothing", false, false, false, nullptr, nullptr, 0, 0},
                      RequestCase{"UpperCaseAngle", false, false, false, "ANGLE", nullptr, 0, 0},
                      RequestCase{"UnknownWord", false, false, false, "opengl", nullptr, 0, 0},
                      RequestCase{"EmptyValue", false, false, false, "", nullptr, 0, 0},
                      RequestCase{"Angle", false, false, false, "angle", nullptr, 16, 0},
                      RequestCase{"AngleD3d9", false, false, false, "angle", "d3d9", 16, 4},
                      RequestCase{"AngleWarp", false, false, false, "angle", "warp", 16, 8},
                      RequestCase{"AngleUpperCaseD3d11", false, false, false, "angle", "D3D11", 16, 0},
                      RequestCase{"Desktop", false, false, false, "desktop", nullptr, 1, 0},
                      RequestCase{"Software", false, false, false, "software", nullptr, 32, 0},
                      RequestCase{"PlatformAloneAsksNothing", false, false, false, nullptr, "d3d11", 0, 2},
                      RequestCase{"EsAttributeBeatsDesktopVariable", true, false, false, "desktop", nullptr, 16, 0},
                      RequestCase{"EsAttributeWithD3d11", true, false, false, nullptr, "d3d11", 16, 2},
                      RequestCase{"DesktopBeforeSoftwareAttribute", false, true, true, nullptr, nullptr, 1, 0},
                      RequestCase{"EsBeforeDesktopAttribute", true, true, false, nullptr, nullptr, 16, 0},
                      RequestCase{"SoftwareAttributeBeatsDesktopVariable", false, false, true, "desktop", nullptr,
                                  32, 0}),
    [](const ::testing::TestParamInfo<RequestCase>& info) { return std::string(info.param.name); });

// Fake probes for one test: the adapter given, a desktop test with a fixed answer that counts its
// runs. Every test uses an adapter of its own, since the cache lives as long as the process.
class Probes
{
public:
    Probes(GpuDescription gpu, bool desktop) : m_gpu(std::move(gpu)), m_desktop(desktop)
    {
        detail::OpenGLAnalyzerProbes probes;
        probes.detectGpu = [this] { return m_gpu; };
        probes.testDesktopOpenGL = [this] {
            ++m_desktopRuns;
            return m_desktop;
        };
        m_previous = detail::lyr_SetOpenGLAnalyzerProbes(std::move(probes));
    }
    ~Probes() { (void)detail::lyr_SetOpenGLAnalyzerProbes(std::move(m_previous)); }
    Probes(const Probes&) = delete;
    Probes& operator=(const Probes&) = delete;

    void SetDesktop(bool desktop) { m_desktop = desktop; }
    [[nodiscard]] int GetDesktopRuns() const { return m_desktopRuns; }

private:
    GpuDescription m_gpu;
    bool m_desktop;
    int m_desktopRuns = 0;
    detail::OpenGLAnalyzerProbes m_previous;
};

GpuDescription Gpu(std::uint32_t vendor, std::uint32_t device, const char* description,
                   VersionNumber driver = VersionNumber())
{
    GpuDescription gpu;
    gpu.vendorId = vendor;
    gpu.deviceId = device;
    gpu.driverVersion = std::move(driver);
    gpu.description = LYR::String(description);
    return gpu;
}

struct SupportedCase {
    const char* name;
    GpuDescription gpu;
    bool desktop;
    std::uint32_t expected;
};

void PrintTo(const SupportedCase& c, std::ostream* os)
{
    *os << c.name;
}

class SupportedTest : public ::testing::TestWithParam<SupportedCase>
{};

TEST_P(SupportedTest, AppliesTheBuiltInBlacklist)
{
    const SupportedCase& c = GetParam();
    const Probes probes(c.gpu, c.desktop);
    EXPECT_EQ(WindowsOpenGLAnalyzer::SupportedRenderers(), c.expected);
    EXPECT_EQ(probes.GetDesktopRuns(), 1);
}

// The description is part of the cache key, so each row names its own adapter.
INSTANTIATE_TEST_SUITE_P(
    Table, SupportedTest,
    ::testing::Values(
        SupportedCase{"UnlistedWithDesktop", Gpu(0x10DE, 0x1234, "row unlisted desktop"), true, 0x2F},
        SupportedCase{"UnlistedWithoutDesktop", Gpu(0x10DE, 0x1234, "row unlisted no desktop"), false, 0x2E},
        // "disable_desktopgl" and "disable_angle": software only.
        SupportedCase{"GmaThousandSoftwareOnly", Gpu(0x8086, 0x2992, "row gma 3000"), true, 0x20},
        SupportedCase{"Gma3150SoftwareOnly", Gpu(0x8086, 0xA011, "row gma 3150"), true, 0x20},
        // "disable_rotation" alone.
        SupportedCase{"HdFourThousandRotation", Gpu(0x8086, 0x0166, "row hd 4000"), true, 0x12F},
        // Vendor and device 0, as a failed probe reports them: WARP and software remain.
        SupportedCase{"FailedProbe", Gpu(0, 0, "row failed probe"), true, 0x28},
        SupportedCase{"OldHdDriver", Gpu(0x8086, 0x0A16, "row old hd driver", VersionNumber({10, 18, 10, 3277})),
                      true, 0x2E},
        SupportedCase{"NewHdDriver", Gpu(0x8086, 0x0A16, "row new hd driver", VersionNumber({10, 18, 10, 3278})),
                      true, 0x2F},
        SupportedCase{"FireProNoAngle", Gpu(0x1002, 0x6707, "row firepro"), true, 0x21}),
    [](const ::testing::TestParamInfo<SupportedCase>& info) { return std::string(info.param.name); });

TEST(SupportedSetTest, FeaturesActOnTheirOwnBits)
{
    using Set = LYR::OpenGLDriverBugList::FeatureSet;
    const auto set = [](bool desktop, Set features) { return detail::lyr_SupportedRendererSet(desktop, features); };
    EXPECT_EQ(set(true, {}), 0x2Fu);
    EXPECT_EQ(set(false, {}), 0x2Eu);
    // "disable_angle" clears the whole ANGLE mask; the single back-end features are not looked at.
    EXPECT_EQ(set(true, {"disable_d3d11", "disable_angle"}), 0x21u);
    EXPECT_EQ(set(true, {"disable_d3d11"}), 0x2Du);
    EXPECT_EQ(set(true, {"disable_d3d9"}), 0x2Bu);
    // Names compare exactly; unknown ones are ignored.
    EXPECT_EQ(set(true, {"Disable_DesktopGL", "disable_everything"}), 0x2Fu);
    EXPECT_EQ(set(false, {"disable_rotation"}), 0x12Eu);
}

TEST(SupportedSetTest, AngleSetFirstFixesBothAnswers)
{
    Probes probes(Gpu(0x10DE, 0x2000, "cache angle first"), true);
    EXPECT_EQ(WindowsOpenGLAnalyzer::SupportedAngleRenderers(), 0x2Eu);
    EXPECT_EQ(WindowsOpenGLAnalyzer::SupportedRenderers(), 0x2Eu);
    EXPECT_EQ(probes.GetDesktopRuns(), 0);
}

TEST(SupportedSetTest, SecondCallForTheSameAdapterRunsNoDesktopTest)
{
    Probes probes(Gpu(0x10DE, 0x2001, "cache desktop first"), true);
    EXPECT_EQ(WindowsOpenGLAnalyzer::SupportedRenderers(), 0x2Fu);
    probes.SetDesktop(false);
    EXPECT_EQ(WindowsOpenGLAnalyzer::SupportedRenderers(), 0x2Fu);
    EXPECT_EQ(WindowsOpenGLAnalyzer::SupportedAngleRenderers(), 0x2Fu);
    EXPECT_EQ(probes.GetDesktopRuns(), 1);
}

TEST(SupportedSetTest, AnotherAdapterGetsItsOwnEntry)
{
    {
        Probes probes(Gpu(0x10DE, 0x2002, "cache first adapter"), false);
        EXPECT_EQ(WindowsOpenGLAnalyzer::SupportedRenderers(), 0x2Eu);
    }
    Probes probes(Gpu(0x10DE, 0x2002, "cache second adapter"), true);
    EXPECT_EQ(WindowsOpenGLAnalyzer::SupportedRenderers(), 0x2Fu);
    EXPECT_EQ(probes.GetDesktopRuns(), 1);
}

TEST(DetectGpuTest, WithoutDirect3dTheAdapterIsEmpty)
{
    const GpuDescription gpu = WindowsOpenGLAnalyzer::DetectGpu();
    EXPECT_EQ(gpu.vendorId, 0u);
    EXPECT_EQ(gpu.deviceId, 0u);
    EXPECT_TRUE(gpu.driverVersion.IsNull());
    EXPECT_TRUE(gpu.description.IsEmpty());
}

// Without a display no pixel format can be set: the test fails and leaves no class behind.
TEST(DesktopTest, FailsWithoutADisplayAndCleansUp)
{
    EXPECT_FALSE(WindowsOpenGLAnalyzer::TestDesktopOpenGL());
    WNDCLASSW windowClass;
    EXPECT_FALSE(GetClassInfoW(GetModuleHandleW(nullptr), u"lyropengltest", &windowClass));
    EXPECT_FALSE(WindowsOpenGLAnalyzer::TestDesktopOpenGL());
}

} // namespace
