/*
 * Hands a table of translated rows to app::TextRowsRegistration through a file-local constant, so
 * constructing that object is all the code here does. Each row starts with its key, followed by
 * the English, Chinese, Russian and Vietnamese texts in that order. FilePreview reports the keys
 * "unsupported" and "unreadable" as its failure messages.
 */
#include "app/core/translation_service.h"

// Texts of the send-file and receive-file dialogs and the file pages.
namespace {
const app::TextRowsRegistration fileDialogsTexts{
    {"send_user", "Send to ", "發送給", "Отправить", "Gửi đến"},
    {"send", "Send", "發送", "Отправить", "Gửi"},
    {"add_text_description", "Add text description", "添加文字描述", "Добавьте описание", "Thêm mô tả"},
    {"drag_drop_tip", "Drop files here to add them", "拖放文件到這裡添加", "Перетащите файлы сюда",
     "Thả tệp vào đây để thêm"},
    {"file_size", "File size: ", "文件大小：", "Размер файла: ", "Kích thước tệp: "},
    {"re_file", "Download", "接收文件", "Скачать", "Tải xuống"},
    {"open_file", "Open file", "打開文件", "Открыть файл", "Mở tệp"},
    {"webpage", "Web page", "網頁", "Веб-страница", "Trang web"},
    {"unsupported", "This kind of file cannot be shown", "暫不支持預覽此類文件",
     "Этот тип файла нельзя показать", "Không thể hiển thị loại tệp này"},
    {"unreadable", "The file cannot be read", "無法讀取文件", "Не удаётся прочитать файл",
     "Không thể đọc tệp"},
};
} // namespace
