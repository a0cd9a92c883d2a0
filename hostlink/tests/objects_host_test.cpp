// The control's objects as a Win32 host drives them: the editor with its load events, the camera
// and its records, the scene settings and the selection, all through IDispatch and connection
// points, with the host waiting for messages in GetMessageW.

#include "dispatch_support.h"
#include "host_support.h"

#include <hostlink/comids.h>

#include <zyn_testkit.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <limits>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <unistd.h>

namespace {

using axtest::Var;
using hosttest::pumpFor;

// Event numbers of the editor's events.
enum EditorEvent : DISPID { Begin = 1, End = 2, Append = 3, Cleared = 4, Count = 5, Index = 6 };

// One event as the host received it. Sink::Invoke turns the caller's argument order round, so
// args.at(0) is the first parameter: for Append it is the object's id, at(1) its parent and at(3)
// its type.
struct Event {
    DISPID id = 0;
    std::vector<Var> args; // natural order
};

// Records every event; `answer` may handle one while it is raised.
class Sink : public IDispatch
{
public:
    // Only IUnknown and IDispatch are answered. The event interface's own IID gets E_NOINTERFACE,
    // so the connection point has to be content with plain IDispatch when it is advised.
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
    // The count is kept but never acted on: sinks are fixture members or locals, and reaching zero
    // deletes nothing. A sink therefore has to outlive the Connection that advises it.
    ULONG WINAPI AddRef() override { return ++refs; }
    ULONG WINAPI Release() override { return --refs; }
    // An event source calls Invoke with a known DISPID, so type information and name lookup are
    // not offered.
    HRESULT WINAPI GetTypeInfoCount(UINT*) override { return E_NOTIMPL; }
    HRESULT WINAPI GetTypeInfo(UINT, LCID, ITypeInfo**) override { return E_NOTIMPL; }
    HRESULT WINAPI GetIDsOfNames(REFIID, LPOLESTR*, UINT, LCID, DISPID*) override { return E_NOTIMPL; }
    // Records the event first and then lets `answer` act on it. The arguments are copied because
    // `rgvarg` belongs to the caller and is good only during this call.
    HRESULT WINAPI Invoke(DISPID id, REFIID, LCID, WORD, DISPPARAMS* p, VARIANT*, EXCEPINFO*, UINT*) override
    {
        Event e;
        e.id = id;
        // IDispatch passes arguments last to first. With four of them, i starts at 4 and
        // rgvarg[3], the first parameter, becomes args[0].
        for (UINT i = p->cArgs; i > 0; --i) {
            // VariantCopy clears its destination before it writes, so each argument gets a fresh,
            // initialised variant.
            Var v;
            VariantCopy(&v.v, &p->rgvarg[i - 1]);
            e.args.push_back(v);
        }
        // Recorded before `answer` runs: whatever the answer raises in its turn stands after this
        // event in the list, and the answer already sees this one counted.
        events.push_back(e);
        if (answer)
            answer(id, p);
        // The source is told S_OK whatever the answer did; tests look at the recorded events
        // instead.
        return S_OK;
    }

    // Gives copies in order of arrival, as they stand at the moment of the call. A wait has to
    // call it anew in each poll, as the predicates here do, since a kept result never grows.
    [[nodiscard]] std::vector<Event> of(DISPID id) const
    {
        std::vector<Event> found;
        for (const Event& e : events)
            if (e.id == id)
                found.push_back(e);
        return found;
    }

    ULONG refs = 0;
    // Tests clear this list to count from a certain moment on. Clearing also empties what
    // appended() and idsOfType() see, so ids needed later have to be taken out before.
    std::vector<Event> events;
    // Empty unless a test sets it. It gets the raw DISPPARAMS, still last to first. An answer that
    // captures a test's locals has to be taken away before they go when the sink lives longer than
    // they do.
    std::function<void(DISPID, DISPPARAMS*)> answer;
};

// One sink advised on one event interface for the scope.
class Connection
{
public:
    // Goes from the interface id's text to the container, the connection point and the advice. The
    // checks are EXPECT ones because GoogleTest's fatal assertions return from the function and
    // cannot be used in a constructor. A step that fails leaves m_point null, and the destructor
    // then has nothing to undo.
    Connection(IDispatch* object, const char* iid, Sink& sink)
    {
        const std::string narrow(iid);
        const std::u16string wide(narrow.begin(), narrow.end());
        IID events{};
        EXPECT_EQ(IIDFromString(reinterpret_cast<LPCWSTR>(wide.c_str()), &events), S_OK);
        IConnectionPointContainer* container = nullptr;
        EXPECT_EQ(object->QueryInterface(IID_IConnectionPointContainer, reinterpret_cast<void**>(&container)),
                  S_OK);
        if (!container)
            return;
        EXPECT_EQ(container->FindConnectionPoint(events, &m_point), S_OK);
        // The connection point came with a reference of its own, so the container is not needed
        // any longer.
        container->Release();
        if (m_point) {
            EXPECT_EQ(m_point->Advise(&sink, &m_cookie), S_OK);
        }
    }
    // Ends the advice before letting the point go, as Unadvise needs the point. After this scope
    // the sink gets nothing more from this connection.
    ~Connection()
    {
        if (m_point) {
            m_point->Unadvise(m_cookie);
            m_point->Release();
        }
    }
    // A copy would unadvise the same cookie and release the same point a second time.
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

private:
    // An owned reference, or null when no connection point was found.
    IConnectionPoint* m_point = nullptr;
    // What Advise handed out for this sink; Unadvise takes it back to know which advice ends.
    DWORD m_cookie = 0;
};

// Polls `done` about every 20 ms while the thread's messages are handled. A condition that already
// holds returns true without pumping, and the condition is asked once more after the last pump
// before the deadline counts. `done` may run many times, so one with side effects has to bear
// repeating.
bool waitUntil(const std::function<bool()>& done, int ms = 20000)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        // Pumping instead of sleeping: the events waited for reach this thread through its message
        // queue, and a sleep would leave them there.
        pumpFor(20);
    }
    return true;
}

// Widens char by char, which is right for ASCII only, such as the ids and temporary paths used
// here. Text with bytes above 127 would come out as other characters.
std::u16string u16(const std::string& s)
{
    return std::u16string(s.begin(), s.end());
}

// Keeps the low byte of each unit, so it undoes u16() for ASCII only: U+0141 would come back as
// "A".
std::string narrow(const std::u16string& s)
{
    return std::string(s.begin(), s.end());
}

// Anything but a BSTR gives the empty string, so an empty result does not tell an empty text from
// a value of another type.
std::string text(const Var& v)
{
    return v.v.vt == VT_BSTR ? narrow(axtest::text(v.v.bstrVal)) : std::string();
}

// Accepts the integer types a member may answer with. Any other type gives -12345, which none of
// the codes, types or modes expected here equals, so a wrong type fails the comparison.
long number(const Var& v)
{
    switch (v.v.vt) {
    case VT_I4:
    case VT_INT:
        return v.v.lVal;
    case VT_UI4:
    case VT_UINT:
        return static_cast<long>(v.v.ulVal);
    case VT_I2:
        return v.v.iVal;
    case VT_UI2:
        return v.v.uiVal;
    case VT_UI1:
        return v.v.bVal;
    default:
        return -12345;
    }
}

// True only for a VT_BOOL holding VARIANT_TRUE, which is -1. A variant of another type counts as
// false, so a test that expects false and cares about the type has to check `vt` as well.
bool boolean(const Var& v)
{
    return v.v.vt == VT_BOOL && v.v.boolVal == VARIANT_TRUE;
}

// Builds the string array that the file and object lists are passed in. An empty list gives an
// array without elements, not an empty variant.
Var names(const std::vector<std::string>& list)
{
    std::vector<std::u16string> wide;
    for (const std::string& s : list)
        wide.push_back(u16(s));
    // The pointers are taken only when `wide` has its final size. A growing vector moves its
    // strings, and a short string keeps its characters inside itself, so earlier pointers would
    // dangle.
    std::vector<const char16_t*> pointers;
    for (const std::u16string& w : wide)
        pointers.push_back(w.c_str());
    return Var::array(VT_BSTR, axtest::bstrArray(pointers));
}

// The reverse of names(), for one-dimensional arrays. An empty array and a value of another type
// both give an empty list.
std::vector<std::string> strings(const Var& v)
{
    std::vector<std::string> out;
    if (v.v.vt != (VT_ARRAY | VT_BSTR) || !v.v.parray)
        return out;
    for (ULONG i = 0; i < v.v.parray->rgsabound[0].cElements; ++i)
        out.push_back(narrow(axtest::text(static_cast<BSTR*>(v.v.parray->pvData)[i])));
    return out;
}

// Calls a getter and returns the object without a reference of its own: the pointer is good only
// as long as `holder` keeps the variant. The caller therefore declares the holder, and it has to
// live as long as the pointer is used.
IDispatch* object(IDispatch* control, const char16_t* getter, Var& holder)
{
    EXPECT_EQ(axtest::call(control, getter, {}, &holder), S_OK);
    EXPECT_EQ(holder.v.vt, VT_DISPATCH);
    return holder.v.vt == VT_DISPATCH ? holder.v.pdispVal : nullptr;
}

struct Point {
    double x = 0, y = 0, z = 0;
};

// Starts from -1 in each axis, so a getter that writes nothing is not taken for one that answers
// the origin, which many tests expect.
Point triple(IDispatch* object, const char16_t* getter)
{
    Point p{-1, -1, -1};
    EXPECT_EQ(
        axtest::call(object, getter, {Var::byRef(VT_R8, &p.x), Var::byRef(VT_R8, &p.y), Var::byRef(VT_R8, &p.z)}),
        S_OK);
    return p;
}

// Each axis is compared by itself, and a NaN fails. A failure is reported with the lines of this
// helper, which is why loops calling it set a SCOPED_TRACE.
void expectNear(const Point& a, const Point& b, double tolerance = 1e-6)
{
    EXPECT_NEAR(a.x, b.x, tolerance);
    EXPECT_NEAR(a.y, b.y, tolerance);
    EXPECT_NEAR(a.z, b.z, tolerance);
}

// Test models written once per program into a folder of its own.
class Models
{
public:
    // Built at the first call and kept until the program ends, so the models are written once
    // however many tests read them. Tests must not change these files; they save under other names
    // in the same folder.
    static Models& get()
    {
        static Models models;
        return models;
    }
    std::string dir;
    std::string assembly;
    // Takes long enough to read or write that the next call from the host still finds the work
    // running.
    std::string big;
    // The first half of the bytes of `assembly`: a file that exists and opens but breaks off in
    // the middle.
    std::string truncated;

private:
    Models()
    {
        char pattern[] = "/tmp/hostlink_objects_XXXXXX";
        // Without a folder of its own the models go straight into /tmp, so the paths stay usable.
        dir = ::mkdtemp(pattern) ? pattern : "/tmp";
        assembly = dir + "/assembly.step";
        big = dir + "/big.step";
        truncated = dir + "/truncated.step";
        EXPECT_TRUE(zyn::testkit::WriteAssemblyStep(assembly));
        EXPECT_TRUE(zyn::testkit::WriteAssemblyStep(big, 400));
        // Has to come after `assembly` is written, since the cut file is made from its bytes;
        // 10001 bytes would give a file of 5000.
        const std::string bytes = zyn::testkit::ReadBytes(assembly);
        EXPECT_TRUE(zyn::testkit::WriteBytes(truncated, bytes.substr(0, bytes.size() / 2)));
    }
};

// A control with its editor, its editor events recorded.
class ObjectsTest : public ::testing::Test
{
protected:
    // GoogleTest builds the fixture anew for each test, so each starts with a control of its own
    // and no recorded events. A failed assertion here skips the test's body but not TearDown.
    void SetUp() override
    {
        control = hosttest::createControl();
        ASSERT_NE(control, nullptr);
        editor = object(control, u"getEditor", editorHolder);
        ASSERT_NE(editor, nullptr);
        editorEvents = std::make_unique<Connection>(editor, HOSTLINK_IID_IAxEditorEvents, sink);
    }
    // Takes things down from the inside out: first the connection, which sits on the editor, then
    // the editor's reference, then the control. `control` is checked because this also runs when
    // SetUp stopped early.
    void TearDown() override
    {
        editorEvents.reset();
        editorHolder = Var();
        if (control)
            control->Release();
    }

    // Reads the files and waits for the read's end; its code, or -1 when it never ended.
    long read(const std::vector<std::string>& files, bool clear = true)
    {
        // Ends already recorded are counted first, so that the end of an earlier read is not taken
        // for the end of this one.
        const std::size_t before = sink.of(End).size();
        EXPECT_EQ(axtest::call(editor, u"openFiles", {names(files), Var::boolean(clear)}), S_OK);
        if (!waitUntil([&] { return sink.of(End).size() > before; }))
            return -1;
        // The first argument of End is the read's code. The tests here expect 0 for success, 2 for
        // a cancelled read and other values for failures.
        return number(sink.of(End).back().args.at(0));
    }

    // The appended objects of the last read: id to (parent, type).
    std::map<std::string, std::pair<std::string, long>> appended() const
    {
        // Replays the recorded events: Begin and Cleared empty the map and each Append adds to it.
        // Objects of an earlier read that stayed in the model are therefore not listed, and
        // deleted ones still are; exists() tells what the model holds now.
        std::map<std::string, std::pair<std::string, long>> objects;
        for (const Event& e : sink.events) {
            if (e.id == Begin || e.id == Cleared)
                objects.clear();
            if (e.id == Append)
                objects[text(e.args.at(0))] = {text(e.args.at(1)), number(e.args.at(3))};
        }
        return objects;
    }

    // The ids come in the order of their text, not of their numbers: "10" stands before "9".
    // Callers that take front() or an index rely on the model having that many objects of the
    // type.
    std::vector<std::string> idsOfType(long type) const
    {
        std::vector<std::string> ids;
        for (const auto& [id, info] : appended())
            if (info.second == type)
                ids.push_back(id);
        return ids;
    }

    // Returns the method's own answer, which is false when the id names no object; the call itself
    // succeeds either way. The reference to an array of exactly four keeps a shorter one from
    // being passed.
    bool colour(const std::string& id, LONG (&argb)[4])
    {
        Var result;
        EXPECT_EQ(
            axtest::call(editor, u"getObjectColour",
                         {Var::bstr(u16(id).c_str()), Var::byRef(VT_I4, &argb[0]), Var::byRef(VT_I4, &argb[1]),
                          Var::byRef(VT_I4, &argb[2]), Var::byRef(VT_I4, &argb[3])},
                         &result),
            S_OK);
        return boolean(result);
    }

    // Asks for the colour only to learn whether the model still has the object; the values are
    // thrown away.
    bool exists(const std::string& solidId)
    {
        LONG argb[4] = {};
        return colour(solidId, argb);
    }

    // Owned by the fixture and released in TearDown; `editor` below is only borrowed from
    // editorHolder.
    IDispatch* control = nullptr;
    Var editorHolder;
    IDispatch* editor = nullptr;
    // Declared before editorEvents, so it is destroyed after it: the advice ends while the sink is
    // still there.
    Sink sink;
    std::unique_ptr<Connection> editorEvents;
};

// Object types as the fourth argument of the Append event gives them.
constexpr long kSolid = 4;
constexpr long kAssembly = 2;

TEST_F(ObjectsTest, ReadRaisesBeginThenParentsBeforeChildrenThenEndWithSuccess)
{
    // Reads without clearing, so no clearing is asked for that could put an event before Begin.
    ASSERT_EQ(read({Models::get().assembly}, false), 0);
    ASSERT_FALSE(sink.events.empty());
    EXPECT_EQ(sink.events.front().id, Begin);
    EXPECT_EQ(sink.events.back().id, End);
    EXPECT_EQ(sink.of(Begin).size(), 1u);
    EXPECT_EQ(sink.of(End).size(), 1u);
    std::set<std::string> seen;
    int topLevel = 0;
    for (const Event& e : sink.of(Append)) {
        const std::string parent = text(e.args.at(1));
        // 4294967295 is 2^32 - 1, the parent given for an object that has none. The model must
        // have exactly one such object.
        if (parent == "4294967295")
            ++topLevel;
        else
            EXPECT_TRUE(seen.count(parent)) << "parent " << parent << " after its child";
        // Added only after its parent was looked up, so an object named as its own parent fails
        // too.
        seen.insert(text(e.args.at(0)));
    }
    EXPECT_EQ(topLevel, 1);
    EXPECT_FALSE(idsOfType(kSolid).empty());
    EXPECT_FALSE(idsOfType(kAssembly).empty());
    for (const Event& e : sink.events)
        EXPECT_TRUE(e.id >= Begin && e.id <= Index);
}

TEST_F(ObjectsTest, FailedAndCancelledReadsEndWithTheirCode)
{
    const long truncated = read({Models::get().truncated});
    // The code for a file that breaks off is held to the range 1 to 5 only; for a missing file it
    // has to be exactly 1.
    EXPECT_GE(truncated, 1);
    EXPECT_LE(truncated, 5);
    EXPECT_EQ(read({Models::get().dir + "/missing.step"}), 1);

    const std::size_t before = sink.of(End).size();
    ASSERT_EQ(axtest::call(editor, u"openFiles", {names({Models::get().big}), Var::boolean(true)}), S_OK);
    // Comes straight after openFiles with no pumping between, so the big read is still running
    // when it is cancelled.
    ASSERT_EQ(axtest::call(editor, u"breakReadWrite", {}), S_OK);
    ASSERT_TRUE(waitUntil([&] { return sink.of(End).size() > before; }));
    EXPECT_EQ(number(sink.of(End).back().args.at(0)), 2);
    // The view goes on working: a read after the cancelled one succeeds.
    EXPECT_EQ(read({Models::get().assembly}), 0);
}

TEST_F(ObjectsTest, FileListsWithoutNamesReadNothing)
{
    ASSERT_EQ(read({Models::get().assembly}), 0);
    const std::string solid = idsOfType(kSolid).front();

    // names() cannot make an element without text, so a placeholder "x" is put in and replaced by
    // a null BSTR. The array owns its elements: the placeholder is freed before its slot is
    // overwritten.
    Var nullFirst = names({"x", Models::get().assembly});
    SysFreeString(static_cast<BSTR*>(nullFirst.v.parray->pvData)[0]);
    static_cast<BSTR*>(nullFirst.v.parray->pvData)[0] = nullptr;
    const struct {
        const char* what;
        Var list;
    } cases[] = {
        {"empty list", names({})},
        {"second name empty", names({Models::get().assembly, ""})},
        {"first entry without text", nullFirst},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        sink.events.clear();
        ASSERT_EQ(axtest::call(editor, u"openFiles", {c.list, Var::boolean(false)}), S_OK);
        // An event that must not come cannot be waited for. The queue is pumped for a fixed time
        // instead, long enough for a read to have announced itself.
        pumpFor(300);
        EXPECT_TRUE(sink.of(Begin).empty());
        EXPECT_TRUE(exists(solid)); // the model stays
    }
    // Clearing comes first: an empty list with clear still empties the model.
    sink.events.clear();
    // With clear set the same empty list does have an effect: one Cleared event, still no Begin,
    // and the solid is gone.
    ASSERT_EQ(axtest::call(editor, u"openFiles", {names({}), Var::boolean(true)}), S_OK);
    pumpFor(100);
    EXPECT_EQ(sink.of(Cleared).size(), 1u);
    EXPECT_TRUE(sink.of(Begin).empty());
    EXPECT_FALSE(exists(solid));
}

TEST_F(ObjectsTest, SavedModelReadsBackAlsoFromMemoryOfAnyOtherType)
{
    ASSERT_EQ(read({Models::get().assembly}), 0);
    const auto original = appended();
    const std::string saved = Models::get().dir + "/saved.zyn";
    // A file left under this name would end the wait below before the save has written anything.
    std::remove(saved.c_str());
    ASSERT_EQ(axtest::call(editor, u"saveAsFile", {Var::bstr(u16(saved).c_str())}), S_OK);
    // saveAsFile returns before the file is there, so the test waits for it to appear.
    ASSERT_TRUE(waitUntil([&] { return ::access(saved.c_str(), R_OK) == 0; }));
    pumpFor(300);                             // the writer is waited for and forgotten
    EXPECT_TRUE(sink.of(Begin).size() == 1u); // a save raises no load event

    ASSERT_EQ(read({saved}), 0);
    // Only the number of objects is compared; the ids may differ after the round trip.
    EXPECT_EQ(appended().size(), original.size());

    // Any type outside the foreign formats reads the buffer as the native format.
    const std::string bytes = zyn::testkit::ReadBytes(saved);
    ASSERT_FALSE(bytes.empty());
    // The file's bytes as a one-dimensional array of VT_UI1 from index 0, filled through pvData in
    // one copy.
    SAFEARRAY* sa = SafeArrayCreateVector(VT_UI1, 0, static_cast<ULONG>(bytes.size()));
    std::memcpy(sa->pvData, bytes.data(), bytes.size());
    // read() works with file names only, so its counting of End events is repeated here for the
    // read from memory.
    const std::size_t before = sink.of(End).size();
    ASSERT_EQ(axtest::call(editor, u"openFromMemory", {Var::array(VT_UI1, sa), Var::i4(42), Var::boolean(true)}),
              S_OK);
    ASSERT_TRUE(waitUntil([&] { return sink.of(End).size() > before; }));
    EXPECT_EQ(number(sink.of(End).back().args.at(0)), 0);
    EXPECT_EQ(appended().size(), original.size());
}

TEST_F(ObjectsTest, FailedSaveLeavesTheEarlierFileWhole)
{
    ASSERT_EQ(read({Models::get().assembly}), 0);
    const std::string saved = Models::get().dir + "/kept.zyn";
    ASSERT_EQ(axtest::call(editor, u"saveAsFile", {Var::bstr(u16(saved).c_str())}), S_OK);
    ASSERT_TRUE(waitUntil([&] { return ::access(saved.c_str(), R_OK) == 0; }));
    pumpFor(300);
    // The bytes of the good save, taken after the pump so that the writer is done with the file.
    const std::string before = zyn::testkit::ReadBytes(saved);
    ASSERT_FALSE(before.empty());
    // No model to write: the write fails.
    ASSERT_EQ(axtest::call(editor, u"clearModel", {}), S_OK);
    // The pump is part of the captured work, so a message logged only when the writer ends is
    // caught too. An ASSERT inside the lambda leaves the lambda, not the test.
    const std::string log = hosttest::capturedLog([&] {
        ASSERT_EQ(axtest::call(editor, u"saveAsFile", {Var::bstr(u16(saved).c_str())}), S_OK);
        pumpFor(500);
    });
    EXPECT_EQ(zyn::testkit::ReadBytes(saved), before);
    EXPECT_NE(log.find("Writing " + saved + " failed with code 1"), std::string::npos) << log;
    // An empty name does nothing at all.
    EXPECT_EQ(axtest::call(editor, u"saveAsFile", {Var::bstr(u"")}), S_OK);
}

TEST_F(ObjectsTest, ColourRoundTripsAndComponentsOutOfRangeAreRefused)
{
    ASSERT_EQ(read({Models::get().assembly}), 0);
    const std::string solid = idsOfType(kSolid).front();
    ASSERT_EQ(axtest::call(editor, u"setObjectColour",
                           {Var::bstr(u16(solid).c_str()), Var::i4(128), Var::i4(10), Var::i4(200), Var::i4(30)}),
              S_OK);
    LONG argb[4] = {};
    ASSERT_TRUE(colour(solid, argb));
    EXPECT_EQ(argb[0], 128);
    EXPECT_EQ(argb[1], 10);
    EXPECT_EQ(argb[2], 200);
    EXPECT_EQ(argb[3], 30);

    // Each row has one component outside 0 to 255 and three that are valid. The call answers S_OK
    // all the same; the refusal shows only in the colour that stays.
    const LONG refused[][4] = {{256, 1, 1, 1}, {255, -1, 1, 1}, {255, 1, 300, 1}, {255, 1, 1, 1000}};
    for (const auto& c : refused) {
        ASSERT_EQ(axtest::call(
                      editor, u"setObjectColour",
                      {Var::bstr(u16(solid).c_str()), Var::i4(c[0]), Var::i4(c[1]), Var::i4(c[2]), Var::i4(c[3])}),
                  S_OK);
        LONG now[4] = {};
        ASSERT_TRUE(colour(solid, now));
        // All four values have to be the old 128, 10, 200, 30. For {256, 1, 1, 1} this shows that
        // the three valid components were not taken over either.
        EXPECT_EQ(std::vector<LONG>(now, now + 4), std::vector<LONG>(argb, argb + 4));
    }
    // No object: false, and the host's variables stay as they were.
    for (const char* id : {"x", "99999999", "", "-1"}) {
        // Sevens as a marker: a call that wrote a default colour for an unknown object would
        // change them.
        LONG untouched[4] = {7, 7, 7, 7};
        EXPECT_FALSE(colour(id, untouched)) << id;
        EXPECT_EQ(untouched[0], 7);
    }
}

TEST_F(ObjectsTest, VisibilityFollowsTheHost)
{
    ASSERT_EQ(read({Models::get().assembly}), 0);
    const std::string solid = idsOfType(kSolid).front();
    Var visible;
    ASSERT_EQ(axtest::call(editor, u"setObjectVisible", {Var::bstr(u16(solid).c_str()), Var::boolean(false)}),
              S_OK);
    ASSERT_EQ(axtest::call(editor, u"isObjectVisible", {Var::bstr(u16(solid).c_str())}, &visible), S_OK);
    EXPECT_FALSE(boolean(visible));
    // An id that names no object is reported as visible, so this true does not show that the
    // object exists.
    ASSERT_EQ(axtest::call(editor, u"isObjectVisible", {Var::bstr(u"no object")}, &visible), S_OK);
    EXPECT_TRUE(boolean(visible));
}

TEST_F(ObjectsTest, DeleteTakesEachNamedObjectOnce)
{
    ASSERT_EQ(read({Models::get().assembly}), 0);
    // Taken before any deletion, because the parent of the second solid is looked up in it.
    const auto objects = appended();
    const std::vector<std::string> solids = idsOfType(kSolid);
    ASSERT_GE(solids.size(), 2u);
    const std::string first = solids[0];
    const std::string second = solids[1];
    std::string parentOfSecond = objects.at(second).first;

    // Text that is no number names no object (id 0 stays too).
    ASSERT_EQ(axtest::call(editor, u"deleteObject", {names({"x", "", "12x", "-3"})}), S_OK);
    for (const std::string& s : solids)
        EXPECT_TRUE(exists(s)) << s;

    // Twice the same, and one without an object.
    ASSERT_EQ(axtest::call(editor, u"deleteObject", {names({first, first, "99999999"})}), S_OK);
    EXPECT_FALSE(exists(first));
    EXPECT_TRUE(exists(second));

    // A parent with its child.
    ASSERT_EQ(axtest::call(editor, u"deleteObject", {names({second, parentOfSecond, second})}), S_OK);
    EXPECT_FALSE(exists(second));
    // The view still draws and reads.
    pumpFor(100);
    EXPECT_EQ(read({Models::get().assembly}), 0);
}

TEST_F(ObjectsTest, ClearDuringARunningReadCancelsItFirst)
{
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        sink.events.clear();
        ASSERT_EQ(axtest::call(editor, u"openFiles", {names({Models::get().big}), Var::boolean(false)}), S_OK);
        // Waits 10, 50 and 90 ms in the three rounds, so that the clearing meets the read at
        // different stages.
        pumpFor(static_cast<UINT>(10 + 40 * round));
        ASSERT_EQ(axtest::call(editor, u"clearModel", {}), S_OK);
        // Checked without pumping in between: the event has been raised by the time clearModel
        // returns.
        EXPECT_EQ(sink.of(Cleared).size(), 1u);
        ASSERT_TRUE(waitUntil([&] { return !sink.of(End).empty(); }));
        const long code = number(sink.of(End).back().args.at(0));
        // Both codes are right: 2 when the clearing cancelled the read, 0 when the read was done
        // before it.
        EXPECT_TRUE(code == 0 || code == 2) << code;
    }
    // A read with clear during a read: the first ends cancelled, the second reads.
    sink.events.clear();
    ASSERT_EQ(axtest::call(editor, u"openFiles", {names({Models::get().big}), Var::boolean(false)}), S_OK);
    // Asked for while the first read still runs. Both reads have to raise Begin and End, and the
    // last End has to carry the code of this second one.
    ASSERT_EQ(axtest::call(editor, u"openFiles", {names({Models::get().assembly}), Var::boolean(true)}), S_OK);
    ASSERT_TRUE(waitUntil([&] { return sink.of(End).size() >= 2; }));
    EXPECT_EQ(sink.of(Begin).size(), 2u);
    EXPECT_EQ(number(sink.of(End).back().args.at(0)), 0);
    EXPECT_FALSE(idsOfType(kSolid).empty());
}

TEST_F(ObjectsTest, ClearDuringAWriteIsRefusedWithoutWaiting)
{
    // The big model makes the write last long enough for clearModel to come while it is still
    // going on.
    ASSERT_EQ(read({Models::get().big}), 0);
    const std::string solid = idsOfType(kSolid).front();
    const std::string saved = Models::get().dir + "/written.step";
    ASSERT_EQ(axtest::call(editor, u"saveAsFile", {Var::bstr(u16(saved).c_str())}), S_OK);
    sink.events.clear();
    // clearModel answers S_OK although it clears nothing, so the refusal is read from the log and
    // from the missing Cleared event.
    const std::string log =
        hosttest::capturedLog([&] { ASSERT_EQ(axtest::call(editor, u"clearModel", {}), S_OK); });
    EXPECT_NE(log.find("The model is being written: it is not cleared"), std::string::npos) << log;
    EXPECT_TRUE(sink.of(Cleared).empty());
    ASSERT_TRUE(waitUntil([&] { return ::access(saved.c_str(), R_OK) == 0; }));
    pumpFor(300);
    // Checked after the write has finished, so the clearing was dropped and not merely put off.
    EXPECT_TRUE(exists(solid));
}

// ---- Camera and data ---------------------------------------------------------------------

class CameraTest : public ObjectsTest
{
protected:
    // Goes from the control over the view port to its camera. Each holder keeps the reference
    // behind a borrowed pointer; tests that need the view port itself take it from viewPortHolder.
    void SetUp() override
    {
        ObjectsTest::SetUp();
        IDispatch* viewPort = object(control, u"getViewPort", viewPortHolder);
        ASSERT_NE(viewPort, nullptr);
        camera = object(viewPort, u"getCamera", cameraHolder);
        ASSERT_NE(camera, nullptr);
    }
    // The camera's reference goes before the view port's, and both before the control is released
    // by the base class.
    void TearDown() override
    {
        cameraHolder = Var();
        viewPortHolder = Var();
        ObjectsTest::TearDown();
    }

    // Makes a camera record by its own ProgID, without the control, and returns it in a variant as
    // initCamera takes it. When it cannot be made the variant is empty, which initCamera ignores.
    Var cameraData(const Point& position, const Point& target, const Point& up)
    {
        CLSID clsid{};
        EXPECT_EQ(CLSIDFromProgID(u"hostlink.AxCameraData", &clsid), S_OK);
        IDispatch* data = nullptr;
        EXPECT_EQ(
            CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, IID_IDispatch, reinterpret_cast<void**>(&data)),
            S_OK);
        Var holder;
        if (!data)
            return holder;
        // The reference from CoCreateInstance passes into the variant as it is: no AddRef here and
        // no Release of `data`.
        holder.v.vt = VT_DISPATCH;
        holder.v.pdispVal = data;
        const Point zero = triple(data, u"GetPosition");
        expectNear(zero, {}); // zero until set
        axtest::call(data, u"SetPosition", {Var::r8(position.x), Var::r8(position.y), Var::r8(position.z)});
        axtest::call(data, u"SetTarget", {Var::r8(target.x), Var::r8(target.y), Var::r8(target.z)});
        axtest::call(data, u"SetUpVector", {Var::r8(up.x), Var::r8(up.y), Var::r8(up.z)});
        return holder;
    }

    Var viewPortHolder;
    Var cameraHolder;
    IDispatch* camera = nullptr;
};

TEST_F(CameraTest, SetThenGetAndInitialiseFromARecord)
{
    ASSERT_EQ(axtest::call(camera, u"setCameraPosition", {Var::r8(40), Var::r8(-30), Var::r8(20)}), S_OK);
    expectNear(triple(camera, u"getCameraPosition"), {40, -30, 20});
    ASSERT_EQ(axtest::call(camera, u"setTargetPosition", {Var::r8(1), Var::r8(2), Var::r8(3)}), S_OK);
    expectNear(triple(camera, u"getTargetPosition"), {1, 2, 3});

    ASSERT_EQ(axtest::call(camera, u"initCamera", {cameraData({100, 0, 0}, {0, 0, 0}, {0, 0, 1})}), S_OK);
    expectNear(triple(camera, u"getCameraPosition"), {100, 0, 0});
    expectNear(triple(camera, u"getTargetPosition"), {0, 0, 0});
    // A variant without a record changes nothing.
    for (Var nothing : {Var(), Var::i4(5), Var::bstr(u"camera")})
        ASSERT_EQ(axtest::call(camera, u"initCamera", {nothing}), S_OK);
    expectNear(triple(camera, u"getCameraPosition"), {100, 0, 0});
}

TEST_F(CameraTest, DegenerateCamerasAreRefused)
{
    // A sound camera to start from. The refused calls below all answer S_OK, so this position and
    // target staying put is the only sign of the refusal.
    ASSERT_EQ(axtest::call(camera, u"initCamera", {cameraData({50, 0, 0}, {0, 0, 0}, {0, 0, 1})}), S_OK);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // A camera needs a direction and an up vector: with position and target both at (3, 3, 3)
    // there is no direction to look in, and a zero up vector leaves the turn about it open.
    const struct {
        const char* what;
        Point position, target, up;
    } records[] = {
        {"position on the target", {3, 3, 3}, {3, 3, 3}, {0, 0, 1}},
        {"zero up vector", {9, 0, 0}, {0, 0, 0}, {0, 0, 0}},
        {"not a number", {nan, 0, 0}, {0, 0, 0}, {0, 0, 1}},
        {"infinite target", {9, 0, 0}, {0, inf, 0}, {0, 0, 1}},
    };
    for (const auto& r : records) {
        SCOPED_TRACE(r.what);
        ASSERT_EQ(axtest::call(camera, u"initCamera", {cameraData(r.position, r.target, r.up)}), S_OK);
        expectNear(triple(camera, u"getCameraPosition"), {50, 0, 0});
        expectNear(triple(camera, u"getTargetPosition"), {0, 0, 0});
    }
    // The single setters are held to the same rule. Position (0, 0, 0) would fall on the present
    // target, and target (50, 0, 0) below on the present position.
    ASSERT_EQ(axtest::call(camera, u"setCameraPosition", {Var::r8(0), Var::r8(0), Var::r8(0)}), S_OK);
    ASSERT_EQ(axtest::call(camera, u"setCameraPosition", {Var::r8(nan), Var::r8(0), Var::r8(0)}), S_OK);
    ASSERT_EQ(axtest::call(camera, u"setTargetPosition", {Var::r8(50), Var::r8(0), Var::r8(0)}), S_OK);
    ASSERT_EQ(axtest::call(camera, u"setTargetPosition", {Var::r8(0), Var::r8(-inf), Var::r8(0)}), S_OK);
    expectNear(triple(camera, u"getCameraPosition"), {50, 0, 0});
    expectNear(triple(camera, u"getTargetPosition"), {0, 0, 0});
}

TEST_F(CameraTest, RestoreGoesBackToTheSavedViewAgainAndAgain)
{
    IDispatch* viewPort = viewPortHolder.v.pdispVal;
    // Nothing saved: nothing happens.
    ASSERT_EQ(axtest::call(camera, u"initCamera", {cameraData({0, -80, 0}, {0, 0, 0}, {0, 0, 1})}), S_OK);
    ASSERT_EQ(axtest::call(viewPort, u"restoreView", {}), S_OK);
    expectNear(triple(camera, u"getCameraPosition"), {0, -80, 0});

    ASSERT_EQ(axtest::call(camera, u"initCamera", {cameraData({60, 0, 0}, {0, 0, 0}, {0, 0, 1})}), S_OK);
    ASSERT_EQ(axtest::call(viewPort, u"saveView", {}), S_OK);
    // Two rounds, because restoring must not use up the saved view.
    for (int i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        // Position, target and up vector all differ from the saved view, so the restore has to
        // bring back more than the position.
        ASSERT_EQ(axtest::call(camera, u"initCamera", {cameraData({0, 70, 10}, {5, 5, 5}, {1, 0, 0})}), S_OK);
        ASSERT_EQ(axtest::call(viewPort, u"restoreView", {}), S_OK);
        expectNear(triple(camera, u"getCameraPosition"), {60, 0, 0}, 1e-3);
        expectNear(triple(camera, u"getTargetPosition"), {0, 0, 0}, 1e-3);
    }
    // A second save replaces the first.
    ASSERT_EQ(axtest::call(camera, u"initCamera", {cameraData({0, 0, 90}, {0, 0, 0}, {0, 1, 0})}), S_OK);
    ASSERT_EQ(axtest::call(viewPort, u"saveView", {}), S_OK);
    ASSERT_EQ(axtest::call(camera, u"initCamera", {cameraData({60, 0, 0}, {0, 0, 0}, {0, 0, 1})}), S_OK);
    // Has to lead to (0, 0, 90) of the second save; (60, 0, 0) would mean that the first one was
    // still kept.
    ASSERT_EQ(axtest::call(viewPort, u"restoreView", {}), S_OK);
    expectNear(triple(camera, u"getCameraPosition"), {0, 0, 90}, 1e-3);
}

TEST_F(CameraTest, CreatedCommentDataIsEmptyAndSolidsHaveNone)
{
    Var processesHolder;
    IDispatch* processes = object(control, u"getProcessManager", processesHolder);
    ASSERT_NE(processes, nullptr);
    Var none;
    // Kinds that have no data, 0 and 77, give an empty variant with S_OK rather than an error.
    ASSERT_EQ(axtest::call(processes, u"createData", {Var::i4(0)}, &none), S_OK);
    EXPECT_EQ(none.v.vt, VT_EMPTY);
    ASSERT_EQ(axtest::call(processes, u"createData", {Var::i4(77)}, &none), S_OK);
    EXPECT_EQ(none.v.vt, VT_EMPTY);

    Var data;
    ASSERT_EQ(axtest::call(processes, u"createData", {Var::i4(1)}, &data), S_OK);
    ASSERT_EQ(data.v.vt, VT_DISPATCH);
    expectNear(triple(data.v.pdispVal, u"GetPoint1"), {});
    expectNear(triple(data.v.pdispVal, u"GetPoint2"), {});
    Var textValue;
    ASSERT_EQ(axtest::call(data.v.pdispVal, u"GetText", {}, &textValue), S_OK);
    EXPECT_EQ(text(textValue), "");
    // A camera record of the comment data; inside this test it hides the fixture's `camera`.
    Var camera;
    ASSERT_EQ(axtest::call(data.v.pdispVal, u"GetCameraData", {}, &camera), S_OK);
    ASSERT_EQ(camera.v.vt, VT_DISPATCH);
    expectNear(triple(camera.v.pdispVal, u"GetPosition"), {});
    // A camera record changed by the host changes the comment data only when handed back.
    axtest::call(camera.v.pdispVal, u"SetPosition", {Var::r8(1), Var::r8(2), Var::r8(3)});
    // GetCameraData hands out a record apart from the data's own: the change to (1, 2, 3) shows
    // here only after SetCameraData has passed the record back.
    Var again;
    ASSERT_EQ(axtest::call(data.v.pdispVal, u"GetCameraData", {}, &again), S_OK);
    expectNear(triple(again.v.pdispVal, u"GetPosition"), {});
    ASSERT_EQ(axtest::call(data.v.pdispVal, u"SetCameraData", {camera}), S_OK);
    ASSERT_EQ(axtest::call(data.v.pdispVal, u"GetCameraData", {}, &again), S_OK);
    expectNear(triple(again.v.pdispVal, u"GetPosition"), {1, 2, 3});

    ASSERT_EQ(read({Models::get().assembly}), 0);
    for (const std::string& id : {idsOfType(kSolid).front(), std::string("x"), std::string("99999999")}) {
        Var result;
        ASSERT_EQ(axtest::call(processes, u"getObjectData", {Var::bstr(u16(id).c_str())}, &result), S_OK);
        EXPECT_EQ(result.v.vt, VT_EMPTY) << id;
    }
    // A variant without data changes nothing.
    for (Var nothing : {Var(), Var::i4(3), camera})
        EXPECT_EQ(axtest::call(processes, u"acceptData", {nothing}), S_OK);
}

// ---- Scene and selection -----------------------------------------------------------------

TEST_F(CameraTest, RenderingModeReadsBackWhatWasSetAndProjectionGoesThroughItsProperty)
{
    Var sceneHolder;
    IDispatch* scene = object(control, u"getSceneManager", sceneHolder);
    ASSERT_NE(scene, nullptr);
    // The two ids are used as plain numbers in the calls below, as by a host that was bound to
    // them early.
    EXPECT_EQ(axtest::idOf(scene, u"renderingMode"), 1);
    EXPECT_EQ(axtest::idOf(scene, u"orthographicProjection"), 2);
    std::vector<Var> none;
    Var mode;
    ASSERT_EQ(axtest::invoke(scene, 1, none, &mode, nullptr, DISPATCH_PROPERTYGET), S_OK);
    EXPECT_EQ(number(mode), 3); // shaded with edges from the start
    // 9 reads back like the others: the property keeps a value beyond the start value's range
    // instead of refusing it.
    for (LONG value : {0, 1, 2, 3, 9}) {
        ASSERT_EQ(axtest::call(scene, u"setRenderingMode", {Var::i4(value)}), S_OK);
        ASSERT_EQ(axtest::invoke(scene, 1, none, &mode, nullptr, DISPATCH_PROPERTYGET), S_OK);
        EXPECT_EQ(number(mode), value);
    }
    // True comes first and false second, so the value changes at least once. It is read through
    // the method and through the property, which have to agree.
    for (bool ortho : {true, false}) {
        std::vector<Var> value{Var::boolean(ortho)};
        ASSERT_EQ(axtest::invoke(scene, 2, value, nullptr, nullptr, DISPATCH_PROPERTYPUT), S_OK);
        Var read;
        ASSERT_EQ(axtest::call(scene, u"isOrthographicProjection", {}, &read), S_OK);
        EXPECT_EQ(boolean(read), ortho);
        ASSERT_EQ(axtest::invoke(scene, 2, none, &read, nullptr, DISPATCH_PROPERTYGET), S_OK);
        EXPECT_EQ(boolean(read), ortho);
    }
    EXPECT_EQ(axtest::call(scene, u"setBackgroundScene", {Var::i4(0x00FF0000), Var::i4(0x000000FF)}), S_OK);
}

// The straight-line distance. From (5000, 4000, 3000) to (900, 900, 900) the differences are 4100,
// 3100 and 2100, which gives about 5552.
double distance(const Point& a, const Point& b)
{
    return std::sqrt((a.x - b.x) * (a.x - b.x) + (a.y - b.y) * (a.y - b.y) + (a.z - b.z) * (a.z - b.z));
}

TEST_F(CameraTest, OrientationAndFittingMoveTheCamera)
{
    ASSERT_EQ(axtest::call(control, u"show", {}), S_OK);
    ASSERT_EQ(read({Models::get().assembly}), 0);
    Var sceneHolder;
    IDispatch* scene = object(control, u"getSceneManager", sceneHolder);
    ASSERT_NE(scene, nullptr);
    const Point farAway{5000, 4000, 3000};
    const Point aside{900, 900, 900};
    // About 5552. Tolerances below are parts of it, so they suit the size of the scene: 1e-3 of it
    // is about 5.6 and 1e-6 about 0.006.
    const double before = distance(farAway, aside);
    // The scene builds the model's meshes after the read ends: a fit moves the camera once they are there.
    ASSERT_TRUE(waitUntil([&] {
        // Each poll puts the camera back and asks for the fit again, as a fit that comes before
        // the meshes changes nothing. The condition holds once the target has left `aside` by more
        // than about 5.6.
        EXPECT_EQ(axtest::call(camera, u"initCamera", {cameraData(farAway, aside, {0, 0, 1})}), S_OK);
        EXPECT_EQ(axtest::call(scene, u"setZoomToFit", {Var::boolean(false)}), S_OK);
        return distance(triple(camera, u"getTargetPosition"), aside) > 1e-3 * before;
    }));
    // A smooth move has ended when the camera looks at `target` and stands still between two polls.
    const auto settlesAt = [&](const Point& target) {
        // Standing still is not enough: the first poll compares with a position taken just before,
        // so it looks still even if the move has not begun. The target has to be reached as well.
        Point last = triple(camera, u"getCameraPosition");
        return waitUntil([&] {
            const Point now = triple(camera, u"getCameraPosition");
            const bool still = distance(now, last) < 1e-9 * before;
            last = now;
            return still && distance(triple(camera, u"getTargetPosition"), target) < 1e-3 * before;
        });
    };
    // The loop above left the camera on the fitted model, so the known far view is set again.
    ASSERT_EQ(axtest::call(camera, u"initCamera", {cameraData(farAway, aside, {0, 0, 1})}), S_OK);

    // Without smoothing the camera turns about its target at its distance, fitting nothing.
    ASSERT_EQ(axtest::call(scene, u"setViewOrientation", {Var::i4(2), Var::boolean(false)}), S_OK);
    // Turned about (900, 900, 900) at a distance of about 5552 and looking down y, the camera
    // should stand near (900, 6452, 900).
    const Point turned = triple(camera, u"getCameraPosition");
    expectNear(triple(camera, u"getTargetPosition"), aside, 1e-6);
    EXPECT_NEAR(distance(turned, aside), before, 1e-6 * before);
    // The top view looks down the default up axis (y).
    EXPECT_NEAR(turned.x, aside.x, 1e-6 * before);
    EXPECT_NEAR(turned.z, aside.z, 1e-6 * before);
    EXPECT_GT(turned.y, aside.y);

    // Plain zoom to fit brings the model into view at once.
    ASSERT_EQ(axtest::call(scene, u"setZoomToFit", {Var::boolean(false)}), S_OK);
    const Point fitted = triple(camera, u"getCameraPosition");
    const Point fittedTarget = triple(camera, u"getTargetPosition");
    EXPECT_GT(distance(fitted, turned), 1.0);
    // The fitted camera stands at less than half the far distance, under about 2776. A camera that
    // was only turned keeps the whole distance and would fail.
    EXPECT_LT(distance(fitted, fittedTarget), before / 2);

    // With smoothing the orientation fits the model too.
    ASSERT_EQ(axtest::call(camera, u"initCamera", {cameraData(farAway, aside, {0, 0, 1})}), S_OK);
    ASSERT_EQ(axtest::call(scene, u"setViewOrientation", {Var::i4(2), Var::boolean(true)}), S_OK);
    EXPECT_TRUE(settlesAt(fittedTarget));
    const Point smooth = triple(camera, u"getCameraPosition");
    const Point smoothTarget = triple(camera, u"getTargetPosition");
    expectNear(smoothTarget, fittedTarget, 1e-3 * before);
    EXPECT_NEAR(smooth.x, smoothTarget.x, 1e-6 * before);
    EXPECT_NEAR(smooth.z, smoothTarget.z, 1e-6 * before);
    EXPECT_GT(smooth.y, smoothTarget.y);
    EXPECT_LT(distance(smooth, smoothTarget), before / 2);

    // Fitting the selection with nothing selected fits the whole model.
    ASSERT_EQ(axtest::call(camera, u"initCamera", {cameraData(farAway, aside, {0, 0, 1})}), S_OK);
    // The smooth move goes on after the call returns, so its end is waited for; the plain calls in
    // this test are checked at once.
    ASSERT_EQ(axtest::call(scene, u"setZoomToFitOnSelection", {Var::boolean(true)}), S_OK);
    EXPECT_TRUE(settlesAt(fittedTarget));
    // Without smoothing an empty selection changes nothing; a selected solid is fitted at once.
    ASSERT_EQ(axtest::call(camera, u"initCamera", {cameraData(farAway, aside, {0, 0, 1})}), S_OK);
    ASSERT_EQ(axtest::call(scene, u"setZoomToFitOnSelection", {Var::boolean(false)}), S_OK);
    expectNear(triple(camera, u"getCameraPosition"), farAway, 1e-6 * before);
    Var selectHolder;
    IDispatch* select = object(control, u"getSelectManager", selectHolder);
    ASSERT_NE(select, nullptr);
    ASSERT_EQ(
        axtest::call(select, u"setObjectSelected",
                     {Var::bstr(u16(idsOfType(kSolid).front()).c_str()), Var::bstr(u"0"), Var::boolean(true)}),
        S_OK);
    // The only difference from the call before is the selected solid, and now the camera does move
    // close.
    ASSERT_EQ(axtest::call(scene, u"setZoomToFitOnSelection", {Var::boolean(false)}), S_OK);
    EXPECT_LT(distance(triple(camera, u"getCameraPosition"), triple(camera, u"getTargetPosition")), before / 2);
}

TEST_F(ObjectsTest, HostSelectionRaisesEventsAndUnknownIdsChangeNothing)
{
    ASSERT_EQ(read({Models::get().assembly}), 0);
    const std::vector<std::string> solids = idsOfType(kSolid);
    ASSERT_GE(solids.size(), 2u);
    Var selectHolder;
    IDispatch* select = object(control, u"getSelectManager", selectHolder);
    ASSERT_NE(select, nullptr);
    Sink selection;
    // Declared after its sink, so it is destroyed first and the advice ends while the sink still
    // exists.
    Connection events(select, HOSTLINK_IID_IAxSelectManagerEvents, selection);
    // The event's first argument is the whole selection after the change, not just the object that
    // changed. There has to be an event already when this is called.
    auto lastReported = [&] { return strings(selection.events.back().args.at(0)); };

    for (const std::string& id : solids)
        ASSERT_EQ(axtest::call(select, u"setObjectSelected",
                               {Var::bstr(u16(id).c_str()), Var::bstr(u"123"), Var::boolean(true)}),
                  S_OK);
    // One event for each newly selected solid, counted without pumping because they are raised
    // before the calls return.
    ASSERT_EQ(selection.events.size(), solids.size());
    const std::vector<std::string> all = lastReported();
    // Compared as sets, so the order in which the selection is reported does not matter here.
    EXPECT_EQ(std::set<std::string>(all.begin(), all.end()), std::set<std::string>(solids.begin(), solids.end()));

    ASSERT_EQ(axtest::call(select, u"setObjectSelected",
                           {Var::bstr(u16(solids[0]).c_str()), Var::bstr(u"0"), Var::boolean(false)}),
              S_OK);
    std::vector<std::string> rest = lastReported();
    EXPECT_EQ(std::count(rest.begin(), rest.end(), solids[0]), 0);
    EXPECT_EQ(rest.size(), solids.size() - 1);

    // An id that names no object leaves the selection, and what does not change raises no event.
    for (const char16_t* unknown : {u"99999999", u"x", u""}) {
        const std::size_t before = selection.events.size();
        ASSERT_EQ(
            axtest::call(select, u"setObjectSelected", {Var::bstr(unknown), Var::bstr(u"0"), Var::boolean(true)}),
            S_OK);
        ASSERT_EQ(selection.events.size(), before);
        EXPECT_EQ(lastReported(), rest);
        Var listed;
        // The selection asked for has to agree with the one last reported, order included.
        ASSERT_EQ(axtest::call(select, u"selectedObjects", {}, &listed), S_OK);
        EXPECT_EQ(strings(listed), rest);
    }

    ASSERT_EQ(axtest::call(select, u"unselectAll", {}), S_OK);
    EXPECT_TRUE(lastReported().empty());
    EXPECT_EQ(axtest::call(select, u"setSelectionShader", {Var::boolean(false)}), S_OK);
    EXPECT_EQ(axtest::call(select, u"setSelectionShader", {Var::boolean(true)}), S_OK);
}

// ---- A host that misbehaves ------------------------------------------------------------------

// The text of a reply event, or empty.
std::string replyOf(const Event& e)
{
    return e.args.size() == 1 ? text(e.args.front()) : std::string();
}

TEST_F(ObjectsTest, ReleasingTheControlInsideItsOwnEventEndsItOnlyAfterTheEvent)
{
    // The reply arrives as an event of the control and of its process object: either may be
    // where the host lets the control go.
    for (const char* source : {HOSTLINK_IID_IAxZynViewActiveXEvents, HOSTLINK_IID_IAxProcessManagerEvents}) {
        SCOPED_TRACE(source);
        // A control of its own next to the fixture's, since it is let go in the middle of the test
        // and TearDown still needs the other one.
        IDispatch* doomed = hosttest::createControl();
        ASSERT_NE(doomed, nullptr);
        Var processesHolder;
        IDispatch* processes = object(doomed, u"getProcessManager", processesHolder);
        ASSERT_NE(processes, nullptr);
        Sink replies;
        // Held by pointer so that the answer can end the connection from inside the event it
        // delivers.
        auto events = std::make_unique<Connection>(
            std::string(source) == HOSTLINK_IID_IAxZynViewActiveXEvents ? doomed : processes, source, replies);
        int released = 0;
        // A host done with the control: it lets go of the connection and the control at once.
        replies.answer = [&](DISPID, DISPPARAMS* p) {
            if (doomed && p->cArgs == 1 && p->rgvarg[0].vt == VT_BSTR) {
                ++released;
                events.reset();
                std::exchange(doomed, nullptr)->Release();
            }
        };
        ASSERT_EQ(axtest::call(processes, u"startProcess", {Var::i4(5)}), S_OK);
        ASSERT_EQ(axtest::call(processes, u"requestCommandJSON",
                               {Var::bstr(u"{\"id\":\"ZynViewer.CrossSection\",\"action\":\"get all ids\"}")}),
                  S_OK);
        // The reply came inside the request call, before anything was pumped, and the control was
        // let go exactly once.
        EXPECT_EQ(released, 1);
        pumpFor(100); // the control ends now
        // The host still holds the process object through processesHolder. With its control gone
        // the object stays valid but answers that it is disconnected.
        EXPECT_EQ(axtest::call(processes, u"stopCurrentProcess", {}), RPC_E_DISCONNECTED);
        events.reset();
        if (doomed)
            doomed->Release();
    }
}

TEST_F(ObjectsTest, DeletingInsideTheReadsAppendEventsWaitsForTheReadsEnd)
{
    int asked = 0;
    sink.answer = [&](DISPID id, DISPPARAMS* p) {
        // The arguments are still last to first here, so with four of them rgvarg[3] is the id
        // that the recorded event has as args.at(0).
        if (id != Append || p->cArgs != 4 || p->rgvarg[3].vt != VT_BSTR)
            return;
        // Each object as it is announced, the read's later announcements still queued.
        ++asked;
        Var ids = names({narrow(axtest::text(p->rgvarg[3].bstrVal))});
        axtest::call(editor, u"deleteObject", {ids});
    };
    ASSERT_EQ(read({Models::get().assembly}), 0);
    // The sink is a fixture member and outlives `asked`, which the answer holds by reference, so
    // the answer is taken away once the read is over.
    sink.answer = nullptr;
    EXPECT_GT(asked, 0);
    const std::vector<std::string> solids = idsOfType(kSolid);
    ASSERT_FALSE(solids.empty());
    // The deletions asked for during the read have taken nothing out: each announced solid is
    // still there.
    for (const std::string& id : solids)
        EXPECT_TRUE(exists(id)) << id;
    // Once the read has ended, deleting works again.
    ASSERT_EQ(axtest::call(editor, u"deleteObject", {names({solids.front()})}), S_OK);
    EXPECT_FALSE(exists(solids.front()));
}

TEST_F(ObjectsTest, HostAnsweringEveryReplyWithARequestNestsThemNoDeeperThanOneAnswer)
{
    ASSERT_EQ(read({Models::get().assembly}), 0);
    Var processesHolder;
    IDispatch* processes = object(control, u"getProcessManager", processesHolder);
    ASSERT_NE(processes, nullptr);
    Sink replies;
    Connection events(processes, HOSTLINK_IID_IAxProcessManagerEvents, replies);
    constexpr int kAnswers = 300;
    int answers = 0;
    // How many answers are on the stack at this moment; `deepest` keeps the largest number seen.
    int depth = 0;
    int deepest = 0;
    replies.answer = [&](DISPID, DISPPARAMS* p) {
        if (p->cArgs != 1 || p->rgvarg[0].vt != VT_BSTR)
            return;
        ++depth;
        deepest = std::max(deepest, depth);
        // Each reply leads to one more request until 300 have been made, so if every reply came
        // inside its request the answers would nest hundreds deep.
        if (answers < kAnswers) {
            ++answers;
            axtest::call(processes, u"requestCommandJSON",
                         {Var::bstr(u"{\"id\":\"ZynViewer.CrossSection\",\"action\":\"add plane\"}")});
        }
        --depth;
    };
    ASSERT_EQ(axtest::call(processes, u"startProcess", {Var::i4(5)}), S_OK);
    ASSERT_EQ(axtest::call(processes, u"requestCommandJSON",
                           {Var::bstr(u"{\"id\":\"ZynViewer.CrossSection\",\"action\":\"add plane\"}")}),
              S_OK);
    ASSERT_TRUE(waitUntil([&] { return answers == kAnswers && depth == 0; }));
    // The last request is counted before it is made, so its reply may still be queued when the
    // wait ends.
    pumpFor(50);
    replies.answer = nullptr;
    // A reply may come inside the request of one answer, which makes two levels. Further ones have
    // to wait until the stack has unwound.
    EXPECT_LE(deepest, 2);
    // Four planes at most, whatever the host asked.
    replies.events.clear();
    ASSERT_EQ(axtest::call(processes, u"requestCommandJSON",
                           {Var::bstr(u"{\"id\":\"ZynViewer.CrossSection\",\"action\":\"get all ids\"}")}),
              S_OK);
    ASSERT_FALSE(replies.events.empty());
    const std::string all = replyOf(replies.events.back());
    const std::size_t open = all.find('[');
    const std::size_t close = all.find(']');
    ASSERT_TRUE(open != std::string::npos && close != std::string::npos) << all;
    // Four ids in the JSON list are parted by three commas. In all 301 planes were asked for, the
    // first request and the 300 answers.
    EXPECT_EQ(std::count(all.begin() + open, all.begin() + close, ','), 3) << all;
    ASSERT_EQ(axtest::call(processes, u"stopCurrentProcess", {}), S_OK);
}

TEST_F(ObjectsTest, ChangingTheSelectionInsideItsEventNestsNoEventAndNoChangeRaisesNone)
{
    ASSERT_EQ(read({Models::get().assembly}), 0);
    const std::vector<std::string> solids = idsOfType(kSolid);
    ASSERT_GE(solids.size(), 2u);
    Var selectHolder;
    IDispatch* select = object(control, u"getSelectManager", selectHolder);
    ASSERT_NE(select, nullptr);
    auto setSelected = [&](const std::string& id, bool on) {
        return axtest::call(select, u"setObjectSelected",
                            {Var::bstr(u16(id).c_str()), Var::bstr(u"0"), Var::boolean(on)});
    };
    constexpr int kCalls = 100;
    // The expected counts include the event of the first selection. Unselecting inside it raises
    // the second, and unselecting again raises none: 2. Selecting what is selected adds none: 1.
    // Toggling changes something in each of the 100 calls: 101.
    const struct {
        const char* what;
        std::function<void(int)> inside; // what the host does inside the event, the nth time
        std::size_t events;              // raised in all
    } cases[] = {
        // The selection, then its clearing from inside the event; clearing nothing raises nothing.
        {"unselect all, then again with nothing selected", [&](int) { axtest::call(select, u"unselectAll", {}); }, 2},
        {"select what is selected", [&](int) { setSelected(solids[0], true); }, 1},
        {"toggle another object", [&](int n) { setSelected(solids[1], n % 2 == 0); }, std::size_t(kCalls) + 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Before the sink is connected, so that each case starts with an empty selection and this
        // clearing is not counted.
        ASSERT_EQ(axtest::call(select, u"unselectAll", {}), S_OK);
        Sink selection;
        Connection events(select, HOSTLINK_IID_IAxSelectManagerEvents, selection);
        int calls = 0;
        int depth = 0;
        int deepest = 0;
        selection.answer = [&](DISPID, DISPPARAMS*) {
            ++depth;
            deepest = std::max(deepest, depth);
            if (calls < kCalls)
                c.inside(calls++);
            --depth;
        };
        ASSERT_EQ(setSelected(solids[0], true), S_OK);
        // Only the toggling case reaches kCalls; the other two stop by themselves and are
        // recognised by their number of events. The pump after it gives a surplus event time to
        // show.
        ASSERT_TRUE(waitUntil([&] { return depth == 0 && (calls == kCalls || selection.events.size() == c.events); },
                              5000));
        pumpFor(50);
        selection.answer = nullptr;
        // Exactly one: a change made inside an event is reported only after the handler has
        // returned.
        EXPECT_EQ(deepest, 1);
        EXPECT_EQ(selection.events.size(), c.events);
    }
}

TEST_F(ObjectsTest, SavingToANameTheWriterWouldChangeOrCannotWriteFailsForTheHost)
{
    ASSERT_EQ(read({Models::get().assembly}), 0);
    char pattern[] = "/tmp/hostlink_save_XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    const std::string dir = pattern;
    const std::string plainFile = dir + "/plain.txt";
    ASSERT_TRUE(zyn::testkit::WriteBytes(plainFile, "text"));
    const std::u16string prefix = u16(dir + "/cut");
    // Written as a sum because a single literal would end at the NUL when made into a string. The
    // name is the prefix, one NUL and ".zyn", five characters longer than the prefix.
    const std::u16string withNul = prefix + u'\0' + u".zyn";
    const struct {
        const char* what;
        std::u16string name;
    } refused[] = {
        {"a NUL inside", withNul},
        {"a missing folder", u16(dir + "/missing/m.zyn")},
        {"a folder", u16(dir)},
        {"under a file", u16(plainFile + "/m.zyn")},
        {"empty", u""},
    };
    for (const auto& r : refused) {
        SCOPED_TRACE(r.what);
        Var result;
        // The name goes with its length, so the NUL reaches the control instead of ending the text
        // before it.
        ASSERT_EQ(axtest::call(editor, u"saveAsFile",
                               {Var::bstrLen(r.name.c_str(), static_cast<UINT>(r.name.size()))}, &result),
                  S_OK);
        // boolean() gives false for other types as well, so the type is checked first to be sure
        // that the host really gets an answer.
        EXPECT_EQ(result.v.vt, VT_BOOL);
        EXPECT_FALSE(boolean(result));
        pumpFor(300);
    }
    // Nothing was written anywhere, least of all the name before the NUL.
    EXPECT_NE(::access(narrow(prefix).c_str(), F_OK), 0);
    EXPECT_EQ(zyn::testkit::ReadBytes(plainFile), "text");

    const std::string good = dir + "/good.zyn";
    Var result;
    ASSERT_EQ(axtest::call(editor, u"saveAsFile", {Var::bstr(u16(good).c_str())}, &result), S_OK);
    EXPECT_TRUE(boolean(result));
    EXPECT_TRUE(waitUntil([&] { return ::access(good.c_str(), R_OK) == 0; }));
    pumpFor(300);
    std::system(("rm -rf '" + dir + "'").c_str());
}

TEST_F(CameraTest, CamerasWhoseDistancesOverflowAreRefused)
{
    ASSERT_EQ(axtest::call(camera, u"initCamera", {cameraData({50, 0, 0}, {0, 0, 0}, {0, 0, 1})}), S_OK);
    // Finite, but close to the largest double, about 1.8e308. The value 1e200 below is far from
    // that, yet its square, 1e400, is beyond it, so a length worked out from squares becomes
    // infinite.
    const double big = 1e308;
    const double far = 1e200;
    const struct {
        const char* what;
        const char16_t* setter;
        Point value;
    } calls[] = {
        {"position at the float limit", u"setCameraPosition", {big, big, big}},
        {"position whose distance squared overflows", u"setCameraPosition", {far, 0, 0}},
        {"target at the float limit", u"setTargetPosition", {-big, big, -big}},
        {"target whose distance squared overflows", u"setTargetPosition", {0, -far, 0}},
    };
    for (const auto& c : calls) {
        SCOPED_TRACE(c.what);
        ASSERT_EQ(axtest::call(camera, c.setter, {Var::r8(c.value.x), Var::r8(c.value.y), Var::r8(c.value.z)}), S_OK);
        expectNear(triple(camera, u"getCameraPosition"), {50, 0, 0});
        expectNear(triple(camera, u"getTargetPosition"), {0, 0, 0});
    }
    // The same limit holds for a whole record: each component is finite, only the distance cannot
    // be worked out.
    ASSERT_EQ(axtest::call(camera, u"initCamera", {cameraData({far, far, 0}, {0, 0, 0}, {0, 0, 1})}), S_OK);
    expectNear(triple(camera, u"getCameraPosition"), {50, 0, 0});
    // Large but sound values still go through.
    ASSERT_EQ(axtest::call(camera, u"setCameraPosition", {Var::r8(1e6), Var::r8(0), Var::r8(0)}), S_OK);
    expectNear(triple(camera, u"getCameraPosition"), {1e6, 0, 0});
}

} // namespace
