// The virtual display of a test in its call network: reached there through its abstract socket, and no socket
// file of its own in the machine's shared /tmp/.X11-unix, where its number names another display's file.

#include "tests/dev_server/program_runs.h"
#include "tests/fakes/call_network.h"

#include <QFile>

#include <gtest/gtest.h>

#include <xcb/xcb.h>

namespace {

// The names of the unix sockets bound in this process's network namespace ("@..." for abstract ones).
QStringList boundUnixSockets()
{
    QFile table(QStringLiteral("/proc/self/net/unix"));
    if (!table.open(QIODevice::ReadOnly)) {
        return {};
    }
    QStringList names;
    // "Num RefCount Protocol Flags Type St Inode Path": the path is the eighth field, where there is one.
    for (const QByteArray& line : table.readAll().split('\n')) {
        const QList<QByteArray> fields = line.simplified().split(' ');
        if (fields.size() >= 8) {
            names << QString::fromLocal8Bit(fields.at(7));
        }
    }
    return names;
}

TEST(CallNetworkDisplay, IsReachedThroughItsAbstractSocketAndMakesNoSocketFile)
{
    if (!program_runs::VirtualDisplay::isAvailable()) {
        GTEST_SKIP() << "Xvfb is not installed";
    }
    if (!fakes::CallNetwork::isReady()) {
        GTEST_SKIP() << "no call network: " << fakes::CallNetwork::whyNot().toStdString();
    }
    program_runs::VirtualDisplay display;
    ASSERT_TRUE(display.start(program_runs::VirtualDisplay::Reach::ownNetwork))
        << display.errors().toStdString();
    const QString socket = QStringLiteral("/tmp/.X11-unix/X") + display.name().mid(1);

    const QStringList bound = boundUnixSockets();
    EXPECT_TRUE(bound.contains(QLatin1Char('@') + socket)) << bound.join(QLatin1Char(' ')).toStdString();
    EXPECT_FALSE(bound.contains(socket))
        << "the display took over the machine's socket file " << socket.toStdString();

    xcb_connection_t* connection = xcb_connect(display.name().toLocal8Bit().constData(), nullptr);
    EXPECT_EQ(xcb_connection_has_error(connection), 0);
    xcb_disconnect(connection);
}

} // namespace
