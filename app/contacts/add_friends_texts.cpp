/*
 * Supplies the wording for adding friends and for answering their requests. Each row starts with
 * the key that code passes to text(), followed by the English, Traditional Chinese, Russian and
 * Vietnamese wording.
 */
#include "app/core/translation_service.h"

// Texts of the add-friend panels and page, the request list and the request reviews.
namespace {
// The constructor of this namespace-scope constant registers the rows during static
// initialisation, so no call is needed. Keep the column order the same in each row, and keep "%s"
// in all four wordings of a row that takes a number.
const app::TextRowsRegistration addFriendsTexts{
    {"message_to_friend", "Verification message", "驗證信息", "Сообщение для проверки", "Lời nhắn xác minh"},
    {"verify_success", "Accept", "通過驗證", "Принять", "Chấp nhận"},
    {"agreed", "Accepted", "已同意", "Принято", "Đã chấp nhận"},
    {"refused_label", "Declined", "已拒絕", "Отклонено", "Đã từ chối"},
    {"verified_successfully", "Request accepted", "已通過驗證", "Запрос принят", "Đã chấp nhận lời mời"},
    {"rejected_successfully", "Request declined", "已拒絕申請", "Запрос отклонён", "Đã từ chối lời mời"},
    {"nearXDay", "Last %s days", "近%s天", "Последние %s дня", "%s ngày gần đây"},
    {"XdayAgo", "More than %s days ago", "%s天前", "Более %s дней назад", "Hơn %s ngày trước"},
    {"Three", "three", "三", "три", "ba"},
    {"search_add", "Account number", "搜索帳號", "Номер аккаунта", "Số tài khoản"},
    {"audit_friend", "Friend request", "好友驗證", "Запрос в друзья", "Lời mời kết bạn"},
    {"verification_message", "Verification message", "驗證消息", "Сообщение для проверки", "Tin nhắn xác minh"},
    // The buttons of the newer add page's results.
    {"attentioned", "Following", "已關注", "Подписан", "Đang theo dõi"},
    {"add_tip", "Added", "已添加", "Добавлен", "Đã thêm"},
};
} // namespace
