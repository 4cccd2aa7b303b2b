// The friend picker's forward mode over the open chat's send operations: each kind of message to every
// ticked friend, the leave-a-message text after it, and a report that names the friends who got nothing.
#include "forward_fixture.h"

#include "app/contacts/friends_list_controller.h"
#include "app/core/translation_service.h"
#include "framework/translations.h"

namespace {

using namespace forwarding_test;
using app::FriendList;
using app::FriendsListController;

// Puts a picker into the registry for each case and answers its confirmation event directly, so no
// dialog has to be shown.
class PickerForwardTest : public ForwardTest {
protected:
    // The picker was built on the fixture's repository, so it goes before the base teardown.
    void TearDown() override {
        framework::Registry::instance().remove<FriendsListController>({}, true);
        ForwardTest::TearDown();
    }

    // Uuid and nickname follow from the id: 11 gives "uuid-11" and "Friend 11". The uuid is what
    // picker() ticks by, so ids must differ within one list.
    static FriendList friendOn(qint64 id, const QString& channel) {
        FriendList contact;
        contact.userId = id;
        contact.userUUid = QStringLiteral("uuid-%1").arg(id);
        contact.nickName = QStringLiteral("Friend %1").arg(id);
        contact.chatChannelName = channel;
        return contact;
    }

    // The picker in forward mode with the friends ticked in order.
    FriendsListController& picker(const QList<FriendList>& ticked) {
        FriendsListController::Options options;
        options.store = &app::MessageManagementService::instance();
        // The registry takes ownership. The reference is good until the picker is removed, which
        // the looping tests do before they build the next one.
        auto& made = framework::Registry::instance().put(std::make_unique<FriendsListController>(*repository, options));
        // Set before the ticks, so that they are made in forward mode.
        made.jumpType.setValue(app::JumpType::messageTranspond);
        made.allList.assign(ticked);
        // The contact store knows the friends, but not one of a conversation nobody has.
        for (const FriendList& contact : ticked) {
            if (contact.chatChannelName != QStringLiteral("chnowhere")) {
                app::MessageManagementService::instance().contacts().friends.add(*contact.userId, contact);
            }
        }
        // Ticks in list order; the case with an unknown conversation in first place relies on it.
        for (const FriendList& contact : ticked) {
            made.addCheckItem(contact.userUUid.value_or(QString()));
        }
        return made;
    }

    // Sends through the page's confirmation with the leave-a-message text; answers the done text.
    QString forward(FriendsListController& controller, ChatMessagePtr message, const QString& words) {
        // sendMultiMsg hands a confirmation event to its last callback. Calling that event's
        // send() with the words starts the sends, and the other callback later delivers the done
        // text into this variable.
        QString report;
        std::optional<app::ShowTranspondWidgetEvent> shown;
        controller.sendMultiMsg(QStringLiteral("peer-uuid"), {}, message,
                                [&report](const QString& text) { report = text; },
                                [&shown](app::ShowTranspondWidgetEvent event) { shown = std::move(event); });
        // A fatal assertion needs a function that returns void, so this one only records the
        // failure and the explicit return below does the stopping.
        EXPECT_TRUE(shown.has_value());
        if (!shown) {
            return {};
        }
        EXPECT_EQ(shown->conversation, peer) << "the result is the source conversation";
        shown->send(words);
        EXPECT_TRUE(waitUntil([&] { return !report.isEmpty(); }));
        return report;
    }
};

// Each case expects two new messages per friend: the forwarded one, then the words.
TEST_F(PickerForwardTest, EachKindReachesEveryFriendFollowedByTheLeaveMessage) {
    struct Case {
        const char* kind;
        Json map;
        // Null where the send itself decides the kind; the test then compares the text instead.
        const char* publishedKind;
    };
    const Case cases[] = {
        {"text", Json{{"mType", "text"}, {"text", "hello"}}, "text"},
        // A link goes through the send button's road, which decides its kind.
        {"link", Json{{"mType", "link"}, {"text", "https://example.org/a"}}, nullptr},
        {"card", Json{{"mType", "card"}, {"fName", "Zoe"}, {"cardAvatar", "https://pics/z.png"}, {"id", 55}}, "card"},
        // Uploaded already: the addresses go on as they are.
        {"image", Json{{"mType", "image"}, {"path", "https://files.example/p.png"}, {"fileName", "p.png"}}, "image"},
        {"file", Json{{"mType", "file"}, {"path", "https://files.example/r.pdf"}, {"fileName", "r.pdf"}, {"size", 2048}},
         "file"},
        {"video", Json{{"mType", "video"}, {"path", "https://files.example/v.mp4"}, {"fileName", "v.mp4"}, {"size", 4096},
                       {"timeLength", 12}},
         "video"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        // The channels keep what earlier cases published, so these counts mark where the current
        // case begins.
        const std::size_t before[] = {publishedOn(kPeerChannel).size(), publishedOn(kSecondChannel).size()};
        FriendsListController& controller =
            picker({friendOn(11, kPeerChannel), friendOn(12, kSecondChannel)});
        EXPECT_EQ(forward(controller, source(c.map), QStringLiteral("see this")), app::text("sent"));
        int index = 0;
        // The channels must be listed in the same order as in before[], since index walks both
        // together.
        for (const QString& channel : {kPeerChannel, kSecondChannel}) {
            std::vector<Json> maps = sentOn(channel, before[index++] + 2);
            ASSERT_GE(maps.size(), 2u) << channel.toStdString();
            // Keeps the last two messages, so maps[0] is the forwarded one and maps[1] the words,
            // whatever came earlier.
            maps.erase(maps.begin(), maps.end() - 2);
            if (c.publishedKind) {
                EXPECT_EQ(maps[0].value("mType", std::string()), c.publishedKind);
            } else {
                EXPECT_EQ(maps[0].value("text", std::string()), "https://example.org/a");
            }
            EXPECT_EQ(maps[1].value("text", std::string()), "see this");
            // Compared as std::string, since two character pointers would compare by address.
            if (std::string(c.kind) == "card") {
                EXPECT_EQ(maps[0].value("fName", std::string()), "Zoe");
            }
            if (c.map.contains("path")) {
                EXPECT_EQ(maps[0].value("path", std::string()), c.map["path"].get<std::string>());
            }
        }
        // The controller reference is dead from here on; the next case builds a new picker.
        framework::Registry::instance().remove<FriendsListController>({}, true);
    }
}

// The count covers friends who got nothing, whatever the reason. The voice message reaches neither
// of two friends, so 2 are missed. The unknown conversation costs one of two, and the local path
// fails for the only friend.
TEST_F(PickerForwardTest, FriendsWhoCannotBeServedAreCountedAndTheOthersStillGetIt) {
    struct Case {
        const char* what;
        Json map;
        QList<FriendList> friends;
        int missed;
    };
    const Case cases[] = {
        {"a voice message", Json{{"mType", "voice"}, {"path", "https://files/v.aac"}},
         {friendOn(11, kPeerChannel), friendOn(12, kSecondChannel)}, 2},
        {"an unknown conversation first", Json{{"mType", "text"}, {"text", "hi"}},
         {friendOn(13, QStringLiteral("chnowhere")), friendOn(11, kPeerChannel)}, 1},
        {"a peer's local path", Json{{"mType", "file"}, {"path", "/etc/passwd"}, {"fileName", "passwd"}, {"size", 9}},
         {friendOn(11, kPeerChannel)}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::size_t before = publishedOn(kPeerChannel).size();
        FriendsListController& controller = picker(c.friends);
        // The expected report is built from the same translation key with the count filled in, so
        // the test holds in any language.
        EXPECT_EQ(forward(controller, source(c.map), QString()),
                  framework::translateParams(QStringLiteral("forward_not_sent"),
                                             {{QStringLiteral("count"), QString::number(c.missed)}}));
        if (std::string(c.what) == "an unknown conversation first") {
            EXPECT_EQ(textsOn(kPeerChannel, before + 1).back(), "hi") << "the next friend is served";
        } else {
            // Nothing should arrive, so there is nothing to wait for. Moving the scheduler 500 ms
            // ahead gives a delayed send its chance before the counts are compared.
            scheduler.advance(std::chrono::milliseconds(500));
            EXPECT_EQ(publishedOn(kPeerChannel).size(), before);
        }
        framework::Registry::instance().remove<FriendsListController>({}, true);
    }
}

// Without a tick the confirmation event never comes, and a toast asks for a friend instead.
TEST_F(PickerForwardTest, NothingTickedAsksForAFriend) {
    FriendsListController& controller = picker({});
    bool shown = false;
    // The done callback is left empty because no send is expected to get that far.
    controller.sendMultiMsg(QStringLiteral("peer-uuid"), {}, text("hi"), {},
                            [&shown](app::ShowTranspondWidgetEvent) { shown = true; });
    EXPECT_FALSE(shown);
    EXPECT_EQ(toasts.last(), app::text("please_select_friend_send"));
}

} // namespace
