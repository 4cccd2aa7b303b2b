#include "app/core/translation_service.h"

// Texts of the payment sheet and the complaint dialog.
namespace {
const app::TextRowsRegistration sheetAndCardTexts{
    {"enter_payment_password", "Enter security password", "輸入安全密碼", "Введите пароль безопасности",
     "Nhập mật khẩu bảo mật"},
    {"transfer_amount", "Transfer amount", "轉賬金額", "Сумма перевода", "Số tiền chuyển"},
    {"collection_amount", "Collection amount", "收款金額", "Сумма получения", "Số tiền nhận"},
    {"handling_fee", "Handling fee", "手續費", "Комиссия", "Phí xử lý"},
    {"service_fee", "Service fee", "服務費", "Плата за услугу", "Phí dịch vụ"},
    {"payment_amount", "Payment amount", "支付金額", "Сумма платежа", "Số tiền thanh toán"},
    {"received_amount", "Received amount", "到賬金額", "Полученная сумма", "Số tiền đã nhận"},
    {"payment_type", "Payment Type", "支付方式", "Способ оплаты", "Hình thức thanh toán"},
    {"wallet", "Wallet", "錢包", "Кошелёк", "Ví"},
    {"complaint", "Complain", "投訴", "пожаловаться", "khiếu nại"},
    {"complaint_account", "Report friend", "舉報好友", "Пожаловаться на друга", "Báo cáo bạn bè"},
    {"complaint_reasons_tip", "Select the reason for reporting user", "選擇舉報該用戶的原因",
     "Выберите причину жалобы", "Chọn lý do báo cáo người dùng"},
    {"complaint_reasons_1", "Harassing individuals and users by posting inappropriate content and Messages.",
     "發佈不當內容和消息騷擾他人", "Преследует людей, публикуя неприемлемые материалы и сообщения.",
     "Quấy rối người khác bằng nội dung và tin nhắn không phù hợp."},
    {"complaint_reasons_2", "Spreading fraud or scams.", "散佈詐騙信息", "Распространяет мошенничество.",
     "Phát tán lừa đảo."},
    {"complaint_reasons_3", "Posting pornographic or violent content.", "發佈色情或暴力內容",
     "Публикует непристойные или жестокие материалы.", "Đăng nội dung khiêu dâm hoặc bạo lực."},
    {"complaint_reasons_4", "Pretending to be someone else.", "冒充他人", "Выдаёт себя за другого человека.",
     "Mạo danh người khác."},
    {"complaint_reasons_5", "I have Noticed the user is publicly using an offending name for his account.",
     "該用戶的賬號使用了冒犯性的名稱", "Пользователь открыто использует оскорбительное имя аккаунта.",
     "Người dùng đang dùng tên tài khoản xúc phạm."},
    {"others", "other", "其他", "другое", "khác"},
    {"complaint_account_others_hit", "Other Reasons for reporting user", "舉報該用戶的其他原因",
     "Другие причины жалобы", "Lý do khác để báo cáo người dùng"},
    {"submit", "Submit", "提交", "Отправить", "Gửi"},
    {"complaint_not_sent", "The complaint could not be sent yet", "暫時無法提交投訴", "Жалобу пока нельзя отправить",
     "Chưa thể gửi khiếu nại"},
};
} // namespace
