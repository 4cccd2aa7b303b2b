/*
 * Supplies wording for the bill pages and the change log in four languages, as one table built
 * during static initialization. Each row pairs a lookup key with its English, Traditional Chinese,
 * Russian and Vietnamese text, in that order. Nothing here refers to the table by name, so
 * constructing the object is all it is there for.
 */
#include "app/core/translation_service.h"

// Texts of the bill history, its filter and date picker, the bill details and the balance change log.
namespace {
// Keep the column order the same in each row: the columns are all plain strings, so a swapped pair
// still compiles and shows the wrong language. Keys are identifiers, not wording: "end data should
// not be before start date" differs from the English it shows, and a changed key must change
// wherever it is asked for. Equal English does not make two rows one: "receive_from" and
// "receive_come_from" both read "Received from" but differ in Chinese.
const app::TextRowsRegistration billTexts{
    {"bills_history", "Bills", "賬單", "Счета", "Hóa đơn"},
    {"filter", "Filter", "篩選", "Фильтр", "Lọc"},
    {"reset", "Reset", "重置", "Сбросить", "Đặt lại"},
    {"select_date", "Select a date", "選擇日期", "Выберите дату", "Chọn ngày"},
    {"private_transfer", "Transfers sent", "轉出", "Отправленные переводы", "Chuyển đi"},
    {"private_receive", "Transfers received", "轉入", "Полученные переводы", "Nhận về"},
    {"platform_inc", "Platform credit", "平台入賬", "Зачисление платформы", "Nền tảng cộng"},
    {"platform_rec", "Platform debit", "平台扣款", "Списание платформы", "Nền tảng trừ"},
    {"end data should not be before start date", "The end date should not be before the start date",
     "結束日期不能早於開始日期", "Дата окончания не может быть раньше даты начала",
     "Ngày kết thúc không được trước ngày bắt đầu"},
    {"only_support_text", "Only the bills of the past months can be searched", "僅支持查詢近幾個月的賬單",
     "Можно искать только счета последних месяцев", "Chỉ tìm được hóa đơn của các tháng gần đây"},
    {"transfer_to", "Transfer to", "轉賬給", "Перевод для", "Chuyển cho"},
    {"receive_from", "Received from", "收到來自", "Получено от", "Nhận từ"},
    {"current_status", "Current status", "當前狀態", "Текущий статус", "Trạng thái hiện tại"},
    {"transfer_time", "Transfer time", "轉賬時間", "Время перевода", "Thời gian chuyển"},
    {"collection_time", "Collection time", "收款時間", "Время получения", "Thời gian nhận"},
    {"not_collected_yet", "Not collected yet", "尚未收款", "Ещё не получено", "Chưa nhận"},
    {"market_order_lock_gold", "Market order frozen", "掛單凍結", "Заморозка рыночного заказа", "Đóng băng lệnh chợ"},
    {"trade_order_sell_gold", "Coins sold", "出售扣款", "Продажа монет", "Bán xu"},
    {"trade_order_buy_gold", "Coins bought", "購買入賬", "Покупка монет", "Mua xu"},
    {"market_order_cancel", "Market order cancelled", "掛單取消", "Рыночный заказ отменён", "Hủy lệnh chợ"},
    {"transfer_rollback", "Transfer returned", "轉賬退回", "Перевод возвращён", "Hoàn chuyển khoản"},
    {"transfer_transfer", "Transfer to", "轉賬給", "Перевод для", "Chuyển khoản cho"},
    {"receive_come_from", "Received from", "收款來自", "Получено от", "Nhận từ"},
    {"transfer_frozen", "Transfer frozen", "轉賬凍結", "Перевод заморожен", "Đóng băng chuyển khoản"},
    {"scan_qrcode_decrease", "QR code payment", "掃碼支付", "Оплата по QR-коду", "Thanh toán quét mã"},
    {"cancel_order_return_gold", "Cancelled order refund", "取消訂單退回", "Возврат за отменённый заказ",
     "Hoàn tiền lệnh đã hủy"},
};
} // namespace
