/*
 * Registers the texts of the chat transfer screens with the translation service through one static
 * object, so they are in place without any call from the pages. Pages then look a text up by its
 * key, as the result pane does with "transfer_detail" and "receive_time".
 */
#include "app/core/translation_service.h"

// Texts of the transfer page, its result and the collection of a transfer.
namespace {
// Each row is the key, then English, Traditional Chinese, Russian and Vietnamese; the order
// matters, since nothing in a row names its language. "waiting_for" and "to_confirm_the_payment"
// are two halves of one sentence, so translate them together. One key is a whole English sentence
// and has to match its lookup to the letter, even if the English text changes.
const app::TextRowsRegistration transferTexts{
    {"transfer_detail", "Transfer details", "轉賬詳情", "Детали перевода", "Chi tiết chuyển khoản"},
    {"enter_the_amount", "Enter the amount", "請輸入金額", "Введите сумму", "Nhập số tiền"},
    {"collection", "Confirm", "確認", "Подтвердить", "Xác nhận"},
    {"friend_not_open_wallet", "Your friend has not opened a wallet yet", "對方尚未開通錢包",
     "Собеседник ещё не открыл кошелёк", "Người này chưa mở ví"},
    {"send_collection", "Enter an amount to send", "請輸入要發送的金額", "Введите сумму для отправки",
     "Nhập số tiền cần gửi"},
    {"waiting_for", "Waiting for", "等待", "Ожидаем, пока", "Đang chờ"},
    {"to_confirm_the_payment", "to confirm", "確認", "подтвердит", "xác nhận"},
    {"receive_amount", "Amount received", "收款金額", "Полученная сумма", "Số tiền nhận"},
    {"receive_time", "Received at", "收款時間", "Время получения", "Thời gian nhận"},
    {"pay", "Pay", "支付", "Оплатить", "Thanh toán"},
    {"expired_transfer", "This transfer has expired", "該轉賬已過期", "Срок перевода истёк", "Khoản chuyển đã hết hạn"},
    {"Sent successfully, waiting for the other party's confirmation.",
     "Sent successfully, waiting for the other party's confirmation.", "發送成功，等待對方確認。",
     "Отправлено, ждём подтверждения собеседника.", "Đã gửi, đang chờ bên kia xác nhận."},
    {"please_collect_receive_page", "Please collect this transfer", "請收取這筆轉賬", "Получите этот перевод",
     "Hãy nhận khoản chuyển này"},
    {"please_collect_payment_page", "Please pay this request", "請支付這筆收款請求", "Оплатите этот запрос",
     "Hãy thanh toán yêu cầu này"},
    {"please_collect_payment_page_paid", "The other party has paid", "對方已支付", "Собеседник оплатил",
     "Bên kia đã thanh toán"},
    {"collection_successful", "Collected", "已收款", "Получено", "Đã nhận"},
};
} // namespace
