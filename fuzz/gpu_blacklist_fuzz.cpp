// Feeds arbitrary bytes to the GPU driver blacklist reader as a list text, matched for a few
// adapters on a Windows host and on one whose kernel version is unreadable. A text that does not
// parse must stop with the reader's assertion (the one caller reads the compiled-in list, so that
// is a broken build); any other text must read without crash or hang when it has an "entries"
// array, and be refused with "No entries read." when it has none.
#include "opengl/lyr_opengl_p.h"

#include "corelib/json/lyr_jsondocument.h"
#include "corelib/kernel/lyr_exception.h"
#include "corelib/lyr_string.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace LYR::detail {

// The library's own bundles are not part of this program; the resource registry asks for them.
bool lyr_RegisterResourcesBlacklist()
{
    return false;
}
bool lyr_UnregisterResourcesBlacklist()
{
    return false;
}
bool lyr_RegisterResourcesShaders()
{
    return false;
}
bool lyr_UnregisterResourcesShaders()
{
    return false;
}
bool lyr_RegisterResourcesFonts()
{
    return false;
}
bool lyr_UnregisterResourcesFonts()
{
    return false;
}

} // namespace LYR::detail

namespace {

using namespace LYR;
namespace BugList = LYR::OpenGLDriverBugList;

void Require(bool condition)
{
    if (!condition)
        __builtin_trap();
}

GpuInfo Gpu(std::uint32_t vendor, std::uint32_t device, const char* driver, const char* glVendor)
{
    GpuInfo gpu;
    gpu.vendorId = vendor;
    gpu.deviceId = device;
    gpu.driverVersion = VersionNumber::FromString(driver);
    gpu.glVendor = glVendor;
    return gpu;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > (1u << 20))
        return 0;
    CharArray json(static_cast<unsigned>(size), '\0');
    if (size)
        std::memcpy(json.ptr(), data, size);

    static const GpuInfo gpus[] = {
        Gpu(0x8086, 0x0A16, "10.18.10.3277", ""),
        Gpu(0, 0, "", ""),
        Gpu(0x1002, 0x6707, "8.17.10", "ATI Technologies Inc."),
    };
    const VersionNumber kernels[] = {VersionNumber::FromString("10.0.19045"), VersionNumber()};

    const JsonDocument document = JsonDocument::FromJson(String(json.ptr(), static_cast<unsigned>(size)));
    const bool hasEntries = document.Object().Value("entries").GetType() == JsonValue::Array;
    for (const GpuInfo& gpu : gpus) {
        for (const VersionNumber& kernel : kernels) {
            BugList::FeatureSet result{"left over"};
            String error("left over");
            bool read = false;
            bool asserted = false;
            try {
                read = BugList::ReadGpuFeatures(gpu, "win", kernel, "10", json, result, error);
            } catch (const AssertionViolationException&) {
                asserted = true; // the expected outcome for a text that does not parse
            }
            Require(asserted == document.IsNull());
            if (asserted)
                continue;
            Require(read == hasEntries);
            Require(read ? error.IsEmpty() : (result.empty() && error == "No entries read."));
        }
    }
    return 0;
}
