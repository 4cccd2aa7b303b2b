#pragma once

#include <QString>

namespace fakes {

// Keys shaped like the service's (a prefix and a UUID; the cipher key 16 random bytes in base64), new for
// every call: tests never carry real keys.
struct RandomKeys {
    QString subscribeKey;
    QString publishKey;
    QString cipherKeyBase64;

    static RandomKeys make();
};

} // namespace fakes
