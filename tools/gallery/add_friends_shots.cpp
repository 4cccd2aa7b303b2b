// The add-friend road on the desktop: the search panel with a found person and the result pane, a found
// service account, and the request review before and after the decision.
#include "app/contacts/add_channel_controller.h"
#include "app/contacts/add_channel_view.h"
#include "app/contacts/audit_friend_controller.h"
#include "app/contacts/pc_add_channel_right_view.h"
#include "app/contacts/pc_main_contact_controller.h"
#include "app/contacts/pc_verify_friend_view.h"
#include "app/service/http/repository_impl.h"
#include "app/ui_kit/overlay_host.h"
#include "framework/registry.h"

#include <QCoreApplication>
#include <QDir>
#include <QHBoxLayout>
#include <QWidget>

#include <functional>

namespace {

using Capture = std::function<bool(QWidget*, const QString&, int)>;

app::FriendList account(qint64 userId, const char* name, const char* number, qint64 type) {
    app::FriendList record;
    record.userId = userId;
    record.id = userId;
    record.userUUid = QStringLiteral("d3f1a001-0000-4000-8000-0000000%1").arg(userId);
    record.nickName = QString::fromUtf8(name);
    record.randomNo = QString::fromLatin1(number);
    record.type = type;
    return record;
}

} // namespace

bool captureAddFriends(const QDir& out, const Capture& capture) {
    bool ok = true;
    framework::Registry& registry = framework::Registry::instance();
    app::RepositoryImpl::registerInstance(registry);
    {
        QWidget window;
        window.resize(1066, 772);
        auto* row = new QHBoxLayout(&window);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(0);
        app::OverlayHost::install(&window);
        app::AddChannelController& controller = app::addChannelController();
        auto* search = new app::AddChannelView(&window);
        search->setFixedWidth(400);
        row->addWidget(search);
        auto* result = new app::PcAddChannelRightView(&window);
        row->addWidget(result, 1);
        controller.searchController.setValue(QStringLiteral("im100007"));
        controller.candidate.setValue(account(10007, "Ada Lovelace", "im100007", 0));
        controller.found.setValue(true);
        controller.searched.setValue(true);
        ok &= capture(&window, out.filePath(QStringLiteral("add_friend_person.png")), 400);
        controller.searchController.setValue(QStringLiteral("sn302"));
        controller.candidate.setValue(account(302, "Murvel Weather", "sn302", 1));
        ok &= capture(&window, out.filePath(QStringLiteral("add_friend_service.png")), 300);
        app::OverlayHost::current()->dismissAll();
        registry.remove<app::AddChannelController>({}, true);
        QCoreApplication::processEvents();
    }
    {
        QWidget window;
        window.resize(666, 772);
        auto* row = new QHBoxLayout(&window);
        row->setContentsMargins(0, 0, 0, 0);
        app::OverlayHost::install(&window);
        app::FriendList request = account(10008, "Alan Turing", "im100008", 0);
        request.desc = QStringLiteral("Hello, I am Alan");
        app::pcMainContactController().showVerifyFriendPage(request);
        auto* review = new app::PcVerifyFriendView(&window);
        row->addWidget(review);
        ok &= capture(&window, out.filePath(QStringLiteral("review_request.png")), 400);
        app::auditFriendController().decision.setValue(1);
        ok &= capture(&window, out.filePath(QStringLiteral("review_request_agreed.png")), 300);
        registry.remove<app::AuditFriendController>({}, true);
        QCoreApplication::processEvents();
    }
    return ok;
}
