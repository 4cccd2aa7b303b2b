#include "app/core/translation_service.h"

// Texts of the app shell and the local stores, and the sample rows every table must carry.
namespace {
const app::TextRowsRegistration shellTexts{
    {"default", "Default", "默认", "По умолчанию", "Mặc định"},
    {"confirm", "Confirm", "确认", "Подтвердить", "Xác nhận"},
    {"cancel", "Cancel", "取消", "Отмена", "Hủy"},
    {"prompt", "Prompt", "提示", "Подсказка", "Nhắc nhở"},
    {"today", "Today", "今天", "Сегодня", "Hôm nay"},
    {"unknown", "Unknown", "未知", "Неизвестно", "Không rõ"},
    {"After clearing the cache the App will be closed automatically",
     "After clearing the cache the App will be closed automatically", "清除缓存后App将自动关闭",
     "После очистки кэша приложение будет закрыто автоматически", "Sau khi xóa bộ nhớ đệm, ứng dụng sẽ tự động đóng"},
    {"safe_verity_tip", "Please enter your current account password to verify your identity",
     "请输入当前账号密码以验证身份", "Введите текущий пароль учётной записи для подтверждения личности",
     "Vui lòng nhập mật khẩu tài khoản hiện tại để xác minh danh tính"},
    {"You havent added common phrases yet After setting, you can start a chat or quick reply with one click",
     "You haven't added common phrases yet. After setting,\nyou can start a chat or quick reply with one click",
     "您还没有添加常用语，设置后，\n可一键发起聊天或快捷回复",
     "Вы ещё не добавили частые фразы. После настройки\nможно начать чат или быстро ответить одним нажатием",
     "Bạn chưa thêm cụm từ thường dùng. Sau khi cài đặt,\nbạn có thể bắt đầu trò chuyện hoặc trả lời nhanh chỉ với một lần nhấp"},
    {"Edit Common Phrases", "Edit Common Phrases", "编辑常用语", "Изменить частые фразы", "Sửa cụm từ thường dùng"},
    {"The amount is bigger than your balance", "The amount is bigger than your balance", "金额大于您的余额",
     "Сумма превышает ваш баланс", "Số tiền lớn hơn số dư của bạn"},
    {"Set shortcut keys \ntosend common \nphrases\n(e.g., Ctrl+T)",
     "Set shortcut keys \nto send common \nphrases\n(e.g., Ctrl+T)", "设置快捷键\n发送常用语\n\n(例如 Ctrl+T)",
     "Назначьте клавиши \nдля отправки \nчастых фраз\n(напр., Ctrl+T)",
     "Đặt phím tắt \nđể gửi cụm từ \nthường dùng\n(ví dụ: Ctrl+T)"},
    {"withdraw_amount", "Withdrawal amount", "提取金额", "Сумма вывода", "Số tiền rút"},
    {"nav_setting", "Settings", "设置", "Настройки", "Cài đặt"},
    {"card_successfully_added", "Card successfully added", "银行卡添加成功", "Карта успешно добавлена",
     "Thêm thẻ thành công"},
    {"English", "English", "英文", "Английский", "Vietnamese"},
};
} // namespace
