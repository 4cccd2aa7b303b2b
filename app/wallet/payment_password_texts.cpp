/*
 * Registers the wording of the payment-password pages under the keys that the views and the
 * controller pass to text(), by constructing one constant at program start.
 */
#include "app/core/translation_service.h"

// Texts of the payment-password settings and dialogs.
namespace {
// Each row holds the key, then English, Traditional Chinese, Russian and Vietnamese, in that
// order. Keys must match the callers exactly, including the spaces and capital of "Verify through
// password". The settings row and the dialog title have separate keys although three of their
// wordings agree: the Russian ones differ.
const app::TextRowsRegistration paymentPasswordTexts{
    {"change_payment_password", "Change payment password", "修改支付密碼", "Изменить платёжный пароль",
     "Đổi mật khẩu thanh toán"},
    {"Verify through password", "Verify with your login password", "通過登錄密碼驗證", "Подтвердите паролем входа",
     "Xác minh bằng mật khẩu đăng nhập"},
    {"enter_login_password_text", "Enter your login password to confirm it is you.", "請輸入登錄密碼以確認是您本人。",
     "Введите пароль входа, чтобы подтвердить, что это вы.", "Nhập mật khẩu đăng nhập để xác nhận là bạn."},
    {"login_password_incorrect", "The login password is incorrect", "登錄密碼不正確", "Неверный пароль входа",
     "Mật khẩu đăng nhập không đúng"},
    {"change_payment_password_title", "Change payment password", "修改支付密碼", "Смена платёжного пароля",
     "Đổi mật khẩu thanh toán"},
    {"enter_the_current_password_to_verify", "Enter the current payment password to verify",
     "請輸入當前支付密碼進行驗證", "Введите текущий платёжный пароль для проверки",
     "Nhập mật khẩu thanh toán hiện tại để xác minh"},
    {"set_payment_password", "Set payment password", "設置支付密碼", "Установить платёжный пароль",
     "Đặt mật khẩu thanh toán"},
    {"first_input", "Enter a six-digit payment password", "請輸入六位數支付密碼", "Введите шестизначный платёжный пароль",
     "Nhập mật khẩu thanh toán sáu chữ số"},
    {"type_again_to_confirm", "Enter it again to confirm", "請再次輸入以確認", "Введите ещё раз для подтверждения",
     "Nhập lại để xác nhận"},
};
} // namespace
