#include "app/core/translation_service.h"

// Texts of the voice room page and the call bubble.
namespace {
const app::TextRowsRegistration roomPageTexts{
    {"room_invite", "Invited", "邀請中", "Приглашён(а)", "Đang mời"},
    {"resend_tips", "Invite again", "重新邀請", "Пригласить снова", "Mời lại"},
    // The invite pages' title: "invitation" holds the notice's verb ("invited").
    {"invite_page_title", "Invite", "邀請", "Пригласить", "Mời"},
    {"mute_microphone", "Mute", "關閉麥克風", "Выкл. микрофон", "Tắt micro"},
    {"await_accept", "Waiting", "等待接聽", "Ожидание", "Đang chờ"},
    {"Screen sharing is temporarily unavailable, please try again later.",
     "Screen sharing is temporarily unavailable, please try again later.", "螢幕共享暫時無法使用，請稍後再試。",
     "Показ экрана пока недоступен, попробуйте позже.", "Tạm thời không thể chia sẻ màn hình, vui lòng thử lại sau."},
    {"End screen sharing", "End screen sharing", "結束螢幕共享", "Завершить показ экрана", "Kết thúc chia sẻ màn hình"},
};
} // namespace
