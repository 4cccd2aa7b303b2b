// The conversation settings: the time-limited page of a friend and of a group's owner, the desktop friend
// pane with the friend muted, and the user info card of a friend and of someone else.
#include "app/chat_screen/pc_friend_info_right_view.h"
#include "app/chat_screen/pc_user_info_widget.h"
#include "app/conversation/friend_chat_info_controllers.h"
#include "app/conversation/time_limited_message_controller.h"
#include "app/service/http/repository_impl.h"
#include "app/shell/app_pages.h"
#include "app/ui_kit/overlay_host.h"
#include "framework/navigator.h"
#include "framework/registry.h"

#include <QCoreApplication>
#include <QDir>
#include <QVBoxLayout>
#include <QVariantMap>
#include <QWidget>

#include <functional>

namespace {

using Capture = std::function<bool(QWidget*, const QString&, int)>;

app::FriendList grace() {
    app::FriendList record;
    record.userId = 10002;
    record.userUUid = QStringLiteral("d3f1a001-0000-4000-8000-000000010002");
    record.nickName = QStringLiteral("Grace Hopper");
    record.randomNo = QStringLiteral("im100002");
    record.chatChannelName = QStringLiteral("chdev_10001_10002");
    record.isFriend = 1;
    return record;
}

} // namespace

bool captureChatSettings(const QDir& out, const Capture& capture) {
    bool ok = true;
    framework::Registry& registry = framework::Registry::instance();
    app::RepositoryImpl::registerInstance(registry);
    {
        QWidget window;
        window.resize(1066, 772);
        auto* layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        framework::Navigator navigator(app::AppPages::allRouters());
        framework::Navigator::setInstance(&navigator);
        layout->addWidget(navigator.view());
        app::OverlayHost::install(&window);
        window.show();

        navigator.open(QStringLiteral("/time_limited"),
                       QVariantMap{{QStringLiteral("fUuid"), QStringLiteral("d3f1a001-0000-4000-8000-000000010002")},
                                   {QStringLiteral("time"), 604800}});
        if (auto* page = registry.tryFind<app::TimeLimitedMessageController>()) {
            page->nickName.setValue(QStringLiteral("Grace Hopper"));
        }
        ok &= capture(&window, out.filePath(QStringLiteral("time_limited_friend.png")), 400);
        navigator.back();
        QCoreApplication::processEvents();

        navigator.open(QStringLiteral("/time_limited"), QVariantMap{{QStringLiteral("isGroup"), 1},
                                                                    {QStringLiteral("isChat"), 2},
                                                                    {QStringLiteral("groupId"), QStringLiteral("501")},
                                                                    {QStringLiteral("currentMemberType"), 1},
                                                                    {QStringLiteral("isTimedManager"), 2},
                                                                    {QStringLiteral("isTimedMember"), 1},
                                                                    {QStringLiteral("time"), 86400}});
        ok &= capture(&window, out.filePath(QStringLiteral("time_limited_group_owner.png")), 400);
        navigator.back();
        QCoreApplication::processEvents();
        framework::Navigator::setInstance(nullptr);
    }
    {
        QWidget host;
        host.resize(760, 772);
        host.setAutoFillBackground(true);
        QPalette palette = host.palette();
        palette.setColor(QPalette::Window, QColor(0xFFF5F5F8));
        host.setPalette(palette);
        auto* pane = new app::PCFriendInfoRightView(&host);
        host.show();
        auto conversation = app::MessageBody::create(0, QStringLiteral("chdev_10001_10002"));
        pane->build(QStringLiteral("d3f1a001-0000-4000-8000-000000010002"), conversation, true);
        if (app::PCFriendInfoRightController* owner = pane->controller()) {
            app::FriendList muted = grace();
            muted.isVoice = 2;
            muted.friendRemark = QStringLiteral("Grace");
            owner->friendInfo = muted;
            owner->remarkText.setValue(QStringLiteral("Grace"));
            owner->refreshFlag.setValue(!owner->refreshFlag.value());
        }
        ok &= capture(&host, out.filePath(QStringLiteral("friend_pane_muted.png")), 700);
        registry.remove<app::PCFriendInfoRightController>({}, true);
    }
    {
        app::FriendList friendRecord = grace();
        friendRecord.friendRemark = QStringLiteral("Grace");
        app::PCUserInfoWidget card(friendRecord, app::PCUserInfoWidget::memberOf(friendRecord));
        ok &= capture(&card, out.filePath(QStringLiteral("user_card_friend.png")), 300);
    }
    {
        app::FriendList stranger;
        stranger.userId = 10004;
        stranger.nickName = QStringLiteral("Katherine Johnson");
        stranger.randomNo = QStringLiteral("100004");
        app::PCUserInfoWidget card(stranger, app::PCUserInfoWidget::memberOf(stranger));
        ok &= capture(&card, out.filePath(QStringLiteral("user_card_stranger.png")), 300);
    }
    return ok;
}
