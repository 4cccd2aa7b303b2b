// Mention messages written by the send path's encoder and read back as display text, with the names of the
// contact store and with those of the contacts page.
#include "app/contacts/contact_mentions.h"
#include "app/contacts/contacts_new_controller.h"
#include "app/conversation/chat_new_controller.h"
#include "app/core/file_utils.h"
#include "app/messaging/contact_manage_service.h"
#include "app/messaging/messaging_parts.h"
#include "app/service/http/repository_impl.h"
#include "app/ui_kit/mention_text.h"
#include "framework/registry.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using app::AtMention;
using app::ChatMessage;
using app::FriendList;

// Keeps a missing remark apart from an empty one, because the two lead to different names on
// display.
app::FriendList contact(qint64 userId, const char* nickName, std::optional<QString> remark) {
    FriendList f;
    f.userId = userId;
    f.nickName = QString::fromUtf8(nickName);
    f.friendRemark = std::move(remark);
    return f;
}

// Packs text and list under the keys the readers look up, so the encoder's output can be read back
// without sending anything.
app::ChatMessagePtr messageOf(const QString& text, const QString& userList) {
    app::MessageMap map = app::MessageMap::object();
    map["mType"] = "@";
    map["text"] = text.toStdString();
    map["userList"] = userList.toStdString();
    return std::make_shared<ChatMessage>(1, std::make_shared<app::MessageMap>(std::move(map)), QString(),
                                         QString(), 1);
}

// One case followed through both directions: input and mentions go into the encoder, wireText is
// what it must write, and shown is what a reader must make of it.
struct RoundTrip {
    const char* name;
    QString input;
    std::vector<AtMention> mentions;
    QString wireText;
    QString shown;
};

// 501 is a friend with a remark, 502 one whose remark is empty, 503 one without a remark; 9 is nobody's.
std::vector<RoundTrip> cases() {
    // The end lies behind the name and its "@": a start of 3 with "Bob" gives 3..7.
    const auto at = [](int start, const char* id, const char* name) {
        const QString text = QString::fromUtf8(name);
        return AtMention{start, start + static_cast<int>(text.size()) + 1, QString::fromLatin1(id), text};
    };
    // A marker takes the place of a run of mentions inside the text, while a run at the very start
    // leaves none, so "@Cid x" becomes " x". Reading adds one blank after the run, which is why
    // "abc@Bob " comes back with two.
    return {
        {"one mention after three characters",
         QStringLiteral("abc@Bob "),
         {at(3, "9", "Bob")},
         QStringLiteral("abc~` "),
         QStringLiteral("abc@Bob  ")},
        {"two adjacent mentions share an index",
         QStringLiteral("@Ann@Bob hi"),
         {at(0, "9", "Ann"), at(4, "9", "Bob")},
         QStringLiteral(" hi"),
         QStringLiteral("@Ann@Bob  hi")},
        {"a friend's remark wins over the carried name",
         QStringLiteral("hi @Ann"),
         {at(3, "501", "Ann")},
         QStringLiteral("hi ~`"),
         QStringLiteral("hi @Annie ")},
        {"an empty remark counts as present",
         QStringLiteral("@Cid x"),
         {at(0, "502", "Cid")},
         QStringLiteral(" x"),
         QStringLiteral("@  x")},
        {"a friend without a remark shows his nickname",
         QStringLiteral("@Dee"),
         {at(0, "503", "Dot")},
         QString(),
         QStringLiteral("@Dee ")},
        {"a member who is no friend shows the carried name",
         QStringLiteral("x @Eve y"),
         {at(2, "77", "Eve")},
         QStringLiteral("x ~` y"),
         QStringLiteral("x @Eve  y")},
    };
}

// Both tests use this list, so the store and the page have to give the same names.
const QList<FriendList> kFriends{contact(501, "Ann", QStringLiteral("Annie")), contact(502, "Cid", QString()),
                                 contact(503, "Dee", std::nullopt)};

using Reader = std::function<QString(const ChatMessage&)>;

// Takes the reader as a parameter, so both ways of finding names pass through the same cases.
void expectRoundTrips(const Reader& read) {
    for (const RoundTrip& c : cases()) {
        SCOPED_TRACE(c.name);
        // The reader gets what the encoder really wrote and not the expected text, so the two are
        // tested against each other.
        const app::MentionText written = app::encodeMentionText(c.input, c.mentions);
        EXPECT_EQ(written.text, c.wireText);
        EXPECT_EQ(read(*messageOf(written.text, written.userList)), c.shown);
    }
    // A piece of the list that is no JSON object is left out; the rest still shows.
    QStringList logged;
    // Collects the log lines in a local list. The store has to be replaced again before this
    // function returns, because the callback refers to that list.
    app::FileUtils::setStore({[&](const QString& text) { logged << text; }, [] {}});
    const QString shown = read(*messageOf(
        QStringLiteral("a~`b"), QStringLiteral(R"({"index":"1","userId":"9","name":"Bob"}~{broken)")));
    app::FileUtils::setStore({});
    EXPECT_EQ(shown, QStringLiteral("a@Bob b"));
    // The broken piece is reported once, and the intact one before it is not.
    EXPECT_EQ(logged.size(), 1);
}

TEST(MentionDisplay, TheContactStoreNamesTheFriendsByTheirNumericId) {
    app::ContactManageSevice& store = app::ContactManageSevice::instance();
    for (const FriendList& f : kFriends) {
        // The numeric id is the key, and contact() sets it for each entry.
        store.friends.add(*f.userId, f);
    }
    // A copy of the installed parts is kept, so that only the contacts are swapped and everything
    // is put back afterwards.
    app::MessagingParts saved = app::messagingParts();
    app::MessagingParts parts = saved;
    parts.contacts = &store;
    app::installMessagingParts(parts);
    expectRoundTrips([](const ChatMessage& message) { return app::buildMessageAtString(message); });
    app::installMessagingParts(saved);
    // The store is a single shared instance, and friends left in it would change the names in
    // later tests.
    store.friends.clear();
}

TEST(MentionDisplay, TheContactsPageIsMadeWhenMissingAndNamesTheFriendsByTextId) {
    framework::Registry& registry = framework::Registry::instance();
    app::RepositoryImpl::registerInstance(registry);
    // Removes a page an earlier test may have left, since the point is that reading creates one.
    registry.remove<app::ContactsNewController>({}, true);
    EXPECT_EQ(app::buildMessageAtStringFromContactsPage(*messageOf(
                  QStringLiteral("hi ~`"), QStringLiteral(R"({"index":"1","userId":"501","name":"Ann"})"))),
              QStringLiteral("hi @Ann "))
        << "no friends listed yet: the carried name";
    auto* page = registry.tryFind<app::ContactsNewController>();
    ASSERT_NE(page, nullptr) << "made and registered";
    // With the friends listed, the same mention of 501 now reads "@Annie" instead of the carried
    // "@Ann".
    page->friendsList.assign(kFriends);
    expectRoundTrips(
        [](const ChatMessage& message) { return app::buildMessageAtStringFromContactsPage(message); });
    registry.remove<app::ContactsNewController>({}, true);
}

} // namespace
