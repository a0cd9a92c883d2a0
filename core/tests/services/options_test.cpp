// The options against a store in the test program's private configuration folder: defaults, the
// eighteen keys and their paths, a round trip through a new container, resets, the group
// comparison, names a group does not hold, a hand-edited store, and the event type.
#include "services/gr_options.h"

#include "config_home.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QSettings>

#include <atomic>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace {

// A container of its own, apart from the process-wide one.
class FreshContainer : public ContainerOptions
{
public:
    // Two of these objects in one test show that values travel through the store and not through
    // shared memory.
    FreshContainer() = default;
};

// QSettings can be neither copied nor moved, so the object has to be built right in the return
// statement, where the caller's variable takes its place. The names are read at each call, so
// inside a test this opens the store that SetUp() chose.
QSettings store()
{
    return QSettings(QCoreApplication::organizationName(), QCoreApplication::applicationName());
}

class OptionsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // This stands before anything is cleared: without the private folder, clear() below could
        // empty the user's real settings. A fatal failure in SetUp() also keeps the test body from
        // running.
        ASSERT_TRUE(kConfigHomeSet && configHome().dir->isValid());
        m_organisation = QCoreApplication::organizationName();
        m_application = QCoreApplication::applicationName();
        QCoreApplication::setOrganizationName(QStringLiteral("OptionsTestOrg"));
        QCoreApplication::setApplicationName(QStringLiteral("OptionsTestApp"));
        // Clearing comes after the names are set, because store() finds its place through them. It
        // also removes what the test before has written.
        store().clear();
    }

    // Only the names are put back. The written values stay in the store until the next SetUp()
    // clears them.
    void TearDown() override
    {
        QCoreApplication::setOrganizationName(m_organisation);
        QCoreApplication::setApplicationName(m_application);
    }

private:
    QString m_organisation;
    QString m_application;
};

// Finds a group by the name its own class gives and casts without a check. That holds only while
// the container keeps an object of exactly this class under that name. An unknown name would give
// null, which the callers do not test for. The container still owns the group, so the pointer must
// not outlive it.
template <typename Group>
Group* group(const ContainerOptions& container)
{
    return static_cast<Group*>(container.option(Group::nameOption()));
}

struct KeyRow {
    // The part before the slash is the group's name and the rest is the parameter's name within
    // it.
    const char* path; // below "Options"
    QVariant defaultValue;
};

// The first test uses the values as expected defaults, while the round trip uses only the paths as
// the full list of keys. A new option needs a row here, and the count of 18 in the test for
// unknown names has to grow with it.
const std::vector<KeyRow>& allKeys()
{
    static const std::vector<KeyRow> rows = {
        {"Environment/buttomColorGradient", QColor(255, 255, 255)},
        {"Environment/gradientColor", true},
        {"Environment/topColorGradient", QColor(186, 235, 255)},
        {"Import/AutostitchPrecision", 0.3},
        {"Import/EnableAutostitch", true},
        {"Import/MergeFileSolids", false},
        {"Import/ReadCurves", true},
        {"Import/ReadPoints", true},
        {"Import/ReadSolids", true},
        {"Import/ReadSurface", true},
        {"OpenGL/usedGlsl", true},
        {"OpenGL/usedVbo", true},
        {"OpenGL/videoSync", true},
        {"Performance/antialiasing", false},
        {"Performance/frustumCulling", true},
        {"Performance/hideEdges", true},
        {"Performance/minimumSizePixelCulling", 15},
        {"Performance/usePixelCulling", true},
    };
    return rows;
}

TEST_F(OptionsTest, AFreshContainerHoldsTheDefaults)
{
    FreshContainer container;
    container.readSettings(); // an empty store
    for (const KeyRow& row : allKeys()) {
        SCOPED_TRACE(row.path);
        const QString path = QString::fromLatin1(row.path);
        // For "Import/ReadCurves", section 0 to 0 gives the group "Import", and the section from 1
        // on gives "ReadCurves".
        BaseOption* option = container.option(path.section(QLatin1Char('/'), 0, 0));
        // Fatal, since the next line dereferences the group.
        ASSERT_TRUE(option);
        EXPECT_EQ(option->currentValue(path.section(QLatin1Char('/'), 1)), row.defaultValue);
    }
    // The loop above went by parameter names. These calls check that the typed getters reach the
    // same parameters.
    EXPECT_EQ(group<EnvironmentOption>(container)->topGradientColor(), QColor(186, 235, 255));
    EXPECT_EQ(group<EnvironmentOption>(container)->buttomGradientColor(), QColor(Qt::white));
    EXPECT_EQ(group<PerformanceOption>(container)->minimumSizePixelCulling(), 15);
    EXPECT_DOUBLE_EQ(group<ImportSettings>(container)->autostitchPrecision(), 0.3);
    EXPECT_TRUE(group<OpenGlOption>(container)->isVerticalSyncing());
    EXPECT_EQ(container.option(QStringLiteral("Nothing")), nullptr);
    EXPECT_EQ(&ContainerOptions::instanceOpt(), &ContainerOptions::instanceOpt());
    // The shared instance can be used with an arrow or with a dot, and both forms must lead to the
    // same group object.
    EXPECT_EQ(ContainerOptions::instanceOpt()->option(QStringLiteral("Import")),
              ContainerOptions::instanceOpt().option(QStringLiteral("Import")));
}

TEST_F(OptionsTest, WritingGivesExactlyTheEighteenKeysAndANewContainerReadsThemBack)
{
    {
        // This container is gone at the end of the block, so what is read later can come only from
        // the store. The new values differ from the defaults, 42 against 15 or 0.125 against 0.3,
        // so a reader that ignored the store would be noticed.
        FreshContainer container;
        auto* environment = group<EnvironmentOption>(container);
        environment->setGradientColor(false);
        environment->setTopGradientColor(QColor(10, 20, 30));
        // The fourth number is the alpha value. A colour stored without it would come back opaque
        // and fail the comparison below.
        environment->setButtomGradientColor(QColor(40, 50, 60, 70));
        auto* performance = group<PerformanceOption>(container);
        performance->setHideEdges(false);
        performance->setAntialiasing(true);
        performance->setMinimumSizePixelCulling(42);
        group<OpenGlOption>(container)->setVerticalSyncing(false);
        group<ImportSettings>(container)->setAutostitchPrecision(0.125);
        group<ImportSettings>(container)->setMergeFileSolids(true);
        container.writeSettings();
    }
    QSettings settings = store();
    // Both lists are sorted so that order plays no part. Their equality catches missing and
    // surplus keys alike, and it shows that parameters left at their defaults, such as
    // "Import/ReadCurves", are written too.
    QStringList keys = settings.allKeys();
    keys.sort();
    QStringList expected;
    for (const KeyRow& row : allKeys()) {
        expected << QStringLiteral("Options/") + QString::fromLatin1(row.path);
    }
    expected.sort();
    EXPECT_EQ(keys, expected);

    FreshContainer container;
    container.readSettings();
    auto* environment = group<EnvironmentOption>(container);
    EXPECT_FALSE(environment->isGradientColor());
    EXPECT_EQ(environment->topGradientColor(), QColor(10, 20, 30));
    EXPECT_EQ(environment->buttomGradientColor(), QColor(40, 50, 60, 70));
    auto* performance = group<PerformanceOption>(container);
    EXPECT_FALSE(performance->isHideEdges());
    EXPECT_TRUE(performance->isAntialiasing());
    // This one was never changed, so its default must have made the same trip through the store.
    EXPECT_TRUE(performance->useFrustumCulling());
    EXPECT_EQ(performance->minimumSizePixelCulling(), 42);
    EXPECT_FALSE(group<OpenGlOption>(container)->isVerticalSyncing());
    EXPECT_DOUBLE_EQ(group<ImportSettings>(container)->autostitchPrecision(), 0.125);
    EXPECT_TRUE(group<ImportSettings>(container)->isMergeFileSolids());
    // What was read compares equal to what was written.
    FreshContainer again;
    again.readSettings();
    for (const QString& name : {EnvironmentOption::nameOption(), PerformanceOption::nameOption(),
                                OpenGlOption::nameOption(), ImportSettings::nameOption()}) {
        // The groups are compared with the != operator, so equal groups have to give false.
        EXPECT_FALSE(*container.option(name) != *again.option(name)) << name.toStdString();
    }
}

TEST_F(OptionsTest, ResetsRestoreDefaultsAndNothingElse)
{
    PerformanceOption performance;
    performance.setHideEdges(false);
    performance.setMinimumSizePixelCulling(3);
    // Two parameters were changed but only one is reset: hideEdges goes back to true while the
    // pixel size keeps its 3, until the full reset returns it to 15.
    performance.resetParameter(QStringLiteral("hideEdges"));
    EXPECT_TRUE(performance.isHideEdges());
    EXPECT_EQ(performance.minimumSizePixelCulling(), 3);
    performance.resetAllParameters();
    EXPECT_EQ(performance.minimumSizePixelCulling(), 15);

    EnvironmentOption environment;
    environment.setGradientColor(false);
    environment.setTopGradientColor(Qt::red);
    environment.setButtomGradientColor(Qt::blue);
    // The default comes first and the current value second. As 2 differs from the default 1, a
    // reset that went over the whole group would turn it into 1 and be caught below.
    environment.appendParameter(QStringLiteral("extra"), 1, 2);
    environment.resetViewportBackground();
    EXPECT_TRUE(environment.isGradientColor());
    EXPECT_EQ(environment.topGradientColor(), QColor(186, 235, 255));
    EXPECT_EQ(environment.buttomGradientColor(), QColor(Qt::white));
    EXPECT_EQ(environment.currentValue(QStringLiteral("extra")), QVariant(2)) << "only the background is reset";
}

// A group without parameters of its own, so that the tests can compare against nothing or add just
// the parameters they need.
class EmptyOption : public BaseOption
{};

// The operator walks through the parameters of its right operand and looks each one up on the
// left, so it is not symmetric. A right side without parameters never differs, whatever the left
// side holds, while an empty left side differs from any right side that has some.
TEST_F(OptionsTest, NotEqualLooksAtTheOtherGroupsParameters)
{
    struct Row {
        const char* name;
        // A function, so that each row builds its own groups when it runs and none of them share
        // state.
        std::function<bool()> differs;
        bool expected;
    };
    const std::vector<Row> rows = {
        {"two groups built alike", [] { return EnvironmentOption() != EnvironmentOption(); }, false},
        {"a changed current value",
         [] {
             PerformanceOption changed;
             changed.setAntialiasing(true);
             return PerformanceOption() != changed;
         },
         true},
        {"a changed value compared the other way",
         [] {
             PerformanceOption changed;
             changed.setAntialiasing(true);
             return changed != PerformanceOption();
         },
         true},
        {"a value changed and changed back",
         [] {
             EnvironmentOption changed;
             changed.setTopGradientColor(Qt::red);
             // Setting the default colour again makes the groups equal, so values are compared and
             // not whether a setter has been called.
             changed.setTopGradientColor(QColor(186, 235, 255));
             return EnvironmentOption() != changed;
         },
         false},
        {"a different default",
         [] {
             ImportSettings other;
             // Adding a name that the group already holds replaces its entry. The current value
             // stays true and only the default becomes false, so the defaults take part in the
             // comparison as well.
             other.appendParameter(QStringLiteral("ReadSolids"), false, true);
             return ImportSettings() != other;
         },
         true},
        {"the other group is empty", [] { return OpenGlOption() != EmptyOption(); }, false},
        {"this group lacks a parameter of the other", [] { return EmptyOption() != OpenGlOption(); }, true},
        {"the other has fewer parameters, all equal",
         [] {
             EnvironmentOption fewer;
             EmptyOption subset;
             // Both default and current value match those in EnvironmentOption. Its two other
             // parameters are not looked at, because they are missing on the right side.
             subset.appendParameter(QStringLiteral("gradientColor"), true, true);
             return fewer != subset;
         },
         false},
        {"after a copy",
         [] {
             EnvironmentOption source;
             source.setGradientColor(false);
             EnvironmentOption copy;
             copy = source;
             // Both directions are needed, since either one alone would miss parameters that only
             // its left operand holds.
             return copy != source || source != copy;
         },
         false},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(row.differs(), row.expected) << row.name;
    }
}

TEST_F(OptionsTest, NamesAGroupDoesNotHoldReadInvalidAndAreNeverWritten)
{
    FreshContainer container;
    BaseOption* performance = container.option(PerformanceOption::nameOption());
    EXPECT_FALSE(performance->currentValue(QStringLiteral("noSuchKey")).isValid());
    // Setting an unknown name must not create it, and resetting it must do nothing. Otherwise the
    // second read below would give a valid value.
    performance->setCurrentValue(QStringLiteral("noSuchKey"), 7);
    performance->resetParameter(QStringLiteral("noSuchKey"));
    EXPECT_FALSE(performance->currentValue(QStringLiteral("noSuchKey")).isValid());
    // This shows that the known parameters are untouched. A surplus one on the left would go
    // unnoticed here, so the count of written keys below covers that case.
    EXPECT_FALSE(*performance != PerformanceOption());
    container.writeSettings();
    EXPECT_EQ(store().allKeys().size(), 18);
}

TEST_F(OptionsTest, AHandEditedStoreConvertsAndMissingKeysGiveDefaults)
{
    {
        // The block ends the life of this object, and with it any pending write, before the
        // container reads.
        QSettings settings = store();
        // These values are present but have the wrong type or form. Each is converted to the type
        // of its option, and where that fails the result is the empty value of the type, not the
        // default: "many" gives 0 instead of 15, and "not a colour" gives an invalid colour.
        settings.setValue(QStringLiteral("Options/Environment/topColorGradient"), QStringLiteral("not a colour"));
        settings.setValue(QStringLiteral("Options/Environment/buttomColorGradient"), QStringLiteral("#102030"));
        settings.setValue(QStringLiteral("Options/Environment/gradientColor"), QStringLiteral("false"));
        settings.setValue(QStringLiteral("Options/Performance/minimumSizePixelCulling"), QStringLiteral("many"));
        settings.setValue(QStringLiteral("Options/Performance/hideEdges"), 0);
        settings.setValue(QStringLiteral("Options/Import/AutostitchPrecision"), QStringLiteral("0.5"));
        // A list does not convert to a truth value and so reads as false. The default is true, so
        // false proves that the stored entry was used.
        settings.setValue(QStringLiteral("Options/OpenGL/videoSync"),
                          QStringList{QStringLiteral("a"), QStringLiteral("b")});
    }
    FreshContainer container;
    container.readSettings();
    auto* environment = group<EnvironmentOption>(container);
    EXPECT_FALSE(environment->topGradientColor().isValid());
    EXPECT_EQ(environment->buttomGradientColor(), QColor(0x10, 0x20, 0x30));
    EXPECT_FALSE(environment->isGradientColor());
    auto* performance = group<PerformanceOption>(container);
    EXPECT_EQ(performance->minimumSizePixelCulling(), 0);
    EXPECT_FALSE(performance->isHideEdges());
    EXPECT_TRUE(performance->usePixelCulling()) << "a missing key gives the default";
    EXPECT_DOUBLE_EQ(group<ImportSettings>(container)->autostitchPrecision(), 0.5);
    EXPECT_FALSE(group<OpenGlOption>(container)->isVerticalSyncing());
    // A key missing from a group that does have other entries in the store still gives its
    // default.
    EXPECT_TRUE(group<OpenGlOption>(container)->isUsedVBO());
}

TEST_F(OptionsTest, TheEventTypeIsRegisteredOnceForEveryInstanceAndThread)
{
    // The vector has its full size before the threads start and never grows, and each thread
    // writes only its own element, so no lock is needed. The -1 would show up if a thread had
    // written nothing.
    std::vector<int> seen(4, -1);
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < seen.size(); ++i) {
        // The index is captured by value because the loop changes it while the threads are
        // running.
        threads.emplace_back([&seen, i] { seen[i] = OptionChangedEvent::eventNumber(); });
    }
    for (std::thread& thread : threads) {
        // All threads must have ended before their results are read.
        thread.join();
    }
    const QEvent::Type type = OptionChangedEvent::eventNumber();
    // Qt hands out registered event types from QEvent::User upwards, and lower numbers belong to
    // Qt itself.
    EXPECT_GE(int(type), int(QEvent::User));
    for (int number : seen) {
        EXPECT_EQ(number, int(type));
    }
    const OptionChangedEvent announcement(QStringLiteral("Environment"));
    EXPECT_EQ(announcement.type(), type);
    EXPECT_EQ(announcement.nameId(), QStringLiteral("Environment"));
    // An event made without a value carries an invalid QVariant, so a receiver can tell that only
    // the name was sent.
    EXPECT_FALSE(announcement.value().isValid());
    const OptionChangedEvent sag(QStringLiteral("_attrId_sagFactor"), 0.001);
    const OptionChangedEvent copy(sag);
    EXPECT_EQ(copy.type(), type);
    EXPECT_EQ(copy.nameId(), QStringLiteral("_attrId_sagFactor"));
    EXPECT_DOUBLE_EQ(copy.value().toDouble(), 0.001);
}

// A reader thread takes the "Import" values for its import while the GUI thread copies the
// dialog's edited groups back.
TEST_F(OptionsTest, ImportIsReadWhileOtherGroupsAreCopiedBack)
{
    // The reader uses a pointer into this container, so the thread has to be joined before the
    // container goes out of scope.
    FreshContainer container;
    std::atomic<bool> stop{false};
    std::atomic<int> reads{0};
    std::thread reader([&] {
        // The pointer is fetched once and kept, so the group must stay at its address while the
        // other groups are assigned.
        const auto* import = static_cast<const ImportSettings*>(container.option(ImportSettings::nameOption()));
        while (!stop.load()) {
            // With the defaults, true and 0.3, each pass counts. Nothing in this test writes to
            // the "Import" group.
            if (import->isEnableAutostitch() && import->autostitchPrecision() > 0.0) {
                reads.fetch_add(1);
            }
        }
    });
    EnvironmentOption edited;
    PerformanceOption performance;
    // The assignments copy values into the groups the container already holds and leave its
    // pointers as they are. The last round has i = 1999, the number checked at the end.
    for (int i = 0; i < 2000; ++i) {
        edited.setGradientColor(i % 2 == 0);
        performance.setMinimumSizePixelCulling(i);
        *container.option(EnvironmentOption::nameOption()) = edited;
        *container.option(PerformanceOption::nameOption()) = performance;
    }
    // The 2000 rounds may be over before the reader gets its first turn. Without this wait the
    // test could end with nothing read at all.
    while (reads.load() == 0) {
        std::this_thread::yield();
    }
    stop = true;
    reader.join();
    EXPECT_EQ(group<PerformanceOption>(container)->minimumSizePixelCulling(), 1999);
}

} // namespace
