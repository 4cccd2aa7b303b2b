#include "app/core/translation_service.h"

// Texts of the desktop group panel, its member grid and the add-as-friend dialog of the member card.
namespace {
const app::TextRowsRegistration groupPanelTexts{
    {"group_chat_name", "Group name", "群聊名稱", "Название группы", "Tên nhóm"},
    {"group_introduction", "Group introduction", "群介紹", "Описание группы", "Giới thiệu nhóm"},
    {"group_chat_manage", "Group administrators", "群管理", "Администраторы группы", "Quản trị viên nhóm"},
    {"group_chat_mute", "Mute notifications", "消息免打擾", "Без уведомлений", "Tắt thông báo"},
    {"group_chat_avatar", "Group avatar", "群頭像", "Аватар группы", "Ảnh đại diện nhóm"},
    {"delete_and_dismiss", "Dissolve the group", "解散群聊", "Распустить группу", "Giải tán nhóm"},
    {"delete_and_exit", "Leave the group", "退出群聊", "Покинуть группу", "Rời nhóm"},
    {"remove_and_dismiss", "Dissolve this group for all its members?", "確定解散該群聊嗎？",
     "Распустить эту группу для всех участников?", "Giải tán nhóm này cho mọi thành viên?"},
    {"remove_and_leave", "Leave this group? You will no longer receive its messages.",
     "確定退出該群聊嗎？退出後將不再接收群消息。", "Покинуть группу? Вы перестанете получать её сообщения.",
     "Rời nhóm này? Bạn sẽ không còn nhận tin nhắn của nhóm."},
    {"group_owner", "Owner", "群主", "Владелец", "Chủ nhóm"},
    {"Show more", "Show more", "展開更多", "Показать ещё", "Xem thêm"},
    {"Show less", "Show less", "收起", "Свернуть", "Thu gọn"},
    {"request_to_add_friends", "Add as a friend", "申請添加好友", "Добавить в друзья", "Thêm bạn bè"},
    {"add_mark_label", "Remark", "備注", "Заметка", "Ghi chú"},
};
} // namespace
