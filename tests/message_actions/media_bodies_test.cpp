#include "app/chat_screen/chat_row_layout.h"
#include "app/chat_screen/media_bodies.h"
#include "app/chat_screen/media_row_layout.h"
#include "app/chat_screen/media_row_painter.h"
#include "app/core/translation_service.h"
#include "app/service/user_data.h"
#include "framework/translations.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

namespace {

using app::ChatMessage;
using app::ChatMessagePtr;
using Json = nlohmann::ordered_json;

ChatMessagePtr message(Json map, bool own = false, app::SendType state = app::SendType::sendSuccess) {
    ChatMessage::Options options;
    options.position = own;
    auto made = std::make_shared<ChatMessage>(17000000000000001, std::make_shared<Json>(std::move(map)),
                                              QString(), QStringLiteral("Pat"), 0, options);
    made->sendType.setValue(state);
    return made;
}

std::string imageText(Json object) {
    return object.dump();
}

class MediaBodiesTest : public ::testing::Test {
protected:
    void SetUp() override {
        app::TranslationService::installBuiltInTables();
        framework::Translations::instance().setLocale(QStringLiteral("en"), QStringLiteral("US"));
    }
};

TEST_F(MediaBodiesTest, ImagesShowTheRightPictureAtTheRightSize) {
    struct Case {
        const char* name;
        Json map;
        QString shown;
        std::optional<QSizeF> size;
    };
    const Json sizes = Json{{"smallUrl", "https://c/s.jpg"},
                            {"smallBigUrl", "https://c/m.jpg"},
                            {"originUrl", "https://c/o.jpg"}};
    const auto with = [&](double w, double h) {
        Json object = sizes;
        object["fileUrlSize"] = Json{{"width", w}, {"height", h}};
        return object;
    };
    const std::vector<Case> cases = {
        {"landscape", Json{{"mType", "image"}, {"text", imageText(with(1200, 600))}}, "https://c/m.jpg",
         QSizeF(300, 150)},
        {"portrait", Json{{"mType", "image"}, {"text", imageText(with(100, 600))}}, "https://c/m.jpg",
         QSizeF(50, 300)},
        {"small", Json{{"mType", "image"}, {"text", imageText(with(200, 100))}}, "https://c/m.jpg",
         QSizeF(200, 100)},
        {"no size", Json{{"mType", "image"}, {"text", imageText(sizes)}}, "https://c/m.jpg", std::nullopt},
        {"gif",
         Json{{"mType", "image"},
              {"text", imageText(Json{{"smallUrl", "https://c/s.jpg"}, {"originUrl", "https://c/a.GIF"}})}},
         "https://c/a.GIF", std::nullopt},
        {"small only", Json{{"mType", "image"}, {"text", imageText(Json{{"smallUrl", "https://c/s.jpg"}})}},
         "https://c/s.jpg", std::nullopt},
        {"not json", Json{{"mType", "image"}, {"path", "https://c/p.jpg"}, {"text", "{oops"}},
         "https://c/p.jpg", std::nullopt},
    };
    for (const Case& c : cases) {
        const ChatMessagePtr m = message(c.map);
        EXPECT_EQ(app::ImageBody::shownImage(*m), c.shown) << c.name;
        EXPECT_EQ(app::ImageBody::boxSize(*m), c.size) << c.name;
    }
    // While sending, the picked picture's size holds; a received burn-after-reading picture keeps its
    // placeholder.
    const ChatMessagePtr sending = message(Json{{"mType", "image"}}, true, app::SendType::uploading);
    sending->imageWidth = 900;
    sending->imageHeight = 300;
    EXPECT_EQ(app::ImageBody::boxSize(*sending), QSizeF(300, 100));
    const ChatMessagePtr burning =
        message(Json{{"mType", "burning"}, {"replyType", "image"}, {"text", imageText(with(800, 800))}});
    EXPECT_TRUE(app::ImageBody::showsBurnPlaceholder(*burning));
    EXPECT_EQ(app::mediaBoxSize(*burning, app::BodyKind::image), QSizeF(80, 60));
    EXPECT_EQ(app::mediaBoxSize(*message(Json{{"mType", "image"}}), app::BodyKind::image),
              app::ImageBody::kUnsizedBox);
}

TEST_F(MediaBodiesTest, VideosStandPortraitOnlyWhenNarrowerThanHigh) {
    struct Case {
        const char* name;
        Json map;
        bool landscape;
    };
    const std::vector<Case> cases = {
        {"portrait size", Json{{"text", Json{{"vmUrlSize", Json{{"width", 720}, {"height", 1280}}}}.dump()}},
         false},
        {"landscape size", Json{{"text", Json{{"vmUrlSize", Json{{"width", 1280}, {"height", 720}}}}.dump()}},
         true},
        {"size as text",
         Json{{"text", Json{{"vmUrlSize", Json{{"width", "720"}, {"height", "1280"}}}}.dump()}}, false},
        {"size lacks height", Json{{"text", Json{{"vmUrlSize", Json{{"width", 10}}}}.dump()}}, true},
        {"no size at all", Json{{"mType", "video"}}, true},
        {"map sizes", Json{{"width", 300}, {"height", 500}}, false},
        {"unreadable description", Json{{"text", "{broken"}, {"width", 300}, {"height", 500}}, true},
        {"empty description", Json{{"text", ""}, {"width", 300}, {"height", 500}}, true},
    };
    for (const Case& c : cases) {
        const ChatMessagePtr m = message(c.map);
        EXPECT_EQ(app::VideoBody::isLandscape(*m), c.landscape) << c.name;
        EXPECT_EQ(app::VideoBody::boxSize(*m), c.landscape ? QSizeF(200, 120) : QSizeF(120, 200)) << c.name;
    }
}

TEST_F(MediaBodiesTest, VideoMarksFollowOwnerSendStateAndDownloadState) {
    using Mark = app::VideoBody::Mark;
    using app::SendType;
    struct Case {
        bool own;
        bool burning;
        SendType state;
        int download;
        Mark mark;
    };
    const std::vector<Case> cases = {
        {true, false, SendType::sendSuccess, 0, Mark::play},
        {true, false, SendType::uploading, 0, Mark::uploadRing},
        {true, false, SendType::sending, 0, Mark::uploadRing},
        {true, false, SendType::sendFailed, 0, Mark::uploadFailed},
        {true, false, SendType::planSend, 0, Mark::error},
        {false, true, SendType::sendSuccess, 0, Mark::burnDownload},
        {false, false, SendType::sendSuccess, 0, Mark::download},
        {false, false, SendType::sendSuccess, 1, Mark::none},
        {false, true, SendType::sendSuccess, 1, Mark::none},
        {false, true, SendType::sendSuccess, 2, Mark::burnPlay},
        {false, false, SendType::sendSuccess, 2, Mark::play},
    };
    for (const Case& c : cases) {
        const ChatMessagePtr m =
            message(Json{{"mType", c.burning ? "burning" : "video"}, {"replyType", "video"}}, c.own, c.state);
        EXPECT_EQ(app::VideoBody::markFor(*m, c.download), c.mark)
            << c.own << c.burning << static_cast<int>(c.state) << c.download;
    }
}

TEST_F(MediaBodiesTest, VoiceLengthsAndFileIcons) {
    for (const auto& [seconds, text] : std::vector<std::pair<qint64, QString>>{
             {75, "01:15"}, {0, "00:00"}, {3600, "60:00"}, {59, "00:59"}, {6000, "100:00"}}) {
        EXPECT_EQ(app::VoiceBody::secondsToMMSS(seconds), text) << seconds;
    }
    for (const auto& [name, icon] :
         std::vector<std::pair<const char*, const char*>>{{"report.pdf", "icon_file_type_pdf"},
                                                          {"REPORT.PDF", "icon_file_type_unknown"},
                                                          {"report", "icon_file_type_unknown"},
                                                          {"photo.jpeg", "icon_file_type_jpeg"},
                                                          {"a.b.docx", "icon_file_type_word"},
                                                          {"", "icon_file_type_unknown"},
                                                          {"archive.zip", "icon_file_type_unknown"}}) {
        EXPECT_EQ(app::FileBody::iconForName(QString::fromUtf8(name)), QString::fromUtf8(icon)) << name;
    }
    const ChatMessagePtr burnt =
        message(Json{{"mType", "burning"}, {"replyType", "file"}, {"fileName", "secret.pdf"}});
    EXPECT_EQ(app::FileBody::shownName(*burnt), QStringLiteral("查看文件"));
    EXPECT_EQ(app::FileBody::iconFor(*burnt), QStringLiteral("read_file_receive"));
    EXPECT_EQ(app::FileBody::iconFor(*message(Json{{"mType", "burning"}, {"replyType", "file"}}, true)),
              QStringLiteral("read_file_send"));
    EXPECT_EQ(app::FileBody::shownName(*message(Json{{"mType", "file"}})),
              framework::translate(QStringLiteral("unknown")));
}

TEST_F(MediaBodiesTest, NotificationLinesByKind) {
    app::UserData::instance().setUuid(QStringLiteral("own-uuid"));
    const auto t = [](const char* key) { return framework::translate(QString::fromLatin1(key)); };
    struct Case {
        const char* name;
        Json map;
        QStringList lines;
    };
    const Json actor{{"mType", "notification"}, {"nickName", "Ann"}, {"uuid", "ann-uuid"}};
    const auto with = [&](Json extra) {
        Json map = actor;
        for (auto it = extra.begin(); it != extra.end(); ++it) {
            map[it.key()] = it.value();
        }
        return map;
    };
    const std::vector<Case> cases = {
        {"one joined",
         with({{"text", "joinMembers"}, {"nikeNames", "Bo"}}),
         {QStringLiteral("Ann ") + t("invitation") + QStringLiteral(" Bo ") + t("group_chat_joined")}},
        {"two joined",
         with({{"text", "joinMembers"}, {"nikeNames", "Bo,Cy"}}),
         {QStringLiteral("Ann ") + t("invitation") + QStringLiteral(" [Bo, Cy] ") + t("group_chat_joined")}},
        {"three managers",
         with({{"text", "addGroupManagers"}, {"nikeNames", "Bo,Cy,Di"}}),
         {QStringLiteral("Ann ") + t("have") + QStringLiteral(" Bo ") + t("add_to_group_manager"),
          QStringLiteral("Ann ") + t("have") + QStringLiteral(" Cy ") + t("add_to_group_manager"),
          QStringLiteral("Ann ") + t("have") + QStringLiteral(" Di ") + t("add_to_group_manager")}},
        {"call under an hour",
         with({{"text", "leaveRoom"}, {"timeLength", 59}}),
         {t("chat_duration") + QStringLiteral(" 00:59")}},
        {"call of an hour",
         with({{"text", "leaveRoom"}, {"timeLength", 3600}}),
         {t("chat_duration") + QStringLiteral(" 01:00:00")}},
        {"call without length",
         with({{"text", "leaveRoom"}}),
         {t("chat_duration") + QStringLiteral(" 00:00")}},
        {"own busy",
         with({{"text", "busyMessage"}, {"uuid", "own-uuid"}}),
         {t("you") + QStringLiteral(" ") + t("chat_busy")}},
        {"other busy", with({{"text", "busyMessage"}}), {QStringLiteral("Ann ") + t("chat_busying")}},
        {"own call",
         with({{"text", "voiceInvite"}, {"uuid", "own-uuid"}}),
         {t("you") + QStringLiteral(" ") + t("start_chat")}},
        {"time limit set",
         with({{"text", "MsgTimeLimited"}, {"extraInfo", R"({"time":604800})"}}),
         {framework::translateArgs(
             QStringLiteral("chat_time_limited_message_opened_tip"),
             {QStringLiteral("Ann"),
              framework::translateArgs(QStringLiteral("days_later"), {QStringLiteral("7")})})}},
        {"time limit ended",
         with({{"text", "MsgTimeLimited"}, {"extraInfo", R"({"time":-1})"}}),
         {framework::translateArgs(QStringLiteral("chat_time_limited_message_closed_tip"),
                                   {QStringLiteral("Ann"), QString()})}},
        {"time limit without its period", with({{"text", "MsgTimeLimited"}, {"extraInfo", "{}"}}), {}},
        {"unknown kind", with({{"text", "somethingNew"}}), {}},
    };
    for (const Case& c : cases) {
        const ChatMessagePtr m = message(c.map);
        EXPECT_EQ(app::NotificationBody::lines(*m, QStringLiteral("own-uuid")), c.lines) << c.name;
    }
    // A kind that draws nothing takes no height.
    const app::RowLayout nothing =
        app::layoutRow(*message(with({{"text", "somethingNew"}})), 600, app::RowContext{});
    EXPECT_EQ(nothing.height, 0);
    const app::RowLayout three = app::layoutRow(
        *message(with({{"text", "addGroupManagers"}, {"nikeNames", "Bo,Cy,Di"}})), 600, app::RowContext{});
    EXPECT_EQ(three.noticeLines.size(), 3u);
}

TEST_F(MediaBodiesTest, UnopenedBurningTextsAndLinksStandInTheFixedBox) {
    const QSizeF box = app::BurningBody::fixedBox();
    struct Case {
        const char* name;
        const char* inner;
        bool own;
        bool opened;
        bool fixed;
    };
    const std::vector<Case> cases = {
        {"received text unopened", "text", false, false, true},
        {"received text opened", "text", false, true, false},
        {"own text unopened", "text", true, false, false},
        {"own link unopened", "link", true, false, true},
        {"received link opened", "link", false, true, false},
        {"mention", "@", false, false, false},
        {"card", "card", false, false, false},
    };
    for (const Case& c : cases) {
        const ChatMessagePtr m = message(
            Json{{"mType", "burning"}, {"replyType", c.inner}, {"text", "hello there"}, {"uuid", "x"}},
            c.own);
        m->isBurningOpen.setValue(c.opened);
        EXPECT_EQ(app::BurningBody::hasFixedBox(*m), c.fixed) << c.name;
        const app::RowLayout row = app::layoutRow(*m, 800, app::RowContext{});
        if (c.fixed) {
            EXPECT_GE(row.bubble.width(), box.width() - 1) << c.name;
            EXPECT_GE(row.bubble.height(), box.height() - 1) << c.name;
        } else {
            EXPECT_LT(row.bubble.height(), box.height()) << c.name;
        }
    }
    const app::RowLayout card =
        app::layoutRow(*message(Json{{"mType", "burning"}, {"replyType", "card"}}), 800, app::RowContext{});
    ASSERT_TRUE(card.text.has_value());
    EXPECT_EQ(card.text->text, framework::translate(QStringLiteral("unknown_msg")));
}

TEST_F(MediaBodiesTest, APeersLocalPictureIsNeverRead) {
    app::MediaRowPainter painter;
    for (const char* path : {"/dev/zero", "/etc/passwd", "relative/name.png"}) {
        EXPECT_FALSE(app::MediaRowPainter::mayRead(QString::fromLatin1(path), false)) << path;
        EXPECT_TRUE(painter.picture(QString::fromLatin1(path), QSize(100, 100), false).isNull()) << path;
    }
    EXPECT_EQ(painter.loadsStarted(), 0);
    // The row paints its placeholder at once.
    const ChatMessagePtr m = message(Json{{"mType", "image"}, {"path", "/dev/zero"}, {"uuid", "x"}});
    const app::RowLayout row = app::layoutRow(*m, 600, app::RowContext{});
    ASSERT_FALSE(row.media.isEmpty());
    QImage canvas(600, row.height, QImage::Format_ARGB32);
    canvas.fill(Qt::transparent);
    QPainter paint(&canvas);
    painter.paint(paint, *m, row);
    paint.end();
    EXPECT_EQ(painter.loadsStarted(), 0);
    EXPECT_NE(canvas.pixel(row.media.center().toPoint()), QColor(Qt::transparent).rgba());
}

} // namespace
