#include "app/core/date_pattern.h"

namespace app {

namespace {
QString twoDigits(int value)
{
    return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0'));
}
} // namespace

QString formatDatePattern(const QDateTime& time, QStringView pattern)
{
    const QDate date = time.date();
    const QTime clock = time.time();
    QString out;
    out.reserve(pattern.size() + 4);
    qsizetype i = 0;
    while (i < pattern.size()) {
        const QStringView rest = pattern.mid(i);
        if (rest.startsWith(u"yyyy")) {
            out += QStringLiteral("%1").arg(date.year(), 4, 10, QLatin1Char('0'));
            i += 4;
            continue;
        }
        const QStringView pair = rest.left(2);
        if (pair == u"MM") {
            out += twoDigits(date.month());
        } else if (pair == u"dd") {
            out += twoDigits(date.day());
        } else if (pair == u"hh") {
            const int hour = clock.hour() % 12;
            out += twoDigits(hour == 0 ? 12 : hour);
        } else if (pair == u"HH") {
            out += twoDigits(clock.hour());
        } else if (pair == u"kk") {
            out += twoDigits(clock.hour() == 0 ? 24 : clock.hour());
        } else if (pair == u"mm") {
            out += twoDigits(clock.minute());
        } else if (pair == u"ss") {
            out += twoDigits(clock.second());
        } else {
            out += pattern.at(i);
            ++i;
            continue;
        }
        i += 2;
    }
    return out;
}

} // namespace app
