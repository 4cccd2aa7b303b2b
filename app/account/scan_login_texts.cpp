/*
 * Registers a table of translated texts through a single static object, so no other code has to
 * call anything here. Pages find a text by its key, as the QR sign-in page does with
 * text("scan_login").
 */
#include "app/core/translation_service.h"

// Texts of the QR sign-in, the scan page and the desktop-login authorisation page.
namespace {
// A row is the key followed by four texts, of which the last three are traditional Chinese,
// Russian and Vietnamese. The position alone tells the language, so a text that is left out or
// swapped would show up under another one. Keys are matched as literals elsewhere and have to be
// renamed in both places. "logged_in_device" and "device_logged_in" are separate keys, although
// their Vietnamese texts are the same.
const app::TextRowsRegistration scanLoginTexts{
    {"pc_login_notification_title", "PC端登录确认", "電腦端登錄確認", "Подтверждение входа на ПК",
     "Xác nhận đăng nhập trên máy tính"},
    {"pc_login_notification_body", "请在手机上点击确认以登录", "請在手機上點擊確認以登錄",
     "Нажмите «Подтвердить» на телефоне, чтобы войти", "Vui lòng xác nhận trên điện thoại để đăng nhập"},
    {"need_mobile_confirm", "Confirmation required on mobile phone", "需要在手機上確認", "Требуется подтверждение на телефоне",
     "Cần xác nhận trên điện thoại"},
    {"on_login", "Logging in", "正在登錄", "Выполняется вход", "Đang đăng nhập"},
    {"mobile_confirmation", "Mobile confirmation", "手機確認", "Подтверждение на телефоне", "Xác nhận trên điện thoại"},
    {"scan_successful", "Successfully Scanned!", "掃描成功！", "Код отсканирован!", "Quét thành công!"},
    {"mobile_to_login", "Please Confirmed On Your Phone", "請在手機上確認", "Подтвердите вход на телефоне",
     "Vui lòng xác nhận trên điện thoại"},
    {"cancel_login", "Cancel login", "取消登錄", "Отменить вход", "Hủy đăng nhập"},
    {"switch_account", "Switch account", "切換賬號", "Сменить аккаунт", "Chuyển tài khoản"},
    {"scan_login", "Code scanning login", "掃碼登錄", "Вход по QR-коду", "Đăng nhập bằng mã QR"},
    {"scan_des", "Need your mobile phone to log in", "需要使用手機登錄", "Для входа нужен ваш телефон",
     "Cần điện thoại của bạn để đăng nhập"},
    {"operation_failure", "operation failed", "操作失敗", "операция не удалась", "thao tác thất bại"},
    {"scan_QR_code", "Scan QR code", "掃描二維碼", "Сканировать QR-код", "Quét mã QR"},
    {"gallery", "Gallery", "相冊", "Галерея", "Thư viện"},
    {"PC_login_in_progress", "PC login in progress...", "電腦登錄中...", "Выполняется вход на ПК...",
     "Đang đăng nhập trên máy tính..."},
    {"sure_login", "Confirm login", "確認登錄", "Подтвердите вход", "Xác nhận đăng nhập"},
    {"logged_in_device", "Device logged in", "已登錄設備", "Устройство в сети", "Thiết bị đã đăng nhập"},
    {"device_logged_in", "Device Logged In", "設備已登錄", "Устройство вошло", "Thiết bị đã đăng nhập"},
    {"ext", "Log out", "退出", "Выйти", "Đăng xuất"},
};
} // namespace
