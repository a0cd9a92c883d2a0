// Feeds arbitrary bytes to the VRML reader: as given, and behind a VRML 2.0 header so that
// mutations reach the grammar. Inline files are not followed (the run stays off the file
// system); their urls go through the resolver instead. Limits are lowered so that each input
// runs in milliseconds, as the defaults allow far larger scenes.
#include "vrml/vrml_reader.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

namespace {

void Check(const zyn::detail::VrmlReadResult& r)
{
    const bool success = r.m_code == cnv_Success || r.m_code == cnv_NotAllConverted;
    // Items only with a success, a message with every other outcome.
    if (!success && !r.m_items.empty())
        __builtin_trap();
    if (r.m_code != cnv_Success && r.m_message.empty())
        __builtin_trap();
    if (r.m_code == cnv_Success && !r.m_message.empty() && r.m_message.compare(0, 5, "note:") != 0)
        __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    zyn::detail::VrmlReadOptions options;
    options.m_followInlines = false;
    options.m_limits.m_maxNodes = 1 << 16;
    options.m_limits.m_maxShapeVisits = 1 << 16;
    options.m_limits.m_maxShapes = 1 << 10;
    options.m_limits.m_maxTriangles = 1 << 18;
    options.m_limits.m_maxFileBytes = 1 << 24;
    options.m_limits.m_maxInflatedBytes = 1 << 24;
    options.m_limits.m_earClipBudget = 1 << 22;
    const char* text = reinterpret_cast<const char*>(data);
    Check(zyn::detail::ReadVrml(text, size, nullptr, options));

    static const char kHeader[] = "#VRML V2.0 utf8\n";
    if (size < 10 || std::memcmp(text, kHeader, 10) != 0) {
        std::string framed = kHeader;
        framed.append(text, size);
        Check(zyn::detail::ReadVrml(framed.data(), framed.size(), nullptr, options));
    }

    std::string path, why;
    if (size < 4096 && zyn::detail::VrmlResolveUrl(std::string(text, size), "/base", path, why) && path.empty())
        __builtin_trap();
    return 0;
}
