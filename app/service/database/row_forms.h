#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace app {

// One column of a table: its name and SQL type, in the order the create statement lists them.
struct TableField {
    std::string name;
    std::string type;
};
using TableFields = std::vector<TableField>;

[[nodiscard]] bool hasField(const TableFields& fields, std::string_view name);

// The local row form of a chat message: the columns of a conversation's message table. The message
// record itself lives with the messaging code; this only fixes what the table stores.
struct MessageRow {
    // The 45 columns, timeToken first as the key.
    [[nodiscard]] static const TableFields& tableFields();

    // A column that older files may lack, with the console texts its add prints and whether the add
    // is also written to the app log.
    struct Widening {
        std::string column;
        std::string type;
        std::string added;
        std::string failed;
        bool logged = false;
    };
    // In the order the adds run.
    [[nodiscard]] static const std::vector<Widening>& widenings();
};

// The row form of a contact (one friend) in the table "friend_contacts", keyed by userId.
struct FriendRow {
    static constexpr const char* tableName = "friend_contacts";
    static constexpr const char* keyColumn = "userId";
    [[nodiscard]] static const TableFields& tableFields();
};

// The database form of a group in the table "group_contacts", keyed by id.
struct GroupRow {
    static constexpr const char* tableName = "group_contacts";
    static constexpr const char* keyColumn = "id";
    [[nodiscard]] static const TableFields& tableFields();
};

} // namespace app
