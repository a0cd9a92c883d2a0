/*
 * Implements the object tree, thread affinity, events, timers and the text-based side of signals
 * and slots. An object's state lives in its ObjectPrivate, and its thread is kept as an id, where
 * -1 stands for none. A parent owns its children, and destruction emits Destroyed first, then
 * deletes the children, then leaves the parent. BindWithThread moves a whole subtree with its
 * posted events and timers. Connect and Disconnect turn texts or indices into MetaMethod entries
 * and pass their storages to ConnectWorker and DisconnectWorker. Meta-objects are built once per
 * type under one recursive mutex.
 */
#include "corelib/kernel/lyr_object.h"

#include "corelib/kernel/lyr_abseventdispatcher.h"
#include "corelib/kernel/lyr_abseventdispatcher_p.h"
#include "corelib/kernel/lyr_basic_object_p.h"
#include "corelib/kernel/lyr_event.h"
#include "corelib/kernel/lyr_object_p.h"
#include "corelib/lyr_global.h"
#include "corelib/thread/lyr_readwritelock.h"
#include "corelib/thread/lyr_semaphore.h"
#include "corelib/thread/lyr_thread.h"
#include "corelib/thread/lyr_thread_p.h"
#include "viewer/lyr_base_application.h"

#include <algorithm>
#include <cstring>
#include <thread>

namespace LYR {

// ---------------------------------------------------------------------------------------
// Registration support

namespace detail {

// Builds the meta-object of a type once and publishes it in the slot. The process-wide mutex is
// taken before the slot's own; keep that order. A failed build leaves the slot and the registry as
// they were, and the exception goes on to the caller.
const MetaObjectImpl& lyr_BuildMetaObject(MetaObjectSlot& slot, const std::type_info& type,
                                          MetaObjectImpl* (*create)(), void (*chain)())
{
    MutexLocker outer(&Object::m_metaObjectMutex());
    // The building thread asks again from its own steps, or another thread waited for it.
    if (slot.m_building)
        return *slot.m_building;
    // Taken only after the m_building test, so a nested call made from chain() on the building
    // thread returns above without locking this mutex a second time.
    MutexLocker second(&slot.m_mutex);

    auto& registry = Object::GetMetaObjectsMap();
    const auto found = registry.find(std::type_index(type));
    if (found != registry.end()) {
        // Built by another copy of the class's function, which owns it.
        auto* existing = static_cast<MetaObjectImpl*>(found->second);
        slot.m_building = existing;
        slot.m_ready.store(existing, std::memory_order_release);
        return *existing;
    }

    std::unique_ptr<MetaObjectImpl> created(create());
    // Entered before chain() runs, so that registration steps looking up this type find the object
    // under construction instead of making another.
    registry.emplace(std::type_index(type), created.get());
    slot.m_building = created.get();
    try {
        chain();
    } catch (...) {
        // Nothing half-built stays behind: the next call runs the chain again.
        registry.erase(std::type_index(type));
        // Cleared together with the registry entry, because `created` destroys the object as the
        // exception leaves and both would point at freed memory.
        slot.m_building = nullptr;
        throw;
    }
    slot.m_owned = std::move(created);
    // The release store comes last: a thread that loads m_ready with acquire and sees the pointer
    // also sees the finished tables.
    slot.m_ready.store(slot.m_owned.get(), std::memory_order_release);
    return *slot.m_owned;
}

// Unlike operator[], a missing key throws std::out_of_range and adds no empty entry to the table.
MetaMethod& lyr_At(std::map<std::string, MetaMethod>& table, const std::string& key)
{
    const auto it = table.find(key);
    if (it == table.end())
        throw std::out_of_range("invalid map<K, T> key");
    return it->second;
}

} // namespace detail

namespace {

// Moves are serialised: no two objects change threads at once.
ReadWriteLock& lyr_BindLock()
{
    static ReadWriteLock lock;
    return lock;
}

// Gives -1 on a thread without ThreadData; an object constructed there without a parent then
// belongs to no thread.
int lyr_CurrentThreadId()
{
    const ThreadData* data = ThreadData::Current();
    return data ? data->m_id : -1;
}

// Sends the event synchronously, to the object before its children, and so on down the subtree.
void lyr_SendThreadChange(Object* object)
{
    ProcessEvent event(ProcessEvent::ThreadChange);
    BaseApplication::OnProcessSendEvent(object, &event);
    // Copied: a handler may change the children.
    const std::vector<Object*> children = object->GetChildren();
    for (Object* child : children) {
        if (child)
            lyr_SendThreadChange(child);
    }
}

// Hands the posted events of the object and its subtree to the target thread and gives them the
// new thread id. The caller holds the posted-event mutexes of both threads. An id of -1 can go
// with a real target: the events then wait on the application thread.
void lyr_MoveToThread(Object* object, ThreadData* current, ThreadData* target, int newId)
{
    ObjectPrivate& d = object->lyr_d();
    // When both are the same list there is nothing to carry over, and the push_back below would
    // invalidate the loop that walks it.
    if (current != target) {
        bool moved = false;
        for (PostEvent& entry : current->m_postEventList) {
            if (!entry.m_event || entry.m_receiver != object)
                continue;
            target->m_postEventList.push_back(entry);
            // The event must have one owner, so the old entry is emptied. It stays in the list,
            // and the test above skips such entries.
            entry.m_event = nullptr;
            moved = true;
        }
        // The target may be asleep with nothing to do; without the wake-up the moved events could
        // wait until something else rouses it.
        if (moved)
            target->WakeUp();
    }
    d.m_thread = newId;
    for (Object* child : d.m_children) {
        if (child)
            lyr_MoveToThread(child, current, target, newId);
    }
}

// Unregisters the running timers of an object and its children from the calling thread's
// dispatcher, keeping what is needed to register them again elsewhere.
void lyr_TakeTimers(Object* object,
                    std::vector<std::pair<Object*, std::vector<AbsEventDispatcher::TimerInfo>>>& taken)
{
    ObjectPrivate& d = object->lyr_d();
    if (!d.m_runningTimers.empty()) {
        if (AbsEventDispatcher* dispatcher = AbsEventDispatcher::instance()) {
            // Read before unregistering, since the dispatcher no longer knows the timers
            // afterwards. m_runningTimers keeps its ids meanwhile.
            std::vector<AbsEventDispatcher::TimerInfo> infos = dispatcher->registeredTimers(object);
            dispatcher->unregisterTimers(object);
            if (!infos.empty())
                taken.emplace_back(object, std::move(infos));
        }
    }
    for (Object* child : d.m_children) {
        if (child)
            lyr_TakeTimers(child, taken);
    }
}

// True when the method's parameter types are a leading part of the signal's, compared as text. A
// signal with (int, String) accepts methods with (), (int) and (int, String), but neither (String)
// nor (int, String, int).
bool lyr_ParametersLead(const MetaMethod& signal, const MetaMethod& method)
{
    const std::list<String> signalTypes = signal.GetParameterTypes();
    const std::list<String> methodTypes = method.GetParameterTypes();
    if (methodTypes.size() > signalTypes.size())
        return false;
    return std::equal(methodTypes.begin(), methodTypes.end(), signalTypes.begin());
}

// A text as the lookups take it: normalised when it parses, as given otherwise.
String lyr_Normalized(const char* text)
{
    const String normal = MetaObject::NormalizeSignature(text);
    return normal.IsEmpty() ? String(text) : normal;
}

} // namespace

// ---------------------------------------------------------------------------------------
// ObjectPrivate

ObjectPrivate::ObjectPrivate() = default;

// The mutex is made on demand, so this may delete a null pointer, which does nothing.
ObjectPrivate::~ObjectPrivate()
{
    delete m_pMutex.load(std::memory_order_acquire);
}

// Makes the mutex on first use, without a lock. Callers may keep the reference as long as the
// object lives, because the pointer is not replaced once set.
Mutex& ObjectPrivate::GetObjectMutex()
{
    Mutex* mutex = m_pMutex.load(std::memory_order_acquire);
    if (mutex)
        return *mutex;
    auto created = std::make_unique<Mutex>();
    // Two threads may race to make it: the first one's stays.
    if (m_pMutex.compare_exchange_strong(mutex, created.get(), std::memory_order_acq_rel,
                                         std::memory_order_acquire))
        return *created.release();
    // The failed exchange has loaded the winner's pointer into `mutex`, and `created` frees the
    // spare one.
    return *mutex;
}

ThreadData* ObjectPrivate::GetThreadData() const
{
    return ThreadData::Get(ThreadPrivate::threadForId(m_thread));
}

void ObjectPrivate::deleteChildren()
{
    if (Has(kIsDeletingChildren))
        lyr_Assert_X("!m_bIsDeletingChildren", __FILE__, __LINE__, "ObjectPrivate::deleteChildren()",
                     "IsDeletingChildren already set, did this function recurse?");
    m_state |= kIsDeletingChildren;
    // The length is read at every step: children attached meanwhile are deleted too, and
    // children that leave meanwhile only null their entries.
    for (std::size_t i = 0; i < m_children.size(); ++i) {
        Object* child = m_children[i];
        // Both marks are set before the delete. The child's destructor calls SetParentUnchecked,
        // which sees from them that its entry is already cleared and leaves this list alone. With
        // children [A, B], a C attached while A is deleted gives [null, B, C], and the loop
        // reaches C at index 2.
        m_pCurrentChildBeingDeleted = child;
        m_children[i] = nullptr;
        delete child;
    }
    m_children.clear();
    m_state &= ~kIsDeletingChildren;
    m_pCurrentChildBeingDeleted = nullptr;
}

// Leaves the old parent, then joins the new one; null only detaches. Neither cycles nor controls
// are checked here: SetParent does that before calling.
void ObjectPrivate::SetParentUnchecked(Object* parent)
{
    if (parent == m_pParent)
        return;
    if (m_pParent) {
        ObjectPrivate& pd = m_pParent->lyr_d();
        // True only inside the parent's own delete of this object. A child deleted by other code
        // during that walk still has to find and null its entry.
        const bool clearedByParent =
            pd.Has(kIsDeletingChildren) && Has(kWasDeleted) && pd.m_pCurrentChildBeingDeleted == m_pObject;
        if (!clearedByParent) {
            const auto it = std::find(pd.m_children.begin(), pd.m_children.end(), m_pObject);
            if (it != pd.m_children.end()) {
                if (pd.Has(kIsDeletingChildren)) {
                    *it = nullptr; // the walk over the children keeps its positions
                } else {
                    pd.m_children.erase(it);
                    // Both sides must have asked for child events. The event goes out after the
                    // entry is gone, so a handler already sees the list without this child.
                    if (Has(kSendChildEvents) && pd.Has(kReceiveChildEvents)) {
                        ChildEvent event(ProcessEvent::ChildRemoved, m_pObject);
                        BaseApplication::OnProcessSendEvent(m_pParent, &event);
                    }
                }
            }
        }
    }
    if (!parent) {
        m_pParent = nullptr;
        return;
    }
    // Parent and child must share a thread, as deleteChildren deletes a child on whichever thread
    // destroys the parent. An object with id -1 is exempt.
    if (m_thread != -1 &&
        ThreadPrivate::threadForId(parent->lyr_d().m_thread) != ThreadPrivate::threadForId(m_thread)) {
        // The object has already left its old parent's list, so the pointer is cleared before the
        // report and cannot name a parent that no longer lists it.
        m_pParent = nullptr;
        lyr_Assert_X("m_thread == -1 || ThreadPrivate::threadForId(m_thread) == "
                     "ThreadPrivate::threadForId(m_pParent->lyr_d().m_thread)",
                     __FILE__, __LINE__, "Object::SetParent",
                     "Новый родитель должен находиться в том же потоке, что и предыдущий родитель");
    }
    m_pParent = parent;
    // From here the parent owns the object and deletes it in deleteChildren.
    parent->lyr_d().m_children.push_back(m_pObject);
}

// ---------------------------------------------------------------------------------------
// Object: construction and destruction

Object::Object(Object* parent) : Object(*new ObjectPrivate, parent) {}

Object::Object(const String& name) : Object(*new ObjectPrivate, nullptr)
{
    m_d->m_objectName = name;
}

// Copies the name alone. The new object has no parent, belongs to the calling thread and takes
// over no children, timers, listeners or connections.
Object::Object(const Object& other) : Object(*new ObjectPrivate, nullptr)
{
    m_d->m_objectName = other.m_d->m_objectName;
}

// Takes ownership of `d`. The back pointer is set first because SetParentUnchecked enters
// m_pObject in the parent's list.
Object::Object(ObjectPrivate& d, Object* parent) : BasicObject(), m_d(&d)
{
    d.m_pObject = this;
    // A child takes its parent's thread, not the caller's, so the thread check in
    // SetParentUnchecked holds even when it is constructed on another thread.
    d.m_thread = parent ? parent->lyr_d().m_thread.load() : lyr_CurrentThreadId();
    // A control only remembers its parent here; it is not entered in the parent's child list.
    if (d.m_isControl)
        d.m_pParent = parent;
    else if (parent)
        d.SetParentUnchecked(parent);
}

// Tears down in a fixed order: event listener links, Destroyed, children, parent, timers, posted
// events, and the private data last because the steps before use it. Slots of Destroyed therefore
// still find the children and the parent in place.
Object::~Object()
{
    ObjectPrivate& d = *m_d;
    // Set before anything else, since SetParentUnchecked uses it to recognise a child that its
    // parent is deleting.
    d.m_state |= ObjectPrivate::kWasDeleted;

    // Listeners keep a back link to this object. It is removed so that their own destructors do
    // not later write into a list that is gone.
    for (Object* listener : d.m_eventListeners) {
        if (listener) {
            auto& back = listener->lyr_d().m_listenedObjects;
            back.erase(std::remove(back.begin(), back.end(), this), back.end());
        }
    }
    d.m_eventListeners.clear();
    // As a listener: leave every list this object is in. The entries are nulled, not
    // erased, so that a delivery walking such a list keeps its place.
    for (Object* listened : d.m_listenedObjects) {
        auto& list = listened->lyr_d().m_eventListeners;
        std::replace(list.begin(), list.end(), this, static_cast<Object*>(nullptr));
    }
    d.m_listenedObjects.clear();

    d.m_bBlockSignals.exchange(false);
    if (!d.m_isControl)
        EmitDestroyed();

    try {
        if (!d.m_children.empty())
            d.deleteChildren();
        if (d.m_pParent)
            d.SetParentUnchecked(nullptr);
        // Only the owning thread's dispatcher holds them; another thread cannot stop them.
        if (!d.m_runningTimers.empty() && d.m_thread != -1 &&
            ThreadPrivate::threadForId(d.m_thread) == Thread::GetCurrentThreadObject()) {
            if (AbsEventDispatcher* dispatcher = AbsEventDispatcher::instance())
                dispatcher->unregisterTimers(this);
        }
        d.m_runningTimers.clear();
        // Events still waiting for this object are withdrawn; delivering one later would use a
        // destroyed receiver.
        if (d.m_postedEvents != 0)
            BaseApplication::OnProcessRemovePostedEvents(this, 0);
    } catch (...) {
        // A destructor lets nothing out; what could not be undone stays as it is.
    }
    m_d.reset();
}

// Emits through EmitWhileDestroying instead of calling Destroyed. Exceptions end here because one
// that escaped the destructor would terminate the program.
void Object::EmitDestroyed()
{
    // An object deleted by a slot of its own signal is destroyed on the thread that holds
    // its signal lock: Destroyed then runs as a nested emission under that lock.
    try {
        const Internal::StorageFunction<void (Object::*)(Object*)> storage(&Object::Destroyed);
        Object* self = this;
        Internal::StorageTupleData<Object*> package(false, self);
        EmitWhileDestroying(this, storage, package);
    } catch (...) {
    }
}

// Takes over the name only; parent, thread, timers and connections stay. Unlike SetObjectName it
// emits no ObjectNameChanged.
Object& Object::operator=(const Object& other)
{
    if (this == &other)
        return *this;
    const String name = other.GetObjectName();
    MutexLocker locker(&m_d->GetObjectMutex());
    m_d->m_objectName = name;
    return *this;
}

// ---------------------------------------------------------------------------------------
// Name, tree, thread

String Object::GetObjectName() const
{
    return m_d->m_objectName;
}

void Object::SetObjectName(const String& name)
{
    MutexLocker locker(&m_d->GetObjectMutex());
    // An unchanged name emits nothing, so two objects that copy each other's name through
    // ObjectNameChanged come to rest after one round.
    if (std::strcmp(m_d->m_objectName.c_str(), name.c_str()) == 0)
        return;
    m_d->m_objectName = name;
    ObjectNameChanged(m_d->m_objectName);
}

Object* Object::GetParent() const
{
    return m_d->m_pParent;
}

void Object::SetParent(Object* parent)
{
    if (m_d->m_isControl)
        lyr_Assert("!d.m_isControl", __FILE__, __LINE__);
    lyr_CheckNewParent(this, parent);
    m_d->SetParentUnchecked(parent);
}

// Walks from the new parent up to its root. With A owning B and B owning C, making C the parent of
// A visits C, B and then A, which is reported. A null parent passes at once.
void lyr_CheckNewParent(const Object* object, const Object* parent)
{
    // A parent among the object's own subtree would make a cycle: the object would own itself
    // and be deleted twice.
    for (const Object* p = parent; p; p = p->GetParent())
        if (p == object)
            lyr_Assert_X("parent != this && !isAncestorOf(parent)", __FILE__, __LINE__, "Object::SetParent",
                         "an object cannot become a child of itself or of one of its descendants");
}

const std::vector<Object*>& Object::GetChildren() const
{
    return m_d->m_children;
}

// Looked up by id on each call, so the result can be null; AsyncSlot and the timer methods test
// for that.
Thread* Object::GetThread() const
{
    return ThreadPrivate::threadForId(m_d->m_thread);
}

// Moves this object and its subtree to `thread`, or to no thread for null. It must have no parent,
// since a child shares its parent's thread, and must not be a control. Only its own thread may
// move it, unless it belongs to none.
void Object::BindWithThread(Thread* thread)
{
    ObjectPrivate& d = *m_d;
    if (d.m_pParent)
        lyr_Assert_X("d.m_pParent == 0", __FILE__, __LINE__, "Object::BindWithThread",
                     "Невозможно переместить объекты с родителем");
    if (d.m_isControl)
        lyr_Assert_X("!d.m_isControl", __FILE__, __LINE__, "Object::BindWithThread",
                     "Виджеты нельзя переместить в новый поток");
    Thread* objectThread = ThreadPrivate::threadForId(d.m_thread);
    Thread* currentThread = Thread::GetCurrentThreadObject();
    if (d.m_thread != -1 && objectThread != currentThread)
        lyr_Assert_X("d.m_thread == -1 || objectThread == pCurrentThread", __FILE__, __LINE__,
                     "Object::BindWithThread", "Текущий поток не является потоком объекта");
    if (objectThread == thread)
        return;

    // The objects still belong to the old thread while they handle the change.
    lyr_SendThreadChange(this);

    // The running timers leave this thread's dispatcher now and follow after the move.
    std::vector<std::pair<Object*, std::vector<AbsEventDispatcher::TimerInfo>>> timers;
    lyr_TakeTimers(this, timers);
    // Declared before the locks on purpose: destructors run in reverse order, so the timers are
    // posted to the new thread after the posted-event mutexes and the bind lock are released, and
    // after the thread ids have changed.
    struct Follow {
        Object* self;
        Thread* thread;
        std::vector<std::pair<Object*, std::vector<AbsEventDispatcher::TimerInfo>>>& timers;
        ~Follow()
        {
            for (auto& [object, infos] : timers) {
                // With no thread to go to, the timers cannot be registered again, so their ids are
                // forgotten.
                if (thread && object->lyr_d().m_thread != -1)
                    BaseApplication::OnProcessPostEvent(object, new TimerRebindEvent(std::move(infos)), 0);
                else
                    object->lyr_d().m_runningTimers.clear();
            }
        }
    } follow{this, thread, timers};

    ReadWriteLock& bindLock = lyr_BindLock();
    bindLock.lockForWrite();
    struct Unlock {
        ReadWriteLock& lock;
        ~Unlock() { lock.unlock(); }
    } unlockBind{bindLock};

    ThreadData* current = ThreadData::Get(currentThread);
    // Objects left without a thread have their posted events kept by the application thread.
    ThreadData* target = ThreadData::Get(thread ? thread : BaseApplicationThread::GetInstance());

    // Both posted-event lists, without risk of deadlock against a move the other way: hold
    // the target's and only try the current one's, backing off while it is busy.
    struct PostedLocks {
        Mutex& target;
        Mutex* current = nullptr;
        ~PostedLocks()
        {
            if (current)
                current->Unlock();
            target.Unlock();
        }
    };
    target->m_postEventMutex.Lock();
    PostedLocks locks{target->m_postEventMutex};
    // When both are the same thread there is one mutex, already held; trying it again would spin
    // here for good.
    if (current != target) {
        while (!current->m_postEventMutex.TryLock()) {
            target->m_postEventMutex.Unlock();
            std::this_thread::yield();
            target->m_postEventMutex.Lock();
        }
        // Recorded only once the mutex is held, so the destructor unlocks exactly what was locked.
        locks.current = &current->m_postEventMutex;
    }
    lyr_MoveToThread(this, current, target, thread ? target->m_id : -1);
}

Mutex* Object::GetMutex()
{
    return &m_d->GetObjectMutex();
}

bool Object::IsControlType() const
{
    return m_d->m_isControl;
}

bool Object::IsSignalsBlocked() const
{
    return m_d->m_bBlockSignals.load(std::memory_order_relaxed);
}

// Gives an empty Variant for a null name or an unknown property. The index is tested first because
// GetPropByIndex requires one within range.
Variant Object::GetProperty(const char* name) const
{
    const MetaObject* meta = GetMetaObject();
    if (!name || !meta)
        return Variant();
    const int index = meta->GetIndexProp(name);
    return index >= 0 ? meta->GetPropByIndex(index).Read(this) : Variant();
}

// Null when there is no sender or when the sender is a BasicObject that is not an Object.
Object* Object::GetSender() const
{
    return dynamic_cast<Object*>(BasicObject::GetSender());
}

// ---------------------------------------------------------------------------------------
// Signals and slots of Object

void Object::EmitUnlessBlocked(const AbsStorageFunction& signal, AbsStorageTuple& arguments)
{
    // Relaxed is enough: the flag stands alone and no other data is published through it.
    if (!m_d->m_bBlockSignals.load(std::memory_order_relaxed))
        detail::lyr_EmitSignal(this, signal, arguments);
}

void Object::ObjectNameChanged(const String& objectName)
{
    lyr_Emit(&Object::ObjectNameChanged, objectName);
}

void Object::Destroyed(Object* object)
{
    lyr_Emit(&Object::Destroyed, object);
}

// Nothing is deleted here. OnEvent does it when the event is delivered, so a slot may call this on
// an object that is still in use further up the stack.
void Object::DeferredDelete()
{
    BaseApplication::OnProcessPostEvent(this, new DeferredDeleteEvent, 0);
}

// ---------------------------------------------------------------------------------------
// Timers

int Object::StartTimer(int interval, TimerType type)
{
    ObjectPrivate& d = *m_d;
    Thread* thread = ThreadPrivate::threadForId(d.m_thread);
    // An id of -1 passes, as it means that no thread was set; a real id without a thread means
    // that the thread is gone.
    if (!thread && d.m_thread != -1) {
        Bugcheck::Warning("Timer can only be used with a valid thread", "lyrix/src/corelib/kernel/lyr_object", 887);
        return 0;
    }
    // The dispatcher of the object's thread, which need not be the calling one.
    AbsEventDispatcher* dispatcher = AbsEventDispatcher::instance(thread);
    if (!dispatcher) {
        Bugcheck::Warning("Timer can only be used with threads started with QThread",
                          "lyrix/src/corelib/kernel/lyr_object", 895);
        return 0;
    }
    const int id = dispatcher->registerTimer(interval, type, this);
    // An id of 0 means failure and is not recorded, so m_runningTimers lists only timers the
    // dispatcher accepted.
    if (id != 0)
        d.m_runningTimers.push_back(id);
    return id;
}

void Object::KillTimer(int id)
{
    ObjectPrivate& d = *m_d;
    Thread* thread = ThreadPrivate::threadForId(d.m_thread);
    if (!thread && d.m_thread != -1) {
        Bugcheck::Warning("Timer can only be used with a valid thread", "lyrix/src/corelib/kernel/lyr_object", 912);
        return;
    }
    if (AbsEventDispatcher* dispatcher = AbsEventDispatcher::instance(thread))
        dispatcher->unregisterTimer(id);
    // Forgotten even when the thread has no dispatcher any more, so that a later move or
    // destruction does not look for it.
    d.m_runningTimers.Remove(id);
}

// ---------------------------------------------------------------------------------------
// Events

bool Object::OnEvent(ProcessEvent* event)
{
    switch (event->GetType()) {
    case ProcessEvent::DeferredDelete:
        // The object is gone after this line; what follows up to the return must not touch a
        // member.
        delete this;
        break;
    case ProcessEvent::MetaCall:
        // The type number alone does not prove the class, so an event of another class that
        // carries this type is ignored.
        if (const auto* call = dynamic_cast<const MetaCallEvent*>(event))
            call->Perform(this);
        break;
    default:
        if (event->GetType() >= ProcessEvent::User)
            OnCustomEvent(event);
        break;
    }
    return false;
}

bool Object::OnEventFilter(Object*, ProcessEvent*)
{
    return false;
}

void Object::OnCustomEvent(ProcessEvent*) {}

// A listener appears once: adding it again moves it to the end. Entries nulled by destroyed
// listeners are swept out too, so adding L1 to [L1, null, L2] gives [L2, L1].
void Object::AddEventListener(Object* listener)
{
    if (!listener)
        return;
    auto& list = m_d->m_eventListeners;
    list.erase(std::remove_if(list.begin(), list.end(), [&](Object* entry) { return !entry || entry == listener; }),
               list.end());
    list.push_back(listener);
    // The back link lets the listener's destructor find this list and null its entry there.
    auto& back = listener->lyr_d().m_listenedObjects;
    if (std::find(back.begin(), back.end(), this) == back.end())
        back.push_back(this);
}

void Object::RemoveEventListener(Object* listener)
{
    if (!listener)
        return;
    auto& list = m_d->m_eventListeners;
    const auto end = std::remove(list.begin(), list.end(), listener);
    // Not registered: the back link is left alone as well, since the two are kept in step.
    if (end == list.end())
        return;
    list.erase(end, list.end());
    auto& back = listener->lyr_d().m_listenedObjects;
    back.erase(std::remove(back.begin(), back.end(), this), back.end());
}

// Runs a slot on this object's thread by posting a MetaCallEvent. The slot and its arguments are
// moved out of `slot`, which is spent afterwards. A blocking call returns only when the event has
// released the semaphore; the other kinds return at once.
void Object::AsyncSlot(ExpectedSlot* slot, ConnectionInner kind)
{
    Thread* thread = GetThread();
    if (!thread) {
        Bugcheck::Warning("Object::AsyncSlot: the receiver has no thread to run a queued call", __FILE__, __LINE__);
        return;
    }
    if (kind != ConnectionInner::BlockingQueued) {
        BaseApplication::OnProcessPostEvent(
            this, new MetaCallEvent(slot->GetMoveSlot(), slot->GetMoveTupleData(), nullptr), 0);
        return;
    }
    // This thread would wait below for an event that only it can deliver.
    if (thread == Thread::GetCurrentThreadObject()) {
        Bugcheck::Warning("Object::AsyncSlot: a blocking call to an object of the calling thread would never run",
                          __FILE__, __LINE__);
        return;
    }
    // The event refers to the emitter's arguments; its destruction after the call, on the
    // receiver's thread, releases the emitter.
    Semaphore done(0);
    BaseApplication::OnProcessPostEvent(this,
                                        new MetaCallEvent(slot->GetMoveSlot(), slot->GetMoveTupleData(), &done), 0);
    // The semaphore is on this stack frame, so the function must not return while the event still
    // refers to it.
    done.acquire();
}

// ---------------------------------------------------------------------------------------
// Connections

void Object::OnConnectNotify(const MetaMethod& signal) const
{
    OnConnectNotify(signal.lyr_Signature().c_str());
}

void Object::OnConnectNotify(const char*) const {}

void Object::OnDisconnectNotify(const MetaMethod& signal) const
{
    OnDisconnectNotify(signal.lyr_Signature().c_str());
}

void Object::OnDisconnectNotify(const char*) const {}

// Splits the type into the plain kind and the unique flag, and rejects a kind outside Auto to
// BlockingQueued. The cast relies on ConnectionInner numbering its kinds as ConnectionType does.
bool Object::CheckKind(ConnectionType type, ConnectionInner& kind, bool& unique)
{
    const int value = static_cast<int>(type);
    unique = (value & UniqueConnection) != 0;
    const int plain = value & ~UniqueConnection;
    if (plain < AutoConnection || plain > BlockingQueuedConnection)
        return false;
    kind = static_cast<ConnectionInner>(plain);
    return true;
}

// The other Connect overloads here end in this one. It returns false without a warning when a
// check fails, and calls OnConnectNotify only after the connection has been made.
bool Object::Connect(const Object* sender, const MetaMethod& signal, const Object* receiver,
                     const MetaMethod& method, ConnectionType type)
{
    ConnectionInner kind;
    bool unique;
    if (!sender || !receiver || !CheckKind(type, kind, unique))
        return false;
    // An empty signature marks a default-made MetaMethod, which is how a failed lookup shows
    // itself.
    if (signal.lyr_Signature().IsEmpty() || method.lyr_Signature().IsEmpty())
        return false;
    if (signal.GetMethodType() != MetaMethod::Signal)
        return false;
    // A form without default arguments is connected through its full declaration only.
    if (method.GetAttributes() & MetaMethod::Cloned)
        return false;
    if (!lyr_ParametersLead(signal, method))
        return false;
    if (!signal.GetStorage() || !method.GetStorage())
        return false;
    // The storages are cloned because the MetaMethods may be temporaries, as they are in the text
    // overload, while the connection outlives this call.
    if (!ConnectWorker(sender, signal.GetStorage()->Clone(), receiver, method.GetStorage()->Clone(), kind, unique,
                       DuplicateRule::SameSignalAndSlot))
        return false;
    sender->OnConnectNotify(signal);
    return true;
}

bool Object::Connect(const Object* sender, const char* signal, const Object* receiver, const char* method,
                     ConnectionType type, const char*)
{
    if (!sender || !receiver)
        return false;
    const MetaObject* senderMeta = sender->GetMetaObject();
    const MetaObject* receiverMeta = receiver->GetMetaObject();
    // The two lookups differ: a signal may be given by its bare name, while the receiver's method
    // needs its full signature, "Close()" and not "Close".
    const int signalIndex = senderMeta->GetIndexSignal(signal);
    const int methodIndex = receiverMeta->GetIndexMethod(method);
    if (signalIndex == -1 || methodIndex == -1)
        return false;
    return Connect(sender, senderMeta->GetMethodByIndex(signalIndex), receiver,
                   receiverMeta->GetMethodByIndex(methodIndex), type);
}

bool Object::Connect(const Object* sender, const char* signal, const char* method, ConnectionType type)
{
    return Connect(sender, signal, this, method, type);
}

bool Object::Connect(const Object* sender, const char* signal, const char*, const char* method, ConnectionType type)
{
    return Connect(sender, signal, this, method, type);
}

bool Object::Connect(const Object* sender, const char* signal, const char*, const Object* receiver,
                     const char* method, ConnectionType type)
{
    return Connect(sender, signal, receiver, method, type);
}

bool Object::Disconnect(const Object* sender, const MetaMethod& signal, const Object* receiver,
                        const MetaMethod& method)
{
    if (!sender) {
        Bugcheck::Warning("Object::disconnect() Can not disconnect as sender is null", __FILE__, __LINE__);
        return false;
    }
    // A MetaMethod without a meta-object is a wildcard for any signal or any method and reaches
    // DisconnectWorker as a null storage. A null receiver is a wildcard too, but only when no
    // method is named.
    const bool hasSignal = signal.GetMetaObject() != nullptr;
    const bool hasMethod = method.GetMetaObject() != nullptr;
    if (!receiver && hasMethod) {
        Bugcheck::Warning("Object::disconnect() Can not disconnect as receiver is null and slot was specified",
                          __FILE__, __LINE__);
        return false;
    }
    if (hasSignal && signal.GetMethodType() != MetaMethod::Signal)
        return false;
    if (hasMethod && method.GetMethodType() == MetaMethod::Constructor)
        return false;
    if (hasSignal && sender->GetMetaObject()->GetIndexSignal(signal.lyr_Signature().c_str()) == -1)
        return false;
    if (receiver && hasMethod && receiver->GetMetaObject()->GetIndexMethod(method.lyr_Signature().c_str()) == -1)
        return false;
    const bool removed = DisconnectWorker(sender, hasSignal ? signal.GetStorage() : nullptr, receiver,
                                          hasMethod ? method.GetStorage() : nullptr);
    if (removed && sender->GetMetaObject())
        sender->OnDisconnectNotify(signal);
    return true;
}

// Has no wildcards: both objects and both indices must be valid. An index outside the range, -1
// included, makes lyr_MethodAt return null and ends in false.
bool Object::Disconnect(const Object* sender, int signalIndex, const Object* receiver, int methodIndex)
{
    if (!sender || !receiver)
        return false;
    const MetaMethod* signal = sender->GetMetaObject()->lyr_MethodAt(signalIndex);
    const MetaMethod* method = receiver->GetMetaObject()->lyr_MethodAt(methodIndex);
    if (!signal || !method || !signal->GetStorage() || !method->GetStorage())
        return false;
    return Disconnect(sender, *signal, receiver, *method);
}

// Null texts and a null receiver widen the request: without a signal text it covers every signal
// of the sender. Unlike the overload that takes MetaMethods, it returns whether a connection was
// removed.
bool Object::Disconnect(const Object* sender, const char* signal, const Object* receiver, const char* method)
{
    if (!sender) {
        Bugcheck::Warning("Object::disconnect() Can not disconnect as sender is null", __FILE__, __LINE__);
        return false;
    }
    if (!receiver && method)
        return false;

    // A given text must name a member, as it must for Connect; a text that names nothing
    // removes nothing.
    const MetaMethod* signalMethod = nullptr;
    if (signal) {
        const MetaObject* meta = sender->GetMetaObject();
        // Normalising drops parameter names and spaces, so "Destroyed( Object* object )" is looked
        // up as "Destroyed(Object*)". An unknown name gives index -1, for which lyr_MethodAt
        // returns null.
        signalMethod = meta->lyr_MethodAt(meta->GetIndexSignal(lyr_Normalized(signal).c_str()));
        if (!signalMethod)
            return false;
    }
    const MetaMethod* slotMethod = nullptr;
    if (method) {
        const MetaObject* meta = receiver->GetMetaObject();
        slotMethod = meta->lyr_MethodAt(meta->GetIndexMethod(lyr_Normalized(method).c_str()));
        if (!slotMethod)
            return false;
    }
    const bool removed = DisconnectWorker(sender, signalMethod ? signalMethod->GetStorage() : nullptr, receiver,
                                          slotMethod ? slotMethod->GetStorage() : nullptr);
    // With no signal text given, the notification carries an empty MetaMethod, meaning that more
    // than one signal may be affected.
    if (removed)
        sender->OnDisconnectNotify(signalMethod ? *signalMethod : MetaMethod());
    return removed;
}

bool Object::Disconnect(const Object* sender, const char* signal, const char*, const Object* receiver,
                        const char* method)
{
    return Disconnect(sender, signal, receiver, method);
}

bool Object::Disconnect(const char* signal, const Object* receiver, const char* method) const
{
    return Disconnect(this, signal, receiver, method);
}

bool Object::Disconnect(const char* signal, const char*, const Object* receiver, const char* method) const
{
    return Disconnect(this, signal, receiver, method);
}

// The null signal makes this cover every signal of this object towards the receiver.
bool Object::Disconnect(const Object* receiver, const char* method) const
{
    return Disconnect(this, nullptr, receiver, method);
}

// ---------------------------------------------------------------------------------------
// The meta-object registry

std::unordered_map<std::type_index, MetaObject*>& Object::GetMetaObjectsMap()
{
    // A local static is ready whenever static registration first asks for it. The map does not own
    // the meta-objects, and lyr_BuildMetaObject uses it with m_metaObjectMutex held.
    static std::unordered_map<std::type_index, MetaObject*> registry;
    return registry;
}

Mutex& Object::m_metaObjectMutex()
{
    // Recursive because building one class's meta-object can call lyr_BuildMetaObject again on the
    // same thread.
    static Mutex mutex(Mutex::Recursive);
    return mutex;
}

LYR_OBJECT_IMPL(Object)

} // namespace LYR
