/*
 * Registers the translated texts for managing saved phrases and their shortcut keys and for
 * choosing whom to mention. It takes effect through the construction of one static object, with
 * the key first in a row and then English, Traditional Chinese, Russian and Vietnamese.
 */
#include "app/core/translation_service.h"

// Texts of the saved phrases and the mention lists.
namespace {
// The column order decides which language a text belongs to, so a row must not skip one. Some keys
// contain spaces and capitals and differ from their English text only in case, as "Common Phrases
// Shortcut keys" does; keep the two apart when editing.
const app::TextRowsRegistration phraseTexts{
    {"useful_expressions", "Common phrases", "常用語", "Частые фразы", "Cụm từ thường dùng"},
    {"add", "Add", "添加", "Добавить", "Thêm"},
    {"amend", "Edit", "編輯", "Изменить", "Sửa"},
    {"sort", "Sort", "排序", "Порядок", "Sắp xếp"},
    {"keyboard_shortcuts", "Shortcut keys", "快捷鍵", "Сочетания клавиш", "Phím tắt"},
    {"Common Phrases Shortcut keys", "Common phrases shortcut keys", "常用語快捷鍵", "Сочетания для частых фраз",
     "Phím tắt cụm từ"},
    {"Common Phrases sort", "Sort common phrases", "常用語排序", "Порядок частых фраз", "Sắp xếp cụm từ"},
    {"add_useful_expressions", "Add a common phrase", "添加常用語", "Добавить фразу", "Thêm cụm từ"},
    {"edit_useful_expressions", "Edit the common phrase", "編輯常用語", "Изменить фразу", "Sửa cụm từ"},
    {"add_useful_expressions_tip", "Type a phrase you send often", "輸入常用的話", "Введите частую фразу",
     "Nhập cụm từ hay gửi"},
    {"useful_expressions_empty_tip", "No common phrases yet", "暫無常用語", "Пока нет частых фраз",
     "Chưa có cụm từ nào"},
    {"add_success", "Added", "添加成功", "Добавлено", "Đã thêm"},
    {"system_shortcuts_same", "This shortcut is used by the system", "與系統快捷鍵衝突",
     "Это сочетание занято системой", "Phím tắt trùng với hệ thống"},
    {"keyboard_shortcuts_same", "This shortcut is already in use", "快捷鍵已被使用", "Это сочетание уже занято",
     "Phím tắt đã được dùng"},
    {"all_persons", "All", "所有人", "Все", "Tất cả"},
    {"selected_at_person", "Choose who to mention", "選擇提醒的人", "Кого упомянуть", "Chọn người nhắc đến"},
};
} // namespace
