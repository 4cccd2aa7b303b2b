/*
 * Tests the three upload roads against the fake API: the pool that queues chat messages, the tool
 * whose gate lets one big upload run at a time, and the manager that chooses between a single
 * request and chunks. The tests mostly run a table of cases: clear the recorded requests, write a
 * patterned file, upload it, then compare the received forms with slices of the same bytes. Forms
 * that can arrive out of order are sorted with byChunkNumber first. Pool results come through a
 * callback and have to be waited for, while the tool and the manager return theirs from the
 * awaited call. Tests of file ids freeze the upload clock and must release it again.
 */
#include "app/service/files/file_store.h"
#include "app/service/files/up_file_data.h"
#include "app/service/files/upload_stamp.h"
#include "tests/files/upload_fixture.h"

#include <QCryptographicHash>

#include <algorithm>

using files_tests::MiB;
using files_tests::ReceivedForm;
using testing_support::waitUntil;

namespace {

// What one pool callback delivered, apart from the message.
struct Uploaded {
    QString channelName;
    app::UpFileData result;
    nlohmann::ordered_json extras;
};

QString md5Of(const QByteArray& bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex());
}

// Requests of one batch or wave arrive in any order; chunk forms sorted by number, the closing form last.
QList<ReceivedForm> byChunkNumber(QList<ReceivedForm> forms)
{
    // When just one of the two is a closing form, returning finalB puts the other in front.
    // Arrivals 1, closing, 0 become 0, 1, closing. A missing number reads as 0, and equal forms
    // keep their order of arrival.
    std::stable_sort(forms.begin(), forms.end(), [](const ReceivedForm& a, const ReceivedForm& b) {
        const bool finalA = a.fields.contains(QStringLiteral("chunk_final"));
        const bool finalB = b.fields.contains(QStringLiteral("chunk_final"));
        if (finalA != finalB) {
            return finalB;
        }
        return a.field(QStringLiteral("chunk_number")).toInt() < b.field(QStringLiteral("chunk_number")).toInt();
    });
    return forms;
}

class UploadPoolTest : public files_tests::UploadFixture {
protected:
    // Returns once the message is handed to the pool, which can be before its upload ends. Callers
    // wait for done to grow, and done must live until the callback has run.
    void put(const app::ChatMessagePtr& message, int fileType, std::vector<Uploaded>* done,
             nlohmann::ordered_json extras = nlohmann::ordered_json::object())
    {
        fakes::awaitTask(pool->putUploadFiles(QStringLiteral("chan1"), fileType, message, std::move(extras),
                                              [done](const QString& channel, const app::ChatMessagePtr&,
                                                     const app::UpFileData& result, const nlohmann::ordered_json& x) {
                                                  done->push_back({channel, result, x});
                                              }));
    }
};

// The pool cuts at 5 MiB with no empty chunk, sends two chunks at a time, then the closing form; every
// request carries one file_id made of the stamp and the message name's suffix.
TEST_F(UploadPoolTest, ChunksBatchesAndClosingForm)
{
    struct Case {
        const char* name;
        qint64 size;
        int fileType;
        QString fileName;
        std::vector<qint64> chunks; // sizes in order
        QString suffix;
    };
    // Exactly 10 MiB gives two chunks and no empty third. The empty file sends the closing form
    // alone. A name without a dot is used whole as the suffix, so README gives an id ending in
    // ".README".
    const std::vector<Case> cases = {
        {"12 MiB video", 12 * MiB, 4, QStringLiteral("clip.mp4"), {5 * MiB, 5 * MiB, 2 * MiB}, QStringLiteral("mp4")},
        {"10 MiB file", 10 * MiB, 3, QStringLiteral("notes.tar.gz"), {5 * MiB, 5 * MiB}, QStringLiteral("gz")},
        {"empty file", 0, 3, QStringLiteral("empty.txt"), {}, QStringLiteral("txt")},
        {"name without dot", 1000, 3, QStringLiteral("README"), {1000}, QStringLiteral("README")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        server.clearRequests();
        const QString bigPath = c.fileType == 4 ? QStringLiteral("imoss/upload/big/video")
                                                : QStringLiteral("imoss/upload/big/file");
        // Chunk requests are held, so the test sees how many are in flight together.
        answerChunkedUploads([](const ReceivedForm&) { return fakes::ApiAnswer::hold(); });
        const QByteArray bytes = files_tests::patternBytes(c.size);
        // The file on disk is upload.bin in each case, so the suffix and the file name in the
        // forms can only come from the message.
        const auto message = messageFor(writeFile(QStringLiteral("upload.bin"), bytes), c.fileName);
        std::vector<Uploaded> done;
        put(message, c.fileType, &done, {{"k", 1}});

        std::size_t sent = 0;
        // Twelve MiB runs this twice: two chunks held with two requests seen, then one held with
        // three seen. The request total shows that no chunk of the next batch went out early.
        while (sent < c.chunks.size()) {
            const std::size_t batch = std::min<std::size_t>(2, c.chunks.size() - sent);
            ASSERT_TRUE(waitUntil([&] { return server.heldCount() == static_cast<int>(batch); }));
            EXPECT_EQ(server.requestsTo(bigPath).size(), static_cast<qsizetype>(sent + batch));
            sent += batch;
            // Released only after both checks, because this is what lets the next batch start.
            server.releaseHeld(fakes::ApiAnswer::success());
        }
        ASSERT_TRUE(waitUntil([&] { return !done.empty(); }));

        const QList<ReceivedForm> forms = byChunkNumber(formsTo(bigPath));
        ASSERT_EQ(forms.size(), static_cast<qsizetype>(c.chunks.size() + 1));
        const QString fileId = forms.front().field(QStringLiteral("file_id"));
        EXPECT_TRUE(fileId.endsWith(QLatin1Char('.') + c.suffix)) << fileId.toStdString();
        qint64 offset = 0;
        for (std::size_t k = 0; k < c.chunks.size(); ++k) {
            const ReceivedForm& form = forms[static_cast<qsizetype>(k)];
            EXPECT_EQ(form.field(QStringLiteral("chunk_number")), QString::number(k));
            EXPECT_EQ(form.field(QStringLiteral("userId")), QStringLiteral("42"));
            EXPECT_EQ(form.field(QStringLiteral("channelName")), QStringLiteral("chan1"));
            EXPECT_EQ(form.field(QStringLiteral("fileType")), QString::number(c.fileType));
            EXPECT_EQ(form.field(QStringLiteral("file_id")), fileId);
            // The pool sends no checksum with its chunks; the tool tested further down does.
            EXPECT_FALSE(form.fields.contains(QStringLiteral("check_code")));
            EXPECT_EQ(form.fileName, c.fileName);
            EXPECT_TRUE(form.file == bytes.mid(offset, c.chunks[k])) << "chunk " << k;
            offset += c.chunks[k];
        }
        const ReceivedForm& final = forms.back();
        EXPECT_EQ(final.field(QStringLiteral("chunk_final")), QStringLiteral("true"));
        EXPECT_EQ(final.field(QStringLiteral("file_id")), fileId);
        EXPECT_FALSE(final.hasFile);

        ASSERT_EQ(done.size(), 1u);
        EXPECT_EQ(done[0].channelName, QStringLiteral("chan1"));
        EXPECT_EQ(done[0].result.fileUrl, QStringLiteral("https://files.example/") + fileId);
        EXPECT_EQ(done[0].extras, (nlohmann::ordered_json{{"k", 1}}));
        // Leaves out the empty and the 1000-byte case, for which no final progress value is
        // claimed.
        if (c.size > 1 * MiB) {
            // The sent counts include the form overhead, so the sum reaches the cap.
            EXPECT_DOUBLE_EQ(message->sendProgress.value(), 1.0);
        }
        // By the time the callback has run the pool must be idle again, or the next case would
        // queue behind this one.
        EXPECT_FALSE(pool->isUploading());
    }
}

// A failed chunk ends that upload with "error" and no closing form; the next item then starts and the
// second callback follows the first. Two items stamped in the same millisecond get different ids.
TEST_F(UploadPoolTest, FailedChunkMarksErrorAndQueueMovesOn)
{
    // A fixed clock gives every upload here the same millisecond, so only something besides the
    // time can keep the ids apart.
    app::UploadStamp::setClock([] { return qint64{1700000000000}; });
    // 11 MiB is cut into 5, 5 and 1 MiB, and the chunk refused here is the second one, sent in the
    // first batch. The other file has the same bytes, so only the name decides the outcome.
    answerChunkedUploads([](const ReceivedForm& form) {
        return form.fileName == QLatin1String("bad.mp4") && form.field(QStringLiteral("chunk_number")) == QLatin1String("1")
                   ? fakes::ApiAnswer::http(500, "broken")
                   : fakes::ApiAnswer::success();
    });
    const QByteArray bytes = files_tests::patternBytes(11 * MiB);
    const auto bad = messageFor(writeFile(QStringLiteral("bad.bin"), bytes), QStringLiteral("bad.mp4"));
    const auto good = messageFor(writeFile(QStringLiteral("good.bin"), bytes), QStringLiteral("good.mp4"));
    // This path is never written, so the failure comes from reading the file and not from the
    // server.
    const auto missing = messageFor(folder.filePath(QStringLiteral("gone.bin")), QStringLiteral("gone.mp4"));
    std::vector<Uploaded> done;
    put(bad, 4, &done);
    put(good, 4, &done);
    put(missing, 4, &done);
    // Three were put but two are queued: the first has already left the queue and is uploading.
    EXPECT_EQ(pool->queuedCount(), 2u);
    ASSERT_TRUE(waitUntil([&] { return done.size() == 3; }, std::chrono::seconds(20)));
    app::UploadStamp::setClock({});

    // The results stand in the order of the put calls, so index 0 is the bad file, 1 the good one
    // and 2 the missing one.
    EXPECT_TRUE(done[0].result.isError());
    EXPECT_EQ(done[0].result.fileUrl, QStringLiteral("error"));
    EXPECT_FALSE(done[1].result.isError());
    EXPECT_TRUE(done[2].result.isError()) << "a missing file is reported like any failure";

    QStringList finalIds;
    QSet<QString> allIds;
    // Forms of both uploads land on the one path. The ids of all forms show how many uploads sent
    // something, those of closing forms how many were completed.
    for (const ReceivedForm& form : formsTo(QStringLiteral("imoss/upload/big/video"))) {
        allIds.insert(form.field(QStringLiteral("file_id")));
        if (form.field(QStringLiteral("chunk_final")) == QLatin1String("true")) {
            finalIds.append(form.field(QStringLiteral("file_id")));
        }
    }
    ASSERT_EQ(finalIds.size(), 1) << "the failed upload sends no closing form";
    EXPECT_TRUE(finalIds[0].endsWith(QLatin1String(".mp4")));
    // One id for all forms of bad.mp4 and one for those of good.mp4; the missing file had no bytes
    // to send and adds none.
    EXPECT_EQ(allIds.size(), 2) << "same-millisecond uploads must not share a file id";
}

class NetworkToolTest : public files_tests::UploadFixture {};

// Lets a test start an upload without waiting for it. The outer optional is filled when the call
// has ended, the inner one tells whether there was an answer. path is taken by value so that the
// coroutine keeps its own copy; tool and out must outlive it.
QCoro::Task<> uploadInto(app::NetworkTool* tool, QString path, std::optional<std::optional<app::ApiResponse>>* out)
{
    *out = co_await tool->uploadBigFile(QStringLiteral("42"), QStringLiteral("c"), 3, path,
                                        app::FileStore::getFileName(path));
}

// floor(size / 5 MiB) + 1 chunks (an exact multiple ends with an empty one), a check code per chunk, the
// fields as integers, progress after each chunk and the closing form.
TEST_F(NetworkToolTest, ChunkRuleCheckCodesAndProgress)
{
    struct Case {
        const char* name;
        qint64 size;
        std::vector<qint64> chunks;
    };
    // 10 MiB gives 2 + 1 chunks with the last one empty, 7 MiB + 3 gives 1 + 1 with 2097155 bytes
    // in the second, and an empty file still sends one empty chunk.
    const std::vector<Case> cases = {
        {"exact multiple", 10 * MiB, {5 * MiB, 5 * MiB, 0}},
        {"remainder", 7 * MiB + 3, {5 * MiB, 2 * MiB + 3}},
        {"empty", 0, {0}},
    };
    // Registered once for all cases: clearRequests is there to drop the recorded requests, while
    // the answers have to stay.
    answerChunkedUploads();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        server.clearRequests();
        const QByteArray bytes = files_tests::patternBytes(c.size);
        const QString path = writeFile(QStringLiteral("big.bin"), bytes);
        std::vector<std::pair<int, int>> progress;
        // The awaited call lasts through the closing form, so the forms can be read right away,
        // without the wait the pool needs.
        const auto reply = fakes::awaitTask(tool->uploadBigFile(
            QStringLiteral("42"), QStringLiteral("chan9"), 3, path, QStringLiteral("big.zip"),
            [&progress](int done, int all) { progress.emplace_back(done, all); }));
        ASSERT_TRUE(reply.has_value());
        EXPECT_TRUE(reply->isSuccess());

        const QList<ReceivedForm> forms = byChunkNumber(formsTo(QStringLiteral("imoss/upload/big/file")));
        ASSERT_EQ(forms.size(), static_cast<qsizetype>(c.chunks.size() + 1));
        const int all = static_cast<int>(c.chunks.size());
        qint64 offset = 0;
        for (int j = 0; j < all; ++j) {
            const ReceivedForm& form = forms[j];
            // For the empty last chunk offset equals the file size and the slice is empty; the
            // form must then carry the MD5 of no bytes.
            const QByteArray slice = bytes.mid(offset, c.chunks[static_cast<std::size_t>(j)]);
            EXPECT_EQ(form.field(QStringLiteral("chunk_number")), QString::number(j));
            EXPECT_EQ(form.field(QStringLiteral("check_code")), md5Of(slice));
            EXPECT_EQ(form.file.size(), slice.size());
            EXPECT_TRUE(form.file == slice);
            // The suffix follows the name passed in, big.zip, and not the file on disk, big.bin.
            EXPECT_TRUE(form.field(QStringLiteral("file_id")).endsWith(QLatin1String(".zip")));
            offset += slice.size();
        }
        EXPECT_EQ(forms.back().field(QStringLiteral("chunk_final")), QStringLiteral("true"));
        // One report for each chunk and none for the closing form: 10 MiB ends with (3, 3)
        // although four forms were sent.
        ASSERT_EQ(progress.size(), c.chunks.size());
        EXPECT_EQ(progress.back(), std::make_pair(all, all));
        // The call must take its own entry off the list, or uploads waiting at the gate would be
        // held back.
        EXPECT_TRUE(tool->loadList().empty());
    }
}

// Failures before the closing form answer none and free the gate; two calls started together run one
// after the other with different ids.
TEST_F(NetworkToolTest, FailuresAndGate)
{
    // Only the last case below uses the name bad.bin; the two before it fail whatever the server
    // would answer.
    answerChunkedUploads([](const ReceivedForm& form) {
        return form.fileName == QLatin1String("bad.bin") ? fakes::ApiAnswer::http(500) : fakes::ApiAnswer::success();
    });
    const QString path = writeFile(QStringLiteral("small.bin"), files_tests::patternBytes(1000));
    struct Case {
        const char* name;
        QString userId;
        QString path;
        QString fileName;
    };
    // "4x" has to fail because the fields go out as integers. The missing file and the refused
    // chunk cover failure before and after the first request.
    const std::vector<Case> cases = {
        {"user id not a number", QStringLiteral("4x"), path, QStringLiteral("a.bin")},
        {"missing file", QStringLiteral("42"), folder.filePath(QStringLiteral("none")), QStringLiteral("a.bin")},
        {"failed chunk", QStringLiteral("42"), path, QStringLiteral("bad.bin")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        server.clearRequests();
        // Tests only whether the optional holds an answer, not what the answer says.
        EXPECT_FALSE(fakes::awaitTask(tool->uploadBigFile(c.userId, QStringLiteral("c"), 3, c.path, c.fileName)));
        EXPECT_TRUE(tool->loadList().empty());
        // The list may be empty, as for a file that can't be read; what counts is that no closing
        // form is in it.
        for (const ReceivedForm& form : formsTo(QStringLiteral("imoss/upload/big/file"))) {
            EXPECT_NE(form.field(QStringLiteral("chunk_final")), QStringLiteral("true"));
        }
    }

    server.clearRequests();
    // Both uploads get the same time stamp, so the differing ids checked at the end can't come
    // from the clock.
    app::UploadStamp::setClock([] { return qint64{1700000000000}; });
    std::optional<std::optional<app::ApiResponse>> first;
    std::optional<std::optional<app::ApiResponse>> second;
    const QString pathOne = writeFile(QStringLiteral("one.bin"), files_tests::patternBytes(6 * MiB));
    const QString pathTwo = writeFile(QStringLiteral("two.bin"), files_tests::patternBytes(6 * MiB));
    // Neither call is awaited, so both are under way before the event loop runs again.
    auto one = uploadInto(tool.get(), pathOne, &first);
    auto two = uploadInto(tool.get(), pathTwo, &second);
    // A call enters the list before it passes the gate, so the waiting one is counted as well.
    EXPECT_EQ(tool->loadList().size(), 2u);
    // This looks at the outer optionals, whether both calls have ended; the line after the clock
    // reset looks at the inner ones, whether both got an answer.
    ASSERT_TRUE(waitUntil([&] { return first && second; }, std::chrono::seconds(20)));
    app::UploadStamp::setClock({});
    ASSERT_TRUE(*first && *second);

    const QList<ReceivedForm> forms = formsTo(QStringLiteral("imoss/upload/big/file"));
    // 6 MiB makes two chunks plus the closing form, so three forms for each upload.
    ASSERT_EQ(forms.size(), 6);
    const QString idOne = forms[0].field(QStringLiteral("file_id"));
    // The forms are deliberately left in order of arrival: if the uploads overlapped, the ids
    // among the first three would be mixed.
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(forms[i].field(QStringLiteral("file_id")), idOne) << "the gate lets one upload run at a time";
    }
    EXPECT_NE(forms[3].field(QStringLiteral("file_id")), idOne);
    EXPECT_TRUE(tool->loadList().empty());
}

class FileManagerUploadTest : public files_tests::UploadFixture {};

// Which road a file takes by size and kind, and what reaches progress.
TEST_F(FileManagerUploadTest, RoadByKindAndSize)
{
    // Both roads get answers, so a file that takes the wrong one fails on the request counts below
    // and not on a missing answer.
    answerChunkedUploads();
    for (const QString& path : {QStringLiteral("imoss/upload/image"), QStringLiteral("imoss/upload/audio"),
                               QStringLiteral("imoss/upload/file"), QStringLiteral("imoss/upload/video")}) {
        server.on(path, fakes::ApiAnswer::success({{"fileUrl", "https://files.example/one"},
                                                   {"fileUrlSize", {{"w", 10}}},
                                                   {"vmUrlSize", nlohmann::ordered_json::object()}}));
    }
    struct Case {
        const char* name;
        qint64 size;
        int fileType;
        QString singlePath; // empty: the chunked road
        bool progressExpected;
        std::vector<double> chunkProgress; // exact reports on the chunked road
    };
    // A picture stays on the single road even at 6 MiB, while a file or video of that size is cut
    // into chunks. Exactly 5 MiB still goes as one request, so the limit itself isn't over the
    // limit. The video is cut into 5 and 1 MiB and reports 1/2 and 2/2; the chunked file reports
    // nothing.
    const std::vector<Case> cases = {
        {"6 MiB picture", 6 * MiB, 1, QStringLiteral("imoss/upload/image"), true, {}},
        {"6 MiB file", 6 * MiB, 3, QString(), false, {}},
        {"6 MiB video", 6 * MiB, 4, QString(), true, {0.5, 1.0}},
        {"small voice note", 2000, 2, QStringLiteral("imoss/upload/audio"), true, {}},
        {"5 MiB file", 5 * MiB, 3, QStringLiteral("imoss/upload/file"), true, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        server.clearRequests();
        log.clear();
        const QByteArray bytes = files_tests::patternBytes(c.size);
        const QString path = writeFile(QStringLiteral("up.bin"), bytes);
        std::vector<double> progress;
        const app::UpFileData result = fakes::awaitTask(manager->uploadFile(
            QStringLiteral("42"), QStringLiteral("chan"), path, c.fileType, QStringLiteral("pic.png"), true,
            [&progress](double value) { progress.push_back(value); }));
        EXPECT_FALSE(result.isError());
        if (!c.singlePath.isEmpty()) {
            const auto requests = server.requestsTo(c.singlePath);
            ASSERT_EQ(requests.size(), 1);
            const ReceivedForm form = files_tests::parseForm(requests[0]);
            EXPECT_EQ(form.field(QStringLiteral("check_code")), md5Of(bytes));
            // Kinds 1 and 4 carry this field and the others must not; the comparison checks both
            // directions.
            EXPECT_EQ(form.fields.contains(QStringLiteral("upload_type")), c.fileType == 1 || c.fileType == 4);
            EXPECT_TRUE(form.file == bytes);
            EXPECT_EQ(result.fileUrlSize, (nlohmann::ordered_json{{"w", 10}}));
            EXPECT_TRUE(log.contains(QStringLiteral("uploadFile: >>>>>>>上传成功--") + path));
            ASSERT_FALSE(progress.empty());
            // Only the last value is fixed; how many reports come before it depends on how the
            // bytes leave the socket.
            EXPECT_DOUBLE_EQ(progress.back(), 1.0);
        } else {
            // Two chunks and the closing form.
            EXPECT_EQ(server.requestsTo(c.fileType == 4 ? QStringLiteral("imoss/upload/big/video")
                                                        : QStringLiteral("imoss/upload/big/file"))
                          .size(),
                      3);
            // For the chunked file the expected list is empty, so a single stray report fails the
            // case.
            EXPECT_EQ(progress, c.chunkProgress);
        }
    }
}

// Failures give the error value and their log lines; only an unreadable file fails the call.
TEST_F(FileManagerUploadTest, Failures)
{
    // The two refusals differ in kind: this one is a proper answer that carries an error code, the
    // next one an HTTP status.
    server.on(QStringLiteral("imoss/upload/image"), fakes::ApiAnswer::failure(1001, QStringLiteral("refused")));
    server.on(QStringLiteral("manage/chatfile/upload"), fakes::ApiAnswer::http(500, "down"));
    answerChunkedUploads([](const ReceivedForm&) { return fakes::ApiAnswer::http(500); });
    const QString small = writeFile(QStringLiteral("s.png"), "png");
    // 6 MiB is over the limit for one request, so this video takes the chunked road and fails
    // there on its chunks.
    const QString large = writeFile(QStringLiteral("l.mp4"), files_tests::patternBytes(6 * MiB));
    struct Case {
        const char* name;
        QString path;
        int fileType;
    };
    for (const Case& c : std::vector<Case>{{"envelope failure", small, 1},
                                           {"HTTP 500 on another kind", small, 7},
                                           {"failed chunk", large, 4}}) {
        SCOPED_TRACE(c.name);
        log.clear();
        const app::UpFileData result =
            fakes::awaitTask(manager->uploadFile(QStringLiteral("42"), QStringLiteral("c"), c.path, c.fileType));
        EXPECT_TRUE(result.isError());
        // The failure line is looked for only on the single-request road; the chunked case is
        // judged by its result alone.
        if (c.fileType != 4) {
            EXPECT_TRUE(log.contains(QStringLiteral("uploadFile: >>>>>>>上传失败--") + c.path));
        }
    }
    // Cleared so that the last check proves the missing file sent nothing at all.
    server.clearRequests();
    // A file that can't be read makes the call throw, unlike a refusal by the server, which comes
    // back as an error value. Callers have to handle both.
    EXPECT_THROW(fakes::awaitTask(manager->uploadFile(QStringLiteral("42"), QStringLiteral("c"),
                                                      folder.filePath(QStringLiteral("missing")), 1)),
                 std::exception);
    EXPECT_TRUE(server.requests().isEmpty());
}

TEST(UpFileDataTest, ReadsWritesAndMarksErrors)
{
    using Json = nlohmann::ordered_json;
    // The keys are out of order on purpose of the comparison below, and two have the wrong type:
    // an array where an object belongs and a number where a string belongs.
    const app::UpFileData read = app::UpFileData::fromJson(Json{{"smallBigUrlSize", Json::array()},
                                                                {"fileUrl", "u"},
                                                                {"fileSize", 5},
                                                                {"vmUrl", 3},
                                                                {"fileUrlSize", {{"w", 1}}},
                                                                {"vmUrlSize", Json::object()}});
    EXPECT_EQ(read.fileUrl, QStringLiteral("u"));
    EXPECT_EQ(read.fileSize, 5);
    EXPECT_FALSE(read.vmUrl.has_value()) << "a value of another type counts as absent";
    // Compared as text because the order of the keys counts: it follows the type's own order, not
    // that of the input. Absent strings are written as null, while a size that is absent or of the
    // wrong type becomes an empty object.
    EXPECT_EQ(read.toJson().dump(),
              R"({"fileUrl":"u","fileSize":5,"vmUrl":null,"smfileUrl":null,"smallBigUrl":null,)"
              R"("fileUrlSize":{"w":1},"smallBigUrlSize":{},"vmUrlSize":{}})");
    EXPECT_TRUE(app::UpFileData::error().isError());
    // A result with nothing filled in is not an error; only the explicit marker makes it one.
    EXPECT_FALSE(app::UpFileData().isError());
}

} // namespace
