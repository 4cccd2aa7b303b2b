// The club top-up and withdraw flow against the development server's world (Grace Hopper's club): the
// member picker with an open swipe action, the amount page with its fees, the confirmation box, the
// insufficient-balance dialog and both success pages.
#include "app/service/http/check_net_work.h"
#include "app/service/preferences_store.h"
#include "app/service/records/contact_records.h"
#include "app/top_up/information_confirm_dialog.h"
#include "app/top_up/top_up_input_cost_controller.h"
#include "app/top_up/top_up_input_cost_page.h"
#include "app/top_up/top_up_results.h"
#include "app/top_up/top_up_select_member_controller.h"
#include "app/top_up/top_up_select_member_page.h"
#include "app/ui_kit/common_button.h"
#include "app/ui_kit/overlay_host.h"
#include "framework/registry.h"
#include "tools/gallery/gallery_dev_server.h"
#include "tools/gallery/gallery_scenes.h"

#include <QDir>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>

#include <functional>
#include <memory>

namespace {
// Builds the club as a plain value, so each caller gets its own copy to wrap in a QVariant. The
// channel name comes from the development server's own helper with the two user ids, 10001 for the
// signed-in account and 10002 for Grace, and so follows the server's naming if that changes.
app::FriendList galleryClub()
{
    app::FriendList club;
    club.userId = 10002;
    club.nickName = QStringLiteral("Grace Hopper");
    club.chatChannelName = devserver::oneToOneChannel(10001, 10002);
    return club;
}

// Called between shots so that a dialog or toast from one does not show in the next. Without a
// current host there is nothing to clear.
void clearGalleryOverlays()
{
    if (app::OverlayHost* host = app::OverlayHost::current()) {
        host->dismissAll();
        host->clearToasts();
    }
}

// A phone-sized window showing one page, the overlays drawn over it.
struct TopUpShotWindow {
    // Takes a page without a parent and makes the window its owner, so callers never delete the
    // page. The page's controller must be registered before the page is constructed, which is
    // before this constructor runs.
    explicit TopUpShotWindow(QWidget* page)
    {
        window.resize(480, 760);
        auto* layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        page->setParent(&window);
        layout->addWidget(page);
        app::OverlayHost::install(&window);
        window.show();
    }
    // Held by value: when the struct leaves its block, the window goes and takes the page and the
    // overlays with it.
    QWidget window;
};
} // namespace

// Runs one block for each stage of the flow, each with its own controller and window. Controllers
// receive their input as a QVariantMap, as a route would pass it, so a misspelt key or a wrong
// value type is not caught by the compiler. Each controller is removed before a new one is put and
// again once its window is gone.
bool captureTopUpFlow(const QDir& out, const std::function<bool(QWidget*, const QString&, int)>& capture)
{
    bool ok = true;
    QTemporaryDir folder;
    signInSettingsAccount(app::PreferencesStore::instance(), folder);
    const GalleryDevServer devServer;
    app::CheckNetWork::instance().status.setValue(app::NetworkStatus::connected);
    framework::Registry& registry = framework::Registry::instance();

    {
        registry.remove<app::TopUpSelectMemberController>({}, true);
        auto& picker = registry.put<app::TopUpSelectMemberController>(std::make_unique<app::TopUpSelectMemberController>(
            QVariantMap{{QStringLiteral("friendModel"), QVariant::fromValue(galleryClub())}}));
        auto* page = new app::TopUpSelectMemberPage;
        TopUpShotWindow shot(page);
        ok &= settleEventsUntil([&] { return page->rows().size() >= 3; });
        picker.onSelectByIndex(0);
        // Selecting a member may rebuild the rows, so the count is waited for again and the row is
        // fetched afterwards, not kept from before the selection.
        ok &= settleEventsUntil([&] { return page->rows().size() >= 3; });
        // Opens the second row's action to its full width directly, without playing a drag. Row 0
        // is the selected one, so the shot shows the two states on different rows.
        page->rows().at(1)->slide()->jumpTo(app::SelectMemberItem::kActionWidth);
        ok &= capture(&shot.window, out.filePath(QStringLiteral("top_up_members.png")), 400);
        clearGalleryOverlays();
    }
    registry.remove<app::TopUpSelectMemberController>({}, true);

    {
        app::ClubMemberModel member;
        member.thUserId = 601;
        member.thUserRandomId = 70000601;
        member.thUserName = QStringLiteral("Marco Rossi");
        registry.remove<app::TopUpInputCostController>({}, true);
        // The ids are wrapped as qint64 explicitly: a bare literal such as 77501 would make an int
        // variant. The member list likewise has to be a QList of ClubMemberModel, even for a
        // single member.
        auto& cost = registry.put<app::TopUpInputCostController>(std::make_unique<app::TopUpInputCostController>(
            QVariantMap{{QStringLiteral("friendModel"), QVariant::fromValue(galleryClub())},
                        {QStringLiteral("selectMemberList"), QVariant::fromValue(QList<app::ClubMemberModel>{member})},
                        {QStringLiteral("clubName"), QStringLiteral("Harbour Club")},
                        {QStringLiteral("clubId"), QVariant::fromValue<qint64>(77501)}}));
        auto* page = new app::TopUpInputCostPage;
        TopUpShotWindow shot(page);
        // Typing starts only when the fee settings and a maximum above zero are there, so that the
        // amount is entered on a page that has its limits.
        ok &= settleEventsUntil([&] { return cost.topUpFeeConfig.has_value() && cost.maxAmount.value().hundredths() > 0; });
        clearGalleryOverlays();
        // Sends real key events, so the field's editing signals fire as they do for a user. The
        // text passes through 5 and 50 before it reaches 500.
        QTest::keyClicks(page->amountField(), QStringLiteral("500"));
        ok &= capture(&shot.window, out.filePath(QStringLiteral("top_up_amount.png")), 400);
        page->showSureDialog();
        ok &= settleEventsUntil([&] { return shot.window.findChild<app::InformationConfirmBox*>() != nullptr; });
        ok &= capture(&shot.window, out.filePath(QStringLiteral("top_up_confirm.png")), 400);
        // The confirmation box has to go first, or the next dialog would be captured together with
        // it.
        clearGalleryOverlays();
        // Takes no window, so it relies on the overlay host that the shot window installed.
        app::showInsufficientBalanceDialog(true);
        ok &= capture(&shot.window, out.filePath(QStringLiteral("top_up_insufficient.png")), 400);
        clearGalleryOverlays();
    }
    registry.remove<app::TopUpInputCostController>({}, true);

    {
        registry.remove<app::TopUpSubmitSuccessController>({}, true);
        // The result is not kept, since nothing here has to wait on this controller: what it is
        // given in the map is enough for the shot.
        registry.put<app::TopUpSubmitSuccessController>(std::make_unique<app::TopUpSubmitSuccessController>(
            QVariantMap{{QStringLiteral("transactionType"), app::transactionTypeText(app::TransactionType::topup)},
                        {QStringLiteral("transactionId"), QVariant::fromValue<qint64>(7603)},
                        {QStringLiteral("clubName"), QStringLiteral("Harbour Club")}}));
        TopUpShotWindow shot(new app::TopUpSubmitSuccessPage);
        ok &= capture(&shot.window, out.filePath(QStringLiteral("top_up_submit_success.png")), 300);
    }
    registry.remove<app::TopUpSubmitSuccessController>({}, true);

    // The pair types are written out because nested braces alone would give the loop no type to
    // deduce. Order 7603 goes to the top-up picture and 7602 to the withdrawal one.
    for (const auto& [id, name] : {std::pair<qint64, const char*>{7603, "top_up_handle_success.png"},
                                   std::pair<qint64, const char*>{7602, "top_up_handle_success_withdraw.png"}}) {
        // On the second pass this removes the controller of the first, whose window was already
        // destroyed at the end of that pass.
        registry.remove<app::TopUpHandleSuccessController>({}, true);
        auto& handled = registry.put<app::TopUpHandleSuccessController>(std::make_unique<app::TopUpHandleSuccessController>(
            QVariantMap{{QStringLiteral("transactionId"), QVariant::fromValue<qint64>(id)},
                        {QStringLiteral("urlImagePay"), QStringLiteral("/dev/files/harbour.png")}}));
        TopUpShotWindow shot(new app::TopUpHandleSuccessPage);
        // The controller is new in each pass, so a counter above zero belongs to this order and
        // not to the one before.
        ok &= settleEventsUntil([&] { return handled.viewCounter.value() > 0; });
        ok &= capture(&shot.window, out.filePath(QString::fromLatin1(name)), 300);
    }
    // Removes the controller left by the last pass.
    registry.remove<app::TopUpHandleSuccessController>({}, true);
    return ok;
}
