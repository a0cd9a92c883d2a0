// Which OpenGL commands a context offers, from the Khronos registry. GLX and EGL hand out a stub
// for any name, so wglGetProcAddress and eglGetProcAddress answer from this table instead.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <set>
#include <string>

namespace w32::detail {

struct GLNameEntry {
    const char* m_name;
    int m_desktop;            // first desktop version, major * 10 + minor; 0 for none
    int m_removedFromCore;    // version that removed it from the core profile; 0 for none
    int m_es;                 // first OpenGL ES 2+ version; 0 for none
    const char* m_extensions; // space-separated
};

extern const GLNameEntry kGLNames[];
extern const std::size_t kGLNameCount;

// What a context is: its API, version and profile, and the extensions it lists.
struct GLContextInfo {
    bool m_es = false;
    int m_version = 0; // major * 10 + minor
    bool m_core = false;
    std::set<std::string, std::less<>> m_extensions; // asked by std::string_view too
};

// A registry command as the name index holds it: the fields a lookup answers with sit in the slot
// itself, so that one lookup touches one slot.
struct GLNameSlot {
    std::uint64_t m_hash = 0;
    const GLNameEntry* m_entry = nullptr;
    const char* m_extensions = nullptr;
    std::uint16_t m_length = 0;
    std::int16_t m_desktop = 0;
    std::int16_t m_removedFromCore = 0;
    std::int16_t m_es = 0;
};

// The registry's entry of a command; null for a name the registry does not know.
[[nodiscard]] const GLNameSlot* findGLNameSlot(const char* name);
[[nodiscard]] const GLNameEntry* findGLName(const char* name);
// Whether a context of that kind offers the command.
[[nodiscard]] bool isGLCommandOffered(const char* name, const GLContextInfo& info);
[[nodiscard]] bool isGLCommandOffered(const GLNameEntry& entry, const GLContextInfo& info);
// A desktop 1.0 or 1.1 command: what "opengl32.dll" exports itself (and wglGetProcAddress refuses).
[[nodiscard]] bool isGLLegacyExport(const char* name);
[[nodiscard]] bool isGLLegacyExport(const GLNameEntry& entry);

// Reads the current context's version, profile and extensions through its own glGetString and
// glGetIntegerv (and glGetStringi from 3.0 on); `getStringi` may be null.
using GLGetStringFn = const unsigned char* (*)(unsigned);
using GLGetIntegervFn = void (*)(unsigned, int*);
using GLGetStringiFn = const unsigned char* (*)(unsigned, unsigned);
[[nodiscard]] GLContextInfo readCurrentGLContext(GLGetStringFn getString, GLGetIntegervFn getIntegerv,
                                                 GLGetStringiFn getStringi);

} // namespace w32::detail
