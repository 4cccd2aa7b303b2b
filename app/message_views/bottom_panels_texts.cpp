#include "app/core/translation_service.h"

// Texts of the tools panel under the newer conversation page's input bar.
namespace {
const app::TextRowsRegistration bottomPanelsTexts{
    {"chat_photo", "Photo", "拍照", "Фото", "Chụp ảnh"},
    {"chat_picture", "Picture", "圖片", "Изображение", "Hình ảnh"},
    {"chat_video", "Video", "視頻", "Видео", "Video"},
    {"screen_capture", "Screen capture", "截圖", "Снимок экрана", "Chụp màn hình"},
};
} // namespace
