/*
 * Hands six rows to a static registration object while the program's globals are set up; the
 * columns are key, English, Traditional Chinese, Russian and Vietnamese, told apart by position
 * alone.
 */
#include "app/core/translation_service.h"

// Texts of the failures that friend, wallet and order operations report in their own words.
namespace {
// Two keys are whole sentences rather than identifiers, one of them in rough English. The
// displayed English is a separate column, so wording is changed there; touching even a comma or
// blank of the key makes it a different key.
const app::TextRowsRegistration operationsTwoTexts{
    {"added_await_receiver_sure", "Request sent, waiting for the other side to accept",
     "已發送申請，等待對方確認", "Запрос отправлен, ожидайте подтверждения",
     "Đã gửi yêu cầu, chờ bên kia xác nhận"},
    {"current_time_disable", "Orders cannot be placed at this time", "當前時間段不可下單",
     "Сейчас заказы оформить нельзя", "Hiện không thể đặt đơn"},
    {"error_contact_customer_service", "Something went wrong, please contact customer service",
     "出錯了，請聯繫客服", "Произошла ошибка, обратитесь в службу поддержки",
     "Đã xảy ra lỗi, vui lòng liên hệ bộ phận chăm sóc khách hàng"},
    {"Wrong password, please re-enter", "Wrong password, please re-enter", "密碼錯誤，請重新輸入",
     "Неверный пароль, введите ещё раз", "Sai mật khẩu, vui lòng nhập lại"},
    {"user have same amount order in progress,cant submit again",
     "An order of the same amount is already in progress and cannot be submitted again",
     "已有相同金額的訂單正在進行中，不能重複提交",
     "Заказ на такую же сумму уже выполняется, повторно отправить нельзя",
     "Đang có đơn cùng số tiền, không thể gửi lại"},
    {"you_have_pending_order", "You have an order in progress", "您有一筆進行中的訂單",
     "У вас есть незавершённый заказ", "Bạn có một đơn hàng đang xử lý"},
};
} // namespace
