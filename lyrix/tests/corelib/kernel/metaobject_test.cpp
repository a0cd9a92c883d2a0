// Meta-objects: the declaration parser, the index space and the lookups.

#include "corelib/kernel/lyr_exception.h"
#include "corelib/kernel/lyr_metaobject.h"
#include "object_test_classes.h"

#include <gtest/gtest.h>

#include <ostream>

namespace {

using LYR::MetaMethod;
using LYR::MetaObject;
using LYR::Object;

// Removes the space character alone, so a tab or newline left in a form would still make a
// comparison fail. For example "f(const Object* const)" becomes "f(constObject*const)", and the
// tables need not follow where the parser puts its blanks.
std::string WithoutBlanks(const LYR::String& text)
{
    std::string result;
    for (const char* p = text.c_str(); *p; ++p) {
        if (*p != ' ')
            result += *p;
    }
    return result;
}

// ---- The declaration parser -------------------------------------------------------------

struct DeclarationCase {
    const char* declaration;
    const char* returnType;
    // In the order the parser returns them, shortest first, with one form more than there are
    // default arguments.
    std::vector<std::string> forms; // normal forms (no blanks)
    // One name for each parameter of the longest form, also where the shorter forms leave that
    // parameter out.
    std::vector<std::string> names;
};

// googletest finds this by argument-dependent lookup, so it has to stay in the namespace of
// DeclarationCase. A failing case then shows its declaration instead of a dump of its bytes.
void PrintTo(const DeclarationCase& c, std::ostream* os)
{
    *os << c.declaration;
}

class DeclarationTest : public testing::TestWithParam<DeclarationCase>
{};

// Uses EXPECT throughout, so one run reports a wrong return type, wrong forms and wrong names of
// the same declaration together.
TEST_P(DeclarationTest, ParsesIntoReturnTypeFormsAndNames)
{
    const DeclarationCase& c = GetParam();
    const MetaObject::Declaration parsed = MetaObject::GetSignature(c.declaration);
    // Compared with its blanks, unlike the forms: "const volatile int" has to come back spaced
    // exactly so. For the rows outside the grammar the return type must be empty.
    EXPECT_STREQ(parsed.m_returnType.c_str(), c.returnType);
    // Copied into standard strings so that the vector comparison checks count, order and text at
    // once.
    std::vector<std::string> forms;
    for (const LYR::String& form : parsed.m_forms)
        forms.push_back(WithoutBlanks(form));
    EXPECT_EQ(forms, c.forms);
    std::vector<std::string> names;
    for (const LYR::String& name : parsed.m_parameterNames)
        names.push_back(name.c_str());
    EXPECT_EQ(names, c.names);
}

// Stands for each parameter without a name, so two of them give the same name twice. It must be
// defined above kDeclarations, whose initialisation copies it.
const std::string kUnnamed = "un_named_arg";

// Each trailing default adds a shorter form: "void f(int a, int b = 1, int c = 2)" has two
// defaults and gives f(int), f(int,int) and f(int,int,int). A comma inside template brackets or
// inside a default such as Size(1, 2) does not split the list. "void f(void)" counts as one
// unnamed parameter, not as an empty list. The words virtual, static and a trailing const leave no
// trace in the result, and "enum Color" becomes Color, whereas "struct S" is refused. A refused
// declaration yields no partial result.
const DeclarationCase kDeclarations[] = {
    // The library's declarations.
    {"void ObjectNameChanged(const String& objectName)",
     "void",
     {"ObjectNameChanged(constString&)"},
     {"objectName"}},
    {"void Destroyed(Object* object = nullptr)", "void", {"Destroyed()", "Destroyed(Object*)"}, {"object"}},
    {"void DeferredDelete()", "void", {"DeferredDelete()"}, {}},
    {"void start(Priority un_named_arg1 = InheritPriority)",
     "void",
     {"start()", "start(Priority)"},
     {"un_named_arg1"}},
    {"void NotifyExternalNode(const std::shared_ptr<SceneModification>& e)",
     "void",
     {"NotifyExternalNode(conststd::shared_ptr<SceneModification>&)"},
     {"e"}},
    {"void ObjectPressed(std::shared_ptr<PickSelectionEvent> pPick)",
     "void",
     {"ObjectPressed(std::shared_ptr<PickSelectionEvent>)"},
     {"pPick"}},
    {"void SetEventSourceHelper(Object*)", "void", {"SetEventSourceHelper(Object*)"}, {kUnnamed}},
    {"void VisibilityModified(Window::VisibilityState visibility)",
     "void",
     {"VisibilityModified(Window::VisibilityState)"},
     {"visibility"}},
    {"void DataModified(const std::vector<float>& bytes)",
     "void",
     {"DataModified(conststd::vector<float>&)"},
     {"bytes"}},
    // The rest of the grammar.
    {"void f(int a, double b)", "void", {"f(int,double)"}, {"a", "b"}},
    {"void f(int a, int b = 1, int c = 2)", "void", {"f(int)", "f(int,int)", "f(int,int,int)"}, {"a", "b", "c"}},
    {"void f(int a = 0, int b = 1)", "void", {"f()", "f(int)", "f(int,int)"}, {"a", "b"}},
    {"void f(int, double)", "void", {"f(int,double)"}, {kUnnamed, kUnnamed}},
    {"void f(std::map<int, String> m)", "void", {"f(std::map<int,String>)"}, {"m"}},
    {"void f(std::vector<std::vector<int> > v)", "void", {"f(std::vector<std::vector<int>>)"}, {"v"}},
    {"void f(const Object* const a)", "void", {"f(constObject*const)"}, {"a"}},
    {"void f(int&& a)", "void", {"f(int&&)"}, {"a"}},
    {"void f(int a[2][3])", "void", {"f(int[2][3])"}, {"a"}},
    {"void f(void (*cb)(int))", "void", {"f(void(*)(int))"}, {"cb"}},
    {"void f(enum Color c)", "void", {"f(Color)"}, {"c"}},
    {"void f(unsigned long long a)", "void", {"f(unsignedlonglong)"}, {"a"}},
    {"void f(Size s = Size(1, 2))", "void", {"f()", "f(Size)"}, {"s"}},
    {"void f(int a, ...)", "void", {"f(int,...)"}, {"a", kUnnamed}},
    {"void f(void)", "void", {"f(void)"}, {kUnnamed}},
    {"virtual const String& name() const", "const String&", {"name()"}, {}},
    {"static int g()", "int", {"g()"}, {}},
    {"std::vector<std::vector<int> >& f()", "std::vector<std::vector<int>>&", {"f()"}, {}},
    {"void f(const unsigned int& r)", "void", {"f(constunsignedint&)"}, {"r"}},
    {"void f(unsigned int)", "void", {"f(unsignedint)"}, {kUnnamed}},
    {"void f(long double x, signed char y, short int z)",
     "void",
     {"f(longdouble,signedchar,shortint)"},
     {"x", "y", "z"}},
    {"void f(int\ta,\nint b)", "void", {"f(int,int)"}, {"a", "b"}},
    // Return types.
    {"std::map<int, int> f()", "std::map<int,int>", {"f()"}, {}},
    {"const volatile int f()", "const volatile int", {"f()"}, {}},
    {"Object* const f()", "Object* const", {"f()"}, {}},
    {"const std::shared_ptr<const Node>& f()", "const std::shared_ptr<const Node>&", {"f()"}, {}},
    // Outside the grammar: the empty triple.
    {"f()", "", {}, {}},
    {"unsigned int f()", "", {}, {}},
    {"void f", "", {}, {}},
    {"void f(int a", "", {}, {}},
    {"void f(int a,)", "", {}, {}},
    {"void f(int a = )", "", {}, {}},
    {"void f(int const a)", "", {}, {}},
    {"void f(struct S s)", "", {}, {}},
    {"void f(std::vector<int>::iterator it)", "", {}, {}},
    {"void f(int (&arr)[3])", "", {}, {}},
    {"void f(int a = {1})", "", {}, {}},
    {"void f(std::vector<int a)", "", {}, {}},
    {"void f(int a])", "", {}, {}},
    {"(", "", {}, {}},
    {"", "", {}, {}},
};

// ValuesIn copies the array and makes a test of each row, so a new row needs no further code.
INSTANTIATE_TEST_SUITE_P(Declarations, DeclarationTest, testing::ValuesIn(kDeclarations));

// A plain TEST can share the suite name with the TEST_P above, because the instantiated cases run
// under "Declarations/DeclarationTest".
TEST(DeclarationTest, NullDeclarationGivesTheEmptyTriple)
{
    const MetaObject::Declaration parsed = MetaObject::GetSignature(nullptr);
    EXPECT_TRUE(parsed.m_forms.empty());
    EXPECT_TRUE(parsed.m_parameterNames.empty());
}

TEST(DeclarationTest, ArbitraryTokenSoupParsesOrGivesTheEmptyTriple)
{
    // Declarations cut from pieces of the grammar in any order: each either parses into a
    // consistent triple or gives the empty one, and never reads past its text.
    const char* pieces[] = {"void",      " f",    "(", ")", "int",      " a", ",",   "=",
                            " 1",        "<",     ">", "[", "]",        "*",  "&",   "const ",
                            "unsigned ", "long ", "{", "}", "std::map", " ",  "...", "enum "};
    // A fixed seed makes each run build the same 3000 texts, so a failure can be repeated. The
    // state is unsigned because its multiplication is meant to wrap around.
    unsigned state = 12345;
    for (int round = 0; round < 3000; ++round) {
        std::string text;
        // Gives 0 to 11 pieces. The first round has 12345 % 12 = 9, and a length of 0 tests the
        // empty text.
        const int length = static_cast<int>(state % 12);
        for (int k = 0; k < length; ++k) {
            // One step of a linear congruential generator. The piece is picked from the upper
            // bits, since the low bits of such a generator repeat after short periods.
            state = state * 1103515245u + 12345u;
            text += pieces[(state >> 16) % (sizeof pieces / sizeof *pieces)];
        }
        // Steps once more outside the inner loop. Without this a round of length 0 would leave the
        // state unchanged, and each round after it would be empty too.
        state = state * 1103515245u + 12345u;
        // Adds the generated text to a failure message, which otherwise would not tell which round
        // failed.
        SCOPED_TRACE(text);
        const MetaObject::Declaration parsed = MetaObject::GetSignature(text.c_str());
        if (!parsed.m_forms.empty()) {
            // With n parameters there are at most n + 1 forms, reached when all have defaults:
            // "void f(int a = 0, int b = 1)" has two names and three forms. A text that gives no
            // forms is checked just for returning normally.
            EXPECT_LE(parsed.m_forms.size(), parsed.m_parameterNames.size() + 1);
        }
    }
}

// These comparisons keep the blanks, so they fix the spacing that the declaration table strips
// away. The input has no return type here.
TEST(DeclarationTest, NormalizeSignatureKeepsTheParsersBlanks)
{
    EXPECT_STREQ(
        MetaObject::NormalizeSignature("NotifyExternalNode(const std::shared_ptr<SceneModification>&)").c_str(),
        "NotifyExternalNode(const std::shared_ptr<SceneModification>&)");
    // The parameter name and the default go, and the result is the longest form, not the shorter
    // "Destroyed()" that the default also allows.
    EXPECT_STREQ(MetaObject::NormalizeSignature("Destroyed(Object* o = nullptr)").c_str(), "Destroyed(Object*)");
    // The blank moves from before the star to after it, so both ways of writing the type end in
    // one text.
    EXPECT_STREQ(MetaObject::NormalizeSignature("f(const Object *const)").c_str(), "f(const Object* const)");
    EXPECT_TRUE(MetaObject::NormalizeSignature("").IsEmpty());
    EXPECT_TRUE(MetaObject::NormalizeSignature(nullptr).IsEmpty());
    // A list that is not closed gives the same empty result as empty or null text, so a caller
    // cannot tell these apart by the result.
    EXPECT_TRUE(MetaObject::NormalizeSignature("f(int").IsEmpty());
}

// ---- The index space --------------------------------------------------------------------

std::vector<std::string> MethodTable(const MetaObject& meta)
{
    // The position in the vector equals the method's index, so comparing the whole vector checks
    // each index of the class, inherited methods included. The signatures are taken as stored,
    // without stripping blanks here.
    std::vector<std::string> signatures;
    for (int i = 0; i < meta.GetMethodCount(); ++i)
        signatures.push_back(meta.GetMethodByIndex(i).MethodSignature().c_str());
    return signatures;
}

// Lists own and inherited properties by index, in the same way as MethodTable.
std::vector<std::string> PropertyTable(const MetaObject& meta)
{
    std::vector<std::string> names;
    for (int i = 0; i < meta.GetPropCount(); ++i)
        names.push_back(meta.GetPropByIndex(i).GetName());
    return names;
}

// The names come back with their class in front, such as "DimensionGeometry::TextOrientation".
std::vector<std::string> EnumTable(const MetaObject& meta)
{
    std::vector<std::string> names;
    for (int i = 0; i < meta.GetEnumCount(); ++i)
        names.push_back(meta.GetEnumByIndex(i).GetName());
    return names;
}

// The tail that the tables of derived classes must end with. The stored signatures have no blanks,
// hence "constString&". "Destroyed(Object*)" stands at 1 and "Destroyed()" at 2, and the lookup
// rows further down rely on these positions.
const std::vector<std::string> kObjectMethods = {"ObjectNameChanged(constString&)", "Destroyed(Object*)",
                                                 "Destroyed()", "DeferredDelete()"};

// Object is the root: it has no superclass, and its method offset is 0 because nothing is
// inherited.
TEST(MetaObjectTest, ObjectIndexTable)
{
    const MetaObject& meta = Object::GetStaticMetaObject();
    EXPECT_STREQ(meta.GetClassName(), "Object");
    EXPECT_EQ(meta.GetSuperClass(), nullptr);
    EXPECT_EQ(MethodTable(meta), kObjectMethods);
    EXPECT_EQ(PropertyTable(meta), (std::vector<std::string>{"objectName"}));
    EXPECT_EQ(meta.GetEnumCount(), 0);
    EXPECT_EQ(meta.GetMethodOffset(), 0);
}

TEST(MetaObjectTest, NodeShapedIndexTable)
{
    const MetaObject& meta = objtest::Node::GetStaticMetaObject();
    // A class's own methods come first and the inherited ones follow, so the base's indexes shift:
    // "Destroyed()" is 2 in Object but 3 here.
    std::vector<std::string> expected = {"NodeDestroyed()"};
    expected.insert(expected.end(), kObjectMethods.begin(), kObjectMethods.end());
    EXPECT_EQ(MethodTable(meta), expected);
    // The offset is the number of inherited methods, not the index of the first own one, which is
    // 0 as the next check shows.
    EXPECT_EQ(meta.GetMethodOffset(), 4);
    EXPECT_EQ(meta.GetIndexMethod("NodeDestroyed()"), 0);
    // Compared by address, so the superclass must be the very object that Object hands out, not an
    // equal copy.
    EXPECT_EQ(meta.GetSuperClass(), &Object::GetStaticMetaObject());
}

TEST(MetaObjectTest, DimensionGeometryShapedIndexTable)
{
    const MetaObject& meta = objtest::DimensionGeometry::GetStaticMetaObject();
    // Six own methods, then one from Geometry, one from Node and the four of Object, 12 in all.
    // Within each class the expected entries run in descending text order, so a new method can
    // land between existing ones and shift the indexes after it.
    std::vector<std::string> expected = {
        "TextVPositionModified(TextVPosition)", "TextOrientationModified(TextOrientation)",
        "TextHPositionModified(TextHPosition)", "SetTextVPosition(TextVPosition)",
        "SetTextOrientation(TextOrientation)",  "SetTextHPosition(TextHPosition)",
        "GeometryDestroyed(Geometry*)",         "NodeDestroyed()"};
    expected.insert(expected.end(), kObjectMethods.begin(), kObjectMethods.end());
    EXPECT_EQ(MethodTable(meta), expected);
    EXPECT_EQ(PropertyTable(meta),
              (std::vector<std::string>{"vertPosition", "orientation", "horzPosition", "objectName"}));
    EXPECT_EQ(EnumTable(meta),
              (std::vector<std::string>{"DimensionGeometry::TextVPosition", "DimensionGeometry::TextOrientation",
                                        "DimensionGeometry::TextHPosition"}));
    // One property is inherited, which makes the offset 1, while the three own ones take 0 to 2
    // and push "objectName" to 3.
    EXPECT_EQ(meta.GetPropOffset(), 1);
    EXPECT_EQ(meta.GetIndexProp("objectName"), 3);
    // The lookup needs the qualified name. The bare one is not found, although the scope can also
    // be read separately from the enumerator.
    EXPECT_EQ(meta.GetIndexEnumerator("TextOrientation"), -1);
    EXPECT_EQ(meta.GetIndexEnumerator("DimensionGeometry::TextOrientation"), 1);
    EXPECT_STREQ(meta.GetEnumByIndex(1).GetScope(), "DimensionGeometry");
}

TEST(MetaObjectTest, ClassWithoutDeclarationsAnswersWithItsBase)
{
    // With no methods or properties of its own, the class adds nothing in front, so counts and
    // index 0 are those of Geometry. Its name and its superclass link still have to be its own.
    const MetaObject& mesh = objtest::MeshGeometry::GetStaticMetaObject();
    const MetaObject& geometry = objtest::Geometry::GetStaticMetaObject();
    EXPECT_STREQ(mesh.GetClassName(), "MeshGeometry");
    EXPECT_EQ(mesh.GetSuperClass(), &geometry);
    EXPECT_EQ(mesh.GetMethodCount(), geometry.GetMethodCount());
    EXPECT_EQ(mesh.GetPropCount(), geometry.GetPropCount());
    EXPECT_EQ(mesh.GetMethodByIndex(0).MethodSignature(), geometry.GetMethodByIndex(0).MethodSignature());
}

TEST(MetaObjectTest, ByIndexOutsideTheRangeAsserts)
{
    // Node has five methods, one property, and no enumerators or class infos, so 5, 1, 0 and 0 are
    // the first indexes past the end of each range.
    const MetaObject& meta = objtest::Node::GetStaticMetaObject();
    EXPECT_THROW((void)meta.GetMethodByIndex(meta.GetMethodCount()), LYR::AssertionViolationException);
    EXPECT_THROW((void)meta.GetMethodByIndex(-1), LYR::AssertionViolationException);
    EXPECT_THROW((void)meta.GetPropByIndex(1), LYR::AssertionViolationException);
    EXPECT_THROW((void)meta.GetEnumByIndex(0), LYR::AssertionViolationException);
    EXPECT_THROW((void)meta.GetMetaClassInfo(0), LYR::AssertionViolationException);
}

// ---- Lookups ----------------------------------------------------------------------------

TEST(MetaObjectTest, LookupsByText)
{
    const MetaObject& meta = Object::GetStaticMetaObject();
    struct Row {
        const char* name;
        // A pointer to member lets the different lookups share one table, which works as long as
        // they all take a C string and return an int.
        int (MetaObject::*lookup)(const char*) const;
        const char* text;
        int index;
    };
    // The method lookup drops blanks but not tabs, and then needs the whole signature. The signal
    // lookup is looser: a bare name or an empty list also finds a form with parameters, so
    // "Destroyed()" gives 1 as a signal but 2 as a method. It still compares whole names and whole
    // types, so "Destroy()" and "Destroyed(Obj)" find nothing. Signals and slots do not find each
    // other, and a failed lookup gives -1.
    const Row rows[] = {
        {"MethodExact", &MetaObject::GetIndexMethod, "ObjectNameChanged(const String&)", 0},
        {"MethodBlanksRemoved", &MetaObject::GetIndexMethod, "ObjectNameChanged( const String & )", 0},
        {"MethodTabKept", &MetaObject::GetIndexMethod, "ObjectNameChanged(const\tString&)", -1},
        {"MethodOtherType", &MetaObject::GetIndexMethod, "ObjectNameChanged(String)", -1},
        {"MethodShortForm", &MetaObject::GetIndexMethod, "Destroyed()", 2},
        {"MethodBareName", &MetaObject::GetIndexMethod, "Destroyed", -1},
        {"MethodNull", &MetaObject::GetIndexMethod, nullptr, -1},
        {"SignalEmptyListFindsLongerForm", &MetaObject::GetIndexSignal, "Destroyed()", 1},
        {"SignalBareName", &MetaObject::GetIndexSignal, "Destroyed", 1},
        {"SignalFullForm", &MetaObject::GetIndexSignal, "Destroyed(Object*)", 1},
        {"SignalNamePrefixIsNoName", &MetaObject::GetIndexSignal, "D", -1},
        {"SignalNamePrefixWithList", &MetaObject::GetIndexSignal, "Destroy()", -1},
        {"SignalTypePrefixIsNoType", &MetaObject::GetIndexSignal, "Destroyed(Obj)", -1},
        {"SignalOfAnotherType", &MetaObject::GetIndexSignal, "ObjectNameChanged(String)", -1},
        {"SignalUnclosed", &MetaObject::GetIndexSignal, "Destroyed(", -1},
        {"SignalSlotIsNoSignal", &MetaObject::GetIndexSignal, "DeferredDelete()", -1},
        {"SignalEmpty", &MetaObject::GetIndexSignal, "", -1},
        {"SlotSignalIsNoSlot", &MetaObject::GetIndexSlot, "Destroyed()", -1},
        {"Slot", &MetaObject::GetIndexSlot, "DeferredDelete()", 3},
        {"Property", &MetaObject::GetIndexProp, "objectName", 0},
        {"PropertyCaseMatters", &MetaObject::GetIndexProp, "ObjectName", -1},
        {"PropertyNull", &MetaObject::GetIndexProp, nullptr, -1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // The brackets around the member access are needed, because a call binds tighter than the
        // .* operator.
        EXPECT_EQ((meta.*row.lookup)(row.text), row.index);
    }
}

TEST(MetaObjectTest, InheritanceAndStorageLookup)
{
    const MetaObject& node = objtest::Node::GetStaticMetaObject();
    const MetaObject& object = Object::GetStaticMetaObject();
    EXPECT_TRUE(node.IsInherits(&object));
    // A class counts as inheriting from itself, so a caller that wants real descendants has to
    // rule out equality first.
    EXPECT_TRUE(node.IsInherits(&node));
    EXPECT_FALSE(object.IsInherits(&node));
    EXPECT_FALSE(node.IsInherits(nullptr));

    // Finds a method by its member pointer instead of its text. The search starts at Node yet
    // reaches the entry of Object, and it gives the full form rather than the shortened
    // "Destroyed()".
    const LYR::StorageImpl<void (Object::*)(Object*)> destroyed(&Object::Destroyed);
    const MetaMethod found = node.GetMethodByStorage(destroyed);
    EXPECT_STREQ(found.MethodSignature().c_str(), "Destroyed(Object*)");
    // A pointer from an unrelated class is no error. The answer is an empty method without
    // signature or meta-object, which the caller must check for.
    const LYR::StorageImpl<void (objtest::Sender::*)(int)> foreign(&objtest::Sender::Fired);
    EXPECT_TRUE(node.GetMethodByStorage(foreign).MethodSignature().IsEmpty());
    EXPECT_EQ(node.GetMethodByStorage(foreign).GetMetaObject(), nullptr);
}

// ---- Registration operations ------------------------------------------------------------

// A meta-object of its own, to register into directly.
class TestMeta : public LYR::MetaObjectImpl
{
public:
    const char* GetClassName() const override { return "TestMeta"; }
    const MetaObject* GetSuperClass() const override { return m_super; }
    using MetaObjectImpl::CalcCountStorage;

    // Not owned. Null makes this a root, and a base set here has to outlive the object that points
    // to it.
    const MetaObject* m_super = nullptr;
};

TEST(MetaObjectTest, BindMethodBeginKeepsAndInstallReplaces)
{
    TestMeta meta;
    // Serves as a marker: it does not match the declaration of f, and the test just compares its
    // address to see whether an entry was kept or replaced.
    auto storage = std::make_shared<LYR::StorageImpl<void (Object::*)()>>(&Object::DeferredDelete);
    meta.BindMethodBegin("void f(int a, int b = 1)", MetaMethod::Public, MetaMethod::Signal);
    // A reference, so the checks below see later changes without fetching the table again.
    auto& table = meta.GetMapMethodByType(MetaMethod::Signal);
    // Asserted, because the at() calls that follow would throw on a missing form.
    ASSERT_EQ(table.size(), 2u);
    // The form shortened by the default is marked as cloned and lists just the names it takes. The
    // full form carries no attribute.
    EXPECT_EQ(table.at("f(int)").GetAttributes(), MetaMethod::Cloned);
    EXPECT_EQ(table.at("f(int)").GetParameterNames(), (std::list<LYR::String>{"a"}));
    EXPECT_EQ(table.at("f(int,int)").GetAttributes(), MetaMethod::NoAttributes);
    EXPECT_EQ(table.at("f(int,int)").GetParameterNames(), (std::list<LYR::String>{"a", "b"}));

    table.at("f(int)").SetStorage(storage);
    // Binding the same declaration again with other access and type leaves the existing entries
    // alone: the storage and the Signal type both survive.
    meta.BindMethodBegin("void f(int a, int b = 1)", MetaMethod::Private, MetaMethod::Slot);
    EXPECT_EQ(table.at("f(int)").GetStorage(), storage.get());
    EXPECT_EQ(table.at("f(int)").GetMethodType(), MetaMethod::Signal);

    // Installing does the opposite and overwrites both forms, which loses the storage set above.
    // The new Slot entries appear in the table fetched for signals, so the two types share one
    // map.
    const std::vector<std::string> keys =
        meta.InstallMetaMethod("f", MetaMethod::Slot, "void f(int a, int b = 1)", MetaMethod::Private);
    EXPECT_EQ(keys, (std::vector<std::string>{"f(int)", "f(int,int)"}));
    EXPECT_EQ(table.at("f(int)").GetStorage(), nullptr);
    EXPECT_EQ(table.at("f(int)").GetMethodType(), MetaMethod::Slot);
    // A null name or an empty declaration registers nothing and returns no keys. The method count
    // of 2 checked below confirms that "g()" was not added.
    EXPECT_TRUE(meta.InstallMetaMethod(nullptr, MetaMethod::Slot, "void g()", MetaMethod::Public).empty());
    EXPECT_TRUE(meta.InstallMetaMethod("g", MetaMethod::Slot, "", MetaMethod::Public).empty());

    // Constructors keep their own table, outside the index space.
    meta.BindMethodBegin("void TestMeta()", MetaMethod::Public, MetaMethod::Constructor);
    EXPECT_EQ(meta.GetMapMethodByType(MetaMethod::Constructor).size(), 1u);
    EXPECT_EQ(meta.GetMethodCount(), 2);

    // One storage for each form, so two defaults give three and a method without defaults gives
    // one.
    EXPECT_EQ(TestMeta::CalcCountStorage("void f(int a, int b = 1, int c = 2)"), 3);
    EXPECT_EQ(TestMeta::CalcCountStorage("void DeferredDelete()"), 1);
}

TEST(MetaObjectTest, InsertMetaMethodByNameFindsFormsAndOverloads)
{
    // Registration is not const, but the static meta-object is handed out as const. The object is
    // shared with the other tests, so the calls here use names that Object already has or that
    // must be refused.
    auto& meta = const_cast<LYR::TMetaObjectImpl<Object>&>(Object::GetStaticMetaObject());
    // A bare name returns each form of it, here in ascending text order, which is not the order of
    // the index table.
    EXPECT_EQ(meta.InsertMetaMethodByName("Object", "Destroyed", MetaMethod::Signal),
              (std::vector<std::string>{"Destroyed()", "Destroyed(Object*)"}));
    // With a parameter list just that form is returned, and the blank before the star makes no
    // difference.
    EXPECT_EQ(meta.InsertMetaMethodByName("Object", "Destroyed(Object *)", MetaMethod::Signal),
              (std::vector<std::string>{"Destroyed(Object*)"}));
    // Caught by hand instead of with EXPECT_THROW, because the message text is checked as well.
    // ADD_FAILURE covers the case that nothing is thrown.
    try {
        (void)meta.InsertMetaMethodByName("Object", "Missing", MetaMethod::Signal);
        ADD_FAILURE() << "no exception";
    } catch (const std::logic_error& error) {
        EXPECT_STREQ(error.what(), "Object::Missing Unable to register method pointer, verify signal/slot");
    }
    EXPECT_THROW((void)meta.InsertMetaMethodByName("Object", "Missing(int)", MetaMethod::Signal), std::logic_error);
    // Empty text is not treated as a missing method: it returns an empty list and does not throw.
    EXPECT_TRUE(meta.InsertMetaMethodByName("Object", "", MetaMethod::Signal).empty());
}

TEST(MetaObjectTest, ClassInfosOwnFirstAndOutOfRangeAsserts)
{
    TestMeta base;
    base.SetClassInfo("Base", "1");
    TestMeta meta;
    // Links the base by hand. It is declared before meta, so it is destroyed after it.
    meta.m_super = &base;
    meta.SetClassInfo("Alpha", "a");
    meta.SetClassInfo("Beta", "b");
    // The first value given for a name stays. Index 1 must still read "a", and the count is 3: two
    // own infos and one inherited.
    meta.SetClassInfo("Alpha", "ignored");
    ASSERT_EQ(meta.GetClassInfoCount(), 3u);
    EXPECT_EQ(meta.GetClassInfoOffset(), 1u);
    // Own infos come first, with Beta ahead of Alpha although it was set later, and the inherited
    // one is last.
    EXPECT_STREQ(meta.GetMetaClassInfo(0).GetName(), "Beta");
    EXPECT_STREQ(meta.GetMetaClassInfo(1).GetValue(), "a");
    EXPECT_STREQ(meta.GetMetaClassInfo(2).GetName(), "Base");
    EXPECT_THROW((void)meta.GetMetaClassInfo(3), LYR::AssertionViolationException);
}

TEST(MetaObjectTest, PropertiesAndEnumsRegisterByName)
{
    TestMeta meta;
    // A null name gives 0 and an empty name is ignored, so the property count stays at 0.
    EXPECT_EQ(meta.BindPropRead(nullptr, "int", nullptr), 0);
    meta.InsertUpdateProp("", nullptr);
    EXPECT_EQ(meta.GetPropCount(), 0);
    // Repeated calls for one name add to the same property: the version 7 from the first call is
    // still there after the second marks it constant. Without a bound read function it is not
    // readable.
    meta.BindPropInt("p", 7, LYR::MetaProperty::VersionNumber);
    meta.BindPropInt("p", 1, LYR::MetaProperty::Constant);
    EXPECT_EQ(meta.GetPropCount(), 1);
    EXPECT_EQ(meta.GetPropByIndex(0).GetVersionNumber(), 7);
    EXPECT_TRUE(meta.GetPropByIndex(0).IsConstant());
    EXPECT_FALSE(meta.GetPropByIndex(0).IsReadable());

    EXPECT_EQ(meta.SetEnum("E", std::type_index(typeid(int)), "TestMeta"), 0);
    // A null scope registers nothing, so "E" remains the single enumerator.
    meta.SetEnum("F", std::type_index(typeid(long)), nullptr);
    ASSERT_EQ(meta.GetEnumCount(), 1);
    EXPECT_STREQ(meta.GetEnumByIndex(0).GetScope(), "TestMeta");
    // Registering an enumerator brings no keys with it, and it does not count as a flag by
    // default.
    EXPECT_EQ(meta.GetEnumByIndex(0).GetKeyCount(), 0);
    EXPECT_FALSE(meta.GetEnumByIndex(0).IsFlag());
}

} // namespace
