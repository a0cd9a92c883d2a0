// The settings store against a private configuration folder: XDG_CONFIG_HOME is set before
// anything opens a settings object, since Qt fixes its folders at the first use.
#include "services/gr_registrychanger.h"

#include "config_home.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSettings>

namespace {

// Sets both names for a scope and puts the old ones back at its end, also when a fatal check
// leaves the test early. Objects in one scope are destroyed in reverse order, so nested uses
// unwind correctly.
class ScopedNames
{
public:
    // The old names are saved in the initialiser list, which runs before the body replaces them.
    ScopedNames(const QString& organisation, const QString& application)
        : m_organisation(QCoreApplication::organizationName()), m_application(QCoreApplication::applicationName())
    {
        QCoreApplication::setOrganizationName(organisation);
        QCoreApplication::setApplicationName(application);
    }
    ~ScopedNames()
    {
        QCoreApplication::setOrganizationName(m_organisation);
        QCoreApplication::setApplicationName(m_application);
    }

private:
    QString m_organisation;
    QString m_application;
};

// The place where Qt keeps its native settings on Unix, below the private folder: "Orvane" and
// "OnDisk" give "Orvane/OnDisk.conf". Both names go through one arg() call, so a percent sign in
// the first is not taken for a placeholder.
QString storeFile(const QString& organisation, const QString& application)
{
    return configHome().dir->path() + QStringLiteral("/%1/%2.conf").arg(organisation, application);
}

struct NamesRow {
    const char* name;
    const char* organisation;
    const char* application;
    // Whether a value written under these names must come back.
    bool stored;
};

class RegistryChangerNames : public ::testing::TestWithParam<NamesRow>
{};

TEST_P(RegistryChangerNames, ReadsAndWritesOnlyWithBothNames)
{
    ASSERT_TRUE(kConfigHomeSet);
    const NamesRow& row = GetParam();
    // Each row has a key of its own, so a value kept by one row cannot be mistaken for that of
    // another.
    const QString key = QStringLiteral("names/%1").arg(QString::fromLatin1(row.name));
    ScopedNames names(QString::fromUtf8(row.organisation), QString::fromUtf8(row.application));

    RegistryChanger::setValue(key, QStringLiteral("kept"));

    const QVariant read = RegistryChanger::value(key);
    const QStringList list = RegistryChanger::getStringList(key);
    if (row.stored) {
        EXPECT_EQ(read, QVariant(QStringLiteral("kept")));
        // A single stored string reads as a list with one entry.
        EXPECT_EQ(list, QStringList{QStringLiteral("kept")});
    } else {
        EXPECT_FALSE(read.isValid());
        EXPECT_TRUE(list.isEmpty());
    }
    // Nothing lands under a store with half a name either.
    if (!row.stored) {
        EXPECT_FALSE(
            QFile::exists(storeFile(QString::fromUtf8(row.organisation), QString::fromUtf8(row.application))));
    }
}

INSTANTIATE_TEST_SUITE_P(, RegistryChangerNames,
                         ::testing::Values(NamesRow{"both", "Orvane", "ZynTest", true},
                                           NamesRow{"noOrganisation", "", "ZynTest", false},
                                           // With an application object Qt names the
                                           // application after the program when it is unset.
                                           NamesRow{"noApplication", "Orvane", "", true},
                                           NamesRow{"neither", "", "", false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(RegistryChanger, ValueIsOnDiskWhenSetValueReturns)
{
    ScopedNames names(QStringLiteral("Orvane"), QStringLiteral("OnDisk"));
    RegistryChanger::setValue(QStringLiteral("Language"), QStringLiteral("ru-RU"));
    const QStringList recent{QStringLiteral("/a/b.zyn"), QStringLiteral("/c/d.step")};
    RegistryChanger::setValue(QStringLiteral("recentFileList"), recent);

    // Read the file with a store of its own, as another process would.
    const QString path = storeFile(QStringLiteral("Orvane"), QStringLiteral("OnDisk"));
    // No event loop has run since setValue(), so the file can exist only if the call itself
    // brought the data to disk.
    ASSERT_TRUE(QFile::exists(path));
    QSettings file(path, QSettings::IniFormat);
    EXPECT_EQ(file.value(QStringLiteral("Language")).toString(), QStringLiteral("ru-RU"));
    EXPECT_EQ(file.value(QStringLiteral("recentFileList")).toStringList(), recent);
    EXPECT_EQ(RegistryChanger::getStringList(QStringLiteral("recentFileList")), recent);
    EXPECT_TRUE(RegistryChanger::getStringList(QStringLiteral("missing")).isEmpty());
}

TEST(RegistryChanger, GarbageOrUnreadableStoreGivesDefaults)
{
    ScopedNames names(QStringLiteral("Orvane"), QStringLiteral("Garbage"));
    const QString path = storeFile(QStringLiteral("Orvane"), QStringLiteral("Garbage"));
    // QFile does not create missing folders, and no settings object has yet written under these
    // names.
    ASSERT_TRUE(QDir().mkpath(QFileInfo(path).absolutePath()));
    {
        // The block closes the file, so all bytes are on disk before the store is read.
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        QByteArray junk;
        // As 131 is odd, each run of 256 steps gives every byte value once, starting 7, 138, 13.
        // The 4096 bytes repeat that sixteen times and are the same in every run.
        for (int i = 0; i < 4096; ++i)
            junk.append(char((i * 131 + 7) % 256));
        // The name "Language" does occur in the file, but with no value, so the read below must
        // still come back invalid.
        file.write("[\x01\xff\n=\n[Options\nLanguage\n");
        file.write(junk);
    }
    EXPECT_FALSE(RegistryChanger::value(QStringLiteral("Language")).isValid());
    EXPECT_TRUE(RegistryChanger::getStringList(QStringLiteral("recentFileList")).isEmpty());
    // The result of writing over the damaged file is not checked here. The call only has to
    // return.
    RegistryChanger::setValue(QStringLiteral("Language"), QStringLiteral("en-EN"));

    // A folder where the file should be: nothing is read, a write is lost, nothing crashes.
    ScopedNames folderNames(QStringLiteral("Orvane"), QStringLiteral("Folder"));
    // The whole path, with its .conf ending, becomes a folder, so the store cannot be opened as a
    // file.
    ASSERT_TRUE(QDir().mkpath(storeFile(QStringLiteral("Orvane"), QStringLiteral("Folder"))));
    RegistryChanger::setValue(QStringLiteral("Language"), QStringLiteral("en-EN"));
    EXPECT_FALSE(RegistryChanger::value(QStringLiteral("Language")).isValid());
}

// The alpha value of the input is dropped and the three colour parts are kept as they are.
TEST(ToLyrColor, IsAlwaysOpaque)
{
    struct Row {
        const char* name;
        QColor in;
        int red, green, blue;
    };
    // In the half transparent row 200 stays 200 and is not scaled by 128/255. An invalid colour
    // becomes valid black, and a colour given as hue 120 must first be converted, which gives pure
    // green.
    const Row rows[] = {
        {"opaque", QColor(10, 20, 30), 10, 20, 30},
        {"halfTransparent", QColor(200, 100, 50, 128), 200, 100, 50},
        {"transparent", QColor(1, 2, 3, 0), 1, 2, 3},
        {"invalid", QColor(), 0, 0, 0},
        {"hsv", QColor::fromHsv(120, 255, 255), 0, 255, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const LYR::Color colour = toLyrColor(row.in);
        EXPECT_TRUE(colour.IsValid());
        EXPECT_EQ(colour.GetRed(), row.red);
        EXPECT_EQ(colour.GetGreen(), row.green);
        EXPECT_EQ(colour.GetBlue(), row.blue);
        EXPECT_EQ(colour.GetAlpha(), 255);
    }
}

TEST(ToLocalString, ConvertsToTheLocalCodePageAndStopsAtZero)
{
    // The test programs run with a UTF-8 codeset.
    struct Row {
        const char* name;
        QString in;
        std::string out;
    };
    // The array has no closing zero and holds one in the middle, so the string is built with its
    // length of 4. The result ends before that zero, as "ab".
    const QChar withZero[] = {QChar('a'), QChar('b'), QChar(0), QChar('c')};
    // The Cyrillic row has six letters but twelve bytes in UTF-8, so the result's length is not
    // the number of characters.
    const Row rows[] = {
        {"plain", QStringLiteral("C:/logs/zynviewer.log"), "C:/logs/zynviewer.log"},
        {"empty", QString(), ""},
        {"cyrillic", QString::fromUtf8("журнал"), "журнал"},
        {"zeroInside", QString(withZero, 4), "ab"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(toLocalString(row.in), row.out);
    }
}

} // namespace
