#pragma once

// The meta-object of a class: its name, its base class's meta-object and its tables of
// methods, constructors, properties, enumerations and class infos, keyed by text.
//
// Indices run over the class's own entries first, in descending key order, and then over
// its base's. Methods are keyed by the normal form of their signature: the name and the
// parameter types as written, without return type, parameter names, default values or
// spaces ("uint" and "unsigned int" stay different).

#include "corelib/kernel/lyr_meta_method.h"
#include "corelib/kernel/lyr_meta_prop.h"
#include "corelib/lyr_export.h"
#include "corelib/lyr_string.h"

#include <list>
#include <map>
#include <memory>
#include <string>
#include <typeindex>
#include <vector>

namespace LYR {

namespace detail {

// The five tables of a meta-object. Lookups return copies of the values.
struct MetaTables {
    std::map<std::string, MetaClassInfo> m_classInfos;
    std::map<std::string, MetaMethod> m_constructors;
    std::map<std::string, MetaMethod> m_methods;
    std::map<std::string, MetaProperty> m_properties;
    std::map<std::string, MetaEnum> m_enums;
};

} // namespace detail

class LYR_API MetaObject
{
public:
    // What the declaration parser makes of a declaration such as
    // "void Destroyed(Object* object = nullptr)": the parameter names ("un_named_arg" for
    // an unnamed one), the return type and one form per default argument that a call may
    // leave out followed by the full form ("Destroyed()", "Destroyed(Object*)"), each
    // with single spaces between words. Empty for a text outside the grammar.
    struct Declaration {
        std::list<String> m_parameterNames;
        String m_returnType;
        std::vector<String> m_forms;
    };

    virtual ~MetaObject();

    // Precondition for the by-index operations: 0 <= index < the matching count (asserts).
    [[nodiscard]] virtual MetaClassInfo GetMetaClassInfo(unsigned int index) const = 0;
    [[nodiscard]] virtual unsigned int GetClassInfoCount() const = 0;
    [[nodiscard]] virtual const char* GetClassName() const = 0;
    // Null for the root class.
    [[nodiscard]] virtual const MetaObject* GetSuperClass() const = 0;
    [[nodiscard]] virtual int GetMethodCount() const = 0;
    [[nodiscard]] virtual MetaMethod GetMethodByIndex(int index) const = 0;
    [[nodiscard]] virtual MetaEnum GetEnumByIndex(int index) const = 0;
    [[nodiscard]] virtual int GetEnumCount() const = 0;
    [[nodiscard]] virtual MetaProperty GetPropByIndex(int index) const = 0;
    [[nodiscard]] virtual int GetPropCount() const = 0;

    // The base's counts; 0 for the root.
    [[nodiscard]] int GetMethodOffset() const;
    [[nodiscard]] int GetPropOffset() const;
    [[nodiscard]] int GetEnumOffset() const;
    [[nodiscard]] unsigned int GetClassInfoOffset() const;

    // Lookups; -1 when nothing matches. Only blanks are removed from the text.
    // A method of any type whose signature equals the text.
    [[nodiscard]] int GetIndexMethod(const char* signature) const;
    // The first signal with exactly the text's name whose parameter types begin with the
    // text's: "Destroyed" and "Destroyed()" find "Destroyed(Object*)".
    [[nodiscard]] int GetIndexSignal(const char* signature) const;
    // A slot whose signature equals the text.
    [[nodiscard]] int GetIndexSlot(const char* signature) const;
    // Exact, case-sensitive names.
    [[nodiscard]] int GetIndexProp(const char* name) const;
    [[nodiscard]] int GetIndexEnumerator(const char* name) const;
    // The first method whose storage holds the same member; an empty method if none.
    [[nodiscard]] MetaMethod GetMethodByStorage(const AbsStorage& storage) const;
    // True for this meta-object and those reached through GetSuperClass.
    [[nodiscard]] bool IsInherits(const MetaObject* other) const;

    // The declaration parser.
    [[nodiscard]] static Declaration GetSignature(const char* declaration);
    // The full form of "void " + text, with its spaces; empty when it does not parse.
    [[nodiscard]] static String NormalizeSignature(const char* text);

    // As GetMethodByStorage and its index, without copying; null and -1 if none.
    const MetaMethod* lyr_FindMethod(const AbsStorageFunction& storage, int* index = nullptr) const;
    // The method at `index` without copying; null outside the range.
    [[nodiscard]] const MetaMethod* lyr_MethodAt(int index) const;

protected:
    MetaObject() = default;
    MetaObject(const MetaObject&) = default;
    MetaObject& operator=(const MetaObject&) = default;

    // The class's own tables (set by MetaObjectImpl).
    const detail::MetaTables* m_tables = nullptr;

private:
    template <class Predicate>
    int FindMethodIndex(Predicate predicate) const;
};

class LYR_API MetaObjectImpl : public MetaObject
{
public:
    MetaObjectImpl();
    // Copies share the tables; a moved-from meta-object has empty ones of its own.
    MetaObjectImpl(const MetaObjectImpl& other);
    MetaObjectImpl(MetaObjectImpl&& other);
    MetaObjectImpl& operator=(const MetaObjectImpl& other);
    MetaObjectImpl& operator=(MetaObjectImpl&& other) noexcept;
    ~MetaObjectImpl() override;

    [[nodiscard]] MetaClassInfo GetMetaClassInfo(unsigned int index) const override;
    [[nodiscard]] unsigned int GetClassInfoCount() const override;
    [[nodiscard]] int GetMethodCount() const override;
    [[nodiscard]] MetaMethod GetMethodByIndex(int index) const override;
    [[nodiscard]] MetaEnum GetEnumByIndex(int index) const override;
    [[nodiscard]] int GetEnumCount() const override;
    [[nodiscard]] MetaProperty GetPropByIndex(int index) const override;
    [[nodiscard]] int GetPropCount() const override;

    // Registration. Every operation that takes a text does nothing for a null or empty one.
    // Enters, without storage, one method per form of the declaration; keys already
    // present stay as they are.
    void BindMethodBegin(const char* declaration, MetaMethod::AccessType access, MetaMethod::MethodType type);
    // Enters `method` under `key` unless the key is present.
    void BindMethodBegin(const char* key, const MetaMethod& method);
    // As BindMethodBegin, replacing entries; returns the keys in form order.
    std::vector<std::string> InstallMetaMethod(const char* name, MetaMethod::MethodType type,
                                               const char* declaration, MetaMethod::AccessType access);
    bool InsertMetaMethodByType(MetaMethod::MethodType type, const String& key, const MetaMethod& method);
    // The keys of the entries already registered under `name`: every form and overload of
    // a bare name, or the one normalised signature of a name with "(". Throws
    // std::logic_error when there is none.
    std::vector<std::string> InsertMetaMethodByName(const String& className, const char* name,
                                                    MetaMethod::MethodType type);
    // The constructor table for type 3, the method table for every other type.
    std::map<std::string, MetaMethod>& GetMapMethodByType(MetaMethod::MethodType type);
    std::map<std::string, MetaProperty>& GetMapProperties();
    // Each finds or creates the property and sets one part of it. `name` must outlive
    // the meta-object (registration passes literals). The results are always 0.
    int BindPropRead(const char* name, const char* typeName, std::shared_ptr<AbsReadBase> reader);
    int BindPropWrite(const char* name, std::shared_ptr<AbsWriteBase> writer);
    void InsertUpdateProp(const char* name, std::shared_ptr<AbsStorage> notify);
    int BindPropBool(const char* name, AbsReadBase* reader, MetaProperty::PropType kind);
    void BindPropInt(const char* name, int value, MetaProperty::PropType kind);
    // Enters the enumeration (without keys) under `name`, replacing one of the same name,
    // and records this meta-object for the type.
    int SetEnum(const char* name, std::type_index type, const char* scope);
    // Enters the class info unless the name is present.
    void SetClassInfo(const char* name, const char* value);

protected:
    // 1 plus the number of default arguments of the declaration.
    [[nodiscard]] static int CalcCountStorage(const char* declaration);

private:
    MetaProperty* FindOrCreateProperty(const char* name);

    std::shared_ptr<detail::MetaTables> m_d;
};

} // namespace LYR
