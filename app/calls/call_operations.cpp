#include "app/calls/call_operations.h"

#include "app/calls/call_room.h"
#include "app/calls/call_signals.h"
#include "app/core/common_dialog.h"
#include "app/core/file_utils.h"
#include "app/core/json_variant.h"
#include "app/core/text_utils.h"
#include "app/core/user_notices.h"
#include "app/service/http/app_exception.h"
#include "app/service/http/repository_impl.h"
#include "app/service/preference_keys.h"
#include "app/service/preferences_store.h"
#include "framework/navigator.h"
#include "framework/registry.h"
#include "framework/translations.h"

#include <exception>

namespace app {

namespace {

RepositoryImpl& callRepository()
{
    return framework::find<RepositoryImpl>(QString::fromLatin1(Repository::kTag));
}

QList<ChatUserModel> participantsOf(const ApiResponse& reply)
{
    QList<ChatUserModel> users;
    if (const auto list = reply.data.find("list"); list != reply.data.end() && list->is_array()) {
        for (const auto& entry : *list) {
            users.append(ChatUserModel::fromServer(entry));
        }
    }
    return users;
}

QString ownChannel() { return PreferencesStore::instance().getString(QString::fromLatin1(prefs::kChannel)); }

// Answering goes token, (join,) participants, call page; declining reaches the server and then the user's
// other devices.
class RepositoryCallOperations final : public CallOperations {
public:
    QCoro::Task<QList<ChatUserModel>> getRoomUserListData(ChatMessageModel model) override
    {
        const QString channel = model.engineChannel;
        auto request = callRepository().getVideoRoomUserList(channel);
        const ApiResponse reply = co_await std::move(request);
        if (!reply.isSuccess()) {
            co_return QList<ChatUserModel>();
        }
        co_return participantsOf(reply);
    }

    QCoro::Task<> onRejectRequest(ChatMessageModel model) override
    {
        const QString channel = model.chatChannel;
        if (co_await refuse(channel, 6)) {
            co_await ChatSignalManager::sendInvite(SignalType::rejectOther, ownChannel());
        }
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
        co_await ChatSignalManager::sendInvite(SignalType::rejectOther, ownChannel());
    }

    QCoro::Task<> onSingleTapJoin(bool accept, ChatMessageModel model) override
    {
        showCallLoading();
        std::optional<AgoraToken> token;
        try {
            auto request = callRepository().getAgoraToken(model.engineChannel);
            token = co_await std::move(request);
        } catch (...) {
            dismissCallLoading();
            UserNotices::toastTextCenter(framework::translate(QStringLiteral("chat_failed_tips")));
            co_return;
        }
        if (accept) {
            co_await jsonRoom(model, *token);
        } else {
            co_await getUserList(*token, false, model);
        }
    }

private:
    // Joins the room on the server (operate type 1), then lists its participants.
    static QCoro::Task<> jsonRoom(ChatMessageModel model, AgoraToken token)
    {
        bool joined = false;
        std::exception_ptr failure;
        try {
            auto request = callRepository().joinVideoRoom(model.engineChannel, 1);
            const ApiResponse reply = co_await std::move(request);
            joined = reply.isSuccess();
        } catch (...) {
            failure = std::current_exception();
        }
        if (failure) {
            dismissCallLoading();
            FileUtils::writeToLogFile(QStringLiteral("加入房间失败原因:") + exceptionText(failure));
            co_return;
        }
        if (joined) {
            co_await getUserList(token, true, model);
        }
    }

    static QCoro::Task<> getUserList(AgoraToken token, bool accept, ChatMessageModel model)
    {
        std::optional<QList<ChatUserModel>> participants;
        std::exception_ptr failure;
        try {
            auto request = callRepository().getVideoRoomUserList(model.engineChannel);
            const ApiResponse reply = co_await std::move(request);
            if (reply.isSuccess()) {
                participants = participantsOf(reply);
            }
        } catch (...) {
            failure = std::current_exception();
        }
        if (failure) {
            dismissCallLoading();
            FileUtils::writeToLogFile(QStringLiteral("获取获取好友列表失败:") + exceptionText(failure));
            co_return;
        }
        if (!participants) {
            co_return;
        }
        dismissCallLoading();
        co_await onSingleTapVoice(token, accept, model, *participants);
    }

    // The call page first; only then are the caller and the user's other devices told.
    static QCoro::Task<> onSingleTapVoice(AgoraToken token, bool accept, ChatMessageModel model,
                                          QList<ChatUserModel> participants)
    {
        if (auto* room = framework::Registry::instance().tryFind<VideoRoomLogic>()) {
            // Answered on the banner: the room joins as soon as its page hands it the arguments.
            room->state.autoJoin.setValue(accept);
        }
        if (framework::Navigator* navigator = framework::Navigator::instance()) {
            navigator->open(QStringLiteral("/video_room"), incomingCallArguments(model, token, participants));
        }
        if (accept) {
            co_await ChatSignalManager::sendInvite(SignalType::accept, model.fromChannelName);
            co_await ChatSignalManager::sendInvite(SignalType::acceptOther, ownChannel());
        }
    }

    static QCoro::Task<bool> refuse(QString channel, int operateType)
    {
        std::exception_ptr failure;
        try {
            auto request = callRepository().refuseJoinVideoRoom(channel, operateType);
            const ApiResponse reply = co_await std::move(request);
            co_return reply.isSuccess();
        } catch (...) {
            failure = std::current_exception();
        }
        FileUtils::writeToLogFile(QStringLiteral("拒接失败原因:") + exceptionText(failure));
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

namespace {
// The loading boxes the calls showed and have not closed yet.
int gCallLoadings = 0;
} // namespace

void showCallLoading()
{
    if (CommonDialog::instance().hasStrategy()) {
        CommonDialog::instance().showLoadingDialog(QString());
        ++gCallLoadings;
    }
}

// The loading box is a dialog: closing the top overlay would leave it spinning over the room (and close
// the incoming-call banner instead).
void dismissCallLoading()
{
    if (gCallLoadings > 0) {
        --gCallLoadings;
        UserNotices::backFromDialog();
    }
}

QVariantList participantArgument(const QList<ChatUserModel>& users)
{
    QVariantList list;
    for (const ChatUserModel& user : users) {
        list.append(variantOfJson(user.toJson()));
    }
    return list;
}

QVariantMap incomingCallArguments(const ChatMessageModel& signal, const AgoraToken& token,
                                  const QList<ChatUserModel>& participants)
{
    const bool isGroup = signal.isGroup.value_or(false);
    QVariantMap arguments;
    arguments.insert(QStringLiteral("isOwner"), signal.isOwner.value_or(false));
    arguments.insert(QStringLiteral("isGroup"), isGroup);
    arguments.insert(QStringLiteral("groupId"), signal.groupId);
    arguments.insert(QStringLiteral("fromChannelName"), signal.fromChannelName);
    arguments.insert(QStringLiteral("engineChannel"), signal.engineChannel);
    arguments.insert(QStringLiteral("chatChannel"), signal.chatChannel);
    arguments.insert(QStringLiteral("token"), token.token.value_or(QString()));
    arguments.insert(QStringLiteral("shareToken"), token.shareToken.value_or(QString()));
    arguments.insert(QStringLiteral("userRandomId"), token.userRandomId ? QVariant(*token.userRandomId) : QVariant());
    arguments.insert(QStringLiteral("chatName"), isGroup ? signal.groupName : signal.nickName);
    arguments.insert(QStringLiteral("friedModel"), participantArgument(participants));
    return arguments;
}

} // namespace app
