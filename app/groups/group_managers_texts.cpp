#include "app/core/translation_service.h"

// Texts of the administrators' pages and dialogs of both layouts.
namespace {
const app::TextRowsRegistration groupManagersTexts{
    {"group_chat_manage_permission_tip", "Administrators can help the owner manage the group",
     "群管理員可協助群主管理群聊", "Администраторы помогают владельцу управлять группой",
     "Quản trị viên giúp chủ nhóm quản lý nhóm"},
    {"group_chat_manage_permission_sub_tip", "Administrators may add and remove members and edit the group",
     "管理員可添加、移除成員並修改群資料", "Администраторы могут добавлять и удалять участников и менять группу",
     "Quản trị viên có thể thêm, xóa thành viên và sửa thông tin nhóm"},
    {"group_managers_count_tip", "member(s)", "位成員", "участник(ов)", "thành viên"},
    {"no_group_manager_picked", "Nobody picked yet", "尚未選擇成員", "Никто не выбран", "Chưa chọn ai"},
    {"alter_remove_group_manager", "Remove the picked administrators?", "確定移除所選管理員嗎？",
     "Снять выбранных администраторов?", "Gỡ các quản trị viên đã chọn?"},
    {"remove_tip", "Removed", "已移除", "Удалено", "Đã gỡ"},
    {"add_assistants", "Add administrators", "添加管理員", "Добавить администраторов", "Thêm quản trị viên"},
    {"remove_assistants", "Remove administrators", "移除管理員", "Снять администраторов", "Gỡ quản trị viên"},
    // The remove tile's verb: "remove" holds the notice's "removed from the group chat".
    {"remove_assistants_tile", "Remove", "移除", "Снять", "Gỡ"},
    {"no selected users", "No one is selected", "未選擇用戶", "Никто не выбран", "Chưa chọn người dùng"},
    {"group_chat_information", "Group information", "群聊信息", "Сведения о группе", "Thông tin nhóm"},
    {"selected", "Selected", "已選擇", "Выбрано", "Đã chọn"},
};
} // namespace
