// A page of a conversation's messages from the API ("list" of entries, or one entry), read into records
// and written as the rows of the conversation's table, then those rows read back as the store reads them.
#include "tests/fuzz/fuzz_support.h"

#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz_support::start();
    const app::MessageMap entries = app::MessageMap::parse(data, data + size, nullptr, false);
    if (entries.is_discarded()) {
        return 0;
    }
    const std::vector<app::ChatMessagePtr> messages = app::ChatMessage::fromNetList(entries, fuzz_support::kOwnUuid);
    app::Rows rows;
    for (const app::ChatMessagePtr& message : messages) {
        fuzz_support::readMessage(*message);
        rows.push_back(message->toJson());
    }
    if (entries.is_object()) {
        try {
            const app::ChatMessagePtr single = app::ChatMessage::fromNetJson(entries, fuzz_support::kOwnUuid);
            fuzz_support::readMessage(*single);
        } catch (const app::MessageDecodeError&) {
            // A malformed entry is named by its key and skipped by the list reader.
        }
    }
    const std::vector<app::ChatMessagePtr> stored = fuzz_support::await(app::ChatMessage::fromDatabaseRows(rows));
    // Every row written from a record reads back.
    if (stored.size() != rows.size()) {
        fuzz_support::fail(QStringLiteral("a row written from a server entry does not read back"));
    }
    return 0;
}
