/*
 * Builds the ground that the pin, delete and view tests stand on: JSON makers shape the answers of
 * the fake top list, a contact store lays friends over the inherited one, and the fixture installs
 * that store before a test body runs. A test stubs the server first, opens the conversation, runs
 * an action to its end and drains what is still queued. After that heldPins reads back which pins
 * the controller holds.
 */
#pragma once

#include "app/conversation/chat_top_pins.h"
#include "tests/chat_actions/chat_actions_fixture.h"

#include <map>

namespace message_work_test {

using namespace chat_actions_test;
using app::ChatTopController;

inline const QString kPinPath = QStringLiteral("manage/chatfile/save/top_message");
inline const QString kUnpinPath = QStringLiteral("manage/chatfile/cancel/top_message");

// The contact store with friends by user id; groups and partners are the send path fixture's.
struct Friends final : app::ContactStoreLink {
    const app::ContactStoreLink* base = nullptr;
    std::map<qint64, app::FriendList> byUserId;
    // Walks the friends in rising user id and returns the first whose uuid matches. Unlike the
    // channel lookups it does not fall back to base, so a friend has to be in byUserId to be
    // found.
    std::optional<app::FriendList> getfriendByUuid(const QString& uuid) const override {
        for (const auto& [id, contact] : byUserId) {
            if (contact.userUUid == uuid) {
                return contact;
            }
        }
        return std::nullopt;
    }
    std::optional<app::GroupModel> groupByChannel(const QString& channel) const override {
        return base ? base->groupByChannel(channel) : std::nullopt;
    }
    std::optional<app::FriendList> findFriendByChannel(const QString& channel) const override {
        return base ? base->findFriendByChannel(channel) : std::nullopt;
    }
    void updateModelLastTime(const MessageBodyPtr&) override {}
    std::optional<app::FriendList> friendByUserId(qint64 userId) const override {
        const auto found = byUserId.find(userId);
        return found == byUserId.end() ? std::nullopt : std::optional(found->second);
    }
};

inline Json pinEntry(qint64 timeToken, Json extra = Json::object()) {
    // The id is the token modulo 1000, so 17001234 gives 234, and tokens that differ by a multiple
    // of 1000 share an id.
    Json entry{{"id", timeToken % 1000}, {"time_token", timeToken}, {"chat_channel_name", "chpeer0001"},
               {"nick_name", "Peer"},    {"avatar", "a"},           {"m_type", "text"},
               {"text", "pinned"},       {"top_user_id", 7}};
    // Extras are written last and win over the defaults: an extra m_type of "file" replaces "text"
    // while the text stays "pinned".
    for (auto it = extra.begin(); it != extra.end(); ++it) {
        entry[it.key()] = it.value();
    }
    return entry;
}

// The total is passed apart from the list, so a page can announce more pins than it carries and a
// caller can append its own entries.
inline Json pinPage(const std::vector<qint64>& timeTokens, qint64 total) {
    Json list = Json::array();
    for (qint64 token : timeTokens) {
        list.push_back(pinEntry(token));
    }
    return Json{{"pageNum", 0}, {"pageSize", 100}, {"total", total}, {"list", list}};
}

class MessageWorkTest : public ChatActionsTest {
protected:
    void SetUp() override {
        ChatActionsTest::SetUp();
        friends.base = &contacts;
        // The parts are copied after the inherited set-up and put back with just the contact store
        // exchanged, so the other parts stay as they were.
        app::MessagingParts parts = app::messagingParts();
        parts.contacts = &friends;
        app::installMessagingParts(std::move(parts));
    }

    void TearDown() override {
        // The pin list controller sits in the process-wide registry once a test has opened the
        // list, and would outlive the test if it stayed there.
        framework::Registry::instance().remove<app::ChatTopPinMessageController>({}, true);
        ChatActionsTest::TearDown();
    }

    void addFriend(qint64 userId, const QString& nickName, const QString& remark = {}) {
        app::FriendList contact;
        contact.userId = userId;
        contact.nickName = nickName;
        contact.friendRemark = remark;
        contact.userUUid = QStringLiteral("uuid-%1").arg(userId);
        friends.byUserId[userId] = contact;
    }

    // A message of another member, listed in the conversation.
    ChatMessagePtr othersMessage(const MessageBodyPtr& where, Json map, const QString& uuid = QStringLiteral("peer-uuid")) {
        map["uuid"] = uuid.toStdString();
        app::ChatMessage::Options options;
        options.isRead = true;
        // The growing offset keeps two messages apart even if newLocalTimeToken gave the same
        // value twice: the first adds 1001, the second 1002.
        auto made = std::make_shared<ChatMessage>(app::newLocalTimeToken() + (++m_others), std::make_shared<Json>(map),
                                                  QString(), QStringLiteral("Peer"),
                                                  static_cast<int>(SendType::sendSuccess), options);
        testing_support::await(app::MessageModelExt::insertMessage(where, made));
        settle();
        return made;
    }

    // Opens the conversation with its pins from the fake.
    void openWithPins(const MessageBodyPtr& conversation, const std::vector<qint64>& timeTokens,
                      QMap<QString, QString> parameters = {}) {
        // The answer has to be in place before the conversation opens, and the reset drops pins
        // held from an earlier opening, so what heldPins returns afterwards comes from this page.
        server.on(kTopListPath, ApiAnswer::success(pinPage(timeTokens, static_cast<qint64>(timeTokens.size()))));
        conversation->topMessages.reset();
        controller->openConversation(conversation, parameters);
        drain();
    }

    std::vector<qint64> heldPins() const {
        std::vector<qint64> tokens;
        const app::TopMessagesModel model = ChatTopController::model(*controller);
        // A model without a list counts as no pins, and an entry without a token shows up as 0
        // instead of being skipped.
        for (const app::TopMessage& entry : model.list.value_or(std::vector<app::TopMessage>())) {
            tokens.push_back(entry.timeToken.value_or(0));
        }
        return tokens;
    }

    void run(QCoro::Task<> task) { testing_support::await(std::move(task)); }

    Friends friends;
    int m_others = 1000;
};

} // namespace message_work_test
