#include "app/core/translation_service.h"

// Texts of the collection pane and the order states.
namespace {
const app::TextRowsRegistration topUpTexts{
    {"collection_details", "Collection details", "收款詳情", "Детали получения", "Chi tiết nhận tiền"},
    {"order_number", "Order number", "訂單編號", "Номер заказа", "Mã đơn hàng"},
    {"wait_receive", "Waiting to be received", "待收款", "Ожидает получения", "Chờ nhận"},
    {"received", "Received", "已收款", "Получено", "Đã nhận"},
    {"return_after_24H", "Returned after 24 hours", "24小時後退回", "Возвращено через 24 часа",
     "Hoàn lại sau 24 giờ"},
    {"rejected", "Rejected", "已拒絕", "Отклонено", "Đã từ chối"},
    {"wallet_balance_is_not_enough", "Insufficient wallet balance", "錢包餘額不足", "Недостаточно средств",
     "Số dư ví không đủ"},
    {"user_no_have_permission", "You have no permission", "您沒有權限", "Нет прав", "Bạn không có quyền"},
};

// Texts of the club top-up and withdraw flow: the member picker, the amount page, the confirmation box and
// the result pages.
const app::TextRowsRegistration topUpFlowTexts{
    {"member_list", "Members", "成員列表", "Участники", "Danh sách thành viên"},
    {"member_other_list", "Members you manage", "您管理的成員", "Ваши участники", "Thành viên bạn quản lý"},
    {"select_all", "Select all", "全選", "Выбрать всех", "Chọn tất cả"},
    {"enable", "Enable", "啟用", "Включить", "Bật"},
    {"disable", "Disable", "停用", "Отключить", "Tắt"},
    {"next_step", "Next", "下一步", "Далее", "Tiếp theo"},
    {"input_top_up_number", "Enter the top-up amount", "請輸入充值金額", "Введите сумму пополнения",
     "Nhập số tiền nạp"},
    {"input_withdraw_number", "Enter the withdrawal amount", "請輸入提現金額", "Введите сумму вывода",
     "Nhập số tiền rút"},
    {"top_up_number", "Top-up amount", "充值金額", "Сумма пополнения", "Số tiền nạp"},
    {"withdraw_number", "Withdrawal amount", "提現金額", "Сумма вывода", "Số tiền rút"},
    {"Handling_fee", "Handling fee", "手續費", "Комиссия за обработку", "Phí xử lý"},
    {"send_user_confirmation", "Send to the club for confirmation", "發送給俱樂部確認", "Отправить клубу на подтверждение",
     "Gửi câu lạc bộ xác nhận"},
    {"The amount entered is out of range", "The amount entered is out of range", "輸入的金額超出範圍",
     "Сумма вне допустимого диапазона", "Số tiền nhập nằm ngoài phạm vi"},
    {"top_up_fail_tip", "Your balance is not enough for this top-up. Top up your wallet first?",
     "餘額不足以完成本次充值，是否先為錢包充值？", "Недостаточно средств для пополнения. Пополнить кошелёк?",
     "Số dư không đủ để nạp. Nạp tiền vào ví trước?"},
    {"withdraw_fail_tip", "Your balance is not enough for this withdrawal. Open your wallet?",
     "餘額不足以完成本次提現，是否打開錢包？", "Недостаточно средств для вывода. Открыть кошелёк?",
     "Số dư không đủ để rút. Mở ví?"},
    {"to_top_up", "Top up", "去充值", "Пополнить", "Nạp tiền"},
    {"confirmation_information", "Confirm the details", "確認信息", "Подтвердите данные", "Xác nhận thông tin"},
    {"top_up_submit_success_tip", "Top-up request sent", "充值申請已提交", "Запрос на пополнение отправлен",
     "Đã gửi yêu cầu nạp"},
    {"withdraw_submit_success_tip", "Withdrawal request sent", "提現申請已提交", "Запрос на вывод отправлен",
     "Đã gửi yêu cầu rút"},
    {"view_order_detail", "View the order", "查看訂單詳情", "Открыть заказ", "Xem đơn hàng"},
    {"top_up_rejected", "The top-up was rejected", "充值已被拒絕", "Пополнение отклонено", "Yêu cầu nạp bị từ chối"},
    {"withdraw_rejected", "The withdrawal was rejected", "提現已被拒絕", "Вывод отклонён", "Yêu cầu rút bị từ chối"},
    {"withdrawal_completed_prompt", "The money was sent. Please confirm once it arrives.",
     "款項已發出，到賬後請確認。", "Деньги отправлены. Подтвердите получение.", "Tiền đã được gửi. Hãy xác nhận khi nhận được."},
    {"top_up_failed", "The top-up failed", "充值失敗", "Пополнение не удалось", "Nạp tiền thất bại"},
    {"top_up_compete", "Top-up completed", "充值完成", "Пополнение выполнено", "Nạp tiền hoàn tất"},
    {"withdraw_compete", "Withdrawal completed", "提現完成", "Вывод выполнен", "Rút tiền hoàn tất"},
    {"submit_waiting_paid", "Submitted, waiting for the payment", "已提交，等待付款", "Отправлено, ожидается оплата",
     "Đã gửi, đang chờ thanh toán"},
    {"payment_account", "Paying account", "付款帳戶", "Счёт оплаты", "Tài khoản thanh toán"},
    {"receiver_account", "Receiving account", "收款帳戶", "Счёт получения", "Tài khoản nhận"},
    {"payment_image", "Payment code", "付款碼", "Код оплаты", "Mã thanh toán"},
};
} // namespace
