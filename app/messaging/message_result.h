#pragma once

#include <QString>

namespace app {

// The outcome of a publish. A failure has a negative time token: -1 time-out, -2 exception.
struct MessageResult {
    bool isError = false;
    QString description;
    qint64 timetoken = 0;
};

} // namespace app
