#include "app/core/translation_service.h"

// Texts of the edit-photo dialog.
namespace {
const app::TextRowsRegistration uiKitExtraTexts{
    {"edit_photo_save_failed", "The picture could not be saved", "图片保存失败",
     "Не удалось сохранить изображение", "Không thể lưu ảnh"},
};
} // namespace
