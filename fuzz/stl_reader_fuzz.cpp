// Feeds arbitrary bytes to the STL reader, as a buffer and as a file, ASCII and binary alike (the
// reader tells them apart). Checks that storage is reserved only in step with the facets read,
// whatever count a binary header claims, and that a success holds facets.
#include "occ/exchange_tree.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <sys/mman.h>
#include <unistd.h>

namespace {

using namespace zyn::detail;

class CheckingSink : public FacetSink
{
public:
    void BeginSolid(const std::string&) override
    {
        m_facets = 0;
        ++m_solids;
    }
    void Reserve(std::size_t facets) override
    {
        // A reservation may run ahead of the facets read by one bounded step at most.
        if (facets > 2 * m_facets + (std::size_t(1) << 16))
            __builtin_trap();
    }
    void Facet(const float[3], const float[9]) override
    {
        ++m_facets;
        ++m_total;
    }
    std::size_t m_facets = 0;
    std::size_t m_total = 0;
    int m_solids = 0;
};

void Check(const XReadResult& r, const CheckingSink& sink)
{
    if ((r.code == cnv_Success || r.code == cnv_NotAllConverted) && sink.m_total == 0)
        __builtin_trap();
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // Small enough that a hostile count is refused before anything is stored.
    ::setenv("ZYN_IMPORT_MEMORY_LIMIT_MB", "64", 1);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const char* bytes = reinterpret_cast<const char*>(data);
    ProgressHooks hooks;
    {
        CheckingSink sink;
        Check(ReadStl(nullptr, bytes, size, hooks, sink), sink);
    }
    // The same bytes as a file, through an anonymous one that needs no clean-up.
    const int fd = static_cast<int>(::memfd_create("stl-fuzz", MFD_CLOEXEC));
    if (fd < 0)
        return 0;
    if (::write(fd, data, size) == static_cast<ssize_t>(size)) {
        const std::string path = "/proc/self/fd/" + std::to_string(fd);
        CheckingSink sink;
        Check(ReadStl(&path, nullptr, 0, hooks, sink), sink);
    }
    ::close(fd);
    return 0;
}
