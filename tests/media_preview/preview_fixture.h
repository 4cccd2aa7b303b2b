#pragma once

#include "app/history/preview/im_preview_controller.h"
#include "app/history/preview/im_preview_view.h"
#include "app/history/preview/preview_entry.h"
#include "app/messaging/message_management_service.h"
#include "app/messaging/message_model_ext.h"
#include "app/service/local_files.h"
#include "app/ui_kit/overlay_host.h"
#include "framework/registry.h"
#include "tests/chat_actions/chat_actions_fixture.h"

#include <QFile>
#include <QImage>
#include <QTest>

#include <memory>
#include <vector>

namespace media_preview_test {

using namespace chat_actions_test;

// The open conversation of the send path's fixture on a window with its overlay host, and a main window
// that records what the viewer asks of it.
class PreviewTest : public ChatActionsTest {
protected:
    void SetUp() override {
        ChatActionsTest::SetUp();
        app::MessageManagementService::instance().messageBodyList.push_back(peer);
        app::MessageManagementService::instance().messageBodyList.push_back(group);
        window = std::make_unique<QWidget>();
        window->resize(1000, 700);
        host = app::OverlayHost::install(window.get());
        window->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        app::PreviewWindow recording;
        recording.isMaximized = [this] { return maximized; };
        recording.maximize = [this]() -> QCoro::Task<> {
            windowCalls.push_back(QStringLiteral("maximize with %1 dialogs").arg(host->dialogCount()));
            maximized = true;
            co_return;
        };
        recording.unmaximize = [this]() -> QCoro::Task<> {
            windowCalls.push_back(QStringLiteral("unmaximize"));
            maximized = false;
            co_return;
        };
        app::setPreviewWindow(recording);
    }
    void TearDown() override {
        if (host) {
            host->dismissAll();
        }
        drain();
        app::setPreviewWindow({});
        app::setMessageActionServices({});
        app::PreviewStatueSingleton::instance().setPreviewDismiss();
        framework::Registry::instance().remove<app::ImPreviewController>({}, true);
        auto& store = app::MessageManagementService::instance();
        store.burnTimers.clear();
        store.messageBodyList.clear();
        window.reset();
        ChatActionsTest::TearDown();
    }

    // A message of the conversation, listed and stored.
    ChatMessagePtr stored(const MessageBodyPtr& where, Json map, qint64 timeToken, bool own = false) {
        ChatMessagePtr made = unstored(std::move(map), timeToken, own);
        testing_support::await(app::MessageModelExt::insertMessage(where, made));
        settle();
        return made;
    }
    ChatMessagePtr unstored(Json map, qint64 timeToken, bool own = false) {
        if (!map.contains("uuid")) {
            map["uuid"] = own ? kOwnUuid.toStdString() : "peer-uuid";
        }
        ChatMessage::Options options;
        options.position = own;
        return std::make_shared<ChatMessage>(timeToken, std::make_shared<Json>(std::move(map)),
                                             QStringLiteral("https://cdn.example/a.png"), QStringLiteral("Grace"), 0,
                                             options);
    }
    static Json picture(const std::string& origin, const char* kind = "image") {
        Json text{{"originUrl", origin}, {"smallBigUrl", origin}};
        return Json{{"mType", kind}, {"path", origin}, {"text", text.dump()}};
    }
    // A small PNG at path.
    static QString writePng(const QString& path) {
        QDir().mkpath(QFileInfo(path).path());
        QImage image(40, 30, QImage::Format_RGB32);
        image.fill(Qt::darkCyan);
        EXPECT_TRUE(image.save(path, "PNG"));
        return path;
    }

    // Opens the viewer as the chat does and hands back its controller (null when nothing opened).
    app::ImPreviewController* open(const ChatMessagePtr& message, const MessageBodyPtr& where) {
        testing_support::await(app::PreviewUtil::showPreviewAndWait(message, app::ImPreviewFromType::chat, where));
        QCoreApplication::processEvents();
        auto* shown = framework::Registry::instance().tryFind<app::ImPreviewController>();
        if (shown) {
            shown->setChatNewController(controller.get());
        }
        return shown;
    }
    app::ImPreviewView* view() const {
        return host ? qobject_cast<app::ImPreviewView*>(host->topContent()) : nullptr;
    }
    // Lets closed dialogs go and the work after them finish.
    void drain() {
        for (int round = 0; round < 4; ++round) {
            settle();
            QCoreApplication::processEvents();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }

    std::unique_ptr<QWidget> window;
    QPointer<app::OverlayHost> host;
    bool maximized = false;
    std::vector<QString> windowCalls;
};

} // namespace media_preview_test
