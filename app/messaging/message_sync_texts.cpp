#include "app/core/translation_service.h"

// Texts of the clear-history pop-up, of clearing and deleting a conversation's messages, and of the account's
// suspension.
namespace {
const app::TextRowsRegistration messageSyncTexts{
    {"clear_chat_record", "Clear chat history", "清空聊天记录", "Очистить историю чата", "Xóa lịch sử trò chuyện"},
    {"clean_history_success", "Clear the chat history of this conversation?", "确定清空此会话的聊天记录吗？",
     "Очистить историю этого чата?", "Xóa lịch sử trò chuyện của cuộc hội thoại này?"},
    {"clear_chat_history_complete", "The chat history has been cleared", "聊天記錄已清空", "История чата очищена",
     "Đã xóa lịch sử trò chuyện"},
    {"message_delete", "Messages deleted", "消息已刪除", "Сообщения удалены", "Đã xóa tin nhắn"},
    {"fail", "Failed", "失敗", "Не удалось", "Thất bại"},
    {"account_is_freeze", "This account has been suspended", "該賬號已被凍結", "Этот аккаунт заблокирован",
     "Tài khoản này đã bị đình chỉ"},
};
} // namespace
