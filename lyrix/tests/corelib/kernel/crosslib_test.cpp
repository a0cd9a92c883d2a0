// Signals, slots and meta-objects across shared libraries: a class of a second library
// connects to lyrix's signals by member pointer and the other way round.

#include "crosslib/crosslib_tool.h"
#include "object_test_classes.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using crosslib::CrossLibTool;
using LYR::Object;

TEST(CrossLibraryTest, SlotsOfAnotherLibraryFireForLyrixSignals)
{
    CrossLibTool tool;
    {
        Object watched;
        ASSERT_TRUE(tool.Watch(&watched)); // member pointers taken in the other library
        watched.SetObjectName("first");
        EXPECT_EQ(tool.m_names, (std::vector<std::string>{"first"}));
        EXPECT_EQ(tool.m_senders, (std::vector<Object*>{&watched}));
    }
    EXPECT_EQ(tool.m_destroyed, 1);
}

TEST(CrossLibraryTest, LyrixSlotsFireForSignalsOfAnotherLibrary)
{
    CrossLibTool tool;
    Object target;
    ASSERT_TRUE(tool.Watch(&target));
    // A member of lyrix as the slot of a signal that the other library declares and emits.
    ASSERT_TRUE(Object::Connect(&tool, &CrossLibTool::NameRequested, &target, &Object::SetObjectName));
    tool.Request("second");
    EXPECT_STREQ(target.GetObjectName().c_str(), "second");
    EXPECT_EQ(tool.m_names, (std::vector<std::string>{"second"}));
    EXPECT_TRUE(Object::Disconnect(&tool, &CrossLibTool::NameRequested, &target, &Object::SetObjectName));
    tool.Request("third");
    EXPECT_STREQ(target.GetObjectName().c_str(), "second");
}

TEST(CrossLibraryTest, OneMetaObjectAndOneTypeAcrossLibraries)
{
    std::unique_ptr<Object> made(crosslib::CreateTool());
    auto* tool = dynamic_cast<CrossLibTool*>(made.get());
    ASSERT_NE(tool, nullptr);
    EXPECT_TRUE(typeid(*made) == typeid(CrossLibTool));
    EXPECT_EQ(made->GetMetaObject(), &CrossLibTool::GetStaticMetaObject());
    EXPECT_TRUE(made->GetMetaObject()->IsInherits(&Object::GetStaticMetaObject()));
    EXPECT_EQ(objtest::RegistryPeek::Count(typeid(CrossLibTool)), 1u);

    // Texts and member pointers of this program find the other library's members.
    Object sender;
    EXPECT_TRUE(Object::Connect(&sender, "ObjectNameChanged(const String&)", tool, "OnName(const String&)"));
    EXPECT_TRUE(Object::Connect(&sender, &Object::ObjectNameChanged, tool, &CrossLibTool::OnName));
    sender.SetObjectName("x");
    EXPECT_EQ(tool->m_names, (std::vector<std::string>{"x", "x"}));
}

} // namespace
