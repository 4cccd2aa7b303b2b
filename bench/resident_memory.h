#pragma once

// The resident memory of this process, for the benchmarks' memory figures.
#include <QByteArray>
#include <QFile>
#include <QString>

namespace bench_memory {

// VmRSS of /proc/self/status in MiB; 0 where it cannot be read.
inline double residentMiB() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) {
        return 0;
    }
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:")) {
            return line.mid(6).trimmed().split(' ').value(0).toDouble() / 1024.0;
        }
    }
    return 0;
}

} // namespace bench_memory
