/*
 * Registers four account failure texts through a static object's constructor, so no call is needed
 * here. Each row holds the key first, then the English, Traditional Chinese, Russian and
 * Vietnamese wording, in that order.
 */
#include "app/core/translation_service.h"

// Texts of the account operations' own failures.
namespace {
const app::TextRowsRegistration operationsOneTexts{
    {"login_failed", "Login failed", "登錄失敗", "Не удалось войти", "Đăng nhập thất bại"},
    {"code_error", "The verification code is wrong", "驗證碼錯誤", "Неверный код подтверждения",
     "Mã xác minh không đúng"},
    {"password_character_latter_combination", "The password must combine letters and digits",
     "密碼須為字母與數字組合", "Пароль должен сочетать буквы и цифры", "Mật khẩu phải kết hợp chữ và số"},
    {"old_password_error", "The old password is wrong", "舊密碼錯誤", "Неверный старый пароль",
     "Mật khẩu cũ không đúng"},
};
} // namespace
