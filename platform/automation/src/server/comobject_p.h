// The dispatch object around one Qt object.
#pragma once

#include "server/server_p.h"

namespace axserver {

// Lets COM hosts drive one Qt object through IDispatch and receive its signals through connection
// points. QAxFactory::wrap makes the wrapper or finds a living one again in a map keyed by the
// object's address, and takes its reference with tryAddRef under the map's lock. The object and
// the wrapper can end at different times, so the object is held through a QPointer and calls have
// to allow for it being gone.
class EventPoint;
class SignalRelay;

GUID guidOf(const QUuid& u);
QUuid uuidOf(const GUID& g);

class ComObject final : public IDispatch, public IConnectionPointContainer
{
public:
    // The count starts at 1, so whoever constructs the wrapper already holds a reference;
    // QAxFactory::wrap hands that one to its caller.
    ComObject(QAxFactory& factory, std::shared_ptr<const ClassModel> model, QObject* object, bool owns);
    ComObject(const ComObject&) = delete;
    ComObject& operator=(const ComObject&) = delete;

    HRESULT WINAPI QueryInterface(REFIID riid, void** ppv) override;
    ULONG WINAPI AddRef() override;
    ULONG WINAPI Release() override;

    HRESULT WINAPI GetTypeInfoCount(UINT* pctinfo) override;
    HRESULT WINAPI GetTypeInfo(UINT iTInfo, LCID lcid, ITypeInfo** ppTInfo) override;
    HRESULT WINAPI GetIDsOfNames(REFIID riid, LPOLESTR* rgszNames, UINT cNames, LCID lcid, DISPID* rgDispId) override;
    HRESULT WINAPI Invoke(DISPID dispIdMember, REFIID riid, LCID lcid, WORD wFlags, DISPPARAMS* pDispParams,
                          VARIANT* pVarResult, EXCEPINFO* pExcepInfo, UINT* puArgErr) override;

    HRESULT WINAPI EnumConnectionPoints(IEnumConnectionPoints** ppEnum) override;
    HRESULT WINAPI FindConnectionPoint(REFIID riid, IConnectionPoint** ppCP) override;

    [[nodiscard]] const ClassModel& model() const { return *m_model; }
    [[nodiscard]] QObject* object() const { return m_object.data(); }
    // S_OK on the object's thread while it lives.
    [[nodiscard]] HRESULT callable(bool allowDead = false) const;
    // A reference unless the count already reached zero (a final release under way).
    bool tryAddRef();
    // wrap calls this before it puts the wrapper into the map.
    void setKey(QObject* key) { m_key = key; }
    // A signal of the object, to every sink.
    void deliver(int eventIndex, void** argv);

    static QObject* fromUnknown(IUnknown* unknown);

private:
    ~ComObject();
    HRESULT lookUpNames(LPOLESTR* names, UINT count, DISPID* ids) const;
    HRESULT invokeProperty(const Member& member, WORD flags, const DISPPARAMS& params, VARIANT* result, UINT* argErr);
    HRESULT invokeMethod(const Member& member, WORD flags, const DISPPARAMS& params, VARIANT* result, UINT* argErr);

    QAxFactory& m_factory;
    std::shared_ptr<const ClassModel> m_model;
    // Turns null when the object dies. wrap compares it with the object it was given, to tell a
    // stale wrapper from a current one at the same address.
    QPointer<QObject> m_object;
    // Keeps the address after m_object has gone null, so it may only be used as a key and not
    // dereferenced.
    QObject* m_key = nullptr;
    bool m_owns;
    const std::thread::id m_thread;
    std::atomic<ULONG> m_refs{1};
    SignalRelay* m_relay = nullptr;
    EventPoint* m_point = nullptr;
};

} // namespace axserver
