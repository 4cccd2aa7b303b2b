// The contact pages: the desktop detail panel of a friend and of a service account not followed yet with
// its confirmation, the newer contact page of a stranger with the request, the settings page of a friend
// (with the block switch off, on, and its confirmation), and the remark, mark and complaint pages.
#include "app/contacts/br_contacts_detail_pages.h"
#include "app/contacts/contacts_details_controller.h"
#include "app/contacts/pc_contacts_details_view.h"
#include "app/service/http/repository_impl.h"
#include "app/shell/app_pages.h"
#include "app/ui_kit/overlay_host.h"
#include "framework/navigator.h"
#include "framework/registry.h"

#include <QCoreApplication>
#include <QDir>
#include <QVBoxLayout>
#include <QWidget>

#include <functional>

namespace {

using Capture = std::function<bool(QWidget*, const QString&, int)>;

app::FriendList person(qint64 userId, const char* name, const char* number, qint64 isFriend) {
    app::FriendList record;
    record.userId = userId;
    record.userUUid = QStringLiteral("d3f1a001-0000-4000-8000-0000000%1").arg(userId);
    record.nickName = QString::fromUtf8(name);
    record.randomNo = QString::fromLatin1(number);
    record.chatChannelName = QStringLiteral("chdev_10001_%1").arg(userId);
    record.isFriend = isFriend;
    return record;
}

// The shared controller with the record shown, as the pane or the route leaves it.
app::ContactsDeatilsController& shown(const std::optional<app::FriendList>& record) {
    app::ContactsDeatilsController& details = app::contactsDeatilsController();
    details.friendInfo = record;
    details.isService.setValue(false);
    details.refreshFlag.setValue(!details.refreshFlag.value());
    return details;
}

} // namespace

bool captureContactDetails(const QDir& out, const Capture& capture) {
    bool ok = true;
    framework::Registry& registry = framework::Registry::instance();
    app::RepositoryImpl::registerInstance(registry);
    app::FriendList grace = person(10002, "Grace Hopper", "im100002", 1);
    grace.friendRemark = QStringLiteral("Grace");
    {
        QWidget window;
        window.resize(666, 772);
        auto* layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        app::OverlayHost::install(&window);
        shown(grace);
        auto* panel = new app::PcContactsDetailsView(&window);
        layout->addWidget(panel);
        ok &= capture(&window, out.filePath(QStringLiteral("contact_panel_friend.png")), 500);

        app::ServiceModel weather;
        weather.id = 302;
        weather.serviceName = QStringLiteral("Murvel Weather");
        weather.randomNo = QStringLiteral("sn302");
        weather.isFriend = 0;
        app::ContactsDeatilsController& details = app::contactsDeatilsController();
        details.serviceInfo = weather;
        details.isService.setValue(true);
        ok &= capture(&window, out.filePath(QStringLiteral("contact_panel_service.png")), 300);
        details.serviceSendChannel([panel](const QString& title) { panel->showAttentionDialog(title); });
        ok &= capture(&window, out.filePath(QStringLiteral("contact_panel_service_follow.png")), 600);
        app::OverlayHost::current()->dismissAll();
        registry.remove<app::ContactsDeatilsController>({}, true);
        QCoreApplication::processEvents();
    }
    {
        QWidget window;
        window.resize(480, 772);
        auto* layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        framework::Navigator navigator(app::AppPages::allRouters());
        framework::Navigator::setInstance(&navigator);
        layout->addWidget(navigator.view());
        app::OverlayHost::install(&window);
        window.show();

        const app::FriendList katherine = person(10004, "Katherine Johnson", "im100004", 0);
        navigator.open(QStringLiteral("/contacts-deatils"), QVariant::fromValue(katherine));
        ok &= capture(&window, out.filePath(QStringLiteral("contact_page_stranger.png")), 500);
        navigator.back();
        QCoreApplication::processEvents();

        navigator.open(QStringLiteral("/contacts-deatils"), QVariant::fromValue(grace));
        navigator.open(QStringLiteral("/contacts-details-setting"), QVariant::fromValue(grace));
        ok &= capture(&window, out.filePath(QStringLiteral("contact_settings_friend.png")), 500);
        // The block switch on, and its confirmation as the switch asks for it.
        app::ContactsDeatilsController& details = app::contactsDeatilsController();
        details.isBlacklisted.setValue(true);
        ok &= capture(&window, out.filePath(QStringLiteral("contact_settings_blocked.png")), 300);
        app::ContactsDetailSettingView::blockConfirmation(&details)([] {});
        ok &= capture(&window, out.filePath(QStringLiteral("contact_settings_block_confirm.png")), 500);
        app::OverlayHost::current()->dismissAll();
        QCoreApplication::processEvents();
        details.isBlacklisted.setValue(false);
        navigator.open(QStringLiteral("/change-remark"), QVariant::fromValue(grace));
        ok &= capture(&window, out.filePath(QStringLiteral("change_remark.png")), 500);
        navigator.back();
        navigator.open(QStringLiteral("/user-account-complaint"), QVariant::fromValue(grace),
                       {{QStringLiteral("chat_type"), QStringLiteral("1")}});
        ok &= capture(&window, out.filePath(QStringLiteral("account_complaint.png")), 500);
        navigator.back();
        navigator.back();
        navigator.back();
        QCoreApplication::processEvents();

        navigator.open(QStringLiteral("/edit-mark"), {},
                       {{QStringLiteral("pre_mark"), QStringLiteral("VIP")}});
        ok &= capture(&window, out.filePath(QStringLiteral("edit_mark.png")), 500);
        navigator.back();
        QCoreApplication::processEvents();
        framework::Navigator::setInstance(nullptr);
    }
    return ok;
}
