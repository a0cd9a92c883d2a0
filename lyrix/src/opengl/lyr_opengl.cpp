/*
 * Works out which driver workarounds apply to a graphics adapter by testing it against a JSON list
 * of entries. GpuFeatures starts from a file name; the file reader loads the bytes, the text
 * reader parses them, and the document reader walks the entries, calls Matches on each and gathers
 * the feature names of those that apply. Matches relies on OsTypeTerm and VersionTerm for the
 * system and version tests and calls itself for exceptions. Nothing is kept between calls: the
 * host and adapter data travel as arguments, and results come back through the caller's set and
 * message.
 */
#include "opengl/lyr_opengl_p.h"

#include "corelib/global/lyr_windowsversion.h"
#include "corelib/io/lyr_resource.h"
#include "corelib/json/lyr_jsonarray.h"
#include "corelib/json/lyr_jsondocument.h"
#include "corelib/lyr_global.h"

#include <cstring>
#include <iterator>
#include <limits>
#include <ostream>
#include <vector>

namespace LYR {

// The ids print in hexadecimal, as the list writes them; std::dec then puts the stream back to
// decimal for whatever is printed next.
void PrintTo(const GpuInfo& gpu, std::ostream* os)
{
    *os << std::hex << "{vendor 0x" << gpu.vendorId << ", device 0x" << gpu.deviceId << std::dec << ", driver \""
        << gpu.driverVersion.ToString().c_str() << "\", description \"" << gpu.driverDescription.c_str()
        << "\", GL vendor \"" << gpu.glVendor.c_str() << "\"}";
}

namespace OpenGLDriverBugList {

namespace {

// The operator texts in the order of VersionTerm::Operator.
constexpr const char* kOperatorTexts[] = {"!=", "<", "<=", "=", ">", ">="};

// Hexadecimal after "0x", decimal otherwise; 0 when no digit starts the text. A value beyond 32
// bits stays beyond them, so it equals no id instead of wrapping onto one.
std::uint64_t ReadIdNumber(const String& text)
{
    const char* p = text.c_str();
    const char* const end = p + text.Length();
    unsigned base = 10;
    // At least one character must follow the prefix. A bare "0x" is read as decimal, stops at the
    // x and gives 0, and so does a text with a capital X.
    if (end - p > 2 && p[0] == '0' && p[1] == 'x') {
        base = 16;
        p += 2;
    }
    constexpr std::uint64_t kBeyond = std::uint64_t{1} << 32;
    std::uint64_t value = 0;
    for (; p < end; ++p) {
        unsigned digit;
        if (*p >= '0' && *p <= '9')
            digit = static_cast<unsigned>(*p - '0');
        else if (base == 16 && *p >= 'a' && *p <= 'f')
            digit = static_cast<unsigned>(*p - 'a' + 10);
        else if (base == 16 && *p >= 'A' && *p <= 'F')
            digit = static_cast<unsigned>(*p - 'A' + 10);
        else
            break;
        value = value * base + digit;
        // Checked after each digit, so value is below 2^32 before every multiplication and the
        // 64-bit arithmetic cannot overflow, however long the text is.
        if (value >= kBeyond)
            return kBeyond;
    }
    // Reading stops at the first character that is no digit of the base: "12ab" gives 12, while
    // "0x12ab" gives 4779.
    return value;
}

} // namespace

bool VersionTerm::Matches(const VersionNumber& version) const
{
    // Has to precede the switch: NotEqual could otherwise accept a version that is not known.
    if (number.IsNull() || version.IsNull())
        return false;
    // The tested version is the left operand, so c is negative when it is the lower one. Version
    // 10.18 against "<" 10.20 gives c < 0 and matches; swapping the arguments would reverse the
    // four ordering operators.
    const int c = VersionNumber::Compare(version, number);
    switch (op) {
    case NotEqual:
        return c != 0;
    case LessThan:
        return c < 0;
    case LessOrEqual:
        return c <= 0;
    case Equal:
        return c == 0;
    case GreaterThan:
        return c > 0;
    case GreaterOrEqual:
        return c >= 0;
    }
    return false;
}

VersionTerm VersionTerm::FromJson(const JsonValue& value)
{
    VersionTerm term;
    if (value.GetType() != JsonValue::Object)
        return term;
    const JsonObject object = value.ToObject();
    term.number = VersionNumber::FromString(object.Value("value").ToString());
    const String opText = object.Value("op").ToString();
    // The position in the table becomes the enum value: "<=" is found at index 2, which is
    // LessOrEqual. Table and enum must therefore change together. Without a hit, op keeps its
    // default NotEqual.
    for (int i = 0; i < static_cast<int>(std::size(kOperatorTexts)); ++i) {
        if (opText == kOperatorTexts[i]) {
            term.op = static_cast<Operator>(i);
            break;
        }
    }
    return term;
}

void PrintTo(const VersionTerm& term, std::ostream* os)
{
    *os << kOperatorTexts[term.op] << " \"" << term.number.ToString().c_str() << '"';
}

bool OsTypeTerm::Matches(const String& osName, const VersionNumber& kernelVersion, const String& osRelease) const
{
    (void)osRelease;
    if (type.IsEmpty() || osName.IsEmpty() || kernelVersion.IsNull() || type != osName)
        return false;
    // A null version term sets no condition, so {"type": "win"} alone accepts any known kernel
    // version.
    return versionTerm.IsNull() || versionTerm.Matches(kernelVersion);
}

OsTypeTerm OsTypeTerm::FromJson(const JsonValue& value)
{
    OsTypeTerm term;
    if (value.GetType() != JsonValue::Object)
        return term;
    const JsonObject object = value.ToObject();
    term.type = object.Value("type").ToString();
    term.versionTerm = VersionTerm::FromJson(object.Value("version"));
    return term;
}

String HostOsName()
{
    return "win";
}

VersionNumber HostKernelVersion()
{
    return VersionNumber::FromString(lyr_WindowsVersionString());
}

String HostOsRelease()
{
    switch (lyr_WindowsVersion()) {
    case kWinVersionXP:
    case kWinVersion2003:
        return "xp";
    case kWinVersionVista:
        return "vista";
    case kWinVersion7:
        return "7";
    case kWinVersion8:
        return "8";
    case kWinVersion8_1:
        return "8.1";
    case kWinVersion10:
        return "10";
    default:
        return String();
    }
}

bool Matches(const JsonObject& entry, const String& osName, const VersionNumber& kernelVersion,
             const String& osRelease, const GpuInfo& gpu)
{
    // An entry without a readable OS type yields a null term, which skips this test and leaves the
    // entry open to every system.
    const OsTypeTerm os = OsTypeTerm::FromJson(entry.Value("os"));
    if (!os.IsNull() && !os.Matches(osName, kernelVersion, osRelease))
        return false;

    // Depth is bounded by the JSON reader's nesting limit, and each object is visited once.
    const JsonValue exceptions = entry.Value("exceptions");
    // An exception is a full entry judged on its own keys, not on those of its parent, and may
    // hold exceptions itself. A key it lacks sets no condition, so an empty object excludes the
    // parent for every adapter.
    if (exceptions.GetType() == JsonValue::Array) {
        const JsonArray list = exceptions.ToArray();
        for (int i = 0; i < list.Size(); ++i) {
            if (Matches(list.At(i).ToObject(), osName, kernelVersion, osRelease, gpu))
                return false;
        }
    }

    // Unlike the device test, this one also runs for an unreported vendor: "0x8086" reads as
    // 32902, which differs from 0, so the entry is dropped.
    const JsonValue vendorId = entry.Value("vendor_id");
    if (vendorId.GetType() == JsonValue::StringV) {
        if (ReadIdNumber(vendorId.ToString()) != gpu.vendorId)
            return false;
    } else if (entry.Contains("gl_vendor")) {
        // A substring search: the text may stand anywhere in the adapter's vendor string.
        if (gpu.glVendor.Find(entry.Value("gl_vendor").ToString()) == String::NPOS)
            return false;
    }

    if (gpu.deviceId != 0) {
        const JsonValue deviceIds = entry.Value("device_id");
        // One equal id is enough. An entry without the array covers all devices, whereas an empty
        // array leaves found false and rejects every known device.
        if (deviceIds.GetType() == JsonValue::Array) {
            const JsonArray list = deviceIds.ToArray();
            bool found = false;
            for (int i = 0; i < list.Size() && !found; ++i)
                found = ReadIdNumber(list.At(i).ToString()) == gpu.deviceId;
            if (!found)
                return false;
        }
    }

    if (!gpu.driverVersion.IsNull()) {
        const JsonValue driver = entry.Value("driver_version");
        // Here a null term rejects the entry, since VersionTerm::Matches is false for it. In the
        // OS test a null version term is passed over instead.
        if (driver.GetType() == JsonValue::Object && !VersionTerm::FromJson(driver).Matches(gpu.driverVersion))
            return false;
    }
    return true;
}

bool ReadGpuFeatures(const GpuInfo& gpu, const String& osName, const VersionNumber& kernelVersion,
                     const String& osRelease, const JsonDocument& document, FeatureSet& result,
                     String& errorMessage)
{
    result.clear();
    errorMessage.Clear();
    const JsonValue entries = document.Object().Value("entries");
    if (entries.GetType() != JsonValue::Array) {
        errorMessage = "No entries read.";
        return false;
    }
    const JsonArray list = entries.ToArray();
    for (int i = 0; i < list.Size(); ++i) {
        const JsonValue entry = list.At(i);
        // A malformed entry is skipped, and the rest of the list still counts.
        if (entry.GetType() != JsonValue::Object)
            continue;
        const JsonObject object = entry.ToObject();
        if (!Matches(object, osName, kernelVersion, osRelease, gpu))
            continue;
        const JsonValue features = object.Value("features");
        if (features.GetType() != JsonValue::Array)
            continue;
        const JsonArray names = features.ToArray();
        // Features add up over all matching entries, and the set keeps one copy of a name that
        // several of them give. With no match the result is empty but the call still returns true.
        for (int f = 0; f < names.Size(); ++f)
            result.insert(names.At(f).ToString());
    }
    return true;
}

bool ReadGpuFeatures(const GpuInfo& gpu, const String& osName, const VersionNumber& kernelVersion,
                     const String& osRelease, const CharArray& json, FeatureSet& result, String& errorMessage)
{
    result.clear();
    errorMessage.Clear();
    const JsonDocument document = JsonDocument::FromJson(String(json.ptr(), static_cast<unsigned>(json.size())));
    if (document.IsNull())
        lyr_Assert("0", __FILE__, __LINE__);
    return ReadGpuFeatures(gpu, osName, kernelVersion, osRelease, document, result, errorMessage);
}

bool ReadGpuFeatures(const GpuInfo& gpu, const String& osName, const VersionNumber& kernelVersion,
                     const String& osRelease, const String& fileName, FeatureSet& result, String& errorMessage)
{
    result.clear();
    errorMessage.Clear();
    ResFileEngine file(fileName);
    if (!file.Open())
        return false;
    const std::int64_t size = file.GetSize();
    // The upper bound keeps the size well inside the unsigned length that CharArray takes below.
    if (size <= 0 || size >= std::numeric_limits<int>::max())
        return false;
    std::vector<char> bytes(static_cast<std::size_t>(size));
    std::int64_t read = 0;
    // A read may deliver less than asked for, so it repeats from where the last one ended. If 1000
    // bytes are expected and the reads return 600 and then 0, the first 600 go on as the text.
    while (read < size) {
        const std::int64_t n = file.Read(bytes.data() + read, size - read);
        if (n <= 0)
            break;
        read += n;
    }
    if (read == 0)
        return false;
    // The text ends at its first zero byte.
    const void* zero = std::memchr(bytes.data(), 0, static_cast<std::size_t>(read));
    // Only the bytes really read are searched: with 120 read and a zero at offset 100, the length
    // is 100.
    const std::size_t length = zero ? static_cast<std::size_t>(static_cast<const char*>(zero) - bytes.data())
                                    : static_cast<std::size_t>(read);
    if (length == 0)
        return false;
    CharArray json(static_cast<unsigned>(length), '\0');
    std::memcpy(json.ptr(), bytes.data(), length);

    // This call clears errorMessage and fills it anew, so the prefix is added to the document
    // reader's own message.
    if (!ReadGpuFeatures(gpu, osName, kernelVersion, osRelease, json, result, errorMessage)) {
        String message("Error reading \"");
        message.Append(fileName);
        message.Append("\": ");
        message.Append(errorMessage);
        errorMessage = message;
        return false;
    }
    return true;
}

FeatureSet GpuFeatures(const GpuInfo& gpu, const String& osName, const VersionNumber& kernelVersion,
                       const String& osRelease, const String& fileName)
{
    FeatureSet result;
    String errorMessage;
    // The String argument selects the file overload. Its message is not passed on; the caller only
    // meets the assertion.
    if (!ReadGpuFeatures(gpu, osName, kernelVersion, osRelease, fileName, result, errorMessage))
        lyr_Assert("0", __FILE__, __LINE__);
    return result;
}

FeatureSet GpuFeatures(const GpuInfo& gpu, const String& fileName)
{
    return GpuFeatures(gpu, HostOsName(), HostKernelVersion(), HostOsRelease(), fileName);
}

} // namespace OpenGLDriverBugList
} // namespace LYR
