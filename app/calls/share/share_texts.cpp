#include "app/core/translation_service.h"

// Texts of the screen share's dialogs and of the screen-share test page.
namespace {
const app::TextRowsRegistration shareTexts{
    {"Share your screen", "Share your screen", "共享你的螢幕", "Показать экран", "Chia sẻ màn hình của bạn"},
    {"继续", "Continue", "繼續", "Продолжить", "Tiếp tục"},
    {"结束", "End", "結束", "Завершить", "Kết thúc"},
    {"Please start screen sharing first", "Please start screen sharing first", "請先開始螢幕共享",
     "Сначала начните показ экрана", "Vui lòng bắt đầu chia sẻ màn hình trước"},
    {"Start screen casting", "Start screen casting", "開始投屏", "Начать показ", "Bắt đầu trình chiếu"},
    {"Screen sharing is already enabled, please do not enable it again",
     "Screen sharing is already enabled, please do not enable it again", "螢幕共享已開啟，請勿重複開啟",
     "Показ экрана уже включён, не включайте его снова", "Chia sẻ màn hình đã bật, vui lòng không bật lại"},
    {"share_test_channel_missing", "The screen-share test channel is not set", "未設定螢幕共享測試頻道",
     "Тестовый канал показа экрана не задан", "Chưa đặt kênh thử nghiệm chia sẻ màn hình"},
};
} // namespace
