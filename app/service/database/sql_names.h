#pragma once

#include <QString>

#include <string>

namespace app {

// Channel names come from the server and from other users' messages and become file and table names.
// Only names made of letters, digits, "_", "-" and "." (not starting with ".") and of bounded length pass.
inline constexpr int kMaxChannelNameLength = 128;
[[nodiscard]] bool isSafeChannelName(const QString& name);

// The one way a table or column name enters a statement: a quoted identifier with embedded quotes doubled.
[[nodiscard]] std::string quoteIdentifier(const std::string& name);
[[nodiscard]] std::string quoteIdentifier(const QString& name);

} // namespace app
