/*
 * Checks the context menu of a chat message: which entries it offers, when unpinning is refused,
 * where it opens and how it closes, and what copying puts on the clipboard. The entries and the
 * refusal are computed from a MenuFacts value, so those tests fill the facts by hand, and one test
 * reads them from a message and a controller. The placement test sends a request through
 * MessageMenu to the overlay host of a real window. The unpin and shortcut tests build the menu
 * widget directly. Callbacks in the request count what was chosen.
 */
#include "message_work_fixture.h"

#include "app/chat_screen/message_menu.h"
#include "app/ui_kit/overlay_host.h"

#include "platform/hot_keys.h"

#include <QClipboard>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMimeData>
#include <QTest>

namespace {

using namespace message_work_test;
using app::MenuFacts;
using app::MessageMenu;

// Makes a message that is not added to a conversation. The time token is fixed, so a test can pin
// the message by that number. Without the user's own uuid in the map it counts as someone else's.
ChatMessagePtr made(Json map, bool pinned = false) {
    auto message = std::make_shared<ChatMessage>(17000000000000001, std::make_shared<Json>(std::move(map)), QString(),
                                                 QStringLiteral("Peer"), 0);
    message->isTop = pinned;
    return message;
}

QStringList ids(std::initializer_list<const char*> names) {
    QStringList out;
    for (const char* name : names) {
        out << QString::fromLatin1(name);
    }
    return out;
}

class MessageMenuTest : public MessageWorkTest {
protected:
    void SetUp() override {
        MessageWorkTest::SetUp();
        window = std::make_unique<QWidget>();
        window->resize(900, 700);
        window->show();
        host = app::OverlayHost::install(window.get());
    }
    void TearDown() override {
        // The menu's state is shared by the whole process, not held by the fixture. A menu left
        // open would make the next test's request be ignored, so it is hidden while its window
        // still exists.
        MessageMenu::floatController().hide();
        window.reset();
        MessageWorkTest::TearDown();
    }

    // The callbacks capture the fixture, so the request must not be used after the test has ended.
    app::ShowChatMenuDialogEvent request(const ChatMessagePtr& message) {
        app::ShowChatMenuDialogEvent event;
        event.element = window.get();
        event.message = message;
        event.localPosition = QPointF(300, 200);
        event.onUnpin = [this](ChatMessagePtr) { ++unpins; };
        event.onReply = [this](ChatMessagePtr) { ++replies; };
        return event;
    }

    std::unique_ptr<QWidget> window;
    app::OverlayHost* host = nullptr;
    // Set back to 0 by the test that runs several cases; otherwise it would add up.
    int unpins = 0;
    int replies = 0;
};

TEST_F(MessageMenuTest, TheEntriesFollowTheKindAndTheFacts) {
    // Each further set of facts copies own or others and changes one field, so a difference in the
    // expected entries can be traced to that field.
    MenuFacts own;
    own.own = true;
    MenuFacts others;
    MenuFacts selected = own;
    selected.selectedText = QStringLiteral("part");
    MenuFacts listOpen = others;
    listOpen.pinListOpen = true;
    MenuFacts forwarded = own;
    forwarded.forwarded = true;
    MenuFacts onDisk = own;
    onDisk.fileOnDisk = true;
    struct Case {
        const char* name;
        ChatMessagePtr message;
        MenuFacts facts;
        QStringList expected;
    };
    // The order of the ids is compared too. Selected text leaves only copy, and an open pin list
    // takes away reply. A forwarded text and a card both lose message_edit, though only the first
    // carries the forward mark. A pinned message offers cancel_top in place of in_top.
    const std::vector<Case> cases = {
        {"own text", made({{"mType", "text"}, {"text", "t"}}), own,
         ids({"copy", "reply", "in_top", "previous", "message_edit", "message_more_select", "delete"})},
        {"selected text", made({{"mType", "text"}, {"text", "t"}}), selected, ids({"copy"})},
        {"pinned list open", made({{"mType", "text"}, {"text", "t"}}), listOpen,
         ids({"copy", "in_top", "previous", "message_more_select", "delete"})},
        {"own forwarded text", made({{"mType", "text"}, {"isEdit", 2}}), forwarded,
         ids({"copy", "reply", "in_top", "previous", "message_more_select", "delete"})},
        {"own card", made({{"mType", "card"}}), own,
         ids({"copy", "reply", "in_top", "previous", "message_more_select", "delete"})},
        {"others' pinned voice", made({{"mType", "voice"}}, true), others, ids({"reply", "cancel_top", "delete"})},
        {"own burning", made({{"mType", "burning"}}), own, ids({"message_edit", "delete"})},
        {"own file on disk", made({{"mType", "file"}}), onDisk,
         ids({"copy", "reply", "in_top", "previous", "save_file", "show_in_finder", "save_file_to_other", "message_edit",
              "message_more_select", "delete"})},
        {"others' reply with a picture not on disk", made({{"mType", "reply"}, {"replyType", "image"}}), others,
         ids({"reply", "in_top", "previous", "save_file", "save_file_to_other", "message_more_select", "delete"})},
        {"reply with a picture on disk", made({{"mType", "reply"}, {"replyType", "image"}}),
         [] {
             // With the picture on disk the reply offers copy and no save entries. The case above,
             // without the file, offers the save entries and no copy.
             MenuFacts f;
             f.fileOnDisk = true;
             return f;
         }(),
         ids({"copy", "reply", "in_top", "previous", "message_more_select", "delete"})},
        {"others' image", made({{"mType", "image"}}), others,
         ids({"reply", "in_top", "previous", "save_file", "copy_image", "save_file_to_other", "message_more_select",
              "delete"})},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(app::menuActionIds(*c.message, c.facts), c.expected) << c.name;
    }
}

TEST_F(MessageMenuTest, TheFactsReadTheSenderTheForwardMarkThePinAndTheList) {
    // The same time token that made() gives, which is how the pin is found for the message.
    openWithPins(peer, {17000000000000001});
    // The own uuid makes the message the user's, and isEdit 2 marks it as forwarded.
    const ChatMessagePtr message = made({{"mType", "text"}, {"uuid", kOwnUuid.toStdString()}, {"isEdit", 2}});
    MenuFacts facts = app::menuFactsOf(*message, controller.get());
    EXPECT_TRUE(facts.own);
    EXPECT_TRUE(facts.forwarded);
    ASSERT_TRUE(facts.pin);
    // The 0 stands in for an absent id, so a pin without a user fails the check instead of
    // throwing.
    EXPECT_EQ(facts.pin->topUserId.value_or(0), 7);
    EXPECT_FALSE(facts.pinListOpen);
    ChatTopController::gotoPinMessageListPage(*controller);
    // The facts are a snapshot, so they have to be read again after the pin list was opened.
    EXPECT_TRUE(app::menuFactsOf(*message, controller.get()).pinListOpen);
}

TEST_F(MessageMenuTest, AnOrdinaryMemberUnpinsOnlyHisOwnPinsAndTheMenuStaysOpenOtherwise) {
    struct Case {
        std::optional<int> role;
        std::optional<qint64> pinnedBy;
        bool refused;
    };
    // Only role 2 is ever refused. As user 7 it may remove its own pin, but not one by user 8 nor
    // one whose owner is unknown. Roles 1 and 3, and an absent role, may remove the pin of user 8.
    const std::vector<Case> cases = {{2, 7, false}, {2, 8, true}, {2, std::nullopt, true},
                                     {1, 8, false}, {3, 8, false}, {std::nullopt, 8, false}};
    for (const Case& c : cases) {
        MenuFacts facts;
        facts.role = c.role;
        facts.ownUserId = QStringLiteral("7");
        // Without a pinner the facts carry no pin at all, not a pin with an empty user.
        if (c.pinnedBy) {
            app::TopMessage pin;
            pin.topUserId = c.pinnedBy;
            facts.pin = pin;
        }
        EXPECT_EQ(app::unpinRefused(facts), c.refused) << c.role.value_or(0) << " " << c.pinnedBy.value_or(0);
        // The counter and the toasts are cleared for each case, so the checks below see this
        // choice alone.
        unpins = 0;
        toasts.clear();
        const ChatMessagePtr message = made({{"mType", "text"}}, true);
        app::PopMenuWidgetPc menu(message, ids({"reply", "cancel_top"}), facts, std::nullopt, request(message));
        // Index 1 is cancel_top in the two ids passed above.
        menu.choose(1);
        EXPECT_EQ(unpins, c.refused ? 0 : 1);
        // The toast has to appear exactly when the unpin is refused, so a permitted unpin must
        // stay silent.
        EXPECT_EQ(toasts.contains(QStringLiteral("You cannot unpin a message pinned by someone else")), c.refused);
    }
}

TEST_F(MessageMenuTest, OneMenuAtATimeAndAClickOutsideClosesIt) {
    const ChatMessagePtr message = made({{"mType", "text"}, {"text", "t"}});
    MessageMenu::showChatMenuDialogPc(request(message));
    ASSERT_TRUE(MessageMenu::menuShowing());
    ASSERT_EQ(host->overlayCount(), 1);
    // Fetched before the second request, which must leave this same menu as the only overlay.
    QWidget* menu = host->topContent();
    ASSERT_NE(menu, nullptr);
    // Others' messages extend to the right of the press, 6 px below it.
    EXPECT_EQ(menu->geometry().topLeft(), QPoint(300, 206));

    MessageMenu::showChatMenuDialogPc(request(message));
    EXPECT_EQ(host->overlayCount(), 1) << "a second request is ignored";

    QWidget* layer = menu->parentWidget();
    // The point (5, 5) lies outside the menu, whose corner is at (300, 206), so the layer around
    // it gets the click.
    QTest::mouseClick(layer, Qt::LeftButton, {}, QPoint(5, 5));
    QCoreApplication::processEvents();
    EXPECT_FALSE(MessageMenu::menuShowing());
    EXPECT_EQ(host->overlayCount(), 0);

    const ChatMessagePtr own = made({{"mType", "text"}, {"text", "t"}, {"uuid", kOwnUuid.toStdString()}});
    app::ShowChatMenuDialogEvent ownRequest = request(own);
    // Pressed further right, so the menu has room to extend to the left inside the window, which
    // is 900 wide.
    ownRequest.localPosition = QPointF(700, 200);
    MessageMenu::showChatMenuDialogPc(ownRequest);
    ASSERT_EQ(host->overlayCount(), 1);
    const QRect ownMenu = host->topContent()->geometry();
    // QRect::right() is left + width - 1, so a menu that ends at the press at 700 reports 699.
    EXPECT_EQ(ownMenu.right(), 699) << "own messages extend to the left";
    EXPECT_EQ(ownMenu.top(), 206);
    auto* view = qobject_cast<app::PopMenuWidgetPc*>(host->topContent());
    ASSERT_NE(view, nullptr);
    // The entry is looked up by its id, so the test does not depend on where reply stands in the
    // menu.
    view->choose(static_cast<int>(view->actionIds().indexOf(QStringLiteral("reply"))));
    QCoreApplication::processEvents();
    EXPECT_EQ(replies, 1);
    EXPECT_FALSE(MessageMenu::menuShowing()) << "choosing an entry closes the menu";
}

TEST_F(MessageMenuTest, CopyPutsWhatTheKindNamesOnTheClipboard) {
    addFriend(22, QStringLiteral("Bob"), QStringLiteral("Bobby"));
    const QString file = folder.filePath(QStringLiteral("documents/file/report.pdf"));
    // Opening a file for writing does not create its directories, so they are made first.
    QDir().mkpath(QFileInfo(file).path());
    // Leaves an empty file behind. The test needs it to exist and compares its path, not its
    // content.
    QFile(file).open(QIODevice::WriteOnly);
    struct Case {
        const char* name;
        ChatMessagePtr message;
        QString text;
        // When set, the clipboard must hold this file URL; when empty, the text is compared
        // instead.
        QString fileUrl;
        bool copied;
    };
    const ChatMessagePtr onDisk = made({{"mType", "file"}, {"path", "https://cdn.example/r.pdf"}});
    onDisk->localPath = file;
    // A card copies its id. The mention shows the friend's remark: index 1 puts user 22 at the
    // separator, and the wire name B becomes @Bobby with a space after it.
    const std::vector<Case> cases = {
        {"text", made({{"mType", "text"}, {"text", "plain"}}), QStringLiteral("plain"), {}, true},
        {"card", made({{"mType", "card"}, {"id", "M-1001"}}), QStringLiteral("M-1001"), {}, true},
        {"mention", made({{"mType", "@"}, {"text", "hi ~`"}, {"userList", R"({"index":"1","userId":"22","name":"B"})"}}),
         QStringLiteral("hi @Bobby "), {}, true},
        {"reply of a text", made({{"mType", "reply"}, {"replyType", "text"}, {"text", "answer"}}),
         QStringLiteral("answer"), {}, true},
        {"file on disk", onDisk, {}, QUrl::fromLocalFile(file).toString(), true},
        {"text without text", made({{"mType", "text"}}), {}, {}, false},
    };
    for (const Case& c : cases) {
        // Without this the content of the case before would remain, and the last case, which
        // copies nothing, expects an empty clipboard.
        QGuiApplication::clipboard()->clear();
        EXPECT_EQ(app::copyMessageContent(*c.message), c.copied) << c.name;
        const QMimeData* data = QGuiApplication::clipboard()->mimeData();
        if (!c.fileUrl.isEmpty()) {
            ASSERT_TRUE(data && !data->urls().isEmpty()) << c.name;
            EXPECT_EQ(data->urls().front().toString(), c.fileUrl) << c.name;
        } else {
            EXPECT_EQ(QGuiApplication::clipboard()->text(), c.text) << c.name;
        }
    }
}

TEST_F(MessageMenuTest, ControlCWhileTheMenuIsOpenCopiesADownloadedFileOnly) {
    const QString file = folder.filePath(QStringLiteral("documents/file/notes.txt"));
    QDir().mkpath(QFileInfo(file).path());
    QFile(file).open(QIODevice::WriteOnly);
    struct Case {
        // Handed to the menu as its own argument; the message itself gets no path here. Without a
        // value the file counts as not downloaded.
        std::optional<QString> localPath;
        bool copied;
    };
    for (const Case& c : std::vector<Case>{{file, true}, {std::nullopt, false}}) {
        QGuiApplication::clipboard()->clear();
        const ChatMessagePtr message = made({{"mType", "file"}});
        // On the heap and a child of the window, so the test can delete it before the window goes
        // and look at the shortcut afterwards.
        auto* menu = new app::PopMenuWidgetPc(message, ids({"copy"}), MenuFacts{}, c.localPath, request(message),
                                              window.get());
        menu->show();
        // Kept now because the menu no longer exists when the registration is checked.
        const QString key = menu->copyHotKey();
        window->activateWindow();
        // The key goes to the window, not to the menu, so the copy must come through the
        // registered shortcut.
        QTest::keyClick(window.get(), Qt::Key_C, Qt::ControlModifier);
        const QMimeData* data = QGuiApplication::clipboard()->mimeData();
        // The empty list is ruled out first, because front() needs at least one URL.
        const bool hasFile = data && !data->urls().isEmpty() && data->urls().front() == QUrl::fromLocalFile(file);
        EXPECT_EQ(hasFile, c.copied);
        // Deleted in each pass, so the second menu does not meet the shortcut of the first.
        delete menu;
        EXPECT_FALSE(platform::HotKeys::instance().isRegistered(key)) << "the key goes with the menu";
    }
}

} // namespace
