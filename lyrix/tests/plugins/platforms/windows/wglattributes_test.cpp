// WGL choices without a device context: the pixel-format and context attribute lists, the sample
// retries against a fake chooser, the GDI scan over a table of formats, and the conversions
// between formats and pixel-format descriptors.

#include "plugins/platforms/windows/lyr_wglattributes_p.h"

#include <gtest/gtest.h>

#include <cstring>
#include <ostream>
#include <string>
#include <vector>

namespace {

using LYR::RenderingAreaFormat;
using LYR::WglAdditionalFormat;
using LYR::WglContextFormat;
using LYR::WglPixelFormatCalls;

// Feeds hand-made formats and descriptors to the WGL selection functions and compares the results
// with literal values. Attribute lists are flat key and value pairs ended by a 0, and the expected
// vectors include that 0. The retry tests build a real list, pass it to a scripted chooser and
// record what it is asked. The choice tests reach descriptors through the callbacks of
// WglPixelFormatCalls, which read a FakeFormats table, so that table has to outlive the calls made
// from it. Each test builds its own fakes, so the tests can run in any order.
constexpr WglAdditionalFormat kDirect{WglAdditionalFormat::DirectRendering, 0};

// Sets the three things the context list is built from and leaves the rest of the format at its
// defaults. The options arrive as an unsigned char, so a flag above 0xFF would be cut off before
// it reached SetOptions. Leaving the argument out means no option bits at all.
RenderingAreaFormat Versioned(int major, int minor, RenderingAreaFormat::OpenGLContextProfile profile,
                              unsigned char options = 0)
{
    RenderingAreaFormat format;
    format.SetVersion(major, minor);
    format.SetProfile(profile);
    format.SetOptions(options);
    return format;
}

// One row of the context table. The name becomes part of the gtest name, so it has to be unique
// within the table and made of letters and digits, without spaces.
struct ContextCase {
    const char* name;
    RenderingAreaFormat format;
    // Major version in the high byte and minor in the low one: 0x406 is 4.6 and 0x300 is 3.0. The
    // version asked for is held down to this one.
    int defaultVersion;
    // The whole list in order, with the closing 0. The comparison is exact, so a pair that moves,
    // or a missing end mark, fails the row.
    std::vector<int> expected;
};

// gtest finds this overload through the namespace of the type and uses it in failure messages.
// Without it the parameter would be printed as raw bytes.
void PrintTo(const ContextCase& c, std::ostream* os)
{
    *os << c.name;
}

class ContextAttributesTest : public ::testing::TestWithParam<ContextCase>
{};

TEST_P(ContextAttributesTest, BuildsTheList)
{
    const ContextCase& c = GetParam();
    // Only the version of the default format varies between rows; its other fields stay as
    // constructed.
    WglContextFormat defaultFormat;
    defaultFormat.version = c.defaultVersion;
    EXPECT_EQ(LYR::lyr_WglContextAttributes(c.format, defaultFormat), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Table, ContextAttributesTest,
                         ::testing::Values(ContextCase{"CoreUnderANewerDefault",
                                                       Versioned(3, 3, RenderingAreaFormat::ProfileCore),
                                                       0x406,
                                                       {0x2091, 3, 0x2092, 3, 0x2094, 0x2, 0x9126, 1, 0}},
                                           // Capped at the default context's 3.0: below 3.2 no profile is sent.
                                           ContextCase{"CappedAtTheDefault",
                                                       Versioned(4, 5, RenderingAreaFormat::ProfileCompatibility),
                                                       0x300,
                                                       {0x2091, 3, 0x2092, 0, 0x2094, 0x2, 0}},
                                           ContextCase{"CompatibilityWithDeprecatedFunctions",
                                                       Versioned(4, 5, RenderingAreaFormat::ProfileCompatibility,
                                                                 RenderingAreaFormat::OptionDeprecatedFunctions),
                                                       0x406,
                                                       {0x2091, 4, 0x2092, 5, 0x2094, 0, 0x9126, 2, 0}},
                                           ContextCase{"DebugAndResetNotification",
                                                       Versioned(2, 1, RenderingAreaFormat::ProfileNone,
                                                                 RenderingAreaFormat::OptionDebugContext |
                                                                     RenderingAreaFormat::OptionResetNotification),
                                                       0x406,
                                                       {0x2091, 2, 0x2092, 1, 0x2094, 0x1, 0x8256, 0x8252, 0}},
                                           ContextCase{"VersionOneOneSendsNoVersion",
                                                       Versioned(1, 1, RenderingAreaFormat::ProfileNone),
                                                       0x406,
                                                       {0x2094, 0, 0}}),
                         [](const ::testing::TestParamInfo<ContextCase>& info) {
                             // Names the instances after the rows, so a single case can be picked
                             // with a test filter; the default would be running numbers.
                             return std::string(info.param.name);
                         });

// Changes nothing but the sample count, so a list built from it can differ from the one of the
// default format only in the sample keys.
RenderingAreaFormat Samples(int samples)
{
    RenderingAreaFormat format;
    format.SetSamples(samples);
    return format;
}

// Everything the list can hold.
RenderingAreaFormat FullFormat()
{
    // Also used by the descriptor test further down, so a changed value here has to be followed in
    // both places.
    RenderingAreaFormat format;
    format.SetRedBufferSize(8);
    format.SetGreenBufferSize(8);
    // Unlike the other two channels on purpose of the sum: the list then has to show a colour of
    // 21, which is 8 + 8 + 5 and not three times one channel.
    format.SetBlueBufferSize(5);
    // An explicit zero is not the same as an unset size. The attribute list passes it on as
    // 0x201B, 0, where the default format gives 8; the descriptor conversion turns it back into 8.
    format.SetAlphaBufferSize(0);
    format.SetDepthBufferSize(24);
    // Here the zero is not passed on: the list still asks for 8 under 0x2023.
    format.SetStencilBufferSize(0);
    // Turns the value under 0x2011 to 0; the default swap behaviour gives 1 there.
    format.SetSwapBehavior(RenderingAreaFormat::SwapSingleBuffer);
    format.SetEnabledStereo(true);
    format.SetSamples(4);
    return format;
}

// With green and blue unset there is no sum to send, so the colour falls back to 24, yet the red
// size still gets its own pair, 0x2015, 5.
RenderingAreaFormat RedOnly()
{
    RenderingAreaFormat format;
    format.SetRedBufferSize(5);
    return format;
}

struct PixelCase {
    const char* name;
    RenderingAreaFormat format;
    WglAdditionalFormat additional;
    // Whether the sample keys may be used. With false, a request for 4 samples gives the same list
    // as the default format, which still holds the pair 0x2041, 0.
    bool sampleBuffers;
    std::vector<int> expected;
};

void PrintTo(const PixelCase& c, std::ostream* os)
{
    *os << c.name;
}

class PixelFormatAttributesTest : public ::testing::TestWithParam<PixelCase>
{};

// The three inputs are passed straight through, so a failing row points at the list builder
// itself. The retry tests start from lists made by the same function; when both fail, look here
// first.
TEST_P(PixelFormatAttributesTest, BuildsTheList)
{
    const PixelCase& c = GetParam();
    EXPECT_EQ(LYR::lyr_WglPixelFormatAttributes(c.format, c.additional, c.sampleBuffers), c.expected);
}

// The default list is the base for reading the others. In the full row the value under 0x2003 is
// 0x2025 and not 0x2027, since DirectRendering is not among its flags; accumulation adds 0x201D,
// 16 and the overlay flag adds 0x2008, 1. Pairs such as 0x2012 for stereo and 0x2022 for depth are
// left out when nothing was asked. The sample pairs have to stay at the end, because the retry
// tests look for them there.
INSTANTIATE_TEST_SUITE_P(
    Table, PixelFormatAttributesTest,
    ::testing::Values(PixelCase{"Default",
                                RenderingAreaFormat(),
                                kDirect,
                                true,
                                {0x2003, 0x2027, 0x2010, 1, 0x2001, 1, 0x2014, 24, 0x2011, 1, 0x2013, 0x202B,
                                 0x201B, 8, 0x2023, 8, 0x2041, 0, 0}},
                      // Samples are asked only above 1.
                      PixelCase{"OneSample",
                                Samples(1),
                                kDirect,
                                true,
                                {0x2003, 0x2027, 0x2010, 1, 0x2001, 1, 0x2014, 24, 0x2011, 1, 0x2013, 0x202B,
                                 0x201B, 8, 0x2023, 8, 0x2041, 0, 0}},
                      PixelCase{"SamplesWithoutTheExtension",
                                Samples(4),
                                kDirect,
                                false,
                                {0x2003, 0x2027, 0x2010, 1, 0x2001, 1, 0x2014, 24, 0x2011, 1, 0x2013, 0x202B,
                                 0x201B, 8, 0x2023, 8, 0x2041, 0, 0}},
                      // Colour from the channels, stencil 8 whatever is asked, the sample keys last.
                      PixelCase{"Everything",
                                FullFormat(),
                                {WglAdditionalFormat::AccumulationBuffer | WglAdditionalFormat::Overlay, 0},
                                true,
                                {0x2003, 0x2025, 0x2010, 1,      0x2001, 1, 0x2014, 21, 0x2011, 0, 0x2012, 1,
                                 0x2022, 24,     0x2013, 0x202B, 0x2015, 8, 0x2017, 8,  0x2019, 5, 0x201B, 0,
                                 0x201D, 16,     0x2023, 8,      0x2008, 1, 0x2041, 1,  0x2042, 4, 0}},
                      // A colour of 24 unless all three channels are given.
                      PixelCase{"RedOnly", RedOnly(), kDirect, true, {0x2003, 0x2027, 0x2010, 1, 0x2001, 1,
                                                                      0x2014, 24,     0x2011, 1, 0x2013, 0x202B,
                                                                      0x2015, 5,      0x201B, 8, 0x2023, 8,
                                                                      0x2041, 0,      0}}),
    [](const ::testing::TestParamInfo<PixelCase>& info) { return std::string(info.param.name); });

// What one call of the chooser asked for: the samples, "buffers only" or "buffers 0".
std::string Asked(const int* attributes)
{
    // -1 means that the key did not occur, which keeps a missing sample count apart from a count
    // of 0.
    int buffers = -1;
    int samples = -1;
    // Only key positions are tested for the end mark, so a value of 0, as in 0x2041, 0, does not
    // stop the walk. The list has to consist of full pairs for this to hold.
    for (const int* p = attributes; *p != 0; p += 2) {
        if (p[0] == 0x2041)
            buffers = p[1];
        else if (p[0] == 0x2042)
            samples = p[1];
    }
    // The count wins over the buffers: 0x2041, 1 followed by 0x2042, 4 reads as "4". Only a list
    // without 0x2042 gets one of the two texts below.
    if (samples >= 0)
        return std::to_string(samples);
    return buffers == 1 ? "buffers only" : "buffers 0";
}

struct RetryCase {
    const char* name;
    int samples;
    std::string accepts; // the first ask the fake driver answers with format 1
    // The asks in order, the accepted one included, as Asked words them.
    std::vector<std::string> asks;
    // The format number returned: 1 from the fake driver, or 0 when no ask was accepted.
    int expected;
};

void PrintTo(const RetryCase& c, std::ostream* os)
{
    *os << c.name;
}

class SampleRetryTest : public ::testing::TestWithParam<RetryCase>
{};

TEST_P(SampleRetryTest, AsksUntilAFormatIsFound)
{
    const RetryCase& c = GetParam();
    std::vector<std::string> asks;
    // Stands in for the driver. It records the ask first, so back() is the current one, and
    // answers format 1 only if the text equals the accepted one.
    const auto chooser = [&](const int* attributes, int* format, UINT* count) {
        asks.push_back(Asked(attributes));
        if (asks.back() == c.accepts) {
            *format = 1;
            *count = 1;
            return true;
        }
        // A successful call that finds nothing counts as a miss as well.
        *count = 0;
        // Alternates the two kinds of miss. With 8 samples the ask for 8 is number one and returns
        // false; the ask for 4 is number two and returns true with a count of 0. Code that looked
        // at the return value alone would stop at 4 with no format.
        return asks.size() % 2 == 0;
    };
    const auto list = LYR::lyr_WglPixelFormatAttributes(Samples(c.samples), kDirect, true);
    EXPECT_EQ(LYR::lyr_WglChooseWithRetries(list, chooser), c.expected);
    // The result alone would not show a skipped or doubled step, so the order of the asks is
    // compared too.
    EXPECT_EQ(asks, c.asks);
}

// The count is halved down to 2, then the count is dropped, then the buffers are. From 8 this
// makes five asks at most, and from 2 it would make three. One sample never puts a count into the
// list, so there is nothing to relax and one ask is all. The word "none" equals no text that Asked
// can return, so the fake driver never accepts.
INSTANTIATE_TEST_SUITE_P(
    Table, SampleRetryTest,
    ::testing::Values(RetryCase{"DriverOffersTwo", 8, "2", {"8", "4", "2"}, 1},
                      RetryCase{"DriverOffersFour", 4, "4", {"4"}, 1},
                      // Without multisample formats the last try drops the sample buffers.
                      RetryCase{
                          "NoMultisampleFormats", 8, "buffers 0", {"8", "4", "2", "buffers only", "buffers 0"}, 1},
                      RetryCase{"BuffersOnly", 2, "buffers only", {"2", "buffers only"}, 1},
                      RetryCase{"NothingAtAll", 8, "none", {"8", "4", "2", "buffers only", "buffers 0"}, 0},
                      RetryCase{"NoSamplesNoRetry", 1, "none", {"buffers 0"}, 0}),
    [](const ::testing::TestParamInfo<RetryCase>& info) { return std::string(info.param.name); });

// Looks at the lists themselves and not at their wording in Asked. The table cases run under the
// suite name Table/SampleRetryTest, so a plain TEST may use the name without its prefix.
TEST(SampleRetryTest, BuffersOnlyEndsTheListAfterThem)
{
    std::vector<std::vector<int>> lists;
    // Copies the pairs during the call, as the pointer need not stay valid after it. The end mark
    // is left out, so the last two numbers of a copy are its last pair.
    const auto chooser = [&](const int* attributes, int*, UINT*) {
        std::vector<int> list;
        for (const int* p = attributes; *p != 0; p += 2)
            list.insert(list.end(), {p[0], p[1]});
        lists.push_back(list);
        // A constant miss drives the retries through to the last step.
        return false;
    };
    (void)LYR::lyr_WglChooseWithRetries(LYR::lyr_WglPixelFormatAttributes(Samples(2), kDirect, true), chooser);
    // Has to stop the test, since the lines below index lists 1 and 2.
    ASSERT_EQ(lists.size(), 3u);
    EXPECT_EQ(std::vector<int>(lists[1].end() - 2, lists[1].end()), (std::vector<int>{0x2041, 1}));
    EXPECT_EQ(std::vector<int>(lists[2].end() - 2, lists[2].end()), (std::vector<int>{0x2041, 0}));
    // For two samples the first list has ten pairs, 20 numbers, and the last has nine, 18 numbers:
    // the count pair is gone while the buffers pair stays with value 0.
    EXPECT_EQ(lists[2].size() + 2, lists[0].size());
}

// The default sizes give 24 + 8 + 8 = 40, the channel part of the scores expected further down.
// Mind the order of the arguments: colour, alpha, stencil.
PIXELFORMATDESCRIPTOR Descriptor(DWORD flags, BYTE colour = 24, BYTE alpha = 8, BYTE stencil = 8)
{
    PIXELFORMATDESCRIPTOR d;
    // Fields not set below must read as zero. bReserved in particular holds the overlay count, so
    // a stray value there would get the format refused.
    std::memset(&d, 0, sizeof d);
    d.nSize = sizeof d;
    d.nVersion = 1;
    d.dwFlags = flags;
    d.iPixelType = PFD_TYPE_RGBA;
    d.cColorBits = colour;
    d.cAlphaBits = alpha;
    d.cStencilBits = stencil;
    return d;
}

// What a window format needs to be acceptable. Tests that want a refusal leave out
// PFD_SUPPORT_OPENGL and keep the window flag.
constexpr DWORD kGl = PFD_SUPPORT_OPENGL | PFD_DRAW_TO_WINDOW;

// A device context's pixel formats as a table; ChoosePixelFormat answers `chosen`.
struct FakeFormats {
    // Format numbers start at 1, so element 0 of the vector is format 1.
    std::vector<PIXELFORMATDESCRIPTOR> formats;
    // 0 is how ChoosePixelFormat reports failure, so by default the fake finds nothing and the
    // scan has to do the work.
    int chosen = 0;
    // Counts each describe call, the query for the number of formats included.
    int describes = 0;

    // The callbacks hold a pointer to this object, so it must stay alive and in place while they
    // are used. In return they see later changes to the table and to the chosen number. The ARB
    // chooser is left unset; a test that needs it adds its own.
    WglPixelFormatCalls Calls()
    {
        WglPixelFormatCalls calls;
        calls.describe = [this](int index, PIXELFORMATDESCRIPTOR* out) {
            ++describes;
            // Index 0 without an output is the query for the number of formats.
            if (index == 0 && out == nullptr)
                return static_cast<int>(formats.size());
            // Valid numbers run from 1 to the size of the table. With four formats, 4 is the last
            // that can be described and 5 gives 0.
            if (index < 1 || index > static_cast<int>(formats.size()) || out == nullptr)
                return 0;
            *out = formats[static_cast<std::size_t>(index - 1)];
            // DescribePixelFormat returns the highest format number on success and not the one
            // described, so the fake does the same.
            return static_cast<int>(formats.size());
        };
        calls.chooseGdi = [this](const PIXELFORMATDESCRIPTOR&) { return chosen; };
        return calls;
    }
};

// The request has to be explicit: against a single-buffered descriptor the default swap behaviour
// scores 15040, and this one 14040.
RenderingAreaFormat DoubleBuffered()
{
    RenderingAreaFormat format;
    format.SetSwapBehavior(RenderingAreaFormat::SwapDoubleBuffer);
    return format;
}

struct ScoreCase {
    const char* name;
    RenderingAreaFormat format;
    WglAdditionalFormat additional;
    PIXELFORMATDESCRIPTOR descriptor;
    int expected;
};

void PrintTo(const ScoreCase& c, std::ostream* os)
{
    *os << c.name;
}

class GdiScoreTest : public ::testing::TestWithParam<ScoreCase>
{};

// A full match is 40 + 1000 + 2000 + 4000 + 8000 = 15040. The stereo points are for agreement and
// not for stereo: a stereo descriptor that nobody asked for drops to 13040. A generic format
// without acceleration loses the 4000 and ends at 11040.
TEST_P(GdiScoreTest, AddsTheMatches)
{
    const ScoreCase& c = GetParam();
    EXPECT_EQ(LYR::lyr_WglGdiScore(c.format, c.additional, c.descriptor), c.expected);
}

// Adds 64 accumulation bits to the full match, giving 15104 when accumulation is asked for and
// 15040 when it is not.
PIXELFORMATDESCRIPTOR WithAccumulation()
{
    PIXELFORMATDESCRIPTOR d = Descriptor(kGl | PFD_DOUBLEBUFFER);
    d.cAccumBits = 64;
    return d;
}

// Loses only the RGBA points: 15040 - 8000 = 7040.
PIXELFORMATDESCRIPTOR ColourIndex()
{
    PIXELFORMATDESCRIPTOR d = Descriptor(kGl);
    d.iPixelType = PFD_TYPE_COLORINDEX;
    return d;
}

// Channels 24 + 8 + 8 = 40; double buffer 1000, stereo 2000, direct 4000, RGBA 8000.
INSTANTIATE_TEST_SUITE_P(
    Table, GdiScoreTest,
    ::testing::Values(
        ScoreCase{"DoubleAskedAndOffered", DoubleBuffered(), kDirect, Descriptor(kGl | PFD_DOUBLEBUFFER), 15040},
        ScoreCase{"DoubleAskedNotOffered", DoubleBuffered(), kDirect, Descriptor(kGl), 14040},
        // The default swap behaviour does not ask for a double buffer.
        ScoreCase{"DefaultSwapSingleFormat", RenderingAreaFormat(), kDirect, Descriptor(kGl), 15040},
        ScoreCase{"GenericNotDirect", DoubleBuffered(), kDirect,
                  Descriptor(kGl | PFD_DOUBLEBUFFER | PFD_GENERIC_FORMAT), 11040},
        ScoreCase{"GenericAccelerated", DoubleBuffered(), kDirect,
                  Descriptor(kGl | PFD_DOUBLEBUFFER | PFD_GENERIC_FORMAT | PFD_GENERIC_ACCELERATED), 15040},
        ScoreCase{"StereoNotAsked", DoubleBuffered(), kDirect, Descriptor(kGl | PFD_DOUBLEBUFFER | PFD_STEREO),
                  13040},
        ScoreCase{"AccumulationCountsWhenAsked",
                  DoubleBuffered(),
                  {WglAdditionalFormat::DirectRendering | WglAdditionalFormat::AccumulationBuffer, 0},
                  WithAccumulation(),
                  15104},
        ScoreCase{"AccumulationIgnoredOtherwise", DoubleBuffered(), kDirect, WithAccumulation(), 15040},
        ScoreCase{"ColourIndex", RenderingAreaFormat(), kDirect, ColourIndex(), 7040}),
    [](const ::testing::TestParamInfo<ScoreCase>& info) { return std::string(info.param.name); });

TEST(GdiChoiceTest, TiesKeepTheLowerIndex)
{
    FakeFormats fake;
    // Format 1 scores 10040, formats 2 and 3 both 15040. Format 4 would reach 15048 with its 32
    // colour bits, but it lacks OpenGL support and must be dropped before scores are compared.
    fake.formats = {Descriptor(kGl | PFD_GENERIC_FORMAT), Descriptor(kGl | PFD_DOUBLEBUFFER),
                    Descriptor(kGl | PFD_DOUBLEBUFFER), Descriptor(PFD_DRAW_TO_WINDOW | PFD_DOUBLEBUFFER, 32)};
    PIXELFORMATDESCRIPTOR out;
    EXPECT_EQ(LYR::ChoosePixelFormatGdi(fake.Calls(), false, DoubleBuffered(), kDirect, &out, 0x90), 2);
    EXPECT_EQ(out.dwFlags, static_cast<DWORD>(kGl | PFD_DOUBLEBUFFER));
}

TEST(GdiChoiceTest, AnAcceptableAnswerIsTakenWithoutAScan)
{
    FakeFormats fake;
    // The first format is the better match, 15040 against 14040. Taking the second shows that an
    // acceptable answer is not weighed against the others.
    fake.formats = {Descriptor(kGl | PFD_DOUBLEBUFFER), Descriptor(kGl)};
    fake.chosen = 2;
    PIXELFORMATDESCRIPTOR out;
    EXPECT_EQ(LYR::ChoosePixelFormatGdi(fake.Calls(), false, DoubleBuffered(), kDirect, &out, 0x90), 2);
    // One call, to describe the chosen format; the number of formats is not even asked for.
    EXPECT_EQ(fake.describes, 1);
}

TEST(GdiChoiceTest, AnUnacceptableAnswerIsReplacedByTheBestScore)
{
    FakeFormats fake;
    PIXELFORMATDESCRIPTOR overlay = Descriptor(kGl | PFD_DOUBLEBUFFER);
    // One overlay plane, which this request does not allow.
    overlay.bReserved = 0x1;
    fake.formats = {overlay, Descriptor(kGl), Descriptor(kGl | PFD_DOUBLEBUFFER)};
    fake.chosen = 1;
    // Format 1 is refused, and of the other two format 3 wins with 15040 over 14040. The null
    // output shows that the descriptor is optional.
    EXPECT_EQ(LYR::ChoosePixelFormatGdi(fake.Calls(), false, DoubleBuffered(), kDirect, nullptr, 0x90), 3);
}

TEST(GdiChoiceTest, WithNothingAcceptableTheAnswerStays)
{
    FakeFormats fake;
    fake.formats = {Descriptor(PFD_DRAW_TO_WINDOW), Descriptor(PFD_DRAW_TO_WINDOW)};
    fake.chosen = 2;
    EXPECT_EQ(LYR::ChoosePixelFormatGdi(fake.Calls(), false, DoubleBuffered(), kDirect, nullptr, 0x90), 2);
    // When ChoosePixelFormat has failed too, its 0 is handed on. The same fake is reused, as the
    // callbacks read the number when called.
    fake.chosen = 0;
    EXPECT_EQ(LYR::ChoosePixelFormatGdi(fake.Calls(), false, DoubleBuffered(), kDirect, nullptr, 0x90), 0);
}

TEST(GdiChoiceTest, TheSoftwareLibraryGetsNoGdiFormat)
{
    FakeFormats fake;
    // The format is one the other tests accept, so the 0 comes from the software flag and not from
    // the table.
    fake.formats = {Descriptor(kGl | PFD_DOUBLEBUFFER)};
    fake.chosen = 1;
    EXPECT_EQ(LYR::ChoosePixelFormatGdi(fake.Calls(), true, DoubleBuffered(), kDirect, nullptr, 0x90), 0);
    EXPECT_EQ(fake.describes, 0);
}

TEST(ArbChoiceTest, DescribesAndChecksTheFormatFound)
{
    FakeFormats fake;
    PIXELFORMATDESCRIPTOR overlay = Descriptor(kGl | PFD_DOUBLEBUFFER);
    overlay.bReserved = 0x1;
    fake.formats = {Descriptor(PFD_DRAW_TO_WINDOW | PFD_DOUBLEBUFFER), overlay};
    WglPixelFormatCalls calls = fake.Calls();
    int answer = 1;
    // Only the chooser is replaced; describing still goes to the fake table. It ignores the
    // attributes and reads the answer by reference, so the assignment further down changes what it
    // returns.
    calls.chooseArb = [&answer](const int*, int* format, UINT* count) {
        *format = answer;
        *count = 1;
        return true;
    };
    PIXELFORMATDESCRIPTOR out;
    // GL support is not checked here: the chooser was asked for it.
    EXPECT_EQ(LYR::ChoosePixelFormatArb(calls, true, true, RenderingAreaFormat(), kDirect, &out), 1);
    EXPECT_EQ(out.dwFlags, static_cast<DWORD>(PFD_DRAW_TO_WINDOW | PFD_DOUBLEBUFFER));
    // Format 2 carries an overlay plane that was not asked for, so it is refused after being
    // described, though the chooser offered it.
    answer = 2;
    EXPECT_EQ(LYR::ChoosePixelFormatArb(calls, true, true, RenderingAreaFormat(), kDirect, &out), 0);
    EXPECT_EQ(LYR::ChoosePixelFormatArb(calls, false, true, RenderingAreaFormat(), kDirect, &out), 0);
    EXPECT_EQ(LYR::ChoosePixelFormatArb(calls, true, true, RenderingAreaFormat(),
                                        {WglAdditionalFormat::RenderToBitmap, 24}, &out),
              0);
}

TEST(DescriptorFromFormatTest, DefaultFormatOnWindows10AndXp)
{
    const PIXELFORMATDESCRIPTOR d = LYR::PixelFormatDescriptorFromFormat(RenderingAreaFormat(), kDirect, 0xC0);
    EXPECT_EQ(d.nSize, 40);
    EXPECT_EQ(d.nVersion, 1);
    // The default swap behaviour gives a double buffer here, while in the scores it does not count
    // as asking for one. With 0xC0 the composition flag takes the place of the OpenGL flag; with
    // 0x30 below it is the other way round.
    EXPECT_EQ(d.dwFlags, static_cast<DWORD>(PFD_SUPPORT_COMPOSITION | PFD_DRAW_TO_WINDOW | PFD_DOUBLEBUFFER));
    // The sizes used when the format leaves them unset: 32 for depth, 8 for alpha and stencil.
    EXPECT_EQ(d.cDepthBits, 32);
    EXPECT_EQ(d.cAlphaBits, 8);
    EXPECT_EQ(d.cStencilBits, 8);
    EXPECT_EQ(d.cColorBits, 0);
    EXPECT_EQ(d.cAccumRedBits, 0);

    const PIXELFORMATDESCRIPTOR xp = LYR::PixelFormatDescriptorFromFormat(RenderingAreaFormat(), kDirect, 0x30);
    EXPECT_EQ(xp.dwFlags, static_cast<DWORD>(PFD_SUPPORT_OPENGL | PFD_DRAW_TO_WINDOW | PFD_DOUBLEBUFFER));
}

TEST(DescriptorFromFormatTest, BitmapGenericStereoAccumulation)
{
    const PIXELFORMATDESCRIPTOR d = LYR::PixelFormatDescriptorFromFormat(
        FullFormat(), {WglAdditionalFormat::RenderToBitmap | WglAdditionalFormat::AccumulationBuffer, 24}, 0xC0);
    // Bitmap drawing replaces window drawing, the missing DirectRendering flag gives the generic
    // format, and the single-buffer request keeps PFD_DOUBLEBUFFER out.
    EXPECT_EQ(d.dwFlags,
              static_cast<DWORD>(PFD_SUPPORT_COMPOSITION | PFD_DRAW_TO_BITMAP | PFD_GENERIC_FORMAT | PFD_STEREO));
    EXPECT_EQ(d.cDepthBits, 24);
    EXPECT_EQ(d.cAlphaBits, 8);   // 0 asks for the default
    EXPECT_EQ(d.cStencilBits, 8); // likewise
    EXPECT_EQ(d.cAccumRedBits, 16);
    EXPECT_EQ(d.cAccumAlphaBits, 16);
}

struct AcceptCase {
    const char* name;
    WglAdditionalFormat additional;
    PIXELFORMATDESCRIPTOR descriptor;
    // Drops the check of PFD_SUPPORT_OPENGL and nothing else; the overlay and target checks still
    // hold.
    bool ignoreGlSupport;
    bool expected;
};

void PrintTo(const AcceptCase& c, std::ostream* os)
{
    *os << c.name;
}

class AcceptableTest : public ::testing::TestWithParam<AcceptCase>
{};

TEST_P(AcceptableTest, Decides)
{
    const AcceptCase& c = GetParam();
    EXPECT_EQ(LYR::IsAcceptablePixelFormat(c.additional, c.descriptor, c.ignoreGlSupport), c.expected);
}

PIXELFORMATDESCRIPTOR Overlaid()
{
    PIXELFORMATDESCRIPTOR d = Descriptor(kGl);
    d.bReserved = 0x10; // an underlay only
    return d;
}

// The low four bits of bReserved count overlay planes and the high four underlay planes, so this
// is two overlays, while 0x10 above is none.
PIXELFORMATDESCRIPTOR WithOverlay()
{
    PIXELFORMATDESCRIPTOR d = Descriptor(kGl);
    d.bReserved = 0x02;
    return d;
}

// For a bitmap the colour bits must equal the depth asked for: 24 fits 24, and 32 is refused.
// Overlays have to agree in both directions, so asking for one and not getting it fails as well.
INSTANTIATE_TEST_SUITE_P(
    Table, AcceptableTest,
    ::testing::Values(
        AcceptCase{"Window", kDirect, Descriptor(kGl), false, true},
        AcceptCase{"NoGl", kDirect, Descriptor(PFD_DRAW_TO_WINDOW), false, false},
        AcceptCase{"NoGlIgnored", kDirect, Descriptor(PFD_DRAW_TO_WINDOW), true, true},
        AcceptCase{"BitmapOfTheDepth",
                   {WglAdditionalFormat::RenderToBitmap, 24},
                   Descriptor(PFD_SUPPORT_OPENGL | PFD_DRAW_TO_BITMAP),
                   false,
                   true},
        AcceptCase{"BitmapOfAnotherDepth",
                   {WglAdditionalFormat::RenderToBitmap, 32},
                   Descriptor(PFD_SUPPORT_OPENGL | PFD_DRAW_TO_BITMAP),
                   false,
                   false},
        AcceptCase{
            "BitmapAskedWindowOffered", {WglAdditionalFormat::RenderToBitmap, 24}, Descriptor(kGl), false, false},
        AcceptCase{"UnderlayIsNoOverlay", kDirect, Overlaid(), false, true},
        AcceptCase{"OverlayNotAsked", kDirect, WithOverlay(), false, false},
        AcceptCase{"OverlayAsked", {WglAdditionalFormat::Overlay, 0}, WithOverlay(), false, true},
        AcceptCase{"OverlayAskedNotOffered", {WglAdditionalFormat::Overlay, 0}, Descriptor(kGl), false, false}),
    [](const ::testing::TestParamInfo<AcceptCase>& info) { return std::string(info.param.name); });

TEST(FormatFromDescriptorTest, ReadsBuffersAndAdditionalFlags)
{
    PIXELFORMATDESCRIPTOR d = Descriptor(kGl | PFD_DOUBLEBUFFER | PFD_STEREO | PFD_DRAW_TO_BITMAP, 32, 8, 8);
    d.cRedBits = 8;
    d.cGreenBits = 8;
    d.cBlueBits = 8;
    d.cDepthBits = 24;
    // Only the red accumulation size is set, and that is enough for the flag.
    d.cAccumRedBits = 16;
    d.bReserved = 0x1;
    WglAdditionalFormat additional;
    const RenderingAreaFormat format = LYR::FormatFromPixelFormatDescriptor(d, &additional);
    EXPECT_EQ(format.GetRenderableType(), RenderingAreaFormat::RenderableOpenGL);
    EXPECT_EQ(format.GetSwapBehavior(), RenderingAreaFormat::SwapDoubleBuffer);
    EXPECT_EQ(format.GetDepthBufferSize(), 24);
    EXPECT_EQ(format.GetAlphaBufferSize(), 8);
    EXPECT_EQ(format.GetRedBufferSize(), 8);
    EXPECT_EQ(format.GetStencilBufferSize(), 8);
    EXPECT_TRUE(format.IsEnabledStereo());
    // The second number is the colour depth, 32, filled in along with bitmap drawing. The
    // descriptor below has 24 colour bits but no bitmap flag, and gives 0.
    EXPECT_EQ(additional, (WglAdditionalFormat{0xF, 32}));

    // Generic, colour index: not direct, no alpha read.
    d = Descriptor(kGl | PFD_GENERIC_FORMAT);
    d.iPixelType = PFD_TYPE_COLORINDEX;
    const RenderingAreaFormat indexed = LYR::FormatFromPixelFormatDescriptor(d, &additional);
    // Stays unset although the descriptor says 8.
    EXPECT_EQ(indexed.GetAlphaBufferSize(), -1);
    EXPECT_EQ(additional, (WglAdditionalFormat{0, 0}));
}

TEST(FormatFromArbTest, ReadsTheQueriedAttributes)
{
    std::vector<int> keys;
    const auto query = [&keys](UINT count, const int* attributes, int* values) {
        // Replaces the keys of the previous call, so the vector describes the latest query only.
        keys.assign(attributes, attributes + count);
        // double, depth, pixel type, r, g, b, a, accum, stencil, stereo, acceleration, overlays, buffers, samples
        const int answer[] = {1, 24, 0x202B, 8, 8, 8, 8, 0, 8, 0, 0x2027, 0, 1, 4};
        // The answers are matched to the keys by position, so their order must follow the key list
        // checked below. The count may not exceed the 14 values of the table.
        std::copy(answer, answer + count, values);
        return true;
    };
    WglAdditionalFormat additional;
    const RenderingAreaFormat format = LYR::FormatFromPixelFormatArb(query, true, true, &additional);
    EXPECT_EQ(keys, (std::vector<int>{0x2011, 0x2022, 0x2013, 0x2015, 0x2017, 0x2019, 0x201B, 0x201D, 0x2023,
                                      0x2012, 0x2003, 0x2008, 0x2041, 0x2042}));
    EXPECT_EQ(format.GetSwapBehavior(), RenderingAreaFormat::SwapDoubleBuffer);
    EXPECT_EQ(format.GetDepthBufferSize(), 24);
    EXPECT_EQ(format.GetSamples(), 4);
    EXPECT_FALSE(format.IsEnabledStereo());
    EXPECT_EQ(additional, (WglAdditionalFormat{WglAdditionalFormat::DirectRendering, 0}));

    const RenderingAreaFormat noSamples = LYR::FormatFromPixelFormatArb(query, true, false, &additional);
    EXPECT_EQ(keys.size(), 12u);
    // The answer table still holds 4 samples; without the two sample keys they are not copied, and
    // the field stays at -1.
    EXPECT_EQ(noSamples.GetSamples(), -1);

    const auto failing = [](UINT, const int*, int*) { return false; };
    const RenderingAreaFormat failed = LYR::FormatFromPixelFormatArb(failing, true, true, &additional);
    // When the query fails no value is taken from the answers, but the renderable type is still
    // OpenGL.
    EXPECT_EQ(failed.GetSwapBehavior(), RenderingAreaFormat::SwapDefault);
    EXPECT_EQ(failed.GetRenderableType(), RenderingAreaFormat::RenderableOpenGL);
}

} // namespace
