// The desktop conversation list after a conversation was opened from it: its row keeps the preview and the
// time of the newest message, the unread line of the opening stands above the first unread message, and
// the opening reads what it shows, so the badge goes.
#include "views_fixture.h"

#include "app/chat_screen/chat_new_view.h"
#include "app/chat_screen/pc_main_chat_page.h"
#include "app/conversation/chat_new_controller.h"
#include "app/conversation/chat_side_controllers.h"
#include "app/conversation/useful_expressions.h"
#include "app/messaging/history_merge.h"
#include "app/messaging/message_model_ext.h"
#include "app/ui_kit/time_labels.h"

namespace views_test {
namespace {

using app::BuildMessageWidget;

// The one conversation of these tests. SetUp stores it under this key, and the answered history
// belongs to it.
const QString kGraceChannel = QStringLiteral("chgrace0001");
// Time tokens count steps of 100 nanoseconds: one second is 10,000,000 of them, so one minute is
// 600,000,000.
constexpr qint64 kMinute = qint64(60) * 10000000;
const qint64 kFirst = app::localToTimeToken(QDateTime(QDate(2024, 3, 8), QTime(9, 0)));

// The conversation as the server keeps it: received texts (the last three unread), then the user's answer,
// the newest message of all, which the server names as the conversation's last.
struct Seeded {
    // Ascending through the table, one minute apart, so the last entry is the newest message.
    qint64 timeToken;
    const char* text;
    bool own;
    // Goes into the local message as isRead and into the server page as is_read, where 2 means
    // read and 1 unread.
    bool read;
};
// Oldest first. The unread entries must stand together right before the final answer, because the
// test finds the first of them by counting back from the end.
const Seeded kHistory[] = {
    {kFirst, "Did you see the new loom cards?", false, true},
    {kFirst + kMinute, "They came this morning.", false, true},
    {kFirst + 2 * kMinute, "Here they are: twelve of them.", false, false},
    {kFirst + 3 * kMinute, "One is bent.", false, false},
    {kFirst + 4 * kMinute, "The picture shows it.", false, false},
    {kFirst + 5 * kMinute, "That picture is the front card.", true, true},
};
// Must equal the number of entries above with read set to false. It feeds both the badge and the
// index of the first unread message.
constexpr int kUnread = 3;

class OpenedPreviewTest : public ViewsTest {
protected:
    void SetUp() override {
        ViewsTest::SetUp();
        // The installed parts are taken over and only the history is replaced, so whatever else
        // was installed stays in use.
        app::MessagingParts parts = app::messagingParts();
        parts.history = &merge;
        app::installMessagingParts(std::move(parts));

        grace = MessageBody::create(0, kGraceChannel, QString(), QStringLiteral("grace-uuid"));
        grace->nickName = QStringLiteral("Grace Hopper");
        Json page = Json::array();
        // Each entry goes to two places, the local conversation and the server's page, with the
        // same time token in both, so the opening has to merge messages it already holds.
        for (const Seeded& seeded : kHistory) {
            Json map{{"mType", "text"},
                     {"text", seeded.text},
                     {"uuid", seeded.own ? kOwnUuid.toStdString() : "grace-uuid"}};
            app::ChatMessage::Options options;
            options.position = seeded.own;
            options.isRead = seeded.read;
            // Each insert is awaited before the next one starts, which keeps the messages going in
            // oldest first.
            testing_support::await(app::MessageModelExt::insertMessage(
                grace, std::make_shared<ChatMessage>(seeded.timeToken, std::make_shared<Json>(map), QString(),
                                                     QString(), int(SendType::sendSuccess), options)));
            page.push_back(Json{{"time_token", std::to_string(seeded.timeToken)},
                                {"m_type", "text"},
                                {"text", seeded.text},
                                {"uuid", map["uuid"]},
                                {"nick_name", seeded.own ? "Me" : "Grace Hopper"},
                                {"is_read", seeded.read ? 2 : 1},
                                {"status", 1}});
        }
        // The page was filled oldest first, but the server answers newest first.
        std::reverse(page.begin(), page.end());
        server.on(QStringLiteral("manage/chatfile/get/history/message/list/by/time"),
                  ApiAnswer::success(Json{{"list", page}}));
        grace->unReadNumber.setValue(kUnread);
        grace->lastSendMsgTime = kHistory[std::size(kHistory) - 1].timeToken;
        // The list and the store share this one object, so what the opening changes in the
        // conversation can be read from grace.
        conversations->messageBodyList.push_back(grace);
        store.conversations[kGraceChannel] = grace;
        settle();

        window->resize(1100, 772);
        // Comes last, so that the page finds the conversation and the server's answer already in
        // place.
        page_ = show(new app::PcMainChatPage);
    }

    void TearDown() override {
        // Deletes the page too, since the window's layout made it a child. This comes before the
        // controllers are removed, so no widget outlives a controller it uses.
        window.reset();
        deliverEvents();
        framework::Registry& registry = framework::Registry::instance();
        registry.remove<app::ChatNewController>({}, true);
        registry.remove<app::ChatInputController>({}, true);
        registry.remove<app::ChatUsefulExpressionsController>({}, true);
        registry.remove<app::PcMainChatController>({}, true);
        settle();
        ViewsTest::TearDown();
    }

    // Works only while the page lives, and only if its list widget is a MessagePcView, because the
    // cast result is dereferenced at once.
    BuildMessageWidget& list() const {
        return *qobject_cast<app::MessagePcView*>(page_->conversationList())->conversations();
    }

    // Lets the opening run: its first read 50 ms later, the page from the server and its merge.
    void letTheOpeningRun() {
        // Ten steps of 50 ms make 500 ms on the manual clock. Small steps with settling between
        // them let work started by one step set a timer that a later step fires.
        for (int step = 0; step < 10; ++step) {
            timers.advance(50);
            settle();
            deliverEvents();
        }
    }

    // Installed by address in SetUp, so it has to live as long as the parts are in use.
    app::HistoryMerge merge;
    MessageBodyPtr grace;
    // Owned by the window and gone once TearDown resets it.
    app::PcMainChatPage* page_ = nullptr;
};

TEST_F(OpenedPreviewTest, TheRowKeepsTheNewestMessageAndItsTimeAndLosesTheBadge) {
    const Seeded& newest = kHistory[std::size(kHistory) - 1];
    ASSERT_EQ(list().model()->rowCount(), 1);
    const app::ConversationRowFacts before = app::conversationRowFacts(*grace, QString());
    EXPECT_EQ(before.text, QString::fromUtf8(newest.text));
    EXPECT_EQ(before.badge, QString::number(kUnread));

    timers.advance(400);
    ASSERT_TRUE(list().tapRow(0));
    letTheOpeningRun();
    // The fixture puts no such controller in the registry, so finding one shows that the tap
    // opened the chat.
    auto* chat = framework::Registry::instance().tryFind<app::ChatNewController>();
    ASSERT_NE(chat, nullptr);
    ASSERT_EQ(chat->messageBody, grace);
    ASSERT_TRUE(grace->unReadLineTimeToken) << "the opening placed its unread line";

    // The line stands right above the first unread message, under the newest messages.
    const qint64 firstUnread = kHistory[std::size(kHistory) - 1 - kUnread].timeToken;
    // Indexes grow towards older messages. The first unread message is entry 6 - 1 - 3 = 2 of the
    // table; with the newest at 0 it has index 3, so the line is expected at index 4, on its older
    // side.
    EXPECT_EQ(app::MessageModelExt::indexByTimeToken(*grace, *grace->unReadLineTimeToken),
              app::MessageModelExt::indexByTimeToken(*grace, firstUnread) + 1);

    const app::ConversationRowFacts after = app::conversationRowFacts(*grace, kGraceChannel);
    EXPECT_EQ(after.text, QString::fromUtf8(newest.text));
    // The expected label comes from the same helper, so the check does not depend on the day the
    // test runs.
    EXPECT_EQ(after.time, app::getMessageTimeStamp(newest.timeToken));
    EXPECT_EQ(grace->updateTime(), newest.timeToken);
    // A read conversation has an empty badge text, not "0".
    EXPECT_EQ(after.badge, QString()) << "the opening read the messages it shows";
    EXPECT_EQ(grace->unReadNumber.value(), 0);
    EXPECT_TRUE(grace->unReadChatList.empty());
}

} // namespace
} // namespace views_test
