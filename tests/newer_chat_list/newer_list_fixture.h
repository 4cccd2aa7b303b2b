#pragma once

#include "app/message_views/chat_list_item.h"
#include "app/message_views/chat_list_page.h"
#include "app/messaging/chat_pane_link.h"
#include "app/messaging/message_controller.h"
#include "app/messaging/message_management_service.h"
#include "app/messaging/received_changes.h"
#include "app/service/document_store_manager.h"
#include "app/ui_kit/connection_banner.h"
#include "app/ui_kit/network_bars.h"
#include "app/ui_kit/overlay_host.h"
#include "app/ui_kit/ui_timers.h"
#include "framework/registry.h"
#include "tests/send_path/send_path_fixture.h"

#include <QApplication>
#include <QMouseEvent>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>

#include <memory>

namespace newer_list_test {

using namespace send_path_test;

// The preview of a text message is its text.
struct Notices final : app::MessageNoticesLink {
    QString getMessageToText(const app::ChatMessage& message) const override {
        const auto text = message.map->find("text");
        return text != message.map->end() && text->is_string()
                   ? QString::fromStdString(text->get<std::string>())
                   : QString();
    }
    QCoro::Task<> showNotification(app::ChatMessagePtr, MessageBodyPtr) override { co_return; }
};

// The chat pane: the channels it was asked to show.
struct Pane final : app::ChatPaneLink {
    QStringList opened;
    void prepareSwitch() override {}
    void updateChat(const MessageBodyPtr& conversation, const QMap<QString, QString>&) override {
        opened << conversation->sendChannel;
    }
    void cleanRoom() override {}
    void selectConversations() override {}
};

// The conversation store over the send path's real parts and a document store on a temporary file, the
// registered conversation list controller, the feeds of the network and the desktop login, and a window
// that shows the overlays. Timers of the UI kit are manual once the window is up.
class NewerListTest : public SendPathTest {
protected:
    void SetUp() override {
        SendPathTest::SetUp();
        app::UserData::instance().setNickName(QStringLiteral("Me"));
        documents.setFolder(folder.filePath(QStringLiteral("documents-db")));
        documents.openDataBase();
        app::StoreServices services;
        services.repository = [this]() -> const app::RepositoryImpl& { return *repository; };
        services.database = [this]() -> app::DataBaseTool& { return *messages; };
        services.documents = [this]() -> app::DocumentStoreManager& { return documents; };
        conversations = std::make_unique<app::MessageManagementService>(std::move(services));
        changes = std::make_unique<app::ReceivedChanges>(*conversations);
        app::MessagingParts parts = app::messagingParts();
        parts.notices = &notices;
        parts.changes = changes.get();
        app::installMessagingParts(std::move(parts));
        app::setChatPane(&pane);
        app::setDefaultConnectionFeed(&connection);
        app::setDefaultPcLiveFeed(&pcLive);
        app::MessageController::Options options;
        options.store = conversations.get();
        controller = &framework::Registry::instance().put(
            std::make_unique<app::MessageController>(*repository, options));
        window = std::make_unique<QWidget>();
        window->resize(420, 640);
        new QVBoxLayout(window.get());
        window->layout()->setContentsMargins(0, 0, 0, 0);
        app::OverlayHost::install(window.get());
        timers = std::make_unique<app::ScopedUiTimers>(&clock);
    }

    void TearDown() override {
        if (app::OverlayHost* host = app::OverlayHost::current()) {
            host->dismissAll();
        }
        app::ChatListItemController::instance().setScrollView(nullptr);
        window.reset();
        QCoreApplication::processEvents();
        timers.reset();
        framework::Registry::instance().remove<app::MessageController>({}, true);
        controller = nullptr;
        app::setDefaultPcLiveFeed(nullptr);
        app::setDefaultConnectionFeed(nullptr);
        app::setChatPane(nullptr);
        settle();
        changes.reset();
        conversations.reset();
        documents.close();
        SendPathTest::TearDown();
    }

    // A conversation in the store with its unread count and one text message per text.
    MessageBodyPtr listed(const QString& channel, int unread, const QStringList& texts, bool group = false) {
        MessageBodyPtr made = MessageBody::create(0, channel);
        made->isGroup = group;
        made->nickName = channel;
        made->unReadNumber.setValue(unread);
        qint64 token = -1000000 + qint64(conversations->messageBodyList.size()) * 100;
        for (const QString& text : texts) {
            Json map = Json::object();
            map["mType"] = "text";
            map["text"] = text.toStdString();
            made->messages.add(++token,
                               std::make_shared<ChatMessage>(token, std::make_shared<Json>(map), QString(),
                                                             QString(), int(SendType::sendSuccess)));
        }
        conversations->messageBodyList.push_back(made);
        store.conversations[channel] = made;
        return made;
    }

    // The list page in the window, shown.
    app::ChatListPage* showPage() {
        auto* page = new app::ChatListPage(window.get());
        window->layout()->addWidget(page);
        window->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        QCoreApplication::processEvents();
        return page;
    }

    void allContactsLoaded() {
        app::ContactLoaded& loaded = conversations->contacts().loaded;
        loaded.friendLoaded = loaded.groupLoaded = loaded.tempFriendLoaded = loaded.serviceLoaded = true;
    }

    // A drag on a row: pressed near its right end, moved by each step (negative to the left), released.
    static void drag(QWidget* row, const QList<int>& steps, bool release = true) {
        QPoint at(row->width() - 30, row->height() / 2);
        send(row, QEvent::MouseButtonPress, at, Qt::LeftButton);
        for (const int step : steps) {
            at.rx() += step;
            send(row, QEvent::MouseMove, at, Qt::LeftButton);
        }
        if (release) {
            send(row, QEvent::MouseButtonRelease, at, Qt::NoButton);
        }
    }

    static void send(QWidget* target, QEvent::Type type, QPoint at, Qt::MouseButtons buttons) {
        const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
        QMouseEvent event(type, QPointF(at), QPointF(target->mapToGlobal(at)), button, buttons,
                          Qt::NoModifier);
        QApplication::sendEvent(target, &event);
    }

    // Lets the settle start (its zero delay) and run to its end.
    void runSlides(int ms = 400) {
        for (int step = 0; step < ms; step += 10) {
            clock.advance(10);
        }
    }

    Notices notices;
    Pane pane;
    app::SettableConnectionFeed connection{true};
    app::SettablePcLiveFeed pcLive{false};
    app::DocumentStoreManager documents;
    std::unique_ptr<app::MessageManagementService> conversations;
    std::unique_ptr<app::ReceivedChanges> changes;
    app::MessageController* controller = nullptr;
    std::unique_ptr<QWidget> window;
    app::ManualUiTimers clock;
    std::unique_ptr<app::ScopedUiTimers> timers;
};

} // namespace newer_list_test
