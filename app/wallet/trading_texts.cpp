/*
 * Registers the trading texts with the translation service through one namespace-scope object. Its
 * constructor does the work during static initialisation, so no function here has to be called,
 * and nothing in this file refers to the object again.
 */
#include "app/core/translation_service.h"

// Texts of buying coins on the trading market: the buy page, its checks and customer service.
namespace {
// Each row starts with the key, followed by the English, Chinese, Russian and Vietnamese wording
// in that order. The key is not always the wording: "Withdraw" reads "Sell" in English. Spaces and
// line breaks belong to the strings, so the range prompt keeps its trailing space in every column.
const app::TextRowsRegistration tradingTexts{
    {"Withdraw", "Sell", "出售", "Продать", "Bán"},
    {"support", "Support", "客服", "Поддержка", "Hỗ trợ"},
    {"you_dont_have_payments", "You have no payment method of this kind yet", "您還沒有此類收付款方式",
     "У вас пока нет такого способа оплаты", "Bạn chưa có phương thức thanh toán loại này"},
    {"sell_text", "Pay only from an account in your own name; payments from another person's account are refused.",
     "請僅使用本人名下的賬戶付款，他人賬戶的付款將被拒收。",
     "Платите только со счёта на своё имя: платежи с чужих счетов не принимаются.",
     "Chỉ thanh toán từ tài khoản đứng tên bạn; khoản thanh toán từ tài khoản người khác sẽ bị từ chối."},
    {"select_payment_method", "Please select a payment method", "請選擇付款方式", "Выберите способ оплаты",
     "Vui lòng chọn phương thức thanh toán"},
    {"error in get payments", "The payment channels could not be loaded", "無法載入付款渠道",
     "Не удалось загрузить платёжные каналы", "Không tải được các kênh thanh toán"},
    {"No Payment Method Available, \ntry to adjust the Amount", "No payment method available, \ntry another amount",
     "沒有可用的付款方式，\n請調整金額", "Нет доступного способа оплаты, \nпопробуйте другую сумму",
     "Không có phương thức thanh toán, \nhãy thử số tiền khác"},
    {"Contact\ncustomer service", "Contact\ncustomer service", "聯繫\n客服", "Связаться\nсо службой поддержки",
     "Liên hệ\nchăm sóc khách hàng"},
    {"Re-Enter\namount", "Re-enter\namount", "重新輸入\n金額", "Ввести\nдругую сумму", "Nhập lại\nsố tiền"},
    {"empty", "Nothing here yet", "暫無內容", "Пока пусто", "Chưa có gì"},
    {"Please Enter An amount between ", "Please enter an amount between ", "請輸入以下範圍內的金額 ",
     "Введите сумму в пределах ", "Vui lòng nhập số tiền trong khoảng "},
};
} // namespace
