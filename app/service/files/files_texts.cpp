/*
 * Registers the download and save texts during static initialisation, each row a key followed by
 * its English, Chinese, Russian and Vietnamese wording.
 */
#include "app/core/translation_service.h"

// Texts of the file transfers.
namespace {
const app::TextRowsRegistration filesTexts{
    {"downloading", "Downloading...", "下載中...", "Загрузка...", "Đang tải xuống..."},
    {"save_fail", "Saving failed", "保存失敗", "Не удалось сохранить", "Lưu thất bại"},
    {"file_local_path", "Saved to", "已保存到", "Сохранено в", "Đã lưu vào"},
    {"Download_successful", "Download successful", "下載成功", "Загрузка завершена", "Tải xuống thành công"},
};
} // namespace
