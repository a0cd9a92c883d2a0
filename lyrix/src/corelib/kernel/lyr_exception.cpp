/*
 * Implements an exception hierarchy whose objects can be copied, nested and thrown again with
 * their exact class kept. The base class does all the work on the message, the code and the owned
 * nested exception; a macro generates the subclasses, which forward to their base and supply their
 * own name, clone and rethrow. Copying runs through the virtual clone, so a whole chain of nested
 * exceptions is duplicated link by link, and destruction frees it the same way. Readable class
 * names come from a cache that is shared by all threads and guarded by a mutex.
 */
#include "corelib/kernel/lyr_exception.h"

#include <cxxabi.h>

#include <cstdlib>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <typeindex>
#include <typeinfo>

namespace LYR {

namespace {

// Demangled class names, made once per dynamic class and kept for the life of the library.
const char* DemangledName(const std::type_info& type) noexcept
{
    // The function is noexcept, so a failed lock or allocation must be caught here; otherwise it
    // would terminate the program while an error is being reported.
    try {
        static std::mutex mutex;
        static std::map<std::type_index, std::string> names;
        // Covers the search and the insertion together, so two threads asking for the same class
        // cannot change the map at once.
        std::lock_guard<std::mutex> lock(mutex);
        // type_info cannot be copied or ordered with <, so type_index wraps it as the map key.
        auto it = names.find(std::type_index(type));
        if (it == names.end()) {
            int status = 0;
            // With a null buffer the function allocates the result with malloc and sets status to
            // 0 on success. On failure the raw type name is cached instead, so the attempt is not
            // repeated.
            char* demangled = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
            std::string text = (status == 0 && demangled) ? std::string(demangled) : std::string(type.name());
            // Must be free, to match malloc; a null pointer from a failed call is fine here.
            std::free(demangled);
            it = names.emplace(std::type_index(type), std::move(text)).first;
        }
        // The pointer stays usable after the lock is released, because map nodes do not move and
        // no entry is erased or changed once inserted.
        return it->second.c_str();
    } catch (...) {
        // The raw name belongs to the type_info itself, so returning it needs no allocation.
        return type.name();
    }
}

} // namespace

Exception::Exception(int code) : m_code(code) {}

Exception::Exception(const String& message, int code) : m_message(message), m_code(code) {}

Exception::Exception(const String& message, const String& argument, int code) : m_message(message), m_code(code)
{
    // "Cannot load" with argument "a.dll" becomes "Cannot load: a.dll"; an empty argument leaves
    // no dangling colon.
    if (!argument.IsEmpty()) {
        m_message.Append(": ");
        m_message.Append(argument);
    }
}

// Stores a clone, not a pointer to the argument, so a caught exception can be wrapped and still be
// destroyed when its catch block ends. The virtual call keeps the nested object's own class.
Exception::Exception(const String& message, const Exception& nested, int code)
    : m_message(message), m_nested(nested.clone()), m_code(code)
{
}

// Each clone runs this constructor again for the next link: copying A, which nests B, which nests
// C, makes three new objects and shares none of them.
Exception::Exception(const Exception& other)
    : std::exception(other), m_message(other.m_message),
      m_nested(other.m_nested ? other.m_nested->clone() : nullptr), m_code(other.m_code)
{
}

Exception::~Exception() noexcept
{
    // Frees the chain recursively, since the nested object's destructor deletes its own nested
    // one. Deleting through the base pointer works because the destructor is virtual.
    delete m_nested;
}

// Replaces the data only. The target keeps its own class, so name() and className() answer as
// before even when the source is of another subclass.
Exception& Exception::operator=(const Exception& other)
{
    if (this == &other)
        return *this;
    // Make every copy first, so a failed allocation leaves this object as it was.
    std::unique_ptr<Exception> nested(other.m_nested ? other.m_nested->clone() : nullptr);
    // This copy can throw as well; the unique_ptr then frees the cloned chain.
    String message(other.m_message);
    delete m_nested;
    // Gives up the unique_ptr's ownership, so the clone is not deleted at the end of the function.
    m_nested = nested.release();
    // The old text moves into the local string and is freed on return.
    m_message.Swap(message);
    m_code = other.m_code;
    return *this;
}

const char* Exception::what() const noexcept
{
    // Virtual call, so a handler that knows only std::exception still gets the subclass's text.
    // The message is not part of it.
    return name();
}

const char* Exception::name() const noexcept
{
    return "Exception";
}

// For a FileNotFoundException this gives "LYR::FileNotFoundException", where name() gives "File
// not found". It reads the dynamic type, so subclasses need no override.
const char* Exception::className() const noexcept
{
    return DemangledName(typeid(*this));
}

// The caller owns the result and must delete it.
Exception* Exception::clone() const
{
    return new Exception(*this);
}

// Throws a copy of the class that defines this override. A plain throw of a dereferenced Exception
// pointer would slice a subclass to the base, and typed handlers would miss it.
void Exception::rethrow() const
{
    throw Exception(*this);
}

// FileNotFoundException("a.txt") gives "File not found: a.txt"; without a message the name stands
// alone. Nested exceptions are not included, so callers walk nested() for them.
String Exception::displayText() const
{
    String text(name());
    if (!m_message.IsEmpty()) {
        text.Append(": ");
        text.Append(m_message);
    }
    return text;
}

void Exception::message(const String& text)
{
    m_message = text;
}

// Adds to the message instead of replacing it: "open" extended by "a.txt" reads "open: a.txt",
// while an empty message becomes just "a.txt".
void Exception::extendedMessage(const String& argument)
{
    if (argument.IsEmpty())
        return;
    if (!m_message.IsEmpty())
        m_message.Append(": ");
    m_message.Append(argument);
}

// Generates the members declared by LYR_DECLARE_EXCEPTION. BASE must be the direct base given
// there, or the constructor initialisers do not compile. clone and rethrow have to be generated
// per class because both name the exact type they create; the subclasses add no data, so copying
// and assigning just forward to the base.
#define LYR_IMPLEMENT_EXCEPTION(CLS, BASE, NAME)                                                                   \
    CLS::CLS(int code) : BASE(code) {}                                                                             \
    CLS::CLS(const String& message, int code) : BASE(message, code) {}                                             \
    CLS::CLS(const String& message, const String& argument, int code) : BASE(message, argument, code) {}           \
    CLS::CLS(const String& message, const Exception& nested, int code) : BASE(message, nested, code) {}            \
    CLS::CLS(const CLS& other) : BASE(other) {}                                                                    \
    CLS::~CLS() noexcept {}                                                                                        \
    CLS& CLS::operator=(const CLS& other)                                                                          \
    {                                                                                                              \
        BASE::operator=(other);                                                                                    \
        return *this;                                                                                              \
    }                                                                                                              \
    const char* CLS::name() const noexcept                                                                         \
    {                                                                                                              \
        return NAME;                                                                                               \
    }                                                                                                              \
    Exception* CLS::clone() const                                                                                  \
    {                                                                                                              \
        return new CLS(*this);                                                                                     \
    }                                                                                                              \
    void CLS::rethrow() const                                                                                      \
    {                                                                                                              \
        throw CLS(*this);                                                                                          \
    }

// Each entry matches one declaration in the header. The third argument is the fixed text that
// what() returns and displayText() puts first, so changing it changes what callers see.
LYR_IMPLEMENT_EXCEPTION(LogicException, Exception, "Logic exception")
LYR_IMPLEMENT_EXCEPTION(AssertionViolationException, LogicException, "Assertion violation")
LYR_IMPLEMENT_EXCEPTION(NullPointerException, LogicException, "Null pointer")
LYR_IMPLEMENT_EXCEPTION(NullValueException, LogicException, "Null value")
LYR_IMPLEMENT_EXCEPTION(BugcheckException, LogicException, "Bugcheck")
LYR_IMPLEMENT_EXCEPTION(InvalidArgumentException, LogicException, "Invalid argument")
LYR_IMPLEMENT_EXCEPTION(NotImplementedException, LogicException, "Not implemented")
LYR_IMPLEMENT_EXCEPTION(RangeException, LogicException, "Out of range")
LYR_IMPLEMENT_EXCEPTION(IllegalStateException, LogicException, "Illegal state")
LYR_IMPLEMENT_EXCEPTION(InvalidAccessException, LogicException, "Invalid access")
LYR_IMPLEMENT_EXCEPTION(SignalException, LogicException, "Signal received")
LYR_IMPLEMENT_EXCEPTION(UnhandledException, LogicException, "Unhandled exception")
LYR_IMPLEMENT_EXCEPTION(RuntimeException, Exception, "Runtime exception")
LYR_IMPLEMENT_EXCEPTION(NotFoundException, RuntimeException, "Not found")
LYR_IMPLEMENT_EXCEPTION(ExistsException, RuntimeException, "Exists")
LYR_IMPLEMENT_EXCEPTION(TimeoutException, RuntimeException, "Timeout")
LYR_IMPLEMENT_EXCEPTION(SystemException, RuntimeException, "System exception")
LYR_IMPLEMENT_EXCEPTION(RegularExpressionException, RuntimeException, "Error in regular expression")
LYR_IMPLEMENT_EXCEPTION(LibraryLoadException, RuntimeException, "Cannot load library")
LYR_IMPLEMENT_EXCEPTION(LibraryAlreadyLoadedException, RuntimeException, "Library already loaded")
LYR_IMPLEMENT_EXCEPTION(NoThreadAvailableException, RuntimeException, "No thread available")
LYR_IMPLEMENT_EXCEPTION(PropertyNotSupportedException, RuntimeException, "Property not supported")
LYR_IMPLEMENT_EXCEPTION(PoolOverflowException, RuntimeException, "Pool overflow")
LYR_IMPLEMENT_EXCEPTION(NoPermissionException, RuntimeException, "No permission")
LYR_IMPLEMENT_EXCEPTION(OutOfMemoryException, RuntimeException, "Out of memory")
LYR_IMPLEMENT_EXCEPTION(DataException, RuntimeException, "Data error")
LYR_IMPLEMENT_EXCEPTION(InterruptedException, RuntimeException, "Interrupted")
LYR_IMPLEMENT_EXCEPTION(IndexOutOfBoundsException, RuntimeException, "Index out of bounds")
LYR_IMPLEMENT_EXCEPTION(UnsupportedOperationException, RuntimeException, "Unsupported operation")
LYR_IMPLEMENT_EXCEPTION(EmptyStackException, RuntimeException, "Empty stack")
LYR_IMPLEMENT_EXCEPTION(StackOverflowException, RuntimeException, "Stack overflow")
LYR_IMPLEMENT_EXCEPTION(ArithmeticException, RuntimeException, "Arithmetic error")
LYR_IMPLEMENT_EXCEPTION(DataFormatException, DataException, "Bad data format")
LYR_IMPLEMENT_EXCEPTION(SyntaxException, DataException, "Syntax error")
LYR_IMPLEMENT_EXCEPTION(CircularReferenceException, DataException, "Circular reference")
LYR_IMPLEMENT_EXCEPTION(PathSyntaxException, SyntaxException, "Bad path syntax")
LYR_IMPLEMENT_EXCEPTION(IOException, RuntimeException, "I/O error")
LYR_IMPLEMENT_EXCEPTION(ProtocolException, IOException, "Protocol error")
LYR_IMPLEMENT_EXCEPTION(FileException, IOException, "File access error")
LYR_IMPLEMENT_EXCEPTION(FileExistsException, FileException, "File exists")
LYR_IMPLEMENT_EXCEPTION(FileNotFoundException, FileException, "File not found")
LYR_IMPLEMENT_EXCEPTION(PathNotFoundException, FileException, "Path not found")
LYR_IMPLEMENT_EXCEPTION(FileReadOnlyException, FileException, "File is read-only")
LYR_IMPLEMENT_EXCEPTION(FileAccessDeniedException, FileException, "Access to file denied")
LYR_IMPLEMENT_EXCEPTION(CreateFileException, FileException, "Cannot create file")
LYR_IMPLEMENT_EXCEPTION(OpenFileException, FileException, "Cannot open file")
LYR_IMPLEMENT_EXCEPTION(WriteFileException, FileException, "Cannot write file")
LYR_IMPLEMENT_EXCEPTION(ReadFileException, FileException, "Cannot read file")
LYR_IMPLEMENT_EXCEPTION(DirectoryNotEmptyException, FileException, "Directory not empty")
LYR_IMPLEMENT_EXCEPTION(UnknownURISchemeException, RuntimeException, "Unknown URI scheme")
LYR_IMPLEMENT_EXCEPTION(TooManyURIRedirectsException, RuntimeException, "Too many URI redirects")
LYR_IMPLEMENT_EXCEPTION(URISyntaxException, SyntaxException, "Bad URI syntax")
LYR_IMPLEMENT_EXCEPTION(ApplicationException, Exception, "Application exception")
LYR_IMPLEMENT_EXCEPTION(BadCastException, RuntimeException, "Bad cast exception")

} // namespace LYR
