/*
 * Supplies the translated texts for failed replies and network failures as rows handed to a
 * registration object. That object is a namespace-scope constant, so the rows are registered
 * during static initialization, with no call from elsewhere. Nothing here has an external name, so
 * the object file must be linked in explicitly if it sits in a static library.
 */
#include "app/core/translation_service.h"

// Texts of failed replies: the server's error statuses and the network's failures.
namespace {
// Each row is the key, then English, Traditional Chinese, Russian and Vietnamese; the order
// carries the meaning, so a new row must keep it.
const app::TextRowsRegistration httpTexts{
    {"login_fail", "Incorrect account or password", "賬號或密碼錯誤", "Неверный аккаунт или пароль",
     "Tài khoản hoặc mật khẩu không đúng"},
    {"operation_error", "Operation error", "操作錯誤", "Ошибка операции", "Thao tác lỗi"},
    {"unknown_error", "Unknown error", "未知錯誤", "Неизвестная ошибка", "Lỗi không xác định"},
    {"no_exit", "It does not exist", "不存在", "Не существует", "Không tồn tại"},
    {"error_input_exist", "It already exists", "已存在", "Уже существует", "Đã tồn tại"},
    {"request_suspend", "The request is suspended", "請求已暫停", "Запрос приостановлен",
     "Yêu cầu đã bị tạm dừng"},
    {"unreal", "The information is not genuine", "信息不真實", "Данные недостоверны", "Thông tin không xác thực"},
    {"unusable", "Not available", "不可用", "Недоступно", "Không khả dụng"},
    {"unverified", "Not verified", "未驗證", "Не подтверждено", "Chưa xác minh"},
    {"new_password_cannot", "The new password cannot be the same as the old one", "新密碼不能與舊密碼相同",
     "Новый пароль не должен совпадать со старым", "Mật khẩu mới không được trùng mật khẩu cũ"},
    {"network_outage", "The network is unavailable. Please try again later", "網絡異常，請稍後再試",
     "Сеть недоступна. Повторите попытку позже", "Mạng không khả dụng. Vui lòng thử lại sau"},
    {"net_unavailable", "No network connection", "網絡不可用", "Нет подключения к сети", "Không có kết nối mạng"},
};
} // namespace
