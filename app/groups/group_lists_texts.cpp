#include "app/core/translation_service.h"

// Texts of the newer layout's member list of a group.
namespace {
const app::TextRowsRegistration groupListsTexts{
    {"view_more_members", "Group members", "查看更多群成員", "Все участники группы", "Xem thêm thành viên"},
};
} // namespace
