#pragma once

// Which OpenGL commands a context offers, from the Khronos registry's table that w32 keeps for its
// own wglGetProcAddress: GLX and EGL hand out a stub for any name, so the test contexts answer
// null for names their version and extensions lack.

#include <set>
#include <string>

namespace lyr_test {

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
