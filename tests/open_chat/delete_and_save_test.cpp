#include "open_chat_fixture.h"

#include "app/service/files/downloads.h"
#include "app/service/files/file_manager.h"
#include "app/service/files/file_store.h"
#include "tests/fakes/https_server.h"

#include <QDir>

namespace {

using namespace open_chat_test;

// Files over HTTPS on loopback.
class FileHost final : public fakes::HttpsServer {
public:
    [[nodiscard]] QString url(const QString& name) const {
        return QStringLiteral("https://%1/files/%2").arg(origin(), name);
    }

protected:
    void handle(const fakes::HttpRequest&, fakes::HttpReplyPtr reply) override {
        reply->respond(200, "attachment bytes", "application/octet-stream");
    }
};

// The failure a task ends with, as text; empty when it succeeded.
template <typename T> std::string errorTextOf(QCoro::Task<T> task) {
    auto message = std::make_shared<std::string>();
    testing_support::await([](QCoro::Task<T> inner, std::shared_ptr<std::string> out) -> QCoro::Task<> {
        try {
            co_await std::move(inner);
        } catch (const std::exception& error) {
            *out = error.what();
        }
    }(std::move(task), message));
    return *message;
}

class DeleteAndSaveTest : public OpenChatTest {
protected:
    int ids = 55;
    ChatMessagePtr inGroup(const char* uuid, const char* text) {
        Json map{{"mType", "text"}, {"text", text}, {"messageId", std::to_string(++ids)}};
        ChatMessagePtr made = listedMessage(group, map);
        (*made->map)["uuid"] = uuid;
        return made;
    }
};

TEST_F(DeleteAndSaveTest, AnOrdinaryMemberCannotDeleteASelectionWithAForeignMessage) {
    struct Case {
        const char* name;
        QString memberType;
        bool deleted;
    };
    const std::vector<Case> cases = {
        {"ordinary member", QStringLiteral("2"), false},
        {"group owner", QStringLiteral("1"), true},
        {"administrator", QStringLiteral("3"), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        toasts.clear();
        controller->openConversation(group, {{QStringLiteral("groupId"), QStringLiteral("42")},
                                             {QStringLiteral("currentMemberType"), c.memberType}});
        const auto deletesBefore = server.requestsTo(kDeletePath).size();
        const auto publishedBefore = realtimeServer->published(kGroupChannel).size();
        // The selection starts with the user's own message.
        const std::vector<ChatMessagePtr> selection = {inGroup("own-uuid", "mine"),
                                                       inGroup("peer-uuid", "theirs")};
        const bool result = testing_support::await(controller->deleteMeg(selection));
        drain();
        EXPECT_EQ(result, c.deleted);
        EXPECT_EQ(server.requestsTo(kDeletePath).size(), deletesBefore + (c.deleted ? 1 : 0));
        if (!c.deleted) {
            EXPECT_EQ(toasts, QStringList{QStringLiteral("Messages of other members cannot be deleted")});
            EXPECT_EQ(realtimeServer->published(kGroupChannel).size(), publishedBefore) << "nothing was sent";
            EXPECT_NE(app::MessageModelExt::getChatMessageByTimeToken(*group, selection[1]->timetoken),
                      nullptr);
        } else {
            EXPECT_TRUE(
                waitUntil([&] { return realtimeServer->published(kGroupChannel).size() > publishedBefore; }));
        }
    }
    EXPECT_FALSE(testing_support::await(controller->deleteMeg({})));
}

TEST_F(DeleteAndSaveTest, SavingKeepsTheSendersNameInsideThePickedFolder) {
    FileHost host;
    app::FileStore::setFileDirectory(folder.filePath(QStringLiteral("store")));
    app::TransferSettings::instance().sslConfiguration =
        fakes::TlsIdentity::forThisRun().clientConfiguration();
    QStringList fileToasts;
    app::FileUi::instance() = {[](const QString&) {}, [] {},
                               [&](const QString& text) { fileToasts << text; }};
    const QString picked = folder.filePath(QStringLiteral("chosen/deep"));
    ASSERT_TRUE(QDir().mkpath(picked));

    auto text = std::make_shared<ChatMessage>(
        17000000000000007, std::make_shared<Json>(Json{{"mType", "text"}, {"text", "no file"}}), QString(),
        QString(), 0);
    EXPECT_EQ(errorTextOf(controller->saveFile(text, picked)), "Unsupported file type");

    auto file = std::make_shared<ChatMessage>(
        17000000000000008,
        std::make_shared<Json>(Json{{"mType", "file"},
                                    {"path", host.url(QStringLiteral("report")).toStdString()},
                                    {"text", R"({"phonePath":"../../x.desktop"})"}}),
        QString(), QString(), 0);
    const int refreshed = controller->viewRefreshCounter.value();
    EXPECT_EQ(errorTextOf(controller->saveFile(file, picked)), "");
    EXPECT_TRUE(QFileInfo::exists(picked + QStringLiteral("/x.desktop")));
    EXPECT_FALSE(QFileInfo::exists(folder.filePath(QStringLiteral("x.desktop"))));
    EXPECT_FALSE(QFileInfo::exists(folder.filePath(QStringLiteral("chosen/x.desktop"))));
    EXPECT_EQ(file->localPath.value_or(QString()), picked + QStringLiteral("/x.desktop"));
    EXPECT_EQ(controller->viewRefreshCounter.value(), refreshed + 1);
    app::FileUi::instance() = {};
}

} // namespace
