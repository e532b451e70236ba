// Native binds: one member of a host data source tied to one dependency property (a data bind,
// which reads, writes and reports changes of one value) or one delegate field (an event bind,
// which calls one member). The host shares this interface, so the order of the operations is
// fixed. Binds are made and used on the user-interface thread; a bind detaches itself when its
// source is destroyed and is reached by that notification only through a weak pointer.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>

#include "datasource/data_source.h"
#include "datasource/runtime_type.h"
#include "foundation/core/callback.h"
#include "foundation/core/subscription.h"
#include "foundation/core/weak_ptr.h"
#include "foundation/strings/wexo_string.h"
#include "platform/export.h"

namespace Framework {

using WexoPlatform::WexoStringW;

enum BindTypeEnum : std::int32_t {
    kBindOneTime = 0,    // the target takes the value once
    kBindReadOnly = 1,   // the target follows the source; its writes are dropped
    kBindReadWrite = 2,  // writes reach the source
};

// When the target writes back: 1 and 5 on every change, 2 on loss of focus, 3 only when asked;
// any other value leaves it to the element's default.
enum UpdateTypeEnum : std::int32_t {
    kUpdateDefault = 0,
    kUpdateOnChange = 1,
    kUpdateOnLostFocus = 2,
    kUpdateExplicit = 3,
    kUpdateEvent = 4,
    kUpdateOnChangeToo = 5,
};

// No data context or data source, and no data property. Constant-initialised, so they exist
// before any other load-time code runs; compared exactly.
WEXO_EXPORT extern const wchar_t* const kstrNullData;
WEXO_EXPORT extern const wchar_t* const kstrNullPath;

class BindParser;

namespace BindingHelpers {

// "path:arg" split at the first ':'; without one, the whole name is the path.
struct WEXO_EXPORT SplitPathAndArg {
    WexoStringW path;
    WexoStringW arg;
    static SplitPathAndArg FromPath(const WexoStringW& name);
};

class WEXO_EXPORT IInvokableBase {
public:
    virtual ~IInvokableBase();
};

template <class Signature>
class IInvokable;

template <>
class IInvokable<void()> : public IInvokableBase {
public:
    // True when something was called.
    virtual bool Invoke() const = 0;
};

template <class Signature>
class EventType;

// A member taking nothing, or one taking a string called with the argument of the bind's name.
template <>
class WEXO_EXPORT EventType<void()> final : public IInvokable<void()> {
public:
    void Bind(IDataSource& source, const WexoStringW& name);
    bool Invoke() const override;
    void Reset() noexcept;

private:
    WexoUtils::RepeatingCallback<void()> callback_;
    WexoStringW argument_;
    WexoUtils::RepeatingCallback<void(const WexoStringW&)> stringCallback_;
};

}  // namespace BindingHelpers

class IBaseBind;

// A bind lives until its owner and every live binding using it have let it go, so a host that
// replaces or drops its binds never frees one a hosted window still reads. The owner lets go with
// ReleaseBind in place of delete; a binding retains the bind while it uses it.
WEXO_EXPORT void RetainBind(IBaseBind& bind) noexcept;
// Null does nothing; the last share deletes the bind.
WEXO_EXPORT void ReleaseBind(IBaseBind* bind) noexcept;

class WEXO_EXPORT IBaseBind {
public:
    virtual ~IBaseBind();
    virtual const runtime_type_base& Signature() const = 0;
    virtual BindTypeEnum BindType() const = 0;
    virtual UpdateTypeEnum UpdateType() const = 0;
    // Context, "::" source name and "::" property, each left out when empty or a null marker.
    virtual WexoStringW QualifiedName() const;

    const WexoStringW& DataContext() const noexcept { return dataContext_; }
    const WexoStringW& DataSourceName() const noexcept { return dataSourceName_; }
    const WexoStringW& DataProperty() const noexcept { return dataProperty_; }

protected:
    IBaseBind(const WexoStringW& context, const WexoStringW& sourceName,
              const WexoStringW& property);
    IBaseBind(const IBaseBind&) = delete;
    IBaseBind& operator=(const IBaseBind&) = delete;

    WexoStringW dataContext_;
    WexoStringW dataSourceName_;
    WexoStringW dataProperty_;

private:
    friend void RetainBind(IBaseBind& bind) noexcept;
    friend void ReleaseBind(IBaseBind* bind) noexcept;

    // The owner's share and one per live binding reading through the bind.
    std::atomic<int> shares_{1};
};

class WEXO_EXPORT IBaseDataBind : public IBaseBind {
public:
    // Runs the listener when the source broadcasts the property (and its path, for a property
    // with an argument); empty once the source is gone.
    virtual WexoUtils::Subscription RegisterForChangeNotification(
        const WexoUtils::RepeatingCallback<void()>& listener) = 0;
    // Looks the accessors up; before any other operation. Callers pass null.
    virtual void PostConstruct(BindParser* parser) = 0;
    virtual const runtime_type_base& DataType() const = 0;

protected:
    using IBaseBind::IBaseBind;
};

template <class T>
class IDataBind : public IBaseDataBind {
public:
    const runtime_type_base& Signature() const override { return runtime_type<T>::signature; }
    const runtime_type_base& DataType() const override { return Signature(); }
    // Leaves the value unchanged when there is nothing to read or the accessor throws.
    virtual void ReadDataSource(T& value) const = 0;
    // Does nothing when there is nothing to write through; accessor exceptions are swallowed.
    virtual void WriteDataSource(const T& value) const = 0;

protected:
    using IBaseDataBind::IBaseDataBind;
};

template <class T>
class WEXO_EXPORT WDataBind final : public IDataBind<T> {
public:
    WDataBind(const WexoStringW& context, IDataSource& source, const WexoStringW& property,
              BindTypeEnum bindType, UpdateTypeEnum updateType);
    ~WDataBind() override;

    BindTypeEnum BindType() const override { return bindType_; }
    UpdateTypeEnum UpdateType() const override { return updateType_; }
    WexoUtils::Subscription RegisterForChangeNotification(
        const WexoUtils::RepeatingCallback<void()>& listener) override;
    void PostConstruct(BindParser* parser) override;
    void ReadDataSource(T& value) const override;
    void WriteDataSource(const T& value) const override;

private:
    void OnDataSourceDestroyed();

    IDataSource* pSource_;
    WexoUtils::RepeatingCallback<T()> getter_;
    WexoUtils::RepeatingCallback<T(const WexoStringW&)> argGetter_;
    WexoUtils::RepeatingCallback<void(const T&)> setter_;
    WexoUtils::RepeatingCallback<void(const WexoStringW&, const T&)> argSetter_;
    BindTypeEnum bindType_;
    UpdateTypeEnum updateType_;
    WexoUtils::Subscription destroySubscription_;
    // Last, so it is destroyed first and a pending destruction notice finds the bind gone.
    WexoUtils::WeakPtrFactory<WDataBind> weakFactory_{this};
};

extern template class WDataBind<int>;
extern template class WDataBind<unsigned int>;
extern template class WDataBind<std::int64_t>;
extern template class WDataBind<double>;
extern template class WDataBind<WexoStringW>;

class WEXO_EXPORT IEventBind : public IBaseBind {
public:
    BindTypeEnum BindType() const override { return kBindReadWrite; }
    virtual void SetEventParameters(const WexoStringW& context, IDataSource& source,
                                    const WexoStringW& property, UpdateTypeEnum updateType) = 0;
    // Whether the bind still has a data source.
    virtual bool IsInvokable() const = 0;
    virtual void PostConstruct() = 0;
    virtual const BindingHelpers::IInvokableBase* GetInvokable() const = 0;

    // Calls the invokable, if any; its answer is not looked at.
    template <class Signature = void()>
    void Invoke() const {
        if (const auto* invokable =
                static_cast<const BindingHelpers::IInvokable<Signature>*>(GetInvokable()))
            invokable->Invoke();
    }

protected:
    IEventBind();
    ~IEventBind() override;

    // For binds made by the host; the library's own leaves them empty.
    BindingHelpers::IInvokableBase* pOwnedInvokable_ = nullptr;
    std::function<void()> function_;
    WexoUtils::Subscription subscription_;
};

template <class Signature>
class WEventBind;

template <>
class WEXO_EXPORT WEventBind<void()> final : public IEventBind {
public:
    // Null markers and no source until SetEventParameters.
    WEventBind();
    ~WEventBind() override;

    const runtime_type_base& Signature() const override { return runtime_type<void()>::signature; }
    UpdateTypeEnum UpdateType() const override { return updateType_; }
    void SetEventParameters(const WexoStringW& context, IDataSource& source,
                            const WexoStringW& property, UpdateTypeEnum updateType) override;
    bool IsInvokable() const override { return pSource_ != nullptr; }
    void PostConstruct() override;
    const BindingHelpers::IInvokableBase* GetInvokable() const override { return &invokable_; }

private:
    void OnDataSourceDestroyed();

    BindingHelpers::EventType<void()> invokable_;
    IDataSource* pSource_ = nullptr;
    UpdateTypeEnum updateType_ = kUpdateEvent;
    WexoUtils::Subscription destroySubscription_;
    WexoUtils::WeakPtrFactory<WEventBind> weakFactory_{this};
};

}  // namespace Framework
