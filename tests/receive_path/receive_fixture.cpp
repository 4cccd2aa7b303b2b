#include "receive_fixture.h"

namespace receive_test {

void ReceiveTest::settle() {
    for (int round = 0; round < 8; ++round) {
        await(database->useConnection([](SQLite::Database&) {}));
        testing_support::spin(std::chrono::milliseconds(2));
    }
}

bool ReceiveTest::stored(const QString& channel, qint64 timetoken) {
    return !await(database->selectMessageWithTimeToken(channel, QString::number(timetoken))).empty();
}

} // namespace receive_test
