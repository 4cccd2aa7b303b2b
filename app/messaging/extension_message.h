#pragma once

#include "app/messaging/control_messages.h"
#include "app/messaging/messaging_parts.h"

#include <QCoroTask>
#include <QString>

#include <functional>

namespace app {

class RepositoryImpl;

struct ExtensionMessageOptions {
    // The registered repository ("Repository") when null.
    const RepositoryImpl* repository = nullptr;
    // This installation's device id as the real-time client holds it; empty when unset.
    std::function<QString()> deviceId;
    // This process's start stamp; the real-time client's when unset.
    std::function<QString()> timeStampId;
    // The current route's name; the navigator's when unset.
    std::function<QString()> currentRoute;
    // The stored login token and the own channel; the preferences' when unset.
    std::function<QString()> storedToken;
    std::function<QString()> ownChannel;
    // Ends the process with code 0; the application's exit when unset.
    std::function<void()> quit;
    // Publishes a control message (the "PCLive" answer).
    std::function<QCoro::Task<>(QString channel, MessageMap map)> publish;
};

// The control-message dispatcher: each arriving command is held against its publisher before it acts,
// then runs its handler; notices are also stored once in their conversation.
class ExtensionMessage final : public ControlMessagesLink {
public:
    using Options = ExtensionMessageOptions;

    explicit ExtensionMessage(Options options = {});

    QCoro::Task<> handleExtensionMessage(ChatMessagePtr message, QString channel) override;
    QCoro::Task<> handleNotificationMessage(ChatMessagePtr message, QString channel) override;

    // Whether the command's publisher may make it act; a refusal writes one log line with the word and
    // the channel. A message from the server's history has no publisher and rests on its payload.
    QCoro::Task<bool> senderMayAct(ControlMessages::Entry entry, ChatMessagePtr message, QString channel);

private:
    QCoro::Task<> dispatch(ControlMessages::Entry entry, ChatMessagePtr message, QString channel);
    QCoro::Task<bool> belongsToConversation(QString publisher, QString channel);
    void refuse(const ControlMessages::Entry& entry, const QString& channel) const;

    void caseSingleLogin(const MessageMap& map) const;
    QCoro::Task<> suspendAccount();
    // The server refuses the own profile to this account (a reply, not a lost connection).
    QCoro::Task<bool> accountRefused() const;
    void caseDeleteFriend(const MessageMap& map) const;
    void caseInputState(const MessageMap& map) const;
    void caseMobileCheckPCLive() const;
    void caseExitLogin(const MessageMap& map) const;
    void blackListOperations(const MessageMap& map, const QString& channel, bool add) const;
    void caseExit(const MessageMap& map) const;
    QCoro::Task<> groupVoiceChange(MessageMap map);
    QCoro::Task<> friendVoiceChange(MessageMap map);
    void friendEditMarkChange(const MessageMap& map) const;

    [[nodiscard]] QString currentRoute() const;
    [[nodiscard]] QString storedToken() const;
    [[nodiscard]] QString ownChannel() const;

    Options m_options;
};

} // namespace app
