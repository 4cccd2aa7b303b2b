#include "app/core/translation_service.h"

// Texts of the clear-history pop-up.
namespace {
const app::TextRowsRegistration rows{
    {"clear_chat_record", "Clear chat history", "清空聊天记录", "Очистить историю чата", "Xóa lịch sử trò chuyện"},
    {"clean_history_success", "Clear the chat history of this conversation?", "确定清空此会话的聊天记录吗？",
     "Очистить историю этого чата?", "Xóa lịch sử trò chuyện của cuộc hội thoại này?"},
};
} // namespace
