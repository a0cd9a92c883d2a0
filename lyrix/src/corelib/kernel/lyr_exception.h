/*
 * Lets errors be thrown, wrapped, stored and thrown again without losing their class. The base
 * holds all the data, and a macro declares subclasses that add none and override the members that
 * depend on the exact class. Copies go through clone(), so each object owns a separate nested
 * chain. A handler can therefore keep a clone() after its catch block ends and later call
 * rethrow() on it, which throws the same class again.
 */
#pragma once

// The exception family of lyrix: one base with a message, a code and an owned
// nested exception; what() gives the class's name, displayText() the full text.

#include <exception>

#include "corelib/lyr_export.h"
#include "corelib/lyr_string.h"

namespace LYR {

// Catch by reference: catching a subclass as an Exception by value slices it, after which name(),
// clone() and rethrow() act as the base's.
class LYR_API Exception : public std::exception
{
public:
    explicit Exception(const String& message, int code = 0);
    // The argument, such as a file name, is joined to the message with a colon and a space; an
    // empty one adds nothing.
    Exception(const String& message, const String& argument, int code = 0);
    // Keeps a copy of the nested exception, so the caller's object may go away afterwards.
    Exception(const String& message, const Exception& nested, int code = 0);
    Exception(const Exception& other);
    ~Exception() noexcept override;

    Exception& operator=(const Exception& other);

    // Same text as name(), without message or code; use displayText() when the details matter.
    const char* what() const noexcept override;
    virtual const char* name() const noexcept;
    // The C++ class name with its namespace, looked up from the dynamic type. The returned pointer
    // must not be freed.
    virtual const char* className() const noexcept;
    // Returns a new object of the same class, with its own copy of the nested chain; the caller
    // deletes it. A subclass written by hand must override this and rethrow(), or copies of it
    // turn into its base class.
    virtual Exception* clone() const;
    [[noreturn]] virtual void rethrow() const;

    // Refers to the member itself, so it is valid only while this object lives and shows later
    // changes to the message.
    const String& message() const noexcept { return m_message; }
    int code() const noexcept { return m_code; }
    // Null when nothing is nested. This object keeps ownership, and destroying or assigning to it
    // invalidates the pointer.
    const Exception* nested() const noexcept { return m_nested; }
    String displayText() const;

protected:
    // Protected, so outside code cannot create a plain Exception without a message; the generated
    // subclasses make their own version public.
    explicit Exception(int code = 0);

    // Shares its name with the public getter; passing an argument selects this one, which replaces
    // the text.
    void message(const String& text);
    void extendedMessage(const String& argument);

private:
    String m_message;
    // Owned. Memberwise copying would leave two objects deleting the same exception, so the copy
    // constructor, assignment and destructor are all written by hand.
    Exception* m_nested = nullptr;
    int m_code = 0;
};

// Declares a subclass with the five constructors, name(), clone() and rethrow().
#define LYR_DECLARE_EXCEPTION(CLS, BASE)                                                                           \
    class LYR_API CLS : public BASE                                                                                \
    {                                                                                                              \
    public:                                                                                                        \
        explicit CLS(int code = 0);                                                                                \
        explicit CLS(const String& message, int code = 0);                                                         \
        CLS(const String& message, const String& argument, int code = 0);                                          \
        CLS(const String& message, const Exception& nested, int code = 0);                                         \
        CLS(const CLS& other);                                                                                     \
        ~CLS() noexcept override;                                                                                  \
        CLS& operator=(const CLS& other);                                                                          \
        const char* name() const noexcept override;                                                                \
        Exception* clone() const override;                                                                         \
        [[noreturn]] void rethrow() const override;                                                                \
    };

// A base must be declared before its subclasses. The tree decides which handlers match:
// FileNotFoundException is also a FileException, an IOException and a RuntimeException, so its
// handler has to come before theirs. Every class declared here needs its LYR_IMPLEMENT_EXCEPTION
// line with the same base.
LYR_DECLARE_EXCEPTION(LogicException, Exception)
LYR_DECLARE_EXCEPTION(AssertionViolationException, LogicException)
LYR_DECLARE_EXCEPTION(NullPointerException, LogicException)
LYR_DECLARE_EXCEPTION(NullValueException, LogicException)
LYR_DECLARE_EXCEPTION(BugcheckException, LogicException)
LYR_DECLARE_EXCEPTION(InvalidArgumentException, LogicException)
LYR_DECLARE_EXCEPTION(NotImplementedException, LogicException)
LYR_DECLARE_EXCEPTION(RangeException, LogicException)
LYR_DECLARE_EXCEPTION(IllegalStateException, LogicException)
LYR_DECLARE_EXCEPTION(InvalidAccessException, LogicException)
LYR_DECLARE_EXCEPTION(SignalException, LogicException)
LYR_DECLARE_EXCEPTION(UnhandledException, LogicException)
LYR_DECLARE_EXCEPTION(RuntimeException, Exception)
LYR_DECLARE_EXCEPTION(NotFoundException, RuntimeException)
LYR_DECLARE_EXCEPTION(ExistsException, RuntimeException)
LYR_DECLARE_EXCEPTION(TimeoutException, RuntimeException)
LYR_DECLARE_EXCEPTION(SystemException, RuntimeException)
LYR_DECLARE_EXCEPTION(RegularExpressionException, RuntimeException)
LYR_DECLARE_EXCEPTION(LibraryLoadException, RuntimeException)
LYR_DECLARE_EXCEPTION(LibraryAlreadyLoadedException, RuntimeException)
LYR_DECLARE_EXCEPTION(NoThreadAvailableException, RuntimeException)
LYR_DECLARE_EXCEPTION(PropertyNotSupportedException, RuntimeException)
LYR_DECLARE_EXCEPTION(PoolOverflowException, RuntimeException)
LYR_DECLARE_EXCEPTION(NoPermissionException, RuntimeException)
LYR_DECLARE_EXCEPTION(OutOfMemoryException, RuntimeException)
LYR_DECLARE_EXCEPTION(DataException, RuntimeException)
LYR_DECLARE_EXCEPTION(InterruptedException, RuntimeException)
LYR_DECLARE_EXCEPTION(IndexOutOfBoundsException, RuntimeException)
LYR_DECLARE_EXCEPTION(UnsupportedOperationException, RuntimeException)
LYR_DECLARE_EXCEPTION(EmptyStackException, RuntimeException)
LYR_DECLARE_EXCEPTION(StackOverflowException, RuntimeException)
LYR_DECLARE_EXCEPTION(ArithmeticException, RuntimeException)
LYR_DECLARE_EXCEPTION(DataFormatException, DataException)
LYR_DECLARE_EXCEPTION(SyntaxException, DataException)
LYR_DECLARE_EXCEPTION(CircularReferenceException, DataException)
LYR_DECLARE_EXCEPTION(PathSyntaxException, SyntaxException)
LYR_DECLARE_EXCEPTION(IOException, RuntimeException)
LYR_DECLARE_EXCEPTION(ProtocolException, IOException)
LYR_DECLARE_EXCEPTION(FileException, IOException)
LYR_DECLARE_EXCEPTION(FileExistsException, FileException)
LYR_DECLARE_EXCEPTION(FileNotFoundException, FileException)
LYR_DECLARE_EXCEPTION(PathNotFoundException, FileException)
LYR_DECLARE_EXCEPTION(FileReadOnlyException, FileException)
LYR_DECLARE_EXCEPTION(FileAccessDeniedException, FileException)
LYR_DECLARE_EXCEPTION(CreateFileException, FileException)
LYR_DECLARE_EXCEPTION(OpenFileException, FileException)
LYR_DECLARE_EXCEPTION(WriteFileException, FileException)
LYR_DECLARE_EXCEPTION(ReadFileException, FileException)
LYR_DECLARE_EXCEPTION(DirectoryNotEmptyException, FileException)
LYR_DECLARE_EXCEPTION(UnknownURISchemeException, RuntimeException)
LYR_DECLARE_EXCEPTION(TooManyURIRedirectsException, RuntimeException)
LYR_DECLARE_EXCEPTION(URISyntaxException, SyntaxException)
LYR_DECLARE_EXCEPTION(ApplicationException, Exception)
LYR_DECLARE_EXCEPTION(BadCastException, RuntimeException)

} // namespace LYR
