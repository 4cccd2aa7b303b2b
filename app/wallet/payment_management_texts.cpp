#include "app/core/translation_service.h"

// Texts of the saved payment methods' page, its two forms and the bank picker.
namespace {
const app::TextRowsRegistration paymentManagementTexts{
    {"select_the_bank_card", "Select the bank", "選擇銀行", "Выберите банк", "Chọn ngân hàng"},
    {"card_successfully_deleted", "Deleted", "刪除成功", "Удалено", "Đã xóa"},
    {"card_failed_deleted", "Could not delete", "刪除失敗", "Не удалось удалить", "Xóa thất bại"},
    {"please check all field and try again", "Please check all fields and try again", "請檢查所有欄位後重試",
     "Проверьте все поля и попробуйте снова", "Vui lòng kiểm tra tất cả các trường và thử lại"},
    {"please upload the payment code image", "Please upload the payment code picture", "請上傳收款碼圖片",
     "Загрузите изображение платёжного кода", "Vui lòng tải lên ảnh mã thanh toán"},
    {"Inconsistent name re-enter please", "The name does not match, please enter it again", "姓名不一致，請重新輸入",
     "Имя не совпадает, введите его снова", "Tên không khớp, vui lòng nhập lại"},
    {"User account not verified", "The account is not verified", "用戶賬號未認證", "Аккаунт не подтверждён",
     "Tài khoản chưa được xác minh"},
    {"payment_code", "Payment code", "收款碼", "Платёжный код", "Mã thanh toán"},
};
} // namespace
