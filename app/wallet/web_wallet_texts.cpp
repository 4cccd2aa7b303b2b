#include "app/core/translation_service.h"

// Texts of the web wallet's binding, keypad, set-password and payment dialogs.
namespace {
const app::TextRowsRegistration webWalletTexts{
    {"bind_im", "Bind IM account", "綁定IM賬號", "Привязать аккаунт IM", "Liên kết tài khoản IM"},
    {"unbind_im", "Unbind IM account", "解綁IM賬號", "Отвязать аккаунт IM", "Hủy liên kết tài khoản IM"},
    {"determine_binding", "Confirm binding", "確定綁定", "Подтвердить привязку", "Xác nhận liên kết"},
    {"determine_unbinding", "Confirm unbinding", "確定解綁", "Подтвердить отвязку", "Xác nhận hủy liên kết"},
    {"payment_pwd_tips", "Enter payment password", "請輸入支付密碼", "Введите платёжный пароль",
     "Nhập mật khẩu thanh toán"},
    {"modify_payment_pwd_tips", "Change payment password", "修改支付密碼", "Изменить платёжный пароль",
     "Đổi mật khẩu thanh toán"},
    {"payment_currency", "Payment currency", "支付幣種", "Валюта оплаты", "Tiền tệ thanh toán"},
    {"balance_not_enough", "Your balance is not enough", "餘額不足", "Недостаточно средств", "Số dư không đủ"},
    {"binding_fail", "Binding failed", "綁定失敗", "Не удалось привязать", "Liên kết thất bại"},
    {"IMAlreadyBind", "This IM account is bound already", "該IM賬號已綁定", "Этот аккаунт IM уже привязан",
     "Tài khoản IM này đã được liên kết"},
    {"email", "Email", "郵箱", "Эл. почта", "Email"},
    {"phone", "Phone", "手機", "Телефон", "Điện thoại"},
    {"payee", "Payee", "收款方", "Получатель", "Người nhận"},
};
} // namespace
