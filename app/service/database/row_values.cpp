/*
 * Moves values between row maps and SQLite in two ways. bindValue and readRow work on one value at
 * a time, while pack writes a whole row into one string block that unpack later turns into a map.
 * The same pack template serves the SQL function and ResultRows, so both kinds of block share one
 * layout and one reader. In ResultRows the reading thread fills blocks and raises an atomic count,
 * the asking thread unpacks up to that count, and finish adds the remaining rows.
 */
#include "app/service/database/row_values.h"

#include "app/service/database/prepared_statement.h"

#include <sqlite3.h>

#include <bit>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <limits>
#include <stdexcept>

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
        // The limit itself still fits: 9223372036854775807 is bound as an integer,
        // 9223372036854775808 as text.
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
        // Maps and lists land here; dump throws when a string inside them is not valid UTF-8, and
        // then nothing is bound.
        statement.bind(index, value.dump());
        break;
    }
}

// The statement must stand on a row, so call this after a step that returned true, as readRows
// does.
Row readRow(PreparedStatement& statement) {
    sqlite3_stmt* row = statement.handle();
    const std::vector<std::string>& names = *statement.columnNames();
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
            // A value of zero length can come back as a null pointer; it becomes an empty string,
            // which keeps it apart from NULL.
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

namespace {

// Appends the number's bytes in the machine's own order; readInt64 copies them back the same way,
// so the two must change together.
void appendNumber(std::string& block, std::int64_t number) {
    char bytes[sizeof number];
    std::memcpy(bytes, &number, sizeof number);
    block.append(bytes, sizeof number);
}

// Uses memcpy because a number can start at any offset in the block, where a direct 64-bit read
// could be misaligned. Moves at on by 8, so successive calls walk through the numbers.
std::int64_t readInt64(const std::string& block, std::size_t& at) {
    std::int64_t number = 0;
    std::memcpy(&number, block.data() + at, sizeof number);
    at += sizeof number;
    return number;
}

// Values read from the current row of a statement, by index.
struct StatementValues {
    sqlite3_stmt* row;
    [[nodiscard]] int type(int i) const { return sqlite3_column_type(row, i); }
    [[nodiscard]] std::int64_t integer(int i) const { return sqlite3_column_int64(row, i); }
    [[nodiscard]] double real(int i) const { return sqlite3_column_double(row, i); }
    // The pointer first, then its length, as SQLite asks.
    [[nodiscard]] const char* bytes(int i) const {
        return static_cast<const char*>(sqlite3_column_blob(row, i));
    }
    [[nodiscard]] int length(int i) const { return sqlite3_column_bytes(row, i); }
};

// Values handed to an SQL function, by index.
struct ArgumentValues {
    sqlite3_value** values;
    [[nodiscard]] int type(int i) const { return sqlite3_value_type(values[i]); }
    [[nodiscard]] std::int64_t integer(int i) const { return sqlite3_value_int64(values[i]); }
    [[nodiscard]] double real(int i) const { return sqlite3_value_double(values[i]); }
    [[nodiscard]] const char* bytes(int i) const {
        return static_cast<const char*>(sqlite3_value_blob(values[i]));
    }
    [[nodiscard]] int length(int i) const { return sqlite3_value_bytes(values[i]); }
};

// count values as one block (see ResultRows).
template <typename Values> void pack(const Values& values, int count, std::string& block) {
    block.reserve(static_cast<std::size_t>(count) * 10);
    // The type bytes come first and are set by index while the numbers are appended behind them,
    // so block must arrive empty. For the integer 5, a NULL and the text "hi" it ends up with 3
    // type bytes, 8 bytes for 5, 8 bytes for the length 2 and then "hi", 21 bytes in all.
    block.resize(static_cast<std::size_t>(count));
    // Gathered apart and joined on at the end, because the texts may only start after the last
    // number.
    std::string texts;
    for (int i = 0; i < count; ++i) {
        // Asked before the value is read, since a conversion made by SQLite can change what the
        // type call reports.
        const int kind = values.type(i);
        block[static_cast<std::size_t>(i)] = static_cast<char>(kind);
        switch (kind) {
        case SQLITE_INTEGER:
            appendNumber(block, values.integer(i));
            break;
        case SQLITE_FLOAT:
            appendNumber(block, std::bit_cast<std::int64_t>(values.real(i)));
            break;
        case SQLITE_NULL:
            break;
        default: {
            const char* bytes = values.bytes(i);
            const int length = values.length(i);
            // Written even when the pointer is null: unpack expects a number for every value that
            // is not NULL.
            appendNumber(block, length);
            if (bytes) {
                texts.append(bytes, static_cast<std::size_t>(length));
            }
            break;
        }
        }
    }
    block += texts;
}

void packArguments(sqlite3_context* context, int count, sqlite3_value** values) {
    std::string block;
    pack(ArgumentValues{values}, count, block);
    // SQLITE_TRANSIENT makes SQLite take its own copy before the call returns, as block is
    // destroyed with this function.
    sqlite3_result_blob64(context, block.data(), block.size(), SQLITE_TRANSIENT);
}

// Reads a block with two cursors: number starts right after the type bytes, text after the last
// number. For an integer, a NULL and a text, number starts at 3 and text at 3 + 8 + 0 + 8 = 19.
// names must match the packed values in count and order.
Row unpack(const std::string& block, const std::vector<std::string>& names) {
    Row result = Row::object();
    auto& object = result.get_ref<Row::object_t&>();
    object.reserve(names.size());
    std::size_t number = names.size();
    std::size_t text = number;
    for (std::size_t i = 0; i < names.size(); ++i) {
        text += block[i] == SQLITE_NULL ? 0 : sizeof(std::int64_t);
    }
    for (std::size_t i = 0; i < names.size(); ++i) {
        switch (block[i]) {
        case SQLITE_INTEGER:
            object.emplace_back(names[i], readInt64(block, number));
            break;
        case SQLITE_FLOAT:
            object.emplace_back(names[i], std::bit_cast<double>(readInt64(block, number)));
            break;
        case SQLITE_NULL:
            object.emplace_back(names[i], nullptr);
            break;
        default: {
            const auto length = static_cast<std::size_t>(readInt64(block, number));
            object.emplace_back(names[i], std::string(block.data() + text, length));
            text += length;
            break;
        }
        }
    }
    return result;
}

} // namespace

// Must run before a statement that uses the function is prepared on the connection, since SQLite
// resolves function names when it compiles. The -1 lets the function take a varying number of
// arguments.
void registerRowPacking(sqlite3* connection) {
    // Direct only: no view or trigger of a file can call it.
    sqlite3_create_function_v2(connection, kPackedRowFunction, -1,
                               SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_DIRECTONLY, nullptr, packArguments,
                               nullptr, nullptr, nullptr);
}

Row unpackRow(const std::string& block, const std::vector<std::string>& names) {
    // A block of another length of columns is not a row of these names.
    if (block.size() < names.size()) {
        throw std::runtime_error("a packed row shorter than its columns");
    }
    return unpack(block, names);
}

// Meant for one call per object, as the row count starts at zero and pack needs empty blocks.
// names_ is set before the first count is published, so the asking thread can use it once count_
// is above zero.
void ResultRows::read(PreparedStatement& statement) {
    names_ = statement.columnNames();
    const int count = static_cast<int>(names_->size());
    std::size_t read = 0;
    while (statement.step()) {
        if (read < kHandedOver) {
            pack(StatementValues{statement.handle()}, count, handedOver_[read]);
            // Stored only after the block is complete: a thread that loads read + 1 with acquire
            // may then read blocks 0 to read without a lock.
            count_.store(read + 1, std::memory_order_release);
        } else {
            rest_.push_back(readRow(statement));
        }
        ++read;
    }
}

// taken_ remembers where the last call stopped: with taken_ at 3 and count_ at 7, rows 3 to 6 are
// made now, and a repeated call makes none.
void ResultRows::takeHandedOver() {
    const std::size_t count = count_.load(std::memory_order_acquire);
    for (; taken_ < count; ++taken_) {
        rows_.push_back(unpack(handedOver_[taken_], *names_));
    }
}

// Call once, after the database thread is done: rest_ and abandoned_ are plain members without a
// lock, and rows_ is moved out. The blocks go first because they hold the earliest rows; rest_
// continues from row 100.
Rows ResultRows::finish() {
    if (abandoned_) {
        return {};
    }
    takeHandedOver();
    rows_.insert(rows_.end(), std::make_move_iterator(rest_.begin()), std::make_move_iterator(rest_.end()));
    return std::move(rows_);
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
        // Gives a short decimal that reads back as the same double: 1.5 becomes "1.5", where
        // std::to_string would give "1.500000".
        return value.dump();
    default:
        return {};
    }
}

} // namespace app
