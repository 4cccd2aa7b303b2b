#pragma once

#include <QDateTime>
#include <QString>
#include <QStringView>

namespace app {

// Writes a local date and time in a small pattern language whose "hh" is the 12-hour clock: Qt's own
// "hh" gives 24-hour hours unless an AM/PM marker is in the pattern, and the app's dated names and stamps
// want 01 to 12 without one. Letters: "yyyy" year, "MM" month, "dd" day, "hh" hour 01-12, "HH" hour 00-23,
// "kk" hour 01-24 (midnight is 24), "mm" minute, "ss" second, each two digits (four for the year); every other character is written as it
// stands.
[[nodiscard]] QString formatDatePattern(const QDateTime& time, QStringView pattern);

} // namespace app
