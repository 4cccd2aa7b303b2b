#include "app/core/translation_service.h"

// Texts of the friend picker.
namespace {
const app::TextRowsRegistration friendsListTexts{
    {"friend_list", "Friends", "好友列表", "Друзья", "Danh sách bạn bè"},
    {"pop_group", "New group", "發起群聊", "Новая группа", "Tạo nhóm"},
    {"group_list", "Group members", "群成員", "Участники группы", "Thành viên nhóm"},
    {"group_chat_created", "Creating the group...", "群聊創建中...", "Создание группы...", "Đang tạo nhóm..."},
    {"please_select_a_friend", "Please choose friends", "請選擇好友", "Выберите друзей", "Vui lòng chọn bạn bè"},
    {"least_two_friends", "Choose at least two friends", "至少選擇兩位好友", "Выберите хотя бы двух друзей",
     "Chọn ít nhất hai người bạn"},
    {"max_group_members", "The group has reached its member limit", "群成員已達上限",
     "В группе уже наибольшее число участников", "Nhóm đã đạt số thành viên tối đa"},
    {"remove_success", "Removed", "移除成功", "Удалено", "Đã xóa"},
    {"please_select_friend", "Please choose a contact", "請選擇聯繫人", "Выберите контакт", "Vui lòng chọn liên hệ"},
    {"remove_this_member", "Remove the chosen members from the group?", "確定將所選成員移出群聊嗎？",
     "Удалить выбранных участников из группы?", "Xóa các thành viên đã chọn khỏi nhóm?"},
    {"no_friends_to_share", "No friends to share", "暫無可分享的好友", "Нет друзей для отправки",
     "Không có bạn bè để chia sẻ"},
    {"send_card_to", "Send the contact card of @name?", "確定發送 @name 的名片嗎？", "Отправить визитку @name?",
     "Gửi danh thiếp của @name?"},
    {"OK", "OK", "確定", "ОК", "OK"},
    {"please_select_friend_send", "Please choose the friends to send to", "請選擇要發送的好友",
     "Выберите друзей для отправки", "Vui lòng chọn bạn bè để gửi"},
    {"sent", "Sent", "已發送", "Отправлено", "Đã gửi"},
    {"forward_not_sent", "Not sent to @count of the friends", "有 @count 位好友未收到", "Не отправлено друзьям: @count",
     "Chưa gửi được cho @count người bạn"},
};
} // namespace
