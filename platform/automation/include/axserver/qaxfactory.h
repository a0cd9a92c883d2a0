// The automation server: exposes Qt objects to COM hosts through their meta-objects.
//
// A server library lists its classes between QAXFACTORY_BEGIN and QAXFACTORY_END; that defines
// the five entry points DllRegisterServer, DllUnregisterServer, DllGetClassObject,
// DllCanUnloadNow and DumpIDL. Each class carries the class infos "ClassID", "InterfaceID",
// optionally "EventsID" (its signals become events) and "ToSuperClass" (members are exposed from
// that class down; without it, from QObject down). Dispatch identifiers number the properties,
// then the public slots, in declaration order from 1; events number the signals from 1. Members
// whose types the mapping lacks stay out of dispatch and of the IDL.
//
// Every call on an object must come from the thread the object lives in (RPC_E_WRONG_THREAD
// otherwise). Wrappers hold their objects by QPointer: a call after the object died answers
// RPC_E_DISCONNECTED. A wrapper deletes its object at its final release only when it was created
// for a host (CoCreateInstance) or handed out inside a QVariant without a Qt parent.
#pragma once

#include <com/ocidl.h>
#include <com/olectl.h>

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <functional>
#include <memory>
#include <type_traits>
#include <utility>

class QObject;
struct QMetaObject;

class QAxFactory
{
public:
    QAxFactory(const QUuid& typeLibId, const QUuid& appId);
    virtual ~QAxFactory();
    QAxFactory(const QAxFactory&) = delete;
    QAxFactory& operator=(const QAxFactory&) = delete;

    [[nodiscard]] QUuid typeLibID() const;
    [[nodiscard]] QUuid appID() const;

    // Adds a class in list order; a creatable class gets a class object for hosts.
    void addClass(const QMetaObject* metaObject, bool creatable, std::function<QObject*()> create);
    // A class hosts only get from other objects needs no default constructor.
    template <class T>
    void addClass(bool creatable)
    {
        std::function<QObject*()> create;
        if constexpr (std::is_default_constructible_v<T>) {
            if (creatable)
                create = [] { return static_cast<QObject*>(new T); };
        }
        addClass(&T::staticMetaObject, creatable, std::move(create));
    }

    // Qt class names, in list order.
    [[nodiscard]] QStringList featureList() const;
    [[nodiscard]] const QMetaObject* metaObject(const QString& key) const;
    [[nodiscard]] bool isCreatable(const QString& key) const;
    // A new object of a creatable class; null for others.
    virtual QObject* createObject(const QString& key);

    [[nodiscard]] QUuid classID(const QString& key) const;
    [[nodiscard]] QUuid interfaceID(const QString& key) const;
    [[nodiscard]] QUuid eventsID(const QString& key) const;
    // The COM name of a class: its name without "::" ("Ax::Editor" gives "AxEditor").
    static QString comName(const QString& className);

    // The dispatch object of a listed class's object (the live one when there is one, so one
    // object keeps one identity), with a reference for the caller; null for anything else.
    // takeOwnership: the wrapper deletes the object at its final release.
    IDispatch* wrap(QObject* object, bool takeOwnership = false);
    // The object behind a dispatch object of this process's servers; null otherwise.
    static QObject* objectOf(IUnknown* unknown);

    // Deletes the Qt application a server made at the first object request (a host's own is
    // left alone), for a server library's orderly unload. Never done at exit, when Qt's globals
    // are going: the application stays then (axserver stays loaded, -z nodelete) and the answer
    // is false; true when no application of a server is left.
    static bool deleteOwnedApplication();
    // Whether the running Qt application is the one a server made (the host has none of its own
    // and waits in GetMessageW, which then runs Qt's work).
    [[nodiscard]] static bool ownsApplication();

    struct Private;
    [[nodiscard]] Private* d_func() const { return d.get(); }

private:
    std::unique_ptr<Private> d;
};

template <class T>
class QAxClass
{
public:
    static QObject* create() { return new T; }
};

namespace axserver {

// The entry points' work; `anchor` is an address inside the server library (its path comes
// from it).
HRESULT getClassObject(QAxFactory& factory, REFCLSID rclsid, REFIID riid, void** ppv);
HRESULT canUnloadNow(QAxFactory& factory);
HRESULT registerServer(QAxFactory& factory, const void* anchor);
HRESULT unregisterServer(QAxFactory& factory, const void* anchor);
HRESULT dumpIdl(QAxFactory& factory, const void* anchor, const char* outfile, const char* version);
// The IDL text itself, for a server module named `module` ("hostlink").
QByteArray idlText(QAxFactory& factory, const QString& module, const QString& version);

} // namespace axserver

#define QAXFACTORY_BEGIN(IDTypeLib, IDApp)                                                                         \
    namespace {                                                                                                    \
    class AxServerFactory final : public QAxFactory                                                               \
    {                                                                                                              \
    public:                                                                                                        \
        AxServerFactory() : QAxFactory(QUuid(IDTypeLib), QUuid(IDApp))                                             \
        {
// A class that hosts may create.
#define QAXCLASS(Class) addClass<Class>(true);
// A class whose objects hosts only get from other objects.
#define QAXTYPE(Class) addClass<Class>(false);
#define QAXFACTORY_END()                                                                                           \
    }                                                                                                              \
    };                                                                                                             \
    QAxFactory& axServerFactory()                                                                                  \
    {                                                                                                              \
        static AxServerFactory factory;                                                                            \
        return factory;                                                                                            \
    }                                                                                                              \
    }                                                                                                              \
    extern "C" __attribute__((visibility("default"))) HRESULT WINAPI DllGetClassObject(REFCLSID c, REFIID i,     \
                                                                                        void** p)                  \
    {                                                                                                              \
        return axserver::getClassObject(axServerFactory(), c, i, p);                                               \
    }                                                                                                              \
    extern "C" __attribute__((visibility("default"))) HRESULT WINAPI DllCanUnloadNow()                            \
    {                                                                                                              \
        return axserver::canUnloadNow(axServerFactory());                                                          \
    }                                                                                                              \
    extern "C" __attribute__((visibility("default"))) HRESULT WINAPI DllRegisterServer()                          \
    {                                                                                                              \
        return axserver::registerServer(axServerFactory(), reinterpret_cast<const void*>(&axServerFactory));       \
    }                                                                                                              \
    extern "C" __attribute__((visibility("default"))) HRESULT WINAPI DllUnregisterServer()                        \
    {                                                                                                              \
        return axserver::unregisterServer(axServerFactory(), reinterpret_cast<const void*>(&axServerFactory));     \
    }                                                                                                              \
    extern "C" __attribute__((visibility("default"))) HRESULT WINAPI DumpIDL(const char* outfile,                 \
                                                                              const char* version)                 \
    {                                                                                                              \
        return axserver::dumpIdl(axServerFactory(), reinterpret_cast<const void*>(&axServerFactory), outfile,     \
                                 version);                                                                         \
    }
