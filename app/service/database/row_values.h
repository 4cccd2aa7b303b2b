#pragma once

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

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

// A value as the text it stands for: a text as it is, a number in decimal, anything else empty.
// Time tokens are stored and compared as their decimal text.
[[nodiscard]] std::string valueText(const Row& value);

} // namespace app
