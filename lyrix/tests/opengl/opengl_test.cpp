// The GPU driver blacklist: the built-in list as the library carries it, adapters matched against
// it, the rules of one entry, and lists that are missing, empty or broken.

#include "opengl/lyr_opengl_p.h"

#include "bundle_writer.h"
#include "corelib/global/lyr_windowsversion.h"
#include "corelib/io/lyr_resource.h"
#include "corelib/json/lyr_jsonarray.h"
#include "corelib/json/lyr_jsondocument.h"
#include "corelib/kernel/lyr_exception.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace {

using namespace LYR;
namespace BugList = LYR::OpenGLDriverBugList;

// The ":/" prefix marks a path into the registered resources rather than the disk, the same form
// the ListFiles cases use for their own bundle.
constexpr const char* kBuiltIn = ":/orvane/windows/openglblacklists/default.json";
// Windows 10 as the Win32 layer reports it.
const char* const kKernel = "10.0.19045";

// Keeps the set's own iteration order and does not sort, so callers must write their expected
// names in that order: "disable_angle" before "disable_desktopgl". Each name is copied with its
// length, so a zero byte inside a name would not cut it short.
std::vector<std::string> lyr_Names(const BugList::FeatureSet& features)
{
    std::vector<std::string> names;
    for (const String& name : features)
        names.emplace_back(name.c_str(), name.Length());
    return names;
}

// The defaults stand for an adapter that reports little: an empty driver text gives a null
// version, and an id of 0 means not reported. Both change how an entry is matched, because device
// lists and driver terms are tested against reported values only.
GpuInfo lyr_Gpu(std::uint32_t vendor, std::uint32_t device, const char* driver = "", const char* glVendor = "")
{
    GpuInfo gpu;
    gpu.vendorId = vendor;
    gpu.deviceId = device;
    gpu.driverVersion = VersionNumber::FromString(driver);
    gpu.glVendor = glVendor;
    return gpu;
}

// The condition text of the assertion `call` raises, after checking that it comes from the
// reader's own source; "no assertion" when it returns.
std::string lyr_AssertionOf(const std::function<void()>& call)
{
    // Another exception type is not caught here, so it leaves the helper and fails the calling
    // test instead of being taken for an assertion.
    try {
        call();
    } catch (const AssertionViolationException& e) {
        const std::string text(e.message().c_str(), e.message().Length());
        // The message has the form of the condition text followed by " in file" and the source
        // path. The check on the path keeps an assertion raised elsewhere, for example inside the
        // JSON classes, from passing as the one expected. EXPECT is used because ASSERT cannot
        // return from a function that yields a value.
        EXPECT_NE(text.find(" in file \"lyrix/src/opengl/lyr_opengl.cpp\""), std::string::npos) << text;
        // Without the marker, find gives npos and the whole message comes back, so a comparison
        // with "0" shows the full text when it fails.
        return text.substr(0, text.find(" in file"));
    }
    return "no assertion";
}

// The text form on a Windows 10 host.
bool lyr_ReadText(const std::string& text, const GpuInfo& gpu, BugList::FeatureSet& result, String& error,
                  const char* os = "win", const char* kernel = kKernel)
{
    // The argument type selects the overload: a CharArray is taken as the JSON text itself, while
    // ListFiles passes a String, which is taken as a path. The array is sized from the text and
    // then filled, so the bytes arrive unchanged whatever they are.
    CharArray json(static_cast<unsigned>(text.size()), '\0');
    std::copy(text.begin(), text.end(), json.ptr());
    return BugList::ReadGpuFeatures(gpu, os, VersionNumber::FromString(kernel), "10", json, result, error);
}

// A bundle of blacklist files, registered for the life of the object.
class ScopedLists
{
public:
    // The bundle is built in the initialiser list because the body already needs its tables.
    // Registration and removal are given the same version and the same three pointers, which is
    // how the destructor names what the constructor registered.
    explicit ScopedLists(const std::vector<bundler::Entry>& entries) : m_bundle(bundler::BuildBundle(entries))
    {
        // A failed registration is recorded and the test goes on, since the ASSERT macros cannot
        // be used in a constructor. The file cases that follow would then fail as well.
        EXPECT_TRUE(lyr_RegisterResourceData(1, m_bundle.m_tree.data(), m_bundle.m_names.data(),
                                             m_bundle.m_payload.data()));
    }
    // The destructor body runs before the members are destroyed, so the pointers into the bundle
    // are still valid during the removal.
    ~ScopedLists()
    {
        (void)lyr_UnregisterResourceData(1, m_bundle.m_tree.data(), m_bundle.m_names.data(),
                                         m_bundle.m_payload.data());
    }
    // A copy would carry tables at other addresses and would try to remove them in its own
    // destructor, although they had never been registered.
    ScopedLists(const ScopedLists&) = delete;
    ScopedLists& operator=(const ScopedLists&) = delete;

private:
    bundler::Bundle m_bundle;
};

// ---------------------------------------------------------------------------------------------
// The built-in list

struct BuiltInEntry {
    int m_id;
    const char* m_description;
    const char* m_vendor;
    // Device ids are kept as the texts of the list, in list order, so the comparison also covers
    // the spelling of the hex digits.
    std::vector<std::string> m_devices;
    const char* m_driverOp; // null: no "driver_version"
    // Read only when m_driverOp is set. It is null in the other rows, and a null pointer must not
    // reach the std::string comparison.
    const char* m_driverValue;
    std::vector<std::string> m_features;
};

// Checks the resource twice: first as raw bytes, for the byte-order mark and line ends that a
// parsed document no longer shows, then as JSON, field by field. A change to the built-in list has
// to be repeated in the table here.
TEST(GpuDriverBlacklist, BuiltInListIsTheLibrarysOwn)
{
    const Resource resource(kBuiltIn);
    ASSERT_TRUE(resource.IsValid());
    const std::string text(reinterpret_cast<const char*>(resource.GetData()),
                           static_cast<std::size_t>(resource.GetSize()));
    // compare returns 0 for equality, and the four bytes are the three of the mark plus the
    // opening brace. The brace is not a hex digit, so it ends the \xBF escape cleanly.
    EXPECT_EQ(text.compare(0, 4, "\xEF\xBB\xBF{"), 0) << "UTF-8 byte-order mark first";
    // The subtraction on the next line is unsigned. With fewer than two bytes it would wrap to a
    // huge position and substr would throw.
    ASSERT_GE(text.size(), 2u);
    EXPECT_EQ(text.substr(text.size() - 2), "\r\n");
    // Both directions are needed: an LF must follow a CR, and a CR must precede an LF. ASSERT
    // stops at the first bad byte, so a list with plain LF ends gives one failure rather than one
    // per line.
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\n') {
            // The test for i > 0 comes first so that an LF at byte 0 does not read in front of the
            // text.
            ASSERT_TRUE(i > 0 && text[i - 1] == '\r') << "bare LF at byte " << i;
        }
        if (text[i] == '\r') {
            ASSERT_TRUE(i + 1 < text.size() && text[i + 1] == '\n') << "bare CR at byte " << i;
        }
    }

    // The text goes in with its byte-order mark, so getting an object back also shows that the
    // mark does not stop the parser.
    const JsonDocument doc = JsonDocument::FromJson(String(text.data(), static_cast<unsigned>(text.size())));
    ASSERT_TRUE(doc.IsObject());
    const JsonObject root = doc.Object();
    EXPECT_EQ(std::string(root.Value("name").ToString().c_str()), "Lyrix built-in GPU driver blacklist");
    EXPECT_EQ(std::string(root.Value("version").ToString().c_str()), "5.6");
    // The three keys are name, version and entries; a further key at the top level fails here.
    EXPECT_EQ(root.Size(), 3);

    // Rows stand in the order of the list, because the loop below pairs them with the JSON entries
    // by index and not by id.
    const std::vector<BuiltInEntry> expected = {
        {1,
         "Desktop OpenGL is unreliable on some Intel HD laptops (BUG-43263)",
         "0x8086",
         {"0x0A16"},
         "<=",
         "10.18.10.3277",
         {"disable_desktopgl"}},
        {2,
         "Intel Q965/Q963 - GMA 3000 has insufficient support of opengl and directx",
         "0x8086",
         {"0x2992"},
         nullptr,
         nullptr,
         {"disable_desktopgl", "disable_angle"}},
        {3,
         "No OpenGL on Intel G33/G31 (BUG-47522)",
         "0x8086",
         {"0x29C2"},
         nullptr,
         nullptr,
         {"disable_desktopgl"}},
        {4,
         "Intel HD Graphics 3000 crashes when initializing the OpenGL driver (BUG-42240)",
         "0x8086",
         {"0x0102", "0x0106", "0x010A", "0x0112", "0x0116", "0x0122", "0x0126"},
         nullptr,
         nullptr,
         {"disable_desktopgl"}},
        {5,
         "Intel GMA 3150 (BUG-43243), Mobile Intel 945GM (BUG-47435) crash",
         "0x8086",
         {"0xA001", "0xA011", "0x27A0"},
         nullptr,
         nullptr,
         {"disable_desktopgl", "disable_angle"}},
        {6,
         "Intel(R) HD Graphics 4000 / 5500 cause crashes on orientation changes in fullscreen mode (BUG-49541)",
         "0x8086",
         {"0x0166", "0x1616"},
         nullptr,
         nullptr,
         {"disable_rotation"}},
        {7,
         "AMD FirePro V5900 driver causes crashes in Direct3D on Windows.",
         "0x1002",
         {"0x6707"},
         nullptr,
         nullptr,
         {"disable_angle"}},
        {8,
         "Standard VGA: Insufficent support for OpenGL, D3D9 and D3D11",
         "0x0000",
         {"0x0000"},
         nullptr,
         nullptr,
         {"disable_desktopgl", "disable_d3d11", "disable_d3d9"}},
    };
    const auto strings = [](const JsonValue& value) {
        std::vector<std::string> out;
        const JsonArray array = value.ToArray();
        for (int i = 0; i < array.Size(); ++i)
            out.emplace_back(array.At(i).ToString().c_str());
        return out;
    };
    const JsonArray entries = root.Value("entries").ToArray();
    // Must be an ASSERT: the loop runs over the JSON entries and indexes the expected rows, so a
    // longer list would read past the end of the table.
    ASSERT_EQ(entries.Size(), static_cast<int>(expected.size()));
    for (int i = 0; i < entries.Size(); ++i) {
        const BuiltInEntry& want = expected[static_cast<std::size_t>(i)];
        SCOPED_TRACE("entry " + std::to_string(want.m_id));
        const JsonObject entry = entries.At(i).ToObject();
        // The fallback of -1 is no id in the table, so an entry whose id cannot be read as a
        // number does not match by chance.
        EXPECT_EQ(entry.Value("id").ToDouble(-1), want.m_id);
        EXPECT_EQ(std::string(entry.Value("description").ToString().c_str()), want.m_description);
        EXPECT_EQ(std::string(entry.Value("vendor_id").ToString().c_str()), want.m_vendor);
        EXPECT_EQ(strings(entry.Value("device_id")), want.m_devices);
        EXPECT_EQ(strings(entry.Value("features")), want.m_features);
        const JsonObject os = entry.Value("os").ToObject();
        // One key means the type alone, so no built-in entry carries a kernel version term.
        EXPECT_EQ(os.Size(), 1);
        EXPECT_EQ(std::string(os.Value("type").ToString().c_str()), "win");
        // Compares presence in both directions: a term that has gone missing fails, and so does
        // one that appears in an entry listed without it.
        EXPECT_EQ(entry.Contains("driver_version"), want.m_driverOp != nullptr);
        if (want.m_driverOp) {
            const JsonObject driver = entry.Value("driver_version").ToObject();
            EXPECT_EQ(std::string(driver.Value("op").ToString().c_str()), want.m_driverOp);
            EXPECT_EQ(std::string(driver.Value("value").ToString().c_str()), want.m_driverValue);
        }
        // id, description, vendor_id, device_id, os, features: nothing else, no exceptions.
        EXPECT_EQ(entry.Size(), want.m_driverOp ? 7 : 6);
    }
}

// The last two members have defaults, so most rows describe a Windows 10 host and name just the
// adapter. The feature lists follow the order of the set, not the order in which the list file
// gives them.
struct AdapterCase {
    const char* m_name;
    GpuInfo m_gpu;
    std::vector<std::string> m_features;
    const char* m_os = "win";
    const char* m_kernel = kKernel;
};

TEST(GpuDriverBlacklist, AdaptersAgainstTheBuiltInList)
{
    // Device 0 skips the device lists, so Intel with no device matches entries 1 to 6 and gets the
    // union of their features. Driver 10.18.10.3278 takes entry 1 out, yet the result stays the
    // same because entry 2 also gives "disable_desktopgl". Vendor 0 is compared like any other id:
    // with device 0 it matches entry 8, but with device 0x0A16 it fails that entry's list of
    // "0x0000". An empty kernel text gives a null version, which fails the "os" condition.
    const std::vector<AdapterCase> cases = {
        {"Intel HD at the last bad driver", lyr_Gpu(0x8086, 0x0A16, "10.18.10.3277"), {"disable_desktopgl"}},
        {"Intel HD below it", lyr_Gpu(0x8086, 0x0A16, "9.17.10.4229"), {"disable_desktopgl"}},
        {"Intel HD with a fixed driver", lyr_Gpu(0x8086, 0x0A16, "10.18.10.3278"), {}},
        {"Intel HD, driver with a fifth segment", lyr_Gpu(0x8086, 0x0A16, "10.18.10.3277.1"), {}},
        {"Intel HD, three-segment driver is below", lyr_Gpu(0x8086, 0x0A16, "10.18.10"), {"disable_desktopgl"}},
        {"Intel HD, driver not reported", lyr_Gpu(0x8086, 0x0A16), {"disable_desktopgl"}},
        {"GMA 3000", lyr_Gpu(0x8086, 0x2992, "8.15.10.1"), {"disable_angle", "disable_desktopgl"}},
        {"G33", lyr_Gpu(0x8086, 0x29C2), {"disable_desktopgl"}},
        {"HD 3000, a device in the middle of the list", lyr_Gpu(0x8086, 0x010A), {"disable_desktopgl"}},
        {"945GM, the last device of its list", lyr_Gpu(0x8086, 0x27A0), {"disable_angle", "disable_desktopgl"}},
        {"HD 4000", lyr_Gpu(0x8086, 0x0166), {"disable_rotation"}},
        {"FirePro V5900", lyr_Gpu(0x1002, 0x6707, "15.201.1151.1008"), {"disable_angle"}},
        {"FirePro device on an Intel vendor id", lyr_Gpu(0x8086, 0x6707), {}},
        {"standard VGA (nothing reported)", lyr_Gpu(0, 0), {"disable_d3d11", "disable_d3d9", "disable_desktopgl"}},
        {"vendor 0 with a real device", lyr_Gpu(0, 0x0A16), {}},
        {"Intel, device not reported: entries 1 to 6",
         lyr_Gpu(0x8086, 0),
         {"disable_angle", "disable_desktopgl", "disable_rotation"}},
        {"Intel, no device, fixed driver: entry 1 drops out",
         lyr_Gpu(0x8086, 0, "10.18.10.3278"),
         {"disable_angle", "disable_desktopgl", "disable_rotation"}},
        {"an adapter the list does not name", lyr_Gpu(0x10DE, 0x1C82, "26.21.14.4120"), {}},
        {"kernel version unreadable", lyr_Gpu(0x8086, 0x2992), {}, "win", ""},
        {"another OS name", lyr_Gpu(0x8086, 0x2992), {}, "linux", kKernel},
    };
    for (const AdapterCase& c : cases) {
        SCOPED_TRACE(c.m_name);
        // This form returns the set directly and raises an assertion if the list cannot be read,
        // so an empty expected set means that nothing matched, not that reading failed.
        EXPECT_EQ(
            lyr_Names(BugList::GpuFeatures(c.m_gpu, c.m_os, VersionNumber::FromString(c.m_kernel), "10", kBuiltIn)),
            c.m_features);
    }
}

// Runs against the real machine, unlike the tests that pass in a fixed host, so it can expect only
// what holds on any Windows version.
TEST(GpuDriverBlacklist, ThisHostIsWindowsByItsVersionText)
{
    EXPECT_EQ(std::string(BugList::HostOsName().c_str()), "win");
    EXPECT_EQ(BugList::HostKernelVersion().ToString(),
              VersionNumber::FromString(lyr_WindowsVersionString()).ToString());
    // Two null versions would also have equal texts, so the comparison above proves something only
    // together with this check.
    EXPECT_FALSE(BugList::HostKernelVersion().IsNull());
    // The release name is compared on Windows 10 alone; other hosts skip this step.
    if (lyr_WindowsVersion() == kWinVersion10) {
        EXPECT_EQ(std::string(BugList::HostOsRelease().c_str()), "10");
    }

    // The short form sees this host as the full form does.
    const GpuInfo gma = lyr_Gpu(0x8086, 0x2992);
    EXPECT_EQ(lyr_Names(BugList::GpuFeatures(gma, kBuiltIn)),
              (std::vector<std::string>{"disable_angle", "disable_desktopgl"}));
}

// ---------------------------------------------------------------------------------------------
// Version terms

struct TermCase {
    const char* m_name;
    const char* m_term; // JSON value of the term
    const char* m_tested;
    bool m_holds;
};

TEST(GpuDriverBlacklist, VersionTermOperatorsAndValues)
{
    // Versions are compared segment by segment as numbers: in 10.18.9.99999 the third segment, 9
    // against 10, decides before 99999 is looked at. When one version is a prefix of the other,
    // the shorter is lower, so 1.2 is below 1.2.0 and not equal to it. An operator that is missing
    // or unknown acts as "!=". A term without a usable value holds for no version, even with "!=",
    // and a null tested version fails too.
    const TermCase cases[] = {
        {"<= equal", R"({"op": "<=", "value": "10.18.10.3277"})", "10.18.10.3277", true},
        {"<= above", R"({"op": "<=", "value": "10.18.10.3277"})", "10.18.10.3278", false},
        {"<= segment compared as a number", R"({"op": "<=", "value": "10.18.10.3277"})", "10.18.9.99999", true},
        {"< equal", R"({"op": "<", "value": "6.2"})", "6.2", false},
        {"< shorter is below", R"({"op": "<", "value": "1.2.0"})", "1.2", true},
        {"= equal", R"({"op": "=", "value": "1.2"})", "1.2", true},
        {"= longer differs", R"({"op": "=", "value": "1.2"})", "1.2.0", false},
        {"> above", R"({"op": ">", "value": "6.1"})", "10.0.19045", true},
        {"> equal", R"({"op": ">", "value": "6.1"})", "6.1", false},
        {">= equal", R"({"op": ">=", "value": "6.1"})", "6.1", true},
        {">= below", R"({"op": ">=", "value": "6.1"})", "6.0.6002", false},
        {"!= equal", R"({"op": "!=", "value": "2.0"})", "2.0", false},
        {"!= other", R"({"op": "!=", "value": "2.0"})", "2.1", true},
        {"op missing reads as !=", R"({"value": "2.0"})", "2.0", false},
        {"op missing reads as != (other)", R"({"value": "2.0"})", "3", true},
        {"=> is no operator", R"({"op": "=>", "value": "2.0"})", "2.0", false},
        {"=> is no operator (other)", R"({"op": "=>", "value": "2.0"})", "1.0", true},
        {"op with a blank", R"({"op": "<= ", "value": "2.0"})", "1.0", true},
        {"op not a text", R"({"op": 1, "value": "2.0"})", "2.0", false},
        {"value missing", R"({"op": "!="})", "1.0", false},
        {"value not a text", R"({"op": "!=", "value": 2})", "1.0", false},
        {"value not a number", R"({"op": "!=", "value": "v2.0"})", "1.0", false},
        {"value with a suffix", R"({"op": "=", "value": "2.0-beta"})", "2.0", true},
        {"not an object", R"("<= 2.0")", "1.0", false},
        {"tested version null", R"({"op": "!=", "value": "2.0"})", "", false},
    };
    for (const TermCase& c : cases) {
        SCOPED_TRACE(c.m_name);
        // The term is wrapped as a member because a bare text such as "<= 2.0" is not accepted as
        // a whole document.
        const std::string text = std::string("{\"t\": ") + c.m_term + "}";
        const JsonDocument doc = JsonDocument::FromJson(String(text.c_str()));
        // Guards the table itself: a row with a slip in its JSON would otherwise yield an unusable
        // term and could pass wherever false is expected.
        ASSERT_TRUE(doc.IsObject());
        const BugList::VersionTerm term = BugList::VersionTerm::FromJson(doc.Object().Value("t"));
        EXPECT_EQ(term.Matches(VersionNumber::FromString(c.m_tested)), c.m_holds) << ::testing::PrintToString(term);
    }
}

// ---------------------------------------------------------------------------------------------
// One entry

struct EntryCase {
    const char* m_name;
    // The closing brace must be the last character, since the test inserts the features just
    // before it.
    const char* m_entry; // JSON object; "features": ["hit"] is added
    GpuInfo m_gpu;
    bool m_matches;
    const char* m_os = "win";
    const char* m_kernel = kKernel;
};

// Each condition an entry names must hold, and one that is absent or of the wrong type mostly
// restricts nothing: a vendor_id number or a device_id text is ignored. There are exceptions to
// this. A gl_vendor that is empty or not a text never matches, and a driver term without a value
// fails the entry, whereas a kernel term without a value is dropped.
TEST(GpuDriverBlacklist, EntryRules)
{
    // The decimal forms used below are the same ids: 32902 is 0x8086 and 2582 is 0x0A16.
    const GpuInfo intelHd = lyr_Gpu(0x8086, 0x0A16, "10.18.10.3277");
    // Ids are read up to the first character that does not fit, so "0X8086" stops after its 0 and
    // equals vendor 0. The two oversized ids would give false hits if cut to 32 bits: 0x100008086
    // would become 0x8086, and 4294967296 would become 0. In the nested exception rows, device
    // 0x0A16 matches the inner exception, which cancels the outer one, so the entry applies;
    // device 0x0166 does not, so the outer one excludes it. The R"j( form is needed where the text
    // itself contains a parenthesis followed by a quote.
    const std::vector<EntryCase> cases = {
        {"no keys: every adapter", "{}", intelHd, true},
        {"no keys: nothing reported", "{}", lyr_Gpu(0, 0), true},

        // Numbers in texts.
        {"hex vendor", R"({"vendor_id": "0x8086"})", intelHd, true},
        {"hex vendor, other adapter", R"({"vendor_id": "0x8086"})", lyr_Gpu(0x8087, 0x0A16), false},
        {"lower-case hex", R"({"vendor_id": "0x10de"})", lyr_Gpu(0x10DE, 1), true},
        {"decimal vendor", R"({"vendor_id": "32902"})", intelHd, true},
        {"0X is no prefix: reads 0", R"({"vendor_id": "0X8086"})", intelHd, false},
        {"0X is no prefix: equals vendor 0", R"({"vendor_id": "0X8086"})", lyr_Gpu(0, 1), true},
        {"not a number reads 0", R"({"vendor_id": "intel"})", lyr_Gpu(0, 1), true},
        {"empty text reads 0", R"({"vendor_id": ""})", intelHd, false},
        {"trailing text is ignored", R"j({"vendor_id": "0x8086 (Intel)"})j", intelHd, true},
        {"largest 32-bit id", R"({"vendor_id": "0xFFFFFFFF"})", lyr_Gpu(0xFFFFFFFF, 1), true},
        {"beyond 32 bits does not wrap", R"({"vendor_id": "0x100008086"})", intelHd, false},
        {"beyond 32 bits, decimal", R"({"vendor_id": "4294967296"})", lyr_Gpu(0, 1), false},
        {"vendor number, not text: no restriction", R"({"vendor_id": 32902})", lyr_Gpu(0x1002, 1), true},

        // GL vendor, only without a text vendor_id.
        {"gl_vendor found", R"({"gl_vendor": "Intel"})", lyr_Gpu(1, 1, "", "Intel Open Source Technology Center"),
         true},
        {"gl_vendor is case-sensitive", R"({"gl_vendor": "Intel"})", lyr_Gpu(1, 1, "", "intel"), false},
        {"gl_vendor against an empty GL vendor", R"({"gl_vendor": "Intel"})", intelHd, false},
        {"gl_vendor empty never matches", R"({"gl_vendor": ""})", lyr_Gpu(1, 1, "", "Intel"), false},
        {"gl_vendor not a text never matches", R"({"gl_vendor": 1})", lyr_Gpu(1, 1, "", "1"), false},
        {"gl_vendor beside a vendor_id number", R"({"vendor_id": 1, "gl_vendor": "Mesa"})",
         lyr_Gpu(1, 1, "", "AMD"), false},
        {"gl_vendor ignored beside a vendor_id text", R"({"vendor_id": "0x8086", "gl_vendor": "Mesa"})", intelHd,
         true},

        // Devices, only for a reported device.
        {"device in the list", R"({"device_id": ["0x0166", "0x0A16"]})", intelHd, true},
        {"device not in the list", R"({"device_id": ["0x0166"]})", intelHd, false},
        {"empty device list", R"({"device_id": []})", intelHd, false},
        {"device 0 ignores the list", R"({"device_id": ["0x0166"]})", lyr_Gpu(0x8086, 0), true},
        {"device list not an array", R"({"device_id": "0x0166"})", intelHd, true},
        {"device element not a text reads 0", R"({"device_id": [2582]})", intelHd, false},

        // Driver version, only for a reported version.
        {"driver term holds", R"({"driver_version": {"op": "<", "value": "11"}})", intelHd, true},
        {"driver term fails", R"({"driver_version": {"op": ">", "value": "11"}})", intelHd, false},
        {"driver not reported", R"({"driver_version": {"op": ">", "value": "11"}})", lyr_Gpu(0x8086, 0x0A16), true},
        {"driver term not an object", R"({"driver_version": "11"})", intelHd, true},
        {"driver term without value", R"({"driver_version": {"op": "!="}})", intelHd, false},

        // Operating system.
        {"os win", R"({"os": {"type": "win"}})", intelHd, true},
        {"os type is exact", R"({"os": {"type": "Win"}})", intelHd, false},
        {"os on another host", R"({"os": {"type": "win"}})", intelHd, false, "linux"},
        {"os with kernel term", R"({"os": {"type": "win", "version": {"op": ">=", "value": "6.1"}}})", intelHd,
         true},
        {"os kernel term fails", R"({"os": {"type": "win", "version": {"op": "<", "value": "6.2"}}})", intelHd,
         false},
        {"os kernel term without value", R"({"os": {"type": "win", "version": {"op": ">"}}})", intelHd, true},
        {"os kernel unreadable", R"({"os": {"type": "win"}})", intelHd, false, "win", ""},
        {"no os, kernel unreadable", "{}", intelHd, true, "win", ""},
        {"os type empty: no restriction", R"({"os": {"type": ""}})", intelHd, true, "linux"},
        {"os type missing: no restriction", R"({"os": {"version": {"op": "=", "value": "1"}}})", intelHd, true},
        {"os not an object: no restriction", R"({"os": "win"})", intelHd, true, "linux"},
        {"os type not a text: no restriction", R"({"os": {"type": 7}})", intelHd, true},

        // Exceptions.
        {"exception matches", R"({"vendor_id": "0x8086", "exceptions": [{"device_id": ["0x0A16"]}]})", intelHd,
         false},
        {"exception does not match", R"({"vendor_id": "0x8086", "exceptions": [{"device_id": ["0x0166"]}]})",
         intelHd, true},
        {"second exception matches", R"({"exceptions": [{"vendor_id": "0x1002"}, {"vendor_id": "0x8086"}]})",
         intelHd, false},
        {"exception element not an object excludes always", R"({"exceptions": [1]})", intelHd, false},
        {"empty exception object excludes always", R"({"exceptions": [{}]})", lyr_Gpu(0, 0), false},
        {"exceptions not an array", R"({"exceptions": {"vendor_id": "0x8086"}})", intelHd, true},
        {"exception of an exception",
         R"({"exceptions": [{"vendor_id": "0x8086", "exceptions": [{"device_id": ["0x0A16"]}]}]})", intelHd, true},
        {"exception of an exception, other device",
         R"({"exceptions": [{"vendor_id": "0x8086", "exceptions": [{"device_id": ["0x0A16"]}]}]})",
         lyr_Gpu(0x8086, 0x0166), false},
        {"exception tested on the same host", R"({"exceptions": [{"os": {"type": "win"}}]})", intelHd, true,
         "linux"},
    };
    for (const EntryCase& c : cases) {
        SCOPED_TRACE(c.m_name);
        std::string entry = c.m_entry;
        // Puts the feature inside the outer object, with a comma unless the object is empty:
        // {"vendor_id": "0x8086"} becomes {"vendor_id": "0x8086", "features": ["hit"]}. Exceptions
        // carry no features of their own, so "hit" can come from the entry alone.
        entry.insert(entry.size() - 1, entry == "{}" ? R"("features": ["hit"])" : R"(, "features": ["hit"])");
        BugList::FeatureSet result;
        String error;
        // The return value says that the list was read, not that something matched, so it is true
        // for the rows that expect no match as well.
        ASSERT_TRUE(lyr_ReadText("{\"entries\": [" + entry + "]}", c.m_gpu, result, error, c.m_os, c.m_kernel));
        EXPECT_EQ(lyr_Names(result), c.m_matches ? std::vector<std::string>{"hit"} : std::vector<std::string>{})
            << ::testing::PrintToString(c.m_gpu);
    }
}

// ---------------------------------------------------------------------------------------------
// The document and its features

TEST(GpuDriverBlacklist, FeaturesOfAllMatchingEntriesOnceInBytewiseOrder)
{
    const std::string text = R"({"entries": [
        1, "entry", null, [{"features": ["in an array"]}],
        {"features": [1, "x", "b", "B", "\u00e9"]},
        {"vendor_id": "0x1002", "features": ["not this one"]},
        {"features": ["x", "a"]},
        {"features": "not an array"},
        {"features": {"0": "not an array"}},
        {}
    ]})";
    // Both outputs start with old content to show that the call replaces it and does not add to
    // it.
    BugList::FeatureSet result{"stale"};
    String error("stale");
    ASSERT_TRUE(lyr_ReadText(text, lyr_Gpu(0x8086, 0x0A16), result, error));
    // "x" is given by two entries and appears once. The order is that of unsigned bytes: the empty
    // text, B (0x42), a (0x61), b, x, then 0xC3, which would sort ahead of the letters if bytes
    // were compared as signed.
    EXPECT_EQ(lyr_Names(result), (std::vector<std::string>{"", "B", "a", "b", "x", "\xC3\xA9"}));
    EXPECT_TRUE(error.IsEmpty());
}

TEST(GpuDriverBlacklist, DocumentWithoutEntriesArray)
{
    // These parse as JSON but have no array under the exact key "entries" of a top-level object,
    // so they are reported through the return value and the error text, not by an assertion as
    // broken text is.
    const char* const texts[] = {
        "{}", R"({"entries": {}})", R"({"entries": "[]"})", R"({"Entries": []})", R"([{"entries": []}])",
    };
    for (const char* text : texts) {
        SCOPED_TRACE(text);
        BugList::FeatureSet result{"stale"};
        String error;
        EXPECT_FALSE(lyr_ReadText(text, lyr_Gpu(0, 0), result, error));
        EXPECT_EQ(std::string(error.c_str()), "No entries read.");
        EXPECT_TRUE(result.empty());
    }
    // An empty array still counts as a list that was read: the call returns true, finds no
    // features and clears the old error.
    BugList::FeatureSet result;
    String error("stale");
    EXPECT_TRUE(lyr_ReadText(R"({"entries": []})", lyr_Gpu(0, 0), result, error));
    EXPECT_TRUE(result.empty());
    EXPECT_TRUE(error.IsEmpty());
}

// Exceptions nest as deep as the JSON reader allows; each level inverts the one above it.
TEST(GpuDriverBlacklist, DeeplyNestedExceptions)
{
    // An exception here holds just an id, which restricts nothing, so the innermost one always
    // matches. Root, entries array and entry make three levels of nesting, and each exception adds
    // an array and an object: depth 510 gives 1023 levels and depth 511 gives 1025.
    const auto chain = [](int depth) {
        std::string text = R"({"entries": [{"features": ["hit"])";
        for (int i = 0; i < depth; ++i)
            text += R"(, "exceptions": [{"id": 0)";
        for (int i = 0; i < depth; ++i)
            text += "}]";
        return text + "}]}";
    };
    // The pair at the limit has one odd and one even depth, so both outcomes are checked there:
    // 509 suppresses the feature and 510 lets it through.
    for (const int depth : {0, 1, 2, 509, 510}) {
        SCOPED_TRACE(depth);
        BugList::FeatureSet result;
        String error;
        ASSERT_TRUE(lyr_ReadText(chain(depth), lyr_Gpu(0x8086, 0x0A16), result, error));
        EXPECT_EQ(result.size(), depth % 2 == 0 ? 1u : 0u);
    }
    // One level more is beyond the reader's nesting limit: a broken list.
    EXPECT_EQ(lyr_AssertionOf([&] {
                  BugList::FeatureSet result;
                  String error;
                  (void)lyr_ReadText(chain(511), lyr_Gpu(0, 0), result, error);
              }),
              "0");
}

// ---------------------------------------------------------------------------------------------
// Missing and broken lists

TEST(GpuDriverBlacklist, BrokenTextIsAnAssertion)
{
    // The texts "entries" and 42 are complete JSON values but neither object nor array, and they
    // are treated like text that does not parse. So is a good document with something after it.
    const char* const texts[] = {"", "not JSON", "{", R"("entries")", "42", "{\"entries\": []} trailing"};
    for (const char* text : texts) {
        SCOPED_TRACE(text);
        EXPECT_EQ(lyr_AssertionOf([&] {
                      BugList::FeatureSet result;
                      String error;
                      (void)lyr_ReadText(text, lyr_Gpu(0, 0), result, error);
                  }),
                  "0");
    }
}

TEST(GpuDriverBlacklist, ListFiles)
{
    // The single entry has no conditions, so "all" is reported for the adapter used here whenever
    // the file is read. The mark and CRLF ends follow the form of the built-in list.
    const std::string good = "\xEF\xBB\xBF{\r\n\"entries\": [{\"features\": [\"all\"]}]\r\n}\r\n";
    // The zero bytes are added through std::string(1, '\0') because a plain literal would be cut
    // at the zero. The garbage behind the zero would break the parse if it were read, so a good
    // result shows that reading stops there. The object must stay in scope for the whole test, as
    // the paths vanish with it.
    const ScopedLists lists({
        {"blacklist-test/good.json", good},
        {"blacklist-test/zero-inside.json", good + std::string(1, '\0') + "garbage"},
        {"blacklist-test/no-entries.json", "{\"name\": \"x\"}"},
        {"blacklist-test/empty.json", ""},
        {"blacklist-test/zero-first.json", std::string(1, '\0') + good},
        {"blacklist-test/broken.json", "{\"entries\": ["},
    });
    const GpuInfo gpu = lyr_Gpu(0x8086, 0x0A16);
    const VersionNumber kernel = VersionNumber::FromString(kKernel);

    struct FileCase {
        const char* m_name;
        const char* m_path;
        bool m_read;
        // The exact error text, which stays empty also for files that are refused before their
        // text is parsed. The file form puts the path in front of the message from the text form.
        const char* m_error;
    };
    // Files with no text before the first zero byte are refused with false, although the same
    // empty text given to the text form raises an assertion.
    const FileCase cases[] = {
        {"good", ":/blacklist-test/good.json", true, ""},
        {"text ends at a zero byte", ":/blacklist-test/zero-inside.json", true, ""},
        {"no entries", ":/blacklist-test/no-entries.json", false,
         "Error reading \":/blacklist-test/no-entries.json\": No entries read."},
        {"empty", ":/blacklist-test/empty.json", false, ""},
        {"zero byte first", ":/blacklist-test/zero-first.json", false, ""},
        {"missing", ":/blacklist-test/missing.json", false, ""},
        {"a folder", ":/blacklist-test", false, ""},
        {"a disk path", "/etc/hostname", false, ""},
    };
    for (const FileCase& c : cases) {
        SCOPED_TRACE(c.m_name);
        // Old content again, so a refused file must clear both outputs and not just leave them
        // alone.
        BugList::FeatureSet result{"stale"};
        String error("stale");
        EXPECT_EQ(BugList::ReadGpuFeatures(gpu, "win", kernel, "10", String(c.m_path), result, error), c.m_read);
        EXPECT_EQ(std::string(error.c_str()), c.m_error);
        EXPECT_EQ(lyr_Names(result), c.m_read ? std::vector<std::string>{"all"} : std::vector<std::string>{});

        // The full form takes what the file form gives, and stops on anything it refuses.
        if (c.m_read) {
            // The full form has no error output, so the two outcomes must be told apart in another
            // way: a set when the file form returns true, an assertion when it returns false.
            EXPECT_EQ(lyr_Names(BugList::GpuFeatures(gpu, "win", kernel, "10", c.m_path)),
                      std::vector<std::string>{"all"});
        } else {
            EXPECT_EQ(lyr_AssertionOf([&] { (void)BugList::GpuFeatures(gpu, "win", kernel, "10", c.m_path); }),
                      "0");
        }
    }
    // A file whose text does not parse stops in the text form already.
    EXPECT_EQ(lyr_AssertionOf([&] {
                  // Unlike the refused files in the table, this one does not come back with false,
                  // so the outputs are not examined.
                  BugList::FeatureSet result;
                  String error;
                  (void)BugList::ReadGpuFeatures(gpu, "win", kernel, "10", String(":/blacklist-test/broken.json"),
                                                 result, error);
              }),
              "0");
}

} // namespace
