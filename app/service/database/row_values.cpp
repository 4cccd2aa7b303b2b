#include "app/service/database/row_values.h"

#include <SQLiteCpp/Column.h>
#include <SQLiteCpp/Statement.h>
#include <sqlite3.h>

#include <cstdint>
#include <limits>

namespace app {

void bindValue(SQLite::Statement& statement, int index, const Row& value) {
    switch (value.type()) {
    case Row::value_t::null:
        statement.bind(index);
        break;
    case Row::value_t::boolean:
        statement.bind(index, value.get<bool>() ? 1 : 0);
        break;
    case Row::value_t::number_integer:
        statement.bind(index, value.get<std::int64_t>());
        break;
    case Row::value_t::number_unsigned: {
        const auto number = value.get<std::uint64_t>();
        if (number <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
            statement.bind(index, static_cast<std::int64_t>(number));
        } else {
            // Beyond SQLite's integers: kept exact as text rather than rounded through a double.
            statement.bind(index, std::to_string(number));
        }
        break;
    }
    case Row::value_t::number_float:
        statement.bind(index, value.get<double>());
        break;
    case Row::value_t::string:
        statement.bind(index, value.get_ref<const std::string&>());
        break;
    default:
        statement.bind(index, value.dump());
        break;
    }
}

Row readRow(const SQLite::Statement& statement) {
    Row row = Row::object();
    auto& object = row.get_ref<Row::object_t&>();
    const int count = statement.getColumnCount();
    object.reserve(static_cast<std::size_t>(count));
    // Result column names are distinct, so each is appended without a lookup.
    for (int i = 0; i < count; ++i) {
        const SQLite::Column column = statement.getColumn(i);
        const char* name = statement.getColumnName(i);
        switch (column.getType()) {
        case SQLITE_INTEGER:
            object.emplace_back(name, column.getInt64());
            break;
        case SQLITE_FLOAT:
            object.emplace_back(name, column.getDouble());
            break;
        case SQLITE_NULL:
            object.emplace_back(name, nullptr);
            break;
        default:
            object.emplace_back(name, column.getString());
            break;
        }
    }
    return row;
}

Rows readRows(SQLite::Statement& statement) {
    Rows rows;
    while (statement.executeStep()) {
        rows.push_back(readRow(statement));
    }
    return rows;
}

std::string valueText(const Row& value) {
    switch (value.type()) {
    case Row::value_t::string:
        return value.get<std::string>();
    case Row::value_t::number_integer:
        return std::to_string(value.get<std::int64_t>());
    case Row::value_t::number_unsigned:
        return std::to_string(value.get<std::uint64_t>());
    case Row::value_t::number_float:
        return value.dump();
    default:
        return {};
    }
}

} // namespace app
