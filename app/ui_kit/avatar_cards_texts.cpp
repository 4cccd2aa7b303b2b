#include "app/core/translation_service.h"

// Texts of the contact cards and the desktop-login strip.
namespace {
const app::TextRowsRegistration avatarCardsTexts{
    {"info_name", "Nickname", "暱稱", "Никнейм", "Biệt danh"},
    {"PC_is_logged_in", "PC Logged In", "電腦已登入", "Вход на ПК выполнен", "Đã đăng nhập trên PC"},
};
} // namespace
