#pragma once

#include "app/messaging/chat_pane_link.h"
#include "app/messaging/message_controller.h"
#include "app/messaging/message_management_service.h"
#include "app/messaging/messaging_events.h"
#include "app/messaging/received_changes.h"
#include "app/ui_kit/ui_timers.h"
#include "tests/send_path/send_path_fixture.h"

#include <QCoreApplication>

#include <memory>
#include <vector>

namespace list_test {

using namespace send_path_test;

using app::MessageBodyPtr;
using send_path_test::Json;

// The preview of a text message is its text; any other map previews as nothing (a history-clear marker).
struct Notices final : app::MessageNoticesLink {
    QString getMessageToText(const app::ChatMessage& message) const override {
        const auto text = message.map->find("text");
        return message.map->value("mType", std::string()) == "text" && text != message.map->end() &&
                       text->is_string()
                   ? QString::fromStdString(text->get<std::string>())
                   : QString();
    }
    QCoro::Task<> showNotification(app::ChatMessagePtr, MessageBodyPtr) override { co_return; }
};

// The chat pane of the conversation page: what it was asked to show.
struct Pane final : app::ChatPaneLink {
    struct Opened {
        QString channel;
        QMap<QString, QString> arguments;
    };
    std::vector<Opened> opened;
    int switches = 0;
    int cleaned = 0;
    int conversationsSelected = 0;
    void prepareSwitch() override { ++switches; }
    void updateChat(const MessageBodyPtr& conversation, const QMap<QString, QString>& arguments) override {
        opened.push_back({conversation->sendChannel, arguments});
    }
    void cleanRoom() override { ++cleaned; }
    void selectConversations() override { ++conversationsSelected; }
};

// The conversation list's controller over a conversation store of its own, with the send path, the API and
// the database of the send-path fixture, the chat pane's stand-in and a screen of a given height.
class ListTest : public send_path_test::SendPathTest {
protected:
    void SetUp() override {
        SendPathTest::SetUp();
        app::StoreServices services;
        services.repository = [this]() -> const app::RepositoryImpl& { return *repository; };
        services.database = [this]() -> app::DataBaseTool& { return *messages; };
        conversations = std::make_unique<app::MessageManagementService>(std::move(services));
        changes = std::make_unique<app::ReceivedChanges>(*conversations);
        app::MessagingParts parts = app::messagingParts();
        parts.notices = &notices;
        parts.changes = changes.get();
        app::installMessagingParts(std::move(parts));
        app::setChatPane(&pane);
        app::MessageController::Options options;
        options.store = conversations.get();
        options.screenMetrics = [this] { return screen; };
        controller = std::make_unique<app::MessageController>(*repository, options);
    }

    void TearDown() override {
        controller.reset();
        app::setChatPane(nullptr);
        settle();
        changes.reset();
        conversations.reset();
        SendPathTest::TearDown();
    }

    // A listed conversation with its unread count and one message per text ("" for none).
    MessageBodyPtr listed(const QString& channel, int unread, const QStringList& texts = {},
                          bool group = false) {
        MessageBodyPtr made = MessageBody::create(0, channel);
        made->isGroup = group;
        made->nickName = channel;
        made->unReadNumber.setValue(unread);
        // Before any time token of the service, so that a delete-all command covers them.
        qint64 token = -1000000 + qint64(conversations->messageBodyList.size()) * 100;
        for (const QString& text : texts) {
            Json map = Json::object();
            map["mType"] = text.isEmpty() ? "clear" : "text";
            map["text"] = text.toStdString();
            auto message = std::make_shared<ChatMessage>(++token, std::make_shared<Json>(map), QString(),
                                                         QString(), int(SendType::sendSuccess));
            made->messages.add(token, message);
        }
        conversations->messageBodyList.push_back(made);
        store.conversations[channel] = made;
        return made;
    }

    // Lets the event bus deliver what was fired.
    static void deliverEvents() {
        for (int turn = 0; turn < 5; ++turn) {
            QCoreApplication::processEvents();
        }
    }

    Notices notices;
    Pane pane;
    app::MessageController::ScreenMetrics screen{800, 0, 0};
    std::unique_ptr<app::MessageManagementService> conversations;
    std::unique_ptr<app::ReceivedChanges> changes;
    std::unique_ptr<app::MessageController> controller;
};

} // namespace list_test
