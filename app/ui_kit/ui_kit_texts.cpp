/*
 * Registers the texts of the shared toasts, boxes and time labels by constructing one constant
 * during static initialisation, so no other code has to call in here. The strings are UTF-8 and
 * are later found by the key that opens their row.
 */
#include "app/core/translation_service.h"

// Texts of the shared toasts, boxes and time labels.
namespace {
// The columns are positional: key, English, Chinese, Russian, Vietnamese. Neighbouring literals
// join without a separator, so a long text split over two lines carries its own space at the
// break. The mark @time has to stay spelled alike in all four languages.
const app::TextRowsRegistration uiKitTexts{
    {"close", "Close", "关闭", "Закрыть", "Đóng"},
    // The English text begins with a Cyrillic "О" (D0 9E), as the maintenance notice has always shown it.
    {"known", "\xD0\x9E" "k", "知道了", "Понятно", "Đã hiểu"},
    {"server_stop", "Service suspended", "服务暂停", "Сервис приостановлен", "Dịch vụ tạm dừng"},
    {"server_not_available",
     "Dear Users :\nOur App will Undergo maintenance on @time, During which the wallet function will be temporarily "
     "unavailable.\nThankyou for your understanding and support",
     "親愛的用戶：\n本應用將於@time進行維護，期間錢包功能將暫停使用。\n感謝您的理解與支持",
     "Уважаемые пользователи:\nПриложение будет на обслуживании @time, в это время кошелёк будет временно "
     "недоступен.\nСпасибо за понимание и поддержку",
     "Kính gửi người dùng:\nỨng dụng sẽ bảo trì vào @time, trong thời gian đó chức năng ví sẽ tạm thời không khả "
     "dụng.\nCảm ơn sự thông cảm và ủng hộ của bạn"},
    {"server_maintenance_time", "Maintenance time", "维护时间", "Время обслуживания", "Thời gian bảo trì"},
    {"add_group_sure", "OK", "确定", "ОК", "Đồng ý"},
    {"done", "Done", "完成", "Готово", "Xong"},
    {"user_im", "IM", "IM号", "IM", "IM"},
    {"connection_successful", "Connection successful", "连接成功", "Подключение установлено", "Kết nối thành công"},
    {"network_unavailable", "Network Unavailable, try", "网络不可用，请尝试", "Сеть недоступна, попробуйте", "Mạng không khả dụng, hãy thử"},
    {"network_route", "network route", "网络线路", "сетевой маршрут", "tuyến mạng"},
};
} // namespace
