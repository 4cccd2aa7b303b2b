// The add-friend road on the desktop: the search panel with a found person and the result pane, a found
// service account, and the request review before and after the decision; the newer layout's request list,
// review page and add page in both of its modes, and the four kinds of its result cells.
#include "app/contacts/add_channel_controller.h"
#include "app/contacts/add_channel_view.h"
#include "app/contacts/audit_friend_controller.h"
#include "app/contacts/br_audit_friend_view.h"
#include "app/contacts/new_friends_list_controller.h"
#include "app/contacts/new_friends_list_view.h"
#include "app/contacts/pc_add_channel_right_view.h"
#include "app/contacts/pc_main_contact_controller.h"
#include "app/contacts/pc_verify_friend_view.h"
#include "app/contacts/zavezozor_add_channel_controller.h"
#include "app/contacts/zavezozor_add_channel_view.h"
#include "app/service/http/repository_impl.h"
#include "app/ui_kit/layout_utils.h"
#include "app/ui_kit/overlay_host.h"
#include "framework/registry.h"

#include <QCoreApplication>
#include <QDir>
#include <QHBoxLayout>
#include <QVBoxLayout>
#include <QWidget>

#include <functional>

namespace {

using Capture = std::function<bool(QWidget*, const QString&, int)>;

// Makes a record with the same number as userId and id. The callers pass type 0 for a person and 1
// for a service account. The name is read as UTF-8, the number as Latin-1.
app::FriendList account(qint64 userId, const char* name, const char* number, qint64 type) {
    app::FriendList record;
    record.userId = userId;
    record.id = userId;
    // A five-digit id completes the last group to twelve digits: 10007 gives 000000010007.
    record.userUUid = QStringLiteral("d3f1a001-0000-4000-8000-0000000%1").arg(userId);
    record.nickName = QString::fromUtf8(name);
    record.randomNo = QString::fromLatin1(number);
    record.type = type;
    return record;
}

// Builds on account() with an empty number and type 0, then replaces the number with one made from
// the id, so 10008 becomes "im10008".
app::FriendList request(qint64 userId, const char* name, const char* desc, qint64 status, int daysAgo) {
    app::FriendList made = account(userId, name, "", 0);
    made.randomNo = QStringLiteral("im%1").arg(userId);
    made.desc = QString::fromUtf8(desc);
    made.status = status;
    // The time is counted back from now, so a request stays equally old whenever the shots are
    // taken; 9 means nine days before the run.
    made.createTime = app::RecordDateTime{QDateTime::currentDateTime().addDays(-daysAgo), 0};
    return made;
}

// The newer pages, each in a phone-sized window of its own; their controllers are made here and never
// started, so nothing asks the server.
bool captureNewerPages(const QDir& out, const Capture& capture) {
    bool ok = true;
    // The repository must be registered by now; captureAddFriends does so before it calls this
    // function.
    app::RepositoryImpl& repository = framework::Registry::instance().find<app::RepositoryImpl>(
        QString::fromLatin1(app::RepositoryImpl::kTag));
    // Takes over the page and deletes it after the shot. The controllers are locals of the calling
    // blocks and the views refer to them, so each page is gone before its controller is destroyed.
    const auto shoot = [&](QWidget* page, const char* file) {
        page->resize(420, 760);
        ok &= capture(page, out.filePath(QString::fromLatin1(file)), 300);
        delete page;
        QCoreApplication::processEvents();
    };
    {
        app::NewFriendsListController list(repository);
        // The split into recent and older is made by hand here: 0 and 1 days old against 9. The
        // statuses 1, 2 and 3 differ so that the list shows a row for each.
        list.recentRequests.assign({request(10008, "Alan Turing", "Hello, I am Alan", 1, 0),
                                    request(10009, "Grace Hopper", "We met at the conference", 2, 1)});
        list.olderRequests.assign({request(10010, "Edsger Dijkstra", "A note on two problems", 3, 9)});
        shoot(new app::ZavezozorNewFriendsListView(list), "new_friends_list.png");
    }
    {
        app::FriendList applicant =
            request(10008, "Alan Turing", "Hello, I am Alan. We spoke about the machine.", 1, 0);
        app::AuditFriendController review(repository, applicant);
        shoot(new app::BrAuditFriendView(review), "audit_friend_page.png");
    }
    {
        app::ZavezozorAddChannelController search(repository);
        // No search runs, so the keyword, the text in the field and the found account are all set
        // by hand and have to agree.
        search.keyword.setValue(QStringLiteral("100007"));
        search.searchController.setValue(QStringLiteral("100007"));
        search.candidate.setValue(account(10007, "Ada Lovelace", "100007", 0));
        shoot(new app::ZavezozorAddChannelView(search), "add_channel_account.png");
    }
    {
        // The four kinds of result cells, one under the other.
        app::ZavezozorAddChannelController search(repository);
        auto* page = new QWidget;
        app::fillBackground(page, Qt::white);
        auto* column = new QVBoxLayout(page);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(0);
        // The four records pair both types with being a friend or not. Each name and each number
        // contains "100", the keyword given to the cells, so there is a match in both texts of a
        // cell.
        app::FriendList weather = account(302, "Murvel Weather 100", "sn100", 1);
        app::FriendList news = account(301, "Murvel News 100", "sn1001", 1);
        news.isFriend = 1;
        app::FriendList ada = account(10007, "Ada 100 Lovelace", "100007", 0);
        app::FriendList grace = account(10002, "Grace Hopper 100", "100002", 0);
        grace.isFriend = 1;
        // The braced list copies the records, so isFriend has to be set before the loop. The cells
        // are children of the page and are deleted with it, while search still exists.
        for (const app::FriendList& record : {weather, news, ada, grace}) {
            column->addWidget(new app::ZavezozorAddChannelListCell(record, search, QStringLiteral("100"), page));
        }
        // The stretch takes the height left over in the 760-pixel page and keeps the cells
        // together at the top.
        column->addStretch(1);
        shoot(page, "add_channel_cells.png");
    }
    {
        app::ZavezozorAddChannelController search(
            repository, QVariantMap{{QStringLiteral("type"), QStringLiteral("add_apply")}});
        // The mode is set directly as well as passed in the arguments, because the controller is
        // not started.
        search.mode = QStringLiteral("add_apply");
        search.keyword.setValue(QStringLiteral("an"));
        search.searchController.setValue(QStringLiteral("an"));
        // Nothing filters these requests; they are chosen to suit the keyword "an", which occurs
        // in both "Alan" and "Anita" when case is ignored.
        search.requests.assign({request(10008, "Alan Turing", "Hello, I am Alan", 1, 0),
                                request(10011, "Anita Borg", "Systers says hello", 2, 4)});
        shoot(new app::ZavezozorAddChannelView(search), "add_channel_requests.png");
    }
    return ok;
}

} // namespace

// The repository is registered first because the controllers and captureNewerPages depend on it.
// As in the helper, a failed shot lowers the result and the remaining shots are still taken.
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
        // Neither view below is handed a controller. The search state is set on this shared one,
        // and the same window is captured again after each change.
        app::AddChannelController& controller = app::addChannelController();
        auto* search = new app::AddChannelView(&window);
        search->setFixedWidth(400);
        row->addWidget(search);
        auto* result = new app::PcAddChannelRightView(&window);
        row->addWidget(result, 1);
        controller.searchController.setValue(QStringLiteral("im100007"));
        // The person is put in place before found and searched are raised, so the result is never
        // announced without its record.
        controller.candidate.setValue(account(10007, "Ada Lovelace", "im100007", 0));
        controller.found.setValue(true);
        controller.searched.setValue(true);
        ok &= capture(&window, out.filePath(QStringLiteral("add_friend_person.png")), 400);
        controller.searchController.setValue(QStringLiteral("im999"));
        controller.found.setValue(false);
        controller.searched.setValue(true);
        ok &= capture(&window, out.filePath(QStringLiteral("add_friend_no_result.png")), 300);
        controller.searchController.setValue(QStringLiteral("sn302"));
        controller.candidate.setValue(account(302, "Murvel Weather", "sn302", 1));
        ok &= capture(&window, out.filePath(QStringLiteral("add_friend_service.png")), 300);
        app::OverlayHost::current()->dismissAll();
        // The registry outlives this block, so the controller is taken out to keep this search
        // from staying behind.
        registry.remove<app::AddChannelController>({}, true);
        QCoreApplication::processEvents();
    }
    {
        QWidget window;
        window.resize(666, 772);
        auto* row = new QHBoxLayout(&window);
        row->setContentsMargins(0, 0, 0, 0);
        app::OverlayHost::install(&window);
        // This local hides the request() function within the block, so the record is made with
        // account() and its greeting is added by hand.
        app::FriendList request = account(10008, "Alan Turing", "im100008", 0);
        request.desc = QStringLiteral("Hello, I am Alan");
        // The view below gets only its parent, so the applicant is handed over through this call,
        // which therefore comes before the view is made.
        app::pcMainContactController().showVerifyFriendPage(request);
        auto* review = new app::PcVerifyFriendView(&window);
        row->addWidget(review);
        ok &= capture(&window, out.filePath(QStringLiteral("review_request.png")), 400);
        // The decision is set directly on the shared controller, without a tap on the page, so the
        // second shot shows the same window after agreeing.
        app::auditFriendController().decision.setValue(1);
        ok &= capture(&window, out.filePath(QStringLiteral("review_request_agreed.png")), 300);
        registry.remove<app::AuditFriendController>({}, true);
        QCoreApplication::processEvents();
    }
    // The call stands on the right of the assignment, so the newer pages are captured even when an
    // earlier shot failed.
    ok &= captureNewerPages(out, capture);
    return ok;
}
