/*
 * Registers, in one object set up at static initialisation, text rows that each hold a lookup key
 * followed by its English, Traditional Chinese, Russian and Vietnamese wording, in that fixed
 * column order.
 */
#include "app/core/translation_service.h"

// Texts of the contacts page and its sections.
namespace {
const app::TextRowsRegistration contactsPageTexts{
    {"Address Book", "Address Book", "通訊錄", "Адресная книга", "Danh bạ"},
    {"new_friend", "New friends", "新的朋友", "Новые друзья", "Bạn mới"},
    {"wait_add", "Waiting", "等待驗證", "Ожидает", "Đang chờ"},
    {"account_canceled", "Account closed", "帳號已註銷", "Аккаунт удалён", "Tài khoản đã hủy"},
    {"max_number_friends", "You have reached the maximum number of friends", "好友數量已達上限",
     "Достигнуто максимальное число друзей", "Bạn đã đạt số lượng bạn bè tối đa"},
};
} // namespace
