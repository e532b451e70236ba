// The library's reusable data source: a table of reflected members, two destruction
// notification lists and a listener table whose listeners run outside its lock. Concrete
// sources derive from DataSource<T>, call PostConstruct once built, and only then broadcast.
#pragma once

#include <atomic>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "datasource/data_source.h"
#include "foundation/core/post_constructible.h"
#include "foundation/core/weak_ptr.h"
#include "platform/export.h"

namespace details {

// Callbacks run in subscription order; one cancelled by an earlier callback is skipped.
// No lock: filled before the source is shared, notified only by its destruction.
class WEXO_EXPORT NotificationList {
public:
    using Callback = WexoUtils::RepeatingCallback<void()>;

    NotificationList() = default;
    NotificationList(const NotificationList&) = delete;
    NotificationList& operator=(const NotificationList&) = delete;

    WexoUtils::Subscription Subscribe(Callback callback);
    void Notify();

private:
    void Unsubscribe(std::uint64_t id);

    std::unordered_map<std::uint64_t, Callback> callbacks_;
    std::uint64_t nextId_ = 0;
    // Last, so subscriptions still held see the list gone before its callbacks are released.
    WexoUtils::WeakPtrFactory<NotificationList> weakFactory_{this};
};

class ListenerTable;

}  // namespace details

template <class Base>
class WEXO_EXPORT IReflectableImpl : public Base {
public:
    using DelegateLookup = IReflectable::DelegateLookup;
    using DelegateTag = IReflectable::DelegateTag;
    using ItemMap = IReflectable::ItemMap;
    using Memento = IReflectable::Memento;
    using Notification = IReflectable::Notification;
    using SignatureLookup = IReflectable::SignatureLookup;

    bool IsValueMember(const wchar_t* name) override;
    bool IsWritableValueMember(const wchar_t* name) override;
    Memento GetDynamicDelegate(const wchar_t* name, const runtime_type_base& signature) override;
    const runtime_type_base& GetDynamicSignature(const wchar_t* name) override;
    WexoUtils::Subscription RegisterForEarlyDestroyNotification(Notification callback) override;
    WexoUtils::Subscription RegisterForDestroyNotification(Notification callback) override;
    typename ItemMap::const_iterator ItemsBegin() const override { return items_.begin(); }
    typename ItemMap::iterator ItemsBegin() override { return items_.begin(); }
    typename ItemMap::const_iterator ItemsEnd() const override { return items_.end(); }
    typename ItemMap::iterator ItemsEnd() override { return items_.end(); }
    ~IReflectableImpl() override;
    void AddDelegate(const WexoPlatform::WexoStringW& name, const Memento& callback,
                     const runtime_type_base& signature) override;
    void AddSignature(const WexoPlatform::WexoStringW& name,
                      const runtime_type_base& signature) override;
    DelegateLookup FindDelegate(std::initializer_list<DelegateTag> tags) override;
    SignatureLookup FindSignature(std::initializer_list<const wchar_t*> names) override;

protected:
    IReflectableImpl();
    // The early list, then the other; once.
    void NotifyDestruction();

private:
    details::NotificationList earlyDestroy_;
    details::NotificationList destroy_;
    // Bound to this object's own slots, so a derived source's members are found.
    WexoUtils::RepeatingCallback<Memento(const wchar_t*, const runtime_type_base&)>
        dynamicDelegate_;
    WexoUtils::RepeatingCallback<const runtime_type_base&(const wchar_t*)> dynamicSignature_;
    ItemMap items_;
    bool destructionNotified_ = false;
};

template <class Base>
class IBroadcasterImpl : public Base {};

extern template class IReflectableImpl<IDataSource>;

class WEXO_EXPORT IDataSourceImpl : public IBroadcasterImpl<IReflectableImpl<IDataSource>> {
public:
    bool QueryInterface(const GUID& id, void** out) override;
    void Release() override;
    IDataSourceBase* GetSourceObject() override { return GetSourceObjectImpl(); }

    WexoUtils::Subscription Subscribe(Listener listener,
                                      const WexoPlatform::WexoStringW& name) override;
    bool HasSubscribers(const WexoPlatform::WexoStringW& name) override;
    std::vector<WexoPlatform::WexoStringW> GetSubscribedNames() override;
    ~IDataSourceImpl() override;

protected:
    IDataSourceImpl() = default;
    // Notifies the names of a broadcast text, creating the listener table when needed.
    void NotifyNames(const WexoPlatform::WexoStringW& names);
    // Drops every listener without calling one; held subscriptions then cancel nothing.
    void DestroyListenerTable() noexcept;

private:
    details::ListenerTable& Table();

    // Made on first use; atomic so that two threads subscribing or broadcasting first agree on one.
    std::atomic<details::ListenerTable*> pListeners_{nullptr};
};

class WEXO_EXPORT DataSourceImpl : public WexoUtils::PostConstructible, public IDataSourceImpl {
public:
    void* QueryForwarded(const GUID& id) override;
    // Nothing until PostConstruct has run.
    void Broadcast(const WexoPlatform::WexoStringW& names) override;
    ~DataSourceImpl() override;

protected:
    DataSourceImpl() = default;

private:
    IDataSourceForwarder* pForwarder_ = nullptr;
};

template <class T>
class PartialDataSource : public virtual DataSourceImpl {
public:
    void Broadcast(const WexoPlatform::WexoStringW& names) override {
        DataSourceImpl::Broadcast(names);
    }
};

// T names the source with a static DataSourceName().
template <class T>
class DataSource : public IDataSourceBase, public PartialDataSource<T> {
public:
    const wchar_t* GetName() override { return T::DataSourceName(); }
    IDataSourceBase* GetSourceObjectImpl() override { return this; }
};
