/*
 * Sets up the header shared by bind states; a state given no query function gets a default that
 * reports it as maybe valid and never cancelled.
 */
#include "foundation/core/callback.h"

namespace WexoUtils::details {

BindStateBase::BindStateBase(InvokeFuncStorage invoke, DestroyFunc destroy) noexcept
    : invoke_(invoke), destroy_(destroy), query_(&DefaultQuery) {}

BindStateBase::BindStateBase(InvokeFuncStorage invoke, DestroyFunc destroy,
                             QueryFunc query) noexcept
    : invoke_(invoke), destroy_(destroy), query_(query) {}

bool BindStateBase::DefaultQuery(const BindStateBase*, int kind) noexcept {
    return kind == kQueryMaybeValid;
}

}  // namespace WexoUtils::details
