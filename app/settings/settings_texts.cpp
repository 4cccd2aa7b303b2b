#include "app/core/translation_service.h"

// Texts of the settings home and the desktop settings frame.
namespace {
const app::TextRowsRegistration settingsTexts{
    {"setting", "Settings", "設置", "Настройки", "Cài đặt"},
    {"card_package", "Wallet", "錢包", "Кошелёк", "Ví"},
    {"setting_local", "Language", "語言", "Язык", "Ngôn ngữ"},
    {"setting_version", "Version", "版本號", "Версия", "Phiên bản"},
    {"nav_suggest", "Feedback", "意見反饋", "Обратная связь", "Góp ý"},
    {"build", "Build", "構建", "Сборка", "Bản dựng"},
    {"notification_settings_unavailable", "Change the notifications in your desktop's system settings",
     "請在桌面的系統設置中更改通知", "Измените уведомления в системных настройках рабочего стола",
     "Hãy thay đổi thông báo trong phần cài đặt hệ thống của máy tính"},
    {"destroy success", "Account deleted", "註銷成功", "Аккаунт удалён", "Đã xóa tài khoản"},
    {"switching_line", "Switching line...", "正在切換線路...", "Переключение линии...",
     "Đang chuyển tuyến..."},
    {"switch_done", "Line switched", "切換成功", "Линия переключена", "Đã chuyển tuyến"},
    {"gen_image", "Generating picture...", "正在生成圖片...", "Создание изображения...", "Đang tạo ảnh..."},
    {"generate_image_fail_tip", "The picture could not be uploaded, please try again", "圖片上傳失敗，請重試",
     "Не удалось загрузить изображение, попробуйте ещё раз", "Không tải được ảnh lên, vui lòng thử lại"},
    {"wait_approve", "Under review", "審核中", "На проверке", "Đang xét duyệt"},
    {"approved", "Verified", "已認證", "Подтверждено", "Đã xác minh"},
    {"forbid", "Forbidden", "已禁用", "Запрещено", "Bị cấm"},
    {"not_certified", "Not verified", "未認證", "Не подтверждено", "Chưa xác minh"},
};
} // namespace
