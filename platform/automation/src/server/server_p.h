// Internals of the automation server: the type mapping, the member model of a class and the
// dispatch object.
#pragma once

#include <axserver/qaxfactory.h>

#include <QHash>
#include <QMetaEnum>
#include <QMetaObject>
#include <QPointer>
#include <QVariant>
#include <QVector>

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

namespace axserver {

// How one Qt type crosses.
struct TypeInfo {
    enum Kind { Void, Bool, Int, UInt, Double, LongLong, ULongLong, String, StringList, ByteArray, Color, DateTime,
                Variant, Enum, Object };
    Kind kind = Void;
    bool byRef = false;
    int metaType = 0;
    const QMetaObject* objectClass = nullptr; // Object: the listed class
    QMetaEnum enumerator;                     // Enum
    QByteArray idlName;                       // its name in the IDL, without the reference
};

// A Qt value of a TypeInfo, with a pointer that a meta-call takes.
class ArgValue
{
public:
    explicit ArgValue(const TypeInfo& type);
    void set(const QVariant& value);
    [[nodiscard]] QVariant get() const;
    void* pointer();

private:
    TypeInfo m_type;
    QVariant m_holder;
    int m_int = 0;
    QObject* m_object = nullptr;
};

QVariant readQt(const void* pointer, const TypeInfo& type);
void writeQt(void* pointer, const TypeInfo& type, const QVariant& value);

// One method and its shorter forms (Qt's clones for default arguments), by parameter count.
struct MethodForm {
    int index = -1;
    QVector<TypeInfo> params;
    QList<QByteArray> paramNames;
};

struct Member {
    QString name;
    DISPID id = 0;
    bool isProperty = false;
    int propertyIndex = -1;
    bool writable = false;
    TypeInfo type; // property type or method result
    QVector<MethodForm> forms; // longest first
};

struct Event {
    QString name;
    DISPID id = 0;
    int signalIndex = -1;
    QVector<TypeInfo> params;
    QList<QByteArray> paramNames;
};

struct ClassModel {
    const QMetaObject* metaObject = nullptr;
    QString qtName;
    QString comName;
    bool creatable = false;
    bool isControl = false;
    QUuid classId, interfaceId, eventsId;
    QVector<Member> members;
    QVector<Event> events;
    QHash<QString, int> byName; // lower-case name -> members index
    QVector<QMetaEnum> enums;   // enumerations the members use
    [[nodiscard]] const Member* member(DISPID id) const
    {
        return id >= 1 && id <= members.size() ? &members[id - 1] : nullptr;
    }
};

// Builds the model of a listed class (members from the ToSuperClass class down).
ClassModel buildModel(const QAxFactory& factory, const QMetaObject* mo, bool creatable);
// The type of a parameter or result spelled `name` in class `owner`; false when it does not map.
bool resolveType(const QAxFactory& factory, const QMetaObject* owner, const QByteArray& name, TypeInfo* out);

// Conversions between VARIANT and Qt. A failed conversion answers DISP_E_TYPEMISMATCH (or
// DISP_E_OVERFLOW for a number out of range).
HRESULT fromVariant(QAxFactory& factory, const VARIANT& in, const TypeInfo& type, QVariant* out);
// transferParentless: an object inside a QVariant without a Qt parent becomes the wrapper's.
HRESULT toVariant(QAxFactory& factory, const QVariant& in, const TypeInfo& type, VARIANT* out,
                  bool transferParentless);
// Writes a Qt value into the target of a by-reference VARIANT.
HRESULT writeByRef(QAxFactory& factory, VARIANT& target, const TypeInfo& type, const QVariant& value);

QString fromBstr(BSTR s);  // null stays null; a lone surrogate becomes U+FFFD
BSTR toBstr(const QString& s);
DATE toDate(const QDateTime& dt);
bool fromDate(DATE d, QDateTime* out);

class ComObject;

} // namespace axserver

// The server behind a factory.
struct QAxFactory::Private {
    struct Entry {
        const QMetaObject* metaObject = nullptr;
        bool creatable = false;
        std::function<QObject*()> create;
    };
    QUuid typeLibId, appId;
    QVector<Entry> entries;
    mutable std::mutex modelsLock;
    mutable QHash<const QMetaObject*, std::shared_ptr<axserver::ClassModel>> models;

    std::mutex wrappersLock;
    QHash<QObject*, axserver::ComObject*> wrappers;
    std::atomic<long> liveObjects{0}; // wrappers and class objects
    std::atomic<long> locks{0};

    // The listed class an object belongs to (its own or the nearest listed base).
    [[nodiscard]] const Entry* entryFor(const QMetaObject* mo) const;
    [[nodiscard]] const Entry* entryByName(const QString& name) const;
    std::shared_ptr<axserver::ClassModel> model(const QAxFactory& owner, const QMetaObject* mo) const;
};
