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
} // namespace
