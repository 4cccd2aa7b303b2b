// The club orders against the development server's world: the order list, the order detail of an open order
// with its count-down, of a done order with a lower reviewed amount and of one whose account is withheld, and
// the customer-service agents' dialog with its agents and empty.
#include "app/service/http/check_net_work.h"
#include "app/service/http/repository_impl.h"
#include "app/service/preferences_store.h"
#include "app/top_up/top_up_order_detail_controller.h"
#include "app/top_up/top_up_order_list_controller.h"
#include "app/top_up/top_up_order_pages.h"
#include "app/ui_kit/overlay_host.h"
#include "app/ui_kit/ui_timers.h"
#include "app/wallet/customer_service_contact.h"
#include "framework/registry.h"
#include "framework/task.h"
#include "tools/gallery/gallery_dev_server.h"
#include "tools/gallery/gallery_scenes.h"

#include <QDateTime>
#include <QDir>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <QVariantMap>
#include <QWidget>

#include <functional>
#include <memory>

namespace {

// The gallery's clock moves only when told: the count-down's tick and the dialog's delay need it moved.
void clubOrderShotsAdvance(int ms)
{
    if (auto* manual = dynamic_cast<app::ManualUiTimers*>(&app::uiTimers())) {
        manual->advance(ms);
    }
}

void clubOrderShotsClear()
{
    if (app::OverlayHost* host = app::OverlayHost::current()) {
        host->dismissAll();
        host->clearToasts();
    }
}

// The detail page of one seeded order in a window of its own, once its answer has landed.
bool captureClubOrderDetail(qint64 orderId, const QString& file, bool waitForCountDown,
                            const std::function<bool(QWidget*, const QString&, int)>& capture,
                            const std::function<bool(QWidget&)>& more = {})
{
    // The seeded orders are dated by the wall clock: the scene's own clock starts there, so the open order's
    // count-down runs as in the client.
    app::ManualUiTimers wallClock(QDateTime::currentMSecsSinceEpoch());
    const app::ScopedUiTimers useWallClock(&wallClock);
    framework::Registry& registry = framework::Registry::instance();
    registry.remove<app::TopUpOrderDetailController>({}, true);
    auto& detail = registry.put<app::TopUpOrderDetailController>(std::make_unique<app::TopUpOrderDetailController>(
        QVariantMap{{QStringLiteral("orderId"), orderId}}));
    bool ok = true;
    {
        QWidget window;
        window.resize(720, 900);
        auto* layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(new app::TopUpOrderDetailPage(&window));
        app::OverlayHost::install(&window);
        window.show();
        ok &= settleEventsUntil([&] { return detail.order.value().id == orderId; });
        if (waitForCountDown) {
            clubOrderShotsAdvance(1000);
            ok &= settleEventsUntil([&] { return !detail.countDownText.value().isEmpty(); });
        }
        clubOrderShotsClear();
        ok &= capture(&window, file, 400);
        if (more) {
            ok &= more(window);
        }
        clubOrderShotsClear();
    }
    registry.remove<app::TopUpOrderDetailController>({}, true);
    return ok;
}

// Creates a top-up of 100.00 for the club's first member, as the amount page's "next" does.
QCoro::Task<> createClubTopUp(app::RepositoryImpl& repository, std::optional<app::ApiResponse>& created)
{
    const QList<qint64> members{70000601};
    auto request = repository.requestCreatePayOrder(QStringLiteral("chfrdev10001x10002"), 77501, members,
                                                    app::Money::fromHundredths(10000), 1, QStringLiteral("10002"));
    created = co_await std::move(request);
}

} // namespace

bool captureClubOrders(const QDir& out, const std::function<bool(QWidget*, const QString&, int)>& capture)
{
    bool ok = true;
    QTemporaryDir folder;
    signInSettingsAccount(app::PreferencesStore::instance(), folder);
    const GalleryDevServer devServer;
    app::CheckNetWork::instance().status.setValue(app::NetworkStatus::connected);
    framework::Registry& registry = framework::Registry::instance();
    registry.remove<app::TopUpOrderListController>({}, true);
    auto& list = registry.put<app::TopUpOrderListController>(std::make_unique<app::TopUpOrderListController>());
    {
        QWidget window;
        window.resize(720, 900);
        auto* layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(new app::TopUpOrderListPage(&window));
        app::OverlayHost::install(&window);
        window.show();
        ok &= settleEventsUntil([&] { return list.orders.value().size() >= 20; });
        clubOrderShotsClear();
        ok &= capture(&window, out.filePath(QStringLiteral("club_order_list.png")), 400);
    }
    registry.remove<app::TopUpOrderListController>({}, true);

    // The open order made just before the server started, with the agents' dialog over it.
    ok &= captureClubOrderDetail(
        121, out.filePath(QStringLiteral("club_order_detail_open.png")), true, capture, [&](QWidget& window) {
            auto* detail = framework::Registry::instance().tryFind<app::TopUpOrderDetailController>();
            framework::startTask(detail->getCustomerServicesList(), QStringLiteral("gallery agents"));
            bool shown = settleEventsUntil([&] {
                clubOrderShotsAdvance(50);
                return detail->customerService.dialogOpen();
            });
            shown &= capture(&window, out.filePath(QStringLiteral("club_order_agents.png")), 600);
            clubOrderShotsClear();
            // The dialog of an empty agent list.
            if (app::OverlayHost* host = app::OverlayHost::current()) {
                host->showDialog(new app::CustomerServiceDialog(app::CustomerServiceData{}, [](const QString&) {}), true);
            }
            shown &= capture(&window, out.filePath(QStringLiteral("club_order_agents_empty.png")), 300);
            return shown;
        });
    // A top-up of 100.00 for the first member, just created: its member's name and the least charge the
    // amount page showed for it.
    {
        auto& repository = framework::Registry::instance().find<app::RepositoryImpl>(
            QString::fromLatin1(app::Repository::kTag));
        std::optional<app::ApiResponse> created;
        framework::startTask(createClubTopUp(repository, created));
        ok &= settleEventsUntil([&] { return created.has_value(); });
        const qint64 id =
            created && created->data.is_object() ? created->data.value("transaction_id", qint64(0)) : 0;
        ok &= id > 0;
        if (id > 0) {
            ok &= captureClubOrderDetail(id, out.filePath(QStringLiteral("club_order_detail_created.png")),
                                         false, capture);
        }
    }
    // Done at 20 instead of 25 after review.
    ok &= captureClubOrderDetail(119, out.filePath(QStringLiteral("club_order_detail_reviewed.png")), false, capture);
    // The account the server withholds.
    ok &= captureClubOrderDetail(113, out.filePath(QStringLiteral("club_order_detail_withheld.png")), false, capture);
    return ok;
}
