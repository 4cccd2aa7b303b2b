#include "app/core/translation_service.h"

// Texts of the message menus and the forward dialog's send menu.
namespace {
const app::TextRowsRegistration messageMenusTexts{
    {"edit", "Edit", "編輯", "Изменить", "Sửa"},
    {"quote", "Quote", "引用", "Цитировать", "Trích dẫn"},
    {"pop_save", "Save", "保存", "Сохранить", "Lưu"},
    {"pop_transpond", "Forward", "轉發", "Переслать", "Chuyển tiếp"},
    {"pop_locate", "Locate to chat", "定位到聊天", "Перейти к сообщению", "Định vị trong trò chuyện"},
    {"pop_delete", "Delete", "刪除", "Удалить", "Xóa"},
    {"more_select", "Select", "多選", "Выбрать", "Chọn"},
    {"multi_select", "multiple select", "多選", "выбрать несколько", "chọn nhiều"},
    {"pop_show_in_finder", "Show in folder", "在文件夾中顯示", "Показать в папке", "Hiện trong thư mục"},
    {"pop_copy", "Copy", "複製", "Копировать", "Sao chép"},
    {"pop_copy_image", "Copy \nimage", "複製\n圖片", "Копировать\nизображение", "Sao chép\nảnh"},
    {"in_top", "Pin", "置頂", "Закрепить", "Ghim"},
    {"cancel_top", "Unpin", "取消置頂", "Открепить", "Bỏ ghim"},
    {"pop_save_to_other", "Save as", "另存為", "Сохранить как", "Lưu thành"},
    {"chat_action_keep", "Keep", "收藏", "В избранное", "Lưu giữ"},
    {"chat_action_keep_cancel", "Unsaved", "取消收藏", "Убрать из избранного", "Bỏ lưu giữ"},
    {"showSender", "Show sender name", "顯示發送者名稱", "Показывать отправителя", "Hiện tên người gửi"},
    {"hideSender", "Hide sender name", "隱藏發送者名稱", "Скрывать отправителя", "Ẩn tên người gửi"},
};
} // namespace
