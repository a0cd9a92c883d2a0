// The dispatch object around a Qt object, with its connection point for events.
#include "server/comobject_p.h"

#include <QCoreApplication>
#include <QMetaMethod>
#include <QMetaProperty>

#include <algorithm>
#include <cstring>
#include <exception>

namespace axserver {

namespace {

// Events being delivered to hosts on this thread.
thread_local int t_eventsRunning = 0;

// Answered by this process's dispatch objects only: the object behind them.
const GUID kIidServerObject = {0x5A7E0C31, 0x94D2, 0x4B1E, {0x8C, 0x3F, 0x27, 0x61, 0xA0, 0x9B, 0x4E, 0x12}};

// Clears the structure before filling it, so fields not set here read as zero. By COM convention
// the strings then belong to the host, which frees them. Hosts that want no details pass null.
void fillException(EXCEPINFO* info, const QString& source, const QString& description)
{
    if (!info)
        return;
    std::memset(info, 0, sizeof *info);
    info->bstrSource = toBstr(source);
    info->bstrDescription = toBstr(description);
    info->scode = DISP_E_EXCEPTION;
}

} // namespace

// Receives every signal of the object through one meta-call entry.
class SignalRelay final : public QObject
{
public:
    explicit SignalRelay(ComObject* owner) : m_owner(owner) {}
    // The constructor of ComObject connects event i to method number base + i, just past QObject's
    // own methods, so the relay needs no declared slots. With a base of 5, id 7 is event 2.
    // Returning -1 tells Qt that the call has been handled.
    int qt_metacall(QMetaObject::Call call, int id, void** argv) override
    {
        const int base = QObject::staticMetaObject.methodCount();
        if (call == QMetaObject::InvokeMetaMethod && id >= base) {
            m_owner->deliver(id - base, argv);
            return -1;
        }
        return QObject::qt_metacall(call, id, argv);
    }

private:
    ComObject* m_owner;
};

// The single connection point of a ComObject, holding the sinks that hosts have registered.
// References are counted on the owner, so a host that holds just the point keeps the whole object
// alive, and the owner's destructor deletes the point.
class EventPoint final : public IConnectionPoint
{
public:
    explicit EventPoint(ComObject* owner) : m_owner(owner) {}

    HRESULT WINAPI QueryInterface(REFIID riid, void** ppv) override
    {
        if (!ppv)
            return E_POINTER;
        if (riid == IID_IUnknown || riid == IID_IConnectionPoint) {
            *ppv = static_cast<IConnectionPoint*>(this);
            AddRef();
            return S_OK;
        }
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    ULONG WINAPI AddRef() override { return m_owner->AddRef(); }
    ULONG WINAPI Release() override { return m_owner->Release(); }

    HRESULT WINAPI GetConnectionInterface(IID* pIID) override
    {
        if (!pIID)
            return E_POINTER;
        *pIID = guidOf(m_owner->model().eventsId);
        return S_OK;
    }
    HRESULT WINAPI GetConnectionPointContainer(IConnectionPointContainer** ppCPC) override
    {
        if (!ppCPC)
            return E_POINTER;
        *ppCPC = m_owner;
        m_owner->AddRef();
        return S_OK;
    }
    HRESULT WINAPI Advise(IUnknown* sink, DWORD* cookie) override
    {
        if (!sink || !cookie)
            return E_POINTER;
        if (const HRESULT hr = m_owner->callable(); FAILED(hr))
            return hr;
        // The sink is asked for the event interface first, then for plain IDispatch. The reference
        // obtained from QueryInterface is the one m_sinks keeps until Unadvise or releaseAll.
        IDispatch* dispatch = nullptr;
        if (FAILED(sink->QueryInterface(guidOf(m_owner->model().eventsId), reinterpret_cast<void**>(&dispatch))) &&
            FAILED(sink->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&dispatch))))
            return CONNECT_E_CANNOTCONNECT;
        // A failing push_back must not throw into the host or leak the sink. The counter moves on
        // only after success, so a failed call uses up no cookie; the first one given out is 1.
        try {
            m_sinks.push_back({m_nextCookie + 1, dispatch});
        } catch (...) {
            dispatch->Release();
            return E_OUTOFMEMORY;
        }
        *cookie = ++m_nextCookie;
        return S_OK;
    }
    HRESULT WINAPI Unadvise(DWORD cookie) override
    {
        // Allowed on a dead object, so that hosts can still disconnect after the Qt object is
        // gone.
        if (const HRESULT hr = m_owner->callable(true); FAILED(hr))
            return hr;
        auto it = std::find_if(m_sinks.begin(), m_sinks.end(), [cookie](const Sink& s) { return s.cookie == cookie; });
        if (it == m_sinks.end())
            return CONNECT_E_NOCONNECTION;
        // The entry leaves the list before the release, because Release can run host code that
        // calls back into this point and changes the vector.
        IDispatch* sink = it->sink;
        m_sinks.erase(it);
        sink->Release();
        return S_OK;
    }
    HRESULT WINAPI EnumConnections(IEnumConnections**) override { return E_NOTIMPL; }

    struct Sink {
        DWORD cookie;
        IDispatch* sink;
    };
    // Taken with a reference each: a sink may unadvise while it is being called.
    std::vector<Sink> sinks() const
    {
        // The caller takes over these references; deliver gives each back after calling its sink.
        for (const Sink& s : m_sinks)
            s.sink->AddRef();
        return m_sinks;
    }
    void releaseAll()
    {
        // Emptied before the releases, so a sink that calls back meanwhile finds no entries and
        // the loop runs over a list nobody changes.
        std::vector<Sink> sinks;
        sinks.swap(m_sinks);
        for (const Sink& s : sinks)
            s.sink->Release();
    }

private:
    ComObject* m_owner;
    std::vector<Sink> m_sinks;
    DWORD m_nextCookie = 0;
};

GUID guidOf(const QUuid& u)
{
    // QUuid splits the value into the same fields as GUID, so no byte order changes.
    GUID g{};
    g.Data1 = u.data1;
    g.Data2 = u.data2;
    g.Data3 = u.data3;
    std::memcpy(g.Data4, u.data4, 8);
    return g;
}

QUuid uuidOf(const GUID& g)
{
    return QUuid(g.Data1, g.Data2, g.Data3, g.Data4[0], g.Data4[1], g.Data4[2], g.Data4[3], g.Data4[4], g.Data4[5],
                 g.Data4[6], g.Data4[7]);
}

// Binds the wrapper to the thread that creates it, which callable checks later, and counts it
// among the factory's live objects until the destructor runs. Signals are connected only when the
// class has an events id.
ComObject::ComObject(QAxFactory& factory, std::shared_ptr<const ClassModel> model, QObject* object, bool owns)
    : m_factory(factory), m_model(std::move(model)), m_object(object), m_owns(owns),
      m_thread(std::this_thread::get_id())
{
    ++m_factory.d_func()->liveObjects;
    m_relay = new SignalRelay(this);
    if (!m_model->eventsId.isNull()) {
        m_point = new EventPoint(this);
        const int base = QObject::staticMetaObject.methodCount();
        // A direct connection runs deliver inside the emit, so argv points at the emitter's own
        // arguments and values written by sinks can go back to it.
        for (int i = 0; i < m_model->events.size(); ++i)
            QMetaObject::connect(object, m_model->events[i].signalIndex, m_relay, base + i, Qt::DirectConnection);
    }
}

ComObject::~ComObject()
{
    // Sinks go first, so the object's own destruction reaches nobody.
    delete m_relay;
    if (m_point) {
        m_point->releaseAll();
        delete m_point;
    }
    // An object with a parent is left for that parent to delete. The QPointer is null if the
    // object has already gone, which prevents a second delete.
    if (m_owns && m_object && !m_object->parent())
        delete m_object.data();
    --m_factory.d_func()->liveObjects;
}

// Guards the entry points. The thread is checked first, so a wrong thread is reported even when
// the object is dead. With allowDead, calls that work from the model or the connection point alone
// still succeed after the Qt object has been destroyed.
HRESULT ComObject::callable(bool allowDead) const
{
    if (std::this_thread::get_id() != m_thread)
        return RPC_E_WRONG_THREAD;
    if (!allowDead && !m_object)
        return RPC_E_DISCONNECTED;
    return S_OK;
}

// Takes a reference only while another still exists. A plain AddRef could raise the count from 0
// after the last Release had already queued the deletion. A failed exchange reloads count, so the
// loop retries with the current value and gives up at 0.
bool ComObject::tryAddRef()
{
    ULONG count = m_refs.load();
    while (count != 0)
        if (m_refs.compare_exchange_weak(count, count + 1))
            return true;
    return false;
}

HRESULT WINAPI ComObject::QueryInterface(REFIID riid, void** ppv)
{
    if (!ppv)
        return E_POINTER;
    *ppv = nullptr;
    // IUnknown is answered through the IDispatch base like the other dispatch ids, since COM
    // identifies an object by comparing its IUnknown pointers.
    if (riid == IID_IUnknown || riid == IID_IDispatch || riid == guidOf(m_model->interfaceId))
        *ppv = static_cast<IDispatch*>(this);
    else if (riid == IID_IConnectionPointContainer && m_point)
        *ppv = static_cast<IConnectionPointContainer*>(this);
    else if (riid == kIidServerObject)
        *ppv = static_cast<IDispatch*>(this);
    if (!*ppv)
        return E_NOINTERFACE;
    AddRef();
    return S_OK;
}

ULONG WINAPI ComObject::AddRef() { return ++m_refs; }

// At zero, the wrapper first leaves the factory's map, so it can no longer be found there, and is
// then deleted at once or through the event loop of its object.
ULONG WINAPI ComObject::Release()
{
    const ULONG left = --m_refs;
    if (left != 0)
        return left;
    auto* d = m_factory.d_func();
    {
        std::lock_guard<std::mutex> lock(d->wrappersLock);
        auto it = d->wrappers.find(m_key);
        // Removes the entry only if it still leads here, so that another wrapper stored under the
        // same key stays.
        if (it != d->wrappers.end() && it.value() == this)
            d->wrappers.erase(it);
    }
    // Without a Qt object there is no event loop to queue on, so the wrapper is deleted directly.
    // Otherwise an immediate delete needs the owning thread with no event being delivered on it.
    if (!m_object || (std::this_thread::get_id() == m_thread && t_eventsRunning == 0)) {
        delete this;
    } else {
        // The object and its connections belong to their thread: end there. Released by a host
        // inside one of our events, the emitter is still on the stack and would go on with a
        // freed object: end once it has returned.
        QMetaObject::invokeMethod(
            m_object.data(), [this] { delete this; }, Qt::QueuedConnection);
    }
    return 0;
}

// Reports zero, in line with GetTypeInfo, so hosts have to look members up by name.
HRESULT WINAPI ComObject::GetTypeInfoCount(UINT* pctinfo)
{
    if (!pctinfo)
        return E_POINTER;
    if (const HRESULT hr = callable(true); FAILED(hr))
        return hr;
    *pctinfo = 0;
    return S_OK;
}

HRESULT WINAPI ComObject::GetTypeInfo(UINT, LCID, ITypeInfo** ppTInfo)
{
    if (ppTInfo)
        *ppTInfo = nullptr;
    if (const HRESULT hr = callable(true); FAILED(hr))
        return hr;
    return E_NOTIMPL;
}

HRESULT WINAPI ComObject::GetIDsOfNames(REFIID riid, LPOLESTR* names, UINT count, LCID, DISPID* ids)
{
    if (const HRESULT hr = callable(true); FAILED(hr))
        return hr;
    if (riid != IID_NULL)
        return DISP_E_UNKNOWNINTERFACE;
    if (!names || !ids || count == 0)
        return E_INVALIDARG;
    // The lookup allocates strings, and a C++ exception must not cross the COM boundary.
    try {
        return lookUpNames(names, count, ids);
    } catch (...) {
        return E_OUTOFMEMORY;
    }
}

// The first name is the member, the others are parameters of it. For a slot with id 3 whose first
// parameter is fileName, {"open", "filename"} gives {3, 0}. The loop goes on after an unknown
// name, marking it DISPID_UNKNOWN, so the host sees which ones failed.
HRESULT ComObject::lookUpNames(LPOLESTR* names, UINT count, DISPID* ids) const
{
    HRESULT result = S_OK;
    const Member* member = nullptr;
    for (UINT i = 0; i < count; ++i) {
        ids[i] = DISPID_UNKNOWN;
        const QString name =
            names[i] ? QString::fromUtf16(reinterpret_cast<const ushort*>(names[i])).toLower() : QString();
        if (i == 0) {
            auto it = m_model->byName.find(name);
            if (it != m_model->byName.end()) {
                member = &m_model->members[it.value()];
                ids[0] = member->id;
            }
        } else if (member && !member->isProperty) {
            // The first form is the full one; the shorter forms are appended after it and lack the
            // trailing parameters.
            const auto& paramNames = member->forms.first().paramNames;
            for (int p = 0; p < paramNames.size(); ++p)
                if (QString::fromLatin1(paramNames[p]).toLower() == name)
                    ids[i] = p;
        }
        if (ids[i] == DISPID_UNKNOWN)
            result = DISP_E_UNKNOWNNAME;
    }
    return result;
}

HRESULT WINAPI ComObject::Invoke(DISPID id, REFIID riid, LCID, WORD flags, DISPPARAMS* params, VARIANT* result,
                                 EXCEPINFO* excepInfo, UINT* argErr)
{
    if (const HRESULT hr = callable(); FAILED(hr))
        return hr;
    if (riid != IID_NULL)
        return DISP_E_UNKNOWNINTERFACE;
    // A null params is read as an empty argument list, which spares the code below a test.
    DISPPARAMS none{nullptr, nullptr, 0, 0};
    if (!params)
        params = &none;
    // Counts must be backed by arrays, and named arguments are part of cArgs, so there cannot be
    // more of them than arguments in total.
    if ((params->cArgs && !params->rgvarg) || (params->cNamedArgs && !params->rgdispidNamedArgs) ||
        params->cNamedArgs > params->cArgs)
        return E_INVALIDARG;
    const Member* member = m_model->member(id);
    if (!member)
        return DISP_E_MEMBERNOTFOUND;
    // Set before anything can fail, so the host finds VT_EMPTY there and not leftover bytes.
    if (result)
        VariantInit(result);
    // Conversions and the Qt members may throw. The exception is turned into EXCEPINFO and
    // DISP_E_EXCEPTION so that it does not unwind through the host.
    try {
        return member->isProperty ? invokeProperty(*member, flags, *params, result, argErr)
                                  : invokeMethod(*member, flags, *params, result, argErr);
    } catch (const std::exception& e) {
        fillException(excepInfo, m_model->comName, QString::fromLocal8Bit(e.what()));
    } catch (...) {
        fillException(excepInfo, m_model->comName, QStringLiteral("unknown exception"));
    }
    return DISP_E_EXCEPTION;
}

// Put flags are looked at first, so a call that carries both put and get flags is a write. The
// value is converted to the property's type before the setter runs.
HRESULT ComObject::invokeProperty(const Member& member, WORD flags, const DISPPARAMS& params, VARIANT* result,
                                  UINT* argErr)
{
    const QMetaProperty property = m_model->metaObject->property(member.propertyIndex);
    if (flags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF)) {
        if (!member.writable)
            return DISP_E_MEMBERNOTFOUND;
        if (params.cArgs != 1)
            return DISP_E_BADPARAMCOUNT;
        // By COM convention the new value is the one argument and is named DISPID_PROPERTYPUT.
        if (params.cNamedArgs != 1 || params.rgdispidNamedArgs[0] != DISPID_PROPERTYPUT)
            return DISP_E_PARAMNOTFOUND;
        QVariant value;
        const HRESULT hr = fromVariant(m_factory, params.rgvarg[0], member.type, &value);
        if (FAILED(hr)) {
            if (argErr)
                *argErr = 0;
            return hr;
        }
        return property.write(m_object.data(), value) ? S_OK : DISP_E_TYPEMISMATCH;
    }
    // A read may also arrive as a method call, since a host without type information cannot always
    // tell the two apart.
    if (!(flags & (DISPATCH_PROPERTYGET | DISPATCH_METHOD)))
        return DISP_E_MEMBERNOTFOUND;
    if (params.cArgs != 0)
        return DISP_E_BADPARAMCOUNT;
    // With nowhere to put the value, the getter is not run at all.
    if (!result)
        return S_OK;
    return toVariant(m_factory, property.read(m_object.data()), member.type, result, false);
}

// Picks the form by argument count, converts the arguments into Qt storage, calls the method
// through Qt's meta-call and then copies [out] values back. Conversion is finished before the
// call, so a bad argument means that the method does not run.
HRESULT ComObject::invokeMethod(const Member& member, WORD flags, const DISPPARAMS& params, VARIANT* result,
                                UINT* argErr)
{
    // A method that returns a value may also be called as a property read; for a void one that
    // flag alone is refused.
    if (!(flags & DISPATCH_METHOD) && !((flags & DISPATCH_PROPERTYGET) && member.type.kind != TypeInfo::Void))
        return DISP_E_MEMBERNOTFOUND;
    if (params.cNamedArgs)
        return DISP_E_NONAMEDARGS;
    const MethodForm* form = nullptr;
    // The forms of a member differ in length, as each shorter one leaves out default arguments, so
    // the count alone decides.
    for (const MethodForm& f : member.forms)
        if (f.params.size() == static_cast<int>(params.cArgs))
            form = &f;
    if (!form)
        return DISP_E_BADPARAMCOUNT;

    const UINT argc = params.cArgs;
    std::vector<std::unique_ptr<ArgValue>> values;
    values.reserve(argc);
    for (UINT i = 0; i < argc; ++i) {
        const TypeInfo& type = form->params[static_cast<int>(i)];
        // COM passes arguments last to first: of three, parameter 0 is in rgvarg[2]. argErr
        // reports this reversed index, not the parameter's position.
        VARIANT& arg = params.rgvarg[argc - 1 - i];
        // An [out] argument must be a reference the result can be written to.
        if (type.byRef && (!(arg.vt & VT_BYREF) || !arg.byref)) {
            if (argErr)
                *argErr = argc - 1 - i;
            return DISP_E_TYPEMISMATCH;
        }
        // The holders own the storage that argv will point to, so they have to live through the
        // call and the write-back.
        auto holder = std::make_unique<ArgValue>(type);
        // An [out] VARIANT that holds nothing yet starts the argument at its default.
        const bool emptyOut = type.byRef && arg.vt == (VT_BYREF | VT_VARIANT) && arg.pvarVal->vt == VT_EMPTY;
        if (!emptyOut) {
            QVariant value;
            const HRESULT hr = fromVariant(m_factory, arg, type, &value);
            if (FAILED(hr)) {
                if (argErr)
                    *argErr = argc - 1 - i;
                return hr;
            }
            holder->set(value);
        }
        values.push_back(std::move(holder));
    }
    ArgValue ret(member.type);
    std::vector<void*> argv(argc + 1);
    // Qt's convention puts the return value in argv[0] and the parameters from argv[1] on.
    argv[0] = ret.pointer();
    for (UINT i = 0; i < argc; ++i)
        argv[i + 1] = values[i]->pointer();

    QPointer<QObject> guard = m_object;
    QMetaObject::metacall(m_object.data(), QMetaObject::InvokeMetaMethod, form->index, argv.data());

    // Written back after the method has run. If one reference cannot be written, those before it
    // keep their new values and the return value is not passed on.
    for (UINT i = 0; i < argc; ++i) {
        const TypeInfo& type = form->params[static_cast<int>(i)];
        if (!type.byRef)
            continue;
        const HRESULT hr = writeByRef(m_factory, params.rgvarg[argc - 1 - i], type, values[i]->get());
        if (FAILED(hr)) {
            if (argErr)
                *argErr = argc - 1 - i;
            return hr;
        }
    }
    if (!result || member.type.kind == TypeInfo::Void)
        return S_OK;
    // An object handed out in a QVariant without a parent is the host's from now on.
    return toVariant(m_factory, ret.get(), member.type, result, true);
}

// Runs inside the emit, once per signal. For each sink the arguments are converted to VARIANTs,
// passed to Invoke, and read back where the signal takes references. eventIndex is the zero-based
// position in the model, whereas the host is told event.id, one higher.
void ComObject::deliver(int eventIndex, void** argv)
{
    if (!m_point || eventIndex < 0 || eventIndex >= m_model->events.size())
        return;
    const Event& event = m_model->events[eventIndex];
    // Keep this wrapper alive while the sinks run: one may release the last host reference.
    // A wrapper whose last reference went while an event ran ends later: nothing more to tell.
    if (!tryAddRef())
        return;
    // A snapshot, so sinks may connect or disconnect during the loop. One added meanwhile does not
    // get this event, and one removed is still called.
    const auto sinks = m_point->sinks();
    if (sinks.empty()) {
        Release();
        return;
    }
    // While this is not zero, Release on this thread queues the deletion.
    ++t_eventsRunning;
    const int argc = event.params.size();
    for (const auto& s : sinks) {
        // Rebuilt from argv for every sink, so a later sink sees what an earlier one wrote back.
        // Entries start zeroed, which is VT_EMPTY, so the clearing loop below can also run after a
        // conversion that stopped early.
        std::vector<VARIANT> values(static_cast<std::size_t>(argc));
        std::vector<VARIANT> args(static_cast<std::size_t>(argc));
        bool ok = true;
        for (int i = 0; i < argc && ok; ++i) {
            const TypeInfo& type = event.params[i];
            // The value itself is converted without the reference flag; the reference is built by
            // hand below.
            TypeInfo plain = type;
            plain.byRef = false;
            ok = SUCCEEDED(toVariant(m_factory, readQt(argv[i + 1], type), plain, &values[std::size_t(i)], false));
            // Reversed for COM: of two parameters, parameter 0 goes to args[1].
            VARIANT& arg = args[std::size_t(argc - 1 - i)];
            if (!type.byRef) {
                // A bitwise alias that owns nothing: values is cleared afterwards and args is not,
                // so a string is freed once.
                arg = values[std::size_t(i)];
            } else {
                VariantInit(&arg);
                // An int reference becomes VT_BYREF with the value's own type and points into
                // values, so what the sink writes lands where the read-back looks.
                arg.vt = VT_BYREF | values[std::size_t(i)].vt;
                arg.byref = &values[std::size_t(i)].lVal;
            }
        }
        if (ok) {
            DISPPARAMS params{args.data(), nullptr, static_cast<UINT>(argc), 0};
            // A host's sink is not ours to trust: nothing it throws may unwind through Qt.
            try {
                // The sink's result code is ignored, so a sink that fails does not keep the event
                // from the others.
                s.sink->Invoke(event.id, IID_NULL, 0, DISPATCH_METHOD, &params, nullptr, nullptr, nullptr);
            } catch (...) {
            }
            // What the sink wrote through a reference goes back to the emitter.
            for (int i = 0; i < argc; ++i) {
                const TypeInfo& type = event.params[i];
                if (!type.byRef)
                    continue;
                TypeInfo plain = type;
                plain.byRef = false;
                QVariant value;
                // A value that does not convert back leaves the emitter's argument as it was.
                if (SUCCEEDED(fromVariant(m_factory, values[std::size_t(i)], plain, &value)))
                    writeQt(argv[i + 1], type, value);
            }
        }
        // Frees what is there now, including a string that a sink put in through a reference.
        for (VARIANT& v : values)
            VariantClear(&v);
        s.sink->Release();
    }
    // Must come before the counter drops: if this is the last reference, the count of running
    // events is still above zero and the deletion is queued instead of happening under the
    // emitter.
    Release();
    --t_eventsRunning;
}

HRESULT WINAPI ComObject::EnumConnectionPoints(IEnumConnectionPoints** ppEnum)
{
    if (ppEnum)
        *ppEnum = nullptr;
    return E_NOTIMPL;
}

HRESULT WINAPI ComObject::FindConnectionPoint(REFIID riid, IConnectionPoint** ppCP)
{
    if (!ppCP)
        return E_POINTER;
    *ppCP = nullptr;
    if (const HRESULT hr = callable(true); FAILED(hr))
        return hr;
    if (!m_point || riid != guidOf(m_model->eventsId))
        return CONNECT_E_NOCONNECTION;
    *ppCP = m_point;
    // The point counts its references on this object, so this is the reference the host receives
    // with it.
    AddRef();
    return S_OK;
}

// Finds the Qt object behind an interface pointer. Objects that are not wrappers of this kind do
// not know the private id and give null, as does a wrapper whose Qt object is gone.
QObject* ComObject::fromUnknown(IUnknown* unknown)
{
    if (!unknown)
        return nullptr;
    void* p = nullptr;
    if (FAILED(unknown->QueryInterface(kIidServerObject, &p)) || !p)
        return nullptr;
    // QueryInterface stored an IDispatch pointer in p, so the cast has to go back through
    // IDispatch to reach the right address.
    auto* self = static_cast<ComObject*>(static_cast<IDispatch*>(p));
    QObject* object = self->m_object.data();
    // The returned pointer carries no reference; the caller's own reference on the wrapper is what
    // still counts.
    self->Release();
    return object;
}

} // namespace axserver
