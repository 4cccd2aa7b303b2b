/*
 * Registers the transaction detail page under its route, with a factory for the view and its route
 * binding.
 */
#include "app/ui_kit/page_sources.h"
#include "app/wallet/transaction_detail_controller.h"
#include "app/wallet/transaction_details_view.h"
#include "app/wallet/wallet_route_bindings.h"
#include "framework/registry.h"

#include <QVariantMap>

namespace app {

namespace {

// Initialised at program start; the constant exists for that call.
const bool kOrderPageRegistered = PageSources::registerPage(
    QStringLiteral("/transaction_detail_page"),
    {[]() -> QWidget* { return new TransactionDetailsView; }, walletRouteBinding(QStringLiteral("/transaction_detail_page"))});

} // namespace

} // namespace app
