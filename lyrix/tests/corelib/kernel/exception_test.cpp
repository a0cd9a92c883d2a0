/*
 * Checks the exception classes: their fixed names and bases, how a message is put together, and
 * how nested exceptions are copied, cloned and thrown again. The class name and the message are
 * separate texts, which displayText() joins with a colon. An exception takes its own copy of the
 * one nested in it, so a chain stays whole when the objects it was built from are gone. Copying,
 * assigning and cloning all have to keep that ownership as well as the dynamic class of each link.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <typeinfo>

#include "corelib/kernel/lyr_exception.h"

using LYR::String;

namespace {

// Exposes the protected editors of the message.
class Probe : public LYR::RuntimeException
{
public:
    explicit Probe(const String& text) : LYR::RuntimeException(text, 0) {}
    void Extend(const String& argument) { extendedMessage(argument); }
    void SetMessage(const String& text) { message(text); }
};

} // namespace

TEST(Exception, NamesAndBases)
{
    // Held by pointer to the base class, because storing the different classes by value would
    // slice them.
    struct Case {
        std::unique_ptr<LYR::Exception> e;
        const char* name;
        const char* className;
    };
    // The casts after the loop pick rows 4, 6, 7 and 9 by index, so new rows belong at the end.
    Case cases[] = {
        {std::make_unique<LYR::LogicException>(1), "Logic exception", "LYR::LogicException"},
        {std::make_unique<LYR::AssertionViolationException>(1), "Assertion violation",
         "LYR::AssertionViolationException"},
        {std::make_unique<LYR::RangeException>(1), "Out of range", "LYR::RangeException"},
        {std::make_unique<LYR::RegularExpressionException>(1), "Error in regular expression",
         "LYR::RegularExpressionException"},
        {std::make_unique<LYR::PathSyntaxException>(1), "Bad path syntax", "LYR::PathSyntaxException"},
        {std::make_unique<LYR::IOException>(1), "I/O error", "LYR::IOException"},
        {std::make_unique<LYR::FileReadOnlyException>(1), "File is read-only", "LYR::FileReadOnlyException"},
        {std::make_unique<LYR::URISyntaxException>(1), "Bad URI syntax", "LYR::URISyntaxException"},
        {std::make_unique<LYR::ApplicationException>(1), "Application exception", "LYR::ApplicationException"},
        {std::make_unique<LYR::BadCastException>(1), "Bad cast exception", "LYR::BadCastException"},
    };
    for (const Case& c : cases) {
        EXPECT_STREQ(c.e->name(), c.name);
        EXPECT_STREQ(c.e->what(), c.name);
        EXPECT_STREQ(c.e->className(), c.className);
        // With no message the display text is the bare name, without a trailing colon.
        EXPECT_EQ(std::string(c.e->displayText().c_str()), c.name);
        EXPECT_EQ(c.e->code(), 1);
    }
    EXPECT_NE(dynamic_cast<const LYR::SyntaxException*>(cases[4].e.get()), nullptr);
    EXPECT_NE(dynamic_cast<const LYR::DataException*>(cases[7].e.get()), nullptr);
    EXPECT_NE(dynamic_cast<const LYR::RuntimeException*>(cases[9].e.get()), nullptr);
    // The one negative case: a file error must not be caught by a handler for logic errors.
    EXPECT_EQ(dynamic_cast<const LYR::LogicException*>(cases[6].e.get()), nullptr);
}

TEST(Exception, MessageForms)
{
    const LYR::FileNotFoundException f(String("data.bin"), 7);
    EXPECT_STREQ(f.name(), "File not found");
    // what() gives the name of the class and not the message. A handler that knows only
    // std::exception therefore sees "File not found" but not "data.bin".
    EXPECT_STREQ(f.what(), "File not found");
    EXPECT_STREQ(f.message().c_str(), "data.bin");
    EXPECT_EQ(f.code(), 7);
    EXPECT_STREQ(f.displayText().c_str(), "File not found: data.bin");
    EXPECT_EQ(f.nested(), nullptr);

    struct Case {
        const char* message;
        const char* argument;
        const char* expected;
    };
    // The constructor adds the separator whenever the argument is not empty, even after an empty
    // message: "" with "x.txt" gives ": x.txt".
    const Case cases[] = {
        {"open", "x.txt", "open: x.txt"},
        {"open", "", "open"},
        {"", "x.txt", ": x.txt"},
    };
    for (const Case& c : cases)
        EXPECT_STREQ(LYR::Exception(String(c.message), String(c.argument), 0).message().c_str(), c.expected);

    // Extending differs from the constructor: an empty message is replaced by the argument, so
    // "more" gets no leading colon. An empty argument changes nothing.
    Probe p{String("")};
    p.Extend(String("more"));
    EXPECT_STREQ(p.message().c_str(), "more");
    p.SetMessage(String("base"));
    p.Extend(String("more"));
    EXPECT_STREQ(p.message().c_str(), "base: more");
    p.Extend(String(""));
    EXPECT_STREQ(p.message().c_str(), "base: more");
}

TEST(Exception, NestedChainsAreOwned)
{
    std::unique_ptr<LYR::IOException> io;
    {
        auto inner = std::make_unique<LYR::FileNotFoundException>(String("a.txt"), 2);
        const LYR::ReadFileException middle(String("read"), *inner, 3);
        // Destroyed before middle is copied into io, so middle must already own its copy of inner.
        // Then middle goes too at the end of the block, and io is left with copies only.
        inner.reset();
        io = std::make_unique<LYR::IOException>(String("io"), middle, 4);
    }
    ASSERT_NE(io->nested(), nullptr);
    EXPECT_STREQ(io->nested()->name(), "Cannot read file");
    ASSERT_NE(io->nested()->nested(), nullptr);
    EXPECT_STREQ(io->nested()->nested()->name(), "File not found");
    EXPECT_STREQ(io->nested()->nested()->message().c_str(), "a.txt");

    LYR::IOException copy(*io);
    // A copy has a chain of its own. Sharing the pointer would leave two owners for one nested
    // exception.
    EXPECT_NE(copy.nested(), io->nested());
    EXPECT_STREQ(copy.nested()->nested()->className(), "LYR::FileNotFoundException");

    LYR::IOException target(String("t"), 9);
    target = copy;
    // Overwriting the source with an exception that has nothing nested must not reach target,
    // which keeps message "io", code 4 and the nested "read".
    copy = LYR::IOException(String("other"), 1);
    EXPECT_STREQ(target.message().c_str(), "io");
    EXPECT_EQ(target.code(), 4);
    ASSERT_NE(target.nested(), nullptr);
    EXPECT_STREQ(target.nested()->message().c_str(), "read");

    const LYR::Exception* before = target.nested();
    // The base reference selects the assignment of Exception. Assigning an object to itself must
    // leave the nested pointer as it is: freeing the chain first would destroy what is about to be
    // copied.
    LYR::Exception& self = target;
    self = target;
    EXPECT_EQ(target.nested(), before);
    EXPECT_STREQ(target.message().c_str(), "io");
    EXPECT_EQ(target.code(), 4);
}

TEST(Exception, CloneAndRethrowKeepTheDynamicClass)
{
    // The nested exception is a temporary that dies with this statement, so the name read through
    // the clone below comes from a copy.
    const LYR::WriteFileException original(String("out.bin"), LYR::OpenFileException(String("x"), 1), 5);
    const LYR::Exception& base = original;
    // clone() hands a new object to the caller, hence the unique_ptr. It is called through the
    // base class, and typeid shows that the derived class survived.
    std::unique_ptr<LYR::Exception> clone(base.clone());
    EXPECT_EQ(typeid(*clone), typeid(LYR::WriteFileException));
    EXPECT_STREQ(clone->message().c_str(), "out.bin");
    EXPECT_EQ(clone->code(), 5);
    EXPECT_STREQ(clone->nested()->name(), "Cannot open file");

    bool caught = false;
    try {
        // The static type is Exception, but the thrown object has to be a WriteFileException.
        // Throwing a plain copy of the base would miss the handler for FileException.
        clone->rethrow();
    } catch (const LYR::FileException& e) {
        caught = true;
        EXPECT_STREQ(e.name(), "Cannot write file");
    }
    EXPECT_TRUE(caught);
    // The object can be thrown repeatedly, and a handler for any of these four bases must catch
    // it.
    EXPECT_THROW(base.rethrow(), LYR::IOException);
    EXPECT_THROW(base.rethrow(), LYR::RuntimeException);
    EXPECT_THROW(base.rethrow(), LYR::Exception);
    EXPECT_THROW(base.rethrow(), std::exception);
    EXPECT_THROW(LYR::Exception(String("plain"), 0).rethrow(), LYR::Exception);
}
