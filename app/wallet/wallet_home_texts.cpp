/*
 * Registers eight text rows during static initialisation, through one constant at namespace scope,
 * so nothing has to call into this code.
 */
#include "app/core/translation_service.h"

// Texts of the newer layout's wallet notices and of the account verification page.
namespace {
// The columns are the key, English, Traditional Chinese, Russian and Vietnamese; two swapped
// columns would still compile and show the wrong language.
const app::TextRowsRegistration walletHomeTexts{
    {"orders", "Orders", "訂單", "Заказы", "Đơn hàng"},
    {"seen", "Seen", "已讀", "Прочитано", "Đã xem"},
    {"verify_account", "Verify account", "驗證賬戶", "Подтверждение аккаунта", "Xác minh tài khoản"},
    {"name_id", "Full name", "姓名", "Полное имя", "Họ và tên"},
    {"write_here", "Write here", "請在此輸入", "Введите здесь", "Nhập tại đây"},
    {"update", "Update", "更新", "Обновить", "Cập nhật"},
    {"please_enter_your_name", "Please enter your name", "請輸入您的姓名", "Введите ваше имя", "Vui lòng nhập tên của bạn"},
    {"submit_successful", "Submitted successfully", "提交成功", "Успешно отправлено", "Gửi thành công"},
};
} // namespace
