// The voice room page (ringing, in a call of five, with a share, in full-screen mode, the member menu) and
// the floating bubble of a minimised call (in a call with "+3", and before the call connects).
#include "app/calls/move_view.h"
#include "app/calls/video_room_page.h"
#include "app/service/http/repository_impl.h"
#include "app/service/preference_keys.h"
#include "app/service/preferences_store.h"
#include "app/ui_kit/overlay_host.h"
#include "framework/registry.h"
#include "rtc/rtc_video_view.h"

#include <QDir>
#include <QLinearGradient>
#include <QPainter>
#include <QPalette>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include <functional>

namespace {

using Capture = std::function<bool(QWidget*, const QString&, int)>;

// Saved as the account's uuid in the preferences and also given to the "Me" member. The two must
// stay equal, or the member lists would hold no entry with the account's own uuid.
const QString kRoomOwnUuid = QStringLiteral("gallery-room-own");

// The user id is derived from the uuid, so the same uuid gives the same id within a run. The
// remainder plus 10 keeps it between 10 and 1009; two uuids can share an id, so the uuid is what
// tells members apart.
app::ChatUserModel roomMember(const char* name, const QString& uuid, bool joined, bool muted)
{
    app::ChatUserModel member;
    member.nickName = QString::fromUtf8(name);
    member.uuid = uuid;
    member.userId = QString::number(qHash(uuid) % 1000 + 10);
    member.isJoin = joined;
    member.isMute = muted;
    return member;
}

// The order matters to the scenes: index 1 is the speaker in the bubble, the first two make up the
// waiting call and the first three the group banner. The flags are joined, then muted, so the
// fourth member is the one who has not joined.
QList<app::ChatUserModel> fiveMembers()
{
    return {roomMember("Me", kRoomOwnUuid, true, false), roomMember("Grace Hopper", QStringLiteral("grace"), true, false),
            roomMember("Ada", QStringLiteral("ada"), true, true), roomMember("Linus", QStringLiteral("linus"), false, true),
            roomMember("Margaret", QStringLiteral("margaret"), true, false)};
}

// A shared screen: a slide with a chart.
QImage sampleShare()
{
    // A new QImage has undefined pixels. The gradient fill over the whole rectangle gives each of
    // them a value before the title and the bars go on top.
    QImage frame(1280, 720, QImage::Format_RGB32);
    QPainter painter(&frame);
    QLinearGradient sky(0, 0, 0, 720);
    sky.setColorAt(0, QColor(0xF5F3FF));
    sky.setColorAt(1, QColor(0xE4DEFF));
    painter.fillRect(frame.rect(), sky);
    painter.setPen(QColor(0x312B3E));
    QFont title = painter.font();
    title.setPixelSize(56);
    title.setBold(true);
    painter.setFont(title);
    painter.drawText(QRect(80, 60, 1100, 90), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Release plan"));
    const int heights[] = {220, 320, 260, 420, 380};
    for (int bar = 0; bar < 5; ++bar) {
        // The bars share a base line at y 640. The fourth, 420 high, starts at x 740 and y 220,
        // which is still below the title's box ending at y 150.
        painter.fillRect(QRect(140 + bar * 200, 640 - heights[bar], 120, heights[bar]), QColor(0x6715FF));
    }
    return frame;
}

void feedShares(QWidget* page)
{
    const QImage frame = sampleShare();
    // The search is recursive but finds only views that exist at the time of the call, so the page
    // has to be built before this runs. With no such view the loop does nothing.
    for (rtc::RtcVideoView* view : page->findChildren<rtc::RtcVideoView*>()) {
        view->presentFrame(frame);
    }
}

// A room whose state the scenes set by hand: no engine runs.
app::VideoRoomLogic& registerRoom()
{
    framework::Registry& registry = framework::Registry::instance();
    // The registry takes ownership, and the reference returned below is good only until the scene
    // removes the room. Each scene registers a new one, so room state does not carry over from the
    // scene before.
    registry.put<app::VideoRoomLogic>(std::make_unique<app::VideoRoomLogic>(QStringLiteral("dev_call_gallery")), {}, true);
    app::VideoRoomLogic& room = registry.find<app::VideoRoomLogic>();
    room.state.chatName.setValue(QStringLiteral("Design team"));
    room.state.userRandomId = 10000010;
    return room;
}

} // namespace

// Preferences and repository are set up once, then three helpers take the pictures: shoot for the
// room page, bubble for the minimised call and banner for an incoming call. Each puts its state in
// place before showing its widgets and tears the scene down after the capture. A failed capture
// turns the result false without stopping the later scenes.
bool captureVoiceRoom(const QDir& out, const Capture& capture)
{
    QTemporaryDir folder;
    app::PreferencesStore::instance().load(QDir(folder.path()).filePath(QStringLiteral("prefs.json")));
    app::PreferencesStore::instance().setString(QString::fromLatin1(app::prefs::kUuid), kRoomOwnUuid);
    framework::Registry& registry = framework::Registry::instance();
    app::RepositoryImpl::registerInstance(registry);
    bool ok = true;
    const auto shoot = [&](const QString& name, const std::function<void(app::VideoRoomLogic&)>& set,
                           const std::function<void(QWidget& window, app::VideoRoomPage& page)>& after = {}) {
        // The state is set before the page is constructed, so the page starts from the finished
        // scene. The optional last step works on the page once it is shown.
        app::VideoRoomLogic& room = registerRoom();
        set(room);
        QWidget window;
        window.resize(390, 844);
        auto* column = new QVBoxLayout(&window);
        column->setContentsMargins(0, 0, 0, 0);
        auto* page = new app::VideoRoomPage(&window);
        column->addWidget(page);
        app::OverlayHost::install(&window);
        window.show();
        // Pending show and layout events run here, before feedShares looks for the video views.
        QCoreApplication::processEvents();
        feedShares(page);
        if (after) {
            after(window, *page);
        }
        // The &= operator does not short-circuit, so the capture runs even when an earlier one has
        // failed.
        ok &= capture(&window, out.filePath(name), 400);
        app::FloatChatDialog::close();
        registry.remove<app::VideoRoomLogic>({}, true);
    };

    shoot(QStringLiteral("voice_room_ringing.png"), [](app::VideoRoomLogic& room) {
        room.state.chatName.setValue(QStringLiteral("Grace Hopper"));
        room.state.autoJoin.setValue(false);
        room.state.userList.assign({roomMember("Grace Hopper", QStringLiteral("grace"), true, false),
                                    roomMember("Me", kRoomOwnUuid, false, true)});
    });
    const auto inCall = [](app::VideoRoomLogic& room) {
        room.state.userList.assign(fiveMembers());
        room.state.isInCall.setValue(true);
        room.state.isMicMuted.setValue(false);
    };
    shoot(QStringLiteral("voice_room_in_call.png"), inCall);
    const auto sharing = [inCall](app::VideoRoomLogic& room) {
        inCall(room);
        // The entry names the sharer and leaves its last field empty; the picture reaches the
        // views through feedShares.
        room.state.screenShares.assign({app::ScreenShareModel{20000011, QStringLiteral("Grace Hopper"), {}}});
        room.state.isRemoteSharing.setValue(true);
    };
    shoot(QStringLiteral("voice_room_share.png"), sharing);
    shoot(QStringLiteral("voice_room_full_screen.png"), [sharing](app::VideoRoomLogic& room) {
        sharing(room);
        room.state.isFullScreen.setValue(true);
    });
    shoot(QStringLiteral("voice_room_member_menu.png"), inCall,
          [](QWidget&, app::VideoRoomPage& page) { page.openMemberMenu(3); });

    // The bubble over a plain page.
    const auto bubble = [&](const QString& name, const std::function<void(app::VideoRoomLogic&)>& set) {
        // Same order as in shoot, but with no room page in the window: the bubble is shown
        // directly once the overlay host is installed.
        app::VideoRoomLogic& room = registerRoom();
        set(room);
        QWidget window;
        QPalette page = window.palette();
        page.setColor(QPalette::Window, QColor(0xF4F4F8));
        window.setPalette(page);
        window.setAutoFillBackground(true);
        window.resize(390, 844);
        app::OverlayHost::install(&window);
        window.show();
        app::FloatChatDialog::show([] {});
        ok &= capture(&window, out.filePath(name), 400);
        app::FloatChatDialog::close();
        registry.remove<app::VideoRoomLogic>({}, true);
    };
    bubble(QStringLiteral("call_bubble_in_call.png"), [inCall](app::VideoRoomLogic& room) {
        inCall(room);
        // The list must be filled first, since index 1 is read from it; it is the second of the
        // five members.
        room.state.speakingUser.setValue(room.state.userList.at(1));
    });
    bubble(QStringLiteral("call_bubble_waiting.png"), [](app::VideoRoomLogic& room) {
        // Unlike inCall, nothing sets isInCall here, so the new room keeps its starting value.
        room.state.userList.assign(fiveMembers().mid(0, 2));
    });

    // The incoming-call banner at the top of a plain window, one-to-one and of a group with people in the room.
    const auto banner = [&](const QString& name, bool group) {
        // Declared before the window because the request carries only a pointer to it: the list is
        // destroyed after the window. For a one-to-one call it stays empty, but the pointer is
        // still set.
        framework::RxList<app::ChatUserModel> inRoom;
        if (group) {
            inRoom.assign(fiveMembers().mid(0, 3));
        }
        QWidget window;
        QPalette page = window.palette();
        page.setColor(QPalette::Window, QColor(0xF4F4F8));
        window.setPalette(page);
        window.setAutoFillBackground(true);
        window.resize(900, 600);
        app::OverlayHost::install(&window);
        window.show();
        app::VoiceCallNotificationScreen::Request request;
        request.nickName = group ? QStringLiteral("Grace Hopper") : QStringLiteral("Ada Lovelace");
        request.isGroup = group;
        request.roomUsers = &inRoom;
        app::VoiceCallNotificationScreen::show(std::move(request));
        ok &= capture(&window, out.filePath(name), 600);
        app::VoiceCallNotificationScreen::handleClose();
        // Events left over from closing the banner run while the window and the member list still
        // exist.
        QCoreApplication::processEvents();
    };
    banner(QStringLiteral("call_banner_one_to_one.png"), false);
    banner(QStringLiteral("call_banner_group_scene.png"), true);
    registry.clear();
    // Unloaded before the temporary folder holding the preferences file is deleted on return.
    app::PreferencesStore::instance().unload();
    return ok;
}
