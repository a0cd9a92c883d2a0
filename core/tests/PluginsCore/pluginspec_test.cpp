/*
 * Tests how a PluginSpec takes in JSON meta data and how it refuses steps called in the wrong
 * state. Each spec is built on the fixture's manager, so the IID in a document is compared with
 * one known value. readMetaData answers two questions apart: its return value says whether the
 * document belongs to this kind of plug-in, while hasError and errorString say whether the
 * contents were acceptable. A plug-in with bad contents therefore returns true and carries an
 * error.
 */
#include "PluginsCore/gr_pluginmanager.h"
#include "PluginsCore/gr_pluginspec.h"

#include <gtest/gtest.h>

#include <QJsonDocument>
#include <QJsonObject>

namespace {

const char kIid[] = "com.orvane.ZynViewerPlugin";

// Puts the matching IID around the inner object, so that a case spells out only the keys under
// MetaData. Text that does not parse becomes an empty object here, so a typo in a case shows up as
// a missing key and not as a parse error.
QJsonObject withMetaData(const char* json)
{
    QJsonObject metaData;
    metaData.insert(QStringLiteral("IID"), QLatin1String(kIid));
    metaData.insert(QStringLiteral("MetaData"), QJsonDocument::fromJson(json).object());
    return metaData;
}

// gtest builds a new fixture for each test, so no manager state passes between tests. The specs
// are locals of the test bodies and are gone before the manager they point to.
class PluginSpecRead : public ::testing::Test
{
protected:
    PluginSpecRead() { manager.setPluginIID(QLatin1String(kIid)); }
    PluginManager manager;
};

} // namespace

TEST_F(PluginSpecRead, ForeignOrMissingIidIsNoPlugin)
{
    // The MetaData part is the same good one in each row, so only the IID can cause the refusal. A
    // number or null counts as a mismatch, just like a missing key.
    for (const char* json : {R"({"IID": "com.other.Plugin", "MetaData": {"Name": "N", "Version": "1"}})",
                             R"({"IID": 7, "MetaData": {"Name": "N", "Version": "1"}})",
                             R"({"IID": null, "MetaData": {"Name": "N", "Version": "1"}})",
                             R"({"MetaData": {"Name": "N", "Version": "1"}})"}) {
        PluginSpec spec(&manager);
        EXPECT_FALSE(spec.readMetaData(QJsonDocument::fromJson(json).object())) << json;
        // False without an error means "not ours", which a caller can tell apart from a broken
        // plug-in: that one returns true with an error.
        EXPECT_FALSE(spec.hasError()) << json;
    }
}

TEST_F(PluginSpecRead, MetaDataMustBeAnObject)
{
    // The IID matches in both rows, so the document is taken as a plug-in. MetaData is absent in
    // the first and a string in the second, and both give the same message.
    for (const char* json : {R"({"IID": "com.orvane.ZynViewerPlugin"})",
                             R"({"IID": "com.orvane.ZynViewerPlugin", "MetaData": "Name"})"}) {
        PluginSpec spec(&manager);
        EXPECT_TRUE(spec.readMetaData(QJsonDocument::fromJson(json).object()));
        EXPECT_TRUE(spec.hasError());
        EXPECT_EQ(spec.errorString(), QStringLiteral("Plugin meta data not found"));
    }
}

// Every key in the table's order; the first failure is recorded and ends the reading.
TEST_F(PluginSpecRead, KeysAreCheckedInOrderAndTheFirstFailureIsRecorded)
{
    struct Case {
        const char* json;
        const char* error; // empty: accepted
    };
    const Case cases[] = {
        {R"({"Name": "N", "Version": "1.2.3_4"})", ""},
        {R"({"Name": "N", "Version": "0"})", ""},
        {R"({"Version": "1"})", R"("Name" is missing)"},
        {R"({"Name": null, "Version": "1"})", R"(Value for key "Name" is not a string)"},
        {R"({"Name": 5, "Version": "1"})", R"(Value for key "Name" is not a string)"},
        {R"({"Name": "N"})", R"("Version" is missing)"},
        {R"({"Name": "N", "Version": 1})", R"(Value for key "Version" is not a string)"},
        {R"({"Name": "N", "Version": "1.2.3.4"})", R"(Value "1.2.3.4" for key "Version" has invalid format)"},
        {R"({"Name": "N", "Version": "1.a"})", R"(Value "1.a" for key "Version" has invalid format)"},
        {R"({"Name": "N", "Version": ""})", R"(Value "" for key "Version" has invalid format)"},
        {R"({"Name": "N", "Version": "1.2 "})", R"(Value "1.2 " for key "Version" has invalid format)"},
        {R"({"Name": "N", "Version": "1", "CompatVersion": "x"})",
         R"(Value "x" for key "CompatVersion" has invalid format)"},
        {R"({"Name": "N", "Version": "1", "CompatVersion": null})",
         R"(Value for key "CompatVersion" is not a string)"},
        {R"({"Name": "N", "Version": "1", "Required": "yes"})", R"(Value for key "Required" is not a bool)"},
        {R"({"Name": "N", "Version": "1", "DisabledByDefault": null})",
         R"(Value for key "DisabledByDefault" is not a bool)"},
        {R"({"Name": "N", "Version": "1", "Copyright": false})", R"(Value for key "Copyright" is not a string)"},
        {R"({"Name": "N", "Version": "1", "Description": ["a", 1]})",
         R"(Value for key "Description" is not a string)"},
        {R"({"Name": "N", "Version": "1", "Category": []})", R"(Value for key "Category" is not a string)"},
        {R"({"Name": "N", "Version": "1", "License": 3})",
         R"(Value for key "License" is not a string and not an array of strings)"},
        {R"({"Name": "N", "Version": "1", "Platform": "  "})", ""},
        {R"({"Name": "N", "Version": "1", "Dependencies": ["Core"]})",
         R"(Value for key "Dependencies" is not an array of objects)"},
        {R"({"Name": "N", "Version": "1", "Dependencies": [{"Name": "Core"}], "Arguments": {}})",
         R"(Value for key "Arguments" is not an array of objects)"},
        {R"({"Name": "N", "Version": "1", "Dependencies": [{"Name": "Core"}], "Arguments": []})", ""},
    };
    for (const Case& c : cases) {
        // A new spec for each row keeps an error recorded in one row out of the next.
        PluginSpec spec(&manager);
        EXPECT_TRUE(spec.readMetaData(withMetaData(c.json))) << c.json;
        // An accepted row has an empty text, whose first character is the terminator, so the right
        // side is false.
        EXPECT_EQ(spec.hasError(), *c.error != '\0') << c.json;
        EXPECT_EQ(spec.errorString(), QString::fromUtf8(c.error)) << c.json;
    }
}

TEST_F(PluginSpecRead, PlatformPatternMustBeValid)
{
    PluginSpec spec(&manager);
    // The open parenthesis breaks the pattern. The blanks around it are stripped before it is
    // quoted in the message.
    spec.readMetaData(withMetaData(R"({"Name": "N", "Version": "1", "Platform": " Linux( "})"));
    EXPECT_TRUE(spec.hasError());
    // Only the start is compared; the reason after the last colon is left open.
    EXPECT_TRUE(spec.errorString().startsWith(QStringLiteral("Invalid platform specification \"Linux(\": ")))
        << spec.errorString().toStdString();
}

TEST_F(PluginSpecRead, StoresTheFieldsReadBeforeAFailure)
{
    PluginSpec spec(&manager);
    // Url is the key that fails. The order of reading is the reader's own, since QJsonObject keeps
    // its keys sorted: Category sorts before Url and still stays empty.
    spec.readMetaData(withMetaData(R"({"Name": "N", "Version": "1.2", "Experimental": true, "Vendor": "V",
                                      "Description": ["one", "two"], "Url": 4, "Category": "C",
                                      "License": ["l1", "l2"]})"));
    EXPECT_EQ(spec.errorString(), QStringLiteral("Value for key \"Url\" is not a string"));
    EXPECT_EQ(spec.name(), QStringLiteral("N"));
    // Without a CompatVersion key the value of Version is used.
    EXPECT_EQ(spec.compatVersion(), QStringLiteral("1.2"));
    EXPECT_TRUE(spec.isExperimental());
    // The JSON has no DisabledByDefault; being experimental is enough to switch it on.
    EXPECT_TRUE(spec.isDisabledByDefault());
    EXPECT_EQ(spec.vendor(), QStringLiteral("V"));
    EXPECT_EQ(spec.description(), QStringLiteral("one\ntwo"));
    EXPECT_TRUE(spec.category().isEmpty());
    EXPECT_TRUE(spec.license().isEmpty());
}

TEST_F(PluginSpecRead, StepsOutOfOrderAreRefused)
{
    PluginSpec spec(&manager);
    ASSERT_TRUE(spec.readMetaData(withMetaData(R"({"Name": "N", "Version": "1"})")));
    EXPECT_FALSE(spec.initializeExtensions());
    EXPECT_EQ(spec.errorString(), QStringLiteral("Cannot perform extensionsInitialized because state != Initialized"));

    PluginSpec other(&manager);
    EXPECT_FALSE(other.loadLibrary());
    EXPECT_EQ(other.errorString(), QStringLiteral("Loading the library failed because state != Resolved"));
    EXPECT_FALSE(other.resolveDependencies({})) << "a specification with an error is never advanced";

    // A third spec is needed because the one above already holds an error, and the message checked
    // here must come from this call.
    PluginSpec third(&manager);
    EXPECT_FALSE(third.resolveDependencies({}));
    EXPECT_EQ(third.errorString(), QStringLiteral("Resolving dependencies failed because state != Read"));
}
