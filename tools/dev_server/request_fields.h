#pragma once

#include "tools/dev_server/dev_world.h"

#include <QString>

namespace devserver {

// Readers of a request's JSON body, forgiving as the real service is about how a client writes a value.

// The id under key, given as a number or as decimal text; 0 when it is absent or of another kind.
inline qint64 idField(const Json& body, const char* key) {
    if (!body.is_object() || !body.contains(key)) {
        return 0;
    }
    const Json& value = body[key];
    if (value.is_number_integer()) {
        return value.get<qint64>();
    }
    if (value.is_string()) {
        return QString::fromStdString(value.get<std::string>()).toLongLong();
    }
    return 0;
}

// The text under key, given as text or as a whole number; empty when it is absent or of another kind.
inline QString fieldText(const Json& body, const char* key) {
    if (!body.is_object()) {
        return {};
    }
    const auto found = body.find(key);
    if (found == body.end()) {
        return {};
    }
    if (found->is_string()) {
        return QString::fromStdString(found->get<std::string>());
    }
    if (found->is_number_integer()) {
        return QString::number(found->get<qint64>());
    }
    return {};
}

} // namespace devserver
