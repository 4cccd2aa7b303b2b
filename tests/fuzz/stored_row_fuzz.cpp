// A row of a conversation's table as the database hands it back (integers, reals, texts and NULL under
// column names), read into a message record; a list of rows goes through the list reader, which skips
// the malformed ones.
#include "tests/fuzz/fuzz_support.h"

#include <vector>

namespace {

// A value as a column can hold it: nested values are stored as their JSON text, flags as 1 and 0.
app::Row columnValue(const app::Row& value) {
    if (value.is_boolean()) {
        return value.get<bool>() ? 1 : 0;
    }
    if (value.is_structured()) {
        return value.dump();
    }
    return value;
}

app::Row rowOf(const app::Row& map) {
    app::Row row = app::Row::object();
    for (const auto& item : map.items()) {
        row[item.key()] = columnValue(item.value());
    }
    return row;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz_support::start();
    const app::Row input = app::Row::parse(data, data + size, nullptr, false);
    app::Rows rows;
    if (input.is_object()) {
        rows.push_back(rowOf(input));
    } else if (input.is_array()) {
        for (const app::Row& item : input) {
            if (item.is_object()) {
                rows.push_back(rowOf(item));
            }
        }
    } else {
        return 0;
    }
    for (const app::Row& row : rows) {
        app::ChatMessagePtr message;
        try {
            message = fuzz_support::await(app::ChatMessage::fromDatabaseJson(row));
        } catch (const app::MessageDecodeError&) {
            // A malformed row is named by its column and skipped by the list reader.
            continue;
        }
        fuzz_support::readMessage(*message);
        // A row read back and written again reads back once more.
        try {
            (void)fuzz_support::await(app::ChatMessage::fromDatabaseJson(message->toJson()));
        } catch (const app::MessageDecodeError& error) {
            fuzz_support::fail(QStringLiteral("a row written again does not read back (%1)")
                                   .arg(QString::fromStdString(error.column())));
        }
    }
    for (const app::ChatMessagePtr& message : fuzz_support::await(app::ChatMessage::fromDatabaseRows(rows))) {
        fuzz_support::readMessage(*message);
    }
    return 0;
}
