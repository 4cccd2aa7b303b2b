#include "app/settings/switch_line_controller.h"

#include "app/service/http/repository_impl.h"
#include "app/service/user_data.h"
#include "framework/registry.h"
#include "framework/task.h"

#include <QPointer>

namespace app {

namespace {
using Json = nlohmann::ordered_json;
} // namespace

void SwitchLineController::onInit()
{
    BaseController::onInit();
    framework::startTask(queryNetworkLinks(), QStringLiteral("line list"));
}

void SwitchLineController::take(const Json& data)
{
    NetworkLinkModel model = NetworkLinkModel::fromJson(data);
    if (model.networklink) {
        m_lines.assign(std::move(*model.networklink));
    }
}

QCoro::Task<> SwitchLineController::queryNetworkLinks()
{
    const framework::LifeGuard alive = guard();
    const QString userId = m_userId ? m_userId() : UserData::instance().userId();
    QPointer<SwitchLineController> self(this);
    auto fromStore = [self, alive](const Json& stored) {
        if (self && alive && stored.is_object()) {
            const auto data = stored.find("data");
            if (data != stored.end()) {
                self->take(*data);
            }
        }
    };
    try {
        auto pending = repository().queryPubNetworkLinks(userId, fromStore);
        const ApiResponse reply = co_await std::move(pending);
        if (alive && reply.isSuccess()) {
            take(reply.data);
        }
    } catch (const std::exception&) {
        // The page keeps the lines it shows; a failed refresh is not worth a message.
    }
}

void SwitchLineBinding::dependencies()
{
    framework::Registry& registry = framework::Registry::instance();
    if (!registry.isRegistered<SwitchLineController>()) {
        registry.put<SwitchLineController>(std::make_unique<SwitchLineController>());
    }
}

} // namespace app
