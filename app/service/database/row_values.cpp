#include "app/service/database/row_values.h"

#include "app/service/database/prepared_statement.h"

#include <sqlite3.h>

#include <cstdint>
#include <limits>

namespace app {

void bindValue(PreparedStatement& statement, int index, const Row& value) {
    switch (value.type()) {
    case Row::value_t::null:
        statement.bindNull(index);
        break;
    case Row::value_t::boolean:
        statement.bind(index, std::int64_t{value.get<bool>() ? 1 : 0});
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

Row readRow(PreparedStatement& statement) {
    sqlite3_stmt* row = statement.handle();
    const std::vector<std::string>& names = statement.columnNames();
    Row result = Row::object();
    auto& object = result.get_ref<Row::object_t&>();
    object.reserve(names.size());
    // Result column names are distinct, so each is appended without a lookup.
    const int count = static_cast<int>(names.size());
    for (int i = 0; i < count; ++i) {
        const std::string& name = names[static_cast<std::size_t>(i)];
        switch (sqlite3_column_type(row, i)) {
        case SQLITE_INTEGER:
            object.emplace_back(name, static_cast<std::int64_t>(sqlite3_column_int64(row, i)));
            break;
        case SQLITE_FLOAT:
            object.emplace_back(name, sqlite3_column_double(row, i));
            break;
        case SQLITE_NULL:
            object.emplace_back(name, nullptr);
            break;
        default: {
            // Text (and a blob, kept as its bytes); the pointer first, then its length, as SQLite asks.
            const auto* text = static_cast<const char*>(sqlite3_column_blob(row, i));
            const auto length = static_cast<std::size_t>(sqlite3_column_bytes(row, i));
            object.emplace_back(name, text ? std::string(text, length) : std::string());
            break;
        }
        }
    }
    return result;
}

Rows readRows(PreparedStatement& statement) {
    Rows rows;
    while (statement.step()) {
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
