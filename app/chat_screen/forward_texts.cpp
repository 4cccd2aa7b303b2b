#include "app/core/translation_service.h"

// Texts of the forward dialog, the forward and target search pages and the conversation search box.
namespace {
const app::TextRowsRegistration forwardTexts{
    {"recent_chat", "Recent chats", "最近聊天", "Недавние чаты", "Trò chuyện gần đây"},
    {"my_friends", "My friends", "我的好友", "Мои друзья", "Bạn bè của tôi"},
    {"my_group_chats", "My group chats", "我的群聊", "Мои группы", "Nhóm của tôi"},
    {"my_service_accounts", "My service accounts", "我的服務號", "Мои сервисные аккаунты",
     "Tài khoản dịch vụ của tôi"},
    {"From:", "From: ", "來自：", "От: ", "Từ: "},
    {"clause", " ", "條", " ", " "},
    {"transpond_select", "Choose a chat", "選擇聊天", "Выберите чат", "Chọn cuộc trò chuyện"},
    {"no_search_result", "No results", "無搜索結果", "Ничего не найдено", "Không có kết quả"},
    {"tab_all", "All", "全部", "Все", "Tất cả"},
    {"service_number", "Service accounts", "服務號", "Сервисные аккаунты", "Tài khoản dịch vụ"},
    {"write_your_message", "Write a message", "寫下你的留言", "Напишите сообщение", "Viết tin nhắn"},
    {"Message_friend", "Leave a message", "給朋友留言", "Оставить сообщение", "Để lại lời nhắn"},
    {"contacts", "Contacts", "聯繫人", "Контакты", "Danh bạ"},
    {"Please select a friend or group chat", "Please select a friend or group chat", "請選擇好友或群聊",
     "Выберите друга или групповой чат", "Vui lòng chọn bạn bè hoặc nhóm"},
    {"permission_refuse", "Permission refused", "權限被拒絕", "Доступ запрещён", "Quyền bị từ chối"},
};
} // namespace
