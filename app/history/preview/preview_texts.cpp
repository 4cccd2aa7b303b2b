#include "app/core/translation_service.h"

// Texts of the media viewer.
namespace {
const app::TextRowsRegistration previewTexts{
    {"delete_failure", "Delete failed", "刪除失敗", "Не удалось удалить", "Xóa không thành công"},
};
} // namespace
