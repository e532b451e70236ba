// The interfaces of a data source: identity (IBaskoGeneric), change broadcasting (IBroadcaster)
// and reflection of named members (IReflectable), joined in IDataSource. The host implements
// them too, so the order of the operations is fixed.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <map>
#include <utility>
#include <vector>

#include "datasource/runtime_type.h"
#include "foundation/core/any.h"
#include "foundation/core/callback.h"
#include "foundation/core/subscription.h"
#include "foundation/strings/wexo_string.h"
#include "platform/export.h"
#include "platform/win/guid.h"

// {e7971a8a-7e61-442a-8ffc-4ec80a8e756e}, the one id QueryInterface answers.
inline constexpr GUID IID_IDataSource = {
    0xe7971a8a, 0x7e61, 0x442a, {0x8f, 0xfc, 0x4e, 0xc8, 0x0a, 0x8e, 0x75, 0x6e}};

namespace details::Reflectable {

// A reflected member: its callback (empty for a member declared by type only) and signature.
struct ReflectedItem {
    WexoUtils::RepeatingCallbackMemento callback;
    const runtime_type_base* signature = nullptr;
};

// Names in the order of the string class's text order; looked up by NUL-terminated names.
struct NameLess {
    using is_transparent = void;
    bool operator()(WexoPlatform::WexoStringViewT<wchar_t> a,
                    WexoPlatform::WexoStringViewT<wchar_t> b) const noexcept {
        return WexoUtils::details::WideTextLess(a.GetRawUnterminatedString(), a.GetLength(),
                                                b.GetRawUnterminatedString(), b.GetLength());
    }
};

using ItemMap = std::map<WexoPlatform::WexoStringW, ReflectedItem, NameLess>;

// One name to look for, with the signature its callback must have.
struct DelegateTag {
    const wchar_t* name;
    const runtime_type_base* signature;
};

// The position in the list asked for (-1: none matched) and what was found there.
using DelegateLookup = std::pair<std::int64_t, WexoUtils::RepeatingCallbackMemento>;
using SignatureLookup = std::pair<std::int64_t, const runtime_type_base*>;

}  // namespace details::Reflectable

class WEXO_EXPORT IBaskoGeneric {
public:
    // False for a null out pointer or another id, which leaves *out unchanged. Adds no reference.
    virtual bool QueryInterface(const GUID& id, void** out) = 0;
    // Deletes the object; there is no reference count.
    virtual void Release() = 0;

protected:
    ~IBaskoGeneric() = default;
};

// The concrete object behind a data source.
class WEXO_EXPORT IDataSourceBase {
public:
    virtual ~IDataSourceBase();
};

// Where a data source may pass on the query of its fourth operation.
class WEXO_EXPORT IDataSourceForwarder {
public:
    virtual void* QueryForwarded(const GUID& id) = 0;

protected:
    ~IDataSourceForwarder() = default;
};

class WEXO_EXPORT IBroadcaster {
public:
    using Listener = WexoUtils::RepeatingCallback<void()>;

    // The listener runs whenever the name is broadcast, until the subscription ends.
    virtual WexoUtils::Subscription Subscribe(Listener listener,
                                              const WexoPlatform::WexoStringW& name) = 0;
    // One name, names separated by commas, or "*" and exclusions each after one character.
    virtual void Broadcast(const WexoPlatform::WexoStringW& names) = 0;
    virtual bool HasSubscribers(const WexoPlatform::WexoStringW& name) = 0;
    virtual std::vector<WexoPlatform::WexoStringW> GetSubscribedNames() = 0;
    virtual ~IBroadcaster();
};

class WEXO_EXPORT IReflectable {
public:
    using ItemMap = details::Reflectable::ItemMap;
    using DelegateTag = details::Reflectable::DelegateTag;
    using DelegateLookup = details::Reflectable::DelegateLookup;
    using SignatureLookup = details::Reflectable::SignatureLookup;
    using Memento = WexoUtils::RepeatingCallbackMemento;
    using Notification = WexoUtils::RepeatingCallback<void()>;

    // A name the source does not know counts as a value.
    virtual bool IsValueMember(const wchar_t* name) = 0;
    virtual bool IsWritableValueMember(const wchar_t* name) = 0;
    // Callable members made on demand, outside the item table; empty / void when none.
    virtual Memento GetDynamicDelegate(const wchar_t* name, const runtime_type_base& signature) = 0;
    virtual const runtime_type_base& GetDynamicSignature(const wchar_t* name) = 0;
    // Run when the source is destroyed, the early ones first.
    virtual WexoUtils::Subscription RegisterForEarlyDestroyNotification(Notification callback) = 0;
    virtual WexoUtils::Subscription RegisterForDestroyNotification(Notification callback) = 0;
    virtual ItemMap::const_iterator ItemsBegin() const = 0;
    virtual ItemMap::iterator ItemsBegin() = 0;
    virtual ItemMap::const_iterator ItemsEnd() const = 0;
    virtual ItemMap::iterator ItemsEnd() = 0;
    virtual ~IReflectable();
    virtual void AddDelegate(const WexoPlatform::WexoStringW& name, const Memento& callback,
                             const runtime_type_base& signature) = 0;
    virtual void AddSignature(const WexoPlatform::WexoStringW& name,
                              const runtime_type_base& signature) = 0;
    // The first tag whose name the source knows decides, whether or not its signature matches.
    virtual DelegateLookup FindDelegate(std::initializer_list<DelegateTag> tags) = 0;
    virtual SignatureLookup FindSignature(std::initializer_list<const wchar_t*> names) = 0;

    Memento GetDelegateMemento(const wchar_t* name, const runtime_type_base& signature) {
        return FindDelegate({DelegateTag{name, &signature}}).second;
    }

    template <class Signature>
    WexoUtils::RepeatingCallback<Signature> GetDelegate(const wchar_t* name) {
        return WexoUtils::RepeatingCallback<Signature>(
            GetDelegateMemento(name, runtime_type<Signature>::signature));
    }

    // The callback of whichever name is found first; the other stays empty.
    template <class First, class Second>
    std::pair<WexoUtils::RepeatingCallback<First>, WexoUtils::RepeatingCallback<Second>>
    GetDelegates(const wchar_t* first, const wchar_t* second) {
        auto [index, memento] =
            FindDelegate({DelegateTag{first, &runtime_type<First>::signature},
                          DelegateTag{second, &runtime_type<Second>::signature}});
        if (index == 0) return {WexoUtils::RepeatingCallback<First>(memento), {}};
        if (index == 1) return {{}, WexoUtils::RepeatingCallback<Second>(memento)};
        return {};
    }

    // "get_" + the bind name, else "get_arged_" + the name before its first ':'.
    template <class T>
    std::pair<WexoUtils::RepeatingCallback<T()>,
              WexoUtils::RepeatingCallback<T(const WexoPlatform::WexoStringW&)>>
    GetPropGetDelegates(const WexoPlatform::WexoStringW& bindName) {
        return GetDelegates<T(), T(const WexoPlatform::WexoStringW&)>(
            Prefixed(L"get_", bindName), Prefixed(L"get_arged_", PathOf(bindName)));
    }
    template <class T>
    WexoUtils::RepeatingCallback<T()> GetPropGetDelegate(
        const WexoPlatform::WexoStringW& bindName) {
        return GetPropGetDelegates<T>(bindName).first;
    }
    template <class T>
    WexoUtils::RepeatingCallback<T(const WexoPlatform::WexoStringW&)> GetPropGetArgedDelegate(
        const WexoPlatform::WexoStringW& bindName) {
        return GetPropGetDelegates<T>(bindName).second;
    }

    // "put_" + the bind name, else "put_arged_" + the name before its first ':'.
    template <class T>
    std::pair<WexoUtils::RepeatingCallback<void(const T&)>,
              WexoUtils::RepeatingCallback<void(const WexoPlatform::WexoStringW&, const T&)>>
    GetPropSetDelegates(const WexoPlatform::WexoStringW& bindName) {
        return GetDelegates<void(const T&), void(const WexoPlatform::WexoStringW&, const T&)>(
            Prefixed(L"put_", bindName), Prefixed(L"put_arged_", PathOf(bindName)));
    }
    template <class T>
    WexoUtils::RepeatingCallback<void(const T&)> GetPropSetDelegate(
        const WexoPlatform::WexoStringW& bindName) {
        return GetPropSetDelegates<T>(bindName).first;
    }
    template <class T>
    WexoUtils::RepeatingCallback<void(const WexoPlatform::WexoStringW&, const T&)>
    GetPropSetArgedDelegate(const WexoPlatform::WexoStringW& bindName) {
        return GetPropSetDelegates<T>(bindName).second;
    }

    // The part of a bind name before its first ':' (all of it without one).
    static WexoPlatform::WexoStringW PathOf(const WexoPlatform::WexoStringW& bindName);

private:
    static WexoPlatform::WexoStringW Prefixed(const wchar_t* prefix,
                                              const WexoPlatform::WexoStringW& name);
};

// A pointer to any of the three parts reaches the same object.
class WEXO_EXPORT IDataSource : public IBaskoGeneric, public IBroadcaster, public IReflectable {
public:
    virtual const wchar_t* GetName() = 0;
    // Passed on to an attached forwarder; null when none is attached.
    virtual void* QueryForwarded(const GUID& id) = 0;
    virtual IDataSourceBase* GetSourceObject() = 0;
    virtual IDataSourceBase* GetSourceObjectImpl() = 0;
};
