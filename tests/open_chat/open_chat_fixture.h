#pragma once

#include "app/conversation/chat_input_controller.h"
#include "app/conversation/chat_new_controller.h"
#include "app/conversation/chat_side_controllers.h"
#include "app/core/translation_service.h"
#include "app/messaging/message_model_ext.h"
#include "app/messaging/resend_message.h"
#include "app/ui_kit/ui_timers.h"
#include "framework/registry.h"
#include "framework/running_tasks.h"
#include "tests/send_path/send_path_fixture.h"

#include <memory>
#include <set>
#include <vector>

namespace open_chat_test {

using namespace send_path_test;
using app::ChatNewController;
using app::Direction;

inline const QString kHistoryPath = QStringLiteral("manage/chatfile/get/history/message/list/by/time");

// The history merge as far as these tests look: what was handed over, and the messages listed so that the
// builders' conversations show them.
struct RecordingMerge final : app::HistoryMergeLink {
    std::vector<Json> localPages;
    std::vector<std::vector<ChatMessagePtr>> netPages;
    std::vector<int> marks;
    QCoro::Task<bool> setNetMessage(std::vector<ChatMessagePtr> list, MessageBodyPtr, int mark) override {
        netPages.push_back(std::move(list));
        marks.push_back(mark);
        co_return true;
    }
    QCoro::Task<> setLocalMessage(Json result, MessageBodyPtr) override {
        localPages.push_back(std::move(result));
        co_return;
    }
};

// The open conversation over the real send path: the resend entry publishes to the real-time fake, the
// history comes from the API fake and the per-user database; time of the controller moves by hand.
class OpenChatTest : public UploadingSendPathTest {
protected:
    void SetUp() override {
        UploadingSendPathTest::SetUp();
        app::TranslationService::installBuiltInTables();
        framework::Translations::instance().setLocale(QStringLiteral("en"), QStringLiteral("US"));
        app::UserData::instance().setAvatar(QStringLiteral("https://cdn.example/me.png"));
        app::UserData::instance().setNickName(QStringLiteral("Mia"));
        app::ResendMessage::Options resendOptions;
        resendOptions.networkStatus = [] { return app::NetworkStatus::connected; };
        resendOptions.fileManager = fileManager.get();
        resendOptions.takePending = [this](qint64 timetoken) { pub->takePending(timetoken); };
        resend = std::make_unique<app::ResendMessage>(*manager, *sender, resendOptions);
        app::MessagingParts parts = app::messagingParts();
        parts.resend = resend.get();
        parts.history = &merge;
        app::installMessagingParts(std::move(parts));
        group = conversation(kGroupChannel);
        group->isGroup = true;
        group->nickName = QStringLiteral("Team");
        app::GroupModel model;
        model.id = 42;
        model.groupChannelName = kGroupChannel;
        contacts.groups[kGroupChannel] = model;
        controller = std::make_unique<ChatNewController>(*repository, std::nullopt);
        controller->openConversation(peer, {{QStringLiteral("uid"), QStringLiteral("peer-uuid")}});
    }

    void TearDown() override {
        settle();
        controller.reset();
        framework::Registry::instance().remove<app::ChatInputController>({}, true);
        framework::Registry::instance().remove<app::ChatUsefulExpressionsController>({}, true);
        framework::Registry::instance().remove<app::MemberListSelectController>({}, true);
        resend.reset();
        UploadingSendPathTest::TearDown();
    }

    // Lets the work started without waiting reach the database, the API fake and the real-time fake.
    void drain() {
        for (int round = 0; round < 3; ++round) {
            settle();
            QCoreApplication::processEvents();
        }
    }

    // Waits until the work this test started under the name, nobody awaiting it, has ended: the replies it
    // waited for came and were handled, whatever they changed.
    bool tasksEnded(const char* name) const {
        return waitUntil([this, name] { return tasksRunning(name) == 0; });
    }
    int tasksRunning(const char* name) const { return framework::runningTasks(QString::fromLatin1(name), taskStart); }

    // Waits until what an opening asks the server for (the kind's details, the voice room, the pins) has
    // been answered and handled.
    bool openingAnswered() const {
        for (const char* name : {"getFriendInfo", "getGroupInfo", "loadAllMemberList", "getServiceDetail",
                                 "getVoiceUserList", "getTopMessages"}) {
            if (!tasksEnded(name)) {
                return false;
            }
        }
        return true;
    }

    // The user's message listed in a conversation since the last look (not a separator); null when none
    // is new. Published messages move to the service's time token, so they are told apart by identity.
    ChatMessagePtr newestOwn(const MessageBodyPtr& where) {
        for (const ChatMessagePtr& m : app::MessageModelExt::getChatMessageList(*where)) {
            if (m->position && !m->isTimeMessage && seen.insert(m.get()).second) {
                return m;
            }
        }
        return nullptr;
    }

    // Waits until the channel holds count published messages and hands them back.
    std::vector<Json> published(const QString& channel, std::size_t count) {
        EXPECT_TRUE(waitUntil([&] { return realtimeServer->published(channel).size() >= count; }))
            << channel.toStdString() << " has " << realtimeServer->published(channel).size();
        // The fake service stamps publishes from a clock that moves only when told; a step apart keeps
        // equal texts sent one after another from reading as one message.
        scheduler.advance(std::chrono::milliseconds(1));
        return publishedOn(channel);
    }

    static std::vector<std::string> keysOf(const Json& map) {
        std::vector<std::string> keys;
        for (auto it = map.begin(); it != map.end(); ++it) {
            keys.push_back(it.key());
        }
        return keys;
    }

    // The tasks started before this test (some may wait for ever on a client long gone) are not its own.
    const quint64 taskStart = framework::taskMark();
    app::ManualUiTimers timers{1'700'000'000'000};
    app::ScopedUiTimers scopedTimers{&timers};
    RecordingMerge merge;
    std::unique_ptr<app::ResendMessage> resend;
    std::unique_ptr<ChatNewController> controller;
    MessageBodyPtr group;
    std::set<const ChatMessage*> seen;
};

} // namespace open_chat_test
