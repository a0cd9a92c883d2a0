// A server library whose register and unregister entry points do what the environment says:
// HOSTLINKPROBE_TEST_REGISTER and HOSTLINKPROBE_TEST_UNREGISTER are "ok" (S_OK), "fail" (the
// code in HOSTLINKPROBE_TEST_CODE, E_FAIL without it) or "throw". Built once with both entry
// points and once without each (OMIT_REGISTER, OMIT_UNREGISTER).
#include <cstdlib>
#include <cstring>
#include <stdexcept>

namespace {

int answer(const char* variable)
{
    const char* what = std::getenv(variable);
    if (what && std::strcmp(what, "throw") == 0)
        throw std::runtime_error("scripted failure");
    if (what && std::strcmp(what, "fail") == 0) {
        const char* code = std::getenv("HOSTLINKPROBE_TEST_CODE");
        return static_cast<int>(code ? std::strtoul(code, nullptr, 0) : 0x80004005u);
    }
    return 0;
}

} // namespace

#ifndef OMIT_REGISTER
extern "C" __attribute__((visibility("default"))) int DllRegisterServer()
{
    return answer("HOSTLINKPROBE_TEST_REGISTER");
}
#endif

#ifndef OMIT_UNREGISTER
extern "C" __attribute__((visibility("default"))) int DllUnregisterServer()
{
    return answer("HOSTLINKPROBE_TEST_UNREGISTER");
}
#endif
