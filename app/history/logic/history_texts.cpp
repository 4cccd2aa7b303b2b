#include "app/core/translation_service.h"

// Texts of the history lists and the download page.
namespace {
const app::TextRowsRegistration historyTexts{
    {"this_week", "This week", "本週", "На этой неделе", "Tuần này"},
    {"saving", "Saving…", "保存中…", "Сохранение…", "Đang lưu…"},
    {"me", "Me", "我", "Я", "Tôi"},
    {"preview", "View in chat", "查看", "В чате", "Xem trong trò chuyện"},
};
} // namespace
