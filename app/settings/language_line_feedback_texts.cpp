#include "app/core/translation_service.h"

// Texts of the language, line and feedback pages and panes.
namespace {
const app::TextRowsRegistration languageLineFeedbackTexts{
    {"settingLanguage", "Language", "語言設置", "Язык", "Ngôn ngữ"},
    {"setting_pub_origin", "Line", "線路切換", "Линия", "Tuyến"},
    {"input_issue_desc", "Describe the problem you met", "請描述您遇到的問題", "Опишите возникшую проблему",
     "Mô tả vấn đề bạn gặp phải"},
    {"feedback_empty_tip", "Please describe the problem first", "請先填寫問題描述", "Сначала опишите проблему",
     "Vui lòng mô tả vấn đề trước"},
    {"feedback_tip_upload_success", "Thank you, your feedback was sent", "感謝您的反饋，已提交成功",
     "Спасибо, ваш отзыв отправлен", "Cảm ơn, góp ý của bạn đã được gửi"},
    {"Share your Thoughts", "Share your thoughts", "分享您的想法", "Поделитесь мнением", "Chia sẻ suy nghĩ của bạn"},
};
} // namespace
