#include "app/core/translation_service.h"

// Texts of the maintenance notice, the update dialogs, the wallet notices and the formatting helpers.
namespace {
const app::TextRowsRegistration kitServicesTexts{
    {"service_stop", "Service Maintenance Notice", "服務維護通知", "Уведомление о техническом обслуживании",
     "Thông báo bảo trì dịch vụ"},
    {"new_version_online", "Update Available", "有可用更新", "Доступно обновление", "Có bản cập nhật"},
    {"update_text", "The new version is online, please update now to continue using it!",
     "新版本已上線，請立即更新以繼續使用！", "Вышла новая версия, обновитесь сейчас, чтобы продолжить работу!",
     "Phiên bản mới đã phát hành, vui lòng cập nhật ngay để tiếp tục sử dụng!"},
    {"now_update", "Update", "立即更新", "Обновить", "Cập nhật"},
    {"cancel_update", "Cancel", "取消", "Отмена", "Hủy"},
    {"The_new_version1", "The new version", "新版本", "Новая версия", "Phiên bản mới"},
    {"The_new_version2", "has been downloaded, please click", "已下載完成，請點擊", "загружена, нажмите",
     "đã được tải xuống, vui lòng nhấn"},
    {"automatically_install_restart", "Automatically install and restart", "自動安裝並重啟",
     "Установить автоматически и перезапустить", "Tự động cài đặt và khởi động lại"},
    {"if_not_update",
     "If the new version cannot be started normally after automatic installation, please go to the download "
     "directory to manually install the latest version\n (manual installation steps are as follows:)",
     "若自動安裝後新版本無法正常啟動，請前往下載目錄手動安裝最新版本\n（手動安裝步驟如下：）",
     "Если после автоматической установки новая версия не запускается, установите последнюю версию вручную из "
     "папки загрузок\n (порядок ручной установки:)",
     "Nếu phiên bản mới không khởi động bình thường sau khi tự động cài đặt, vui lòng vào thư mục tải xuống để "
     "cài đặt thủ công phiên bản mới nhất\n (các bước cài đặt thủ công như sau:)"},
    {"click", "Click", "點擊", "Нажмите", "Nhấn"},
    {"install", "Install", "安裝", "Установить", "Cài đặt"},
    {"Button_to_view_download", "Button to view download directory", "按鈕查看下載目錄",
     "чтобы открыть папку загрузок", "để xem thư mục tải xuống"},
    {"decompression", "Decompression", "解壓縮", "Распаковка", "Giải nén"},
    {"the_version_5", "Wait for the decompression to complete and open the application!", "等待解壓完成後打開應用程式！",
     "Дождитесь окончания распаковки и откройте приложение!", "Chờ giải nén xong rồi mở ứng dụng!"},
    {"auto_restart", "Automatically install and restart", "自動安裝並重啟", "Установить автоматически и перезапустить",
     "Tự động cài đặt và khởi động lại"},
    {"request_failure", "Request failed", "請求失敗", "Запрос не выполнен", "Yêu cầu thất bại"},
    {"receipt_confirmation_title", "Withdrawal and Receipt Confirmation Disclaimer", "提現與確認收款免責聲明",
     "Отказ от ответственности при выводе средств и подтверждении получения",
     "Tuyên bố miễn trừ về rút tiền và xác nhận nhận tiền"},
    {"receipt_confirmation_title_1", "Withdrawal Rules", "提現規則", "Правила вывода средств", "Quy tắc rút tiền"},
    {"receipt_confirmation_title_2", "Receipt Confirmation Rules", "確認收款規則", "Правила подтверждения получения",
     "Quy tắc xác nhận nhận tiền"},
    {"receipt_confirmation_title_3", "Automatic Receipt Confirmation Responsibility", "自動確認收款責任",
     "Ответственность при автоматическом подтверждении", "Trách nhiệm khi tự động xác nhận nhận tiền"},
    {"receipt_confirmation_title_1_content",
     "After a user submits a withdrawal request, the funds will be processed and transferred to the user's linked "
     "receiving account within the specified time (e.g., within 30 minutes).\nDuring the withdrawal process, the "
     "user must ensure that the provided receiving account information is accurate and valid. The platform is not "
     "responsible for any financial losses caused by incorrect information provided by the user.",
     "用戶提交提現申請後，資金將在規定時間內（例如30分鐘內）處理並轉入用戶綁定的收款帳戶。\n提現過程中，用戶須確保所提供的收款帳戶資訊準確有效。"
     "因用戶提供錯誤資訊造成的任何資金損失，平台概不負責。",
     "После подачи заявки на вывод средства обрабатываются и переводятся на привязанный счёт пользователя в "
     "установленный срок (например, в течение 30 минут).\nПри выводе пользователь должен убедиться, что данные "
     "счёта получателя верны. Платформа не отвечает за убытки из-за неверных данных, указанных пользователем.",
     "Sau khi người dùng gửi yêu cầu rút tiền, tiền sẽ được xử lý và chuyển vào tài khoản nhận đã liên kết trong "
     "thời gian quy định (ví dụ trong vòng 30 phút).\nTrong quá trình rút tiền, người dùng phải đảm bảo thông tin "
     "tài khoản nhận chính xác và hợp lệ. Nền tảng không chịu trách nhiệm cho tổn thất do thông tin sai của người "
     "dùng."},
    {"receipt_confirmation_title_2_content",
     "Once the funds have been credited, the user must manually confirm receipt within the specified time (e.g., "
     "within 30 minutes) to ensure the accuracy of the transaction.\nIf the user does not manually confirm receipt "
     "within the specified time, the platform will assume that the funds have been received without dispute and "
     "will automatically complete the confirmation process.",
     "資金到帳後，用戶須在規定時間內（例如30分鐘內）手動確認收款，以確保交易準確。\n若用戶未在規定時間內手動確認收款，平台將視為資金已無異議到帳，並自動完成確認。",
     "После зачисления средств пользователь должен вручную подтвердить получение в установленный срок (например, "
     "в течение 30 минут).\nЕсли пользователь не подтвердит получение вовремя, платформа считает средства "
     "полученными без претензий и завершает подтверждение автоматически.",
     "Khi tiền đã vào tài khoản, người dùng phải xác nhận nhận tiền thủ công trong thời gian quy định (ví dụ trong "
     "vòng 30 phút).\nNếu người dùng không xác nhận kịp thời, nền tảng sẽ coi như tiền đã nhận không tranh chấp và "
     "tự động hoàn tất xác nhận."},
    {"receipt_confirmation_title_3_content",
     "The platform only provides a withdrawal channel and is not responsible for the use of funds after they have "
     "been credited.\nIf the user fails to confirm receipt in time, resulting in automatic confirmation, the platform "
     "is not responsible for refunds, compensation, or any subsequent disputes.\nIf the user has any concerns about "
     "the withdrawal status or fund receipt, they must file an appeal before automatic confirmation. Otherwise, the "
     "platform will consider the transaction to be successfully completed..",
     "平台僅提供提現通道，不對資金到帳後的用途負責。\n若用戶未及時確認收款導致自動確認，平台不負責退款、賠償或任何後續糾紛。\n"
     "用戶如對提現狀態或資金到帳有疑問，須在自動確認前提出申訴，否則平台將視為交易已成功完成。",
     "Платформа лишь предоставляет канал вывода и не отвечает за использование средств после зачисления.\nЕсли "
     "пользователь не подтвердил получение вовремя и сработало автоматическое подтверждение, платформа не отвечает "
     "за возвраты, компенсации и последующие споры.\nПри сомнениях в статусе вывода или получении средств "
     "подайте апелляцию до автоматического подтверждения, иначе сделка считается успешно завершённой.",
     "Nền tảng chỉ cung cấp kênh rút tiền và không chịu trách nhiệm về việc sử dụng tiền sau khi đã vào tài "
     "khoản.\nNếu người dùng không xác nhận kịp thời dẫn đến tự động xác nhận, nền tảng không chịu trách nhiệm hoàn "
     "tiền, bồi thường hay tranh chấp sau đó.\nNếu có thắc mắc về trạng thái rút tiền hoặc việc nhận tiền, người "
     "dùng phải khiếu nại trước khi tự động xác nhận; nếu không, giao dịch được coi là đã hoàn tất."},
    {"receipt_confirmation_button", "I See", "我知道了", "Понятно", "Tôi đã hiểu"},
    {"max_selected_contacts_tip", "Select up to 9 contacts and groups", "最多選擇9個聯絡人和群組",
     "Можно выбрать не более 9 контактов и групп", "Chọn tối đa 9 liên hệ và nhóm"},
    {"set_password", "Set password", "設定密碼", "Установите пароль", "Đặt mật khẩu"},
    {"ensure_safety_text",
     "To ensure the safety of your funds during transactions, please set a security password",
     "為確保交易時的資金安全，請設定安全密碼", "Чтобы защитить средства при операциях, установите пароль безопасности",
     "Để đảm bảo an toàn tiền khi giao dịch, vui lòng đặt mật khẩu bảo mật"},
    {"go_setting", "Go to Setting", "前往設定", "Перейти к настройкам", "Đi tới cài đặt"},
    {"no_more_data", "No more data", "沒有更多了", "Больше ничего нет", "Không còn dữ liệu"},
    {"ok", "OK", "好的", "OK", "OK"},
    {"Amount out of range, please re-enter.", "Amount out of range, please re-enter.", "金額超出範圍，請重新輸入。",
     "Сумма вне допустимого диапазона, введите снова.", "Số tiền ngoài phạm vi, vui lòng nhập lại."},
};
} // namespace
