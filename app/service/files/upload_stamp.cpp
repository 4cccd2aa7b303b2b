/*
 * Makes upload stamps that strictly grow, from one state shared by the process.
 */
#include "app/service/files/upload_stamp.h"

#include <QDateTime>

#include <algorithm>

namespace app {

namespace {
struct StampState {
    UploadStamp::Clock clock;
    qint64 last = 0;
};

StampState& state()
{
    static StampState current;
    return current;
}
} // namespace

QString UploadStamp::next()
{
    StampState& s = state();
    const qint64 now = s.clock ? s.clock() : QDateTime::currentMSecsSinceEpoch();
    // Clock readings 100, 100 and 99 give 100, 101 and 102, so a clock set back repeats no stamp.
    s.last = std::max(now, s.last + 1);
    return QString::number(s.last);
}

void UploadStamp::setClock(Clock clock) { state().clock = std::move(clock); }

} // namespace app
