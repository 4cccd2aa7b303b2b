#include "app/core/translation_service.h"

// Texts of the newer conversation page, its pinned banner and its pinned-messages page.
namespace {
const app::TextRowsRegistration zavezozorChatTexts{
    {"Card holder name", "Card holder", "卡片人名稱", "Владелец визитки", "Chủ danh thiếp"},
    {"unknown_msg111", "[Unsupported message]", "[暫不支持的消息]", "[Неподдерживаемое сообщение]",
     "[Tin nhắn không được hỗ trợ]"},
};
} // namespace
