/*
 * Describes one property of a class and reads or writes it on an object through accessor objects.
 * Setters such as lyr_SetReader and SetWriteMethod install the accessors, and Read and Write
 * forward to them. Copies share one data block until a setter calls Detach. The enumerator, the
 * notify signal's index and the property's own index are not stored but looked up in the
 * meta-object at each call, so without a meta-object these lookups find nothing.
 */
#include "corelib/kernel/lyr_meta_prop.h"

#include "corelib/kernel/lyr_metaobject.h"
#include "corelib/lyr_global.h"

namespace LYR {

namespace detail {

// The texts and the meta-object are held as plain pointers and must outlive every copy of the
// property. So must the four raw readers, which, unlike m_reader, are not kept alive by this
// block.
struct MetaPropertyData {
    const char* m_name = nullptr;
    const MetaObject* m_metaObject = nullptr;
    const char* m_typeName = nullptr;
    bool m_readable = false;
    bool m_writable = false;
    bool m_resettable = false;
    bool m_hasNotify = false;
    int m_version = 0;
    bool m_constant = false;
    bool m_final = false;
    std::shared_ptr<AbsReadBase> m_reader;
    AbsReadBase* m_designable = nullptr;
    AbsReadBase* m_scriptable = nullptr;
    AbsReadBase* m_stored = nullptr;
    AbsReadBase* m_user = nullptr;
    std::shared_ptr<AbsWriteBase> m_writer;
    std::shared_ptr<AbsStorage> m_notify;
};

void lyr_ThrowWrongClass()
{
    throw std::logic_error("Can not read a property in an object of the wrong class");
}

} // namespace detail

AbsReadBase::~AbsReadBase() = default;

AbsWriteBase::~AbsWriteBase() = default;

MetaProperty::MetaProperty(const char* name, const MetaObject* metaObject)
    : m_d(std::make_shared<detail::MetaPropertyData>())
{
    m_d->m_name = name;
    m_d->m_metaObject = metaObject;
}

MetaProperty::MetaProperty(const MetaProperty& other) = default;

MetaProperty& MetaProperty::operator=(const MetaProperty& other) = default;

MetaProperty::~MetaProperty() = default;

// Clones only the block: both copies go on using the same reader, writer and notify objects.
detail::MetaPropertyData& MetaProperty::Detach()
{
    if (m_d.use_count() > 1)
        m_d = std::make_shared<detail::MetaPropertyData>(*m_d);
    return *m_d;
}

const char* MetaProperty::GetName() const
{
    return m_d->m_name;
}

const char* MetaProperty::GetTypeName() const
{
    return m_d->m_typeName;
}

bool MetaProperty::IsReadable() const
{
    return m_d->m_readable;
}

bool MetaProperty::IsWritable() const
{
    return m_d->m_writable;
}

bool MetaProperty::IsResettable() const
{
    return m_d->m_resettable;
}

bool MetaProperty::HasNotifySignal() const
{
    return m_d->m_hasNotify;
}

bool MetaProperty::IsConstant() const
{
    return m_d->m_constant;
}

bool MetaProperty::IsFinal() const
{
    return m_d->m_final;
}

int MetaProperty::GetVersionNumber() const
{
    return m_d->m_version;
}

// An attribute without a reader counts as false. A reader of another type than bool throws rather
// than having its value converted.
bool MetaProperty::AskBoolReader(const AbsReadBase* reader, const Object* object) const
{
    if (!reader)
        return false;
    const auto* boolReader = dynamic_cast<const AbsRead<bool>*>(reader);
    if (!boolReader)
        throw std::logic_error("Object::property() Несоответствия типа в чтении");
    return boolReader->ReadValue(object);
}

bool MetaProperty::IsDesignable(const Object* object) const
{
    return AskBoolReader(m_d->m_designable, object);
}

bool MetaProperty::IsScriptable(const Object* object) const
{
    return AskBoolReader(m_d->m_scriptable, object);
}

bool MetaProperty::IsStored(const Object* object) const
{
    return AskBoolReader(m_d->m_stored, object);
}

bool MetaProperty::IsUser(const Object* object) const
{
    return AskBoolReader(m_d->m_user, object);
}

Variant MetaProperty::Read(const Object* object) const
{
    // The readable flag is not consulted, since lyr_SetReader sets it together with the reader;
    // the reader pointer decides.
    if (!object || !m_d->m_reader)
        return Variant();
    return m_d->m_reader->Read(object);
}

bool MetaProperty::Write(Object* object, const Variant& value) const
{
    // These refusals leave the object untouched; past this test the writer's own answer is the
    // result.
    if (!object || !m_d->m_writable || !m_d->m_writer)
        return false;
    return m_d->m_writer->Write(object, value);
}

bool MetaProperty::Reset(Object*) const
{
    // No reset accessor exists in the library, and the resettable flag is never set.
    return false;
}

int MetaProperty::GetPropertyIndex() const
{
    return m_d->m_metaObject ? m_d->m_metaObject->GetIndexProp(m_d->m_name) : -1;
}

int MetaProperty::GetNotifySignalIndex() const
{
    if (!m_d->m_hasNotify || !m_d->m_notify || !m_d->m_metaObject)
        return -1;
    int index = -1;
    m_d->m_metaObject->lyr_FindMethod(*m_d->m_notify, &index);
    return index;
}

MetaMethod MetaProperty::GetNotifySignal() const
{
    const int index = GetNotifySignalIndex();
    if (index >= 0)
        return m_d->m_metaObject->GetMethodByIndex(index);
    // A placeholder that carries the meta-object but no storage, so invoking it returns false.
    return MetaMethod(String(), String(), {}, MetaMethod::Private, MetaMethod::Method, MetaMethod::NoAttributes,
                      m_d->m_metaObject);
}

MetaEnum MetaProperty::GetEnumerator() const
{
    if (!m_d->m_typeName || !m_d->m_metaObject)
        return MetaEnum();
    // The property's type name doubles as the enumerator's name. A type with no enumerator
    // registered under its name gives an invalid MetaEnum, which makes IsEnumType and IsFlagType
    // false.
    const int index = m_d->m_metaObject->GetIndexEnumerator(m_d->m_typeName);
    return index >= 0 ? m_d->m_metaObject->GetEnumByIndex(index) : MetaEnum();
}

bool MetaProperty::IsEnumType() const
{
    return GetEnumerator().IsValid();
}

bool MetaProperty::IsFlagType() const
{
    const MetaEnum enumerator = GetEnumerator();
    return enumerator.IsValid() && enumerator.IsFlag();
}

VariantType MetaProperty::GetType() const
{
    lyr_Assert("0", __FILE__, __LINE__);
}

int MetaProperty::UserType() const
{
    lyr_Assert("0", __FILE__, __LINE__);
}

void MetaProperty::SetDesignable(AbsReadBase* reader)
{
    // Null is ignored, so an earlier reader stays and no block is cloned. The next three setters
    // keep the same rule.
    if (reader)
        Detach().m_designable = reader;
}

void MetaProperty::SetScriptable(AbsReadBase* reader)
{
    if (reader)
        Detach().m_scriptable = reader;
}

void MetaProperty::SetStored(AbsReadBase* reader)
{
    if (reader)
        Detach().m_stored = reader;
}

void MetaProperty::SetUser(AbsReadBase* reader)
{
    if (reader)
        Detach().m_user = reader;
}

void MetaProperty::SetWriteMethod(std::shared_ptr<AbsWriteBase> writer)
{
    if (!writer)
        return;
    // Accessor and flag are set together because Write demands both.
    detail::MetaPropertyData& d = Detach();
    d.m_writer = std::move(writer);
    d.m_writable = true;
}

void MetaProperty::lyr_SetReader(const char* typeName, std::shared_ptr<AbsReadBase> reader)
{
    detail::MetaPropertyData& d = Detach();
    d.m_typeName = typeName;
    d.m_reader = std::move(reader);
    d.m_readable = true;
}

void MetaProperty::lyr_SetNotify(std::shared_ptr<AbsStorage> notify)
{
    detail::MetaPropertyData& d = Detach();
    d.m_notify = std::move(notify);
    d.m_hasNotify = true;
}

void MetaProperty::lyr_SetInt(PropType kind, int value)
{
    // Detach is called inside the cases, so an unhandled kind clones nothing. For Constant and
    // Final any nonzero value means true: 2 sets the flag, 0 clears it.
    switch (kind) {
    case VersionNumber:
        Detach().m_version = value;
        break;
    case Constant:
        Detach().m_constant = value != 0;
        break;
    case Final:
        Detach().m_final = value != 0;
        break;
    default:
        break;
    }
}

// The data block keeps ownership; callers must not delete the result, which is null when no notify
// was set.
const AbsStorage* MetaProperty::lyr_GetNotify() const
{
    return m_d->m_notify.get();
}

} // namespace LYR
