#pragma once

#include "app/service/server_lines.h"
#include "app/ui_kit/base_controller.h"
#include "framework/navigator.h"
#include "framework/rx.h"

#include <QCoroTask>
#include <QString>

#include <functional>

namespace app {

// Controller of the line-switching page: loads the list, the stored copy first and then the network's.
class SwitchLineController : public BaseController {
    Q_OBJECT
public:
    using BaseController::BaseController;

    // The signed-in user's id ("userId") by default.
    void setUserIdSource(std::function<QString()> source) { m_userId = std::move(source); }

    // Every failure is silent: the list keeps what it had.
    QCoro::Task<> queryNetworkLinks();

    const framework::RxList<Networklink>& lines() const { return m_lines; }

protected:
    void onInit() override;

private:
    void take(const nlohmann::ordered_json& data);

    framework::RxList<Networklink> m_lines;
    std::function<QString()> m_userId;
};

// The binding of "/switch-line": a controller made and registered at once.
class SwitchLineBinding final : public framework::Binding {
public:
    void dependencies() override;
};

} // namespace app
