#include "chat_area_fixture.h"

#include "app/calls/chat_action_controller.h"
#include "app/calls/window/pc_select_member_page.h"
#include "app/service/local_files.h"
#include "app/service/user_data.h"
#include "app/ui_kit/throttle_button.h"
#include "framework/translations.h"

#include <QClipboard>
#include <QDir>
#include <QLabel>
#include <QMimeData>
#include <QRegularExpression>
#include <QUrl>

#include <functional>
#include <vector>

namespace {

using namespace chat_area_test;

class InputBarTest : public ChatAreaTest {
protected:
    void TearDown() override {
        QGuiApplication::clipboard()->clear();
        app::UserData::instance().setOpenVoice(QString());
        ChatAreaTest::TearDown();
    }

    void releaseCtrlV() { QTest::keyRelease(box(), Qt::Key_V, Qt::ControlModifier); }
};

TEST_F(InputBarTest, EnterRewritesTheTextAtTheCaretOfTheLastChange) {
    struct Case {
        const char* name;
        const char* text;
        int caret;
        const char* sent;
    };
    const std::vector<Case> cases = {
        {"after the first word", "hello world", 5, "hello world"},
        {"after a space", "hello world", 6, "helloworld"},
        {"at the end", "  hi there  ", -1, "hi there"},
        {"line breaks elsewhere stay", "one\ntwo three", 7, "one\ntwo three"},
    };
    QStringList expected;
    for (const Case& c : cases) {
        typeText(QString::fromUtf8(c.text), c.caret);
        QTest::keyClick(box(), Qt::Key_Return);
        expected << QString::fromUtf8(c.sent);
        published(kPeerChannel, std::size_t(expected.size()));
        EXPECT_EQ(sentTexts(), expected) << c.name;
        EXPECT_TRUE(chat->iController().contentController.text.value().isEmpty()) << c.name;
    }
}

TEST_F(InputBarTest, CtrlEnterKeepsTheLineBreakAndSendsNothing) {
    typeText(QStringLiteral("first"));
    QTest::keyClick(box(), Qt::Key_Return, Qt::ControlModifier);
    box()->redrawNow();
    drain();
    EXPECT_EQ(box()->toPlainText(), QStringLiteral("first\n"));
    EXPECT_TRUE(realtimeServer->published(kPeerChannel).empty());
}

TEST_F(InputBarTest, AControlKeyLetGoBeforeTheEnterLeavesTheEnterSending) {
    // A modifier press with its side, as X11 reports it.
    const auto sided = [](QWidget* box, QEvent::Type type, quint32 keySymbol) {
        QKeyEvent event(type, Qt::Key_Control, type == QEvent::KeyRelease ? Qt::ControlModifier : Qt::NoModifier,
                        0, keySymbol, 0);
        QApplication::sendEvent(box, &event);
    };
    struct Case {
        const char* name;
        std::function<void(QWidget*)> before;
        Qt::KeyboardModifiers enter;
        const char* sent; // nullptr: nothing goes out
        const char* kept;
    };
    const std::vector<Case> cases = {
        {"Control alone", [](QWidget* box) { QTest::keyClick(box, Qt::Key_Control); }, Qt::NoModifier, "hello", ""},
        {"Ctrl+A", [](QWidget* box) { QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier); }, Qt::NoModifier,
         "hello", ""},
        {"right Control alone",
         [&](QWidget* box) {
             sided(box, QEvent::KeyPress, 0xffe4);
             sided(box, QEvent::KeyRelease, 0xffe4);
         },
         Qt::NoModifier, "hello", ""},
        {"Ctrl+Enter, then Enter", [](QWidget* box) { QTest::keyClick(box, Qt::Key_Return, Qt::ControlModifier); },
         Qt::NoModifier, "hello", ""},
        {"Control held through the Enter", [](QWidget*) {}, Qt::ControlModifier, nullptr, "hello\n"},
    };
    QStringList expected;
    for (const Case& c : cases) {
        typeText(QStringLiteral("hello"));
        c.before(box());
        QTest::keyClick(box(), Qt::Key_Return, c.enter);
        box()->redrawNow();
        drain();
        if (c.sent) {
            expected << QString::fromUtf8(c.sent);
            published(kPeerChannel, std::size_t(expected.size()));
        }
        EXPECT_EQ(sentTexts(), expected) << c.name;
        EXPECT_EQ(box()->toPlainText(), QString::fromUtf8(c.kept)) << c.name;
        EXPECT_FALSE(chat->iController().isCtrlDown) << c.name << ": every Control key is up";
    }
}

TEST_F(InputBarTest, CtrlVHandsCopiedFilesInTheirOrderAndIgnoresASecondPasteMeanwhile) {
    const QString a = sparseFile(QStringLiteral("b-first.txt"), 4);
    const QString b = sparseFile(QStringLiteral("a-second.pdf"), 4);
    auto* data = new QMimeData;
    data->setUrls({QUrl::fromLocalFile(a), QUrl::fromLocalFile(b)});
    QGuiApplication::clipboard()->setMimeData(data);
    typeText(QStringLiteral("line one\nline two"));
    releaseCtrlV();
    releaseCtrlV();
    drain();
    EXPECT_EQ(chat->pendingFiles.value(), (QStringList{a, b}));
    EXPECT_EQ(app::OverlayHost::current()->overlayCount(), 1);
    EXPECT_TRUE(chat->isPasteFile);
    EXPECT_EQ(chat->pasteSavedText, QStringLiteral("line one \nline two"));
    // Cancelling puts the earlier text back.
    ASSERT_NE(openDialog(), nullptr);
    QTest::mouseClick(openDialog()->cancelButton(), Qt::LeftButton);
    drain();
    EXPECT_EQ(chat->iController().contentController.text.value(), QStringLiteral("line one \nline two"));
    EXPECT_FALSE(chat->isPasteFile);
}

TEST_F(InputBarTest, CtrlVWithoutTheFocusOrWithAnEmptyClipboardDoesNothing) {
    QGuiApplication::clipboard()->clear();
    releaseCtrlV();
    drain();
    EXPECT_TRUE(chat->pendingFiles.isEmpty());
    auto* data = new QMimeData;
    data->setUrls({QUrl::fromLocalFile(sparseFile(QStringLiteral("x.txt"), 1))});
    QGuiApplication::clipboard()->setMimeData(data);
    box()->clearFocus();
    page->setFocus();
    releaseCtrlV();
    drain();
    EXPECT_TRUE(chat->pendingFiles.isEmpty());
    EXPECT_EQ(app::OverlayHost::current()->overlayCount(), 0);
}

TEST_F(InputBarTest, APastedPictureIsWrittenAsANewFileOrRefusedWithItsToast) {
    QImage picture(8, 6, QImage::Format_RGB32);
    picture.fill(Qt::red);
    QGuiApplication::clipboard()->setImage(picture);
    typeText(QStringLiteral("caption"));
    releaseCtrlV();
    drain();
    ASSERT_EQ(chat->pendingFiles.size(), 1);
    const QFileInfo written(chat->pendingFiles.value().front());
    EXPECT_TRUE(
        QRegularExpression(QStringLiteral("^im-image-\\d+\\.png$")).match(written.fileName()).hasMatch())
        << written.fileName().toStdString();
    EXPECT_EQ(written.dir().dirName(), QStringLiteral("im_temp_images"));
    EXPECT_EQ(QImage(written.filePath()).size(), picture.size());
    QTest::mouseClick(openDialog()->cancelButton(), Qt::LeftButton);
    drain();

    // The folder cannot be made: the toast, nothing waiting, the text kept.
    const std::optional<QString> folder = app::LocalFiles::tempImagesFolder();
    ASSERT_TRUE(folder);
    QDir(*folder).removeRecursively();
    QFile blocker(*folder);
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    toasts.clear();
    typeText(QStringLiteral("kept"));
    releaseCtrlV();
    drain();
    QFile::remove(*folder);
    EXPECT_EQ(toasts, QStringList{framework::translate(QStringLiteral("gen_image_fail"))});
    EXPECT_TRUE(chat->pendingFiles.isEmpty());
    EXPECT_EQ(app::OverlayHost::current()->overlayCount(), 0);
    EXPECT_EQ(box()->toPlainText(), QStringLiteral("kept"));
}

TEST_F(InputBarTest, TheToolbarFollowsBurnModeAndTheVoicePreference) {
    struct Case {
        bool burning;
        const char* openVoice;
        bool phrases;
        bool call;
        const char* tint;
    };
    for (const Case& c :
         {Case{false, "2", true, true, "#ff666666"}, Case{true, "2", false, true, "#fffa5151"},
          Case{false, "1", true, false, "#ff666666"}, Case{true, "", false, false, "#fffa5151"}}) {
        app::UserData::instance().setOpenVoice(QString::fromLatin1(c.openVoice));
        chat->isBurning.setValue(!c.burning);
        chat->isBurning.setValue(c.burning);
        QCoreApplication::processEvents();
        QWidget* bar = page->inputView();
        const auto shown = [bar](const char* name) {
            QWidget* found = bar->findChild<QWidget*>(QString::fromLatin1(name));
            return found != nullptr;
        };
        EXPECT_EQ(shown("phrasesButtonTap"), c.phrases) << c.burning << c.openVoice;
        EXPECT_EQ(shown("callButtonTap"), c.call) << c.burning << c.openVoice;
        EXPECT_TRUE(shown("fileButtonTap"));
        EXPECT_TRUE(shown("captureButtonTap"));
        QWidget* emoji = bar->findChild<QWidget*>(QStringLiteral("emojiButton"));
        ASSERT_NE(emoji, nullptr);
        EXPECT_EQ(emoji->property("tint").toString(), QString::fromLatin1(c.tint));
        if (c.call) {
            EXPECT_EQ(bar->findChild<QWidget*>(QStringLiteral("callButton"))->property("tint").toString(),
                      QString::fromLatin1(c.tint));
        }
    }
}

// The call of a one-to-one conversation invites the partner by the user id and random id of the channel's
// friend (a listed conversation knows neither; his uuid is no user id), else by what the conversation holds.
TEST_F(InputBarTest, TheCallOfAConversationNamesTheChannelsFriendAsThePartner) {
    EXPECT_EQ(app::oneToOneCall(*peer, QStringLiteral("Pat"), &contacts).partnerId, QStringLiteral("null"));
    peer->userId = QStringLiteral("76");
    EXPECT_EQ(app::oneToOneCall(*peer, QStringLiteral("Pat"), &contacts).partnerId, QStringLiteral("76"));

    app::FriendList partner;
    partner.userId = 77;
    partner.randomUid = 10000077;
    contacts.partners[kPeerChannel] = partner;
    const app::CallConversation call = app::oneToOneCall(*peer, QStringLiteral("Pat"), &contacts);
    EXPECT_EQ(call.channel, kPeerChannel);
    EXPECT_EQ(call.title, QStringLiteral("Pat"));
    EXPECT_EQ(call.partnerId, QStringLiteral("77"));
    EXPECT_EQ(call.partnerRandomId, std::optional<qint64>(10000077));
}

TEST_F(InputBarTest, AServiceMenuOfThreeEntriesShowsTheFirstAndTheLast) {
    chat->serviceModel = Json{{"id", 5},
                              {"menu_list", Json::array({Json{{"menu_name", "News"}, {"menu_code", "n1"}},
                                                         Json{{"menu_name", "Help"}, {"menu_code", "h2"}},
                                                         Json{{"menu_name", "Shop"}, {"menu_code", "s3"}}})}};
    chat->iController().inputType.setValue(1);
    chat->serviceRefreshCounter.setValue(chat->serviceRefreshCounter.value() + 1);
    QCoreApplication::processEvents();
    QWidget* bar = page->inputView();
    EXPECT_EQ(bar->height(), app::ChatPCInputView::kServiceMenuHeight);
    auto* first = bar->findChild<app::ThrottleButton*>(QStringLiteral("serviceMenuFirst"));
    auto* last = bar->findChild<app::ThrottleButton*>(QStringLiteral("serviceMenuLast"));
    ASSERT_NE(first, nullptr);
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(qobject_cast<QLabel*>(first->child())->text(), QStringLiteral("News"));
    EXPECT_EQ(qobject_cast<QLabel*>(last->child())->text(), QStringLiteral("Shop"));
    QStringList labels;
    for (QLabel* label : bar->findChildren<QLabel*>()) {
        labels << label->text();
    }
    EXPECT_FALSE(labels.contains(QStringLiteral("Help")));
    QTest::mouseClick(first, Qt::LeftButton);
    const std::vector<Json> sent = published(kPeerChannel, 1);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent.front().value("mType", std::string()), "service");
    EXPECT_EQ(sent.front().value("text", std::string()), "n1");
    // The keyboard again.
    QTest::mouseClick(bar->findChild<app::ThrottleButton*>(QStringLiteral("serviceKeyboard")),
                      Qt::LeftButton);
    QCoreApplication::processEvents();
    EXPECT_EQ(chat->iController().inputType.value(), 0);
    EXPECT_EQ(bar->height(), app::ChatPCInputView::kKeyboardHeight);
}


// The call button of a group conversation opens the group-member picker and starts the call with the
// members picked; closing the picker without them starts nothing.
class InputBarGroupCallTest : public InputBarTest {
protected:
    void TearDown() override {
        InputBarTest::TearDown();
        framework::Registry::instance().remove<app::RepositoryImpl>(QString::fromLatin1(app::Repository::kTag), true);
    }
    void openGroup() {
        // The picker and the call reach the server through the registered repository.
        framework::Registry::instance().put<app::RepositoryImpl>(
            std::make_unique<app::RepositoryImpl>(*client, [this] {
                return app::HttpSession{[this] { return token; }, [this] { return userId; }};
            }),
            QString::fromLatin1(app::Repository::kTag), true);
        app::UserData::instance().setOpenVoice(QStringLiteral("2"));
        auto group = app::MessageBody::create(std::nullopt, QStringLiteral("chgpdev501"));
        group->isGroup = true;
        chat->messageBody = group;
        chat->groupId = QStringLiteral("501");
        server.on(QStringLiteral("manage/group/member_list"),
                  fakes::ApiAnswer::success(Json{
                      {"pageNum", 0},
                      {"pageSize", 50},
                      {"total", 2},
                      {"list",
                       Json::array({Json{{"userId", 7}, {"userUUid", kOwnUuid.toStdString()}, {"nickName", "Me"}},
                                    Json{{"userId", 8}, {"userUUid", "ann-uuid"}, {"nickName", "Ann"}}})}}));
        server.on(QStringLiteral("agora/v1/channel/room/user/list"), fakes::ApiAnswer::success(Json{{"list", Json::array()}}));
        chat->isBurning.setValue(true);
        chat->isBurning.setValue(false);
        QCoreApplication::processEvents();
        QWidget* button = page->inputView()->findChild<QWidget*>(QStringLiteral("callButtonTap"));
        ASSERT_NE(button, nullptr);
        QTest::mouseClick(button, Qt::LeftButton);
        ASSERT_TRUE(testing_support::waitUntil([this] { return picker() != nullptr; }));
    }
    app::PcSelectMemberPage* picker() const {
        app::OverlayHost* host = app::OverlayHost::current();
        return host ? qobject_cast<app::PcSelectMemberPage*>(host->topContent()) : nullptr;
    }
};

TEST_F(InputBarGroupCallTest, TheMembersPickedStartTheCall) {
    openGroup();
    app::PcSelectMemberPage* open = picker();
    ASSERT_TRUE(testing_support::waitUntil([open] { return open->logic().state.members.size() == 2; }));
    open->logic().selectFriend(open->logic().state.members.at(1));
    open->finish();
    ASSERT_TRUE(testing_support::waitUntil(
        [this] { return !server.requestsTo(QStringLiteral("agora/v1/channel/room/user/list")).isEmpty(); }));
    EXPECT_EQ(picker(), nullptr);
    EXPECT_FALSE(framework::Registry::instance().isRegistered<app::PcSelectMemberLogic>());
    EXPECT_TRUE(framework::Registry::instance().isRegistered<app::ChatActionController>(QStringLiteral("chgpdev501")));
    framework::Registry::instance().remove<app::ChatActionController>(QStringLiteral("chgpdev501"), true);
}

TEST_F(InputBarGroupCallTest, ClosingThePickerStartsNothing) {
    openGroup();
    picker()->cancel();
    drain();
    testing_support::spin(std::chrono::milliseconds(100));
    EXPECT_EQ(picker(), nullptr);
    EXPECT_FALSE(framework::Registry::instance().isRegistered<app::PcSelectMemberLogic>());
    EXPECT_TRUE(server.requestsTo(QStringLiteral("agora/v1/channel/room/user/list")).isEmpty());
    EXPECT_FALSE(framework::Registry::instance().isRegistered<app::ChatActionController>(QStringLiteral("chgpdev501")));
}

} // namespace
