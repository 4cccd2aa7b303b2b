#include "app/core/translation_service.h"

// Texts of the user's own pages: the newer layout's own page, its settings page, the page "other" and the
// older profile page.
namespace {
const app::TextRowsRegistration mineTexts{
    {"settings", "Settings", "設置", "Настройки", "Cài đặt"},
    {"edit_info", "Edit profile", "編輯資料", "Изменить профиль", "Sửa hồ sơ"},
    {"club_manage", "Club services", "俱樂部服務", "Услуги клуба", "Dịch vụ câu lạc bộ"},
    {"payment_password", "Payment password", "支付密碼", "Платёжный пароль", "Mật khẩu thanh toán"},
    {"find_new_version", "New version", "新版本", "Новая версия", "Phiên bản mới"},
    {"other", "Other", "其他", "Другое", "Khác"},
    {"unfollow", "Unfollow", "取消關注", "Отписаться", "Bỏ theo dõi"},
    {"wanna_logout", "Do you want to sign out?", "確定要退出登錄嗎？", "Выйти из аккаунта?", "Bạn muốn đăng xuất?"},
};
} // namespace
