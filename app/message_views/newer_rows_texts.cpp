/*
 * Registers translated texts by constructing one namespace-scope object, so no function has to be
 * called for it.
 */
#include "app/core/translation_service.h"

// Texts of the newer conversation page's rows and notices.
namespace {
// A row holds a key, then its English, Chinese, Russian and Vietnamese texts. All translations of
// a key need the same number of %s marks: two in both disappearing-message tips.
const app::TextRowsRegistration newerRowsTexts{
    {"Resend this message?", "Resend this message?", "重新發送這條消息？", "Отправить сообщение повторно?",
     "Gửi lại tin nhắn này?"},
    {"chat_time_limited_message_opened_tip", "%s turned on disappearing messages: %s",
     "%s 開啟了限時消息：%s", "%s включил(а) исчезающие сообщения: %s", "%s đã bật tin nhắn tự hủy: %s"},
    {"chat_time_limited_message_closed_tip", "%s turned off disappearing messages%s", "%s 關閉了限時消息%s",
     "%s выключил(а) исчезающие сообщения%s", "%s đã tắt tin nhắn tự hủy%s"},
    {"click_to_change", "Change", "點擊更改", "Изменить", "Thay đổi"},
    {"chat_action_keep_tip", "%s saved a message", "%s 收藏了一條消息", "%s сохранил(а) сообщение",
     "%s đã lưu một tin nhắn"},
    {"chat_check_message", "View message", "查看消息", "Посмотреть сообщение", "Xem tin nhắn"},
};
} // namespace
