#include "app/shell/messaging_link.h"

namespace app {

MessagingLink& MessagingLink::instance()
{
    static MessagingLink link;
    return link;
}

QCoro::Task<> MessagingLink::run(const std::function<QCoro::Task<>()>& hook)
{
    if (hook) {
        co_await hook();
    }
}

void MessagingLink::usage(const QString& code) const
{
    if (sendUsageCode) {
        sendUsageCode(code);
    }
}

void MessagingLink::versionCheck() const
{
    if (checkAppVersion) {
        checkAppVersion();
    }
}

void MessagingLink::reset()
{
    unreadTotal.setValue(0);
    inBackground = false;
    openChatChannel.clear();
    startRealtime = {};
    singleLoginMessage = {};
    handleNewMessage = {};
    requestUserInfo = {};
    checkAppVersion = {};
    sendUsageCode = {};
}

} // namespace app
