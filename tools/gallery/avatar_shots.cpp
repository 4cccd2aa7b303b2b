// The avatars, the composed group avatars, the contact cards and the network bars, with member pictures
// served over HTTP on loopback by a small server of the gallery's own.
#include "app/service/records/contact_records.h"
#include "app/ui_kit/avatar_views.h"
#include "app/ui_kit/contact_cards.h"
#include "app/ui_kit/network_bars.h"

#include <QBuffer>
#include <QDir>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QTcpServer>
#include <QTcpSocket>
#include <QVBoxLayout>

#include <functional>
#include <memory>

using Capture = std::function<bool(QWidget* widget, const QString& path, int settleMs)>;

namespace {

// A face of its own colour for each member.
QByteArray memberPicture(int index)
{
    static const QColor colours[] = {0xFF6715FF, 0xFFFF5F82, 0xFF03AA64, 0xFFFFB020, 0xFF1E88E5,
                                     0xFF8E24AA, 0xFF00ACC1, 0xFFE53935, 0xFF5D4037};
    QImage picture(120, 120, QImage::Format_RGB32);
    picture.fill(colours[index % 9]);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(255, 255, 255, 200));
    painter.drawEllipse(QPointF(60, 46), 22, 22);
    painter.drawEllipse(QPointF(60, 124), 42, 40);
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "PNG");
    return bytes;
}

// Answers every GET for "/member-<n>.png" with that member's picture.
class PictureServer final : public QTcpServer {
public:
    PictureServer()
    {
        connect(this, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* socket = nextPendingConnection()) {
                connect(socket, &QTcpSocket::readyRead, socket, [socket] {
                    const QByteArray request = socket->readAll();
                    const qsizetype start = request.indexOf("/member-");
                    const int index = start < 0 ? 0 : request.mid(start + 8, 1).toInt();
                    const QByteArray body = memberPicture(index);
                    socket->write("HTTP/1.1 200 OK\r\nContent-Type: image/png\r\nConnection: close\r\nContent-Length: " +
                                  QByteArray::number(body.size()) + "\r\n\r\n" + body);
                    socket->disconnectFromHost();
                });
                connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
            }
        });
        listen(QHostAddress::LocalHost, 0);
    }
    [[nodiscard]] QString url(int index) const
    {
        return QStringLiteral("http://127.0.0.1:%1/member-%2.png").arg(serverPort()).arg(index);
    }
};

std::unique_ptr<QWidget> whitePanel(int width)
{
    auto panel = std::make_unique<QWidget>();
    QPalette palette = panel->palette();
    palette.setColor(QPalette::Window, Qt::white);
    panel->setPalette(palette);
    panel->setAutoFillBackground(true);
    panel->setFixedWidth(width);
    return panel;
}

QLabel* caption(const QString& text)
{
    auto* label = new QLabel(text);
    label->setAlignment(Qt::AlignHCenter);
    label->setStyleSheet(QStringLiteral("color:#918F99; font-size:11px;"));
    return label;
}

} // namespace

bool captureAvatarViews(const QDir& out, const Capture& capture)
{
    PictureServer server;
    bool ok = true;
    const auto members = [&server](int count) {
        QStringList addresses;
        for (int i = 0; i < count; ++i) {
            addresses.append(server.url(i));
        }
        return addresses;
    };

    {
        // Group avatars of one to nine members, and the nine-grid of the same, one column per count.
        auto panel = whitePanel(9 * 76 + 24);
        auto* grid = new QGridLayout(panel.get());
        grid->setContentsMargins(12, 12, 12, 12);
        grid->setHorizontalSpacing(20);
        grid->setVerticalSpacing(10);
        for (int count = 1; count <= 9; ++count) {
            QStringList forGroup = members(count);
            grid->addWidget(new app::AvatarGroupWidget(forGroup, 56), 0, count - 1, Qt::AlignCenter);
            QStringList forGrid = members(count);
            grid->addWidget(new app::ZavezozorNineGridImage(forGrid), 1, count - 1, Qt::AlignCenter);
            grid->addWidget(caption(QString::number(count)), 2, count - 1);
        }
        panel->adjustSize();
        ok &= capture(panel.get(), out.filePath(QStringLiteral("avatar_groups.png")), 1500);
    }
    {
        // The avatar loader's cases, the member row, the info card and the send-card confirmation.
        auto panel = whitePanel(420);
        auto* column = new QVBoxLayout(panel.get());
        column->setContentsMargins(0, 12, 0, 12);
        column->setSpacing(10);
        auto* singles = new QHBoxLayout;
        singles->setContentsMargins(20, 0, 20, 0);
        singles->setSpacing(12);
        for (const auto& [address, isGroup] : {std::pair{QStringLiteral("null"), false},
                                               std::pair{QStringLiteral("null"), true},
                                               std::pair{server.url(0), false},
                                               std::pair{QStringLiteral("/etc/hostname"), false}}) {
            app::ImageLoadOptions options;
            options.radius = 88;
            options.isGroup = isGroup;
            singles->addWidget(new app::ImageLoad(address, options));
        }
        singles->addStretch(1);
        column->addLayout(singles);

        app::FriendList member;
        member.nickName = QStringLiteral("Alice Carter");
        member.avatar = server.url(1);
        column->addWidget(new app::CommonFriendItemPC(member, true, false, {}, {}));
        app::FriendList gone;
        gone.nickName = QStringLiteral("Former colleague");
        gone.isCancelAccount = true;
        column->addWidget(new app::CommonFriendItemPC(gone, false, false, {}, {}));
        column->addWidget(new app::NewCommonInfo(server.url(2), QStringLiteral("Alice Carter"), QStringLiteral("im2048"),
                                                 56, 56, QStringLiteral("Alice (design)")));
        app::FriendList shared;
        shared.nickName = QStringLiteral("Bob Stone");
        shared.avatar = server.url(3);
        auto* send = new app::ZavezozorSendCardWidget(server.url(4), QStringLiteral("Design team"), {}, {}, shared);
        send->setFixedHeight(230);
        column->addWidget(send);
        panel->adjustSize();
        ok &= capture(panel.get(), out.filePath(QStringLiteral("contact_cards.png")), 1500);
    }
    {
        app::SettableConnectionFeed feed(false);
        auto panel = whitePanel(720);
        auto* column = new QVBoxLayout(panel.get());
        column->setContentsMargins(0, 0, 0, 12);
        column->addWidget(new app::PubnubNetStatusWidget(&feed));
        app::SettablePcLiveFeed live(true);
        column->addSpacing(12);
        column->addWidget(new app::PCOnlineWidget(&live));
        panel->adjustSize();
        ok &= capture(panel.get(), out.filePath(QStringLiteral("net_status_strip_offline.png")), 300);
    }
    return ok;
}
