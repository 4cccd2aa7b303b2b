// A subscribe answer from the real-time service, read as the subscription loop reads it: each message
// entry becomes an envelope (its payload decrypted with the subscription's cipher), the envelope the
// record of a received message, and the record goes through every reading of its kind.
#include "tests/fuzz/fuzz_support.h"

#include "realtime/client.h"
#include "realtime/keyset.h"

namespace {

const realtime::Keyset& cipherKeyset() {
    // A key of the fuzz runs only: a cipher keyset, as the client's own subscriptions are.
    static const realtime::Keyset keyset =
        *realtime::Keyset(QStringLiteral("sub-key"), QStringLiteral("pub-key"), fuzz_support::kOwnUuid)
             .withCipherKey(QStringLiteral("ZnV6emluZy1rZXktMDAxNg=="));
    return keyset;
}

void receive(const realtime::Json& item) {
    const realtime::Envelope envelope = realtime::envelopeOf(item, cipherKeyset());
    const app::ChatMessagePtr message = app::ChatMessage::fromEnvelope(envelope, fuzz_support::kOwnUuid);
    if (!message || !message->map) {
        fuzz_support::fail(QStringLiteral("an envelope gave no record"));
    }
    fuzz_support::readMessage(*message);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz_support::start();
    const realtime::Json body = realtime::Json::parse(data, data + size, nullptr, false);
    // The loop takes any other answer for a lost one and asks again.
    if (!body.is_object() || !body.contains("t") || !body.at("t").is_object()) {
        return 0;
    }
    const auto messages = body.find("m");
    if (messages == body.end() || !messages->is_array()) {
        return 0;
    }
    for (const realtime::Json& item : *messages) {
        if (!item.is_object()) {
            continue;
        }
        receive(item);
        // The same entry with its payload sealed as a peer's client seals it, so that the decrypted
        // payload is read too, not only refused.
        if (const auto payload = item.find("d"); payload != item.end() && !payload->is_string()) {
            realtime::Json sealed = item;
            sealed["d"] = cipherKeyset().cryptor()->encryptText(QString::fromStdString(payload->dump())).toStdString();
            receive(sealed);
        }
    }
    return 0;
}
