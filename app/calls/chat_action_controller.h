#pragma once

#include "app/core/lifecycle_timer.h"
#include "app/messaging/call_models.h"
#include "app/service/records/agora_token.h"
#include "app/ui_kit/base_controller.h"
#include "framework/rx.h"

#include <QCoroTask>
#include <QList>
#include <QString>
#include <QVariantMap>

#include <functional>
#include <memory>
#include <optional>

namespace app {

// What a voice room started from a conversation knows of that conversation.
struct CallConversation {
    QString channel;
    bool isGroup = false;
    QString groupId; // a group's id as text
    QString title;
    // One-to-one: the partner's user id ("null" when unknown) and random id.
    QString partnerId;
    std::optional<qint64> partnerRandomId;
};

class ContactStoreLink;
class MessageBody;

// The call of a one-to-one conversation. The invitation names the partner by user id and random id: the
// channel's friend in the contact store has them (a listed conversation holds neither, and the partner's uuid
// is no user id); without one, whatever the conversation holds.
[[nodiscard]] CallConversation oneToOneCall(const MessageBody& conversation, QString title,
                                            const ContactStoreLink* contacts);

// The voice rooms of the open conversation: the room's participants (refreshed every 3 s while the
// conversation is open), and starting a call or joining the group's running room through the server's
// room, token, join and invite operations, up to the hand-off to the call page.
class ChatActionController final : public BaseController {
    Q_OBJECT
public:
    static constexpr int kPollMs = 3000;
    // The server's operate type of a user who joins actively.
    static constexpr int kActiveJoin = 5;

    using MembersCallback = std::function<void(const QList<ChatUserModel>& members)>;

    explicit ChatActionController(CallConversation conversation);
    ChatActionController(RepositoryImpl& repository, CallConversation conversation);
    ~ChatActionController() override;

    const CallConversation conversation;
    framework::RxList<ChatUserModel> voiceUserList;

    // Refreshes voiceUserList; the callback gets the list when the reply's status is 0.
    QCoro::Task<> getVoiceUserList(MembersCallback callback = {});
    // Refreshes at once and then every 3 s, replacing an older timer; stop ends it.
    void startVoiceUserPolling(realtime::Scheduler* scheduler = nullptr);
    void stopVoiceUserPolling();
    [[nodiscard]] bool isPolling() const { return m_voiceUserTimer && m_voiceUserTimer->isActive(); }

    // callOut: the user calls (the input bar's voice button) or joins the group's running room (false).
    QCoro::Task<> selectActivelyJoin(bool callOut, QList<ChatUserModel> members);
    QCoro::Task<> createRoom(QList<ChatUserModel> members, bool callOut);
    QCoro::Task<> getCallToken(QList<ChatUserModel> members, bool callOut);
    QCoro::Task<> joinRoom(AgoraToken token, QList<ChatUserModel> members, bool callOut);
    QCoro::Task<> inviteMemberJoinRoom(AgoraToken token, nlohmann::ordered_json inviteList, bool callOut);
    void toVideoRoomWithDeviceType(const AgoraToken& token, const QList<ChatUserModel>& members, bool callOut);

    // The invite entries of joinRoom: the picked members without the user in a group, the partner in a
    // one-to-one chat, none when joining.
    [[nodiscard]] nlohmann::ordered_json inviteList(const QList<ChatUserModel>& members, bool callOut) const;
    // The call page's arguments.
    [[nodiscard]] QVariantMap roomArguments(const AgoraToken& token, const QList<ChatUserModel>& members,
                                            bool callOut) const;

private:
    QCoro::Task<> handOff(AgoraToken token, QList<ChatUserModel> members, bool callOut);
    void decide(const QList<ChatUserModel>& room, const QList<ChatUserModel>& members, bool callOut);
    void refreshVoiceUsers();

    std::unique_ptr<LifecycleTimer> m_voiceUserTimer;
};

} // namespace app
