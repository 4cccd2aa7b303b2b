#pragma once

#include "app/service/records/chat_message.h"
#include "tests/support/test_support.h"

#include <QByteArray>
#include <QCoroTask>
#include <QString>
#include <QStringList>

#include <cstddef>
#include <cstdint>

// What every fuzz target shares: one application on the offscreen platform, a private folder for the
// files the code under test writes, and the readings of a decoded message.
namespace fuzz_support {

// Makes the application and the private folder on the first call; later calls do nothing.
void start();
// The private folder of this run (the documents folder of the code under test is inside it).
[[nodiscard]] QString scratchFolder();

[[nodiscard]] inline QByteArray bytesOf(const uint8_t* data, size_t size) {
    return QByteArray(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
}

// Runs a task to its end on a nested event loop; its exception is rethrown.
using testing_support::await;

// Stops the run with a message when a property of the code under test does not hold: libFuzzer keeps the
// input that made it.
[[noreturn]] void fail(const QString& what);

// The uuid of the signed-in user in every target.
inline const QString kOwnUuid = QStringLiteral("own-uuid");

// Every reading of a message that the client makes of a received or stored one: its kind, its
// attachment's addresses and size, its row, its server copy and the members of a top-up message.
void readMessage(app::ChatMessage& message);

} // namespace fuzz_support
