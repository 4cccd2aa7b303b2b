/*
 * Registers the translated texts that the kit's controls look up by key, such as "sure" on the
 * contact-limit notice. It holds data only; the registration happens through the construction of
 * one file-local object.
 */
#include "app/core/translation_service.h"

// Texts of the kit's buttons, inputs, alert dialogs, password box and language options.
namespace {
// Being a namespace-scope object, it is constructed during static initialization. Each row is a
// key followed by English, Traditional Chinese, Russian and Vietnamese, and that order must hold,
// since the columns carry no names. The %s in the hour and day rows stands in all four texts and
// has to survive any rewording. The rows for Simplified Chinese and English repeat one text in
// every column, so these languages show their own names whatever the locale.
const app::TextRowsRegistration kitControlsTexts{
    {"refused", "Refuse request", "拒絕請求", "Отклонить запрос", "Từ chối yêu cầu"},
    {"agree", "Agree", "同意", "Согласен", "Đồng ý"},
    {"sure", "Confirm", "確認", "Подтвердить", "Xác nhận"},
    {"back_arrow", "Back", "返回", "Назад", "Quay lại"},
    {"group_chat_only_owner_edit_group_name", "Only group owners and administrators can edit",
     "只有群主和管理員可以編輯", "Редактировать могут только владелец и администраторы группы",
     "Chỉ chủ nhóm và quản trị viên mới có thể chỉnh sửa"},
    {"chat_know", "I got it", "我知道了", "Понятно", "Tôi đã hiểu"},
    {"avatar_album", "Select from the album", "從相冊選擇", "Выбрать из альбома", "Chọn từ album"},
    {"hours_later", "%s hours", "%s 小時", "%s ч.", "%s giờ"},
    {"days_later", "%s days", "%s 天", "%s дн.", "%s ngày"},
    {"login_pwd", "Please enter the login password", "請輸入登錄密碼", "Введите пароль для входа",
     "Vui lòng nhập mật khẩu đăng nhập"},
    {"select", "Select", "選擇", "Выбрать", "Chọn"},
    {"search", "Search", "搜索", "Поиск", "Tìm kiếm"},
    {"enter_your_password", "Enter your password", "輸入您的密碼", "Введите пароль", "Nhập mật khẩu của bạn"},
    {"password_old", "Type your old password", "輸入舊密碼", "Введите старый пароль", "Nhập mật khẩu cũ"},
    {"new_password", "New password", "新密碼", "Новый пароль", "Mật khẩu mới"},
    {"confirmation_new_password", "Confirm Password", "確認密碼", "Подтвердите пароль", "Xác nhận mật khẩu"},
    {"enter_login_password", "Enter login Password", "輸入登錄密碼", "Введите пароль для входа",
     "Nhập mật khẩu đăng nhập"},
    {"settingLanguageChinese", "简体中文", "简体中文", "简体中文", "简体中文"},
    {"settingLanguageEnglish", "English", "English", "English", "English"},
    {"settingLanguageChineseTW", "Chinese", "繁體中文", "Китайский", "Tiếng Trung"},
    {"settingLanguageRU", "Russian", "俄語", "Русский", "Tiếng Nga"},
    {"settingLanguageVI", "Vietnam", "越南語", "Вьетнамский", "Tiếng Việt"},
    {"settingLanguageKO", "Korean", "韓語", "Корейский", "Tiếng Hàn"},
};
} // namespace
