/*
 * Checks channel names against a fixed character set and turns names into quoted SQL identifiers;
 * the two are independent, and neither calls the other.
 */
#include "app/service/database/sql_names.h"

namespace app {

bool isSafeChannelName(const QString& name) {
    // Emptiness is tested first because front() needs a character. The dot rule also shuts out "."
    // and "..".
    if (name.isEmpty() || name.size() > kMaxChannelNameLength || name.front() == u'.') {
        return false;
    }
    for (const QChar c : name) {
        const char16_t u = c.unicode();
        const bool allowed = (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') ||
                             (u >= u'0' && u <= u'9') || u == u'_' || u == u'-' || u == u'.';
        if (!allowed) {
            return false;
        }
    }
    return true;
}

std::string quoteIdentifier(const std::string& name) {
    std::string quoted;
    quoted.reserve(name.size() + 2);
    quoted.push_back('"');
    for (const char c : name) {
        // The name a"b becomes "a""b".
        if (c == '"') {
            quoted.push_back('"');
        }
        quoted.push_back(c);
    }
    quoted.push_back('"');
    return quoted;
}

std::string quoteIdentifier(const QString& name) {
    return quoteIdentifier(name.toStdString());
}

} // namespace app
