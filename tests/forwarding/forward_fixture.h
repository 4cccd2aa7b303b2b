#pragma once

#include "app/conversation/transpond_controller.h"
#include "app/messaging/chat_pane_link.h"
#include "app/messaging/message_management_service.h"
#include "tests/open_chat/open_chat_fixture.h"

#include <algorithm>

namespace forwarding_test {

using namespace open_chat_test;

inline const QString kSecondChannel = QStringLiteral("chpeer0002");
inline const QString kFriendChannel = QStringLiteral("chpeer0077");

// The chat pane as the forward screens reach it: each opening is recorded and shown in the open chat.
struct RecordingPane final : app::ChatPaneLink {
    ChatNewController* chat = nullptr;
    std::vector<std::pair<QString, QMap<QString, QString>>> opened;
    void updateChat(const MessageBodyPtr& conversation, const QMap<QString, QString>& arguments) override {
        opened.emplace_back(conversation->sendChannel, arguments);
        if (chat) {
            chat->openConversation(conversation, arguments);
        }
    }
};

// The open chat registered as the one the forwards go through, over the real send path; the messaging
// core offers three conversations: a friend, a group and a second friend.
class ForwardTest : public OpenChatTest {
protected:
    void SetUp() override {
        OpenChatTest::SetUp();
        second = conversation(kSecondChannel);
        second->nickName = QStringLiteral("Bo");
        peer->nickName = QStringLiteral("Ann");
        peer->uuid = QStringLiteral("peer-uuid");
        chat = &framework::Registry::instance().put(std::move(controller));
        app::MessageManagementService::instance().messageBodyList = {peer, group, second};
        pane.chat = chat;
        app::setChatPane(&pane);
    }

    void TearDown() override {
        app::setChatPane(nullptr);
        framework::Registry::instance().remove<app::PcForwardController>({}, true);
        framework::Registry::instance().remove<app::TranspondController>({}, true);
        app::MessageManagementService::instance().messageBodyList.clear();
        app::ContactManageSevice::instance().friends.clear();
        settle();
        framework::Registry::instance().remove<ChatNewController>({}, true);
        OpenChatTest::TearDown();
    }

    // A stored message of someone else's to forward.
    static ChatMessagePtr source(Json map, qint64 timeToken = 17000000000000001) {
        map["uuid"] = "u9";
        return std::make_shared<ChatMessage>(timeToken, std::make_shared<Json>(std::move(map)), QString(),
                                             QStringLiteral("Zed"), 0);
    }
    static ChatMessagePtr text(const char* words, qint64 timeToken = 17000000000000001) {
        return source(Json{{"mType", "text"}, {"text", words}}, timeToken);
    }

    // The maps published on a channel once count arrived, in the order of their own time tokens (taken
    // when each send started; the publishes themselves may overtake each other on the wire).
    std::vector<Json> sentOn(const QString& channel, std::size_t count) {
        std::vector<Json> maps = published(channel, count);
        const auto token = [](const Json& map) -> qint64 {
            const auto found = map.find("sendTimeToken");
            if (found == map.end()) {
                return 0;
            }
            return found->is_string() ? std::stoll(found->get<std::string>()) : found->get<qint64>();
        };
        std::stable_sort(maps.begin(), maps.end(),
                         [&](const Json& a, const Json& b) { return token(a) < token(b); });
        return maps;
    }
    std::vector<std::string> textsOn(const QString& channel, std::size_t count) {
        std::vector<std::string> texts;
        for (const Json& map : sentOn(channel, count)) {
            texts.push_back(map.value("text", std::string()));
        }
        return texts;
    }

    app::PcForwardController& forwardDialog() {
        return framework::Registry::instance().put(std::make_unique<app::PcForwardController>());
    }
    app::TranspondController& forwardPage() {
        return framework::Registry::instance().put(std::make_unique<app::TranspondController>());
    }

    ChatNewController* chat = nullptr;
    MessageBodyPtr second;
    RecordingPane pane;
};

} // namespace forwarding_test
