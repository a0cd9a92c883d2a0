/*
 * Tests the table that turns names into numbers and back, on which Id rests, and Context, the
 * ordered list of ids. The table serves the whole process: a name gets its number on first use and
 * keeps it, whether it comes from another library or from several threads at once. Most checks
 * therefore compare numbers with one another, since a fixed value holds only where the test
 * chooses the number or runs before anything else was interned.
 */
#include "services/gr_id.h"

#include <gtest/gtest.h>

#include <QLibrary>

#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

// Runs alone in a fresh process: nothing has interned a name before it.
TEST(IdFirstInProcess, NumbersStartAt10000000InOrderOfFirstUse)
{
    EXPECT_EQ(Id("Viewer.First").uniqueIdentifier(), 10000000);
    EXPECT_EQ(Id("Viewer.Second").uniqueIdentifier(), 10000001);
    EXPECT_EQ(Id("Viewer.First").uniqueIdentifier(), 10000000);
    // The empty text is a name like the others and takes the next number. Asking for Viewer.First
    // again used none up, so this is the third name and ends in 2.
    EXPECT_EQ(Id::fromString(QString()).uniqueIdentifier(), 10000002);
}

TEST(Id, EveryTextFormGivesOneNumber)
{
    struct Row {
        const char* utf8;
        const wchar_t* wide;
    };
    // The Cyrillic row fails if one of the forms reads the bytes as Latin-1 instead of UTF-8.
    const Row rows[] = {
        {"Viewer.Menu.Tools", L"Viewer.Menu.Tools"},
        {"ZynVIewer.Measure", L"ZynVIewer.Measure"},
        {"Вид.Меню", L"Вид.Меню"},
        {"Global Context", L"Global Context"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.utf8);
        const Id fromChars(row.utf8);
        EXPECT_TRUE(fromChars.isValid());
        EXPECT_EQ(Id(QString::fromUtf8(row.utf8)), fromChars);
        EXPECT_EQ(Id(row.wide), fromChars);
        EXPECT_EQ(Id(std::wstring(row.wide)), fromChars);
        EXPECT_EQ(Id::fromName(QByteArray(row.utf8)), fromChars);
        EXPECT_EQ(Id::fromString(QString::fromUtf8(row.utf8)), fromChars);
        EXPECT_EQ(Id::fromSetting(QVariant(QString::fromUtf8(row.utf8))), fromChars);
        EXPECT_EQ(fromChars.toString(), QString::fromUtf8(row.utf8));
        EXPECT_EQ(fromChars.name(), QByteArray(row.utf8));
        EXPECT_EQ(fromChars.toSetting(), QVariant(QString::fromUtf8(row.utf8)));
        EXPECT_TRUE(fromChars == row.utf8);
        // Interned names are numbered from 10000000 on, which keeps them apart from small numbers
        // such as the 42 used further down.
        EXPECT_GE(fromChars.uniqueIdentifier(), 10000000);
    }
}

TEST(Id, PartCases)
{
    // Numbers without a name print their digits and carry a null setting.
    EXPECT_EQ(Id().toString(), QStringLiteral("0"));
    EXPECT_FALSE(Id().isValid());
    EXPECT_EQ(Id(42).toString(), QStringLiteral("42"));
    EXPECT_EQ(Id::fromUniqueIdentifier(42).uniqueIdentifier(), 42);
    EXPECT_TRUE(Id(42).name().isEmpty());
    // Null, not merely empty: isNull() tells the two apart.
    EXPECT_TRUE(Id(42).toSetting().toString().isNull());
    // The digits are only printed. Comparing with text goes by the name, and 42 has none.
    EXPECT_FALSE(Id(42) == "42");
    EXPECT_FALSE(Id("A.B") == static_cast<const char*>(nullptr));
    EXPECT_TRUE(Id("A.B") != "A.C");

    // The empty text: interned by fromString, null through a setting.
    EXPECT_TRUE(Id::fromString(QString()).isValid());
    EXPECT_EQ(Id::fromString(QString()), Id::fromString(QStringLiteral("")));
    EXPECT_FALSE(Id::fromSetting(QVariant(QString())).isValid());
    EXPECT_FALSE(Id::fromSetting(QVariant()).isValid());

    struct SuffixRow {
        const char* name;
        const char* base;
        const char* suffix;
    };
    // The rest is given only when the base is a true prefix. No match and a full match both give
    // an empty text, so the result alone cannot tell them apart.
    const SuffixRow suffixes[] = {
        {"A.B", "A.", "B"},
        {"A.B", "X.", ""},
        {"A.B", "A.B", ""},
        {"Viewer.Menu.Tools", "Viewer.", "Menu.Tools"},
    };
    for (const SuffixRow& row : suffixes) {
        SCOPED_TRACE(std::string(row.name) + " after " + row.base);
        EXPECT_EQ(Id(row.name).suffixAfter(Id(row.base)), QString::fromUtf8(row.suffix));
    }
    EXPECT_EQ(Id("Menu").withPrefix("Viewer."), Id("Viewer.Menu"));
    EXPECT_EQ(Id("Viewer.Group").withSuffix(".One"), Id("Viewer.Group.One"));
    EXPECT_EQ(Id("Viewer.Group").withSuffix(QStringLiteral(".Два")), Id("Viewer.Group.Два"));
    // A number is appended as its decimal digits, with no separator.
    EXPECT_EQ(Id("Viewer.Slot").withSuffix(12), Id("Viewer.Slot12"));

    // Case is ignored by the alphabetical order, while < compares numbers.
    const Id abd("ABD");
    const Id abc("abc");
    // By character codes "ABD" would come first, since capitals precede small letters. With case
    // ignored the third letter decides, and c comes before d.
    EXPECT_TRUE(abc.alphabeticallyBefore(abd));
    EXPECT_FALSE(abd.alphabeticallyBefore(abc));
    EXPECT_EQ(abd < abc, abd.uniqueIdentifier() < abc.uniqueIdentifier());
    EXPECT_TRUE(Id(5) < Id(6) && Id(6) > Id(5));

    Context context(Id("a"), Id("b"));
    EXPECT_EQ(context.indexOf(Id("b")), 1);
    EXPECT_EQ(context.indexOf(Id("c")), -1);
    // The context holds two ids, so 5 and -1 are out of range and change nothing.
    context.removeAt(5);
    context.removeAt(-1);
    EXPECT_EQ(context, Context(Id("a"), Id("b")));
    context.prepend(Id("c"));
    // Duplicates are kept: the context is now c, a, b, a. indexOf finds the first a, at 1.
    context.add(Context(Id("a")));
    EXPECT_EQ(context.size(), 4);
    EXPECT_EQ(context.at(0), Id("c"));
    EXPECT_EQ(context.indexOf(Id("a")), 1);
    context.removeAt(0);
    EXPECT_TRUE(context.contains(Id("b")));
    EXPECT_FALSE(context.contains(Id("c")));
    EXPECT_TRUE(Context().isEmpty());

    IfContext carrier;
    carrier.setContext(Context(Id("Global Context")));
    EXPECT_EQ(carrier.context(), Context(Id("Global Context")));
}

TEST(Id, BytesAfterAZeroAreNotPartOfTheName)
{
    // The length 15 counts ten characters, the zero and the four of "Tail". It has to be given,
    // because a plain char pointer would end at the zero anyway.
    const Id cut = Id::fromName(QByteArray("Viewer.Cut\0Tail", 15));
    EXPECT_EQ(cut, Id("Viewer.Cut"));
    EXPECT_EQ(cut.name(), QByteArray("Viewer.Cut"));
}

TEST(Id, RegisteredPairIsFoundBothWays)
{
    // Static, so that the text outlives the call whether or not the table keeps the pointer.
    static const char kName[] = "Probe.Registered";
    Id::registerId(4242, kName);
    EXPECT_EQ(Id(4242).toString(), QStringLiteral("Probe.Registered"));
    EXPECT_EQ(Id("Probe.Registered").uniqueIdentifier(), 4242);
}

TEST(Id, SecondLibraryInternsIntoTheSameTable)
{
    // Interned before the library loads, so the probe must find this name in the table. The other
    // name goes the opposite way: the probe interns it while loading and this side looks it up.
    // Two separate tables would fail one of the checks.
    const Id before("Probe.InternedBeforeLoad");
    QLibrary probe(QStringLiteral(ZV_ID_PROBE));
    ASSERT_TRUE(probe.load()) << probe.errorString().toStdString();
    using Numbers = void (*)(int*, int*);
    // The probe exports the function with C linkage, so the plain name resolves.
    const auto numbers = reinterpret_cast<Numbers>(probe.resolve("zvIdProbeNumbers"));
    ASSERT_NE(numbers, nullptr);
    int beforeLoad = 0;
    int atLoad = 0;
    numbers(&beforeLoad, &atLoad);
    EXPECT_EQ(beforeLoad, before.uniqueIdentifier());
    EXPECT_EQ(Id("Probe.InternedAtLoad").uniqueIdentifier(), atLoad);
    EXPECT_EQ(Id(atLoad).toString(), QStringLiteral("Probe.InternedAtLoad"));
}

TEST(Id, ThreadsInterningTogetherAgree)
{
    constexpr int kThreads = 4;
    constexpr int kNames = 300;
    // Sized in full before the threads start, and each thread writes only to its own row, so the
    // test needs no lock of its own.
    std::vector<std::vector<int>> seen(kThreads, std::vector<int>(kNames));
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([t, &seen] {
            for (int i = 0; i < kNames; ++i) {
                // Each thread walks the names in its own order.
                const int n = (t % 2 == 0) ? i : kNames - 1 - i;
                seen[t][n] = Id(QStringLiteral("Threads.Name%1").arg(n)).uniqueIdentifier();
            }
        });
    }
    // Joining comes before the results are read, and a std::thread destroyed while still joinable
    // would end the program.
    for (std::thread& thread : threads)
        thread.join();
    std::set<int> distinct;
    for (int i = 0; i < kNames; ++i) {
        // Thread 0 is the reference, so the comparison starts at 1.
        for (int t = 1; t < kThreads; ++t)
            EXPECT_EQ(seen[t][i], seen[0][i]);
        distinct.insert(seen[0][i]);
        EXPECT_EQ(Id(seen[0][i]).toString(), QStringLiteral("Threads.Name%1").arg(i));
    }
    // All 300 numbers differ, so no two names were given the same one in a race.
    EXPECT_EQ(distinct.size(), std::size_t(kNames));
}

} // namespace
