#include "app/core/translation_service.h"

// Texts of the transfer and top-up cards.
namespace {
const app::TextRowsRegistration moneyBodiesTexts{
    {"transfer", "Transfer", "轉賬", "Перевод", "Chuyển tiền"},
    {"receive", "Request", "收款", "Запрос", "Yêu cầu nhận"},
    {"payment", "Payment", "付款", "Платёж", "Thanh toán"},
    {"please_collect_receive_message", "Please collect", "請收款", "Получите перевод", "Vui lòng nhận tiền"},
    {"chat_top_up_text", "Top-up request", "充值申請", "Запрос на пополнение", "Yêu cầu nạp tiền"},
    {"chat_withdraw_text", "Withdraw request", "提現申請", "Запрос на вывод", "Yêu cầu rút tiền"},
    {"top_up_cost", "Top-up amount", "充值金額", "Сумма пополнения", "Số tiền nạp"},
    {"withdraw_cost_1", "Withdraw amount", "提現金額", "Сумма вывода", "Số tiền rút"},
    {"top_up_text", "Top up", "充值", "Пополнить", "Nạp tiền"},
    {"withdraw_text", "Withdraw", "提現", "Вывести", "Rút tiền"},
    {"not_yet_processed", "Not processed yet", "未處理", "Не обработано", "Chưa xử lý"},
    {"over_sure", "Confirmed", "已確認", "Подтверждено", "Đã xác nhận"},
    {"expiration", "Expired", "已過期", "Истекло", "Đã hết hạn"},
};
} // namespace
