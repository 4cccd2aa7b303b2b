#include "app/service/http/repository_impl.h"

// The log report's upload. The reply parser never signs the user out or shows the service-stopped
// notice for this path: a failing log upload must not end the session.
namespace app {

QCoro::Task<ApiResponse> RepositoryImpl::reportLog(Json logsData) const
{
    Call request{QStringLiteral("manage/chatfile/app/report_detail")};
    request.body["logs_data"] = logsData.is_array() ? std::move(logsData) : Json::array();
    co_return co_await call(std::move(request));
}

} // namespace app
