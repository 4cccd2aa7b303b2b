/*
 * Builds one constant table during static initialisation, each row a lookup key followed by its
 * English, traditional Chinese, Russian and Vietnamese text.
 */
#include "app/core/translation_service.h"

// Texts of the desktop call window and the invite pickers.
namespace {
// The first row's texts are fragments: all but the Chinese one start with a space that parts them
// from what is put before.
const app::TextRowsRegistration callWindowTexts{
    {"Mute you", " muted you", "將你靜音", " выключил(а) вам микрофон", " đã tắt micro của bạn"},
    {"不在通话中，请稍后再试", "Not in a call yet, please try again later", "尚未通話，請稍後再試",
     "Звонок ещё не начался, попробуйте позже", "Chưa trong cuộc gọi, vui lòng thử lại sau"},
    {"屏幕共享数量已达上限", "Someone is sharing a screen already", "螢幕共享數量已達上限",
     "Экран уже показывает другой участник", "Đã có người chia sẻ màn hình"},
    {"select_members", "Select members", "選擇成員", "Выбор участников", "Chọn thành viên"},
    {"finished", "Done", "完成", "Готово", "Xong"},
    {"Failed to load group members", "Failed to load group members", "載入群成員失敗",
     "Не удалось загрузить участников группы", "Không tải được thành viên nhóm"},
};
} // namespace
