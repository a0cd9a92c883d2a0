/*
 * Drives the fixture server through IDispatch as a host would and compares what comes back, by
 * result, by reference or as an event, with the state of the Qt object behind the wrapper. The
 * fixture creates one shape for each test and keeps both the COM reference and the QObject, so
 * that a test can call through the first and look at the second. Tables cover conversions and
 * refusals; the other tests follow lifetimes, event sinks and thread rules. A test that gives up
 * the shape itself must null the pointer, or TearDown would release it twice.
 */
#include "dispatch_support.h"
#include "fixture.h"
#include "fixture_server.h"

#include <axserver/qaxfactory.h>

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <cmath>
#include <functional>
#include <thread>

using namespace axtest;

namespace {

// The tests need no display, whatever the environment offers.
const bool kOffscreen = ::setenv("QT_QPA_PLATFORM", "offscreen", 1) == 0;

// Holds one live shape per test. A fatal failure in SetUp skips the test body, while TearDown
// still runs, hence its null check.
class DispatchTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        shape = create(kShapeClsid);
        ASSERT_NE(shape, nullptr);
        object = qobject_cast<Fx::Shape*>(QAxFactory::objectOf(shape));
        ASSERT_NE(object, nullptr);
    }
    void TearDown() override
    {
        if (shape)
            shape->Release();
    }
    // The one reference this fixture owns. Null means that a test has already released it.
    IDispatch* shape = nullptr;
    // Borrowed: the object goes with its wrapper, so TearDown does not delete it.
    Fx::Shape* object = nullptr;
};

TEST_F(DispatchTest, ApplicationIsMadeAtTheFirstRequestAndStays)
{
    EXPECT_TRUE(kOffscreen);
    ASSERT_NE(QCoreApplication::instance(), nullptr);
    EXPECT_FALSE(QCoreApplication::instance()->property("quitOnLastWindowClosed").toBool());
}

// Values go to a slot and come back through its result.
TEST_F(DispatchTest, RoundTripTable)
{
    // 0xD800 lacks a low half after it and 0xDC00 a high half before it. Each turns into one
    // U+FFFD, so the text still has four units.
    const char16_t lone[] = {u'a', 0xD800, u'b', 0xDC00};
    const char16_t fffd[] = {u'a', 0xFFFD, u'b', 0xFFFD};
    struct Case {
        const char* what;
        const char16_t* slot;
        std::function<Var()> in;
        std::function<void(const VARIANT&)> check;
    };
    // Dates count days from 1899-12-30 with the time in the fraction, so 36526.75 is 2000-01-01
    // 18:00. Colour 0x00336699 holds blue 0x33, green 0x66 and red 0x99. 4000000000 lies above the
    // signed 32-bit maximum of 2147483647, so a signed detour would show. The integer -3 returns
    // as VT_R8, because the declared type of the slot decides the result, not that of the
    // argument.
    const Case cases[] = {
        {"text", u"echoText", [] { return Var::bstr(u"Привет"); },
         [](const VARIANT& v) { ASSERT_EQ(v.vt, VT_BSTR); EXPECT_EQ(text(v.bstrVal), u"Привет"); }},
        {"null text stays null", u"echoText", [] { return Var::nullBstr(); },
         [](const VARIANT& v) { ASSERT_EQ(v.vt, VT_BSTR); EXPECT_EQ(v.bstrVal, nullptr); }},
        {"empty text stays empty", u"echoText", [] { return Var::bstr(u""); },
         [](const VARIANT& v) { ASSERT_EQ(v.vt, VT_BSTR); ASSERT_NE(v.bstrVal, nullptr); EXPECT_EQ(SysStringLen(v.bstrVal), 0u); }},
        {"null reaches Qt as null", u"isNullText", [] { return Var::nullBstr(); },
         [](const VARIANT& v) { EXPECT_EQ(v.boolVal, VARIANT_TRUE); }},
        {"empty reaches Qt as empty", u"isNullText", [] { return Var::bstr(u""); },
         [](const VARIANT& v) { EXPECT_EQ(v.boolVal, VARIANT_FALSE); }},
        {"lone surrogates", u"echoText", [&] { return Var::bstrLen(lone, 4); },
         [&](const VARIANT& v) { EXPECT_EQ(text(v.bstrVal), std::u16string(fffd, 4)); }},
        {"list with a null entry", u"echoList", [] {
             // The array owns its strings, so the one in the middle is freed before null takes its
             // place; overwriting it alone would leak.
             SAFEARRAY* sa = bstrArray({u"a", u"", u"c"});
             SysFreeString(static_cast<BSTR*>(sa->pvData)[1]);
             static_cast<BSTR*>(sa->pvData)[1] = nullptr;
             return Var::array(VT_BSTR, sa); },
         [](const VARIANT& v) {
             ASSERT_EQ(v.vt, VT_ARRAY | VT_BSTR);
             ASSERT_EQ(v.parray->rgsabound[0].cElements, 3u);
             auto* items = static_cast<BSTR*>(v.parray->pvData);
             EXPECT_EQ(text(items[0]), u"a");
             EXPECT_EQ(items[1], nullptr);
             EXPECT_EQ(text(items[2]), u"c"); }},
        {"null list entries counted by Qt", u"nullEntries", [] {
             // Of two entries only the first becomes null and the second stays empty, so a count
             // of 1 shows that Qt can tell them apart.
             SAFEARRAY* sa = bstrArray({u"", u""});
             SysFreeString(static_cast<BSTR*>(sa->pvData)[0]);
             static_cast<BSTR*>(sa->pvData)[0] = nullptr;
             return Var::array(VT_BSTR, sa); },
         [](const VARIANT& v) { EXPECT_EQ(v.lVal, 1); }},
        {"bytes", u"echoBytes", [] {
             SAFEARRAY* sa = SafeArrayCreateVector(VT_UI1, 0, 4);
             const BYTE bytes[] = {0, 0xFF, 0x80, 7};
             std::memcpy(sa->pvData, bytes, 4);
             return Var::array(VT_UI1, sa); },
         [](const VARIANT& v) {
             ASSERT_EQ(v.vt, VT_ARRAY | VT_UI1);
             ASSERT_EQ(v.parray->rgsabound[0].cElements, 4u);
             const auto* b = static_cast<const BYTE*>(v.parray->pvData);
             EXPECT_EQ(b[0], 0); EXPECT_EQ(b[1], 0xFF); EXPECT_EQ(b[2], 0x80); EXPECT_EQ(b[3], 7); }},
        {"colour 0x00BBGGRR", u"echoColor", [] { return Var::ui4(0x00336699); },
         [](const VARIANT& v) { EXPECT_EQ(v.ulVal, 0x00336699u); }},
        {"date after the epoch", u"echoDate", [] { return Var::date(36526.75); },
         [](const VARIANT& v) { ASSERT_EQ(v.vt, VT_DATE); EXPECT_DOUBLE_EQ(v.date, 36526.75); }},
        {"the epoch", u"echoDate", [] { return Var::date(0.0); },
         [](const VARIANT& v) { EXPECT_DOUBLE_EQ(v.date, 0.0); }},
        {"date before the epoch", u"echoDate", [] { return Var::date(-1.25); },
         [](const VARIANT& v) { EXPECT_DOUBLE_EQ(v.date, -1.25); }},
        {"long before the epoch", u"echoDate", [] { return Var::date(-400.5); },
         [](const VARIANT& v) { EXPECT_DOUBLE_EQ(v.date, -400.5); }},
        {"bool", u"echoBool", [] { return Var::boolean(true); },
         [](const VARIANT& v) { ASSERT_EQ(v.vt, VT_BOOL); EXPECT_EQ(v.boolVal, VARIANT_TRUE); }},
        {"unsigned", u"echoUInt", [] { return Var::ui4(4000000000u); },
         [](const VARIANT& v) { ASSERT_EQ(v.vt, VT_UI4); EXPECT_EQ(v.ulVal, 4000000000u); }},
        {"double from an integer", u"echoDouble", [] { return Var::i4(-3); },
         [](const VARIANT& v) { ASSERT_EQ(v.vt, VT_R8); EXPECT_EQ(v.dblVal, -3.0); }},
        {"enum", u"echoMode", [] { return Var::i4(2); },
         [](const VARIANT& v) { ASSERT_EQ(v.vt, VT_I4); EXPECT_EQ(v.lVal, 2); }},
        {"variant text", u"echoVariant", [] { return Var::bstr(u"v"); },
         [](const VARIANT& v) { ASSERT_EQ(v.vt, VT_BSTR); EXPECT_EQ(text(v.bstrVal), u"v"); }},
        {"variant empty", u"echoVariant", [] { return Var(); },
         [](const VARIANT& v) { EXPECT_EQ(v.vt, VT_EMPTY); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Var result;
        ASSERT_EQ(call(shape, c.slot, {c.in()}, &result), S_OK);
        // A failed ASSERT inside check leaves only that function, so later rows still run; a
        // failed ASSERT on the call above ends the whole test.
        c.check(result.v);
    }
}

TEST_F(DispatchTest, DatesFollowTheOleRule)
{
    object->setProperty("text", QString());
    // Starts at a value that differs from the expected one, so a reference left unwritten cannot
    // pass.
    DATE out = 99;
    std::vector<Var> args{Var::byRef(VT_DATE, &out)};
    ASSERT_EQ(invoke(shape, idOf(shape, u"readDate"), args), S_OK);
    // The whole part picks the day and the fraction counts forward from its midnight: day -1 plus
    // a quarter is 06:00. Read as a plain negative number, -1.25 would be 18:00 on 1899-12-28.
    EXPECT_DOUBLE_EQ(out, -1.25); // 1899-12-29 06:00
}

TEST_F(DispatchTest, ByReferenceArgumentsAreWrittenBack)
{
    LONG mode = 1;
    std::vector<Var> args{Var::byRef(VT_I4, &mode)};
    ASSERT_EQ(invoke(shape, idOf(shape, u"nextMode"), args), S_OK);
    EXPECT_EQ(mode, 2);

    LONG whole = 0;
    Var rest; // a reference to a VARIANT takes any type
    // Arguments are listed in declaration order. -2.5 is cut towards zero, giving -2 and a rest of
    // -0.5; for the VARIANT reference the server also sets the type, here VT_R8.
    std::vector<Var> split{Var::r8(-2.5), Var::byRef(VT_I4, &whole), Var::byRef(VT_VARIANT, &rest.v)};
    ASSERT_EQ(invoke(shape, idOf(shape, u"split"), split), S_OK);
    EXPECT_EQ(whole, -2);
    ASSERT_EQ(rest.v.vt, VT_R8);
    EXPECT_DOUBLE_EQ(rest.v.dblVal, -0.5);
}

// Numbers run through the properties first, 1 to 3, then the slots from 4. Adding a member before
// others moves their numbers, which the DISPIDs here and in the IDL test rely on. Names match
// without regard to case: ECHOTEXT finds 4.
TEST_F(DispatchTest, PropertiesThenSlotsNumberedFromTheCutOffDown)
{
    const struct {
        const char16_t* name;
        DISPID id;
    } expected[] = {
        {u"text", 1}, {u"count", 2}, {u"mode", 3}, {u"echoText", 4}, {u"readDate", 11}, {u"withDefault", 19},
        {u"over", 20}, {u"over_1", 21}, {u"child", 22}, {u"rename", 27}, {u"ECHOTEXT", 4},
        // Above ToSuperClass, or of a type the mapping lacks: not there.
        {u"baseValue", DISPID_UNKNOWN}, {u"baseSlot", DISPID_UNKNOWN}, {u"objectName", DISPID_UNKNOWN},
        {u"deleteLater", DISPID_UNKNOWN}, {u"area", DISPID_UNKNOWN}, {u"takeRect", DISPID_UNKNOWN},
    };
    for (const auto& e : expected)
        EXPECT_EQ(idOf(shape, e.name), e.id) << std::string(e.name, e.name + std::char_traits<char16_t>::length(e.name));

    Var result;
    std::vector<Var> none;
    // DISPIDs 2, 1 and 3 are count, text and mode from the table above. The writes are checked on
    // the QObject, not read back through COM.
    ASSERT_EQ(invoke(shape, 2, none, &result, nullptr, DISPATCH_PROPERTYGET), S_OK);
    EXPECT_EQ(result.v.lVal, 42);
    std::vector<Var> put{Var::bstr(u"set")};
    ASSERT_EQ(invoke(shape, 1, put, nullptr, nullptr, DISPATCH_PROPERTYPUT), S_OK);
    EXPECT_EQ(object->text(), QStringLiteral("set"));
    std::vector<Var> putMode{Var::i4(2)};
    ASSERT_EQ(invoke(shape, 3, putMode, nullptr, nullptr, DISPATCH_PROPERTYPUT), S_OK);
    EXPECT_EQ(object->mode(), Fx::Shape::Auto);
    // A default argument may be left out; overloads are told apart by number.
    ASSERT_EQ(call(shape, u"withDefault", {Var::i4(3)}, &result), S_OK);
    EXPECT_EQ(result.v.lVal, 35);
    ASSERT_EQ(call(shape, u"withDefault", {Var::i4(3), Var::i4(1)}, &result), S_OK);
    EXPECT_EQ(result.v.lVal, 31);
    ASSERT_EQ(call(shape, u"over_1", {Var::i4(3), Var::i4(4)}, &result), S_OK);
    EXPECT_EQ(result.v.lVal, 7);
}

// The host's sink, called synchronously; it answers the question through the reference.
class Sink : public IDispatch
{
public:
    // Answers for two interfaces only, not for the events interface itself, so the server has to
    // make do with plain IDispatch.
    HRESULT WINAPI QueryInterface(REFIID riid, void** ppv) override
    {
        if (riid == IID_IUnknown || riid == IID_IDispatch) {
            *ppv = this;
            AddRef();
            return S_OK;
        }
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    // The count frees nothing, since the sinks live on the stack or in static storage; the tests
    // read it to see whether the server has returned its references.
    ULONG WINAPI AddRef() override { return ++refs; }
    ULONG WINAPI Release() override { return --refs; }
    HRESULT WINAPI GetTypeInfoCount(UINT*) override { return E_NOTIMPL; }
    HRESULT WINAPI GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    HRESULT WINAPI GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
    // Records the number, then acts on two kinds of call: event 1 with one text, which is kept,
    // and event 2 with a question and a VT_I4 reference to answer through. Other calls are
    // accepted with S_OK and otherwise ignored.
    HRESULT WINAPI Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS* p, VARIANT*, EXCEPINFO*, UINT*) override
    {
        calls.push_back(id);
        if (id == 1 && p->cArgs == 1 && p->rgvarg[0].vt == VT_BSTR)
            lastText = text(p->rgvarg[0].bstrVal);
        // Arguments arrive in reverse order. Count and type are checked before plVal is followed,
        // because under another tag the union need not hold a LONG pointer.
        if (id == 2 && p->cArgs == 2 && p->rgvarg[0].vt == (VT_BYREF | VT_I4)) {
            // rgvarg[1] is the question, rgvarg[0] the answer.
            *p->rgvarg[0].plVal += p->rgvarg[1].lVal + add;
        }
        return S_OK;
    }
    // Starts at 0, so 0 again means that the server holds no reference.
    std::atomic<ULONG> refs{0};
    std::vector<DISPID> calls;
    std::u16string lastText;
    LONG add = 0;
};

TEST_F(DispatchTest, EventsReachEverySinkAndReferencesComeBack)
{
    IConnectionPointContainer* container = nullptr;
    ASSERT_EQ(shape->QueryInterface(IID_IConnectionPointContainer, reinterpret_cast<void**>(&container)), S_OK);
    IConnectionPoint* point = nullptr;
    EXPECT_EQ(container->FindConnectionPoint(IID_IDispatch, &point), CONNECT_E_NOCONNECTION);
    ASSERT_EQ(container->FindConnectionPoint(kShapeEvents, &point), S_OK);
    // Both sinks live on this stack frame, which is gone before TearDown runs. The test therefore
    // has to release the shape itself, or the server would drop its references on destroyed sinks.
    Sink first, second;
    second.add = 1;
    DWORD c1 = 0, c2 = 0;
    ASSERT_EQ(point->Advise(&first, &c1), S_OK);
    ASSERT_EQ(point->Advise(&second, &c2), S_OK);

    ASSERT_EQ(call(shape, u"rename", {Var::bstr(u"new")}), S_OK);
    EXPECT_EQ(first.lastText, u"new");
    EXPECT_EQ(second.lastText, u"new");
    // Each sink adds the question, the second one more: 0 + 1 + (1 + 1).
    ASSERT_EQ(call(shape, u"ask", {Var::i4(1)}), S_OK);
    // The sinks write to one shared answer: the first leaves 1, the second adds 2. Separate
    // answers would end at 1 or 2.
    EXPECT_EQ(object->lastAnswer, 3);

    EXPECT_EQ(point->Unadvise(c1), S_OK);
    EXPECT_EQ(point->Unadvise(c1), CONNECT_E_NOCONNECTION);
    ASSERT_EQ(call(shape, u"rename", {Var::bstr(u"again")}), S_OK);
    EXPECT_EQ(first.lastText, u"new");
    EXPECT_EQ(second.lastText, u"again");
    EXPECT_EQ(first.refs, 0u);
    point->Release();
    container->Release();
    // Comes after the point and the container are released, so that this is the last reference and
    // the wrapper goes, letting go of the sink it still holds.
    shape->Release();
    shape = nullptr;
    EXPECT_EQ(second.refs, 0u) << "the final release lets go of the sinks";
}

TEST_F(DispatchTest, BadInputTable)
{
    const DISPID echoText = idOf(shape, u"echoText");
    const DISPID split = idOf(shape, u"split");
    // One refusal to check. argErr is the index of the offending argument in the reversed array
    // that COM passes; for the second of three that is 1 from either end.
    struct Case {
        const char* what;
        DISPID id;
        std::function<std::vector<Var>()> args;
        HRESULT expected;
        UINT argErr; // checked when not ~0
        WORD flags;
    };
    // The rows with a static double need it because the reference is used after the lambda has
    // returned. The lying array has a VARIANT tag of VT_UI1 over an array created as VT_BSTR;
    // reading it by the tag alone would expose string pointers as bytes. Colour 0x80000005 has a
    // non-zero top byte and so is no 0x00BBGGRR value. -1 as unsigned would wrap to 4294967295,
    // hence the overflow. DISPID 2 is count, which can be read but not written.
    const Case cases[] = {
        {"too few", echoText, [] { return std::vector<Var>{}; }, DISP_E_BADPARAMCOUNT, ~0u, DISPATCH_METHOD},
        {"too many", echoText, [] { return std::vector<Var>{Var::bstr(u"a"), Var::bstr(u"b")}; }, DISP_E_BADPARAMCOUNT, ~0u, DISPATCH_METHOD},
        {"wrong type", echoText, [] { return std::vector<Var>{Var::i4(1)}; }, DISP_E_TYPEMISMATCH, 0, DISPATCH_METHOD},
        {"second of three wrong", split,
         [] { static double r; return std::vector<Var>{Var::r8(1), Var::bstr(u"x"), Var::byRef(VT_R8, &r)}; },
         DISP_E_TYPEMISMATCH, 1, DISPATCH_METHOD},
        {"out argument not a reference", split,
         [] { static double r; return std::vector<Var>{Var::r8(1), Var::i4(0), Var::byRef(VT_R8, &r)}; },
         DISP_E_TYPEMISMATCH, 1, DISPATCH_METHOD},
        {"list of the wrong type", idOf(shape, u"echoList"),
         [] { return std::vector<Var>{Var::array(VT_I4, SafeArrayCreateVector(VT_I4, 0, 2))}; }, DISP_E_TYPEMISMATCH, 0, DISPATCH_METHOD},
        {"list of the wrong rank", idOf(shape, u"echoList"),
         [] { SAFEARRAYBOUND b[2] = {{1, 0}, {1, 0}}; return std::vector<Var>{Var::array(VT_BSTR, SafeArrayCreate(VT_BSTR, 2, b))}; },
         DISP_E_TYPEMISMATCH, 0, DISPATCH_METHOD},
        {"array whose header lies", idOf(shape, u"echoBytes"),
         [] { return std::vector<Var>{Var::array(VT_UI1, SafeArrayCreateVector(VT_BSTR, 0, 1))}; }, DISP_E_TYPEMISMATCH, 0, DISPATCH_METHOD},
        {"system colour", idOf(shape, u"echoColor"), [] { return std::vector<Var>{Var::ui4(0x80000005)}; }, DISP_E_TYPEMISMATCH, 0, DISPATCH_METHOD},
        {"date out of range", idOf(shape, u"echoDate"), [] { return std::vector<Var>{Var::date(1e9)}; }, DISP_E_OVERFLOW, 0, DISPATCH_METHOD},
        {"date not a number", idOf(shape, u"echoDate"), [] { return std::vector<Var>{Var::date(NAN)}; }, DISP_E_OVERFLOW, 0, DISPATCH_METHOD},
        {"unsigned from a negative", idOf(shape, u"echoUInt"), [] { return std::vector<Var>{Var::i4(-1)}; }, DISP_E_OVERFLOW, 0, DISPATCH_METHOD},
        {"foreign dispatch object", idOf(shape, u"dataName"),
         [] { static Sink foreign; return std::vector<Var>{Var::dispatch(&foreign)}; }, DISP_E_TYPEMISMATCH, 0, DISPATCH_METHOD},
        {"unknown DISPID", 999, [] { return std::vector<Var>{}; }, DISP_E_MEMBERNOTFOUND, ~0u, DISPATCH_METHOD},
        {"DISPID 0", 0, [] { return std::vector<Var>{}; }, DISP_E_MEMBERNOTFOUND, ~0u, DISPATCH_METHOD},
        {"put on a read-only property", 2, [] { return std::vector<Var>{Var::i4(1)}; }, DISP_E_MEMBERNOTFOUND, ~0u, DISPATCH_PROPERTYPUT},
        {"put on a slot", echoText, [] { return std::vector<Var>{Var::bstr(u"a")}; }, DISP_E_MEMBERNOTFOUND, ~0u, DISPATCH_PROPERTYPUT},
        {"slot that throws", idOf(shape, u"throwing"), [] { return std::vector<Var>{}; }, DISP_E_EXCEPTION, ~0u, DISPATCH_METHOD},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<Var> args = c.args();
        // No real index, so a match proves that the server wrote the argument number.
        UINT argErr = 12345;
        Var result;
        EXPECT_EQ(invoke(shape, c.id, args, &result, &argErr, c.flags), c.expected);
        if (c.argErr != ~0u) {
            EXPECT_EQ(argErr, c.argErr);
        }
    }
    DISPID ids[2];
    LPOLESTR names[] = {const_cast<LPOLESTR>(u"nothing"), const_cast<LPOLESTR>(u"value")};
    // The first name is the member and the rest are its parameters; an unknown member fails the
    // request and leaves DISPID_UNKNOWN in its place.
    EXPECT_EQ(shape->GetIDsOfNames(IID_NULL, names, 2, 0, ids), DISP_E_UNKNOWNNAME);
    EXPECT_EQ(ids[0], DISPID_UNKNOWN);
    LPOLESTR withParam[] = {const_cast<LPOLESTR>(u"echoText"), const_cast<LPOLESTR>(u"VALUE")};
    EXPECT_EQ(shape->GetIDsOfNames(IID_NULL, withParam, 2, 0, ids), S_OK);
    EXPECT_EQ(ids[1], 0);
    // The reserved interface argument must be IID_NULL. The refusal comes although the parameters
    // are null, so this check has to stay ahead of reading them.
    EXPECT_EQ(shape->Invoke(4, IID_IDispatch, 0, DISPATCH_METHOD, nullptr, nullptr, nullptr, nullptr),
              DISP_E_UNKNOWNINTERFACE);
    // Nothing of the failed calls reached the object.
    EXPECT_EQ(object->text(), QString());
}

TEST_F(DispatchTest, ObjectsCrossAsDispatchObjectsAndComeBack)
{
    Var child1, child2;
    ASSERT_EQ(call(shape, u"child", {}, &child1), S_OK);
    ASSERT_EQ(call(shape, u"child", {}, &child2), S_OK);
    ASSERT_EQ(child1.v.vt, VT_DISPATCH);
    // One object, one identity.
    EXPECT_EQ(child1.v.pdispVal, child2.v.pdispVal);
    Var name;
    ASSERT_EQ(call(shape, u"dataName", {child1}, &name), S_OK);
    EXPECT_EQ(text(name.v.bstrVal), u"child");

    // A host-made data object comes back as its QObject.
    IDispatch* made = create(kDataClsid);
    ASSERT_NE(made, nullptr);
    std::vector<Var> put{Var::bstr(u"host")};
    ASSERT_EQ(invoke(made, 1, put, nullptr, nullptr, DISPATCH_PROPERTYPUT), S_OK);
    ASSERT_EQ(call(shape, u"dataName", {Var::dispatch(made)}, &name), S_OK);
    EXPECT_EQ(text(name.v.bstrVal), u"host");
    ASSERT_EQ(call(shape, u"echoVariant", {Var::dispatch(made)}, &name), S_OK);
    ASSERT_EQ(name.v.vt, VT_DISPATCH);
    EXPECT_EQ(name.v.pdispVal, made);
    // Drops the reference that the echoed result still holds; without this the Release below would
    // not be the last one and the object would stay alive.
    name = Var();
    // An object of another class is refused.
    UINT argErr = 9;
    EXPECT_EQ(call(shape, u"dataName", {Var::dispatch(shape)}, nullptr, &argErr), DISP_E_TYPEMISMATCH);
    EXPECT_EQ(argErr, 0u);

    const int before = Fx::Data::alive;
    made->Release();
    EXPECT_EQ(Fx::Data::alive, before - 1) << "a host-made object goes with its last reference";

    // A parentless object handed out in a QVariant is the host's; the control's child is not.
    Var fresh;
    ASSERT_EQ(call(shape, u"newData", {}, &fresh), S_OK);
    ASSERT_EQ(fresh.v.vt, VT_DISPATCH);
    // One object went and a new one came, so the count is back at its earlier value.
    EXPECT_EQ(Fx::Data::alive, before);
    fresh = Var();
    EXPECT_EQ(Fx::Data::alive, before - 1);
    child1 = Var();
    child2 = Var();
    // The child belongs to the shape, so dropping both of its COM references leaves the count
    // alone.
    EXPECT_EQ(Fx::Data::alive, before - 1);
}

TEST_F(DispatchTest, CallsAfterTheObjectDiedAreDisconnected)
{
    Var child;
    ASSERT_EQ(call(shape, u"child", {}, &child), S_OK);
    IDispatch* data = child.v.pdispVal;
    // Only the QObject dies here. The wrapper lives on through its reference and must notice that
    // its object is gone.
    delete object->child();
    std::vector<Var> none;
    Var result;
    EXPECT_EQ(invoke(data, 1, none, &result, nullptr, DISPATCH_PROPERTYGET), RPC_E_DISCONNECTED);
    EXPECT_EQ(QAxFactory::objectOf(data), nullptr);
    IConnectionPointContainer* container = nullptr;
    // Fetched while the object still lives; the connection point is then looked up after its
    // death, which succeeds, and only Advise reports the disconnection.
    ASSERT_EQ(shape->QueryInterface(IID_IConnectionPointContainer, reinterpret_cast<void**>(&container)), S_OK);
    delete object;
    object = nullptr;
    EXPECT_EQ(call(shape, u"echoText", {Var::bstr(u"x")}), RPC_E_DISCONNECTED);
    IConnectionPoint* point = nullptr;
    ASSERT_EQ(container->FindConnectionPoint(kShapeEvents, &point), S_OK);
    Sink sink;
    DWORD cookie = 0;
    EXPECT_EQ(point->Advise(&sink, &cookie), RPC_E_DISCONNECTED);
    point->Release();
    container->Release();
}

TEST_F(DispatchTest, OtherThreadsGetWrongThread)
{
    // Looked up here, because the same request from the other thread is refused.
    const DISPID id = idOf(shape, u"echoText");
    std::atomic<bool> go{false};
    // Plain variables are enough: the other thread writes them and this one reads them after join.
    // They keep the outcome of the last round.
    HRESULT invokeResult = S_OK, namesResult = S_OK;
    std::thread other([&] {
        while (!go)
            std::this_thread::yield();
        for (int i = 0; i < 200; ++i) {
            // Reference counting is allowed from another thread, unlike Invoke and GetIDsOfNames.
            // The pair balances, so the fixture's own reference is left untouched.
            shape->AddRef();
            std::vector<Var> args{Var::bstr(u"x")};
            invokeResult = invoke(shape, id, args);
            DISPID found = 0;
            LPOLESTR names[] = {const_cast<LPOLESTR>(u"echoText")};
            namesResult = shape->GetIDsOfNames(IID_NULL, names, 1, 0, &found);
            shape->Release();
        }
    });
    go = true;
    for (int i = 0; i < 200; ++i) {
        Var result;
        ASSERT_EQ(call(shape, u"echoText", {Var::bstr(u"here")}, &result), S_OK);
    }
    other.join();
    EXPECT_EQ(invokeResult, RPC_E_WRONG_THREAD);
    EXPECT_EQ(namesResult, RPC_E_WRONG_THREAD);
}

TEST_F(DispatchTest, NonCreatableClassesHaveNoClassObject)
{
    auto getClassObject = entry<LPFNGETCLASSOBJECT>("DllGetClassObject");
    IClassFactory* factory = nullptr;
    EXPECT_EQ(getClassObject(kHiddenClsid, IID_IClassFactory, reinterpret_cast<void**>(&factory)),
              CLASS_E_CLASSNOTAVAILABLE);
    EXPECT_EQ(getClassObject(IID_IDispatch, IID_IClassFactory, reinterpret_cast<void**>(&factory)),
              CLASS_E_CLASSNOTAVAILABLE);
    EXPECT_EQ(factory, nullptr);
    auto canUnload = entry<LPFNCANUNLOADNOW>("DllCanUnloadNow");
    EXPECT_EQ(canUnload(), S_FALSE) << "a wrapper lives";
    shape->Release(); // created for the host: goes with its wrapper
    shape = nullptr;
    // The answer covers the whole library, so this also needs the earlier tests in the process to
    // have let go of their objects.
    EXPECT_EQ(canUnload(), S_OK);
}

} // namespace
