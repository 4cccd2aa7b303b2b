// A control message ("extension" commands and the notices stored before they act) as it arrives on a
// channel, through the dispatcher with every part it acts on replaced by a recorder. Besides not failing,
// a command must never act for a publisher it does not accept: the user's own commands from someone
// else, a command naming a user who did not publish it, a command only the server may confirm.
#include "tests/fuzz/fuzz_support.h"

#include "app/messaging/control_messages.h"
#include "app/messaging/extension_message.h"
#include "app/messaging/messaging_parts.h"
#include "realtime/client.h"

namespace {

// The contact store below and mayAct both compare with this text, so an input has to carry it
// exactly to pass as the friend.
const QString kFriendUuid = QStringLiteral("friend-uuid");
const QString kFriendChannel = QStringLiteral("chpeer0001");
const QString kGroupChannel = QStringLiteral("chgp0001");

// Every effect of a command, counted.
struct Effects {
    // suspendAccount raises both numbers, so a suspension is seen by the general check and by the
    // one made for it alone.
    int count = 0;
    int suspensions = 0;
    void add() { ++count; }
};

// The one record that the recorders, the contact store and the quit and publish callbacks all
// write to. It outlives each input, so the entry point clears it before a run.
Effects& effects() {
    static Effects recorded;
    return recorded;
}

class RecordedActions final : public app::ControlActionsLink {
public:
    void logout(bool, std::optional<QString>) override { effects().add(); }
    void suspendAccount() override {
        effects().add();
        ++effects().suspensions;
    }
    // co_return makes the body a coroutine, as the returned Task needs. Nothing is awaited in it,
    // so it ends in its first run and the awaiting command goes on.
    QCoro::Task<> addFriendAndCreateMessageBody(QString, bool) override {
        effects().add();
        co_return;
    }
    void deleteFriend(qint64) override { effects().add(); }
    void setCurrentChannelId(const QString&) override { effects().add(); }
    void friendRequestArrived() override { effects().add(); }
    void changeInputStatus(bool) override { effects().add(); }
    void closeAuthorisationPage() override { effects().add(); }
    void pcAlreadyLogin() override { effects().add(); }
    void changeRemark(const QString&, const QString&) override { effects().add(); }
    void requestUserInfo() override { effects().add(); }
    void refreshTitle() override { effects().add(); }
    QCoro::Task<> handleGroupCommand(QString, app::ChatMessagePtr, QString) override {
        effects().add();
        co_return;
    }
};

class RecordedChanges final : public app::ReceivedChangesLink {
public:
    QCoro::Task<> handleEditMessage(app::ChatMessagePtr, QString) override {
        effects().add();
        co_return;
    }
    QCoro::Task<> handleTransactionMessage(app::ChatMessagePtr, QString) override {
        effects().add();
        co_return;
    }
    QCoro::Task<> handleVoiceCallMessage(app::ChatMessagePtr) override {
        effects().add();
        co_return;
    }
    QCoro::Task<> handleCommand(QString, app::ChatMessagePtr, QString) override {
        effects().add();
        co_return;
    }
    void caseDeleteAllMessage(const QString&, const app::ChatMessagePtr&) override { effects().add(); }
};

// One friend and one group of which the friend is a member.
class Contacts final : public app::ContactStoreLink {
public:
    // The ids 7 and 9 are repeated as literals in friendByUserId and groupById, so a change here
    // needs the same change there or those lookups find nothing.
    Contacts() {
        friendEntry.userId = 7;
        friendEntry.userUUid = kFriendUuid;
        friendEntry.chatChannelName = kFriendChannel;
        group.id = 9;
        group.groupChannelName = kGroupChannel;
        // Only the uuid of the member is filled in. It is the friend's, so a command from the
        // friend on the group's channel can pass a member check made by uuid.
        app::Members member;
        member.userUUid = kFriendUuid;
        group.list = std::vector<app::Members>{member};
    }
    std::optional<app::FriendList> getfriendByUuid(const QString& uuid) const override {
        return uuid == kFriendUuid ? std::optional(friendEntry) : std::nullopt;
    }
    std::optional<app::GroupModel> groupByChannel(const QString& channel) const override {
        return channel == kGroupChannel ? std::optional(group) : std::nullopt;
    }
    // Not counted, unlike setBlackStatedBy below: a call here alone does not make a refused
    // command look as if it had acted.
    void updateModelLastTime(const app::MessageBodyPtr&) override {}
    std::optional<app::FriendList> findFriendByChannel(const QString& channel) const override {
        return channel == kFriendChannel ? std::optional(friendEntry) : std::nullopt;
    }
    std::optional<app::FriendList> friendByUserId(qint64 userId) const override {
        return userId == 7 ? std::optional(friendEntry) : std::nullopt;
    }
    std::optional<app::GroupModel> groupById(qint64 groupId) const override {
        return groupId == 9 ? std::optional(group) : std::nullopt;
    }
    void setBlackStatedBy(const QString&, bool) override { effects().add(); }

    app::FriendList friendEntry;
    app::GroupModel group;
};

class Store final : public app::ConversationStoreLink {
public:
    // The friend's conversation is the open one throughout, so a message on any other channel
    // belongs to a conversation that is not on screen.
    QString currentChannelId() const override { return kFriendChannel; }
    int allUnReadNumber() const override { return 0; }
    void setAllUnReadNumber(int) override {}
};

// The recorders are static because the installed parts keep their addresses long after this call
// returns. All inputs share the one dispatcher.
app::ExtensionMessage& dispatcher() {
    static RecordedActions actions;
    static RecordedChanges changes;
    static Contacts contacts;
    static Store store;
    // The initialiser runs on the first call only, and the object is never deleted. Whatever the
    // dispatcher remembers therefore passes from one input to the next; only the counts are
    // cleared.
    static app::ExtensionMessage* extension = [] {
        app::MessagingParts parts;
        parts.actions = &actions;
        parts.changes = &changes;
        parts.contacts = &contacts;
        parts.store = &store;
        // Has to be the same uuid that mayAct takes for the user's own, or the rule for ownUser
        // would judge by another user than the dispatcher does.
        parts.ownUuid = [] { return fuzz_support::kOwnUuid; };
        parts.ownUserId = [] { return QStringLiteral("1001"); };
        app::installMessagingParts(std::move(parts));
        app::ExtensionMessage::Options options;
        options.deviceId = [] { return QStringLiteral("device-1"); };
        options.timeStampId = [] { return QStringLiteral("1700000000000"); };
        options.currentRoute = [] { return QStringLiteral("/pcmain"); };
        options.storedToken = [] { return QStringLiteral("stored-token"); };
        options.ownChannel = [] { return QStringLiteral("chself0001"); };
        // Quitting and publishing are only counted, so a command that asks for them neither ends
        // the fuzz run nor sends anything.
        options.quit = [] { effects().add(); };
        options.publish = [](QString, app::MessageMap) -> QCoro::Task<> {
            effects().add();
            co_return;
        };
        return new app::ExtensionMessage(std::move(options));
    }();
    return *extension;
}

// Whether the dispatcher may act on the message at all, from its publisher alone; none when that takes
// more than the publisher (a member check, the friend's id).
std::optional<bool> mayAct(const app::ControlMessages::Entry& entry, const app::ChatMessage& message) {
    using app::ControlMessages::Sender;
    // Only a false answer forbids effects. True and none both leave the count unjudged, so a case
    // that cannot be decided here must give none, never false.
    if (!message.publisher || entry.sender == Sender::anyone) {
        return std::nullopt;
    }
    const QString& publisher = *message.publisher;
    switch (entry.sender) {
    case Sender::ownUser:
        // For such a command "own-uuid" gives true and "friend-uuid" gives false, after which a
        // single counted effect ends the run.
        return publisher == fuzz_support::kOwnUuid;
    case Sender::namedUser: {
        const auto uuid = message.map->find("uuid");
        // The end and type tests come first because get throws on a value that is not text. An
        // empty publisher is refused too, as it would otherwise match an empty "uuid". A match
        // gives none, not true, since the command may still have other conditions to meet.
        if (uuid == message.map->end() || !uuid->is_string() ||
            QString::fromStdString(uuid->get<std::string>()) != publisher || publisher.isEmpty()) {
            return false;
        }
        return std::nullopt;
    }
    case Sender::friendOrOwnUser:
        // A third party is refused outright. The two known publishers stay undecided, because
        // being one of them is not the whole condition.
        return publisher == fuzz_support::kOwnUuid || publisher == kFriendUuid ? std::nullopt : std::optional(false);
    // Only suspendAccount can be judged here. The other commands of this sender give none, so
    // their effects are not checked.
    case Sender::server:
        // No repository answers in the fuzz runs: the server never confirms.
        return entry.command == app::ControlMessages::Command::suspendAccount ? std::optional(false) : std::nullopt;
    case Sender::anyone:
        break;
    }
    return std::nullopt;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz_support::start();
    app::ExtensionMessage& extension = dispatcher();
    // With exceptions turned off, malformed text gives a discarded value, which is not an object
    // and is left at the next test.
    const realtime::Json item = realtime::Json::parse(data, data + size, nullptr, false);
    if (!item.is_object()) {
        return 0;
    }
    // The keyset is given no cipher key, so an input can hold its command as plain JSON instead of
    // having to hit on a sealed payload.
    const realtime::Envelope envelope = realtime::envelopeOf(item, realtime::Keyset());
    const app::ChatMessagePtr message = app::ChatMessage::fromEnvelope(envelope, fuzz_support::kOwnUuid);
    // An entry without a publisher stands for one of the server's history.
    if (!item.contains("i")) {
        // mayAct then answers none, and the suspension check at the end is the only one left for
        // this message.
        message->publisher.reset();
    }
    const QString channel = envelope.channel;
    const auto text = message->map->find("text");
    // An entry is looked up only when "text" is there and is a string. A word that entryOf does
    // not know leaves allowed empty, yet the message still goes through the dispatcher.
    const std::optional<app::ControlMessages::Entry> entry =
        text != message->map->end() && text->is_string()
            ? app::ControlMessages::entryOf(QString::fromStdString(text->get<std::string>()))
            : std::nullopt;
    const std::optional<bool> allowed = entry ? mayAct(*entry, *message) : std::nullopt;

    // The router's split: notices (and deletions) are stored before they act, other kinds only act.
    const realtime::Json kind = message->map->value("mType", realtime::Json());
    // A missing "mType" reads as null and equals neither text, so the message takes the extension
    // path.
    const bool notice = kind == realtime::Json("notification") || kind == realtime::Json("delete");
    // Cleared right before the run, so that neither the last input nor the building of the
    // dispatcher counts. The numbers are read after await, when the task has ended.
    effects() = {};
    fuzz_support::await(notice ? extension.handleNotificationMessage(message, channel)
                               : extension.handleExtensionMessage(message, channel));
    // An empty optional does not equal false, so undecided messages pass here; writing !allowed
    // would catch them as well as true ones wrongly sorted by value. When allowed is false, entry
    // is set, which the use of its word relies on.
    if (allowed == false && effects().count > 0) {
        fuzz_support::fail(QStringLiteral("\"%1\" acted for a publisher it does not accept")
                               .arg(QString::fromLatin1(entry->word)));
    }
    // Holds for each input whatever mayAct said, so it also covers a suspendAccount without a
    // publisher, for which allowed is none.
    if (effects().suspensions > 0) {
        fuzz_support::fail(QStringLiteral("the account was suspended without the server's confirmation"));
    }
    return 0;
}
