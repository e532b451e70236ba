#include "foundation/core/callback.h"

namespace WexoUtils::details {

BindStateBase::BindStateBase(InvokeFuncStorage invoke, DestroyFunc destroy) noexcept
    : m_invoke(invoke), m_destroy(destroy), m_query(&DefaultQuery) {}

BindStateBase::BindStateBase(InvokeFuncStorage invoke, DestroyFunc destroy,
                             QueryFunc query) noexcept
    : m_invoke(invoke), m_destroy(destroy), m_query(query) {}

bool BindStateBase::DefaultQuery(const BindStateBase*, int kind) noexcept {
    return kind == kQueryMaybeValid;
}

}  // namespace WexoUtils::details
