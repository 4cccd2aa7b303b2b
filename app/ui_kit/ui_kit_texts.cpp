#include "app/core/translation_service.h"

// Texts of the shared toasts, boxes and time labels.
namespace {
const app::TextRowsRegistration rows{
    {"close", "Close", "关闭", "Закрыть", "Đóng"},
    {"known", "Got it", "知道了", "Понятно", "Đã hiểu"},
    {"server_stop", "Service suspended", "服务暂停", "Сервис приостановлен", "Dịch vụ tạm dừng"},
    {"server_not_available", "The service is temporarily unavailable for maintenance",
     "服务维护中，暂时无法使用", "Сервис временно недоступен из-за обслуживания",
     "Dịch vụ tạm thời không khả dụng do bảo trì"},
    {"server_maintenance_time", "Maintenance time", "维护时间", "Время обслуживания", "Thời gian bảo trì"},
    {"add_group_sure", "OK", "确定", "ОК", "Đồng ý"},
    {"done", "Done", "完成", "Готово", "Xong"},
    {"user_im", "IM ID", "IM号", "IM ID", "ID IM"},
    {"connection_successful", "Connected", "连接成功", "Подключено", "Kết nối thành công"},
    {"network_unavailable", "The network is unavailable", "网络不可用", "Сеть недоступна", "Mạng không khả dụng"},
    {"network_route", "Network line", "网络线路", "Сетевая линия", "Tuyến mạng"},
};
} // namespace
