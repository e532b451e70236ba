/*
 * Looks up a source's reflected members and turns a broadcast text into listener calls. Lookups
 * ask the item table first and the overridable dynamic hooks second. Broadcast passes its text to
 * NotifyNames, which hands one name at a time to a listener table made on first use. A
 * subscription is a callback bound to a weak pointer and a number, so cancelling it after its
 * table or list is gone does nothing. Destruction drops the listeners uncalled, then runs the
 * early and the later notification list.
 */
#include "datasource/data_source_impl.h"

#include <algorithm>
#include <memory>

#include "foundation/core/string_hash.h"
#include "foundation/core/thread_lock.h"
#include "foundation/strings/string_utils.h"

using WexoPlatform::WexoStringW;
using WexoUtils::RepeatingCallback;
using WexoUtils::Subscription;

namespace details {

Subscription NotificationList::Subscribe(Callback callback) {
    // Numbers only grow, so sorting them in Notify restores the order of subscription that the
    // unordered map loses.
    const std::uint64_t id = ++nextId_;
    callbacks_.emplace(id, std::move(callback));
    return WexoUtils::BindOnce(&NotificationList::Unsubscribe, weakFactory_.GetWeakPtr(), id);
}

void NotificationList::Unsubscribe(std::uint64_t id) {
    auto found = callbacks_.find(id);
    if (found == callbacks_.end()) return;
    // Released after the erase: its bound state may cancel another subscription of this list.
    Callback removed = std::move(found->second);
    callbacks_.erase(found);
}

void NotificationList::Notify() {
    // Callbacks may subscribe or cancel while this runs and so change the map; the loop therefore
    // walks a copy of the numbers. One added during the run is not called.
    std::vector<std::uint64_t> ids;
    ids.reserve(callbacks_.size());
    for (const auto& entry : callbacks_) ids.push_back(entry.first);
    std::sort(ids.begin(), ids.end());
    for (std::uint64_t id : ids) {
        auto found = callbacks_.find(id);
        if (found == callbacks_.end()) continue;
        // The copy keeps the bound state alive when the callback cancels its own subscription,
        // which erases the map entry.
        Callback callback = found->second;
        // Runs from a destructor: a throwing callback must not end the process.
        try {
            callback.Run();
        } catch (...) {
        }
    }
}

// Listeners by member name. Notification copies one name's listeners under the shared lock
// and calls them with no lock held.
class ListenerTable {
public:
    ListenerTable() : listeners_(61) { listeners_.max_load_factor(1.0f); }
    ListenerTable(const ListenerTable&) = delete;
    ListenerTable& operator=(const ListenerTable&) = delete;

    Subscription Add(const WexoStringW& name, IBroadcaster::Listener listener) {
        WriteLock guard(lock_);
        const std::uint64_t id = ++nextId_;
        listeners_[name].emplace(id, std::move(listener));
        // The name travels with the identifier, so removal does not walk every name.
        return WexoUtils::BindOnce(&ListenerTable::Remove, weakFactory_.GetWeakPtr(), name, id);
    }

    void Notify(const WexoStringW& name) {
        // With no lock held during the calls, a listener may itself subscribe, cancel or broadcast
        // on this table. The price is that a listener cancelled after the copy was taken still
        // runs from it.
        Listeners copy;
        {
            ReadLock guard(lock_);
            auto found = listeners_.find(name);
            if (found == listeners_.end()) return;
            copy = found->second;
        }
        for (const auto& [id, listener] : copy) {
            try {
                listener.Run();
            } catch (...) {
            }
        }
    }

    bool HasSubscribers(const WexoStringW& name) {
        ReadLock guard(lock_);
        // Remove erases a name together with its last listener, so a name that is present has a
        // listener.
        return listeners_.find(name) != listeners_.end();
    }

    std::vector<WexoStringW> Names() {
        ReadLock guard(lock_);
        std::vector<WexoStringW> names;
        names.reserve(listeners_.size());
        for (const auto& entry : listeners_) names.push_back(entry.first);
        return names;
    }

private:
    using Listeners = std::unordered_map<std::uint64_t, IBroadcaster::Listener>;

    void Remove(const WexoStringW& name, std::uint64_t id) {
        // Declared before the guard so it is released after unlocking: its bound state may
        // cancel another subscription of this table, which takes the lock again.
        IBroadcaster::Listener removed;
        WriteLock guard(lock_);
        auto named = listeners_.find(name);
        if (named == listeners_.end()) return;
        auto found = named->second.find(id);
        if (found == named->second.end()) return;
        removed = std::move(found->second);
        named->second.erase(found);
        if (named->second.empty()) listeners_.erase(named);
    }

    std::uint64_t nextId_ = 0;
    std::unordered_map<WexoStringW, Listeners> listeners_;
    ThreadLock lock_;
    // Last, so it is invalidated before the listeners are released.
    WexoUtils::WeakPtrFactory<ListenerTable> weakFactory_{this};
};

}  // namespace details

template <class Base>
IReflectableImpl<Base>::IReflectableImpl()
    : dynamicDelegate_(
          WexoUtils::BindRepeating(&IReflectable::GetDynamicDelegate, WexoUtils::Unretained(this))),
      dynamicSignature_(WexoUtils::BindRepeating(&IReflectable::GetDynamicSignature,
                                                 WexoUtils::Unretained(this))) {}

template <class Base>
IReflectableImpl<Base>::~IReflectableImpl() {
    NotifyDestruction();
}

template <class Base>
void IReflectableImpl<Base>::NotifyDestruction() {
    // ~DataSourceImpl calls this first and ~IReflectableImpl calls it again; the flag turns the
    // second call into nothing.
    if (destructionNotified_) return;
    destructionNotified_ = true;
    earlyDestroy_.Notify();
    destroy_.Notify();
}

// A name found nowhere resolves to the void signature, which is no function, so the answer for it
// is true.
template <class Base>
bool IReflectableImpl<Base>::IsValueMember(const wchar_t* name) {
    return !FindSignature({name}).second->is_function();
}

template <class Base>
bool IReflectableImpl<Base>::IsWritableValueMember(const wchar_t* name) {
    const runtime_type_base* signature = FindSignature({name}).second;
    return !signature->is_function() && !signature->is_const();
}

template <class Base>
auto IReflectableImpl<Base>::GetDynamicDelegate(const wchar_t*, const runtime_type_base&)
    -> Memento {
    return {};
}

template <class Base>
const runtime_type_base& IReflectableImpl<Base>::GetDynamicSignature(const wchar_t*) {
    return runtime_type<void>::signature;
}

template <class Base>
Subscription IReflectableImpl<Base>::RegisterForEarlyDestroyNotification(Notification callback) {
    return earlyDestroy_.Subscribe(std::move(callback));
}

template <class Base>
Subscription IReflectableImpl<Base>::RegisterForDestroyNotification(Notification callback) {
    return destroy_.Subscribe(std::move(callback));
}

// Replaces an earlier item of the same name. Only the address of the signature is kept, so it must
// outlive the source, as the static runtime_type signatures do.
template <class Base>
void IReflectableImpl<Base>::AddDelegate(const WexoStringW& name, const Memento& callback,
                                         const runtime_type_base& signature) {
    items_.insert_or_assign(name, details::Reflectable::ReflectedItem{callback, &signature});
}

template <class Base>
void IReflectableImpl<Base>::AddSignature(const WexoStringW& name,
                                          const runtime_type_base& signature) {
    items_.insert_or_assign(name, details::Reflectable::ReflectedItem{{}, &signature});
}

// Returns the position of the deciding tag with its callback, or -1. A table entry decides by name
// alone: "a" stored as double and asked for as int gives 0 with an empty callback, and later tags
// are not tried. A hook that returns nothing lets the search go on.
template <class Base>
auto IReflectableImpl<Base>::FindDelegate(std::initializer_list<DelegateTag> tags)
    -> DelegateLookup {
    std::int64_t index = 0;
    for (const DelegateTag& tag : tags) {
        auto found = items_.find(tag.name);
        if (found != items_.end()) {
            if (*found->second.signature == *tag.signature) return {index, found->second.callback};
            return {index, {}};
        }
        Memento dynamic = dynamicDelegate_.Run(tag.name, *tag.signature);
        if (dynamic) return {index, std::move(dynamic)};
        ++index;
    }
    return {-1, {}};
}

template <class Base>
auto IReflectableImpl<Base>::FindSignature(std::initializer_list<const wchar_t*> names)
    -> SignatureLookup {
    const runtime_type_base& none = runtime_type<void>::signature;
    std::int64_t index = 0;
    for (const wchar_t* name : names) {
        auto found = items_.find(name);
        if (found != items_.end()) return {index, found->second.signature};
        const runtime_type_base& dynamic = dynamicSignature_.Run(name);
        if (dynamic != none) return {index, &dynamic};
        ++index;
    }
    return {-1, &none};
}

// The header declares this instantiation extern, so the member bodies above reach other source
// files only through this line.
template class IReflectableImpl<IDataSource>;

bool IDataSourceImpl::QueryInterface(const GUID& id, void** out) {
    if (!out || !(id == IID_IDataSource)) return false;
    *out = static_cast<IDataSource*>(this);
    return true;
}

// There is no count of owners: one call destroys the object, so it must have come from new.
void IDataSourceImpl::Release() { delete this; }

IDataSourceImpl::~IDataSourceImpl() { DestroyListenerTable(); }

details::ListenerTable& IDataSourceImpl::Table() {
    details::ListenerTable* table = pListeners_.load(std::memory_order_acquire);
    if (table) return *table;
    auto made = std::make_unique<details::ListenerTable>();
    // If two threads get here together, the loser's exchange fails and writes the winner's address
    // into table, while made frees the unused one. The failed exchange loads with acquire, so the
    // winner's table is seen fully built.
    if (pListeners_.compare_exchange_strong(table, made.get(), std::memory_order_acq_rel)) {
        return *made.release();
    }
    return *table;  // another thread made it first
}

void IDataSourceImpl::DestroyListenerTable() noexcept { delete pListeners_.exchange(nullptr); }

Subscription IDataSourceImpl::Subscribe(Listener listener, const WexoStringW& name) {
    return Table().Add(name, std::move(listener));
}

bool IDataSourceImpl::HasSubscribers(const WexoStringW& name) {
    // Read without Table(), so that a mere question does not create a table.
    details::ListenerTable* table = pListeners_.load(std::memory_order_acquire);
    return table && table->HasSubscribers(name);
}

std::vector<WexoStringW> IDataSourceImpl::GetSubscribedNames() {
    details::ListenerTable* table = pListeners_.load(std::memory_order_acquire);
    return table ? table->Names() : std::vector<WexoStringW>{};
}

void IDataSourceImpl::NotifyNames(const WexoStringW& names) {
    if (names.IsEmpty()) return;
    const std::vector<WexoStringW> pieces = WexoUtils::String::Split(names, L',', false, true);
    details::ListenerTable& table = Table();
    // Names run in the order written and repeats count: "a,a" notifies a twice. A "*" in a later
    // place is an ordinary name.
    if (pieces.empty() || !(pieces.front() == L"*")) {
        for (const WexoStringW& piece : pieces) table.Notify(piece);
        return;
    }
    // Each exclusion is its piece without the first character, whatever that is.
    std::vector<WexoStringW> excluded;
    // "*,-Title" and "*,xTitle" both leave out Title.
    for (std::size_t i = 1; i < pieces.size(); ++i) excluded.push_back(pieces[i].Mid(1));
    for (auto item = ItemsBegin(); item != ItemsEnd(); ++item) {
        // Getters and events are functions and are left to broadcasts that name them. Members
        // known only to the dynamic hooks are not in the item table, so "*" does not reach them
        // either.
        if (item->second.signature->is_function()) continue;
        if (std::find(excluded.begin(), excluded.end(), item->first) != excluded.end()) continue;
        table.Notify(item->first);
    }
}

void* DataSourceImpl::QueryForwarded(const GUID& id) {
    return pForwarder_ ? pForwarder_->QueryForwarded(id) : nullptr;
}

void DataSourceImpl::Broadcast(const WexoStringW& names) {
    // A text that comes too early is dropped, not kept for later.
    if (!IsPostConstructed()) return;
    NotifyNames(names);
}

DataSourceImpl::~DataSourceImpl() {
    // The listeners go before the destruction callbacks run, so no callback can reach one of them
    // by broadcasting. The derived part of the source is already gone here, so the dynamic hooks
    // answer with their base versions.
    DestroyListenerTable();
    NotifyDestruction();
}
