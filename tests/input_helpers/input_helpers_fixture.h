/*
 * Opens a group conversation against a fake server for the tests of the member picker and the
 * stored phrases, and records the notices the app raises instead of showing them. Tests steer it
 * through `members`, which the fake reads at each request, and look at `shown` and at the server's
 * request log afterwards. SetUp installs the recorders before the conversation opens and empties
 * the log at the end, so a test counts only its own requests. TearDown lets running work finish,
 * then removes the controllers and the recorders before the base fixture goes.
 */
#pragma once

#include "app/conversation/member_list_select.h"
#include "app/conversation/useful_expressions.h"
#include "app/core/common_dialog.h"
#include "app/core/user_notices.h"
#include "tests/open_chat/open_chat_fixture.h"

#include <QStringList>

namespace input_helpers_test {

using namespace open_chat_test;

// Used both for setting an answer and for looking into the request log, so the two cannot name
// different endpoints.
inline const QString kMembersPath = QStringLiteral("manage/group/member_list");
inline const QString kPhraseListPath = QStringLiteral("manage/chat/often/message/list");
inline const QString kPhraseAddPath = QStringLiteral("manage/chat/add/often/message");
inline const QString kPhraseEditPath = QStringLiteral("manage/chat/update/often/message");

// What the code below the kit asked to show: snack bars, the loading box and the centred toasts.
struct ShownNotices {
    QStringList snackBars;
    QStringList toasts;
    int loadingShown = 0;
    // Counts calls of the dismiss handler and not boxes closed, so it can exceed loadingShown.
    int dismissed = 0;
};

// Error and success texts land in the same list, so a test tells them apart by their wording. The
// callbacks given to the alert dialogs are dropped and never run.
class RecordingDialogs final : public app::CommonDialogStrategy {
public:
    explicit RecordingDialogs(ShownNotices& shown)
        : m_shown(shown) {}
    void showToastError(const QString& text) override { m_shown.toasts << text; }
    void showSuccessToast(const QString& text) override { m_shown.toasts << text; }
    void showImSnackBar(const QString& text) override { m_shown.snackBars << text; }
    void showErrorImSnackBar(const QString& text) override { m_shown.snackBars << text; }
    void showAlertDialog(std::function<void()>, const QString&, const QString&) override {}
    void showLoadingDialog(const QString&) override { ++m_shown.loadingShown; }
    void showStopServiceAlertDialog(std::function<void()>, const QString&) override {}
    void showNewVersionDialog(const nlohmann::ordered_json&) override {}
    void showForwardingChatMsg(const nlohmann::ordered_json&) override {}
    void showSaveFile(const nlohmann::ordered_json&) override {}
    void clearHistoryMessage(const QString&) override {}

private:
    // Belongs to the fixture, which therefore has to withdraw this strategy before it is
    // destroyed.
    ShownNotices& m_shown;
};

// A member record as the server sends it.
inline Json member(qint64 userId, const QString& nickName, const QString& remark = {}) {
    // The uuid follows from the id, 101 giving "uuid-101", which is how the tests name a member
    // when ticking.
    Json entry{{"userId", userId},
               {"userUUid", QStringLiteral("uuid-%1").arg(userId).toStdString()},
               {"nickName", nickName.toStdString()},
               {"avatar", ""}};
    // Without a remark the key is left out altogether and not sent as an empty string.
    if (!remark.isEmpty()) {
        entry["friendRemark"] = remark.toStdString();
    }
    return entry;
}

// The group conversation open on the registered desktop controller, the fake answering the member pages
// from `members` as the server pages them, notices recorded.
class InputHelpersTest : public OpenChatTest {
protected:
    void SetUp() override {
        OpenChatTest::SetUp();
        app::CommonDialog::instance().setStrategy(std::make_unique<RecordingDialogs>(shown));
        app::UserNotices::Handlers handlers;
        handlers.toastTextCenter = [this](const QString& text) { shown.toasts << text; };
        handlers.dismiss = [this] { ++shown.dismissed; };
        app::UserNotices::install(handlers);
        server.on(kMembersPath, [this](const fakes::ApiRequest& request) {
            const auto body = request.json();
            // The answer holds the first pageSize records, while `total` counts the whole group:
            // 80 members asked for with a size of 50 give 50 records and a total of 80.
            const auto size = static_cast<std::size_t>(body.value("pageSize", 50));
            Json page = Json::array();
            for (std::size_t i = 0; i < members.size() && i < size; ++i) {
                page.push_back(members[i]);
            }
            return fakes::ApiAnswer::success(Json{{"list", page}, {"total", members.size()}});
        });
        // The registry owns the controller from here on; `chat` only borrows it and must not be
        // used once TearDown has removed it.
        chat = &framework::Registry::instance().put(std::move(controller));
        chat->openConversation(group, {{QStringLiteral("groupId"), QStringLiteral("42")}});
        chat->groupId = QStringLiteral("42");
        // Opening a group asks for its member total; that request must land before the log is cleared, or a
        // loaded machine counts it as the test's own.
        EXPECT_TRUE(waitUntil([this] { return !server.requestsTo(kMembersPath).empty(); }));
        drain();
        server.clearRequests();
    }

    void TearDown() override {
        // Work still under way ends here, while the controllers it may call are alive.
        drain();
        framework::Registry::instance().remove<app::UsefulExpressionsListController>({}, true);
        framework::Registry::instance().remove<app::UsefulExpressionsAddController>({}, true);
        framework::Registry::instance().remove<app::MemberListSelectController>({}, true);
        framework::Registry::instance().remove<ChatNewController>({}, true);
        // The handlers capture the fixture, so they must not stay installed after it.
        app::UserNotices::install({});
        app::CommonDialog::instance().setStrategy(nullptr);
        OpenChatTest::TearDown();
    }

    // The picker for the open group, registered as the input registers it, its first page read.
    app::MemberListSelectController& picker() {
        // Taken before the picker exists, because earlier requests may already be in the log and
        // creating the picker sends the new one. The wait needs only the request and not its
        // answer, so this also works while the server holds its replies.
        const auto asked = server.requestsTo(kMembersPath).size();
        auto& made = framework::Registry::instance().put(
            std::make_unique<app::MemberListSelectController>(*repository, QStringLiteral("42")));
        waitUntil([&] { return server.requestsTo(kMembersPath).size() > asked; });
        drain();
        return made;
    }

    static QStringList namesOf(const QList<app::FriendList>& list) {
        QStringList names;
        for (const app::FriendList& entry : list) {
            names << entry.name();
        }
        return names;
    }

    std::vector<Json> members;
    ShownNotices shown;
    ChatNewController* chat = nullptr;
};

} // namespace input_helpers_test
