/*
 * Supplies the wording for choosing a payment card, adding a bank, WeChat or Alipay account, and
 * confirming a top-up or withdrawal. The code is a single static object whose constructor hands
 * its rows to the translation service before main runs, so no function has to be called to load
 * them. The texts are then found by key at the places that show them.
 */
#include "app/core/translation_service.h"

// Texts of the club side's card selection and of adding a member's account.
namespace {
// Each row holds the key, then the English, Traditional Chinese, Russian and Vietnamese text, in
// the order in which addRows reads the fields. A swapped pair would still compile and show the
// wrong language. Keys must stay exactly as the callers write them, including the sentence-like
// ones, whose English text can differ from the key: "Account name support only English characters"
// is a key, and the text shown for it says "supports". Adjacent string literals join into one
// text, so a long row needs its spaces inside the quotes and its commas only between columns.
const app::TextRowsRegistration clubCardTexts{
    {"card_name_weechat", "WeChat name", "微信名稱", "Имя в WeChat", "Tên WeChat"},
    {"card_number_weechat", "WeChat account", "微信帳號", "Аккаунт WeChat", "Tài khoản WeChat"},
    {"card_name_ali_pay", "Alipay name", "支付寶名稱", "Имя в Alipay", "Tên Alipay"},
    {"card_number_ali_pay", "Alipay account", "支付寶帳號", "Аккаунт Alipay", "Tài khoản Alipay"},
    {"add_bank_card", "Add a bank card", "添加銀行卡", "Добавить банковскую карту", "Thêm thẻ ngân hàng"},
    {"add_weechat", "Add a WeChat account", "添加微信帳號", "Добавить аккаунт WeChat", "Thêm tài khoản WeChat"},
    {"add_alipay", "Add an Alipay account", "添加支付寶帳號", "Добавить аккаунт Alipay", "Thêm tài khoản Alipay"},
    {"sure_submit", "Submit", "確認提交", "Отправить", "Gửi"},
    {"sure_top_up_number", "Confirm the top-up", "確認充值", "Подтвердить пополнение", "Xác nhận nạp"},
    {"sure_withdraw_number", "Confirm the withdrawal", "確認提現", "Подтвердить вывод", "Xác nhận rút"},
    {"withdraw_confirm_fail_tip", "Your balance is not enough to pay this withdrawal. Top up first?",
     "餘額不足以支付本次提現，是否先充值？", "Недостаточно средств для этого вывода. Сначала пополнить?",
     "Số dư không đủ để trả khoản rút này. Nạp tiền trước?"},
    {"upload_payment_code", "Upload the payment code", "上傳收款碼", "Загрузите код оплаты", "Tải lên mã thanh toán"},
    {"Please fill in the same BankCard information",
     "(Please fill in the same Bank Card information as the transfer payment, otherwise the payment will not be "
     "received, please check carefully)",
     "（請填寫與轉賬付款相同的銀行卡信息，否則將無法收到款項，請仔細核對）",
     "(Укажите те же данные банковской карты, что и при переводе, иначе платёж не поступит; проверьте внимательно)",
     "(Vui lòng điền đúng thông tin thẻ ngân hàng như khi chuyển khoản, nếu không sẽ không nhận được tiền; hãy kiểm tra kỹ)"},
    {"Please fill in the same Alipay information",
     "(Please fill in the same Alipay information as the transfer payment, otherwise the payment will not be "
     "received, please check carefully)",
     "（請填寫與轉賬付款相同的支付寶信息，否則將無法收到款項，請仔細核對）",
     "(Укажите те же данные Alipay, что и при переводе, иначе платёж не поступит; проверьте внимательно)",
     "(Vui lòng điền đúng thông tin Alipay như khi chuyển khoản, nếu không sẽ không nhận được tiền; hãy kiểm tra kỹ)"},
    {"Please fill in the same Weechat information",
     "(Please fill in the same WeChat information as the transfer payment, otherwise the payment will not be "
     "received, please check carefully)",
     "（請填寫與轉賬付款相同的微信信息，否則將無法收到款項，請仔細核對）",
     "(Укажите те же данные WeChat, что и при переводе, иначе платёж не поступит; проверьте внимательно)",
     "(Vui lòng điền đúng thông tin WeChat như khi chuyển khoản, nếu không sẽ không nhận được tiền; hãy kiểm tra kỹ)"},
    {"Account name support only English characters", "Account name supports only English characters",
     "帳戶名稱僅支持英文字符", "Имя счёта — только латинские буквы", "Tên tài khoản chỉ hỗ trợ ký tự tiếng Anh"},
};
} // namespace
