#include "app/core/translation_service.h"

// Texts of the conversation page, its rows and bodies.
namespace {
const app::TextRowsRegistration chatPageTexts{
    {"unread_message", "The following are unread messages", "以下為未讀消息", "Ниже непрочитанные сообщения",
     "Dưới đây là tin nhắn chưa đọc"},
    {"already_edit", "Edited", "已編輯", "Изменено", "Đã sửa"},
    {"message_read", "Read", "已讀", "Прочитано", "Đã đọc"},
    {"emoji_button", "Emoji", "表情", "Эмодзи", "Biểu tượng cảm xúc"},
    {"forward_from", "Forwarded from", "轉發自", "Переслано от", "Chuyển tiếp từ"},
    {"you", "You", "你", "Вы", "Bạn"},
    // Named from either side: the one who accepted, then the other ("you" or his name).
    {"agree_first_chat_msg_notify2", "%s and %s are friends now: you can start chatting",
     "%s 與 %s 已成為好友，現在可以開始聊天了", "%s и %s теперь друзья, можно общаться",
     "%s và %s đã là bạn bè, giờ có thể trò chuyện"},
    {"submit_black_alert_tip", "You have blocked this contact", "你已將對方加入黑名單",
     "Вы заблокировали этого контакта", "Bạn đã chặn liên hệ này"},
    {"drag_drop_to_tip", "Drop the files here to send them to", "將文件拖到這裡發送給",
     "Перетащите файлы сюда, чтобы отправить", "Thả tệp vào đây để gửi cho"},
    {"unable_open_link", "This link cannot be opened", "無法打開此鏈接", "Не удаётся открыть ссылку",
     "Không thể mở liên kết này"},
    {"error", "Error", "錯誤", "Ошибка", "Lỗi"},
    {"join", "Join", "加入", "Присоединиться", "Tham gia"},
    {"chat_message_delete_tips", "Delete the messages with ", "刪除與", "Удалить сообщения с ",
     "Xóa tin nhắn với "},
    {"chat_message_delete_content", "?", "的消息？", "?", "?"},
    {"chat_top_messages_alert_tip", "Delete this pinned message?", "刪除這條置頂消息？",
     "Удалить закреплённое сообщение?", "Xóa tin nhắn đã ghim này?"},
    {"chat_delete", "Delete ", "刪除", "Удалить ", "Xóa "},
    {"delete", "Delete", "刪除", "Удалить", "Xóa"},
    {"forward", "Forward", "轉發", "Переслать", "Chuyển tiếp"},
    {"Please use mobile to contact customer service", "Please use mobile to contact customer service",
     "請使用手機聯繫客服", "Свяжитесь со службой поддержки с телефона",
     "Vui lòng dùng điện thoại để liên hệ hỗ trợ"},
    {"open_file_error", "The file cannot be opened", "無法打開文件", "Не удаётся открыть файл",
     "Không thể mở tệp"},
};
} // namespace
