#include "app/core/translation_service.h"

// Texts of the open conversation, its message builders and the forward screen.
namespace {
const app::TextRowsRegistration rows{
    {"content_too_long", "The content is too long", "內容過長", "Слишком длинный текст", "Nội dung quá dài"},
    {"message_send_error", "This message cannot be sent here", "此消息無法在這裡發送",
     "Это сообщение нельзя отправить здесь", "Không thể gửi tin nhắn này ở đây"},
    {"message_not_be_deleted_by", "Messages of other members cannot be deleted", "不能刪除其他成員的消息",
     "Нельзя удалять сообщения других участников", "Không thể xóa tin nhắn của thành viên khác"},
    {"group_chat", "Group chat", "群聊", "Групповой чат", "Trò chuyện nhóm"},
    {"card", "Contact card", "名片", "Визитка", "Danh thiếp"},
    {"input", "Please enter a message", "請輸入消息", "Введите сообщение", "Vui lòng nhập tin nhắn"},
    {"closed", "Off", "關閉", "Выкл.", "Tắt"},
    {"video", "Video", "視頻", "Видео", "Video"},
    {"voice", "Voice", "語音", "Голос", "Giọng nói"},
    {"picture", "Picture", "圖片", "Изображение", "Hình ảnh"},
    {"file", "File", "文件", "Файл", "Tệp"},
    {"max_trans_count", "Up to 9 chats can be chosen", "最多選擇9個聊天", "Можно выбрать не более 9 чатов",
     "Chọn tối đa 9 cuộc trò chuyện"},
};
} // namespace
