// STL import into triangle sets.
#include "import_limits.h"
#include "occ/exchange_tree.h"
#include "occ/temp_file.h"

#include <charconv>
#include <cmath>
#include <cstring>

namespace zyn::detail {

namespace {

// Reads STL from a file or a memory buffer and hands its triangles to a FacetSink. ReadStl settles
// whether the data is text or binary from its size and opening bytes, then ParseAsciiStl opens a
// solid for each named block, or ParseBinaryStl reads fixed-size records into a single solid. Both
// send facets through AddFacet, which settles the normal, and both look for cancellation and
// respect the import memory limit. Facets are delivered as they are read, so after an error or a
// cancellation the sink may already hold some of them.
const std::size_t kStlHeader = 84;
// Twelve 4-byte floats, the normal and three points, fill the first 48 bytes of a record; the last
// two are stepped over.
const std::size_t kStlFacet = 50;

float ReadFloatLE(const unsigned char* p)
{
    // Assembled byte by byte, so neither host byte order nor alignment matters: 00 00 80 3F gives
    // 0x3F800000, which is 1.0.
    std::uint32_t u = static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
                      (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24);
    float f;
    std::memcpy(&f, &u, 4);
    return f;
}

// Facets keep their own nodes: a merged node would smooth normals across hard edges.
void AddFacet(FacetSink& sink, const float n[3], const float v[9])
{
    float nn[3] = {n[0], n[1], n[2]};
    // Recompute the normal from the winding when the file's is missing or unusable.
    const float ux = v[3] - v[0], uy = v[4] - v[1], uz = v[5] - v[2];
    const float wx = v[6] - v[0], wy = v[7] - v[1], wz = v[8] - v[2];
    float cx = uy * wz - uz * wy, cy = uz * wx - ux * wz, cz = ux * wy - uy * wx;
    const float cl = std::sqrt(cx * cx + cy * cy + cz * cz);
    const float nl = std::sqrt(nn[0] * nn[0] + nn[1] * nn[1] + nn[2] * nn[2]);
    // A triangle with area takes its normal from the winding, whatever the file says: (0,0,0),
    // (1,0,0), (0,1,0) gives (0,0,1). The file's normal serves only when the cross product has no
    // length, and +Z when that is unusable too.
    if (cl > 0.0f) {
        nn[0] = cx / cl;
        nn[1] = cy / cl;
        nn[2] = cz / cl;
    } else if (nl > 0.0f && std::isfinite(nl)) {
        nn[0] /= nl;
        nn[1] /= nl;
        nn[2] /= nl;
    } else {
        nn[0] = 0.0f;
        nn[1] = 0.0f;
        nn[2] = 1.0f;
    }
    sink.Facet(nn, v);
}

bool AllFinite(const float* v, int n)
{
    for (int i = 0; i < n; ++i)
        if (!std::isfinite(v[i]))
            return false;
    return true;
}

// Tokeniser for ASCII STL.
struct Tokens {
    // Moves only forward. Tokens are views into the buffer, which must outlive them.
    const char* p;
    const char* end;

    bool Next(std::string_view& tok)
    {
        // Every byte up to the space separates tokens, which covers tabs and both line endings.
        // The cast keeps bytes above 127 from turning negative and passing for blanks.
        while (p < end && static_cast<unsigned char>(*p) <= ' ')
            ++p;
        if (p >= end)
            return false;
        const char* s = p;
        while (p<end&& static_cast<unsigned char>(*p)> ' ')
            ++p;
        tok = std::string_view(s, static_cast<std::size_t>(p - s));
        return true;
    }
    bool Expect(const char* word)
    {
        std::string_view t;
        // The token is consumed even when it does not match, so a caller cannot try another word
        // on it.
        return Next(t) && t == word;
    }
    bool Float(float& f)
    {
        std::string_view t;
        if (!Next(t))
            return false;
        double d = 0.0;
        const char* b = t.data();
        // std::from_chars does not accept a leading plus sign, which STL numbers may carry.
        if (!t.empty() && *b == '+')
            ++b;
        auto r = std::from_chars(b, t.data() + t.size(), d);
        // The whole token must be a number: "1.5x" parses as 1.5 but stops short of the end and is
        // refused.
        if (r.ec != std::errc() || r.ptr != t.data() + t.size() || !std::isfinite(d))
            return false;
        f = static_cast<float>(d);
        return true;
    }
};

// Facets a solid's triangle set takes in memory: three points and normals, three indices.
constexpr std::uint64_t kBytesPerFacet = 3 * (12 + 12) + 3 * 4;
// Reservations grow in steps of at most this many facets beyond what has been read.
constexpr std::uint32_t kReserveStep = 1u << 16;

std::string LimitText(std::uint64_t limit)
{
    return std::to_string(limit / (1024 * 1024)) + " MB";
}

// The rest of the line after the keyword, trimmed: the solid's name.
std::string RestOfLine(Tokens& tk)
{
    // Taking the raw line, not tokens, keeps names of several words whole and stops a name such as
    // "facet" from being read as a keyword. A last line without a newline runs to the end of the
    // data.
    const char* nl = static_cast<const char*>(std::memchr(tk.p, '\n', static_cast<std::size_t>(tk.end - tk.p)));
    const char* end = nl ? nl : tk.end;
    std::string name(tk.p, end);
    while (!name.empty() && static_cast<unsigned char>(name.back()) <= ' ')
        name.pop_back();
    std::size_t first = 0;
    while (first < name.size() && static_cast<unsigned char>(name[first]) <= ' ')
        ++first;
    tk.p = end;
    return name.substr(first);
}

// Every "solid ... endsolid" block, each its own solid.
MbeConvResType ParseAsciiStl(const char* data, std::size_t size, const ProgressHooks& hooks, FacetSink& mesh,
                             std::uint64_t limit, std::string& message)
{
    Tokens tk{data, data + size};
    std::string_view t;
    std::uint64_t facets = 0;
    bool any = false;
    while (tk.Next(t)) {
        // Once facets have been read, trailing text makes this a partial import; without any, the
        // data counts as unreadable.
        if (t != "solid") // something else after the last block
            return facets > 0 ? cnv_NotAllConverted : cnv_FileOpenError;
        any = true;
        mesh.BeginSolid(RestOfLine(tk));
        for (;;) {
            if (!tk.Next(t))
                return cnv_FileOpenError; // no "endsolid": truncated
            if (t == "endsolid") {
                RestOfLine(tk); // the name again, when the writer repeats it
                break;
            }
            if (t != "facet" || !tk.Expect("normal"))
                return cnv_FileOpenError;
            float n[3], v[9];
            for (float& f : n)
                if (!tk.Float(f))
                    return cnv_FileOpenError;
            if (!tk.Expect("outer") || !tk.Expect("loop"))
                return cnv_FileOpenError;
            for (int k = 0; k < 3; ++k)
                if (!tk.Expect("vertex") || !tk.Float(v[k * 3]) || !tk.Float(v[k * 3 + 1]) ||
                    !tk.Float(v[k * 3 + 2]))
                    return cnv_FileOpenError;
            if (!tk.Expect("endloop") || !tk.Expect("endfacet"))
                return cnv_FileOpenError;
            AddFacet(mesh, n, v);
            // Every 65536 facets, so short files never poll here. Text does not announce its facet
            // count, so memory is checked against what has been read so far; a limit of zero means
            // none.
            if ((++facets & 0xFFFF) == 0) {
                if (hooks.Cancelled())
                    return cnv_Cancelled;
                if (limit && facets * kBytesPerFacet > limit) {
                    message =
                        "the file could not be read: it needs more than the memory limit of " + LimitText(limit);
                    return cnv_Error;
                }
            }
        }
    }
    if (!any)
        return cnv_FileOpenError;
    // Well-formed blocks without a facet are not an error, but they import nothing.
    return facets > 0 ? cnv_Success : cnv_NothingImported;
}

MbeConvResType ParseBinaryStl(const char* data, std::size_t size, std::uint32_t count, const ProgressHooks& hooks,
                              FacetSink& mesh, std::uint64_t limit, std::string& message)
{
    // Refuse before allocating when the header claims more facets than the data holds, or than
    // memory allows.
    if (count == 0)
        return cnv_NothingImported;
    // The caller must ensure at least kStlHeader bytes, or the subtraction would wrap. The product
    // is taken in 64 bits because a 32-bit count times 50 can overflow; bytes beyond the last
    // record are tolerated.
    if (static_cast<std::uint64_t>(count) * kStlFacet > size - kStlHeader)
        return cnv_FileOpenError;
    if (limit && static_cast<std::uint64_t>(count) * kBytesPerFacet > limit) {
        message = "the file could not be read: its " + std::to_string(count) +
                  " facets need more than the memory limit of " + LimitText(limit);
        return cnv_Error;
    }
    mesh.BeginSolid(std::string());
    // Reserved as facets arrive: the count is only what the header claims.
    std::uint32_t reserved = std::min(count, kReserveStep);
    mesh.Reserve(reserved);
    const unsigned char* p = reinterpret_cast<const unsigned char*>(data) + kStlHeader;
    for (std::uint32_t i = 0; i < count; ++i, p += kStlFacet) {
        if (i == reserved) {
            // Doubles up to the count: 200000 facets reserve 65536, then 131072, then 200000. The
            // 64-bit product cannot wrap before the minimum is taken.
            reserved = static_cast<std::uint32_t>(std::min<std::uint64_t>(count, std::uint64_t(reserved) * 2));
            mesh.Reserve(reserved);
        }
        float f[12];
        for (int k = 0; k < 12; ++k)
            f[k] = ReadFloatLE(p + 4 * k);
        // A bad coordinate ends the read, whereas a bad normal is only zeroed below, since
        // AddFacet can work one out from the points.
        if (!AllFinite(f + 3, 9))
            return cnv_FileOpenError;
        if (!AllFinite(f, 3))
            f[0] = f[1] = f[2] = 0.0f;
        AddFacet(mesh, f, f + 3);
        if ((i & 0xFFFF) == 0xFFFF && hooks.Cancelled())
            return cnv_Cancelled;
    }
    return cnv_Success;
}

// Accepts leading blanks before "solid", and looks for the second keyword in the first 1024 bytes
// only.
bool LooksAscii(const char* data, std::size_t size)
{
    std::size_t i = 0;
    while (i < size && static_cast<unsigned char>(data[i]) <= ' ')
        ++i;
    if (size - i < 5 || std::memcmp(data + i, "solid", 5) != 0)
        return false;
    // Binary files may start with "solid" too: ASCII ones hold "facet" or "endsolid" soon after.
    const std::size_t window = std::min<std::size_t>(size, 1024);
    const std::string_view head(data, window);
    return head.find("facet") != std::string_view::npos || head.find("endsolid") != std::string_view::npos;
}

} // namespace

XReadResult ReadStl(const std::string* path, const char* data, std::size_t size, const ProgressHooks& hooks,
                    FacetSink& sink)
{
    XReadResult result;
    // Declared at function level because data points into it until parsing has ended.
    MappedFile file;
    if (path) {
        if (!file.Open(*path, result.message)) {
            result.code = cnv_FileOpenError;
            return result;
        }
        data = file.Data();
        size = file.Size();
    }
    hooks.Stage(pbarId_ReadFile, 1);
    if (!data || size == 0) {
        result.code = cnv_FileOpenError;
        result.message = "the file could not be read: it is empty";
        return result;
    }
    const std::uint64_t limit = ImportMemoryLimit();
    MbeConvResType code;
    if (size >= kStlHeader) {
        // The facet count follows the 80 free bytes of the binary header, in little-endian order.
        const unsigned char* c = reinterpret_cast<const unsigned char*>(data) + 80;
        const std::uint32_t count = static_cast<std::uint32_t>(c[0]) | (static_cast<std::uint32_t>(c[1]) << 8) |
                                    (static_cast<std::uint32_t>(c[2]) << 16) |
                                    (static_cast<std::uint32_t>(c[3]) << 24);
        // An exact size match settles for binary even if the data opens with "solid": 2 facets
        // need 2 * 50 + 84 = 184 bytes. Otherwise the text test decides, and data that fails it is
        // still tried as binary.
        const bool exactBinary = static_cast<std::uint64_t>(count) * kStlFacet + kStlHeader == size;
        if (!exactBinary && LooksAscii(data, size))
            code = ParseAsciiStl(data, size, hooks, sink, limit, result.message);
        else
            code = ParseBinaryStl(data, size, count, hooks, sink, limit, result.message);
    } else {
        // Too short for a binary header, so only text can be valid, such as an empty named solid.
        code = LooksAscii(data, size) ? ParseAsciiStl(data, size, hooks, sink, limit, result.message)
                                      : cnv_FileOpenError;
    }
    hooks.Advance(1);
    // Catches a cancellation that came after the parser's last poll, or in a file too small to
    // have had one; error codes are kept as they are.
    if ((code == cnv_Success || code == cnv_NotAllConverted) && hooks.Cancelled())
        code = cnv_Cancelled;
    if (code == cnv_NotAllConverted && result.message.empty())
        result.message = "read in part: the text after the last solid is not STL";
    result.code = code;
    return result;
}

} // namespace zyn::detail
