// The control as a Win32 host sees it: no Qt header here. The host registers the server into a
// store of its own, creates the control by its ProgID, calls it through IDispatch and waits for
// messages in GetMessageW while Qt does its work.

#include "dispatch_support.h"
#include "host_support.h"

#include <com/olectl.h>
#include <hostlink/comids.h>
#include <w32/error.h>
#include <w32/libloader.h>
#include <w32/winuser.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <thread>

#include <unistd.h>

namespace {

using hosttest::createControl;
using hosttest::identity;
using hosttest::pumpFor;

using axtest::Var;

// One store per test process, registered once and unregistered at the end.
class RegisteredServer : public ::testing::Environment
{
public:
    void SetUp() override
    {
        char pattern[] = "/tmp/hostlink_host_XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        m_dir = pattern;
        ::setenv("W32_REGISTRY_FILE", (m_dir + "/registry").c_str(), 1);
        // By its absolute path, as a registering host names it.
        const std::string path = HOSTLINK_LIBRARY;
        m_module = LoadLibraryW(std::u16string(path.begin(), path.end()).c_str());
        ASSERT_NE(m_module, nullptr) << path << ": error " << GetLastError();
        auto reg = reinterpret_cast<LPFNDLLREGISTERSERVER>(
            reinterpret_cast<void (*)()>(GetProcAddress(m_module, "DllRegisterServer")));
        ASSERT_NE(reg, nullptr);
        ASSERT_EQ(reg(), S_OK);
    }
    void TearDown() override
    {
        if (m_module) {
            auto unreg = reinterpret_cast<LPFNDLLUNREGISTERSERVER>(
                reinterpret_cast<void (*)()>(GetProcAddress(m_module, "DllUnregisterServer")));
            EXPECT_EQ(unreg ? unreg() : E_FAIL, S_OK);
        }
        std::system(("rm -rf '" + m_dir + "'").c_str());
    }

private:
    std::string m_dir;
    HMODULE m_module = nullptr;
};

const auto* const g_server = ::testing::AddGlobalTestEnvironment(new RegisteredServer);

bool property(IDispatch* object, const char16_t* name)
{
    Var value;
    std::vector<Var> none;
    EXPECT_EQ(axtest::invoke(object, axtest::idOf(object, name), none, &value, nullptr, DISPATCH_PROPERTYGET), S_OK);
    return value.v.vt == VT_BOOL && value.v.boolVal == VARIANT_TRUE;
}

TEST(HostlinkHostTest, GettersBeforeAnyEventGiveTheBuiltObjectsEachTimeTheSame)
{
    IDispatch* control = createControl();
    ASSERT_NE(control, nullptr);
    for (const char16_t* getter : {u"getEditor", u"getViewPort", u"getProcessManager", u"getSelectManager",
                                   u"getSceneManager"}) {
        SCOPED_TRACE(std::string(getter, getter + std::char_traits<char16_t>::length(getter)));
        Var first;
        Var second;
        ASSERT_EQ(axtest::call(control, getter, {}, &first), S_OK);
        ASSERT_EQ(axtest::call(control, getter, {}, &second), S_OK);
        ASSERT_EQ(first.v.vt, VT_DISPATCH);
        ASSERT_NE(first.v.pdispVal, nullptr);
        EXPECT_EQ(identity(first.v.pdispVal), identity(second.v.pdispVal));
    }
    // The process manager is a working object of the control: its own members answer.
    Var processes;
    ASSERT_EQ(axtest::call(control, u"getProcessManager", {}, &processes), S_OK);
    EXPECT_EQ(axtest::call(processes.v.pdispVal, u"stopCurrentProcess", {}), S_OK);
    control->Release();
}

TEST(HostlinkHostTest, ShownControlRunsQtWhileTheHostWaitsForMessages)
{
    IDispatch* control = createControl();
    ASSERT_NE(control, nullptr);
    // A modal window asks the X server for the input focus when it shows; the focus comes back as
    // an event on Qt's connection, which only Qt's event processing (inside GetMessageW here)
    // turns into the window's activation.
    std::vector<Var> modality{Var::i4(2)};
    ASSERT_EQ(axtest::invoke(control, axtest::idOf(control, u"windowModality"), modality, nullptr, nullptr,
                             DISPATCH_PROPERTYPUT),
              S_OK);
    std::vector<Var> size{Var::i4(320)};
    ASSERT_EQ(axtest::invoke(control, axtest::idOf(control, u"minimumWidth"), size, nullptr, nullptr,
                             DISPATCH_PROPERTYPUT),
              S_OK);
    ASSERT_EQ(axtest::call(control, u"show", {}), S_OK);
    EXPECT_TRUE(property(control, u"visible"));
    bool active = false;
    for (int i = 0; i < 40 && !active; ++i) {
        pumpFor(50);
        active = property(control, u"isActiveWindow");
    }
    EXPECT_TRUE(active);
    EXPECT_EQ(axtest::call(control, u"close", {}), S_OK);
    control->Release();
}

TEST(HostlinkHostTest, LanguageChoicesAreAccepted)
{
    IDispatch* control = createControl();
    ASSERT_NE(control, nullptr);
    for (LONG lang : {1, 0, 7})
        EXPECT_EQ(axtest::call(control, u"setLanguage", {Var::i4(lang)}), S_OK) << lang;
    control->Release();
}

TEST(HostlinkHostTest, CallFromAnotherThreadIsRefused)
{
    IDispatch* control = createControl();
    ASSERT_NE(control, nullptr);
    HRESULT fromOther = S_OK;
    const DISPID getEditor = axtest::idOf(control, u"getEditor");
    std::thread([&] {
        Var editor;
        std::vector<Var> none;
        fromOther = axtest::invoke(control, getEditor, none, &editor);
    }).join();
    EXPECT_EQ(fromOther, RPC_E_WRONG_THREAD);
    control->Release();
}

TEST(HostlinkHostTest, StyleSheetIsNotExposedWhileTheOtherWidgetMembersAre)
{
    IDispatch* control = createControl();
    ASSERT_NE(control, nullptr);
    // A style sheet's url(...) is opened on the GUI thread: a named pipe would hold the host.
    for (const char16_t* hidden : {u"styleSheet", u"setStyleSheet"}) {
        DISPID id = 0;
        LPOLESTR names[] = {const_cast<LPOLESTR>(hidden)};
        EXPECT_EQ(control->GetIDsOfNames(IID_NULL, names, 1, 0, &id), DISP_E_UNKNOWNNAME);
    }
    std::vector<Var> sheet{Var::bstr(u"QWidget { background: url(/tmp/hostlink-never-opened) }")};
    EXPECT_NE(axtest::invoke(control, axtest::idOf(control, u"styleSheet"), sheet, nullptr, nullptr,
                             DISPATCH_PROPERTYPUT),
              S_OK);
    for (const char16_t* kept : {u"windowTitle", u"toolTip", u"show", u"setWindowTitle", u"getEditor"})
        EXPECT_NE(axtest::idOf(control, kept), DISPID_UNKNOWN);
    control->Release();
}

std::string readIdl()
{
    std::ifstream in(HOSTLINK_IDL);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

std::size_t count(const std::string& text, const std::regex& pattern)
{
    return static_cast<std::size_t>(
        std::distance(std::sregex_iterator(text.begin(), text.end(), pattern), std::sregex_iterator()));
}

TEST(HostlinkHostTest, BuildWritesTheTypeLibrary)
{
    const std::string idl = readIdl();
    ASSERT_FALSE(idl.empty()) << HOSTLINK_IDL;
    EXPECT_NE(idl.find("library hostlinkLib"), std::string::npos);
    EXPECT_NE(idl.find("version(1.0)"), std::string::npos);
    EXPECT_NE(idl.find("helpstring(\"hostlink 1.0 Type Library\")"), std::string::npos);
    EXPECT_EQ(count(idl, std::regex(R"(\n    coclass Ax\w+\n)")), 10u);
    EXPECT_EQ(count(idl, std::regex(R"(\n    dispinterface IAx\w+\n)")), 14u);
    EXPECT_EQ(count(idl, std::regex(R"(\n    dispinterface IAx\w+Events\n)")), 4u);
    EXPECT_EQ(count(idl, std::regex(R"(noncreatable)")), 8u);
    EXPECT_EQ(idl.find("styleSheet"), std::string::npos);
    EXPECT_EQ(idl.find("StyleSheet"), std::string::npos);
    for (const auto& c : hostlink::comids::kClasses) {
        std::string id = c.clsid;
        id = id.substr(1, id.size() - 2);
        EXPECT_NE(idl.find("uuid(" + id + ")"), std::string::npos) << c.name;
    }
}

} // namespace
