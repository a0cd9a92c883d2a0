/*
 * Tests embedded resources from the registry up to the programs that use them. A bundle is three
 * arrays (tree, names, payload); registering it makes its paths visible to Resource, on which the
 * file engine and the stream are exercised. Expected data comes from the source files for the
 * library's own bundles, from entries built in memory through ScopedBundle, and from a run of the
 * bundler program. The registry is shared by the whole process, so tests use top folders of their
 * own and undo what they register; the one that destroys the registry runs in a child process.
 */
#include "corelib/io/lyr_resource.h"
#include "corelib/io/lyr_resource_p.h"

#include "corelib/kernel/lyr_exception.h"

#include "bundle_writer.h"

#include <gtest/gtest.h>

#include <zlib.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

// POSIX leaves this declaration to the program. It is handed to posix_spawn so that the bundler
// inherits this environment.
extern char** environ;

using namespace LYR;
namespace fs = std::filesystem;

namespace {

// Uses the stored length, so a zero byte inside the string does not cut the copy short.
std::string Text(const String& s)
{
    return std::string(s.c_str(), s.Length());
}

// Binary mode keeps line ends and byte values as they are on disk. A file that cannot be opened
// records a failure and yields an empty string; the caller carries on.
std::string ReadSource(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    EXPECT_TRUE(in) << file;
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// No data and an empty payload both come out as an empty string; a test that must tell them apart
// looks at GetData() itself.
std::string Payload(const Resource& resource)
{
    const unsigned char* data = resource.GetData();
    return data ? std::string(reinterpret_cast<const char*>(data), static_cast<std::size_t>(resource.GetSize()))
                : std::string();
}

// Turns the position into a plain integer that can be compared and printed. A stream in a failed
// state gives -1, so clear it first.
std::streamoff Pos(std::istream& in)
{
    return static_cast<std::streamoff>(in.tellg());
}

// How many registered bundles hold the resource's path.
std::size_t BundlesHolding(const Resource& resource)
{
    (void)resource.IsValid(); // resolves the path
    return resource.lyr_d()->m_related.size();
}

// Reads from the stream buffer, which skips no white space and so returns the bytes unchanged.
std::string ReadStream(std::istream& in)
{
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Reads from the current position with a buffer sized by GetSize(). A compressed entry has size 0
// until Open() succeeds, so open the engine first. An error result below zero gives an empty
// string.
std::string ReadEngine(ResFileEngine& engine)
{
    std::string data(static_cast<std::size_t>(engine.GetSize()), '\0');
    const std::int64_t n = engine.Read(data.data(), engine.GetSize());
    data.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
    return data;
}

// A bundle built by the bundler's core and registered for the life of the object.
class ScopedBundle
{
public:
    explicit ScopedBundle(const std::vector<bundler::Entry>& entries) : m_bundle(bundler::BuildBundle(entries))
    {
        // A constructor cannot use the fatal ASSERT macros, as they return from the function, so a
        // failed registration is recorded and the test goes on.
        EXPECT_TRUE(Register());
    }
    // The result is ignored: a test may have unregistered the bundle already.
    ~ScopedBundle() { Unregister(); }
    // Registration is given pointers into m_bundle. A copy would hold arrays at other addresses
    // and its destructor would try to unregister arrays that were never registered.
    ScopedBundle(const ScopedBundle&) = delete;
    ScopedBundle& operator=(const ScopedBundle&) = delete;

    // The version is a parameter so that tests can offer one the registry refuses.
    bool Register(int version = 1)
    {
        return lyr_RegisterResourceData(version, m_bundle.m_tree.data(), m_bundle.m_names.data(),
                                        m_bundle.m_payload.data());
    }
    bool Unregister(int version = 1)
    {
        return lyr_UnregisterResourceData(version, m_bundle.m_tree.data(), m_bundle.m_names.data(),
                                          m_bundle.m_payload.data());
    }

private:
    bundler::Bundle m_bundle;
};

// The defaults, country 0 and language 1, mark an entry without a locale, the kind that lookup
// finds. The data is stored as given, so a compressed entry must be passed in already packed.
bundler::Entry MakeEntry(std::string path, std::string data, std::uint16_t country = 0, std::uint16_t language = 1)
{
    bundler::Entry entry;
    entry.m_path = std::move(path);
    entry.m_data = std::move(data);
    entry.m_country = country;
    entry.m_language = language;
    return entry;
}

// The stored form of a compressed entry: the unpacked length, big-endian, then a zlib stream.
std::string Compressed(const std::string& text, std::uint32_t declaredLength)
{
    // compressBound gives the worst case for the buffer; compress then overwrites size with the
    // real length, to which the string is cut.
    uLongf size = compressBound(static_cast<uLong>(text.size()));
    std::string packed(size, '\0');
    EXPECT_EQ(compress(reinterpret_cast<Bytef*>(packed.data()), &size, reinterpret_cast<const Bytef*>(text.data()),
                       static_cast<uLong>(text.size())),
              Z_OK);
    packed.resize(size);
    // Most significant byte first: 300 is 0x12C and becomes 00 00 01 2C. The declared length is
    // separate from the text so that tests can store a wrong one.
    const char length[4] = {char(declaredLength >> 24), char(declaredLength >> 16), char(declaredLength >> 8),
                            char(declaredLength)};
    return std::string(length, 4) + packed;
}

// ---------------------------------------------------------------------------------------------
// The library's own bundles, registered while the library is loaded.

struct PathCase {
    // Becomes part of the test's name, so it must be unique in the table and hold just letters,
    // digits and underscores.
    const char* name;
    const char* path;
    bool valid;
    bool container;
    // File the payload must equal, below the resource sources (null: no payload).
    const char* source;
    // Expected absolute path (null: not checked).
    const char* absolute;
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// PathCase. Without it a failing case would be printed as raw bytes.
void PrintTo(const PathCase& c, std::ostream* os)
{
    *os << c.name << " (" << c.path << ")";
}

class LibraryPaths : public ::testing::TestWithParam<PathCase>
{};

TEST_P(LibraryPaths, Resolve)
{
    const PathCase& c = GetParam();
    Resource resource(c.path);
    ASSERT_EQ(resource.IsValid(), c.valid);
    EXPECT_EQ(resource.IsContainer(), c.container);
    // An entry stored as is can be compared with its source file byte for byte.
    EXPECT_FALSE(resource.IsCompressed());
    if (c.absolute) {
        EXPECT_EQ(Text(resource.GetAbsoluteFilePath()), c.absolute);
    }
    if (c.source) {
        const std::string expected = ReadSource(fs::path(LYR_TEST_RESOURCE_DIR) / c.source);
        EXPECT_EQ(resource.GetSize(), static_cast<std::int64_t>(expected.size()));
        EXPECT_EQ(Payload(resource), expected);
    } else {
        // Covers folders as well as paths that do not resolve: neither has a payload.
        EXPECT_EQ(resource.GetData(), nullptr);
        EXPECT_EQ(resource.GetSize(), 0);
    }
}

// The leading colon and slash are optional and repeated slashes count as one, yet ":///" is not
// the root. Names are matched exactly: case matters, and ".." is looked up as an ordinary name, so
// such a path resolves to nothing.
const PathCase kLibraryPaths[] = {
    {"outline_vert", ":/orvane/shaders/outline.vert", true, false, "orvane/shaders/outline.vert",
     ":/orvane/shaders/outline.vert"},
    {"relative", "orvane/shaders/outline.vert", true, false, "orvane/shaders/outline.vert",
     ":/orvane/shaders/outline.vert"},
    {"colon_relative", ":orvane/shaders/outline.vert", true, false, "orvane/shaders/outline.vert",
     ":/orvane/shaders/outline.vert"},
    {"slash_without_colon", "/orvane/shaders/outline.vert", true, false, "orvane/shaders/outline.vert",
     ":/orvane/shaders/outline.vert"},
    {"root", ":/", true, true, nullptr, ":/"},
    {"colon_alone", ":", true, true, nullptr, ":/"},
    {"folder", ":/orvane/shaders", true, true, nullptr, ":/orvane/shaders"},
    {"folder_trailing_slash", ":/orvane/shaders/", true, true, nullptr, nullptr},
    {"double_slash_start", "://orvane/shaders/toon.vert", true, false, "orvane/shaders/toon.vert", nullptr},
    {"repeated_slashes", ":/orvane//shaders///toon.vert", true, false, "orvane/shaders/toon.vert", nullptr},
    {"dot_dot_not_normalised", ":/orvane/shaders/../shaders/toon.vert", false, false, nullptr, nullptr},
    {"through_a_file", ":/orvane/shaders/toon.vert/x", false, false, nullptr, nullptr},
    {"case_differs", ":/orvane/Shaders/toon.vert", false, false, nullptr, nullptr},
    {"missing", ":/orvane/shaders/none.vert", false, false, nullptr, nullptr},
    {"slashes_only", ":///", false, false, nullptr, nullptr},
    {"minnaert_vert", ":/orvane/shaders/minnaert.vert", true, false, "orvane/shaders/minnaert.vert", nullptr},
    {"minnaert_frag", ":/orvane/shaders/minnaert.frag", true, false, "orvane/shaders/minnaert.frag", nullptr},
    {"outline_frag", ":/orvane/shaders/outline.frag", true, false, "orvane/shaders/outline.frag", nullptr},
    {"perpixellighting_vert", ":/orvane/shaders/perpixellighting.vert", true, false,
     "orvane/shaders/perpixellighting.vert", nullptr},
    {"perpixellighting_frag", ":/orvane/shaders/perpixellighting.frag", true, false,
     "orvane/shaders/perpixellighting.frag", nullptr},
    {"ssao_vert", ":/orvane/shaders/ssao.vert", true, false, "orvane/shaders/ssao.vert", nullptr},
    {"ssao_frag", ":/orvane/shaders/ssao.frag", true, false, "orvane/shaders/ssao.frag", nullptr},
    {"toon_frag", ":/orvane/shaders/toon.frag", true, false, "orvane/shaders/toon.frag", nullptr},
    {"blacklist", ":/orvane/windows/openglblacklists/default.json", true, false,
     "orvane/windows/openglblacklists/default.json", nullptr},
};

INSTANTIATE_TEST_SUITE_P(Bundles, LibraryPaths, ::testing::ValuesIn(kLibraryPaths),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(LibraryBundles, OutlineVertexShaderHasItsSize)
{
    // The size is also relied on further down: the lookup race compares against 151, and the
    // position test needs a file shorter than 200 bytes.
    EXPECT_EQ(Resource(":/orvane/shaders/outline.vert").GetSize(), 151);
}

TEST(LibraryBundles, DefaultFontIsTheBundledFile)
{
    Resource font(kDefaultFontPath);
    ASSERT_TRUE(font.IsValid());
    EXPECT_EQ(Payload(font), ReadSource(LYR_TEST_FONT_FILE));
    // A TrueType file starts with version 1.0.
    EXPECT_EQ(Payload(font).substr(0, 4), std::string("\0\1\0\0", 4));
}

TEST(LibraryBundles, BlacklistHasByteOrderMarkAndCrlf)
{
    const std::string text = Payload(Resource(":/orvane/windows/openglblacklists/default.json"));
    ASSERT_GE(text.size(), 3u);
    EXPECT_EQ(text.substr(0, 3), "\xEF\xBB\xBF");
    // Makes sure that there is at least one line end, as the loop below would pass on a text
    // without any. The three-byte mark at the start keeps its i - 1 inside the text.
    EXPECT_NE(text.find("\r\n"), std::string::npos);
    // Every line end is CRLF.
    for (std::size_t i = text.find('\n'); i != std::string::npos; i = text.find('\n', i + 1))
        EXPECT_EQ(text[i - 1], '\r') << "at " << i;
    EXPECT_NE(text.find("\"Lyrix built-in GPU driver blacklist\""), std::string::npos);
}

TEST(LibraryBundles, SharedFolderIsFoundInEveryBundle)
{
    Resource top(":/orvane");
    ASSERT_TRUE(top.IsValid());
    EXPECT_TRUE(top.IsContainer());
    // The library registers three bundles that each contain this folder, and one handle refers to
    // all of them.
    EXPECT_EQ(BundlesHolding(top), 3u);
}

TEST(LibraryBundles, RegisteringAgainChangesNothing)
{
    EXPECT_TRUE(detail::lyr_RegisterResourcesBlacklist());
    EXPECT_TRUE(detail::lyr_RegisterLibraryResources());
    // Still three: registering arrays that are already known succeeds without adding a root.
    EXPECT_EQ(BundlesHolding(Resource(":/orvane")), 3u);
}

TEST(LibraryBundles, UnregisterAndRegisterAgain)
{
    EXPECT_TRUE(detail::lyr_UnregisterLibraryResources());
    EXPECT_FALSE(Resource(":/orvane/shaders/outline.vert").IsValid());
    // The root belongs to the bundles too; with none registered even ":/" does not resolve.
    EXPECT_FALSE(Resource(":/").IsValid());
    // Unregistering what is not there still succeeds.
    EXPECT_TRUE(detail::lyr_UnregisterLibraryResources());
    // Restores the bundles, which other tests in this process depend on.
    EXPECT_TRUE(detail::lyr_RegisterLibraryResources());
    EXPECT_TRUE(Resource(":/orvane/shaders/outline.vert").IsValid());
}

// ---------------------------------------------------------------------------------------------
// The registry

TEST(ResourceRegistry, SameArraysTwiceKeepOneRoot)
{
    ScopedBundle bundle({MakeEntry("reg/twice.txt", "x")});
    // The constructor has registered these arrays once. The second call reports success but is not
    // counted, so the single Unregister below is enough to remove the path.
    EXPECT_TRUE(bundle.Register());
    EXPECT_EQ(BundlesHolding(Resource(":/reg/twice.txt")), 1u);
    EXPECT_TRUE(bundle.Unregister());
    EXPECT_FALSE(Resource(":/reg/twice.txt").IsValid());
    EXPECT_TRUE(bundle.Unregister());
}

TEST(ResourceRegistry, OnlyVersionOneIsAccepted)
{
    ScopedBundle bundle({MakeEntry("reg/version.txt", "x")});
    EXPECT_FALSE(bundle.Register(2));
    // A refused version changes nothing: the bundle registered as version 1 must still be there
    // afterwards.
    EXPECT_FALSE(bundle.Unregister(2));
    EXPECT_TRUE(Resource(":/reg/version.txt").IsValid());
}

TEST(ResourceRegistry, NullArraysAreRefused)
{
    const unsigned char byte = 0;
    // Each call leaves out a different one of the three arrays.
    EXPECT_FALSE(lyr_RegisterResourceData(1, nullptr, &byte, &byte));
    EXPECT_FALSE(lyr_RegisterResourceData(1, &byte, nullptr, &byte));
    EXPECT_FALSE(lyr_RegisterResourceData(1, &byte, &byte, nullptr));
}

TEST(ResourceRegistry, NewestBundleSuppliesThePayload)
{
    ScopedBundle older({MakeEntry("reg/same.txt", "older"), MakeEntry("reg/only_older.txt", "o")});
    {
        // Registered second and removed at the closing brace, so the same path is read with and
        // without a newer bundle in front.
        ScopedBundle newer({MakeEntry("reg/same.txt", "newer")});
        Resource same(":/reg/same.txt");
        EXPECT_EQ(Payload(same), "newer");
        // The handle refers to both bundles although the payload comes from the newer one.
        EXPECT_EQ(BundlesHolding(same), 2u);
        // The newer bundle also has the folder "reg" but not this file; the search must go on to
        // the older one.
        EXPECT_EQ(Payload(Resource(":/reg/only_older.txt")), "o");
    }
    EXPECT_EQ(Payload(Resource(":/reg/same.txt")), "older");
}

TEST(ResourceRegistry, HandleKeepsItsBundleAfterUnregistration)
{
    auto bundle = std::make_unique<ScopedBundle>(std::vector<bundler::Entry>{MakeEntry("reg/kept.txt", "kept")});
    Resource kept(":/reg/kept.txt");
    ASSERT_TRUE(kept.IsValid());
    ResourceRoot* root = kept.lyr_d()->m_related.at(0);
    // One reference belongs to the registry and one to the handle. Unregistering gives up the
    // registry's, which leaves 1 and keeps the root alive for the handle.
    EXPECT_EQ(root->m_refCount.load(), 2);
    EXPECT_TRUE(bundle->Unregister());
    EXPECT_EQ(root->m_refCount.load(), 1);
    EXPECT_TRUE(kept.IsValid());
    EXPECT_EQ(Payload(kept), "kept");
    // Clearing the handle drops the last reference; a new lookup finds nothing.
    kept.SetFileName(":/reg/kept.txt");
    EXPECT_FALSE(kept.IsValid());
}

TEST(ResourceRegistry, LookupsWhileBundlesComeAndGo)
{
    // Declared before the readers and destroyed after they are joined, so the arrays outlast every
    // lookup.
    const bundler::Bundle bundle = bundler::BuildBundle({MakeEntry("race/file.txt", "racing")});
    std::atomic<bool> stop{false};
    std::atomic<int> wrong{0};
    std::vector<std::thread> readers;
    for (int t = 0; t < 3; ++t) {
        readers.emplace_back([&] {
            while (!stop.load()) {
                // The library's own bundles are not touched by the loop below, so this path must
                // resolve each time while the registry changes around it.
                if (Resource(":/orvane/shaders/outline.vert").GetSize() != 151)
                    ++wrong;
                Resource racing(":/race/file.txt");
                // The path may be absent at this moment, but once resolved it must give the whole
                // payload, even if the bundle is unregistered between the two calls: the handle
                // holds a reference.
                if (racing.IsValid() && Payload(racing) != "racing")
                    ++wrong;
            }
        });
    }
    // The main thread adds and removes the bundle while the readers run. They count wrong results
    // in an atomic, and the verdict is given after the join.
    for (int i = 0; i < 2000; ++i) {
        EXPECT_TRUE(
            lyr_RegisterResourceData(1, bundle.m_tree.data(), bundle.m_names.data(), bundle.m_payload.data()));
        EXPECT_TRUE(
            lyr_UnregisterResourceData(1, bundle.m_tree.data(), bundle.m_names.data(), bundle.m_payload.data()));
    }
    // The readers loop until this is set; joining first would wait for ever.
    stop.store(true);
    for (std::thread& reader : readers)
        reader.join();
    EXPECT_EQ(wrong.load(), 0);
}

TEST(ResourceRegistry, DestroyedRegistryRefusesEverything)
{
    // Other tests of this program start threads (and sanitizers their own): re-run, not fork.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The handle resolved beforehand keeps its data, while new lookups and registrations fail.
    // Unregister returns false here, unlike on a live registry, where unknown arrays still give
    // true. _Exit leaves without running destructors, so nothing is undone after the registry has
    // gone.
    EXPECT_EXIT(
        {
            ScopedBundle bundle({MakeEntry("reg/late.txt", "late")});
            Resource held(":/reg/late.txt");
            const bool heldBefore = held.IsValid();
            detail::lyr_DestroyResourceRegistry();
            const bool ok = heldBefore && held.IsValid() && Payload(held) == "late" &&
                            !Resource(":/orvane/shaders/outline.vert").IsValid() && !bundle.Register() &&
                            !bundle.Unregister() && !detail::lyr_RegisterLibraryResources();
            std::_Exit(ok ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

// ---------------------------------------------------------------------------------------------
// Lookup rules on bundles made for the purpose

TEST(ResourceLookup, OnlyEntriesWithoutLocaleAreFound)
{
    // "both.txt" exists with and without a locale, and the neutral one must be picked. "lang.txt"
    // has country 0 but language 2, which shows that the language alone is enough to hide an
    // entry.
    ScopedBundle bundle({MakeEntry("loc/both.txt", "localised", 7, 2), MakeEntry("loc/both.txt", "neutral"),
                         MakeEntry("loc/only.txt", "localised", 7, 2), MakeEntry("loc/lang.txt", "l", 0, 2)});
    EXPECT_EQ(Payload(Resource(":/loc/both.txt")), "neutral");
    EXPECT_FALSE(Resource(":/loc/only.txt").IsValid());
    EXPECT_FALSE(Resource(":/loc/lang.txt").IsValid());
}

TEST(ResourceLookup, EmptyFolderHoldsNothing)
{
    // A folder with no children only comes from hand-made data: the bundler writes none.
    // Root (folder, 1 child at 1) -> "e" (folder, 0 children).
    const unsigned char tree[] = {0, 0, 0, 0, 0, 2, 0, 0, 0, 1, 0, 0, 0, 1,
                                  0, 0, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 2};
    const unsigned char names[] = {0, 1, 0, 0, 0, 'e', 0, 'e'};
    const unsigned char payload[] = {0};
    // The arrays are locals of this test. The checks that follow are non-fatal, so the
    // unregistration at the end is reached even when one fails.
    ASSERT_TRUE(lyr_RegisterResourceData(1, tree, names, payload));
    EXPECT_TRUE(Resource(":/e").IsContainer());
    // With a child count of zero the search has to stop at once, without looking at a child node.
    EXPECT_FALSE(Resource(":/e/x").IsValid());
    EXPECT_TRUE(lyr_UnregisterResourceData(1, tree, names, payload));
}

// ---------------------------------------------------------------------------------------------
// The file engine

TEST(ResFileEngine, ReadsTheWholeResource)
{
    ResFileEngine engine(":/orvane/shaders/toon.frag");
    ASSERT_TRUE(engine.Open());
    const std::string expected = ReadSource(fs::path(LYR_TEST_RESOURCE_DIR) / "orvane/shaders/toon.frag");
    EXPECT_EQ(engine.GetSize(), static_cast<std::int64_t>(expected.size()));
    EXPECT_FALSE(engine.AtEnd());
    EXPECT_EQ(ReadEngine(engine), expected);
    EXPECT_TRUE(engine.AtEnd());
    char c;
    // At the end Read gives 0, whereas ReadLine gives -1.
    EXPECT_EQ(engine.Read(&c, 1), 0);
    EXPECT_TRUE(engine.Close());
    // Closing puts the position back to the start.
    EXPECT_EQ(engine.GetPos(), 0);
}

TEST(ResFileEngine, ReadReturnsOnlyWhatRemains)
{
    ResFileEngine engine(":/orvane/shaders/outline.vert");
    ASSERT_TRUE(engine.Open());
    // Leaves three bytes, so a request for 100 returns 3 and the next one 0.
    ASSERT_TRUE(engine.Seek(engine.GetSize() - 3));
    char buffer[100];
    EXPECT_EQ(engine.Read(buffer, sizeof buffer), 3);
    const std::string source = ReadSource(fs::path(LYR_TEST_RESOURCE_DIR) / "orvane/shaders/outline.vert");
    EXPECT_EQ(std::string(buffer, 3), source.substr(source.size() - 3));
    EXPECT_EQ(engine.Read(buffer, sizeof buffer), 0);
    EXPECT_TRUE(engine.AtEnd());
}

TEST(ResFileEngine, SeekStaysInsideThePayload)
{
    ResFileEngine engine(":/orvane/shaders/outline.vert");
    ASSERT_TRUE(engine.Open());
    // The refused seeks below must leave the position at 10. The size itself is a valid position,
    // one past the last byte.
    ASSERT_TRUE(engine.Seek(10));
    EXPECT_FALSE(engine.Seek(-1));
    EXPECT_FALSE(engine.Seek(engine.GetSize() + 1));
    EXPECT_EQ(engine.GetPos(), 10);
    EXPECT_TRUE(engine.Seek(engine.GetSize()));
    EXPECT_TRUE(engine.AtEnd());
}

TEST(ResFileEngine, ReadLine)
{
    // Twelve bytes, read as 2 + 2 + 4 + 4. The line feed is part of the returned line, a small
    // limit splits a line and the next call continues it, and the last line needs no line feed.
    ScopedBundle bundle({MakeEntry("lines/three.txt", "one\ntwo\nlast")});
    ResFileEngine engine(":/lines/three.txt");
    ASSERT_TRUE(engine.Open());
    char line[16];
    EXPECT_EQ(engine.ReadLine(line, 0), 0);
    EXPECT_EQ(engine.ReadLine(line, 2), 2);
    EXPECT_EQ(std::string(line, 2), "on");
    EXPECT_EQ(engine.ReadLine(line, sizeof line), 2);
    EXPECT_EQ(std::string(line, 2), "e\n");
    EXPECT_EQ(engine.ReadLine(line, sizeof line), 4);
    EXPECT_EQ(std::string(line, 4), "two\n");
    EXPECT_EQ(engine.ReadLine(line, sizeof line), 4);
    EXPECT_EQ(std::string(line, 4), "last");
    EXPECT_EQ(engine.ReadLine(line, sizeof line), -1);
}

TEST(ResFileEngine, PathThatNamesNothing)
{
    ResFileEngine engine(":/orvane/shaders/none.vert");
    EXPECT_FALSE(engine.Open());
    EXPECT_EQ(engine.GetSize(), 0);
    EXPECT_TRUE(engine.AtEnd());
    // Even position 0 is refused when there is no resource behind the engine.
    EXPECT_FALSE(engine.Seek(0));
    char c;
    EXPECT_EQ(engine.Read(&c, 1), 0);
    EXPECT_EQ(engine.GetFileFlags(~0), 0);
    // The error code is set although the error text stays empty, so callers have to go by the
    // code.
    EXPECT_EQ(engine.GetError(), 8);
    EXPECT_TRUE(engine.GetErrorString().IsEmpty());

    ResFileEngine empty("");
    EXPECT_FALSE(empty.Open());
}

TEST(ResFileEngine, SetFileNameKeepsThePosition)
{
    ResFileEngine engine(":/orvane/shaders/toon.frag");
    ASSERT_TRUE(engine.Open());
    ASSERT_TRUE(engine.Seek(200));
    // outline.vert is shorter than 200 bytes: nothing is left to read there.
    engine.SetFileName(":/orvane/shaders/outline.vert");
    // The position is past the 151 bytes of the new file. The remainder would be 151 - 200 = -49,
    // which Read must turn into 0.
    EXPECT_EQ(engine.GetPos(), 200);
    char c;
    EXPECT_EQ(engine.Read(&c, 1), 0);
}

TEST(ResFileEngine, MapIsNeitherOfferedNorDone)
{
    ResFileEngine engine(":/orvane/shaders/outline.vert");
    EXPECT_FALSE(engine.SupportsExtension(AbsFileEngine::MapExtension));
    EXPECT_TRUE(engine.SupportsExtension(AbsFileEngine::UnmapExtension));
    // Unmap succeeds with null arguments and without an earlier map, and an unknown extension just
    // returns false; a map request throws.
    EXPECT_TRUE(engine.Extension(AbsFileEngine::UnmapExtension, nullptr, nullptr));
    EXPECT_FALSE(engine.Extension(0, nullptr, nullptr));
    try {
        engine.Extension(AbsFileEngine::MapExtension, nullptr, nullptr);
        // Reached only if nothing was thrown.
        FAIL() << "map did not fail";
    } catch (const AssertionViolationException& e) {
        const std::string message = Text(e.message());
        // Searching backwards from position 0 can match at the very start only, which makes this a
        // prefix test.
        EXPECT_EQ(message.rfind("0 ", 0), 0u) << message;
        EXPECT_NE(message.find("lyrix/src/corelib/io/lyr_resource.cpp"), std::string::npos) << message;
    }
}

struct FlagsCase {
    const char* name;
    const char* path;
    int wanted;
    int expected;
};

void PrintTo(const FlagsCase& c, std::ostream* os)
{
    *os << c.name << " (" << c.path << ", wanted 0x" << std::hex << c.wanted << std::dec << ")";
}

class ResFileEngineFlags : public ::testing::TestWithParam<FlagsCase>
{};

TEST_P(ResFileEngineFlags, Report)
{
    // The engine is not opened: the flags follow from the path alone.
    ResFileEngine engine(GetParam().path);
    EXPECT_EQ(engine.GetFileFlags(GetParam().wanted), GetParam().expected);
}

// The answer is not simply wanted & flags. Asking for 0x0001 brings the whole of 0x4444, and
// asking for 0x10000 on a file brings 0x20000. 0x800000 appears for the root but not for other
// folders, and a path that does not resolve gives 0 whatever is wanted.
const FlagsCase kFlagsCases[] = {
    {"root_everything", ":/", 0xFFFFFFF, 0x4444 | 0x40000 | 0x400000 | 0x800000},
    {"colon_is_root", ":", 0xFF00000, 0x400000 | 0x800000},
    {"folder_everything", ":/orvane/shaders", 0xFFFFFFF, 0x4444 | 0x40000 | 0x400000},
    {"file_everything", ":/orvane/shaders/ssao.frag", 0xFFFFFFF, 0x4444 | 0x20000 | 0x400000},
    {"file_permissions_only", ":/orvane/shaders/ssao.frag", 0x0001, 0x4444},
    {"file_type_only", ":/orvane/shaders/ssao.frag", 0x10000, 0x20000},
    {"nothing_wanted", ":/orvane/shaders/ssao.frag", 0, 0},
    {"missing", ":/orvane/nothing", 0xFFFFFFF, 0},
};

INSTANTIATE_TEST_SUITE_P(Paths, ResFileEngineFlags, ::testing::ValuesIn(kFlagsCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(ResFileEngine, CompressedEntryIsUnpackedByOpen)
{
    const std::string text = "compressed entries are unpacked when the engine opens them; " + std::string(300, 'z');
    const std::string stored = Compressed(text, static_cast<std::uint32_t>(text.size()));
    bundler::Entry entry = MakeEntry("zip/text.txt", stored);
    // This just marks the entry; its data was packed by Compressed above.
    entry.m_compressed = true;
    ScopedBundle bundle({entry});

    Resource resource(":/zip/text.txt");
    EXPECT_TRUE(resource.IsCompressed());
    ResFileEngine engine(":/zip/text.txt");
    // The unpacked size is known after Open() and is given up again by Close(), hence 0 before and
    // after.
    EXPECT_EQ(engine.GetSize(), 0);
    ASSERT_TRUE(engine.Open());
    EXPECT_EQ(engine.GetSize(), static_cast<std::int64_t>(text.size()));
    EXPECT_EQ(ReadEngine(engine), text);
    EXPECT_TRUE(engine.Close());
    EXPECT_EQ(engine.GetSize(), 0);

    // A stream reads the entry as stored.
    ResourceStream stream(":/zip/text.txt");
    EXPECT_EQ(ReadStream(stream), stored);
}

TEST(ResFileEngine, BrokenCompressedEntryDoesNotOpen)
{
    const std::string text = "a text of some length, packed";
    // The array length is passed because the data starts with zero bytes: four for the length,
    // which declares 16, and 17 that are no zlib stream.
    bundler::Entry garbage = MakeEntry("zip/garbage.txt", std::string("\0\0\0\x10not a zlib stream", 21));
    // The stream itself is intact, but the 29 bytes of text are declared as 34 here and as 24
    // below. Either mismatch must fail Open().
    bundler::Entry longer =
        MakeEntry("zip/longer.txt", Compressed(text, static_cast<std::uint32_t>(text.size() + 5)));
    bundler::Entry shorter =
        MakeEntry("zip/shorter.txt", Compressed(text, static_cast<std::uint32_t>(text.size() - 5)));
    // Declares almost 4 GiB for a short text; Open() has to fail in an orderly way and not hand
    // out such a size.
    bundler::Entry huge = MakeEntry("zip/huge.txt", Compressed(text, 0xFFFFFFFFu));
    // Two bytes are too few even for the four-byte length.
    bundler::Entry truncated = MakeEntry("zip/truncated.txt", std::string("\0\0", 2));
    std::vector<bundler::Entry> entries{garbage, longer, shorter, huge, truncated};
    for (auto& e : entries)
        e.m_compressed = true;
    ScopedBundle bundle(entries);
    for (const auto& e : entries) {
        ResFileEngine engine(String(":/") + e.m_path.c_str());
        EXPECT_FALSE(engine.Open()) << e.m_path;
        EXPECT_EQ(engine.GetSize(), 0) << e.m_path;
    }
}

// ---------------------------------------------------------------------------------------------
// The stream

TEST(ResourceStream, DeliversByteFFAsAValue)
{
    // As a signed char 0xFF is -1, the usual value of eof. The stream has to return it as 255, or
    // reading would stop at the second byte.
    const unsigned char block[] = {0x41, 0xFF, 0x00, 0x80};
    ResourceStream stream(block, sizeof block);
    EXPECT_EQ(stream.peek(), 0x41);
    EXPECT_EQ(stream.get(), 0x41);
    EXPECT_EQ(stream.peek(), 0xFF);
    EXPECT_EQ(stream.get(), 0xFF);
    EXPECT_EQ(stream.get(), 0x00);
    EXPECT_EQ(stream.get(), 0x80);
    EXPECT_EQ(stream.get(), std::char_traits<char>::eof());
    EXPECT_TRUE(stream.eof());
}

TEST(ResourceStream, SeekFromTheEndReadsTheLastBytes)
{
    const unsigned char block[] = {'0', '1', '2', '3', '4', '5', '6', '7', '8', 0xFF};
    ResourceStream stream(block, sizeof block);
    // Ten bytes less four is position 6, so "678" and 0xFF remain. Reading exactly those four does
    // not set eof, so the position can still be asked for.
    ASSERT_FALSE(stream.seekg(-4, std::ios_base::end).fail());
    char tail[4];
    ASSERT_FALSE(stream.read(tail, 4).fail());
    EXPECT_EQ(std::string(tail, 4), "678\xFF");
    EXPECT_EQ(Pos(stream), 10);
}

TEST(ResourceStream, SeekBeyondTheEndLandsAtTheEnd)
{
    const unsigned char block[] = {'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', 'i', 'j'};
    ResourceStream stream(block, sizeof block);
    // A target of 25 is cut to the size, 10, and the seek reports success.
    ASSERT_FALSE(stream.seekg(25).fail());
    EXPECT_EQ(Pos(stream), 10);
    EXPECT_EQ(stream.get(), std::char_traits<char>::eof());

    // The read at the end set the fail bit, and with it a seek does nothing. After clearing, 8 + 5
    // = 13 is again cut to 10.
    stream.clear();
    ASSERT_FALSE(stream.seekg(8).fail());
    ASSERT_FALSE(stream.seekg(5, std::ios_base::cur).fail());
    EXPECT_EQ(Pos(stream), 10);
    EXPECT_EQ(stream.get(), std::char_traits<char>::eof());
}

TEST(ResourceStream, BulkReadStopsAtTheEnd)
{
    const unsigned char block[] = {'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', 'i', 'j'};
    ResourceStream stream(block, sizeof block);
    char buffer[100];
    stream.read(buffer, sizeof buffer);
    // A short read sets both eof and fail, so gcount is what tells how many bytes arrived. Without
    // the clear below the position would read as -1.
    EXPECT_EQ(stream.gcount(), 10);
    EXPECT_TRUE(stream.eof());
    stream.clear();
    EXPECT_EQ(Pos(stream), 10);
}

TEST(ResourceStream, NegativePositionReadsNothing)
{
    const unsigned char block[] = {'a', 'b', 'c'};
    ResourceStream stream(block, sizeof block);
    // The seek is accepted, and it is the next read that reports the end. The stream stays usable:
    // after a clear, a valid seek reads on as normal.
    ASSERT_FALSE(stream.seekg(-3, std::ios_base::beg).fail());
    EXPECT_EQ(stream.get(), std::char_traits<char>::eof());
    stream.clear();
    ASSERT_FALSE(stream.seekg(1).fail());
    EXPECT_EQ(stream.get(), 'b');
}

TEST(ResourceStream, EmptyStreamCannotSeek)
{
    ResourceStream stream;
    EXPECT_EQ(stream.get(), std::char_traits<char>::eof());
    stream.clear();
    // With no data behind it, the stream refuses even position 0.
    EXPECT_TRUE(stream.seekg(0).fail());
    // A null block counts as empty whatever length is given.
    ResourceStream nothing(nullptr, 10);
    EXPECT_EQ(nothing.get(), std::char_traits<char>::eof());
}

TEST(ResourceStream, OverAResourcePath)
{
    ResourceStream shader(":/orvane/shaders/outline.vert");
    EXPECT_EQ(ReadStream(shader), ReadSource(fs::path(LYR_TEST_RESOURCE_DIR) / "orvane/shaders/outline.vert"));

    // A folder has no payload, so it reads as an empty stream, as does a path that does not
    // resolve.
    ResourceStream folder(":/orvane/shaders");
    EXPECT_EQ(folder.get(), std::char_traits<char>::eof());
    ResourceStream missing(":/orvane/none");
    EXPECT_EQ(missing.get(), std::char_traits<char>::eof());

    // Lines come out with their CR, as stored.
    ResourceStream blacklist(":/orvane/windows/openglblacklists/default.json");
    std::string line;
    // getline removes the line feed but not the carriage return, and the byte order mark stays at
    // the front.
    ASSERT_FALSE(std::getline(blacklist, line).fail());
    EXPECT_EQ(line, "\xEF\xBB\xBF{\r");
}

TEST(ResourceStream, InitWithAPathThatNamesNothingKeepsTheData)
{
    const unsigned char block[] = {'k', 'e', 'p', 't'};
    ResourceStream stream(block, sizeof block);
    // A path that does not resolve leaves the stream on its old block instead of emptying it.
    stream.Init(":/orvane/none");
    EXPECT_EQ(ReadStream(stream), "kept");
}

// ---------------------------------------------------------------------------------------------
// Round trip through the bundler program

class TempFolder
{
public:
    TempFolder()
    {
        // mkdtemp writes the unique name over the six X in place, so it needs a modifiable string.
        std::string pattern = (fs::temp_directory_path() / "lyr_resource_test.XXXXXX").string();
        if (!mkdtemp(pattern.data()))
            throw std::runtime_error("mkdtemp failed");
        m_path = pattern;
    }
    ~TempFolder()
    {
        // With an error code the removal does not throw for file system errors, which matters in a
        // destructor.
        std::error_code ec;
        fs::remove_all(m_path, ec);
    }
    // Two objects with the same path would each delete the folder.
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    const fs::path& Path() const { return m_path; }

private:
    fs::path m_path;
};

void WriteFile(const fs::path& file, const std::string& data)
{
    // ofstream creates no folders, so the parents have to exist first. A failed ASSERT leaves this
    // function but not the test that called it.
    fs::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary);
    out << data;
    ASSERT_TRUE(out) << file;
}

// Runs the bundler with its error output in a file; returns the exit code.
int RunBundler(const std::vector<std::string>& args, const fs::path& errors)
{
    std::vector<std::string> all{LYR_TEST_BUNDLER};
    all.insert(all.end(), args.begin(), args.end());
    // argv points into the strings of all, so that vector must not change from here until the
    // spawn. The null pointer added below ends the list, as posix_spawn requires.
    std::vector<char*> argv;
    for (std::string& a : all)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Sends the child's descriptor 2 to the file. O_TRUNC empties it on each run, so the text
    // found there belongs to the latest run.
    posix_spawn_file_actions_addopen(&actions, 2, errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = 0;
    // posix_spawn returns its error number directly and does not report it through a -1 result.
    const int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0)
        return -1;
    int status = 0;
    // A child ended by a signal has no exit code. It gives -1, which no real exit code (0 to 255)
    // can equal.
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status))
        return -1;
    return WEXITSTATUS(status);
}

std::vector<unsigned char> ReadBytes(const fs::path& file)
{
    const std::string data = ReadSource(file);
    return std::vector<unsigned char>(data.begin(), data.end());
}

// Three-character names of [0-9A-Za-z] whose hash equals that of seed.
std::vector<std::string> CollidingNames(const std::string& seed)
{
    const std::string alphabet = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
    // Widening character by character is correct for an ASCII seed. The search tries all 62 * 62 *
    // 62 = 238328 names, so the result includes the seed itself if it has three characters of the
    // alphabet.
    const std::uint32_t target = bundler::NameHash(std::u16string(seed.begin(), seed.end()));
    std::vector<std::string> names;
    for (char a : alphabet)
        for (char b : alphabet)
            for (char c : alphabet) {
                const std::u16string name{char16_t(a), char16_t(b), char16_t(c)};
                if (bundler::NameHash(name) == target)
                    names.push_back(std::string{a, b, c});
            }
    return names;
}

TEST(Bundler, RoundTripThroughATemporaryFolder)
{
    TempFolder temp;
    const fs::path in = temp.Path() / "in";
    std::map<std::string, std::string> files;
    std::string binary;
    // Every byte value once, so a zero, a line feed or 0xFF altered on the way would be noticed.
    for (int i = 0; i < 256; ++i)
        binary.push_back(static_cast<char>(i));
    files["plain.txt"] = "plain text\n";
    files["binary.dat"] = binary + std::string(3, '\xFF');
    files["empty.txt"] = "";
    files["a/b/c/deep.txt"] = "deep";
    // Forty siblings with spread hashes, and a run of names sharing one hash in their midst;
    // one of the run is a folder.
    for (int i = 0; i < 40; ++i) {
        char name[8];
        std::snprintf(name, sizeof name, "n%02d", i);
        files[std::string("many/") + name] = std::string("filler ") + name;
    }
    const std::vector<std::string> colliding = CollidingNames("n20");
    // With fewer names the run would be too short to test the search among equal hashes.
    ASSERT_GE(colliding.size(), 5u);
    // "n20" is one of the forty fillers as well; its text is replaced here, so the colliding one
    // is expected.
    for (const std::string& name : colliding)
        files["many/" + name] = "colliding " + name;
    // Takes an end of the run that is not "n20", so that name stays a file. The entry is erased
    // first because one path cannot be both file and folder.
    const std::string folderInRun = colliding.front() == "n20" ? colliding.back() : colliding.front();
    files.erase("many/" + folderInRun);
    files["many/" + folderInRun + "/inner.txt"] = "inside a colliding folder";
    for (const auto& [path, data] : files)
        WriteFile(in / path, data);
    // Not ASCII: hashed over UTF-16 when built, over signed bytes at lookup, so never found.
    WriteFile(in / "caf\xC3\xA9.txt", "unreachable");

    const fs::path out = temp.Path() / "out";
    // "rt=" places the folder's content below ":/rt". With --raw the three arrays come out as
    // separate files, which can be registered without compiling anything.
    ASSERT_EQ(RunBundler({"--raw", "--output", out.string(), "rt=" + in.string()}, temp.Path() / "errors"), 0)
        << ReadSource(temp.Path() / "errors");
    const std::vector<unsigned char> tree = ReadBytes(out / "tree");
    const std::vector<unsigned char> names = ReadBytes(out / "names");
    const std::vector<unsigned char> payload = ReadBytes(out / "payload");
    ASSERT_TRUE(lyr_RegisterResourceData(1, tree.data(), names.data(), payload.data()));

    for (const auto& [path, data] : files) {
        const String resourcePath = String(":/rt/") + path.c_str();
        // Each file is read twice, through a handle and through a stream.
        Resource resource(resourcePath);
        ASSERT_TRUE(resource.IsValid()) << path;
        EXPECT_FALSE(resource.IsContainer()) << path;
        EXPECT_EQ(Payload(resource), data) << path;
        ResourceStream stream(resourcePath);
        EXPECT_EQ(ReadStream(stream), data) << path;
    }
    EXPECT_TRUE(Resource(String(":/rt/many/") + folderInRun.c_str()).IsContainer());
    EXPECT_TRUE(Resource(":/rt/a/b").IsContainer());
    // A name of the run that was never written.
    EXPECT_FALSE(Resource(":/rt/many/n20x").IsValid());
    EXPECT_FALSE(Resource(":/rt/caf\xC3\xA9.txt").IsValid());

    // The name is stored as UTF-16 with the UTF-16 hash, which the byte hash does not meet.
    const std::u16string cafe = u"caf\u00E9.txt";
    // Builds the record as it should stand in the names array: a two-byte length (8 here), the
    // four-byte hash, then the UTF-16 units, each with its high byte first.
    std::vector<unsigned char> stored{0, static_cast<unsigned char>(cafe.size())};
    const std::uint32_t hash = bundler::NameHash(cafe);
    for (int shift = 24; shift >= 0; shift -= 8)
        stored.push_back(static_cast<unsigned char>(hash >> shift));
    for (char16_t c : cafe) {
        stored.push_back(static_cast<unsigned char>(c >> 8));
        stored.push_back(static_cast<unsigned char>(c));
    }
    // Finding the record proves that the bundler did store the file; the failed lookup is
    // therefore due to the differing hash.
    EXPECT_NE(std::search(names.begin(), names.end(), stored.begin(), stored.end()), names.end());
    const std::string cafeBytes = "caf\xC3\xA9.txt";
    EXPECT_NE(
        detail::lyr_ResourceNameHash(reinterpret_cast<const signed char*>(cafeBytes.data()), cafeBytes.size()),
        hash);

    // The arrays are local vectors, so the bundle has to leave the registry before they are
    // destroyed.
    EXPECT_TRUE(lyr_UnregisterResourceData(1, tree.data(), names.data(), payload.data()));
    EXPECT_FALSE(Resource(":/rt/plain.txt").IsValid());
}

TEST(Bundler, WritesACppSource)
{
    TempFolder temp;
    WriteFile(temp.Path() / "one.txt", "1");
    // The folder "gen" does not exist yet, so the bundler has to create it.
    const fs::path source = temp.Path() / "gen" / "bundle.cpp";
    ASSERT_EQ(RunBundler({"--name", "Sample", "--output", source.string(),
                          "x/one.txt=" + (temp.Path() / "one.txt").string()},
                         temp.Path() / "errors"),
              0)
        << ReadSource(temp.Path() / "errors");
    const std::string text = ReadSource(source);
    // The value of --name ends up inside the function names, which is why it has to be a valid
    // identifier.
    EXPECT_NE(text.find("bool lyr_RegisterResourcesSample()"), std::string::npos);
    EXPECT_NE(text.find("lyr_UnregisterResourceData(1, kTree, kNames, kPayload)"), std::string::npos);
}

struct BadRun {
    const char* name;
    std::vector<std::string> args;
};

TEST(Bundler, RefusesBadInput)
{
    TempFolder temp;
    const std::string file = (temp.Path() / "a.txt").string();
    WriteFile(file, "a");
    const std::string output = (temp.Path() / "out.cpp").string();
    // A row passes if the bundler exits with 1, prints a message with its own prefix and writes no
    // output. "file_and_folder" asks for x as a file and as the parent of y.
    const std::vector<BadRun> runs = {
        {"no_inputs", {"--name", "N", "--output", output}},
        {"no_name", {"--output", output, "x=" + file}},
        {"name_not_identifier", {"--name", "1x", "--output", output, "x=" + file}},
        {"missing_file", {"--name", "N", "--output", output, "x=" + file + ".none"}},
        {"no_equals", {"--name", "N", "--output", output, file}},
        {"same_path_twice", {"--name", "N", "--output", output, "x=" + file, "x=" + file}},
        {"file_and_folder", {"--name", "N", "--output", output, "x=" + file, "x/y=" + file}},
        {"dot_dot_segment", {"--name", "N", "--output", output, "a/../b=" + file}},
        {"empty_segment", {"--name", "N", "--output", output, "a//b=" + file}},
        {"unknown_option", {"--zip", "--name", "N", "--output", output, "x=" + file}},
    };
    for (const BadRun& run : runs) {
        const fs::path errors = temp.Path() / "errors";
        EXPECT_EQ(RunBundler(run.args, errors), 1) << run.name;
        EXPECT_NE(ReadSource(errors).find("lyr_bundler: "), std::string::npos) << run.name;
        // The rows share one output path, so a file left by one run would make the later rows fail
        // too.
        EXPECT_FALSE(fs::exists(output)) << run.name;
    }
}

} // namespace
