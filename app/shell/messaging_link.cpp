#include "app/shell/messaging_link.h"

#include "app/core/file_utils.h"

namespace app {

void reportMissingLinkHook(const char* name)
{
    FileUtils::writeToLogFile(QStringLiteral("messaging link: nothing provides ") +
                              QString::fromLatin1(name) + QStringLiteral(" yet; the step is skipped"));
}

QCoro::Task<> completedLinkTask()
{
    co_return;
}

MessagingLink& MessagingLink::instance()
{
    static MessagingLink link;
    return link;
}

std::vector<MessagingLink::HookState> MessagingLink::hooks() const
{
    const auto state = [](const auto& hook) {
        return HookState{QString::fromLatin1(hook.name()), hook.installed()};
    };
    return {state(startRealtime), state(singleLoginMessage), state(handleNewMessage), state(requestUserInfo),
            state(loadChatData),  state(checkAppVersion),    state(sendUsageCode)};
}

void MessagingLink::reset()
{
    unreadTotal.setValue(0);
    inBackground = false;
    openChatChannel.clear();
    startRealtime.clear();
    singleLoginMessage.clear();
    handleNewMessage.clear();
    requestUserInfo.clear();
    loadChatData.clear();
    checkAppVersion.clear();
    sendUsageCode.clear();
}

} // namespace app
