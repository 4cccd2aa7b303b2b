/*
 * Registers its rows during static initialisation, through the constructor of a namespace-level
 * constant, so nothing has to call it. Each row is a key followed by its English, Chinese, Russian
 * and Vietnamese text, and a new row must keep that order.
 */
#include "app/core/translation_service.h"

// Texts of the history lists and the download page.
namespace {
const app::TextRowsRegistration historyTexts{
    {"this_week", "This week", "本週", "На этой неделе", "Tuần này"},
    {"saving", "Saving…", "保存中…", "Сохранение…", "Đang lưu…"},
    {"me", "Me", "我", "Я", "Tôi"},
    {"preview", "View in chat", "查看", "В чате", "Xem trong trò chuyện"},
    {"history_day_has_messages", "Has messages", "有消息", "Есть сообщения", "Có tin nhắn"},
    {"history_previous_year", "Previous year", "上一年", "Предыдущий год", "Năm trước"},
    {"history_next_year", "Next year", "下一年", "Следующий год", "Năm sau"},
    {"history_previous_month", "Previous month", "上個月", "Предыдущий месяц", "Tháng trước"},
    {"history_next_month", "Next month", "下個月", "Следующий месяц", "Tháng sau"},
};
} // namespace
