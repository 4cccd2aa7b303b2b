#pragma once

#include "app/service/http/api_response.h"
#include "framework/controller.h"

#include <QCoroTask>
#include <QString>

#include <cstdint>
#include <functional>
#include <optional>

namespace app {

// How one order request of the flow ends: the loading box closes however it ends and, while the page lives,
// its submitting flag clears; a refusal shows through showTopUpRefusal and an answer that does not read is
// logged after the prefix. The answer's data map, or none when it failed or the page closed meanwhile.
QCoro::Task<std::optional<nlohmann::ordered_json>>
topUpOrderAnswer(QCoro::Task<ApiResponse> request, std::uint64_t box, framework::LifeGuard alive, bool& submitting,
                 std::function<void()> onInsufficientBalance, QString logPrefix);

} // namespace app
