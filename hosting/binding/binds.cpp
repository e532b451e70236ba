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
        m_callback = source.GetDelegate<void()>(name.GetString());
    } else if (!split.arg.IsEmpty() &&
               *signature == runtime_type<void(const WexoStringW&)>::signature) {
        m_argument = split.arg;
        m_stringCallback = source.GetDelegate<void(const WexoStringW&)>(split.path.GetString());
    }
}

bool EventType<void()>::Invoke() const {
    if (m_callback) {
        m_callback.Run();
        return true;
    }
    if (m_stringCallback) {
        m_stringCallback.Run(m_argument);
        return true;
    }
    return false;
}

void EventType<void()>::Reset() noexcept {
    m_callback.Reset();
    m_stringCallback.Reset();
}

}  // namespace BindingHelpers

IBaseBind::IBaseBind(const WexoStringW& context, const WexoStringW& sourceName,
                     const WexoStringW& property)
    : m_dataContext(context), m_dataSourceName(sourceName), m_dataProperty(property) {}

IBaseBind::~IBaseBind() = default;

WexoStringW IBaseBind::QualifiedName() const {
    WexoStringW name;
    if (Names(m_dataContext, kstrNullData)) name += m_dataContext;
    if (Names(m_dataSourceName, kstrNullData)) {
        name += L"::";
        name += m_dataSourceName;
    }
    if (Names(m_dataProperty, kstrNullPath)) {
        name += L"::";
        name += m_dataProperty;
    }
    return name;
}

template <class T>
WDataBind<T>::WDataBind(const WexoStringW& context, IDataSource& source,
                        const WexoStringW& property, BindTypeEnum bindType,
                        UpdateTypeEnum updateType)
    : IDataBind<T>(context, WexoStringW(source.GetName()), property),
      m_pSource(&source),
      m_bindType(bindType),
      m_updateType(updateType) {}

// Members go in reverse order: the weak factory, the destruction subscription, the accessors.
template <class T>
WDataBind<T>::~WDataBind() = default;

template <class T>
void WDataBind<T>::PostConstruct(BindParser*) {
    if (!m_pSource) return;
    IDataSource& source = *m_pSource;
    const WexoStringW& property = this->m_dataProperty;
    const WexoStringW path = BindingHelpers::SplitPathAndArg::FromPath(property).path;
    getter_ = source.GetPropGetDelegate<T>(property);
    if (!getter_) m_argGetter = source.GetPropGetArgedDelegate<T>(path);
    if (m_bindType == kBindReadWrite) {
        m_setter = source.GetPropSetDelegate<T>(property);
        if (!m_setter) m_argSetter = source.GetPropSetArgedDelegate<T>(path);
    }
    m_destroySubscription.Cancel();
    m_destroySubscription = source.RegisterForDestroyNotification(
        WexoUtils::BindRepeating(&WDataBind::OnDataSourceDestroyed, weakFactory_.GetWeakPtr()));
}

template <class T>
void WDataBind<T>::ReadDataSource(T& value) const {
    try {
        if (getter_)
            value = getter_.Run();
        else if (m_argGetter)
            value = m_argGetter.Run(BindingHelpers::SplitPathAndArg::FromPath(this->m_dataProperty).arg);
    } catch (...) {
    }
}

template <class T>
void WDataBind<T>::WriteDataSource(const T& value) const {
    try {
        if (m_setter)
            m_setter.Run(value);
        else if (m_argSetter)
            m_argSetter.Run(BindingHelpers::SplitPathAndArg::FromPath(this->m_dataProperty).arg,
                            value);
    } catch (...) {
    }
}

template <class T>
WexoUtils::Subscription WDataBind<T>::RegisterForChangeNotification(
    const WexoUtils::RepeatingCallback<void()>& listener) {
    if (!m_pSource) return {};
    const WexoStringW& property = this->m_dataProperty;
    std::vector<WexoUtils::Subscription> parts;
    parts.push_back(m_pSource->Subscribe(listener, property));
    const BindingHelpers::SplitPathAndArg split = BindingHelpers::SplitPathAndArg::FromPath(property);
    if (!split.arg.IsEmpty()) parts.push_back(m_pSource->Subscribe(listener, split.path));
    return WexoUtils::Subscription(std::move(parts));
}

template <class T>
void WDataBind<T>::OnDataSourceDestroyed() {
    m_destroySubscription.Cancel();
    getter_.Reset();
    m_setter.Reset();
    m_argGetter.Reset();
    m_argSetter.Reset();
    m_pSource = nullptr;
}

template class WDataBind<int>;
template class WDataBind<unsigned int>;
template class WDataBind<std::int64_t>;
template class WDataBind<double>;
template class WDataBind<WexoStringW>;

IEventBind::IEventBind() : IBaseBind(kstrNullData, kstrNullData, kstrNullPath) {}

IEventBind::~IEventBind() {
    m_subscription.Cancel();
    function_ = nullptr;
    delete std::exchange(m_pOwnedInvokable, nullptr);
}

WEventBind<void()>::WEventBind() = default;

WEventBind<void()>::~WEventBind() = default;

void WEventBind<void()>::SetEventParameters(const WexoStringW& context, IDataSource& source,
                                            const WexoStringW& property,
                                            UpdateTypeEnum updateType) {
    m_destroySubscription.Cancel();
    m_pSource = &source;
    m_dataContext = context;
    m_dataSourceName = source.GetName();
    m_dataProperty = property;
    m_updateType = updateType;
}

void WEventBind<void()>::PostConstruct() {
    if (!m_pSource) return;
    m_invokable.Bind(*m_pSource, m_dataProperty);
    m_destroySubscription.Cancel();
    m_destroySubscription = m_pSource->RegisterForDestroyNotification(
        WexoUtils::BindRepeating(&WEventBind::OnDataSourceDestroyed, weakFactory_.GetWeakPtr()));
}

void WEventBind<void()>::OnDataSourceDestroyed() {
    m_destroySubscription.Cancel();
    m_invokable.Reset();
    m_pSource = nullptr;
}

}  // namespace Framework
