// VRML 2.0 into mesh items: load (and inflate), parse, walk the scene with its transforms and
// Inline files, then make one mesh item per Shape occurrence.
#include "vrml/vrml_reader.h"

#include "text_convert.h"
#include "vrml/vrml_mesh.h"

#include "zyn/attribute_kinds.h"
#include "zyn/mesh.h"
#include "zyn/progress.h"

#include <zlib.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <memory>
#include <new>
#include <set>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_map>
#include <utility>

namespace zyn::detail {

namespace {

// Counts distinct messages, not repeats. With 23 distinct messages, Text() lists 20 and ends with
// "... and 3 more".
const std::size_t kMaxListedFaults = 20;
const std::size_t kInflateChunk = std::size_t(1) << 20;

// The shift rounds down, so 1.5 MiB reads as "1 MiB" and a cap below 1 MiB as "0 MiB".
std::string Mib(std::size_t bytes)
{
    return std::to_string(bytes >> 20) + " MiB";
}

// ---- affine maps (column vectors: p' = A p + t) ----

struct Affine {
    // Starts as the identity. The factories below rely on this and write only the entries that
    // differ, and a plain Affine() serves as the map of the scene's roots.
    double m_a[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    double m_t[3] = {0, 0, 0};

    // This map after `inner`: x -> this(inner(x)).
    Affine operator*(const Affine& inner) const
    {
        Affine r;
        for (int i = 0; i < 3; ++i) {
            for (int j = 0; j < 3; ++j)
                r.m_a[i][j] =
                    m_a[i][0] * inner.m_a[0][j] + m_a[i][1] * inner.m_a[1][j] + m_a[i][2] * inner.m_a[2][j];
            // The inner translation first passes through this map's linear part, then this
            // translation is added. Translation by (1,0,0) times scaling by 2 therefore takes
            // (1,0,0) to (3,0,0), not to (4,0,0).
            r.m_t[i] = m_a[i][0] * inner.m_t[0] + m_a[i][1] * inner.m_t[1] + m_a[i][2] * inner.m_t[2] + m_t[i];
        }
        return r;
    }

    static Affine Translation(const VrmlVec& v)
    {
        Affine r;
        r.m_t[0] = v.x;
        r.m_t[1] = v.y;
        r.m_t[2] = v.z;
        return r;
    }

    static Affine Scaling(const VrmlVec& s)
    {
        Affine r;
        r.m_a[0][0] = s.x;
        r.m_a[1][1] = s.y;
        r.m_a[2][2] = s.z;
        return r;
    }

    // Right-handed rotation about an axis; identity for a zero axis.
    static Affine Rotation(const VrmlVec& axis, double angle)
    {
        Affine r;
        const double l = std::sqrt(axis.x * axis.x + axis.y * axis.y + axis.z * axis.z);
        // Written as !(l > 0.0) so that a NaN length fails too, before the divisions by l.
        if (!(l > 0.0) || !std::isfinite(l) || !std::isfinite(angle))
            return r;
        const double x = axis.x / l, y = axis.y / l, z = axis.z / l;
        const double c = std::cos(angle), s = std::sin(angle), k = 1.0 - c;
        // The axis-angle formula, which holds only for the unit axis made above. For axis (0,0,1)
        // and a quarter turn, c = 0, s = 1 and k = 1, so the first row is (0,-1,0) and the second
        // (1,0,0): x turns into y.
        const double a[3][3] = {{c + x * x * k, x * y * k - z * s, x * z * k + y * s},
                                {y * x * k + z * s, c + y * y * k, y * z * k - x * s},
                                {z * x * k - y * s, z * y * k + x * s, c + z * z * k}};
        std::memcpy(r.m_a, a, sizeof(a));
        return r;
    }

    // Expanded along the first row. Build uses only the sign: negative means the map mirrors,
    // which turns triangles inside out.
    double Det() const
    {
        return m_a[0][0] * (m_a[1][1] * m_a[2][2] - m_a[1][2] * m_a[2][1]) -
               m_a[0][1] * (m_a[1][0] * m_a[2][2] - m_a[1][2] * m_a[2][0]) +
               m_a[0][2] * (m_a[1][0] * m_a[2][1] - m_a[1][1] * m_a[2][0]);
    }
};

VrmlVec Vec3Field(const VrmlNode& node, const char* field, const VrmlVec& fallback)
{
    // A field that is absent, or does not hold exactly three numbers, counts as not given. No
    // message is made for it.
    const std::vector<double>* v = VrmlNumbers(node, field);
    if (!v || v->size() != 3)
        return fallback;
    return {(*v)[0], (*v)[1], (*v)[2]};
}

Affine RotationField(const VrmlNode& node, const char* field)
{
    // Four numbers: the axis, then the angle in radians. Anything else gives the identity, so a
    // Transform without this field is not turned.
    const std::vector<double>* v = VrmlNumbers(node, field);
    if (!v || v->size() != 4)
        return Affine();
    return Affine::Rotation({(*v)[0], (*v)[1], (*v)[2]}, (*v)[3]);
}

// T * C * R * SR * S * SR^-1 * C^-1, as VRML97 defines a Transform.
Affine TransformOf(const VrmlNode& node)
{
    const VrmlVec c = Vec3Field(node, "center", {});
    const VrmlVec s = Vec3Field(node, "scale", {1, 1, 1});
    const Affine sr = RotationField(node, "scaleOrientation");
    // sr is a pure rotation, so its transpose is its inverse. The copy also keeps the zero
    // translation, and no general matrix inversion is needed.
    Affine srInverse = sr;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            srInverse.m_a[i][j] = sr.m_a[j][i];
    // The rightmost factor acts on a point first, so this order must not change. With center
    // (1,0,0), scale 2 and nothing else, (2,0,0) moves to (1,0,0), grows to (2,0,0) and moves back
    // to (3,0,0), while the center itself stays put.
    return Affine::Translation(Vec3Field(node, "translation", {})) * Affine::Translation(c) *
           RotationField(node, "rotation") * sr * Affine::Scaling(s) * srInverse *
           Affine::Translation({-c.x, -c.y, -c.z});
}

// ---- files ----

struct FileId {
    // Device and inode together name a file whatever path leads to it, so links and different
    // spellings compare equal. The ordering only serves std::map and std::set.
    dev_t m_dev = 0;
    ino_t m_ino = 0;
    bool operator<(const FileId& o) const { return m_dev != o.m_dev ? m_dev < o.m_dev : m_ino < o.m_ino; }
};

std::string OpenFault(int err)
{
    switch (err) {
    case ENOENT:
        return "file not found";
    case EACCES:
        return "permission denied";
    // Some part of the path is a file where a folder is needed, so nothing can exist at that path;
    // the user gets the same words as for ENOENT.
    case ENOTDIR:
        return "file not found";
    case ELOOP:
        return "too many symbolic links";
    case ENAMETOOLONG:
        return "path too long";
    default:
        return "cannot be opened (error " + std::to_string(err) + ")";
    }
}

// Reads a regular file whole. Never blocks on FIFOs or devices: they are refused.
bool ReadRegularFile(const std::string& path, std::size_t cap, std::string& out, FileId& id, std::string& why)
{
    // A std::string may hold a zero byte, but c_str() would end there and open a different,
    // shorter path.
    if (path.find('\0') != std::string::npos) {
        why = "file not found";
        return false;
    }
    // O_NONBLOCK keeps the open from waiting for a writer on a FIFO, O_NOCTTY keeps a terminal
    // from becoming the controlling one, and O_CLOEXEC keeps the descriptor out of child programs.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        why = OpenFault(errno);
        return false;
    }
    // Closes the descriptor on every way out, including an exception when the buffer cannot be
    // allocated.
    struct Closer {
        int m_fd;
        ~Closer() { ::close(m_fd); }
    } closer{fd};
    struct stat st;
    // Asks the open descriptor, not the path, so the type, size and identity checked here belong
    // to the very file that is read below.
    if (::fstat(fd, &st) != 0) {
        why = OpenFault(errno);
        return false;
    }
    if (S_ISDIR(st.st_mode)) {
        why = "a folder, not a file";
        return false;
    }
    if (!S_ISREG(st.st_mode)) {
        why = "not a regular file";
        return false;
    }
    // The sign is tested first because a negative size cast to unsigned would turn into a huge
    // number.
    if (st.st_size < 0 || static_cast<std::uint64_t>(st.st_size) > cap) {
        why = "larger than " + Mib(cap);
        return false;
    }
    // Set before any byte is read. Load needs it to notice that another path already led to this
    // file, and Run to put the top file on the active chain.
    id = FileId{st.st_dev, st.st_ino};
    // The size seen now is all that is read: a file that grows meanwhile cannot run on.
    out.resize(static_cast<std::size_t>(st.st_size));
    std::size_t done = 0;
    // read() may deliver less than asked for, so it goes on until the size is reached. An
    // interrupted call is simply repeated.
    while (done < out.size()) {
        const ssize_t n = ::read(fd, &out[done], out.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            why = "read error (error " + std::to_string(errno) + ")";
            return false;
        }
        // The file shrank after its size was taken. What was read so far is kept, and the resize
        // below drops the unused tail.
        if (n == 0)
            break;
        done += static_cast<std::size_t>(n);
    }
    out.resize(done);
    return true;
}

// The first two bytes of a gzip stream; the size test must come first so that short data is not
// read past its end.
bool IsGzip(std::string_view data)
{
    return data.size() >= 2 && static_cast<unsigned char>(data[0]) == 0x1F &&
           static_cast<unsigned char>(data[1]) == 0x8B;
}

// Inflates gzip data, refusing output beyond `cap` bytes.
bool Inflate(std::string_view in, std::size_t cap, const std::function<void()>& poll, std::string& out,
             std::string& why)
{
    z_stream zs;
    std::memset(&zs, 0, sizeof(zs));
    // 15 is the largest window, and adding 16 makes zlib expect a gzip header and trailer instead
    // of a zlib one. The zeroed struct above selects zlib's default allocators.
    if (inflateInit2(&zs, 15 + 16) != Z_OK) {
        why = "the compressed data cannot be read";
        return false;
    }
    // Declared only after inflateInit2 succeeded, so inflateEnd gets an initialised stream. It
    // also runs when poll() throws to cancel.
    struct Ender {
        z_stream* m_zs;
        ~Ender() { inflateEnd(m_zs); }
    } ender{&zs};
    out.clear();
    std::size_t used = 0;
    const unsigned char* next = reinterpret_cast<const unsigned char*>(in.data());
    std::size_t left = in.size();
    while (true) {
        // Called once per round; the caller's function cancels by throwing, which unwinds through
        // Ender.
        poll();
        if (out.size() - used < kInflateChunk) {
            if (out.size() >= cap + 1) {
                why = "larger than " + Mib(cap) + " once uncompressed";
                return false;
            }
            // The buffer may be one byte longer than the cap. Output that runs over then shows as
            // used > cap instead of looking like a buffer that is merely full.
            out.resize(std::min(out.size() + kInflateChunk, cap + 1));
        }
        // zlib counts available bytes in a 32-bit uInt, so at most 1 GiB is offered per call and
        // longer input goes in over several rounds.
        const std::size_t feed = std::min<std::size_t>(left, 1u << 30);
        zs.next_in = const_cast<Bytef*>(next);
        zs.avail_in = static_cast<uInt>(feed);
        // Set anew each round because resize may have moved the buffer. Output continues at
        // `used`, also across gzip members, whose contents are joined.
        zs.next_out = reinterpret_cast<Bytef*>(&out[used]);
        zs.avail_out = static_cast<uInt>(std::min<std::size_t>(out.size() - used, 1u << 30));
        const uInt outBefore = zs.avail_out;
        const int r = inflate(&zs, Z_NO_FLUSH);
        // inflate need not take all it was offered. Only the bytes it really took are skipped, and
        // the rest is offered again in the next round.
        const std::size_t consumed = feed - zs.avail_in;
        next += consumed;
        left -= consumed;
        used += outBefore - zs.avail_out;
        if (used > cap) {
            why = "larger than " + Mib(cap) + " once uncompressed";
            return false;
        }
        if (r == Z_STREAM_END) {
            // Another gzip member may follow; anything else after the end is ignored.
            if (left >= 2 && next[0] == 0x1F && next[1] == 0x8B && inflateReset(&zs) == Z_OK)
                continue;
            break;
        }
        // zlib could make no progress and there is nothing more to feed, so the data ended before
        // the stream's end marker.
        if (r == Z_BUF_ERROR && left == 0) {
            why = "the compressed data is cut short";
            return false;
        }
        if (r == Z_DATA_ERROR || r == Z_NEED_DICT || r == Z_STREAM_ERROR) {
            why = "the compressed data is damaged";
            return false;
        }
        // Thrown rather than reported as damaged data, so that Run answers with its out-of-memory
        // result.
        if (r == Z_MEM_ERROR)
            throw std::bad_alloc();
    }
    out.resize(used);
    return true;
}

// "/a/b.wrl" gives "/a", "/b.wrl" gives "/" and "b.wrl" gives ".". The result is never empty,
// which matters because VrmlResolveUrl takes an empty folder as unknown and refuses relative urls.
std::string FolderOf(const std::string& path)
{
    const std::size_t slash = path.find_last_of('/');
    if (slash == std::string::npos)
        return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

int HexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    // Negative marks a character that is no hex digit; PercentDecode tests for it before using the
    // value.
    return -1;
}

// Text from a file as messages show it: printable and short.
std::string Printable(const std::string& s)
{
    const std::size_t kMax = 200;
    std::string out;
    for (std::size_t i = 0; i < s.size() && i < kMax; ++i) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        // Control characters, line breaks among them, become '?', so text from a file cannot break
        // a message into extra lines. Bytes from 0x80 up pass through, which keeps UTF-8 letters.
        out += (c < 0x20 || c == 0x7F) ? '?' : static_cast<char>(c);
    }
    if (s.size() > kMax)
        out += "...";
    return out;
}

bool PercentDecode(const std::string& in, std::string& out)
{
    out.clear();
    for (std::size_t i = 0; i < in.size(); ++i) {
        // "a%20b" becomes "a b". A percent sign without two hex digits after it stays as it is, so
        // "100%" comes out unchanged.
        if (in[i] == '%' && i + 2 < in.size() && HexValue(in[i + 1]) >= 0 && HexValue(in[i + 2]) >= 0) {
            const char c = static_cast<char>(HexValue(in[i + 1]) * 16 + HexValue(in[i + 2]));
            // A decoded zero byte would cut the path short when it is opened, so the whole url is
            // refused.
            if (c == '\0')
                return false;
            out += c;
            i += 2;
        } else {
            out += in[i];
        }
    }
    return true;
}

// ---- faults ----

class Faults
{
public:
    void Add(const std::string& where, int line, const std::string& text)
    {
        // The line number is left out of the key, so the same message at many lines of one file
        // becomes a single entry with a count. The entry shows the line where it first came up.
        const std::string key = where + '\n' + text;
        auto it = m_index.find(key);
        if (it != m_index.end()) {
            ++m_entries[it->second].m_count;
            return;
        }
        // Stores a position, not a pointer, since the vector may move its entries as it grows.
        // Positions stay right because entries are only ever appended.
        m_index.emplace(key, m_entries.size());
        m_entries.push_back(
            Entry{where + (line > 0 ? ":" + std::to_string(line) : std::string()) + ": " + text, 1});
    }

    bool Empty() const { return m_entries.empty(); }

    std::string Text() const
    {
        std::string out;
        for (std::size_t i = 0; i < m_entries.size() && i < kMaxListedFaults; ++i) {
            if (!out.empty())
                out += '\n';
            out += m_entries[i].m_text;
            // The count is shown only for repeats: one entry met three times ends in "(3 times)".
            if (m_entries[i].m_count > 1)
                out += " (" + std::to_string(m_entries[i].m_count) + " times)";
        }
        if (m_entries.size() > kMaxListedFaults)
            out += "\n... and " + std::to_string(m_entries.size() - kMaxListedFaults) + " more";
        return out;
    }

private:
    struct Entry {
        std::string m_text;
        std::size_t m_count;
    };
    std::vector<Entry> m_entries;
    std::unordered_map<std::string, std::size_t> m_index;
};

// ---- the read ----

struct Occurrence {
    // The node and the name are borrowed from the parsed scene, which must outlive the list of
    // occurrences. One node may appear in many occurrences, each with its own map.
    const VrmlNode* m_shape;
    Affine m_map;
    const std::string* m_name; // nearest DEF name around the shape, or null
};

// One parsed file. When an Inline file fails to load, its record is kept with m_ok false and the
// reason in m_why, so that it is not tried again.
struct Document {
    const VrmlFileInfo* m_file = nullptr;
    std::vector<VrmlNode*> m_roots;
    bool m_ok = false;
    std::string m_why;
    FileId m_id;
};

class Reader
{
public:
    Reader(IProgressIndicator* indicator, const VrmlReadOptions& options)
        : m_indicator(indicator), m_options(options), m_store(options.m_limits)
    {
        // Both budgets start from the same limit.
        m_work.m_earClipBudget = options.m_limits.m_earClipBudget;
        m_work.m_smoothBudget = options.m_limits.m_earClipBudget;
    }

    // Reads from `path` if it is given, otherwise from `data`. It goes through three stages in a
    // fixed order: read and parse, walk the scene into m_occurrences, then build an item for each
    // occurrence. Exceptions derived from std::exception and cancelling end here as result codes.
    // A Reader is meant for one run, since its counters and caches are not reset.
    VrmlReadResult Run(const std::string* path, const char* data, std::size_t size)
    {
        VrmlReadResult result;
        const std::string label = path ? *path : std::string("VRML data");
        try {
            Stage(pbarId_ReadFile, 100);
            std::string owned;
            std::string_view text;
            // For data in memory only the caller can say where relative Inline urls start; for a
            // file its own folder replaces this.
            std::string folder = m_options.m_folder;
            FileId id;
            if (path) {
                std::string why;
                if (!ReadRegularFile(*path, m_options.m_limits.m_maxFileBytes, owned, id, why))
                    return Failure(cnv_FileOpenError, label + ": " + why);
                text = owned;
                folder = FolderOf(*path);
            } else {
                // A null pointer is accepted only with size 0, which then ends in "the file is
                // empty" below.
                if (!data && size > 0)
                    return Failure(cnv_FileOpenError, label + ": no data");
                if (size > m_options.m_limits.m_maxFileBytes)
                    return Failure(cnv_FileOpenError,
                                   label + ": larger than " + Mib(m_options.m_limits.m_maxFileBytes));
                text = std::string_view(data ? data : "", size);
            }
            std::string why;
            // Decode may put the inflated text into `owned` and point `text` at it, so both belong
            // together until parsing is done. Nothing has been counted in m_totalBytes yet.
            if (!Decode(text, owned, why))
                return Failure(cnv_FileOpenError, label + ": " + why);
            if (text.empty())
                return Failure(cnv_FileOpenError, label + ": the file is empty");
            // Counts the text after inflating. Each Inline file adds its own, and all of them
            // share the one limit m_maxTotalBytes.
            m_totalBytes = text.size();

            Document top;
            top.m_file = m_store.NewFile(label, folder);
            top.m_id = id;
            VrmlParseHooks hooks;
            hooks.m_warning = [this, &top](int line, const std::string& w) {
                m_faults.Add(top.m_file->m_label, line, w);
            };
            // The share done is scaled to this stage's range of 100, so 0.4 moves the progress to
            // 40. The return value tells the parser whether to stop.
            hooks.m_poll = [this](double done) {
                Advance(static_cast<std::size_t>(done * 100.0));
                return Cancelled();
            };
            // Parse errors are caught here rather than below, so that the message can carry the
            // line number.
            try {
                top.m_roots = ParseVrml(text, *top.m_file, m_store, hooks);
            } catch (const VrmlError& e) {
                return Failure(cnv_FileOpenError, Where(label, e.Line()) + e.what());
            }
            // Releases the raw text before the walk and the meshes need memory. `text` may point
            // into it and must not be used after this.
            owned = std::string();
            Advance(100);

            Stage(pbarId_TransferRoots, top.m_roots.size());
            // Puts the top file on the active chain, so an Inline that leads back to it is
            // recognised as including itself. Data from memory has no file identity to add.
            if (path)
                m_active.insert(id);
            for (const VrmlNode* root : top.m_roots) {
                // Collects occurrences only; no mesh is built until the walk is over, which gives
                // the next stage its number of steps.
                Walk(root, Affine(), nullptr, 0, 0);
                Advance(m_reported + 1);
            }

            Stage(pbarId_BuildItems, m_occurrences.size());
            for (const Occurrence& o : m_occurrences) {
                if (Cancelled())
                    throw VrmlCancelled{};
                Build(o);
                Advance(m_reported + 1);
                if (m_stopBuilding)
                    break;
            }
            // Must come before the fault text and the result code are taken, because it may add a
            // fault that changes both.
            Notes();
            result.m_items = std::move(m_items);
            result.m_message = m_faults.Text();
            // Faults alone do not fail a read: as long as one item was made, the code is success
            // or "not all converted". Without items the faults serve as the explanation.
            if (result.m_items.empty()) {
                result.m_code = cnv_NothingImported;
                if (result.m_message.empty())
                    result.m_message = label + ": the file holds no geometry";
            } else {
                result.m_code = m_faults.Empty() ? cnv_Success : cnv_NotAllConverted;
            }
            // Added after the code was chosen, so a read with notes but no faults still counts as
            // a full success.
            if (!m_notes.Empty())
                result.m_message += (result.m_message.empty() ? "" : "\n") + m_notes.Text();
            return result;
        } catch (const VrmlCancelled&) {
            // Items already built are dropped: a cancelled read gives none rather than a part.
            return Failure(cnv_Cancelled, label + ": cancelled");
        } catch (const std::bad_alloc&) {
            // Frees the finished items first, so that there is memory for the message. This
            // handler must stand before the std::exception one, which would otherwise catch
            // bad_alloc as well.
            m_items.clear();
            VrmlReadResult r = Failure(cnv_Error, label + ": not enough memory to read the file");
            r.m_outOfMemory = true;
            return r;
        } catch (const std::exception& e) {
            return Failure(cnv_Error, label + ": " + e.what());
        }
    }

private:
    static std::string Where(const std::string& label, int line)
    {
        // Gives "a.wrl:12: ", or "a.wrl: " when the line is 0 and therefore not known.
        return label + (line > 0 ? ":" + std::to_string(line) : std::string()) + ": ";
    }

    static VrmlReadResult Failure(MbeConvResType code, std::string message)
    {
        VrmlReadResult r;
        r.m_code = code;
        r.m_message = std::move(message);
        return r;
    }

    bool Cancelled() const { return m_indicator && m_indicator->IsCancel(); }

    // Starts a new stage from zero. Advance relies on m_range and m_reported being reset here,
    // also when there is no indicator.
    void Stage(MbeProgBarId_Converters stage, std::size_t range)
    {
        m_range = range;
        m_reported = 0;
        if (m_indicator)
            m_indicator->Initialize(range, 1, StageMsg<MbeProgBarId_Converters>(stage));
    }

    // Moves the stage's progress up to `to` (never past its range).
    void Advance(std::size_t to)
    {
        to = std::min(to, m_range);
        // The indicator is given the step, not the position: going to 30 and then to 45 reports 30
        // and 15. A lower position than the last one reports nothing.
        if (to > m_reported && m_indicator)
            m_indicator->Progress(to - m_reported);
        m_reported = std::max(m_reported, to);
    }

    // Inflates gzip data into `owned` and points `text` at it.
    bool Decode(std::string_view& text, std::string& owned, std::string& why)
    {
        if (!IsGzip(text))
            return true;
        // A separate buffer is needed because `text` may still point into `owned`, which would
        // then be overwritten while being read.
        std::string inflated;
        const VrmlLimits& limits = m_options.m_limits;
        // The inner min keeps the unsigned subtraction from wrapping. With a total limit of 100
        // and 130 bytes already counted, it gives 100 - 100 = 0 and not a huge number.
        const std::size_t cap = std::min(limits.m_maxInflatedBytes,
                                         limits.m_maxTotalBytes - std::min(m_totalBytes, limits.m_maxTotalBytes));
        if (!Inflate(
                text, cap,
                [this] {
                    if (Cancelled())
                        throw VrmlCancelled{};
                },
                inflated, why))
            return false;
        owned = std::move(inflated);
        // The old view pointed at the compressed bytes, which the move above may have released.
        text = owned;
        return true;
    }

    void Warn(const VrmlNode& node, const std::string& text)
    {
        m_faults.Add(node.m_file ? node.m_file->m_label : std::string("VRML data"), node.m_line, text);
    }

    // ---- scene walk ----

    // What the walk needs of a node, worked out on its first visit: USE may bring a node back
    // millions of times, and a hostile node may carry any number of fields.
    enum class Kind : std::uint8_t { kOther, kTransform, kGroup, kChoice, kShape, kInline, kSkipped };

    // Everything but the inline flags and messages is fixed on the first visit. Pointers here are
    // borrowed; the Document belongs to m_documents.
    struct NodeInfo {
        Kind m_kind = Kind::kOther;
        Affine m_local;                                     // Transform
        const std::vector<VrmlNode*>* m_children = nullptr; // Transform and groups
        const VrmlNode* m_choice = nullptr;                 // Switch and LOD
        std::string m_skipped;                              // why a node is left out
        bool m_inlineResolved = false;
        bool m_inlineWarned = false;
        Document* m_inline = nullptr; // the file an Inline names, once read
        std::string m_inlineFault;
    };

    NodeInfo& InfoOf(const VrmlNode& node)
    {
        auto known = m_info.find(&node);
        if (known != m_info.end())
            return known->second;
        // References into an unordered_map stay valid when other entries are added. Walk depends
        // on this, as it holds one NodeInfo while its recursion creates more; a container that
        // moves its elements would break it.
        NodeInfo& info = m_info[&node];
        const std::string& type = node.m_type;
        if (type == "Transform") {
            info.m_kind = Kind::kTransform;
            info.m_local = TransformOf(node);
            info.m_children = &VrmlChildren(node, "children");
        } else if (type == "Group" || type == "Anchor" || type == "Billboard" || type == "Collision") {
            info.m_kind = Kind::kGroup;
            info.m_children = &VrmlChildren(node, "children");
        } else if (type == "Switch") {
            info.m_kind = Kind::kChoice;
            // Without the field nothing is chosen. The choice stays null, and Walk returns at once
            // on a null node.
            const double which = VrmlNumber(node, "whichChoice", -1.0);
            const std::vector<VrmlNode*>& choice = VrmlChildren(node, "choice");
            // Only a whole number within the list selects a child: with three choices, 2 picks the
            // last, while 3, 1.5 and NaN pick none. The range must be checked before the cast.
            if (which >= 0.0 && which < double(choice.size()) && which == std::floor(which))
                info.m_choice = choice[static_cast<std::size_t>(which)];
        } else if (type == "LOD") {
            info.m_kind = Kind::kChoice;
            const std::vector<VrmlNode*>& levels = VrmlChildren(node, "level");
            // Levels run from the most to the least detailed, so the first gives the finest mesh.
            info.m_choice = levels.empty() ? nullptr : levels.front();
        } else if (type == "Shape") {
            info.m_kind = Kind::kShape;
        } else if (type == "Inline") {
            info.m_kind = Kind::kInline;
        } else if (node.m_externProto) {
            // Reached only by types that matched none of the names above. The text is kept here
            // and reported by Walk when it meets the node.
            info.m_kind = Kind::kSkipped;
            info.m_skipped = "an instance of EXTERNPROTO '" + Printable(type) + "' is left out";
        } else if (node.m_unknownType) {
            info.m_kind = Kind::kSkipped;
            info.m_skipped = "unknown node type '" + Printable(type) + "' is left out";
        }
        // Other VRML97 nodes (lights, sensors, viewpoints, scripts ...) carry no geometry.
        return info;
    }

    // Goes depth first and carries down the product of all maps above, the nearest DEF name, and
    // two depths: `depth` counts nested nodes across file borders, `inlineDepth` counts nested
    // files. Shapes end up in m_occurrences in the order they are met.
    void Walk(const VrmlNode* node, const Affine& map, const std::string* name, std::size_t depth,
              std::size_t inlineDepth)
    {
        // Once m_stopWalking is set, every call still open in the recursion falls through here, so
        // the walk ends quickly without an exception.
        if (!node || m_stopWalking)
            return;
        // Counts each visit and not each node. USE can multiply them: 20 nested groups that each
        // use the next one twice already lead to about a million visits.
        if (++m_visits > m_options.m_limits.m_maxShapeVisits) {
            Warn(*node, "the scene repeats its nodes more than " +
                            std::to_string(m_options.m_limits.m_maxShapeVisits) + " times; the rest is left out");
            m_stopWalking = true;
            return;
        }
        // Asks for cancelling on every 1024th visit only, to keep the walk cheap.
        if ((m_visits & 1023) == 0 && Cancelled())
            throw VrmlCancelled{};
        // Bounds the recursion and with it the stack. Only the branch below this node is dropped;
        // its siblings are still walked, and the warning comes once per read.
        if (depth > m_options.m_limits.m_maxDepth) {
            if (!m_tooDeep)
                Warn(*node, "nodes nest deeper than " + std::to_string(m_options.m_limits.m_maxDepth) +
                                " levels; the deeper ones are left out");
            m_tooDeep = true;
            return;
        }
        // An inner DEF replaces an outer one. The pointer refers to the node's own string, so
        // nothing is copied on the way down.
        if (!node->m_def.empty())
            name = &node->m_def;
        NodeInfo& info = InfoOf(*node);
        switch (info.m_kind) {
        case Kind::kTransform: {
            // The node's own transform acts first and the parents' maps after it; swapping the
            // factors would misplace nested parts.
            const Affine inner = map * info.m_local;
            for (const VrmlNode* child : *info.m_children)
                Walk(child, inner, name, depth + 1, inlineDepth);
            break;
        }
        case Kind::kGroup:
            for (const VrmlNode* child : *info.m_children)
                Walk(child, map, name, depth + 1, inlineDepth);
            break;
        case Kind::kChoice:
            Walk(info.m_choice, map, name, depth + 1, inlineDepth);
            break;
        case Kind::kShape:
            // Ends the whole walk, not just this branch. The shapes found so far are still built.
            if (m_occurrences.size() >= m_options.m_limits.m_maxShapes) {
                Warn(*node, "the scene has more than " + std::to_string(m_options.m_limits.m_maxShapes) +
                                " shapes; the rest is left out");
                m_stopWalking = true;
                return;
            }
            m_occurrences.push_back(Occurrence{node, map, name});
            break;
        case Kind::kInline:
            Inline(*node, info, map, name, depth, inlineDepth);
            break;
        case Kind::kSkipped:
            if (!info.m_skipped.empty())
                Warn(*node, info.m_skipped);
            info.m_skipped.clear(); // once per node, however often it is used
            break;
        case Kind::kOther:
            break;
        }
    }

    void Inline(const VrmlNode& node, NodeInfo& info, const Affine& map, const std::string* name, std::size_t depth,
                std::size_t inlineDepth)
    {
        if (!info.m_inlineResolved) {
            // Set before the attempt, so a failed Inline is not resolved again when USE brings it
            // back.
            info.m_inlineResolved = true;
            Resolve(node, info);
        }
        // The fault is reported on the first visit and then cleared. It is empty when the node
        // names no url at all, and then nothing is said.
        if (!info.m_inline) {
            if (!info.m_inlineFault.empty())
                Warn(node, info.m_inlineFault);
            info.m_inlineFault.clear();
            return;
        }
        Document* doc = info.m_inline;
        // With a limit of 1, an Inline in the top file is followed (0 + 1), while one inside that
        // file is not (1 + 1). The active set holds the files now being walked, so a file that
        // leads back to any of them is stopped here.
        if (inlineDepth + 1 > m_options.m_limits.m_maxInlineDepth || m_active.count(doc->m_id)) {
            if (!info.m_inlineWarned) {
                if (m_active.count(doc->m_id))
                    Warn(node, "Inline file " + doc->m_file->m_label + " includes itself; left out");
                else
                    Warn(node, "Inline files nest deeper than " +
                                   std::to_string(m_options.m_limits.m_maxInlineDepth) + " levels; " +
                                   doc->m_file->m_label + " is left out");
            }
            info.m_inlineWarned = true;
            return;
        }
        // On the chain only while its roots are walked. Removing it afterwards lets the same file
        // be used again side by side; only nesting inside itself is refused.
        m_active.insert(doc->m_id);
        for (const VrmlNode* root : doc->m_roots)
            Walk(root, map, name, depth + 1, inlineDepth + 1);
        m_active.erase(doc->m_id);
    }

    // The file an Inline names: the first of its urls that can be read.
    void Resolve(const VrmlNode& node, NodeInfo& info)
    {
        const VrmlField* url = node.Find("url");
        if (!url || url->m_value.m_kind != VrmlValueKind::kStrings || url->m_value.Count() == 0)
            return;
        const std::vector<std::string>& urls = *url->m_value.m_strings;
        if (!m_options.m_followInlines) {
            info.m_inlineFault = "Inline '" + Printable(urls.front()) + "' is not followed";
            return;
        }
        // Relative urls start from the folder of the file that holds the node, which for nested
        // Inlines need not be the top file's folder.
        const std::string folder = node.m_file ? node.m_file->m_folder : std::string();
        std::string firstFault;
        for (const std::string& u : urls) {
            std::string path, why;
            if (VrmlResolveUrl(u, folder, path, why)) {
                Document* d = Load(path);
                if (d->m_ok) {
                    info.m_inline = d;
                    // A url that works hides the faults of those before it; they are reported only
                    // if every url fails.
                    return;
                }
                why = Printable(path) + ": " + d->m_why;
            } else {
                why = "'" + Printable(u) + "': " + why;
            }
            // Keeps the reason for the first url, the preferred one, when several fail.
            if (firstFault.empty())
                firstFault = why;
        }
        info.m_inlineFault = "Inline file not read: " + firstFault;
    }

    // The parsed file at a path, loaded once however often it is inlined.
    Document* Load(const std::string& path)
    {
        // Failed files are remembered as well, so a bad path is opened once and its reason is
        // reused.
        auto known = m_byPath.find(path);
        if (known != m_byPath.end())
            return known->second;
        m_documents.push_back(std::make_unique<Document>());
        // The Document lives on the heap, so this pointer stays good when m_documents grows.
        Document* doc = m_documents.back().get();
        m_byPath[path] = doc;
        // Only files that were opened and are new count. Further paths to a file already read do
        // not use up the limit.
        if (m_loadedFiles >= m_options.m_limits.m_maxInlineFiles) {
            doc->m_why = "more than " + std::to_string(m_options.m_limits.m_maxInlineFiles) + " Inline files";
            return doc;
        }
        std::string owned;
        FileId id;
        const VrmlLimits& limits = m_options.m_limits;
        const std::size_t left = limits.m_maxTotalBytes - std::min(m_totalBytes, limits.m_maxTotalBytes);
        if (!ReadRegularFile(path, std::min(left, limits.m_maxFileBytes), owned, id, doc->m_why))
            return doc;
        auto same = m_byId.find(id);
        // Happens with links or with paths such as "a/../b.wrl", which are not normalised. The
        // first Document is shared and the empty one made above stays unused. The top file is not
        // in m_byId, so an Inline of it is parsed once more before Inline refuses it.
        if (same != m_byId.end()) {
            m_byPath[path] = same->second; // another path to a file already read
            return same->second;
        }
        ++m_loadedFiles;
        // Entered before decoding and parsing, so a damaged file reached by a second path is not
        // tried again either.
        m_byId[id] = doc;
        doc->m_id = id;
        std::string_view text = owned;
        if (!Decode(text, owned, doc->m_why))
            return doc;
        // Must follow Decode, so that the inflated size is what counts against the total.
        m_totalBytes += text.size();
        // The label is cleaned for messages, but the folder is taken from the real path because
        // files are opened with it. m_file stays null for a file that failed before this point.
        doc->m_file = m_store.NewFile(Printable(path), FolderOf(path));
        VrmlParseHooks hooks;
        hooks.m_warning = [this, doc](int line, const std::string& w) {
            m_faults.Add(doc->m_file->m_label, line, w);
        };
        hooks.m_poll = [this](double) { return Cancelled(); };
        try {
            doc->m_roots = ParseVrml(text, *doc->m_file, m_store, hooks);
            doc->m_ok = true;
        } catch (const VrmlError& e) {
            doc->m_why = (e.Line() > 0 ? "line " + std::to_string(e.Line()) + ": " : std::string()) + e.what();
            // Drops a partly read scene; with m_ok still false, Resolve goes on to the next url.
            doc->m_roots.clear();
        }
        return doc;
    }

    // ---- items ----

    const VrmlLocalMesh* MeshOf(const VrmlNode& geometry)
    {
        // A null entry means the geometry cannot be converted. It is cached like any other, so the
        // warning appears once per node.
        auto known = m_meshes.find(&geometry);
        if (known != m_meshes.end())
            return known->second.get();
        auto mesh = std::make_unique<VrmlLocalMesh>();
        if (VrmlBuildGeometry(geometry, m_work, *mesh) == VrmlGeometryKind::kUnsupported) {
            if (geometry.m_externProto)
                Warn(geometry, "an instance of EXTERNPROTO '" + Printable(geometry.m_type) + "' is left out");
            else
                Warn(geometry, "geometry of type '" + Printable(geometry.m_type) + "' is not converted");
            mesh.reset();
        } else if (mesh->m_badFaces > 0) {
            Warn(geometry,
                 std::to_string(mesh->m_badFaces) + " faces or lines name coordinates that do not exist; left out");
        }
        // Only remembers that it happened; Notes makes one message for the whole read out of each
        // of these flags.
        if (mesh && mesh->m_roughTriangulation)
            m_roughTriangulation = true;
        if (mesh && mesh->m_cornerCuts)
            m_cornerCuts = true;
        if (mesh && mesh->m_coloursMerged)
            m_coloursMerged = true;
        // Taken before the pointer is moved into the map. The mesh itself does not move, so the
        // address stays valid as long as m_meshes keeps it.
        const VrmlLocalMesh* out = mesh.get();
        m_meshes[&geometry] = std::move(mesh);
        return out;
    }

    // What every occurrence of a Shape shares: its mesh, colour, opacity and geometry name.
    struct ShapeInfo {
        // Borrowed from m_meshes; null when there is no geometry or it cannot be converted.
        // m_elements is then 0 and Build makes no item.
        const VrmlLocalMesh* m_mesh = nullptr;
        std::size_t m_elements = 0;
        bool m_hasColour = false;
        std::uint32_t m_rgb = 0;
        double m_transparency = 0.0;
        const std::string* m_geometryName = nullptr;
    };

    const ShapeInfo& ShapeOf(const VrmlNode& shape)
    {
        auto known = m_shapes.find(&shape);
        if (known != m_shapes.end())
            return known->second;
        // Entered first, so that the early returns below leave a cached answer with its defaults.
        ShapeInfo& info = m_shapes[&shape];
        const VrmlNode* geometry = VrmlChild(shape, "geometry");
        if (!geometry)
            return info;
        info.m_geometryName = &geometry->m_def;
        info.m_mesh = MeshOf(*geometry);
        info.m_elements = info.m_mesh ? VrmlElements(*info.m_mesh) : 0;
        // The material's diffuse colour, and its transparency. Lines and points are unlit:
        // their colour is the emissive one where the material gives it.
        const VrmlNode* appearance = VrmlChild(shape, "appearance");
        const VrmlNode* material =
            appearance && appearance->m_type == "Appearance" ? VrmlChild(*appearance, "material") : nullptr;
        if (!material || material->m_type != "Material")
            return info;
        VrmlVec c = Vec3Field(*material, "diffuseColor", {0.8, 0.8, 0.8});
        // A mesh without triangles holds only lines or points. If emissiveColor is malformed, the
        // diffuse colour stays.
        if (info.m_mesh && info.m_mesh->m_triangles == 0 && material->Find("emissiveColor"))
            c = Vec3Field(*material, "emissiveColor", c);
        info.m_hasColour = true;
        // Red sits in the lowest byte. The colour (1, 0.5, 0) gives 255, 128 and 0, which packs to
        // 0x0080FF.
        info.m_rgb = Channel(c.x) | (Channel(c.y) << 8) | (Channel(c.z) << 16);
        const double transparency = VrmlNumber(*material, "transparency", 0.0);
        // Limited to 0 to 1; a NaN fails the comparison and counts as opaque.
        info.m_transparency = transparency > 0.0 ? std::min(transparency, 1.0) : 0.0;
        return info;
    }

    // Makes one item from the shared local mesh by putting its points through this occurrence's
    // map. The local mesh is left unchanged because other occurrences use it too.
    void Build(const Occurrence& o)
    {
        const ShapeInfo& shape = ShapeOf(*o.m_shape);
        const VrmlLocalMesh* local = shape.m_mesh;
        const std::size_t elements = shape.m_elements;
        if (elements == 0)
            return;
        // The limit applies to what is produced, so a mesh used ten times counts ten times. The
        // shape that would go over is left out whole, and building ends there even if later shapes
        // are smaller.
        if (m_triangles + elements > m_options.m_limits.m_maxTriangles) {
            Warn(*o.m_shape, "the meshes exceed " + std::to_string(m_options.m_limits.m_maxTriangles) +
                                 " triangles and line points; the remaining shapes are left out");
            m_stopBuilding = true;
            return;
        }
        m_triangles += elements;

        const Affine& m = o.m_map;
        const double det = m.Det();
        const bool mirrored = det < 0.0;
        // Normals map by the inverse transpose, the cofactor matrix over the determinant; only
        // the determinant's sign matters as normals are made unit afterwards.
        double nm[3][3];
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) {
                // Taking the next two rows and columns in a cycle puts the alternating cofactor
                // signs in by itself. Scaling by (2,1,1) gives the diagonal (1,2,2), so the normal
                // (1,1,0) becomes (1,2,0) before it is made unit.
                const int i1 = (i + 1) % 3, i2 = (i + 2) % 3, j1 = (j + 1) % 3, j2 = (j + 2) % 3;
                const double cof = m.m_a[i1][j1] * m.m_a[i2][j2] - m.m_a[i1][j2] * m.m_a[i2][j1];
                nm[i][j] = mirrored ? -cof : cof;
            }
        SPtr<MbMesh> mesh(new MbMesh(false));
        for (const VrmlMeshGroup& g : local->m_groups) {
            // Skipped before AddGrid, so that the mesh gets no empty grid.
            if (g.m_triangles.empty())
                continue;
            MbGrid& grid = mesh->AddGrid();
            const std::size_t points = g.m_points.size() / 3;
            grid.Reserve(points, g.m_triangles.size() / 3);
            for (std::size_t i = 0; i < points; ++i) {
                const float* p = &g.m_points[3 * i];
                // Needs one normal for each point: m_normals must be as long as m_points.
                const float* n = &g.m_normals[3 * i];
                double q[3], r[3];
                for (int k = 0; k < 3; ++k) {
                    q[k] = m.m_a[k][0] * p[0] + m.m_a[k][1] * p[1] + m.m_a[k][2] * p[2] + m.m_t[k];
                    r[k] = nm[k][0] * n[0] + nm[k][1] * n[1] + nm[k][2] * n[2];
                }
                double l = std::sqrt(r[0] * r[0] + r[1] * r[1] + r[2] * r[2]);
                // A map that flattens can wipe out a normal: scaling by (1,1,0) turns (1,0,0) into
                // zero. The local normal is then used as it is, which avoids dividing by zero.
                if (!(l > 0.0) || !std::isfinite(l)) {
                    r[0] = n[0], r[1] = n[1], r[2] = n[2];
                    l = 1.0;
                }
                grid.AddPoint(MbFloatPoint3D(float(q[0]), float(q[1]), float(q[2])),
                              MbFloatVector3D(float(r[0] / l), float(r[1] / l), float(r[2] / l)));
            }
            for (std::size_t t = 0; t + 2 < g.m_triangles.size(); t += 3) {
                // Mirroring reverses the turning sense of a triangle. Swapping two corners
                // restores it, so that it agrees with the normals, whose sign was turned above.
                if (mirrored)
                    grid.AddTriangle(g.m_triangles[t], g.m_triangles[t + 2], g.m_triangles[t + 1]);
                else
                    grid.AddTriangle(g.m_triangles[t], g.m_triangles[t + 1], g.m_triangles[t + 2]);
            }
            if (g.m_hasColour)
                grid.SetColor(g.m_rgb);
        }
        // Maps line points and apexes in double precision, while grid points are rounded to float.
        auto place = [&m](const double* p) {
            double q[3];
            for (int k = 0; k < 3; ++k)
                q[k] = m.m_a[k][0] * p[0] + m.m_a[k][1] * p[1] + m.m_a[k][2] * p[2] + m.m_t[k];
            return MbCartPoint3D(q[0], q[1], q[2]);
        };
        for (const VrmlPolyline& line : local->m_polylines) {
            MbPolygon3D& polygon = mesh->AddPolygon();
            polygon.Reserve(line.m_points.size() / 3);
            for (std::size_t i = 0; i + 2 < line.m_points.size(); i += 3)
                polygon.AddPoint(place(&line.m_points[i]));
            // A negative value means the line has no colour of its own; zero is a real colour,
            // black.
            if (line.m_colour >= 0)
                polygon.SetColor(static_cast<std::uint32_t>(line.m_colour));
        }
        for (std::size_t i = 0; i + 2 < local->m_apexes.size(); i += 3)
            mesh->AddApex(place(&local->m_apexes[i]));
        if (shape.m_hasColour)
            mesh->SetColor(shape.m_rgb);
        // The attribute takes opacity, so a transparency of 0.25 is passed as 0.75. Opaque shapes
        // get no attribute.
        if (shape.m_transparency > 0.0)
            mesh->AddAttribute(
                new MbVisualAttribute(0.3f, 0.7f, 0.5f, 50.0f, float(1.0 - shape.m_transparency), 0.0f), false);
        static const std::string kNoName;
        // A DEF on the shape or on a node around it comes before one on the geometry. With DEF
        // Wheel on a Transform and DEF Rim on the geometry inside it, the item is named "Wheel".
        // kNoName is static so that the reference has something to refer to.
        const std::string& name = o.m_name ? *o.m_name : shape.m_geometryName ? *shape.m_geometryName : kNoName;
        if (!name.empty())
            mesh->AddAttribute(new MbProductInfo(std::wstring(), Utf8ToWide(name), std::wstring()), false);
        m_items.emplace_back(mesh.get());
    }

    static std::uint32_t Channel(double c)
    {
        // Negative values and NaN give 0. Together with the upper bound below this keeps the
        // result within one byte, which the packing in ShapeOf needs. 0.8 gives 204.
        if (!(c > 0.0))
            return 0;
        return c >= 1.0 ? 255u : static_cast<std::uint32_t>(std::lround(c * 255.0));
    }

    void Notes()
    {
        // A fault and not a note, since the outline is only approximated; it turns a success into
        // "not all converted".
        if (m_roughTriangulation)
            m_faults.Add("note", 0, "some concave faces were triangulated approximately (work limit reached)");
        // Every corner and triangle is kept: a note, not a loss.
        if (m_cornerCuts)
            m_notes.Add("note", 0, "some faces whose outlines cross themselves were triangulated corner by corner");
        if (m_coloursMerged)
            m_notes.Add("note", 0, "shapes with more than 256 colours had similar colours merged");
    }

    // May be null; every use tests for that.
    IProgressIndicator* m_indicator;
    // Held by reference, so the caller's options must live as long as the Reader.
    const VrmlReadOptions& m_options;
    VrmlStore m_store;
    VrmlMeshWork m_work;
    // Faults decide the result code, while notes only add to the message.
    Faults m_faults;
    Faults m_notes;
    std::size_t m_range = 0;
    std::size_t m_reported = 0;
    std::size_t m_totalBytes = 0;
    std::size_t m_visits = 0;
    // Counts triangles and line points together over all items built.
    std::size_t m_triangles = 0;
    std::size_t m_loadedFiles = 0;
    bool m_stopWalking = false;
    bool m_tooDeep = false;
    bool m_stopBuilding = false;
    bool m_roughTriangulation = false;
    bool m_cornerCuts = false;
    bool m_coloursMerged = false;
    std::vector<Occurrence> m_occurrences;
    // Owns the Inline documents; the two maps below and NodeInfo only point to them.
    std::vector<std::unique_ptr<Document>> m_documents;
    std::map<std::string, Document*> m_byPath;
    std::map<FileId, Document*> m_byId;
    std::set<FileId> m_active;
    std::unordered_map<const VrmlNode*, NodeInfo> m_info;
    std::unordered_map<const VrmlNode*, ShapeInfo> m_shapes;
    std::unordered_map<const VrmlNode*, std::unique_ptr<VrmlLocalMesh>> m_meshes;
    std::vector<SPtr<MbItem>> m_items;
};

} // namespace

// Turns an Inline url into a local path without touching the disk. `path` is set only on success
// and `why` only on failure.
bool VrmlResolveUrl(const std::string& url, const std::string& folder, std::string& path, std::string& why)
{
    std::string u = url;
    while (!u.empty() && static_cast<unsigned char>(u.front()) <= ' ')
        u.erase(u.begin());
    while (!u.empty() && static_cast<unsigned char>(u.back()) <= ' ')
        u.pop_back();
    if (u.empty()) {
        why = "empty url";
        return false;
    }
    // A scheme of two letters or more ("C:" is a drive letter, not a scheme).
    std::size_t colon = 0;
    while (colon < u.size() && (std::isalnum(static_cast<unsigned char>(u[colon])) || u[colon] == '+' ||
                                u[colon] == '-' || u[colon] == '.'))
        ++colon;
    // "http:" has its colon at 4 and counts as a scheme. "C:" has it at 1 and goes on as a plain
    // path.
    const bool hasScheme =
        colon >= 2 && colon < u.size() && u[colon] == ':' && std::isalpha(static_cast<unsigned char>(u[0]));
    bool isUrl = false;
    if (hasScheme) {
        std::string scheme = u.substr(0, colon);
        for (char& c : scheme)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (scheme != "file") {
            why = "only local files are read, not " + scheme + ": urls";
            return false;
        }
        u = u.substr(colon + 1);
        if (u.compare(0, 2, "//") == 0) {
            const std::size_t slash = u.find('/', 2);
            const std::string host = u.substr(2, slash == std::string::npos ? std::string::npos : slash - 2);
            if (!host.empty() && host != "localhost") {
                why = "files on other hosts are not read";
                return false;
            }
            u = slash == std::string::npos ? std::string() : u.substr(slash);
        }
        isUrl = true;
    }
    // A fragment or query names a place inside the file, not the file.
    const std::size_t cut = u.find_first_of(isUrl ? "#?" : "#");
    // Done before decoding, so that an escaped mark survives as part of the name: "a%23b.wrl" ends
    // up as "a#b.wrl".
    if (cut != std::string::npos)
        u.erase(cut);
    std::string decoded;
    if (!PercentDecode(u, decoded)) {
        why = "bad url";
        return false;
    }
    // Written on Windows: back slashes separate folders.
    for (char& c : decoded)
        if (c == '\\')
            c = '/';
    // Tested again because cutting can leave nothing, as with "#View", which names only a place.
    if (decoded.empty()) {
        why = "empty url";
        return false;
    }
    // An absolute path needs no folder, so it also works for data read from memory without one.
    if (decoded.front() == '/') {
        path = decoded;
        return true;
    }
    if (folder.empty()) {
        why = "a relative url cannot be resolved without the file's folder";
        return false;
    }
    // The root folder already ends in a slash, and a second one would give "//b.wrl".
    path = folder == "/" ? "/" + decoded : folder + "/" + decoded;
    return true;
}

VrmlReadResult ReadVrml(const std::string& path, IProgressIndicator* indicator, const VrmlReadOptions& options)
{
    // A fresh Reader for each call, so limits, caches and faults start anew and nothing carries
    // over between reads.
    Reader reader(indicator, options);
    return reader.Run(&path, nullptr, 0);
}

VrmlReadResult ReadVrml(const char* data, std::size_t size, IProgressIndicator* indicator,
                        const VrmlReadOptions& options)
{
    // The bytes are viewed and not copied, so they must stay unchanged until the call returns.
    // Relative Inlines are found only if options.m_folder is set.
    Reader reader(indicator, options);
    return reader.Run(nullptr, data, size);
}

} // namespace zyn::detail
