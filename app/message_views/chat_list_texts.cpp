/*
 * Hands the list's wording to the translation tables by constructing one namespace-scope object at
 * static initialisation.
 */
#include "app/core/translation_service.h"

// Texts of the newer conversation list and its rows.
namespace {
// The key comes first, then English, Chinese, Russian and Vietnamese; keep that order, since
// nothing in a row names its language.
const app::TextRowsRegistration chatListTexts{
    {"connecting", "Connecting...", "連接中...", "Подключение...", "Đang kết nối..."},
    {"no_message_tip", "No messages yet", "暫無消息", "Сообщений пока нет", "Chưa có tin nhắn"},
    {"row_muted", "Muted", "已免打擾", "Без звука", "Đã tắt thông báo"},
    {"message_delete_tips", "Delete all messages of this chat on both sides?", "確定刪除雙方的全部聊天記錄嗎？",
     "Удалить все сообщения этого чата у обеих сторон?", "Xóa toàn bộ tin nhắn của cuộc trò chuyện ở cả hai bên?"},
    {"group_chat_msg_not_be_delete", "Group messages cannot be deleted here", "群聊消息不能在此刪除",
     "Сообщения группы здесь не удаляются", "Không thể xóa tin nhắn nhóm ở đây"},
};
} // namespace
