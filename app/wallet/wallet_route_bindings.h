#pragma once

#include "app/service/records/wallet_records.h"
#include "app/wallet/transfer_details_controller.h"
#include "app/wallet/transfer_success.h"
#include "app/ui_kit/base_controller.h"
#include "framework/navigator.h"
#include "framework/registry.h"

#include <QString>

#include <memory>

namespace app {

// A wallet route's binding: registers a T made by make() when no T is registered, else keeps the one there.
template <typename T> class WalletRouteBinding final : public framework::Binding {
public:
    using Make = std::function<std::unique_ptr<T>()>;
    explicit WalletRouteBinding(Make make = [] { return std::make_unique<T>(); })
        : m_make(std::move(make))
    {
    }
    void dependencies() override { framework::Registry::instance().findOrPut<T>(m_make); }

private:
    Make m_make;
};

// The binding named for a route of the wallet route table; null for any other route.
[[nodiscard]] std::shared_ptr<framework::Binding> walletRouteBinding(const QString& route);

} // namespace app
