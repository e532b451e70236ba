/*
 * Connects a named member of a data source to a typed value, or to a call that takes nothing. A
 * bind first gets its names and source; PostConstruct then looks the accessors up and registers
 * for the source's destruction, and later reads, writes and calls run the callbacks found there.
 * The destruction notice drops those callbacks and the source pointer, after which the bind
 * behaves as if it had found nothing.
 */
#include "hosting/binding/binds.h"

#include <utility>
#include <vector>

namespace Framework {

const wchar_t* const kstrNullData = L"WexoFrmWk::NullData";
const wchar_t* const kstrNullPath = L"WexoFrmWk::NullPath";

namespace {

bool Names(const WexoStringW& text, const wchar_t* nullMarker) {
    return !text.IsEmpty() && text != nullMarker;
}

}  // namespace

namespace BindingHelpers {

SplitPathAndArg SplitPathAndArg::FromPath(const WexoStringW& name) {
    const int32_t colon = name.Find(L':');
    if (colon < 0) return {name, WexoStringW()};
    return {name.Left(colon), name.Mid(colon + 1)};
}

IInvokableBase::~IInvokableBase() = default;

void EventType<void()>::Bind(IDataSource& source, const WexoStringW& name) {
    const SplitPathAndArg split = SplitPathAndArg::FromPath(name);
    const runtime_type_base* signature =
        source.FindSignature({name.GetString(), split.path.GetString()}).second;
    if (!signature) return;
    if (*signature == runtime_type<void()>::signature) {
        // Asks by the full name even when the path supplied the signature. For "Run:Now" on a
        // source whose Run takes nothing, no such member is found, callback_ stays empty and
        // Invoke returns false.
        callback_ = source.GetDelegate<void()>(name.GetString());
    } else if (!split.arg.IsEmpty() &&
               *signature == runtime_type<void(const WexoStringW&)>::signature) {
        argument_ = split.arg;
        stringCallback_ = source.GetDelegate<void(const WexoStringW&)>(split.path.GetString());
    }
}

bool EventType<void()>::Invoke() const {
    if (callback_) {
        callback_.Run();
        return true;
    }
    if (stringCallback_) {
        stringCallback_.Run(argument_);
        return true;
    }
    return false;
}

void EventType<void()>::Reset() noexcept {
    callback_.Reset();
    // argument_ may keep its text, since Invoke reads it only while stringCallback_ is set.
    stringCallback_.Reset();
}

}  // namespace BindingHelpers

IBaseBind::IBaseBind(const WexoStringW& context, const WexoStringW& sourceName,
                     const WexoStringW& property)
    : dataContext_(context), dataSourceName_(sourceName), dataProperty_(property) {}

IBaseBind::~IBaseBind() = default;

// Relaxed order is enough because the caller must already hold a share, so the count cannot reach
// zero meanwhile.
void RetainBind(IBaseBind& bind) noexcept { bind.shares_.fetch_add(1, std::memory_order_relaxed); }

void ReleaseBind(IBaseBind* bind) noexcept {
    // fetch_sub returns the count before the subtraction, so 1 marks the last share. The
    // acquire-release order makes the writes of threads that let go earlier visible before the
    // delete.
    if (bind && bind->shares_.fetch_sub(1, std::memory_order_acq_rel) == 1) delete bind;
}

WexoStringW IBaseBind::QualifiedName() const {
    WexoStringW name;
    if (Names(dataContext_, kstrNullData)) name += dataContext_;
    if (Names(dataSourceName_, kstrNullData)) {
        name += L"::";
        name += dataSourceName_;
    }
    if (Names(dataProperty_, kstrNullPath)) {
        name += L"::";
        name += dataProperty_;
    }
    return name;
}

template <class T>
WDataBind<T>::WDataBind(const WexoStringW& context, IDataSource& source,
                        const WexoStringW& property, BindTypeEnum bindType,
                        UpdateTypeEnum updateType)
    : IDataBind<T>(context, WexoStringW(source.GetName()), property),
      pSource_(&source),
      bindType_(bindType),
      updateType_(updateType) {}

// Members go in reverse order: the weak factory, the destruction subscription, the accessors.
template <class T>
WDataBind<T>::~WDataBind() = default;

template <class T>
void WDataBind<T>::PostConstruct(BindParser*) {
    if (!pSource_) return;
    IDataSource& source = *pSource_;
    const WexoStringW& property = this->dataProperty_;
    const WexoStringW path = BindingHelpers::SplitPathAndArg::FromPath(property).path;
    getter_ = source.GetPropGetDelegate<T>(property);
    // Without a full-name getter, "Color:Fill" falls back to a member of "Color" that takes "Fill"
    // as its argument. For a name with no colon the path is the whole name and the argument passed
    // is empty.
    if (!getter_) argGetter_ = source.GetPropGetArgedDelegate<T>(path);
    // For the other bind types both setters stay empty, which is what makes WriteDataSource drop
    // their writes.
    if (bindType_ == kBindReadWrite) {
        setter_ = source.GetPropSetDelegate<T>(property);
        if (!setter_) argSetter_ = source.GetPropSetArgedDelegate<T>(path);
    }
    destroySubscription_.Cancel();
    destroySubscription_ = source.RegisterForDestroyNotification(
        WexoUtils::BindRepeating(&WDataBind::OnDataSourceDestroyed, weakFactory_.GetWeakPtr()));
}

template <class T>
void WDataBind<T>::ReadDataSource(T& value) const {
    try {
        if (getter_)
            value = getter_.Run();
        else if (argGetter_)
            value =
                argGetter_.Run(BindingHelpers::SplitPathAndArg::FromPath(this->dataProperty_).arg);
    } catch (...) {
    }
}

template <class T>
void WDataBind<T>::WriteDataSource(const T& value) const {
    try {
        if (setter_)
            setter_.Run(value);
        else if (argSetter_)
            argSetter_.Run(BindingHelpers::SplitPathAndArg::FromPath(this->dataProperty_).arg,
                           value);
    } catch (...) {
    }
}

template <class T>
WexoUtils::Subscription WDataBind<T>::RegisterForChangeNotification(
    const WexoUtils::RepeatingCallback<void()>& listener) {
    if (!pSource_) return {};
    const WexoStringW& property = this->dataProperty_;
    // Collected so that the one returned handle cancels both subscriptions. A source that
    // broadcasts both names runs the listener twice.
    std::vector<WexoUtils::Subscription> parts;
    parts.push_back(pSource_->Subscribe(listener, property));
    const BindingHelpers::SplitPathAndArg split =
        BindingHelpers::SplitPathAndArg::FromPath(property);
    if (!split.arg.IsEmpty()) parts.push_back(pSource_->Subscribe(listener, split.path));
    return WexoUtils::Subscription(std::move(parts));
}

template <class T>
void WDataBind<T>::OnDataSourceDestroyed() {
    destroySubscription_.Cancel();
    getter_.Reset();
    setter_.Reset();
    argGetter_.Reset();
    argSetter_.Reset();
    // From here RegisterForChangeNotification returns an empty subscription; the names stay, so
    // QualifiedName still works.
    pSource_ = nullptr;
}

// The members of the template are defined in this file, so a bind of another type needs its own
// instantiation here or it will not link.
template class WDataBind<int>;
template class WDataBind<unsigned int>;
template class WDataBind<std::int64_t>;
template class WDataBind<double>;
template class WDataBind<WexoStringW>;

IEventBind::IEventBind() : IBaseBind(kstrNullData, kstrNullData, kstrNullPath) {}

IEventBind::~IEventBind() {
    subscription_.Cancel();
    function_ = nullptr;
    delete std::exchange(pOwnedInvokable_, nullptr);
}

WEventBind<void()>::WEventBind() = default;

WEventBind<void()>::~WEventBind() = default;

void WEventBind<void()>::SetEventParameters(const WexoStringW& context, IDataSource& source,
                                            const WexoStringW& property,
                                            UpdateTypeEnum updateType) {
    // Ends the registration with the previous source, whose destruction would otherwise clear the
    // pointer to the new one. The member itself is looked up only in PostConstruct, which must
    // follow.
    destroySubscription_.Cancel();
    pSource_ = &source;
    dataContext_ = context;
    dataSourceName_ = source.GetName();
    dataProperty_ = property;
    updateType_ = updateType;
}

void WEventBind<void()>::PostConstruct() {
    if (!pSource_) return;
    invokable_.Bind(*pSource_, dataProperty_);
    destroySubscription_.Cancel();
    destroySubscription_ = pSource_->RegisterForDestroyNotification(
        WexoUtils::BindRepeating(&WEventBind::OnDataSourceDestroyed, weakFactory_.GetWeakPtr()));
}

void WEventBind<void()>::OnDataSourceDestroyed() {
    destroySubscription_.Cancel();
    // GetInvokable still returns the address of invokable_ after this, so a caller gets false from
    // its Invoke and not a null pointer.
    invokable_.Reset();
    pSource_ = nullptr;
}

}  // namespace Framework
