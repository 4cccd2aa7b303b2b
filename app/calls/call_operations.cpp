#include "app/calls/call_operations.h"

#include "app/calls/call_room.h"
#include "app/core/file_utils.h"
#include "app/core/text_utils.h"
#include "app/service/http/repository_impl.h"
#include "framework/registry.h"

#include <exception>

namespace app {

namespace {

RepositoryImpl& repository()
{
    return framework::find<RepositoryImpl>(QString::fromLatin1(Repository::kTag));
}

// Until the call room exists, answering is logged and goes no further; declining reaches the server. The
// "rejectOther" signal to the own devices comes with the messaging core's signal sender.
class RepositoryCallOperations final : public CallOperations {
public:
    QCoro::Task<QList<ChatUserModel>> getRoomUserListData(ChatMessageModel model) override
    {
        const QString channel = model.engineChannel;
        auto request = repository().getVideoRoomUserList(channel);
        const ApiResponse reply = co_await std::move(request);
        QList<ChatUserModel> users;
        if (!reply.isSuccess()) {
            co_return users;
        }
        if (const auto list = reply.data.find("list"); list != reply.data.end() && list->is_array()) {
            for (const auto& entry : *list) {
                users.append(ChatUserModel::fromJson(entry));
            }
        }
        co_return users;
    }

    QCoro::Task<> onRejectRequest(ChatMessageModel model) override
    {
        const QString channel = model.chatChannel;
        co_await refuse(channel, 6);
    }

    QCoro::Task<> onUserRefuseRequest(QString channel) override
    {
        if (!co_await refuse(channel, 2)) {
            co_return;
        }
        CallRing::cancelRinging();
        framework::Registry& registry = framework::Registry::instance();
        if (FloatChatDialog::isShowing()) {
            FloatChatDialog::close();
        }
        if (registry.isRegistered<VideoRoomLogic>()) {
            registry.remove<VideoRoomLogic>({}, true);
        }
    }

    QCoro::Task<> onSingleTapJoin(bool join, ChatMessageModel model) override
    {
        FileUtils::writeToLogFile(QStringLiteral("call room not available yet: join=") +
                                  (join ? QStringLiteral("true") : QStringLiteral("false")) +
                                  QStringLiteral(" channel=") + model.chatChannel);
        co_return;
    }

private:
    static QCoro::Task<bool> refuse(QString channel, int operateType)
    {
        std::exception_ptr failure;
        try {
            auto request = repository().refuseJoinVideoRoom(channel, operateType);
            const ApiResponse reply = co_await std::move(request);
            co_return reply.isSuccess();
        } catch (...) {
            failure = std::current_exception();
        }
        FileUtils::writeToLogFile(QStringLiteral("refuseJoinVideoRoom failed: ") + exceptionText(failure));
        co_return false;
    }
};

CallOperations* gInstalled = nullptr;

} // namespace

CallOperations& callOperations()
{
    static RepositoryCallOperations fallback;
    return gInstalled ? *gInstalled : fallback;
}

void setCallOperations(CallOperations* operations) { gInstalled = operations; }

} // namespace app
