#pragma once

#include "app/service/records/record_json.h"

#include <QString>

#include <gtest/gtest.h>

#include <functional>
#include <span>
#include <string>
#include <vector>

namespace wallet_records_test {

using app::records::Json;

// The map with some keys set (null values included) over it.
inline Json with(Json map, const Json& changes) {
    for (auto it = changes.begin(); it != changes.end(); ++it) {
        map[it.key()] = it.value();
    }
    return map;
}

// The keys of a map, in order.
inline std::vector<std::string> keysOf(const Json& map) {
    std::vector<std::string> keys;
    for (auto it = map.begin(); it != map.end(); ++it) {
        keys.push_back(it.key());
    }
    return keys;
}

// Whether Record's reader takes the map (true) or fails it with RecordFormatError (false); any other error
// fails the test.
template <typename Record> std::function<bool()> readsOrFails(Json map) {
    return [map = std::move(map)] {
        try {
            (void)Record::fromJson(map);
            return true;
        } catch (const app::records::RecordFormatError&) {
            return false;
        }
    };
}

struct ReaderCase {
    const char* name;
    std::function<bool()> read;
    bool reads;
};

inline void expectReaders(std::span<const ReaderCase> cases) {
    for (const ReaderCase& c : cases) {
        EXPECT_EQ(c.read(), c.reads) << c.name;
    }
}

} // namespace wallet_records_test
