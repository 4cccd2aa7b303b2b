// The desktop call window (ringing, in a call with six tiles, the share layout with its member column, the
// member menu open) and its friend picker with three friends chosen.
#include "app/calls/call_invite_pickers.h"
#include "app/calls/pc_video_call_page.h"
#include "framework/registry.h"
#include "rtc/rtc_video_view.h"

#include <QCoreApplication>
#include <QDir>
#include <QPainter>
#include <QVBoxLayout>

#include <functional>

namespace {

using Capture = std::function<bool(QWidget*, const QString&, int)>;

const QString kWindowOwnUuid = QStringLiteral("gallery-window-own");
constexpr qint64 kWindowOwnRandomId = 30000030;
constexpr qint64 kWindowPeerRandomId = 30000031;

app::ChatUserModel windowMember(const char* name, const QString& uuid, bool joined, bool muted)
{
    app::ChatUserModel member;
    member.nickName = QString::fromUtf8(name);
    member.uuid = uuid;
    member.userId = QString::number(qHash(uuid) % 1000 + 10);
    member.isJoin = joined;
    member.isMute = muted;
    return member;
}

QList<app::ChatUserModel> sixMembers()
{
    return {windowMember("Me", kWindowOwnUuid, true, false),
            windowMember("Grace Hopper", QStringLiteral("grace"), true, false),
            windowMember("Ada Lovelace", QStringLiteral("ada"), true, true),
            windowMember("Linus", QStringLiteral("linus"), false, true),
            windowMember("Margaret Hamilton of the Apollo guidance team", QStringLiteral("margaret"), true, false),
            windowMember("Katherine", QStringLiteral("katherine"), true, true)};
}

QImage windowShareFrame(const QColor& tone, const QString& title)
{
    QImage frame(1280, 720, QImage::Format_RGB32);
    frame.fill(QColor(0xF5F3FF));
    QPainter painter(&frame);
    painter.fillRect(QRect(0, 0, 1280, 90), tone);
    QFont font = painter.font();
    font.setPixelSize(48);
    font.setBold(true);
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(QRect(40, 0, 1200, 90), Qt::AlignLeft | Qt::AlignVCenter, title);
    for (int line = 0; line < 8; ++line) {
        painter.fillRect(QRect(60, 140 + line * 64, 300 + (line * 137) % 700, 26), QColor(0xC9BFF0));
    }
    return frame;
}

app::PcVideoCallLogic& registerCallWindow()
{
    framework::Registry& registry = framework::Registry::instance();
    const QString tag = app::PcVideoCallLogic::tagFor(90);
    registry.remove<app::PcVideoCallLogic>(tag, true);
    app::PcVideoCallLogic& logic = registry.put(std::make_unique<app::PcVideoCallLogic>(), tag);
    app::PcVideoCallState& state = logic.state;
    state.windowId = 90;
    state.uuid = kWindowOwnUuid;
    state.userId = QStringLiteral("10");
    state.userRandomId = kWindowOwnRandomId;
    state.nickName.setValue(QStringLiteral("Design team"));
    state.chatName.setValue(QStringLiteral("Design team"));
    state.isGroup.setValue(true);
    return logic;
}

app::FriendList pickerFriend(qint64 id, const char* name, bool selected)
{
    app::FriendList entry;
    entry.userId = id;
    entry.userUUid = QStringLiteral("friend-") + QString::number(id);
    entry.nickName = QString::fromUtf8(name);
    entry.isSelected = selected;
    return entry;
}

} // namespace

bool captureCallWindow(const QDir& out, const Capture& capture)
{
    bool ok = true;
    const auto shoot = [&](const QString& name, QSize size, const std::function<void(app::PcVideoCallLogic&)>& set,
                           const std::function<void(app::PcVideoCallPage&)>& after = {}) {
        app::PcVideoCallLogic& logic = registerCallWindow();
        set(logic);
        QWidget window;
        window.resize(size);
        auto* column = new QVBoxLayout(&window);
        column->setContentsMargins(0, 0, 0, 0);
        auto* page = new app::PcVideoCallPage(logic, &window);
        column->addWidget(page);
        window.show();
        QCoreApplication::processEvents();
        bool first = true;
        for (rtc::RtcVideoView* view : page->findChildren<rtc::RtcVideoView*>()) {
            view->presentFrame(first ? windowShareFrame(QColor(0x6715FF), QStringLiteral("Release plan"))
                                     : windowShareFrame(QColor(0x1DB954), QStringLiteral("Notes")));
            first = false;
        }
        if (after) {
            after(*page);
            QCoreApplication::processEvents();
        }
        ok &= capture(&window, out.filePath(name), 400);
        framework::Registry::instance().remove<app::PcVideoCallLogic>(app::PcVideoCallLogic::tagFor(90), true);
    };

    shoot(QStringLiteral("call_window_strip.png"), QSize(300, 120), [](app::PcVideoCallLogic& logic) {
        logic.state.status.setValue(app::ChatStatus::minimized);
        logic.state.otherList.assign({windowMember("Grace Hopper", QStringLiteral("grace"), true, false),
                                      windowMember("Alan Turing", QStringLiteral("alan"), false, true)});
    });
    shoot(QStringLiteral("call_window_ringing.png"), QSize(412, 289), [](app::PcVideoCallLogic& logic) {
        logic.state.nickName.setValue(QStringLiteral("Grace Hopper"));
        logic.state.chatName.setValue(QStringLiteral("Grace Hopper"));
        logic.state.isGroup.setValue(false);
        logic.state.status.setValue(app::ChatStatus::waiting);
        logic.state.memberList.assign({windowMember("Grace Hopper", QStringLiteral("grace"), true, false),
                                     windowMember("Me", kWindowOwnUuid, false, true)});
    });
    const auto inCall = [](app::PcVideoCallLogic& logic) {
        logic.state.status.setValue(app::ChatStatus::inCall);
        logic.state.memberList.assign(sixMembers());
        logic.state.isConnected.setValue(true);
        logic.state.isMute.setValue(false);
    };
    shoot(QStringLiteral("call_window_in_call.png"), QSize(618, 434), inCall);
    shoot(QStringLiteral("call_window_share.png"), QSize(1229, 807), [inCall](app::PcVideoCallLogic& logic) {
        inCall(logic);
        logic.state.shareUidList.assign({kWindowOwnRandomId, kWindowPeerRandomId});
        logic.state.isSharing.setValue(true);
    });
    shoot(QStringLiteral("call_window_member_menu.png"), QSize(618, 434), inCall, [](app::PcVideoCallPage& page) {
        for (QWidget* tile : page.findChildren<QWidget*>(QStringLiteral("memberTile"))) {
            if (tile->property("index").toInt() == 1 && tile->isVisible()) {
                page.openMemberMenu(1, tile->findChild<QWidget*>(QStringLiteral("memberMenuButton")));
            }
        }
    });

    // The friend picker over the call page, three friends chosen.
    {
        app::PcVideoCallLogic& logic = registerCallWindow();
        inCall(logic);
        QWidget window;
        window.resize(760, 520);
        auto* column = new QVBoxLayout(&window);
        column->setContentsMargins(0, 0, 0, 0);
        auto* page = new app::PcVideoCallPage(logic, &window);
        column->addWidget(page);
        app::PcFriendListArguments arguments;
        arguments.uuid = kWindowOwnUuid;
        arguments.roomMembers = {windowMember("Grace Hopper", QStringLiteral("friend-2"), true, false)};
        auto* picker = new app::PcFriendListPage(
            arguments, QList<app::FriendList>{pickerFriend(1, "Alan Turing", false), pickerFriend(2, "Grace Hopper", false),
                                              pickerFriend(3, "Barbara Liskov", false),
                                              pickerFriend(4, "Edsger Dijkstra", false),
                                              pickerFriend(5, "Frances Allen", false), pickerFriend(6, "Donald Knuth", false)});
        new app::CallWindowOverlay(page, picker, false, true);
        window.show();
        QCoreApplication::processEvents();
        picker->move((page->width() - picker->width()) / 2, (page->height() - picker->height()) / 2);
        for (int index : {2, 0, 4}) {
            picker->logic().selectFriend(picker->logic().state.friends.at(index));
        }
        QCoreApplication::processEvents();
        ok &= capture(&window, out.filePath(QStringLiteral("call_window_friend_picker.png")), 400);
        delete picker;
        framework::Registry::instance().remove<app::PcVideoCallLogic>(app::PcVideoCallLogic::tagFor(90), true);
    }
    return ok;
}
