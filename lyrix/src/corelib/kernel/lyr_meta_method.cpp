/*
 * Describes methods and enumerations at run time and lets a method be called through its
 * description. A MetaMethod is a handle on a data block shared between copies; setters go through
 * Detach, which clones a shared block first. Invoke, in the header, packs the arguments for
 * InvokeWith, which calls the storage directly or wraps it in a MetaCallEvent for the object's
 * thread. That event's Perform makes the call, and its destructor wakes a waiting caller. MetaEnum
 * translates between keys and values over a sorted map.
 */
#include "corelib/kernel/lyr_meta_method.h"

#include "corelib/kernel/lyr_metaobject.h"
#include "corelib/kernel/lyr_object.h"
#include "corelib/lyr_global.h"
#include "corelib/thread/lyr_semaphore.h"
#include "corelib/thread/lyr_thread.h"
#include "viewer/lyr_base_application.h"

#include <cstring>

namespace LYR {

namespace detail {

struct MetaMethodData {
    String m_typeName;
    String m_signature;
    std::list<String> m_parameterNames;
    MetaMethod::AccessType m_access = MetaMethod::Private;
    MetaMethod::MethodType m_type = MetaMethod::Method;
    MetaMethod::Attributes m_attributes = MetaMethod::NoAttributes;
    const MetaObject* m_metaObject = nullptr;
    String m_tag;
    std::shared_ptr<const AbsStorage> m_storage;
    int m_version = 0;
};

} // namespace detail

namespace {

// One block serves every default-constructed method. The static keeps a reference of its own, so
// Detach sees a count above 1 and a setter never writes into the shared block.
const std::shared_ptr<detail::MetaMethodData>& lyr_EmptyMethod()
{
    static const auto empty = std::make_shared<detail::MetaMethodData>();
    return empty;
}

} // namespace

// ---------------------------------------------------------------------------------------
// MetaMethod

MetaMethod::MetaMethod() : m_d(lyr_EmptyMethod()) {}

MetaMethod::MetaMethod(const String& typeName, const String& signature, std::list<String> parameterNames,
                       AccessType access, MethodType type, Attributes attributes, const MetaObject* metaObject)
    : m_d(std::make_shared<detail::MetaMethodData>())
{
    m_d->m_typeName = typeName;
    m_d->m_signature = signature;
    m_d->m_parameterNames = std::move(parameterNames);
    m_d->m_access = access;
    m_d->m_type = type;
    m_d->m_attributes = attributes;
    m_d->m_metaObject = metaObject;
}

MetaMethod::MetaMethod(const MetaMethod& other) = default;

MetaMethod& MetaMethod::operator=(const MetaMethod& other) = default;

MetaMethod::~MetaMethod() = default;

// Every setter must write through the reference returned here. With two copies the count is 2, so
// the writer gets its own block and the other copy keeps its old values; the storage object stays
// shared.
detail::MetaMethodData& MetaMethod::Detach()
{
    if (m_d.use_count() > 1)
        m_d = std::make_shared<detail::MetaMethodData>(*m_d);
    return *m_d;
}

String MetaMethod::MethodSignature() const
{
    return m_d->m_signature;
}

const String& MetaMethod::lyr_Signature() const
{
    return m_d->m_signature;
}

String MetaMethod::GetName() const
{
    // In "Destroyed(Object*)" the "(" is at 9, so the first 9 characters are the name; a text
    // without "(" is returned whole.
    const unsigned open = m_d->m_signature.Find('(');
    return open == String::NPOS ? m_d->m_signature : m_d->m_signature.Substring(0, open);
}

const char* MetaMethod::GetTypeName() const
{
    return m_d->m_typeName.c_str();
}

std::list<String> MetaMethod::GetParameterNames() const
{
    return m_d->m_parameterNames;
}

int MetaMethod::GetParameterCount() const
{
    return static_cast<int>(m_d->m_parameterNames.size());
}

std::list<String> MetaMethod::GetParameterTypes() const
{
    std::list<String> types;
    const char* text = m_d->m_signature.c_str();
    const char* open = std::strchr(text, '(');
    if (!open)
        return types;
    String current;
    // Commas split only at depth 0. In "f(Map<int,String>,int)" the "<" raises depth to 1, so the
    // first comma stays in the text; the second one splits, giving "Map<int,String>" and "int".
    // The final ")" takes depth to -1 and lands on the last text. For "f()" only ")" is collected,
    // and nothing is left after the cut.
    int depth = 0;
    for (const char* p = open + 1; *p; ++p) {
        const char c = *p;
        if (c == '(' || c == '<' || c == '[')
            ++depth;
        else if (c == ')' || c == '>' || c == ']')
            --depth;
        if (c == ',' && depth == 0) {
            types.push_back(current);
            current.Clear();
        } else {
            current.Append(c);
        }
    }
    // The last text still carries the closing ")".
    if (!current.IsEmpty())
        current.Resize(current.Length() - 1);
    if (!current.IsEmpty())
        types.push_back(current);
    return types;
}

int MetaMethod::GetParameterType(int) const
{
    lyr_Assert("0", __FILE__, __LINE__);
}

MetaMethod::AccessType MetaMethod::GetAccessType() const
{
    return m_d->m_access;
}

MetaMethod::MethodType MetaMethod::GetMethodType() const
{
    return m_d->m_type;
}

MetaMethod::Attributes MetaMethod::GetAttributes() const
{
    return m_d->m_attributes;
}

const MetaObject* MetaMethod::GetMetaObject() const
{
    return m_d->m_metaObject;
}

int MetaMethod::GetMethodIndex() const
{
    return m_d->m_metaObject ? m_d->m_metaObject->GetIndexMethod(m_d->m_signature.c_str()) : -1;
}

int MetaMethod::GetVersionNumber() const
{
    return m_d->m_version;
}

void MetaMethod::SetVersionNumber(int version)
{
    Detach().m_version = version;
}

String MetaMethod::GetTag() const
{
    return m_d->m_tag;
}

void MetaMethod::SetTag(const String& tag)
{
    Detach().m_tag = tag;
}

const AbsStorage* MetaMethod::GetStorage() const
{
    return m_d->m_storage.get();
}

std::shared_ptr<const AbsStorage> MetaMethod::GetSharedStorage() const
{
    return m_d->m_storage;
}

void MetaMethod::SetStorage(std::shared_ptr<const AbsStorage> storage)
{
    Detach().m_storage = std::move(storage);
}

bool MetaMethod::IsCompare(const AbsStorageFunction& storage) const
{
    return m_d->m_storage && m_d->m_storage->IsSame(storage);
}

bool MetaMethod::InvokeWith(Object* object, ConnectionType type, int count, AbsStorageTuple& arguments) const
{
    const detail::MetaMethodData& d = *m_d;
    if (!object || !d.m_metaObject || !d.m_storage)
        return false;
    if (static_cast<int>(GetParameterTypes().size()) != count)
        return false;

    Thread* const objectThread = object->GetThread();
    Thread* const currentThread = Thread::GetCurrentThreadObject();
    switch (type) {
    case AutoConnection:
        // Two null threads compare equal and give a direct call. An object without a thread,
        // called from a thread that has one, becomes a queued call and is refused below.
        type = objectThread == currentThread ? DirectConnection : QueuedConnection;
        break;
    case DirectConnection:
    case QueuedConnection:
    case BlockingQueuedConnection:
        break;
    default:
        return false;
    }

    if (type == DirectConnection) {
        d.m_storage->Invoke(object, &arguments, nullptr);
        return true;
    }
    if (!objectThread) {
        Bugcheck::Warning("MetaMethod::Invoke: the object has no thread to run a posted call", __FILE__, __LINE__);
        return false;
    }
    if (type == QueuedConnection) {
        // The caller goes on before the event runs, so the event needs its own copies of the
        // arguments. True means only that the call was posted, not that it ran.
        BaseApplication::OnProcessPostEvent(object,
                                            new MetaCallEvent(d.m_storage, arguments.Duplicate(true), nullptr), 0);
        return true;
    }
    if (objectThread == currentThread) {
        Bugcheck::Warning("MetaMethod::Invoke: a blocking call to an object of the calling thread would never run",
                          __FILE__, __LINE__);
        return false;
    }
    // The event refers to our arguments; its destruction on the object's thread, after the
    // call, releases us.
    Semaphore done(0);
    // The semaphore starts at 0, so the acquire below blocks until the event's destructor releases
    // it. The event points at this local semaphore, so the function must not return earlier.
    BaseApplication::OnProcessPostEvent(object, new MetaCallEvent(d.m_storage, arguments.Duplicate(false), &done),
                                        0);
    done.acquire();
    return true;
}

// ---------------------------------------------------------------------------------------
// MetaEnum

MetaEnum::MetaEnum(const char* name, const char* scope, bool isFlag)
    : m_name(name), m_scope(scope), m_isFlag(isFlag)
{
}

const char* MetaEnum::GetKey(int index) const
{
    if (index < 0 || index >= GetKeyCount())
        return nullptr;
    // The pointer is good only while this MetaEnum lives and its keys are unchanged; copy the text
    // when the MetaEnum is a temporary.
    return std::next(m_keys.begin(), index)->first.c_str();
}

int MetaEnum::GetValue(int index) const
{
    if (index < 0 || index >= GetKeyCount())
        return -1;
    return std::next(m_keys.begin(), index)->second;
}

int MetaEnum::GetKeyToValue(const char* key) const
{
    if (!key)
        return -1;
    const auto it = m_keys.find(String(key));
    return it == m_keys.end() ? -1 : it->second;
}

int MetaEnum::GetKeysToValue(const char* keys) const
{
    if (!keys)
        return 0;
    int value = 0;
    for (const String& piece : String::Split(keys, '|')) {
        // Trim blanks and tabs only.
        unsigned begin = 0;
        unsigned end = piece.Length();
        while (begin < end && (piece[begin] == ' ' || piece[begin] == '\t'))
            ++begin;
        while (end > begin && (piece[end - 1] == ' ' || piece[end - 1] == '\t'))
            --end;
        const auto it = m_keys.find(piece.Substring(begin, end - begin));
        // An unknown key contributes -1, all bits set, which no further or can change. Keys worth
        // 1 and 4 give 5; add an unknown one and the result is -1.
        value |= it == m_keys.end() ? -1 : it->second;
    }
    return value;
}

const char* MetaEnum::GetValueToKey(int value) const
{
    for (const auto& [key, keyValue] : m_keys) {
        if (keyValue == value)
            return key.c_str();
    }
    return nullptr;
}

String MetaEnum::GetValueToKeys(int value) const
{
    String keys;
    for (const auto& [key, keyValue] : m_keys) {
        // One shared bit is enough: for value 6, keys worth 2 and 4 are listed, and so is one
        // worth 3, as 3 & 6 is 2. Keys worth 0 never appear, and value 0 gives an empty text.
        if (value == 0 || keyValue == 0 || (keyValue & value) == 0)
            continue;
        if (!keys.IsEmpty())
            keys.Append('|');
        keys.Append(key);
    }
    return keys;
}

// ---------------------------------------------------------------------------------------
// MetaCallEvent

MetaCallEvent::MetaCallEvent(std::shared_ptr<const AbsStorageFunction> slot,
                             std::unique_ptr<AbsStorageTuple> arguments, Semaphore* semaphore)
    : ProcessEvent(MetaCall), m_slot(std::move(slot)), m_arguments(std::move(arguments)), m_semaphore(semaphore)
{
}

MetaCallEvent::~MetaCallEvent()
{
    // Must come before the release: in a blocking call the arguments refer to the waiting caller's
    // values, which, like the semaphore itself, may be gone as soon as that caller wakes.
    m_arguments.reset();
    if (m_semaphore) {
        try {
            m_semaphore->release();
        } catch (...) {
            // Releasing one more cannot overflow a waiting caller's semaphore.
        }
    }
}

// Does not wake a waiting caller when the call returns; that is left to the destructor.
void MetaCallEvent::Perform(Object* receiver) const
{
    if (m_slot)
        m_slot->Call(receiver, m_arguments.get());
}

} // namespace LYR
