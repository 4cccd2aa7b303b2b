#pragma once

#include "app/chat_screen/chat_new_view.h"
#include "app/chat_screen/pc_input_view.h"
#include "app/conversation/chat_drop_files.h"
#include "app/ui_kit/mention_input.h"
#include "app/ui_kit/overlay_host.h"
#include "app/ui_kit/send_file_dialog.h"
#include "tests/chat_actions/chat_actions_fixture.h"

#include "app/core/config.h"
#include "app/messaging/message_model_ext.h"
#include "app/ui_kit/common_button.h"

#include <QApplication>
#include <QTest>
#include <QVBoxLayout>

#include <memory>

namespace chat_area_test {

using namespace chat_actions_test;

// The open conversation's controller registered as the desktop's one, and its conversation page with the
// input bar in a window of its own that shows the overlays.
class ChatAreaTest : public ChatActionsTest {
protected:
    void SetUp() override {
        ChatActionsTest::SetUp();
        chat = &framework::Registry::instance().put(std::move(controller));
        // Attachments go up to the API fake, which answers where it keeps them.
        for (const char* path : {"imoss/upload/image", "imoss/upload/big/file", "imoss/upload/file"}) {
            server.on(QString::fromLatin1(path),
                      fakes::ApiAnswer::success(
                          Json{{"fileUrl", "https://files.example/f/kept"}, {"fileSize", 12}}));
        }
        drain();
        window = std::make_unique<QWidget>();
        window->resize(1100, 800);
        auto* layout = new QVBoxLayout(window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        page = new app::ChatNewView(std::nullopt, window.get());
        layout->addWidget(page);
        app::OverlayHost::install(window.get());
        page->bind();
        window->show();
        QApplication::setActiveWindow(window.get());
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        ASSERT_NE(page->inputView(), nullptr);
        box()->setFocus();
        QCoreApplication::processEvents();
        toasts.clear();
        server.clearRequests();
    }

    void TearDown() override {
        if (app::OverlayHost* host = app::OverlayHost::current()) {
            host->dismissAll();
        }
        window.reset();
        drain();
        framework::Registry::instance().remove<ChatNewController>({}, true);
        chat = nullptr;
        ChatActionsTest::TearDown();
    }

    app::AtTextEdit* box() const { return page->inputView()->form()->textBox(); }

    // A message the peer sent, already read, put into his conversation at the time token.
    void addReadPeerMessage(qint64 token, Json map) {
        map["uuid"] = "peer-uuid";
        auto message = std::make_shared<ChatMessage>(token, std::make_shared<Json>(std::move(map)), QString(),
                                                     QString(), int(SendType::sendSuccess));
        message->isRead = true;
        testing_support::await(app::MessageModelExt::insertMessage(peer, message, false, false));
    }

    // Types the text into the box and leaves the caret at the offset (the end when negative).
    void typeText(const QString& text, int caret = -1) {
        box()->setFocus();
        box()->clear();
        const QStringList lines = text.split(QLatin1Char('\n'));
        for (qsizetype i = 0; i < lines.size(); ++i) {
            if (i > 0) {
                box()->textCursor().insertText(QStringLiteral("\n"));
            }
            QTest::keyClicks(box(), lines.at(i));
        }
        QTextCursor cursor = box()->textCursor();
        cursor.setPosition(caret < 0 ? int(text.size()) : caret);
        box()->setTextCursor(cursor);
        box()->redrawNow();
        QCoreApplication::processEvents();
    }

    // The texts the peer channel received, in order.
    QStringList sentTexts() {
        QStringList texts;
        for (const Json& map : publishedOn(kPeerChannel)) {
            texts << QString::fromStdString(map.value("text", std::string()));
        }
        return texts;
    }

    app::SendFileDialog* openDialog() const {
        app::OverlayHost* host = app::OverlayHost::current();
        return host ? qobject_cast<app::SendFileDialog*>(host->topContent()) : nullptr;
    }

    ChatNewController* chat = nullptr;
    std::unique_ptr<QWidget> window;
    app::ChatNewView* page = nullptr;
};

} // namespace chat_area_test
