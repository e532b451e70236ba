// The native handle of a fill package: a subtype container whose description is a FillInfo.
#pragma once

#include "containers/fills/fill_container_data_factory.h"
#include "containers/fills/fill_info.h"
#include "containers/subtypes/zip_container_subtype.h"
#include "platform/export.h"

class WEXO_EXPORT FillContainer
    : public ZipContainerSubtype<FillInfo, FillContainerDataFactory, FillContainer> {};
