#include "app/core/translation_service.h"

// Texts of the desktop conversation list and its search results.
namespace {
const app::TextRowsRegistration chatAreaViewsTexts{
    {"Draft", "Draft", "草稿", "Черновик", "Bản nháp"},
    {"no_message", "No messages yet", "暫無消息", "Сообщений пока нет", "Chưa có tin nhắn"},
    {"search_members", "No matching contacts or messages", "沒有找到相關聯繫人或消息",
     "Ничего не найдено", "Không tìm thấy liên hệ hoặc tin nhắn"},
};
} // namespace
