#include "app/core/translation_service.h"

// Texts of the media, card and notification bodies of the conversation page.
namespace {
const app::TextRowsRegistration mediaBodiesTexts{
    {"invitation", "invited", "邀請了", "пригласил(а)", "đã mời"},
    {"group_chat_joined", "to join the group chat", "加入群聊", "в групповой чат", "vào nhóm chat"},
    {"have", "had", "已將", "—", "đã"},
    {"remove", "removed from the group chat", "移出群聊", "удалил(а) из группы", "xóa khỏi nhóm chat"},
    {"group_chat_to_change_group_name", "changed the group name to", "修改群名為", "изменил(а) название группы на",
     "đã đổi tên nhóm thành"},
    {"add_to_group_manager", "set as a group manager", "設為群管理員", "назначен(а) администратором",
     "được đặt làm quản trị viên"},
    {"remove_from_group_manager", "removed from the group managers", "移除群管理員",
     "снят(а) с должности администратора", "bị gỡ khỏi quản trị viên"},
    {"group_chat_exit", "left the group chat", "退出了群聊", "покинул(а) групповой чат", "đã rời nhóm chat"},
    {"start_chat", "started a voice call", "發起了語音通話", "начал(а) голосовой звонок",
     "đã bắt đầu cuộc gọi thoại"},
    {"cancel_chat", "cancelled the voice call", "取消了語音通話", "отменил(а) голосовой звонок",
     "đã hủy cuộc gọi thoại"},
    {"missed", "missed call", "未接聽", "пропущенный звонок", "cuộc gọi nhỡ"},
    {"rejected_chat", "declined the voice call", "拒絕了語音通話", "отклонил(а) голосовой звонок",
     "đã từ chối cuộc gọi thoại"},
    {"chat_busy", "are busy", "忙線中", "заняты", "đang bận"},
    {"chat_busying", "is busy", "忙線中", "занят(а)", "đang bận"},
    {"chat_duration", "Call duration", "通話時長", "Длительность звонка", "Thời lượng cuộc gọi"},
    {"chat_end", "The call ended", "通話已結束", "Звонок завершён", "Cuộc gọi đã kết thúc"},
    {"start_group_chat", "started a group voice call", "發起了群語音通話", "начал(а) групповой звонок",
     "đã bắt đầu cuộc gọi nhóm"},
    {"business_card", "Business card", "個人名片", "Визитка", "Danh thiếp"},
};
} // namespace
