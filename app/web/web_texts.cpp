/*
 * Registers the rows by constructing one static object, which nothing here calls by name. The web
 * page's title and the payment prompts ask for these texts by key, so a renamed key must be
 * changed there too.
 */
#include "app/core/translation_service.h"

// Texts of the web-view windows' payment prompts.
namespace {
// Each row is the key, then English, Chinese, Russian and Vietnamese, in that order.
const app::TextRowsRegistration webTexts{
    {"service", "Service", "服務", "Сервис", "Dịch vụ"},
    {"set_payment_pwd_tips", "You have not set a payment password yet. Set one now?",
     "您尚未设置支付密码，是否立即设置？", "Вы ещё не установили платёжный пароль. Установить сейчас?",
     "Bạn chưa đặt mật khẩu thanh toán. Đặt ngay?"},
    {"set_payment_pwd", "Set payment password", "设置支付密码", "Установить платёжный пароль",
     "Đặt mật khẩu thanh toán"},
    {"password_error_tip", "The payment password is wrong", "支付密码错误", "Неверный платёжный пароль",
     "Mật khẩu thanh toán không đúng"},
    {"update_pwd", "Change password", "修改密码", "Изменить пароль", "Đổi mật khẩu"},
    {"retry", "Retry", "重试", "Повторить", "Thử lại"},
    {"payment_successful", "Payment successful", "支付成功", "Оплата прошла успешно",
     "Thanh toán thành công"},
};
} // namespace
