#include "app/core/translation_service.h"

// Texts of the main pages and their call signalling.
namespace {
const app::TextRowsRegistration mainPagesTexts{
    {"Mail list", "Contacts", "通讯录", "Контакты", "Danh bạ"},
    {"message", "Messages", "消息", "Сообщения", "Tin nhắn"},
    {"My", "Me", "我的", "Я", "Tôi"},
    {"Already answered on another device", "Already answered on another device", "已在其他设备接听",
     "Уже принято на другом устройстве", "Đã trả lời trên thiết bị khác"},
    {"Already rejected on another device", "Already rejected on another device", "已在其他设备拒绝",
     "Уже отклонено на другом устройстве", "Đã từ chối trên thiết bị khác"},
    {"Voice call invitation from", "Voice call invitation from ", "来自", "Приглашение к звонку от ",
     "Lời mời gọi thoại từ "},
    {"was declined", " was declined", "的语音邀请已拒绝", " отклонено", " đã bị từ chối"},
    {"declined from the voice call", "Declined the voice call", "已拒绝语音通话", "Голосовой вызов отклонён",
     "Đã từ chối cuộc gọi thoại"},
    {"answer_call", "Answer", "接听", "Ответить", "Trả lời"},
    {"decline_call", "Decline", "拒绝", "Отклонить", "Từ chối"},
    {"user_remark", "Remark", "备注", "Заметка", "Ghi chú"},
    {"Click_to_edit_notes", "Click to edit notes", "点击编辑备注", "Нажмите, чтобы изменить заметку",
     "Nhấn để sửa ghi chú"},
};
} // namespace
