#pragma once

#include <QString>
#include <QStringView>

#include <nlohmann/json.hpp>

namespace app {

// The one place that decides what counts as a secret in anything written to a log, the console or a dump.
// Every log and dump writer passes its text or map through these functions first.

// The mask that stands in for a secret value.
inline constexpr char kRedactedValue[] = "***";

// Whether a map key names a secret: password kinds, tokens (not time tokens), the lock code, the payment
// password, check codes, signatures, authorisation headers, PINs and cipher keys. Case and the spelling
// style (snake_case, camelCase, kebab-case) do not matter.
[[nodiscard]] bool isSecretKey(QStringView key);

// A copy of the value with the value of every secret key replaced by "***", at any depth.
[[nodiscard]] nlohmann::ordered_json redactJson(const nlohmann::ordered_json& value);

// A copy of a free text with secret values masked wherever they appear as a key and its value: JSON
// members ("token": "abc"), map texts ({token: abc}), query and form pairs (token=abc) and header lines
// (Authorization: Bearer abc). A text that is a JSON document is redacted member by member.
[[nodiscard]] QString redactText(const QString& text);

} // namespace app
