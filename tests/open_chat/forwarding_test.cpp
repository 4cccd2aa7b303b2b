#include "open_chat_fixture.h"

#include "app/conversation/transpond_controller.h"
#include "app/messaging/message_management_service.h"

namespace {

using namespace open_chat_test;

class ForwardingTest : public OpenChatTest {
protected:
    static ChatMessagePtr source(Json map) {
        map["uuid"] = "u9";
        return std::make_shared<ChatMessage>(17000000000000001, std::make_shared<Json>(std::move(map)),
                                             QString(), QStringLiteral("Zed"), 0);
    }
};

TEST_F(ForwardingTest, WhatAForwardKeepsAndWhatItTakesAnew) {
    struct Case {
        const char* name;
        bool showSender;
        Json source;
        Json wire; // null: nothing is forwarded
    };
    const Json noReply = nullptr;
    const std::vector<Case> cases = {
        {"a reply to a text", true,
         Json{{"mType", "reply"},
              {"replyType", "text"},
              {"replyTimeToken", "17000000000000000"},
              {"text", "yes"}},
         Json{{"mType", "text"}, {"text", "yes"}, {"isEdit", 2}, {"replyType", "u9~Zed"}}},
        {"a mention text", false,
         Json{{"mType", "@"},
              {"text", "ask ~` now"},
              {"userList", R"({"index":"1","userId":"501","name":"Ann"})"}},
         Json{{"mType", "text"}, {"text", "ask @Ann  now"}, {"isEdit", 2}}},
        {"a picture", false,
         Json{{"mType", "image"},
              {"path", "https://cdn.example/small.jpg"},
              {"text",
               R"({"originUrl":"https://cdn.example/full.jpg","smallUrl":"https://cdn.example/s.jpg"})"},
              {"fileName", "a.jpg"},
              {"descriptionText", "view"}},
         Json{{"mType", "image"},
              {"path", "https://cdn.example/full.jpg"},
              {"isEdit", 2},
              {"descriptionText", "view"}}},
        {"a file", true,
         Json{{"mType", "file"}, {"path", "https://cdn.example/r.pdf"}, {"fileName", "r.pdf"}},
         Json{{"mType", "file"},
              {"path", "https://cdn.example/r.pdf"},
              {"isEdit", 2},
              {"size", 0},
              {"fileName", "r.pdf"},
              {"text", ""},
              {"replyType", "u9~Zed"}}},
        {"a forward kept from its first sender", true,
         Json{{"mType", "text"}, {"text", "again"}, {"isEdit", 2}, {"replyType", "u1~First"}},
         Json{{"mType", "text"}, {"text", "again"}, {"isEdit", 2}, {"replyType", "u1~First"}}},
        {"the mark off leaves the key out", false, Json{{"mType", "text"}, {"text", "plain"}},
         Json{{"mType", "text"}, {"text", "plain"}, {"isEdit", 2}}},
        {"a voice note", true, Json{{"mType", "voice"}, {"path", "https://cdn.example/v.aac"}}, noReply},
        {"a burn-after-reading text", true,
         Json{{"mType", "burning"}, {"replyType", "text"}, {"text", "gone"}}, noReply},
    };
    std::size_t count = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        app::UserData::instance().setTransmitMessageShowFrom(c.showSender);
        app::transmitTextToPubnub(*controller, peer, source(c.source));
        if (c.wire.is_null()) {
            drain();
            EXPECT_EQ(realtimeServer->published(kPeerChannel).size(), count) << "not forwarded";
            continue;
        }
        const std::vector<Json> sent = published(kPeerChannel, ++count);
        ASSERT_EQ(sent.size(), count);
        Json wire = Json::object();
        for (auto it = sent.back().begin(); it != sent.back().end(); ++it) {
            if (it.key() != "sendTimeToken" && it.key() != "messageId" && it.key() != "channel" &&
                it.key() != "avatar" && it.key() != "nickName" && it.key() != "uuid" &&
                it.key() != "device") {
                wire[it.key()] = it.value();
            }
        }
        EXPECT_EQ(wire, c.wire) << wire.dump();
        EXPECT_EQ(sent.back()["uuid"], kOwnUuid.toStdString()) << "a new message of the user's";
    }
}

TEST_F(ForwardingTest, ForwardedMediaCarryTheGroupPushTexts) {
    app::transmitVideoToPubnub(*controller, group, QStringLiteral("v.mp4"), 12,
                               QStringLiteral("https://cdn.example/v.mp4"),
                               QStringLiteral("https://cdn.example/v.jpg"), QString(), QString(), QString());
    const ChatMessagePtr listed = newestOwn(group);
    ASSERT_NE(listed, nullptr);
    EXPECT_EQ(listed->pushTitle, QStringLiteral("Team"));
    EXPECT_EQ(listed->pushBody, QStringLiteral("Mia:[Video]"));
    published(kGroupChannel, 1);
}

TEST_F(ForwardingTest, TheForwardScreenTakesAtMostNineTargets) {
    QList<MessageBodyPtr> offered;
    std::vector<MessageBodyPtr>& listed = app::MessageManagementService::instance().messageBodyList;
    for (int i = 0; i < 10; ++i) {
        offered.append(conversation(QStringLiteral("chpeer10%1").arg(i)));
        listed.push_back(offered.last());
    }
    app::TranspondController screen;
    screen.start();
    EXPECT_TRUE(screen.isSingleSelect.value());
    for (int i = 0; i < 9; ++i) {
        screen.addCheckValue(offered.at(i)->sendChannel, true);
    }
    screen.addCheckValue(offered.at(9)->sendChannel, true);
    EXPECT_EQ(toasts, QStringList{QStringLiteral("Up to 9 chats can be chosen")});
    EXPECT_EQ(screen.selectedTargets.size(), 9);
    screen.addCheckValue(offered.at(0)->sendChannel, false);
    screen.addCheckValue(offered.at(9)->sendChannel, true);
    EXPECT_EQ(screen.selectedTargets.value().last()->sendChannel, offered.at(9)->sendChannel)
        << "in tick order";
    EXPECT_FALSE(screen.checkStatus.get(offered.at(0)->sendChannel, true));
    listed.clear();
}

} // namespace
