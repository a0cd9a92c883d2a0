// The versioned-table factory: the whole mapping from a request to a table class.

#include "glfunctionlist_access.h"

#include "opengl/lyr_glfunctionlistfactory.h"

#include <gtest/gtest.h>

#include <memory>
#include <typeindex>
#include <typeinfo>

namespace {

using namespace LYR;

// One request and the class expected for it. m_name is printed with a failure, since a single test
// runs through all the rows.
struct FactoryCase {
    const char* m_name;
    int m_major;
    int m_minor;
    int m_profile;
    const std::type_info* m_type; // null: no table
};

// The object typeid refers to lives until the program ends, so its address can be kept in the
// table of cases.
template <typename T>
const std::type_info* lyr_Type()
{
    return &typeid(T);
}

TEST(GLFunctionListFactory, MapsEveryRequestToItsClassOrNull)
{
    // Up to 3.1 the profile makes no difference: 1.5 with profile 7 still gives
    // GLFunctionList_1_5. From 3.2 to 4.5, profile 1 picks the plain class and 2 the _Extension
    // class, while 0, 3 and -1 give null. The 3.12 row catches a version folded into one number,
    // as 3 * 10 + 12 is 42, the same as 4.2.
    std::vector<FactoryCase> cases = {
        {"1.0", 1, 0, 0, lyr_Type<GLFunctionList_1_0>()},
        {"1.1", 1, 1, 0, lyr_Type<GLFunctionList_1_1>()},
        {"1.2", 1, 2, 0, lyr_Type<GLFunctionList_1_2>()},
        {"1.3", 1, 3, 0, lyr_Type<GLFunctionList_1_3>()},
        {"1.4", 1, 4, 0, lyr_Type<GLFunctionList_1_4>()},
        {"1.5", 1, 5, 0, lyr_Type<GLFunctionList_1_5>()},
        {"2.0", 2, 0, 0, lyr_Type<GLFunctionList_2_0>()},
        {"2.1", 2, 1, 0, lyr_Type<GLFunctionList_2_1>()},
        {"3.0", 3, 0, 0, lyr_Type<GLFunctionList_3_0>()},
        {"3.1", 3, 1, 0, lyr_Type<GLFunctionList_3_1>()},
        {"3.1 compatibility ignores the profile", 3, 1, 2, lyr_Type<GLFunctionList_3_1>()},
        {"3.0 core ignores the profile", 3, 0, 1, lyr_Type<GLFunctionList_3_0>()},
        {"1.5 with an unknown profile", 1, 5, 7, lyr_Type<GLFunctionList_1_5>()},
        {"3.2 core", 3, 2, 1, lyr_Type<GLFunctionList_3_2>()},
        {"3.3 core", 3, 3, 1, lyr_Type<GLFunctionList_3_3>()},
        {"4.0 core", 4, 0, 1, lyr_Type<GLFunctionList_4_0>()},
        {"4.1 core", 4, 1, 1, lyr_Type<GLFunctionList_4_1>()},
        {"4.2 core", 4, 2, 1, lyr_Type<GLFunctionList_4_2>()},
        {"4.3 core", 4, 3, 1, lyr_Type<GLFunctionList_4_3>()},
        {"4.4 core", 4, 4, 1, lyr_Type<GLFunctionList_4_4>()},
        {"4.5 core", 4, 5, 1, lyr_Type<GLFunctionList_4_5>()},
        {"3.2 compatibility", 3, 2, 2, lyr_Type<GLFunctionList_3_2_Extension>()},
        {"3.3 compatibility", 3, 3, 2, lyr_Type<GLFunctionList_3_3_Extension>()},
        {"4.0 compatibility", 4, 0, 2, lyr_Type<GLFunctionList_4_0_Extension>()},
        {"4.1 compatibility", 4, 1, 2, lyr_Type<GLFunctionList_4_1_Extension>()},
        {"4.2 compatibility", 4, 2, 2, lyr_Type<GLFunctionList_4_2_Extension>()},
        {"4.3 compatibility", 4, 3, 2, lyr_Type<GLFunctionList_4_3_Extension>()},
        {"4.4 compatibility", 4, 4, 2, lyr_Type<GLFunctionList_4_4_Extension>()},
        {"4.5 compatibility", 4, 5, 2, lyr_Type<GLFunctionList_4_5_Extension>()},
        {"4.5 without a profile", 4, 5, 0, nullptr},
        {"3.2 without a profile", 3, 2, 0, nullptr},
        {"4.5 with an unknown profile", 4, 5, 3, nullptr},
        {"4.5 with a negative profile", 4, 5, -1, nullptr},
        {"4.6 compatibility", 4, 6, 2, nullptr},
        {"3.4 compatibility", 3, 4, 2, nullptr},
        {"3.12 core (not 4.2)", 3, 12, 1, nullptr},
        {"5.0 core", 5, 0, 1, nullptr},
        {"1.6", 1, 6, 0, nullptr},
        {"2.2", 2, 2, 0, nullptr},
        {"0.0", 0, 0, 0, nullptr},
        {"negative minor", 1, -1, 0, nullptr},
        {"negative major", -1, 0, 0, nullptr},
    };
    for (const FactoryCase& c : cases) {
        OpenGLVersionProfile request;
        request.SetVersion(c.m_major, c.m_minor);
        request.SetProfile(c.m_profile);
        std::unique_ptr<AbsGLFunctionList> table(GLFunctionListFactory::Create(request));
        // A refused request leaves no object whose type could be compared, so the row ends here.
        if (!c.m_type) {
            EXPECT_EQ(table, nullptr) << c.m_name;
            continue;
        }
        ASSERT_NE(table, nullptr) << c.m_name;
        // Applied to the object, typeid gives its dynamic class, so a class derived from the
        // expected one fails as well. std::type_index compares the types themselves; comparing the
        // addresses of two type_info objects would not be reliable.
        EXPECT_EQ(std::type_index(typeid(*table)), std::type_index(*c.m_type)) << c.m_name;
    }
}

// The factory must not cache: two equal requests give two tables, each owned by its caller.
TEST(GLFunctionListFactory, EveryCallGivesAFreshUninitialisedTable)
{
    OpenGLVersionProfile request;
    request.SetVersion(4, 3);
    request.SetProfile(1);
    std::unique_ptr<AbsGLFunctionList> first(GLFunctionListFactory::Create(request));
    std::unique_ptr<AbsGLFunctionList> second(GLFunctionListFactory::Create(request));
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    // Both tables are alive here, so equal addresses could not come from reused memory.
    EXPECT_NE(first.get(), second.get());
    // Create() is given no context, so neither table can have an owner or be initialised yet.
    for (const AbsGLFunctionList* t : {first.get(), second.get()}) {
        EXPECT_FALSE(lyr_test::Access::IsInitialized(*t));
        EXPECT_EQ(lyr_test::Access::Owner(*t), nullptr);
    }
}

} // namespace
