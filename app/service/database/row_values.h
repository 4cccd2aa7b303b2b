#pragma once

#include <nlohmann/json.hpp>

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

struct sqlite3;

namespace app {

class PreparedStatement;

// A row goes in and comes out as a map of column name to value; absent keys stay NULL.
using Row = nlohmann::ordered_json;
using Rows = std::vector<Row>;

// Binds one value of a row map: booleans as 1/0, integers as 64-bit integers, texts as texts, nested
// maps and lists as their JSON text, null as NULL.
void bindValue(PreparedStatement& statement, int index, const Row& value);

// The current result row as a map of every column (NULL as null), each value read by its index under
// the statement's column names; integers stay 64-bit exact.
[[nodiscard]] Row readRow(PreparedStatement& statement);
// Steps the statement to its end and collects every row.
[[nodiscard]] Rows readRows(PreparedStatement& statement);

// The SQL function that packs its arguments into one value in the block form of ResultRows: a wide row
// read as that one value costs SQLite far less to prepare than as one result column per value (each result
// column gets its names, declared type and origin). Registered on each connection by registerRowPacking;
// unpackRow makes the row map again.
inline constexpr const char* kPackedRowFunction = "murvel_packed_row";
void registerRowPacking(sqlite3* connection);
// The row map of a packed row whose values are those of names, in order.
[[nodiscard]] Row unpackRow(const std::string& block, const std::vector<std::string>& names);

// A result read on the database thread and made into row maps by the thread that asked for it. The first
// rows are handed over one at a time as their plain values in one block each, and the asking thread, which
// waits for them anyway, makes their row maps while the rest are still being read; that costs less than
// handing over the several hundred small allocations of finished row maps. Beyond kHandedOver rows a
// long result is made into row maps on the database thread, so that it does not hold the asking thread.
class ResultRows final {
public:
    static constexpr std::size_t kHandedOver = 100;

    ResultRows() = default;
    ResultRows(const ResultRows&) = delete;
    ResultRows& operator=(const ResultRows&) = delete;

    // ---- Database thread ----

    // Steps the statement to its end.
    void read(PreparedStatement& statement);
    // The read failed after all: the result is no rows.
    void abandon() { abandoned_ = true; }

    // ---- Asking thread ----

    // Makes the row maps of the rows handed over since the last call; the reading may still go on.
    void takeHandedOver();
    // Once the reading has ended: every row map, in the order read.
    [[nodiscard]] Rows finish();

private:
    std::shared_ptr<const std::vector<std::string>> names_;
    // One block per row: each value's SQLite type, then a number (the integer, the double's bits, or the
    // length of its text) for each value that is not NULL, then the texts.
    std::array<std::string, kHandedOver> handedOver_;
    // Kept apart from what either thread writes (padding rather than alignment, which a coroutine's frame
    // need not honour): the asking thread looks at it again and again while rows are written.
    char apart_[64] = {};
    std::atomic<std::size_t> count_{0};
    char apartToo_[64] = {};
    std::size_t taken_ = 0;
    Rows rest_;
    bool abandoned_ = false;
    Rows rows_;
};

// A value as the text it stands for: a text as it is, a number in decimal, anything else empty.
// Time tokens are stored and compared as their decimal text.
[[nodiscard]] std::string valueText(const Row& value);

} // namespace app
