#include "app/core/translation_service.h"

// Texts of the voice calls: starting and joining a room and the call signals' notices.
namespace {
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
};
} // namespace
