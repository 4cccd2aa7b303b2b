/*
 * Supplies the card and payment-method wording in four languages, as a table built during static
 * initialization. A row gives the key first, then English, Traditional Chinese, Russian and
 * Vietnamese. Some keys are short names with underscores and others are the English text itself.
 */
#include "app/core/translation_service.h"

// Texts of the bank cards and saved payment methods: the desktop card panes, the bank-cards page and its form.
namespace {
// Letter case tells rows apart: "card_number" reads "Card number" while "card_Number" reads
// "Alipay account", so folding keys to one case would merge them. In the long customer service row
// the key and the English are the same sentence, and rewording the English must leave the key as
// it is. Its Russian and Vietnamese texts are adjacent literals that the compiler joins, so the
// space before each break keeps two words apart.
const app::TextRowsRegistration cardTexts{
    {"Fill all fields", "Fill all fields", "請填寫所有欄位", "Заполните все поля", "Vui lòng điền đầy đủ"},
    {"card_failed_added", "Failed to add the card", "銀行卡添加失敗", "Не удалось добавить карту",
     "Thêm thẻ thất bại"},
    {"list_of_cards", "List of cards", "銀行卡列表", "Список карт", "Danh sách thẻ"},
    {"add_cards", "Add cards", "添加銀行卡", "Добавить карты", "Thêm thẻ"},
    {"Add Cards", "Add Cards", "添加銀行卡", "Добавить карты", "Thêm thẻ"},
    {"Card Details", "Card Details", "銀行卡信息", "Данные карты", "Thông tin thẻ"},
    {"card_Number", "Alipay account", "支付寶賬號", "Счёт Alipay", "Tài khoản Alipay"},
    {"Add Card", "Add Card", "添加", "Добавить карту", "Thêm thẻ"},
    {"no_cards", "No cards yet", "暫無銀行卡", "Карт пока нет", "Chưa có thẻ"},
    {"payment_management", "Payment management", "收款方式管理", "Способы оплаты", "Quản lý thanh toán"},
    {"card_details", "Card details", "銀行卡信息", "Данные карты", "Thông tin thẻ"},
    {"cardholders_name", "Cardholder's name", "持卡人姓名", "Имя держателя карты", "Tên chủ thẻ"},
    {"bank_name", "Bank name", "銀行名稱", "Название банка", "Tên ngân hàng"},
    {"card_number", "Card number", "卡號", "Номер карты", "Số thẻ"},
    {"add_card", "Add card", "添加銀行卡", "Добавить карту", "Thêm thẻ"},
    {"Cardholders Name", "Cardholders Name", "持卡人姓名", "Имя держателя карты", "Tên chủ thẻ"},
    {"Bank Name", "Bank Name", "銀行名稱", "Название банка", "Tên ngân hàng"},
    {"Bank Address", "Bank Address", "開戶行地址", "Адрес банка", "Địa chỉ ngân hàng"},
    // clang-format off
    {"Fill in the correct bank card information to ensure the success of recharge/withdrawal. if you have any questions, please contact customer service.",
     "Fill in the correct bank card information to ensure the success of recharge/withdrawal. if you have any questions, please contact customer service.",
     "請填寫正確的銀行卡信息，以確保充值/提現成功。如有疑問，請聯繫客服。",
     "Укажите верные данные карты, чтобы пополнение и вывод прошли успешно. Если есть вопросы, обратитесь в "
     "службу поддержки.",
     "Vui lòng điền đúng thông tin thẻ ngân hàng để nạp/rút tiền thành công. Nếu có thắc mắc, hãy liên hệ bộ "
     "phận chăm sóc khách hàng."},
    // clang-format on
};
} // namespace
