/*
 * Registers four picker texts during static initialisation; each row holds a key and then its
 * wording in English, Chinese, Russian and Vietnamese.
 */
#include "app/core/translation_service.h"

// Texts of the desktop member picker.
namespace {
const app::TextRowsRegistration groupMembersTexts{
    {"add_members", "Add members", "添加成員", "Добавить участников", "Thêm thành viên"},
    {"delete_members", "Remove members", "移除成員", "Удалить участников", "Xóa thành viên"},
    {"create", "Create", "創建", "Создать", "Tạo"},
    {"remove_ing", "Removing...", "移除中...", "Удаление...", "Đang xóa..."},
};
} // namespace
