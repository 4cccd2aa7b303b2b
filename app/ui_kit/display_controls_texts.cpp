#include "app/core/translation_service.h"

// Texts of the kit's small display controls.
namespace {
const app::TextRowsRegistration displayControlsTexts{
    {"no_data", "No data", "暫無數據", "Нет данных", "Không có dữ liệu"},
};
} // namespace
