#include "app/core/translation_service.h"

// Texts of the newer layout's history pages and of the calendars' weekday rows.
namespace {
const app::TextRowsRegistration newerHistoryTexts{
    {"search_date_record", "Search by date", "按日期查找", "Поиск по дате", "Tìm theo ngày"},
    {"search_file_record", "Files", "文件", "Файлы", "Tệp"},
    {"search_picture_record", "Pictures", "圖片", "Изображения", "Hình ảnh"},
    {"search_video_record", "Videos", "視頻", "Видео", "Video"},
    {"location", "Location", "定位", "Найти в чате", "Vị trí"},
    {"pin", "Pin", "置頂", "Закрепить", "Ghim"},
    {"picture_and_video", "Pictures and videos", "圖片與視頻", "Фото и видео", "Ảnh và video"},
    {"Sun", "Sun", "日", "Вс", "CN"},
    {"Mon", "Mon", "一", "Пн", "T2"},
    {"Tue", "Tue", "二", "Вт", "T3"},
    {"Wed", "Wed", "三", "Ср", "T4"},
    {"Thurs", "Thu", "四", "Чт", "T5"},
    {"Fri", "Fri", "五", "Пт", "T6"},
    {"Sat", "Sat", "六", "Сб", "T7"},
};
} // namespace
