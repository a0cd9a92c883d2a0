/*
 * Has the server write its type library as IDL into a temporary file and searches that text for
 * what the fixture classes must yield: names, attributes, counts and DISPIDs. The checks are plain
 * text searches, so spacing and line breaks in the output count as well.
 */
#include "fixture_server.h"

#include <com/olectl.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>

using namespace axtest;

namespace {

std::string readAll(const std::string& path)
{
    // A file that cannot be opened reads as an empty text, which then fails the searches.
    std::ifstream in(path);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

int count(const std::string& text, const std::string& what)
{
    int n = 0;
    // Goes on behind the last match, so matches do not overlap; what must not be empty, or the
    // search would stay in place.
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size()))
        ++n;
    return n;
}

TEST(DumpIdl, WritesTheTypeLibraryOfTheClassList)
{
    auto dumpIdl = entry<LPFNDUMPIDL>("DumpIDL");
    ASSERT_NE(dumpIdl, nullptr);
    // mkstemp fills in the X characters, so the buffer has to be writable.
    char name[] = "/tmp/axidlXXXXXX";
    const int fd = mkstemp(name);
    ASSERT_GE(fd, 0);
    ::close(fd);
    ASSERT_EQ(dumpIdl(name, nullptr), S_OK);
    // Read before the unlink, so the file is gone even when a check below fails.
    const std::string idl = readAll(name);
    ::unlink(name);

    EXPECT_NE(idl.find("library axfixtureLib"), std::string::npos) << idl;
    EXPECT_NE(idl.find("version(1.0)"), std::string::npos);
    EXPECT_NE(idl.find("helpstring(\"axfixture 1.0 Type Library\")"), std::string::npos);
    EXPECT_NE(idl.find("uuid(6F1C2B7A-0D34-4E59-9A21-3C5D7E8F9001)"), std::string::npos);
    EXPECT_EQ(count(idl, "    coclass "), 4);
    // The line break after the bracket matches definitions only; a coclass names its interfaces on
    // the same line as the attributes.
    EXPECT_EQ(count(idl, "]\n    dispinterface I"), 6) << "four interfaces and two of events";
    EXPECT_EQ(count(idl, "noncreatable"), 1);
    EXPECT_EQ(count(idl, "        control"), 1);
    EXPECT_NE(idl.find("helpstring(\"FxShape Events Interface\")"), std::string::npos);
    EXPECT_NE(idl.find("[default, source] dispinterface IFxShapeEvents;"), std::string::npos);
    EXPECT_NE(idl.find("[id(2), readonly] int count;"), std::string::npos);
    EXPECT_NE(idl.find("[id(3)] enum Mode mode;"), std::string::npos);
    EXPECT_NE(idl.find("[id(16)] void nextMode([out] enum Mode* mode);"), std::string::npos);
    EXPECT_NE(idl.find("[id(17)] void split([in] double value, [out] int* whole, [out] double* rest);"),
              std::string::npos);
    EXPECT_NE(idl.find("[id(19)] int withDefault([in] int a, [optional] [in] int b);"), std::string::npos);
    EXPECT_NE(idl.find("[id(22)] IFxData* child();"), std::string::npos);
    EXPECT_NE(idl.find("[id(2)] void question([in] int number, [out] enum Mode* answer);"), std::string::npos);
    EXPECT_NE(idl.find("SAFEARRAY(BSTR) echoList"), std::string::npos);
    EXPECT_NE(idl.find("OLE_COLOR echoColor"), std::string::npos);
    EXPECT_NE(idl.find("DATE echoDate"), std::string::npos);
    EXPECT_NE(idl.find("enum Mode {\n        Off = 0,\n        On = 1,\n        Auto = 2\n    };"), std::string::npos);
    // The control without ToSuperClass: Qt's widget members that map, QObject's signals numbered
    // as overloads, its own members last.
    const std::string panel = idl.substr(idl.find("dispinterface IFxPanel\n"));
    // The line break in the search above keeps the name whole, as IFxPanel also begins
    // IFxPanelEvents.
    EXPECT_NE(panel.find("[id(1), readonly] VARIANT_BOOL modal;"), std::string::npos) << panel.substr(0, 2000);
    EXPECT_NE(panel.find("BSTR windowTitle;"), std::string::npos);
    EXPECT_NE(panel.find("void setFocus();"), std::string::npos);
    EXPECT_NE(panel.find("int own();"), std::string::npos);
    // panel runs on to the end of the file, so this search is cut at the first closing brace,
    // where the interface ends.
    EXPECT_EQ(panel.substr(0, panel.find("};")).find("objectName;"), std::string::npos);
    const std::string events = idl.substr(idl.find("dispinterface IFxPanelEvents\n"));
    EXPECT_NE(events.find("[id(1)] void destroyed_1();"), std::string::npos) << events.substr(0, 800);
    EXPECT_NE(events.find("void objectNameChanged([in] BSTR objectName);"), std::string::npos);
    EXPECT_NE(events.find("void windowTitleChanged([in] BSTR title);"), std::string::npos);
    EXPECT_NE(events.find("void reply([in] BSTR json);"), std::string::npos);
    EXPECT_EQ(idl.find("baseValue"), std::string::npos);
    EXPECT_EQ(idl.find("takeRect"), std::string::npos);
    EXPECT_EQ(idl.find("moved"), std::string::npos);

    // A path that cannot be written and a null path give different errors.
    EXPECT_EQ(dumpIdl("/proc/no-such-folder/x.idl", "1.0"), E_FAIL);
    EXPECT_EQ(dumpIdl(nullptr, nullptr), E_INVALIDARG);
}

} // namespace
