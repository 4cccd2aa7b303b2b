/*
 * Waits until database work has settled, and looks a message up by channel and time token.
 */
#include "receive_fixture.h"

namespace receive_test {

void ReceiveTest::settle() { testing_support::settleDatabase(*database); }

bool ReceiveTest::stored(const QString& channel, qint64 timetoken) {
    return !await(database->selectMessageWithTimeToken(channel, QString::number(timetoken))).empty();
}

} // namespace receive_test
