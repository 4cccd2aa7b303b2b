#include "app/core/translation_service.h"

// Texts of the add-friend panels and the request review.
namespace {
const app::TextRowsRegistration rows{
    {"message_to_friend", "Verification message", "驗證信息", "Сообщение для проверки", "Lời nhắn xác minh"},
    {"verify_success", "Accept", "通過驗證", "Принять", "Chấp nhận"},
    {"agreed", "Accepted", "已同意", "Принято", "Đã chấp nhận"},
    {"refused_label", "Declined", "已拒絕", "Отклонено", "Đã từ chối"},
    {"verified_successfully", "Request accepted", "已通過驗證", "Запрос принят", "Đã chấp nhận lời mời"},
    {"rejected_successfully", "Request declined", "已拒絕申請", "Запрос отклонён", "Đã từ chối lời mời"},
};
} // namespace
