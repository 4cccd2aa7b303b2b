#pragma once

#include "app/conversation/chat_actions.h"
#include "app/conversation/chat_show_events.h"
#include "app/service/files/upload_files_pool.h"
#include "tests/open_chat/open_chat_fixture.h"

#include <QFile>

#include <memory>
#include <vector>

namespace chat_actions_test {

using namespace open_chat_test;

inline const QString kTopListPath = QStringLiteral("manage/chatfile/top_message_list");

// The open conversation with the actions' outside parts: uploads to the API fake, files "opened" into a
// list, and whatever a test installs for the native conversion, the capture and the camera.
class ChatActionsTest : public OpenChatTest {
protected:
    void SetUp() override {
        OpenChatTest::SetUp();
        app::UploadFilesPoolOptions poolOptions;
        poolOptions.api = uploadApi.get();
        poolOptions.userId = [] { return QStringLiteral("7"); };
        pool = std::make_unique<app::UploadFilesPool>(poolOptions);
        services.fileManager = fileManager.get();
        services.uploads = pool.get();
        services.openLocalFile = [this](const QString& path) {
            opened.push_back(path);
            return true;
        };
        app::setChatActionServices(services);
        // The opening of the fixture's conversation asked for its pins.
        EXPECT_TRUE(tasksEnded("getTopMessages"));
        drain();
        server.clearRequests();
    }

    void TearDown() override {
        drain();
        app::setChatActionServices({});
        OpenChatTest::TearDown();
        pool.reset();
    }

    void install() { app::setChatActionServices(services); }

    // A file of the given size that takes no room on the disk.
    QString sparseFile(const QString& name, qint64 size) {
        const QString path = folder.filePath(QStringLiteral("picked/") + name);
        QDir().mkpath(QFileInfo(path).path());
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        EXPECT_TRUE(file.resize(size));
        return path;
    }

    // The user's messages listed in the conversation, newest first.
    std::vector<ChatMessagePtr> ownListed(const MessageBodyPtr& where) {
        std::vector<ChatMessagePtr> own;
        for (const ChatMessagePtr& m : app::MessageModelExt::getChatMessageList(*where)) {
            if (m->position && !m->isTimeMessage) {
                own.push_back(m);
            }
        }
        return own;
    }

    app::ChatActionServices services;
    std::unique_ptr<app::UploadFilesPool> pool;
    std::vector<QString> opened;
};

} // namespace chat_actions_test
