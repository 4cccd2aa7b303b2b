/*
 * Adds the texts of the password, recovery, area and cancellation pages to the translation service
 * through one static registration object, built before the pages ask for a text.
 */
#include "app/core/translation_service.h"

// Texts of the area-code list, the new and changed password pages, the reset by code and the cancellation.
namespace {
const app::TextRowsRegistration accountUpkeepTexts{
    {"area_select", "Region selection", "地區選擇", "Выбор региона", "Chọn khu vực"},
    {"password_fail", "Password format error", "密碼格式錯誤", "Неверный формат пароля", "Sai định dạng mật khẩu"},
    {"password_new", "type your new password", "請輸入新密碼", "введите новый пароль", "nhập mật khẩu mới"},
    {"password_again", "confirm new password", "請確認新密碼", "подтвердите новый пароль", "xác nhận mật khẩu mới"},
    {"password_error", "Passwords are not matching", "兩次密碼不一致", "Пароли не совпадают", "Mật khẩu không khớp"},
    {"retrieve_password", "Retrieve password", "找回密碼", "Восстановление пароля", "Lấy lại mật khẩu"},
    {"retrieve_password_phone", "Phone number password", "手機號找回", "По номеру телефона", "Qua số điện thoại"},
    {"retrieve_password_email", "Retrieve password email", "郵箱找回", "По электронной почте", "Qua email"},
    {"login_phone_tips", "Please enter mobile number", "請輸入手機號", "Введите номер телефона",
     "Vui lòng nhập số điện thoại"},
    {"login_email_tips", "Please enter your email number", "請輸入郵箱", "Введите адрес электронной почты",
     "Vui lòng nhập email"},
    {"register_validator_code", "Enter verification code", "請輸入驗證碼", "Введите код подтверждения",
     "Nhập mã xác minh"},
    {"get_code_value", "Get CAPTCHA", "獲取驗證碼", "Получить код", "Lấy mã"},
    {"set_successfully", "Set successfully", "設置成功", "Успешно установлено", "Đã đặt thành công"},
    {"delete_account", "Delete account", "註銷賬號", "Удалить аккаунт", "Xóa tài khoản"},
    {"delete_account_alert",
     "Cancelling an IM account is an irrecoverable operation. Are you sure you want to cancel\uFF1F",
     "註銷IM賬號是不可恢復的操作，確定要註銷嗎？", "Удаление аккаунта IM необратимо. Вы уверены, что хотите его удалить？",
     "Hủy tài khoản IM là thao tác không thể khôi phục. Bạn có chắc muốn hủy？"},
    {"email_hit_tip", "please input your email", "請輸入您的郵箱", "введите адрес электронной почты",
     "vui lòng nhập email của bạn"},
    {"complete", "Complete", "完成", "Готово", "Hoàn tất"},
    {"destroy", "Destroy", "註銷", "Удалить", "Hủy"},
};
} // namespace
