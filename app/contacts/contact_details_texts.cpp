/*
 * Supplies the wording of the contact pages in four languages as one table, handed to the
 * translation service through a single namespace-scope object. Nothing here refers to that object
 * by name: its construction, part of the program's static initialisation, does all the work. Other
 * code, such as the contact details controller, reaches a row only through its key.
 */
#include "app/core/translation_service.h"

// Texts of the contact pages: the detail panel, the contact and settings pages, the remark and complaint
// pages.
namespace {
// Each row holds the key first, then the English, Traditional Chinese, Russian and Vietnamese
// text, so a new row must keep that order. Keys are matched as written, including the two that are
// whole English sentences; rewording such a key breaks its lookups, while the text beside it can
// change freely. The %s of delete_friends_tips stands for a name and has to stay in all four
// texts. The details controller appends a bracketed number to attention_service_id, so that text
// carries no closing punctuation.
const app::TextRowsRegistration contactDetailsTexts{
    {"add_channel_self", "You cannot add yourself", "不能添加自己為好友", "Нельзя добавить себя",
     "Bạn không thể thêm chính mình"},
    {"can_not_add_black_list_friend", "Remove this user from your blocked list first", "請先將對方移出黑名單",
     "Сначала разблокируйте этого пользователя", "Hãy bỏ chặn người dùng này trước"},
    {"add_friends_wait", "Request sent, waiting for the answer", "已發送申請，等待對方確認",
     "Запрос отправлен, ждём ответа", "Đã gửi lời mời, đang chờ trả lời"},
    {"delete_friend_complete", "Contact deleted", "已刪除好友", "Контакт удалён", "Đã xóa liên hệ"},
    {"attention_service_id", "Follow the service account", "關注服務號", "Подписаться на сервис",
     "Theo dõi tài khoản dịch vụ"},
    {"send_message", "Send message", "發消息", "Написать", "Gửi tin nhắn"},
    {"attention", "Follow", "關注", "Подписаться", "Theo dõi"},
    {"delete_friends", "Delete contact", "刪除好友", "Удалить контакт", "Xóa liên hệ"},
    {"group_chat_delete_tip", "The contact and your chat history with him will be deleted.",
     "將刪除該好友及與其的聊天記錄。", "Контакт и история переписки с ним будут удалены.",
     "Liên hệ và lịch sử trò chuyện với người này sẽ bị xóa."},
    {"delete_friends_tips", "Delete %s from your contacts? Your chat history with him will be deleted too.",
     "確定刪除好友%s嗎？與其的聊天記錄也將被刪除。",
     "Удалить %s из контактов? История переписки тоже будет удалена.",
     "Xóa %s khỏi danh bạ? Lịch sử trò chuyện cũng sẽ bị xóa."},
    {"add_friends", "Add contact", "添加好友", "Добавить контакт", "Thêm liên hệ"},
    {"friend_details", "Contact details", "好友詳情", "Сведения о контакте", "Chi tiết liên hệ"},
    {"add_contacts", "Add to contacts", "添加到通訊錄", "Добавить в контакты", "Thêm vào danh bạ"},
    {"request_add_contacts_tip", "Message with your request", "發送添加好友申請", "Сообщение к запросу",
     "Lời nhắn kèm lời mời"},
    {"information_setting", "Settings", "資料設置", "Настройки", "Cài đặt"},
    {"complaint_reasons_tip2", "Your report stays anonymous.", "您的舉報將匿名處理。", "Жалоба анонимна.",
     "Báo cáo của bạn được ẩn danh."},
    {"no_matching_user", "No such user", "沒有找到該用戶", "Пользователь не найден",
     "Không tìm thấy người dùng"},
    {"submit_success", "Submitted", "提交成功", "Отправлено", "Đã gửi"},
    {"Please enter the player's nickname", "Enter a remark", "請輸入備注名", "Введите заметку",
     "Nhập ghi chú"},
    {"Other Reasons for reporting user", "Other Reasons for reporting user", "其他舉報原因",
     "Другие причины жалобы", "Lý do báo cáo khác"},
};
} // namespace
