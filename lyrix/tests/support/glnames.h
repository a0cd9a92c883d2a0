#pragma once

// Which OpenGL commands a context offers, from the Khronos registry: GLX and EGL hand out a stub
// for any name, so the test contexts answer null for names their version and extensions lack.

#include <cstddef>
#include <set>
#include <string>

namespace lyr_test {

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
    std::set<std::string> m_extensions;
};

// Whether a context of that kind offers the command.
[[nodiscard]] bool lyr_IsCommandOffered(const std::string& name, const GLContextInfo& info);

} // namespace lyr_test
