#pragma once

// Internal to lyrix and its tests: the GPU driver blacklist reader. A list is a JSON document of
// entries; each entry describes a set of adapters and names features ("disable_desktopgl", ...)
// that apply to them. The reader only collects the names; the OpenGL chooser gives them meaning.

#include "corelib/global/lyr_versionnumber.h"
#include "corelib/json/lyr_jsonobject.h"
#include "corelib/lyr_export.h"
#include "corelib/lyr_string.h"

#include <cstdint>
#include <iosfwd>
#include <set>

namespace LYR {

class JsonDocument;

// The identity of one graphics adapter, as the OpenGL chooser reads it from Direct3D 9.
struct LYR_API GpuInfo {
    std::uint32_t vendorId = 0;  // 0 when not reported
    std::uint32_t deviceId = 0;  // 0 when not reported
    VersionNumber driverVersion; // null when not reported
    String driverDescription;    // kept, not used in matching
    String glVendor;             // the chooser leaves it empty
};

LYR_API void PrintTo(const GpuInfo& gpu, std::ostream* os);

namespace OpenGLDriverBugList {

// Feature names without duplicates, in bytewise order.
using FeatureSet = std::set<String>;

// A comparison of a tested version (left) with the list's `number` (right).
struct LYR_API VersionTerm {
    enum Operator { NotEqual, LessThan, LessOrEqual, Equal, GreaterThan, GreaterOrEqual };

    VersionNumber number;
    Operator op = NotEqual;

    [[nodiscard]] bool IsNull() const noexcept { return number.IsNull(); }
    // False when the term or `version` is null.
    [[nodiscard]] bool Matches(const VersionNumber& version) const;

    // {"op": "<=", "value": "10.18.10.3277"}: "op" is one of "!=", "<", "<=", "=", ">", ">="
    // (exactly), anything else or nothing reads as "!="; a "value" that is missing, not a string
    // or not a number gives a null term, and so does a value that is not an object.
    [[nodiscard]] static VersionTerm FromJson(const JsonValue& value);
};

LYR_API void PrintTo(const VersionTerm& term, std::ostream* os);

// An operating-system name with a term on the host's kernel version. Null when `type` is empty.
struct LYR_API OsTypeTerm {
    String type;
    VersionTerm versionTerm;

    [[nodiscard]] bool IsNull() const noexcept { return type.IsEmpty(); }
    // The OS name must equal `type` and the kernel version satisfy a non-null `versionTerm`;
    // false for a null term, an empty OS name or a null kernel version. The release name decides
    // nothing: no key of the list supplies one to compare with.
    [[nodiscard]] bool Matches(const String& osName, const VersionNumber& kernelVersion,
                               const String& osRelease) const;

    // {"type": "win", "version": {...}}; a value that is not an object gives a null term.
    [[nodiscard]] static OsTypeTerm FromJson(const JsonValue& value);
};

// The host as the list sees it: always "win"; the kernel version read from the Windows version
// text; the release name ("xp", "vista", "7", "8", "8.1", "10", else empty).
[[nodiscard]] LYR_API String HostOsName();
[[nodiscard]] LYR_API VersionNumber HostKernelVersion();
[[nodiscard]] LYR_API String HostOsRelease();

// Whether one entry applies to the adapter on this host. Tests in order, the first failing one
// deciding: OS, exceptions (any matching exception excludes the entry), vendor ("vendor_id", or
// "gl_vendor" when that is no string), device (only for a non-zero device id), driver version
// (only for a non-null driver version).
[[nodiscard]] LYR_API bool Matches(const JsonObject& entry, const String& osName,
                                   const VersionNumber& kernelVersion, const String& osRelease, const GpuInfo& gpu);

// The three readers clear `result` and `errorMessage` first, and return true with `result` filled,
// or false with `errorMessage` set where there is something to say.
// - Document: false with "No entries read." when the root has no "entries" array.
// - Text: a text that is no JSON object or array fails lyr_Assert("0"), since the one caller
//   reads the compiled-in list and a broken one is a broken build.
// - File (a resource path such as ":/orvane/windows/openglblacklists/default.json"): false with
//   no message when it cannot be opened or is empty; a refused document's message is prefixed
//   with `Error reading "<file>": `.
LYR_API bool ReadGpuFeatures(const GpuInfo& gpu, const String& osName, const VersionNumber& kernelVersion,
                             const String& osRelease, const JsonDocument& document, FeatureSet& result,
                             String& errorMessage);
LYR_API bool ReadGpuFeatures(const GpuInfo& gpu, const String& osName, const VersionNumber& kernelVersion,
                             const String& osRelease, const CharArray& json, FeatureSet& result,
                             String& errorMessage);
LYR_API bool ReadGpuFeatures(const GpuInfo& gpu, const String& osName, const VersionNumber& kernelVersion,
                             const String& osRelease, const String& fileName, FeatureSet& result,
                             String& errorMessage);

// The features of every entry of the list `fileName` that applies to the adapter. A list that
// cannot be read fails lyr_Assert("0").
[[nodiscard]] LYR_API FeatureSet GpuFeatures(const GpuInfo& gpu, const String& osName,
                                             const VersionNumber& kernelVersion, const String& osRelease,
                                             const String& fileName);
// The same on this host (HostOsName, HostKernelVersion, HostOsRelease).
[[nodiscard]] LYR_API FeatureSet GpuFeatures(const GpuInfo& gpu, const String& fileName);

} // namespace OpenGLDriverBugList
} // namespace LYR
