/*
 * Checks the repository's call and upload operations against a fake server: the paths and bodies
 * they send, the answers they accept and the input they refuse. The call tests share one room and
 * a random uid of 8801, which comes back in expected bodies. The upload tests write real files
 * into the fixture's folder, take the received body apart with formParts() and compare the parts
 * as one list through partNames(), so a missing, extra or misplaced field shows at once.
 */
#include "operations_fixture.h"

#include "app/service/preferences_store.h"
#include "app/service/user_data.h"

#include <QFile>

#include <algorithm>

namespace {

using namespace operations_two;
using http_tests::run;

const QString kRoom = QStringLiteral("room-1");

class CallOperations : public OperationsFixture {
protected:
    void SetUp() override {
        OperationsFixture::SetUp();
        ASSERT_TRUE(app::PreferencesStore::instance().load(folder.path() + QStringLiteral("/prefs.json")));
        // The uid is sent as user_random_uid inside active_user when a room is joined with
        // operate_type 5; type 1 sends no such object.
        app::UserData::instance().setRandomUid(8801);
    }
    void TearDown() override { app::PreferencesStore::instance().unload(); }
};

TEST_F(CallOperations, SendTheirBodiesWithTheirRepeatRules) {
    // getAgoraToken fails unless the answer's data is a map, so its two rows come with this
    // record.
    const Json token = {{"token", "t"}, {"share_token", "s"}, {"user_id", 7}, {"user_random_id", 8801}};
    checkOperations({
        {"getAgoraToken calling out by default", [&] { return discard(repository->getAgoraToken(kRoom)); },
         "agora/v2/agora/token", R"({"channel_name":"room-1","role":1})", false, true, token},
        {"getAgoraToken answering", [&] { return discard(repository->getAgoraToken(kRoom, false)); },
         "agora/v2/agora/token", R"({"channel_name":"room-1","role":2})", false, true, token},
        {"createVideoRoom",
         [&] {
             // The group id is passed as the text "300" and has to arrive as the number 300. The
             // operation adds role 1 by itself.
             return discard(
                 repository->createVideoRoom(kRoom, 2, QStringLiteral("300"), QStringLiteral("G")));
         },
         "agora/v1/channel/create/room",
         R"({"channel_name":"room-1","role":1,"group_id":300,"chat_type":2,"group_name":"G"})", false, false},
        {"joinVideoRoom", [&] { return discard(repository->joinVideoRoom(kRoom, 1)); },
         "agora/v1/channel/join/room", R"({"channel_name":"room-1","operate_type":1})"},
        {"joinVideoRoom as an active user", [&] { return discard(repository->joinVideoRoom(kRoom, 5)); },
         "agora/v1/channel/join/room",
         R"({"channel_name":"room-1","operate_type":5,"active_user":{"user_id":7,"user_random_uid":8801,"is_stranger":1}})"},
        {"refuseJoinVideoRoom", [&] { return discard(repository->refuseJoinVideoRoom(kRoom, 3)); },
         "agora/v1/channel/cancel/join/room", R"({"channel_name":"room-1","operate_type":3})"},
        {"leaveVideoRoom", [&] { return discard(repository->leaveVideoRoom(kRoom)); },
         "agora/v1/channel/leave/room", R"({"channel_name":"room-1"})"},
        {"inviteMemberJoinRoom",
         [&] {
             return discard(repository->inviteMemberJoinRoom(kRoom, 2, Json::array({Json{{"user_id", 4}}})));
         },
         "agora/v1/channel/invite/users",
         R"({"channel_name":"room-1","chat_type":2,"invite_user_list":[{"user_id":4}]})", false, false},
        {"getVideoRoomUserList", [&] { return discard(repository->getVideoRoomUserList(kRoom)); },
         "agora/v1/channel/room/user/list", R"({"channel_name":"room-1","pageSize":100,"pageNum":0})"},
        {"applyShareScreen", [&] { return discard(repository->applyShareScreen(kRoom)); },
         "agora/v1/channel/create/share/screen", R"({"channel_name":"room-1"})", false, false},
        {"stopShareScreen", [&] { return discard(repository->stopShareScreen(kRoom)); },
         "agora/v1/channel/close/share/screen", R"({"channel_name":"room-1"})"},
        {"closeMicrophone", [&] { return discard(repository->closeMicrophone(kRoom, 4)); },
         "agora/v1/channel/close/voice/status", R"({"channel_name":"room-1","other_user_id":4})"},
        {"openMicrophoneStatus", [&] { return discard(repository->openMicrophoneStatus(kRoom)); },
         "agora/v1/channel/open/voice/status", R"({"channel_name":"room-1"})"},
    });
}

TEST_F(CallOperations, TheActiveUserCarriesNullForAStoredIdThatIsNoNumber) {
    server.setFallback([](const fakes::ApiRequest&) { return ApiAnswer::success(); });
    // Joining a room sends null for an id that cannot be read as a number and goes ahead, whereas
    // addUserToBlackList throws for the same id.
    userId = QStringLiteral("not-a-number");
    run(repository->joinVideoRoom(kRoom, 5));
    EXPECT_EQ(
        server.requests().last().body,
        R"({"channel_name":"room-1","operate_type":5,"active_user":{"user_id":null,"user_random_uid":8801,"is_stranger":1}})");
    // Elsewhere the own id is strict.
    EXPECT_THROW(run(repository->addUserToBlackList(QStringLiteral("4"))), app::IdFormatException);
}

TEST_F(CallOperations, TheTokenRecordNeedsAMap) {
    const QString path = QStringLiteral("agora/v2/agora/token");
    server.on(path,
              ApiAnswer::success(
                  {{"token", "call"}, {"share_token", "share"}, {"user_id", 7}, {"user_random_id", 8801}}));
    const app::AgoraToken token = run(repository->getAgoraToken(kRoom));
    EXPECT_EQ(token.token, QStringLiteral("call"));
    EXPECT_EQ(token.shareToken, QStringLiteral("share"));
    EXPECT_EQ(token.userRandomId, 8801);
    // The status is success in all three cases; null, a list and a plain string fail because no
    // record can be read from them.
    for (const Json& data : {Json(), Json::array({1}), Json("token")}) {
        server.on(path, ApiAnswer::success(data));
        EXPECT_THROW(run(repository->getAgoraToken(kRoom)), app::AppException) << data.dump();
    }
    // The tokens are secrets: they reach no log.
    EXPECT_FALSE(log.anyContains(QStringLiteral("\"call\"")));
    // The quotation mark ties the search to the value: it matches the end of "share" in the JSON
    // but not the key share_token.
    EXPECT_FALSE(log.anyContains(QStringLiteral("share\"")));
}

// ---- multipart forms ----

struct FormPart {
    QString name;
    QString fileName; // empty for a plain field
    QByteArray value;
};

// The parts of a multipart/form-data body in their order.
QList<FormPart> formParts(const fakes::ApiRequest& request) {
    const QByteArray type = request.header("Content-Type");
    const qsizetype at = type.indexOf("boundary=");
    if (at < 0) {
        ADD_FAILURE() << "no multipart form: " << type.constData();
        return {};
    }
    // 9 is the length of "boundary=". Quotation marks around the value are not part of the
    // boundary, and with them the delimiter would not be found in the body.
    QByteArray boundary = type.mid(at + 9);
    if (boundary.startsWith('"')) {
        boundary = boundary.mid(1, boundary.size() - 2);
    }
    const QByteArray delimiter = "--" + boundary;
    QList<FormPart> parts;
    qsizetype from = request.body.indexOf(delimiter);
    while (from >= 0) {
        const qsizetype start = from + delimiter.size();
        if (request.body.mid(start, 2) == "--") {
            break;
        }
        const qsizetype next = request.body.indexOf(delimiter, start);
        if (next < 0) {
            break;
        }
        // For a boundary B and the body "--B\r\nH\r\n\r\nV\r\n--B--", start is 3 and next is 13,
        // so the chunk is the 6 bytes from 5 on, "H\r\n\r\nV". The empty line is at 1, which makes
        // H the headers and V the value.
        const QByteArray chunk = request.body.mid(start + 2, next - start - 4); // skip CRLF both ends
        const qsizetype split = chunk.indexOf("\r\n\r\n");
        const QByteArray headers = chunk.left(split);
        FormPart part;
        part.value = chunk.mid(split + 4);
        // The first hit is the field's own name as long as it stands before "filename=", which
        // contains the same characters. 6 and 10 are the lengths of the two marks with their
        // opening quotation mark.
        const qsizetype nameAt = headers.indexOf("name=\"");
        part.name = QString::fromUtf8(headers.mid(nameAt + 6, headers.indexOf('"', nameAt + 6) - nameAt - 6));
        if (const qsizetype fileAt = headers.indexOf("filename=\""); fileAt >= 0) {
            part.fileName =
                QString::fromUtf8(headers.mid(fileAt + 10, headers.indexOf('"', fileAt + 10) - fileAt - 10));
        }
        parts.append(part);
        // The delimiter that ends this part also opens the next, so the search goes on from it and
        // not past it.
        from = next;
    }
    return parts;
}

// Gives one text for each part, such as userId=7 or file=clip.bin. A file shows its name in place
// of its bytes, so its content has to be checked apart.
QStringList partNames(const QList<FormPart>& parts) {
    QStringList names;
    for (const FormPart& part : parts) {
        names << part.name + QLatin1Char('=') +
                     (part.fileName.isEmpty() ? QString::fromUtf8(part.value) : part.fileName);
    }
    return names;
}

class UploadOperations : public OperationsFixture {
protected:
    // The local QFile is closed when the method returns, so the bytes are written out before an
    // upload opens the path.
    QString writeFile(const QString& name, const QByteArray& bytes) {
        const QString path = folder.path() + QLatin1Char('/') + name;
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }
};

TEST_F(UploadOperations, AMessageFileGoesToItsKindsPathWithItsFields) {
    const QString path = writeFile(QStringLiteral("clip.bin"), QByteArray(70000, 'z'));
    server.setFallback([](const fakes::ApiRequest&) { return ApiAnswer::success({{"fileUrl", "u"}}); });
    struct Case {
        int kind;
        QString path;
        bool uploadType;
    };
    // The kind picks the path, and 0 shares the path of 5. The field upload_type is expected for
    // kinds 1 and 4 alone.
    const Case cases[] = {
        {1, QStringLiteral("imoss/upload/image"), true},
        {2, QStringLiteral("imoss/upload/audio"), false},
        {3, QStringLiteral("imoss/upload/file"), false},
        {4, QStringLiteral("imoss/upload/video"), true},
        {5, QStringLiteral("manage/chatfile/upload"), false},
        {0, QStringLiteral("manage/chatfile/upload"), false},
    };
    for (const Case& c : cases) {
        server.clearRequests();
        // Starting at -1 makes the checks below fail if the progress callback is never called. The
        // total has to exceed the file's 70000 bytes because it covers the whole form with its
        // headers and fields, and the bytes sent have to reach it.
        qint64 lastSent = -1;
        qint64 lastTotal = -1;
        const app::ApiResponse reply = run(repository->uploadFile(
            QStringLiteral("7"), QStringLiteral("ch7_9"), c.kind, path, QStringLiteral("clip.bin"),
            QStringLiteral("0f1e"), true, [&](qint64 sent, qint64 total) {
                lastSent = std::max(lastSent, sent);
                lastTotal = std::max(lastTotal, total);
            }));
        EXPECT_EQ(reply.data["fileUrl"], "u");
        ASSERT_EQ(server.requests().size(), 1) << c.kind;
        const fakes::ApiRequest& sent = server.requests().first();
        EXPECT_EQ(sent.path, c.path) << c.kind;
        QStringList expected{QStringLiteral("userId=7"), QStringLiteral("channelName=ch7_9"),
                             QStringLiteral("fileType=%1").arg(c.kind), QStringLiteral("check_code=0f1e")};
        // The order counts: upload_type stands between check_code and the file, and the file comes
        // last, which the size check on parts.last() relies on.
        if (c.uploadType) {
            expected << QStringLiteral("upload_type=2");
        }
        expected << QStringLiteral("file=clip.bin");
        const QList<FormPart> parts = formParts(sent);
        EXPECT_EQ(partNames(parts), expected) << c.kind;
        ASSERT_FALSE(parts.isEmpty());
        EXPECT_EQ(parts.last().value.size(), 70000) << c.kind;
        EXPECT_GT(lastTotal, 70000) << c.kind;
        EXPECT_EQ(lastSent, lastTotal) << c.kind;
    }
}

TEST_F(UploadOperations, LargePartsAvatarsAndUnreadableFiles) {
    server.setFallback([](const fakes::ApiRequest&) { return ApiAnswer::success(); });
    // For large parts kind 1 shares the path of kind 3, while 4 has its own. The caller builds the
    // form, and its field and file arrive unchanged.
    for (const auto& [kind, path] :
         {std::pair{4, "imoss/upload/big/video"}, std::pair{3, "imoss/upload/big/file"},
          std::pair{1, "imoss/upload/big/file"}}) {
        server.clearRequests();
        app::MultipartForm form;
        form.fields.emplace_back(QStringLiteral("chunk_number"), QStringLiteral("2"));
        form.files.push_back({QStringLiteral("file"), QStringLiteral("1.mp4"), {}, "PART", {}});
        run(repository->uploadBigFile(kind, form));
        ASSERT_EQ(server.requests().size(), 1);
        EXPECT_EQ(server.requests().first().path, QString::fromLatin1(path)) << kind;
        EXPECT_EQ(partNames(formParts(server.requests().first())),
                  (QStringList{QStringLiteral("chunk_number=2"), QStringLiteral("file=1.mp4")}));
    }

    // A name that would end the part's header is cut down to a plain base name.
    const QString picture = writeFile(QStringLiteral("me.png"), "PNG");
    server.clearRequests();
    // The directories up to the last slash go, and so do the quotation mark, the carriage return
    // and the line feed. What is left of the name is "meX: 1.png", on one line.
    run(repository->uploadAvatar(QStringLiteral("7"), picture, QStringLiteral("../x/me\"\r\nX: 1.png")));
    ASSERT_EQ(server.requests().size(), 1);
    EXPECT_EQ(server.requests().first().path, QStringLiteral("imoss/upload/avatar"));
    EXPECT_EQ(partNames(formParts(server.requests().first())),
              (QStringList{QStringLiteral("userId=7"), QStringLiteral("fileType=1"),
                           QStringLiteral("file=meX: 1.png")}));

    server.clearRequests();
    const QString missing = folder.path() + QStringLiteral("/gone.png");
    EXPECT_THROW(run(repository->uploadAvatar(QStringLiteral("7"), missing, QStringLiteral("gone.png"))),
                 app::AppException);
    EXPECT_THROW(run(repository->uploadFile(QStringLiteral("7"), QStringLiteral("c"), 1, missing,
                                            QStringLiteral("gone.png"), QStringLiteral("x"), false)),
                 app::AppException);
    // The picture exists here, so the id "7x" is the one thing wrong, and it gives another
    // exception than the missing file. Neither problem may lead to a request, which the empty list
    // below confirms.
    EXPECT_THROW(run(repository->uploadFile(QStringLiteral("7x"), QStringLiteral("c"), 1, picture,
                                            QStringLiteral("me.png"), QStringLiteral("x"), false)),
                 app::IdFormatException);
    EXPECT_TRUE(server.requests().isEmpty());

    // With a readable file and a valid id the upload is refused by the server instead, and the
    // caller gets an AppException for that too.
    server.on(QStringLiteral("imoss/upload/avatar"), ApiAnswer::failure(90001, "no"));
    EXPECT_THROW(run(repository->uploadAvatar(QStringLiteral("7"), picture, QStringLiteral("me.png"))),
                 app::AppException);
}

} // namespace
