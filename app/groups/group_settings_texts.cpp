#include "app/core/translation_service.h"

// Texts of the newer layout's group settings pages and their name and description pages.
namespace {
const app::TextRowsRegistration groupSettingsTexts{
    {"modify_group_name", "Change group name", "修改群名稱", "Изменить название группы", "Đổi tên nhóm"},
    {"after_modifying_notify", "Members will be told about the new name", "修改後將通知群內成員",
     "Участники узнают о новом названии", "Thành viên sẽ được thông báo tên mới"},
    {"group_name", "Group name", "群名稱", "Название группы", "Tên nhóm"},
    {"close_voice", "Mute", "關閉聲音", "Без звука", "Tắt tiếng"},
    {"open_voice", "Unmute", "開啟聲音", "Со звуком", "Bật tiếng"},
    {"group_settings", "Group settings", "群設置", "Настройки группы", "Cài đặt nhóm"},
    {"group_more", "More", "更多", "Ещё", "Thêm"},
    {"group_no_introduce", "No group introduction yet", "暫無群介紹", "Описания группы пока нет",
     "Chưa có giới thiệu nhóm"},
    {"not_group_manager", "Only the owner and administrators can do this", "僅群主和管理員可操作",
     "Это могут только владелец и администраторы", "Chỉ chủ nhóm và quản trị viên mới làm được"},
    {"remove_members", "Remove", "移除成員", "Удалить", "Xóa thành viên"},
};
} // namespace
