// The class list, the class objects hosts create through, and the Qt application made for them.
#include "server/comobject_p.h"

#include <w32qt/queuewait.h>

#include <QApplication>

#include <atomic>
#include <cstdlib>
#include <utility>
#include <new>

namespace axserver {

namespace {

// The application made for a host that had none; its arguments must outlive it.
struct OwnedApplication {
    QApplication* app = nullptr;
    int argc = 1;
    char name[16] = "axserver";
    char platformFlag[16] = "-platform";
    char platform[16] = "offscreen";
    char* argv[4] = {name, nullptr, nullptr, nullptr};
    std::atomic<bool> exiting{false};
    // Not deleted at exit: by then Qt's own globals may be gone, and ~QApplication needs them.
    // The library is never unloaded (-z nodelete), so the application stays reachable.
};

OwnedApplication& owned()
{
    static OwnedApplication s;
    return s;
}

// Made at the first object request when the host has none; it never quits on its last window.
void ensureApplication()
{
    if (QCoreApplication::instance())
        return;
    OwnedApplication& o = owned();
    // Without a display (a host that only registers, or runs headless) Qt draws off screen.
    const char* display = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    if ((!display || !*display) && (!wayland || !*wayland) && !std::getenv("QT_QPA_PLATFORM")) {
        o.argv[1] = o.platformFlag;
        o.argv[2] = o.platform;
        o.argc = 3;
    }
    o.app = new QApplication(o.argc, o.argv);
    QApplication::setQuitOnLastWindowClosed(false);
    // Registered after Qt's globals of the application: it runs before they go, and tells a server
    // library's unload at exit from an orderly one.
    std::atexit([] { owned().exiting = true; });
    // A host without Qt runs its own loop, waiting in GetMessageW: Qt's work runs inside that wait.
    // A host with its own application runs Qt's loop and is left alone.
    w32::InstallQtQueueWait();
}

class ClassObject final : public IClassFactory
{
public:
    ClassObject(QAxFactory& factory, QString key) : m_factory(factory), m_key(std::move(key))
    {
        ++m_factory.d_func()->liveObjects;
    }
    HRESULT WINAPI QueryInterface(REFIID riid, void** ppv) override
    {
        if (!ppv)
            return E_POINTER;
        if (riid == IID_IUnknown || riid == IID_IClassFactory) {
            *ppv = static_cast<IClassFactory*>(this);
            AddRef();
            return S_OK;
        }
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    ULONG WINAPI AddRef() override { return ++m_refs; }
    ULONG WINAPI Release() override
    {
        const ULONG left = --m_refs;
        if (left == 0)
            delete this;
        return left;
    }
    HRESULT WINAPI CreateInstance(IUnknown* outer, REFIID riid, void** ppv) override
    {
        if (!ppv)
            return E_POINTER;
        *ppv = nullptr;
        if (outer)
            return CLASS_E_NOAGGREGATION;
        try {
            ensureApplication();
            QObject* object = m_factory.createObject(m_key);
            if (!object)
                return E_FAIL;
            IDispatch* dispatch = m_factory.wrap(object, true);
            if (!dispatch) {
                delete object;
                return E_FAIL;
            }
            const HRESULT hr = dispatch->QueryInterface(riid, ppv);
            dispatch->Release();
            return hr;
        } catch (const std::bad_alloc&) {
            return E_OUTOFMEMORY;
        } catch (...) {
            return E_FAIL;
        }
    }
    HRESULT WINAPI LockServer(BOOL lock) override
    {
        if (lock)
            ++m_factory.d_func()->locks;
        else if (m_factory.d_func()->locks > 0)
            --m_factory.d_func()->locks;
        return S_OK;
    }

private:
    ~ClassObject() { --m_factory.d_func()->liveObjects; }
    QAxFactory& m_factory;
    QString m_key;
    std::atomic<ULONG> m_refs{1};
};

} // namespace

static HRESULT classObject(QAxFactory& factory, REFCLSID rclsid, REFIID riid, void** ppv);

HRESULT getClassObject(QAxFactory& factory, REFCLSID rclsid, REFIID riid, void** ppv)
{
    if (!ppv)
        return E_POINTER;
    *ppv = nullptr;
    try {
        return classObject(factory, rclsid, riid, ppv);
    } catch (...) {
        return E_OUTOFMEMORY;
    }
}

static HRESULT classObject(QAxFactory& factory, REFCLSID rclsid, REFIID riid, void** ppv)
{
    const QUuid wanted = uuidOf(rclsid);
    for (const QString& key : factory.featureList()) {
        if (factory.classID(key) != wanted)
            continue;
        // The list's other classes exist only as objects other objects hand out.
        if (!factory.isCreatable(key))
            return CLASS_E_CLASSNOTAVAILABLE;
        auto* object = new (std::nothrow) ClassObject(factory, key);
        if (!object)
            return E_OUTOFMEMORY;
        const HRESULT hr = object->QueryInterface(riid, ppv);
        object->Release();
        return hr;
    }
    return CLASS_E_CLASSNOTAVAILABLE;
}

HRESULT canUnloadNow(QAxFactory& factory)
{
    return factory.d_func()->liveObjects.load() == 0 && factory.d_func()->locks.load() == 0 ? S_OK : S_FALSE;
}

} // namespace axserver

using namespace axserver;

const QAxFactory::Private::Entry* QAxFactory::Private::entryFor(const QMetaObject* mo) const
{
    for (; mo; mo = mo->superClass())
        for (const Entry& e : entries)
            if (e.metaObject == mo)
                return &e;
    return nullptr;
}

const QAxFactory::Private::Entry* QAxFactory::Private::entryByName(const QString& name) const
{
    for (const Entry& e : entries)
        if (QString::fromLatin1(e.metaObject->className()) == name)
            return &e;
    return nullptr;
}

std::shared_ptr<ClassModel> QAxFactory::Private::model(const QAxFactory& owner, const QMetaObject* mo) const
{
    std::lock_guard<std::mutex> lock(modelsLock);
    auto it = models.find(mo);
    if (it != models.end())
        return it.value();
    const Entry* entry = entryFor(mo);
    auto built = std::make_shared<ClassModel>(buildModel(owner, entry->metaObject, entry->creatable));
    models.insert(mo, built);
    return built;
}

QAxFactory::QAxFactory(const QUuid& typeLibId, const QUuid& appId) : d(std::make_unique<Private>())
{
    d->typeLibId = typeLibId;
    d->appId = appId;
}

QAxFactory::~QAxFactory() = default;

QUuid QAxFactory::typeLibID() const { return d->typeLibId; }

QUuid QAxFactory::appID() const { return d->appId; }

void QAxFactory::addClass(const QMetaObject* metaObject, bool creatable, std::function<QObject*()> create)
{
    d->entries.push_back({metaObject, creatable && create, std::move(create)});
}

QStringList QAxFactory::featureList() const
{
    QStringList names;
    for (const Private::Entry& e : d->entries)
        names << QString::fromLatin1(e.metaObject->className());
    return names;
}

const QMetaObject* QAxFactory::metaObject(const QString& key) const
{
    const Private::Entry* e = d->entryByName(key);
    return e ? e->metaObject : nullptr;
}

bool QAxFactory::isCreatable(const QString& key) const
{
    const Private::Entry* e = d->entryByName(key);
    return e && e->creatable;
}

QObject* QAxFactory::createObject(const QString& key)
{
    const Private::Entry* e = d->entryByName(key);
    return e && e->creatable ? e->create() : nullptr;
}

static QUuid classInfoId(const QMetaObject* mo, const char* name)
{
    if (!mo)
        return QUuid();
    const int index = mo->indexOfClassInfo(name);
    return index >= 0 ? QUuid(QString::fromLatin1(mo->classInfo(index).value())) : QUuid();
}

QUuid QAxFactory::classID(const QString& key) const { return classInfoId(metaObject(key), "ClassID"); }

QUuid QAxFactory::interfaceID(const QString& key) const { return classInfoId(metaObject(key), "InterfaceID"); }

QUuid QAxFactory::eventsID(const QString& key) const { return classInfoId(metaObject(key), "EventsID"); }

QString QAxFactory::comName(const QString& className)
{
    QString name = className;
    return name.remove(QStringLiteral("::"));
}

IDispatch* QAxFactory::wrap(QObject* object, bool takeOwnership)
{
    if (!object || !d->entryFor(object->metaObject()))
        return nullptr;
    {
        std::lock_guard<std::mutex> lock(d->wrappersLock);
        auto it = d->wrappers.find(object);
        // A wrapper whose object died and whose address came back is not this object's.
        if (it != d->wrappers.end() && it.value()->object() == object && it.value()->tryAddRef())
            return it.value();
    }
    auto* wrapper = new ComObject(*this, d->model(*this, object->metaObject()), object, takeOwnership);
    wrapper->setKey(object);
    std::lock_guard<std::mutex> lock(d->wrappersLock);
    d->wrappers.insert(object, wrapper);
    return wrapper;
}

QObject* QAxFactory::objectOf(IUnknown* unknown) { return ComObject::fromUnknown(unknown); }

bool QAxFactory::ownsApplication()
{
    const OwnedApplication& o = owned();
    return o.app && QCoreApplication::instance() == o.app;
}

bool QAxFactory::deleteOwnedApplication()
{
    OwnedApplication& o = owned();
    if (!o.app || QCoreApplication::instance() != o.app) {
        o.app = nullptr;
        return true;
    }
    if (o.exiting)
        return false;
    w32::RemoveQtQueueWait();
    delete std::exchange(o.app, nullptr);
    return true;
}
