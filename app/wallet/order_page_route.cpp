#include "app/ui_kit/page_sources.h"
#include "app/wallet/transaction_detail_controller.h"
#include "app/wallet/transaction_details_view.h"
#include "framework/registry.h"

#include <QVariantMap>

namespace app {

namespace {

// The order page by route: the order named by "transactionId" (none: the empty order) with the opener's
// "from"; the page's own controller lives as long as the route.
class OrderPageBinding final : public framework::Binding {
public:
    void dependencies() override
    {
        framework::Navigator* navigator = framework::Navigator::instance();
        const QVariantMap arguments = navigator ? navigator->arguments().toMap() : QVariantMap();
        std::optional<qint64> id;
        bool ok = false;
        const qint64 named = arguments.value(QStringLiteral("transactionId")).toLongLong(&ok);
        if (ok) {
            id = named;
        }
        auto& registry = framework::Registry::instance();
        registry.remove<TransactionDetailController>();
        auto& order = registry.put<TransactionDetailController>(std::make_unique<TransactionDetailController>(id));
        order.routeFrom = arguments.value(QStringLiteral("from")).toString();
    }
};

const bool kOrderPageRegistered = PageSources::registerPage(
    QStringLiteral("/transaction_detail_page"),
    {[]() -> QWidget* { return new TransactionDetailsView; }, std::make_shared<OrderPageBinding>()});

} // namespace

} // namespace app
