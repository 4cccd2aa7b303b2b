/*
 * Registers translated texts for working with messages in a conversation while the program's
 * static objects are constructed, so no function has to be called for it. A row holds the lookup
 * key first, then the English, Traditional Chinese, Russian and Vietnamese text in that order.
 */
#include "app/core/translation_service.h"

// Texts of the message menu, the reply and edit bars, the pinned messages, multi-select, the title and the
// jump buttons.
namespace {
// The first two keys are English sentences themselves, so rewording the English text must leave
// the key as it is. The %s in new_message_num marks the place of the count and has to stay in each
// language's text, though its position may differ.
const app::TextRowsRegistration messageWorkTexts{
    {"Select up to 9 messages", "Select up to 9 messages", "最多選擇9條消息", "Можно выбрать не более 9 сообщений",
     "Chọn tối đa 9 tin nhắn"},
    {"Please select a message", "Please select a message", "請選擇消息", "Выберите сообщение", "Vui lòng chọn tin nhắn"},
    {"confirm_deletion", "Delete the selected messages?", "確認刪除所選消息？", "Удалить выбранные сообщения?",
     "Xóa các tin nhắn đã chọn?"},
    {"can_not_pin_others", "You cannot unpin a message pinned by someone else", "不能取消他人置頂的消息",
     "Нельзя открепить сообщение, закреплённое другим", "Không thể bỏ ghim tin nhắn do người khác ghim"},
    {"copy", "Copied", "已複製", "Скопировано", "Đã sao chép"},
    {"copied", "Copied", "已複製", "Скопировано", "Đã sao chép"},
    {"chat_top_messages", "Pinned messages", "置頂消息", "Закреплённые сообщения", "Tin nhắn đã ghim"},
    {"edit_message", "Edit message", "編輯消息", "Изменить сообщение", "Sửa tin nhắn"},
    {"start_input", "typing…", "對方正在輸入…", "печатает…", "đang nhập…"},
    {"new_message_num", "%s new messages", "%s條新消息", "Новых сообщений: %s", "%s tin nhắn mới"},
    {"unknown_msg", "Unknown message", "未知消息", "Неизвестное сообщение", "Tin nhắn không xác định"},
    {"text_message", "Text message", "文字消息", "Текстовое сообщение", "Tin nhắn văn bản"},
    {"update_version_tip", "Update the app to see this message", "請更新版本查看此消息",
     "Обновите приложение, чтобы увидеть сообщение", "Hãy cập nhật ứng dụng để xem tin nhắn này"},
    {"top_up_withdraw", "Top-up and withdrawal ", "充提", "Пополнение и вывод ", "Nạp và rút "},
};
} // namespace
