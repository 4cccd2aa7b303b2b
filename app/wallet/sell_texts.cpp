#include "app/core/translation_service.h"

// Texts of selling coins and of the trading market: the sell page, the order rows and the chosen order.
namespace {
const app::TextRowsRegistration sellTexts{
    {"sell_coins", "Sell coins", "出售金幣", "Продать монеты", "Bán xu"},
    {"sell_amount", "Amount to sell", "出售數量", "Сумма продажи", "Số lượng bán"},
    {"sealable_balance", "Sellable balance", "可售餘額", "Доступно для продажи", "Số dư có thể bán"},
    {"enter_the_amount_please", "Please enter the amount", "請輸入數量", "Введите сумму", "Vui lòng nhập số tiền"},
    {"trading_market", "Trading market", "交易市場", "Торговая площадка", "Chợ giao dịch"},
    {"not_refundable", "Not refundable", "不可退款", "Без возврата", "Không hoàn tiền"},
    {"split", "Can be split", "可拆分", "Можно разделить", "Có thể chia nhỏ"},
    {"not_split", "Not split", "不可拆分", "Без разделения", "Không chia nhỏ"},
    {"Selling_method", "Selling method", "出售方式", "Способ продажи", "Phương thức bán"},
    {"Non_Refundable", "Non-refundable", "不可退款", "Без возврата", "Không hoàn tiền"},
};
} // namespace
