#pragma once

#include "app/message_views/newer_row_actions.h"
#include "app/message_views/newer_rows_view.h"
#include "app/messaging/contact_manage_service.h"
#include "app/service/local_files.h"
#include "app/ui_kit/overlay_host.h"
#include "app/ui_kit/throttle_button.h"
#include "framework/navigator.h"
#include "tests/open_chat/open_chat_fixture.h"

#include <QScrollBar>
#include <QTest>
#include <QWidget>

#include <cstdlib>
#include <ctime>
#include <vector>

namespace newer_rows_test {

using namespace open_chat_test;
namespace newer = app::newer;

// 2024-03-05 12:00 in the tests' fixed time zone, as a time token.
inline qint64 tokenAt(QDate day, QTime time) {
    return QDateTime(day, time).toMSecsSinceEpoch() * 10000;
}

// Keeps the routes the navigator pushes, in order.
class PushedRouteRecorder final : public framework::NavigatorObserver {
public:
    void didPush(const framework::Route& route, const framework::Route*) override { pushed.push_back(route); }
    std::vector<framework::Route> pushed;
};

// The newer page's rows over the open conversation: the real send path and resend entry, the API and
// real-time fakes, the contact store of the messaging core, a window with the overlay host; the time zone
// is fixed and the UI kit's timers move by hand.
class NewerRowsTest : public OpenChatTest {
protected:
    static void SetUpTestSuite() {
        qputenv("TZ", "Europe/Berlin");
        tzset();
    }

    void SetUp() override {
        OpenChatTest::SetUp();
        app::ContactManageSevice& store = app::ContactManageSevice::instance();
        store.friends.clear();
        store.groups.clear();
        app::GroupModel model;
        model.id = 42;
        model.groupChannelName = kGroupChannel;
        model.currentMemberType = 2;
        store.groups.add(42, model);
        app::MessagingParts parts = app::messagingParts();
        parts.contacts = &store;
        app::installMessagingParts(std::move(parts));
        chat = &framework::Registry::instance().put(std::move(controller));
        window.resize(420, 800);
        host = app::OverlayHost::install(&window);
        view = new newer::RowsView(&window);
        view->setGeometry(0, 0, 420, 800);
        window.show();
        app::FileLauncher launcher;
        launcher.openUrl = [this](const QUrl& url) {
            opened << url.toString();
            return true;
        };
        app::setFileLauncher(std::move(launcher));
    }

    void TearDown() override {
        app::setFileLauncher({});
        delete view;
        view = nullptr;
        settle();
        framework::Registry::instance().remove<app::MemberListSelectController>({}, true);
        framework::Registry::instance().remove<ChatNewController>({}, true);
        app::ContactManageSevice::instance().friends.clear();
        app::ContactManageSevice::instance().groups.clear();
        OpenChatTest::TearDown();
    }

    static app::FriendList friendOf(qint64 userId, const QString& uuid, const QString& nick,
                                    const QString& remark = {}) {
        app::FriendList contact;
        contact.userId = userId;
        contact.userUUid = uuid;
        contact.nickName = nick;
        if (!remark.isEmpty()) {
            contact.friendRemark = remark;
        }
        return contact;
    }
    void addFriend(const app::FriendList& contact) {
        app::ContactManageSevice::instance().friends.add(contact.userId.value_or(0), contact);
    }

    // A message listed in a conversation (the open one unless said), shown by the rows.
    ChatMessagePtr add(Json map, bool own = false, SendType state = SendType::sendSuccess,
                       const MessageBodyPtr& where = nullptr) {
        const MessageBodyPtr into = where ? where : chat->messageBody;
        if (!map.contains("uuid")) {
            map["uuid"] = own ? kOwnUuid.toStdString() : std::string("peer-uuid");
        }
        app::ChatMessage::Options options;
        options.position = own;
        auto message =
            std::make_shared<ChatMessage>(m_next, std::make_shared<Json>(std::move(map)), QString(),
                                          QStringLiteral("Ann"), static_cast<int>(state), options);
        message->sendType.setValue(state);
        m_next += 600'000'000LL;
        into->messages.add(message->timetoken, message, app::Order::desc);
        return message;
    }

    // Shows the open conversation (or another) in the rows and lets them lay out.
    void show(const MessageBodyPtr& where = nullptr) {
        view->setConversation(where ? where : chat->messageBody);
        view->model()->sync();
        view->relayout();
        QCoreApplication::processEvents();
    }

    // Opens the group conversation in the controller.
    void openGroup() {
        chat->openConversation(group, {{QStringLiteral("groupId"), QStringLiteral("42")}});
        chat->messageBody = group;
    }

    std::shared_ptr<const newer::RowLayout> layoutOf(const ChatMessagePtr& message) {
        return view->layoutOfRow(view->rowOf(message->timetoken));
    }

    // Presses at a point of a message's row (row coordinates), the row scrolled into view first.
    void click(const ChatMessagePtr& message, QPointF rowPoint, Qt::MouseButton button = Qt::LeftButton) {
        const int row = view->rowOf(message->timetoken);
        const QRectF rect = view->rowRect(row);
        view->verticalScrollBar()->setValue(view->verticalScrollBar()->value() +
                                            static_cast<int>(rect.top()) - 10);
        QTest::mouseClick(view->viewport(), button, {}, view->toViewport(row, rowPoint));
        QCoreApplication::processEvents();
    }

    ChatNewController* chat = nullptr;
    QWidget window;
    app::OverlayHost* host = nullptr;
    newer::RowsView* view = nullptr;
    QStringList opened;

private:
    qint64 m_next = tokenAt(QDate(2024, 3, 5), QTime(9, 7));
};

} // namespace newer_rows_test
