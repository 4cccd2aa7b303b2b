/*
 * Builds one constant table of call texts during static initialisation; nothing else in the file
 * refers to the object. Each row is positional: the lookup key, then the English, traditional
 * Chinese, Russian and Vietnamese text, so a swapped pair would show the wrong language. Callers
 * such as callMessage and decide pass the key to framework::translate as a literal, so a key
 * changed here has to change at its calls too, while the texts can be reworded on their own. Some
 * rows are whole sentences, others fragments to be joined with a name or a number.
 */
#include "app/core/translation_service.h"

// Texts of the voice calls: starting and joining a room, the call signals' notices, the voice room and its
// screen sharing.
namespace {
// Similar keys are separate rows: "busy" is the alert of selectActivelyJoin about a call already
// running, while "Line busy" follows the other person's name in callMessage. Spaces at the edge of
// a fragment count. callMessage puts its own space after the nickname, so "Line busy" has none,
// while the texts of "muted" each bring a leading one. Except in Chinese, "left" ends with a space
// and "chat_with_people" begins with one, so a 3 set between them reads "Already 3 in the call".
const app::TextRowsRegistration callsTexts{
    {"busy", "A call is already in progress", "正在通話中", "Звонок уже идёт", "Đang có cuộc gọi"},
    {"call_failed", "Call failed", "通話失敗", "Звонок не удался", "Cuộc gọi thất bại"},
    {"chat_failed_tips", "Could not join the call. Please try again", "加入通話失敗，請重試",
     "Не удалось присоединиться к звонку. Попробуйте ещё раз",
     "Không thể tham gia cuộc gọi. Vui lòng thử lại"},
    {"Line busy", "Line busy", "忙線中", "занят(а)", "đang bận"},
    {"Missed due to timeout", "Missed due to timeout", "超時未接聽", "Пропущен: время ожидания истекло",
     "Nhỡ do hết thời gian chờ"},
    {"The other person is on the phone, please try again later",
     "The other person is on the phone, please try again later", "對方正在通話中，請稍後再試",
     "Собеседник сейчас разговаривает, попробуйте позже",
     "Người kia đang trong cuộc gọi, vui lòng thử lại sau"},
    {"The room does not exist, please initiate a voice call",
     "The room does not exist, please initiate a voice call", "房間不存在，請發起語音通話",
     "Комната не существует, начните голосовой звонок", "Phòng không tồn tại, vui lòng bắt đầu cuộc gọi thoại"},
    // The voice room.
    {"Call Failed", "Call failed", "通話失敗", "Звонок не удался", "Cuộc gọi thất bại"},
    {"Exit Room", "left the room", "已退出房間", "покинул(а) комнату", "đã rời phòng"},
    {"muted", " turned your microphone off", " 關閉了你的麥克風", " выключил(а) ваш микрофон", " đã tắt micro của bạn"},
    {"Microphone is off", "Microphone is off", "麥克風已關閉", "Микрофон выключен", "Micro đã tắt"},
    {"Microphone is on", "Microphone is on", "麥克風已開啟", "Микрофон включён", "Micro đã bật"},
    {"Sound switched to Speaker", "Sound switched to the speaker", "已切換到揚聲器", "Звук переключён на динамик",
     "Đã chuyển âm thanh sang loa ngoài"},
    {"The audio has been switched", "Sound switched to the earpiece", "已切換到聽筒", "Звук переключён на наушник",
     "Đã chuyển âm thanh sang tai nghe"},
    {"Reasons for voice failure", "Reasons for voice failure", "語音失敗原因", "Причина сбоя голосовой связи",
     "Lý do lỗi cuộc gọi thoại"},
    {"chat_quit", "The call has ended", "通話已結束", "Звонок завершён", "Cuộc gọi đã kết thúc"},
    {"single_chat", "Voice call", "語音通話", "Голосовой звонок", "Cuộc gọi thoại"},
    {"number_of_members", " people in the call", "人通話中", " участников в звонке", " người trong cuộc gọi"},
    {"rejected_friend", "declined the call", "拒絕了通話", "отклонил(а) звонок", "đã từ chối cuộc gọi"},
    // The incoming-call banner.
    {"voice_tips", "Invites you to a call", "邀請你語音通話", "приглашает вас в голосовой звонок",
     "mời bạn tham gia cuộc gọi thoại"},
    {"multi_voice_tips", "Invites you to a group call", "邀請你加入多人語音通話",
     "приглашает вас в групповой голосовой звонок", "mời bạn tham gia cuộc gọi thoại nhóm"},
    {"left", "Already ", "已有", "Уже ", "Đã có "},
    {"chat_with_people", " in the call", "人在通話中", " в звонке", " người trong cuộc gọi"},
    // Screen sharing in the voice room.
    {"Started screen casting", "started sharing the screen", "開始了螢幕共享", "начал(а) показ экрана",
     "đã bắt đầu chia sẻ màn hình"},
    {"Exited screen casting", "stopped sharing the screen", "結束了螢幕共享", "завершил(а) показ экрана",
     "đã dừng chia sẻ màn hình"},
    {"Not on call, please try again later", "Not in a call yet, please try again later", "尚未接通，請稍後再試",
     "Звонок ещё не соединён, попробуйте позже", "Chưa kết nối cuộc gọi, vui lòng thử lại sau"},
    {"The room does not exist", "The room does not exist", "房間不存在", "Комната не существует", "Phòng không tồn tại"},
    {"The maximum number of screen shares has been reached", "The maximum number of screen shares has been reached",
     "螢幕共享人數已達上限", "Достигнуто наибольшее число показов экрана", "Đã đạt số lượng chia sẻ màn hình tối đa"},
    {"no_screen_share", "There is no screen or window to share", "沒有可共享的螢幕或視窗",
     "Нет экрана или окна для показа", "Không có màn hình hoặc cửa sổ để chia sẻ"},
};
} // namespace
