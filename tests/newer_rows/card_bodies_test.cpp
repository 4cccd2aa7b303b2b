// The contact card, the page card with its login-token rule and the burn-after-reading frame.
#include "newer_rows_fixture.h"

#include "app/chat_screen/newer_card_bodies.h"
#include "app/chat_screen/newer_fonts.h"
#include "app/conversation/chat_show_events.h"
#include "app/core/deployment_settings.h"
#include "app/core/translation_service.h"
#include "app/service/preference_keys.h"
#include "app/service/preferences_store.h"
#include "app/ui_kit/ui_constants.h"
#include "framework/navigator.h"

#include <QFontMetricsF>

namespace {

using namespace newer_rows_test;
using Body = newer::ChatBodyItem::Body;

// Builds a message on its own, without the fixture or a shown page, so the layout functions can be
// asked directly. Every message gets the same fixed timetoken, which is enough here because none
// of these tests compares two messages by it.
ChatMessagePtr message(Json map, bool own = false) {
    app::ChatMessage::Options options;
    // The side of the conversation travels in the options, not in the JSON map, so a case that
    // needs an own message must pass it here.
    options.position = own;
    return std::make_shared<ChatMessage>(16'000'000'000'000'000LL, std::make_shared<Json>(std::move(map)),
                                         QString(), QStringLiteral("Ann"),
                                         static_cast<int>(SendType::sendSuccess), options);
}

TEST(NewerCardBody, ShowsTheHeadingNameAndNumber) {
    // The id is a JSON number in this map but a string in the row test further down, so both forms
    // have to be accepted.
    const auto content = newer::ChatCardNewBody::content(
        *message({{"mType", "card"}, {"fName", "Bo"}, {"id", 1234}, {"cardAvatar", "https://a/b.png"}}));
    EXPECT_EQ(content.heading, app::text("contact_card"));
    EXPECT_EQ(content.name, QStringLiteral("Bo"));
    EXPECT_EQ(content.number, app::text("user_im") + QStringLiteral(":1234"));
    EXPECT_EQ(content.avatar, QStringLiteral("https://a/b.png"));
    // A card with no id still yields the label and the colon, with nothing after them.
    EXPECT_EQ(newer::ChatCardNewBody::content(*message({{"mType", "card"}})).number,
              app::text("user_im") + QStringLiteral(":"));
}

TEST(NewerPageCard, PassesTheLoginTokenOnlyToTheDeploymentsHostsInAServiceConversation) {
    // The settings are shared by the whole process, so this test replaces them and puts the
    // built-in ones back at its end. The checks in between are EXPECTs, which let the function run
    // on to that reset even when a case fails.
    app::DeploymentSettings settings = app::DeploymentSettings::builtIn();
    settings.apiHost = QStringLiteral("api.example.org");
    // The port is part of the configured value on purpose: the "service flag, web host" case has
    // no port in its address and still expects the token, so hosts are matched without it.
    settings.webServiceHost = QStringLiteral("web.example.org:8443");
    app::DeploymentSettings::setCurrent(settings);
    // Either sign makes a service conversation: "chsn42" qualifies by its channel with the flag
    // off, "ch9" by the flag alone.
    const auto conversation = [](const char* channel, bool serviceFlag) {
        auto made = std::make_shared<app::MessageBody>(std::nullopt, QString::fromLatin1(channel));
        made->isServiceNumber = serviceFlag;
        return made;
    };
    struct Case {
        const char* name;
        QString url;
        app::MessageBodyPtr where;
        bool token;
    };
    // The first two cases meet every condition: https, one of the two configured hosts and a
    // service conversation. The upper-case "WEB" shows that the host's case is ignored. The
    // refused cases start from the same conditions and break one: the host only inside the path,
    // or only as the beginning of a longer host, does not count.
    const Case cases[] = {
        {"service channel, API host", QStringLiteral("https://api.example.org/page?x=1"),
         conversation("chsn42", false), true},
        {"service flag, web host", QStringLiteral("https://WEB.example.org/p"), conversation("ch9", true),
         true},
        {"one-to-one", QStringLiteral("https://api.example.org/page"), conversation("chpeer", false), false},
        {"group", QStringLiteral("https://api.example.org/page"), conversation("chgroup", false), false},
        {"plain http", QStringLiteral("http://api.example.org/page"), conversation("chsn42", false), false},
        {"another host", QStringLiteral("https://evil.example/api.example.org"),
         conversation("chsn42", false), false},
        {"a look-alike host", QStringLiteral("https://api.example.org.evil.example/"),
         conversation("chsn42", false), false},
        {"unparsable", QStringLiteral("https://exa mple/%%"), conversation("chsn42", false), false},
        {"no conversation", QStringLiteral("https://api.example.org/"), nullptr, false},
    };
    for (const Case& c : cases) {
        // The conversation may be null, as in the last case, and the address may be unparsable;
        // both must still give a map with the address in it.
        const QMap<QString, QString> parameters =
            newer::ZavezozorChatHtmlBody::pageParameters(c.url, c.where);
        EXPECT_EQ(parameters.value(QStringLiteral("url")), c.url)
            << c.name << ": the address is passed as it is";
        // Asks for the key itself, since value() would return the same empty string for a missing
        // key and for an empty entry.
        EXPECT_EQ(parameters.contains(QStringLiteral("getToken")), c.token) << c.name;
        if (c.token) {
            // The entry holds the word "get", not a token.
            EXPECT_EQ(parameters.value(QStringLiteral("getToken")), QStringLiteral("get")) << c.name;
        }
    }
    app::DeploymentSettings::setCurrent(app::DeploymentSettings::builtIn());
}

TEST(NewerBurningFrame, TheInnerKindPicksTheBodyAndTheFrameSize) {
    using Inner = newer::ChatBurningBody::Inner;
    const double window = 1000;
    // The width at which a shown text changes its margins: for this window, 700 less the fixed
    // part.
    const double limit = window * 0.7 - app::SizeExtension::w(120);
    // Repeats the measurement the frame is expected to make, so the sizes below hold with whatever
    // font the machine supplies. The pixel size depends on the text, so it is worked out anew for
    // each one.
    const auto measured = [](const QString& text) {
        QFont font(QStringLiteral("PingFang SC"));
        font.setPixelSize(newer::textPixelSize(text));
        const QFontMetricsF metrics(font);
        return metrics.boundingRect(QRectF(0, 0, app::SizeExtension::w(1200), metrics.lineSpacing() * 200),
                                    Qt::TextWordWrap, text);
    };
    struct Case {
        const char* replyType;
        Inner inner;
        Body body;
    };
    // Image, video, file and voice stay distinct inner kinds but share the media body. An unlisted
    // kind and an empty one both end in the fallback.
    const Case cases[] = {{"text", Inner::text, Body::text},    {"@", Inner::mention, Body::mention},
                          {"link", Inner::link, Body::link},    {"image", Inner::image, Body::media},
                          {"video", Inner::video, Body::media}, {"file", Inner::file, Body::media},
                          {"voice", Inner::voice, Body::media}, {"card", Inner::fallback, Body::fallback},
                          {"", Inner::fallback, Body::fallback}};
    for (const Case& c : cases) {
        const ChatMessagePtr made =
            message({{"mType", "burning"}, {"replyType", c.replyType}, {"text", "hi"}});
        EXPECT_EQ(newer::ChatBurningBody::innerOf(*made), c.inner) << c.replyType;
        EXPECT_EQ(newer::ChatBodyItem::bodyFor(*made), c.body) << c.replyType;
    }
    // Opens the message unless told otherwise, because the opened state decides between the small
    // box and the measured size. It must be set before the frame is asked for.
    const auto frameOf = [&](Json map, bool own = false, bool opened = true) {
        map["mType"] = "burning";
        const ChatMessagePtr made = message(std::move(map), own);
        made->isBurningOpen.setValue(opened);
        return newer::ChatBurningBody::frame(*made, window);
    };
    // Hidden text: the fixed small box.
    const auto hidden = frameOf({{"replyType", "text"}, {"text", "secret"}}, false, false);
    EXPECT_EQ(hidden.width, 134);
    EXPECT_EQ(hidden.height, 38);
    // Shown short text: + 60 on others', + 74 on own, + 16 in height.
    const QRectF shortText = measured(QStringLiteral("short"));
    // The margins expected next apply only below the limit, so the test stops here if the font
    // makes the text too wide. A width of 30.2 would round up to 31 and give 91 on others'
    // messages, 105 on own ones.
    ASSERT_LT(std::ceil(shortText.width()), limit);
    EXPECT_EQ(frameOf({{"replyType", "text"}, {"text", "short"}}).width, std::ceil(shortText.width()) + 60);
    EXPECT_EQ(frameOf({{"replyType", "text"}, {"text", "short"}}, true).width,
              std::ceil(shortText.width()) + 74);
    EXPECT_EQ(frameOf({{"replyType", "text"}, {"text", "short"}}).height, std::ceil(shortText.height()) + 16);
    // A text as wide as the limit: + 16 and + 24.
    const QString wide(400, QLatin1Char('w'));
    // The 400 letters contain no blank, so word wrapping finds no place to break them and they
    // stay on one wide line.
    const QRectF wideText = measured(wide);
    ASSERT_GE(std::ceil(wideText.width()), limit);
    // The frame is not cut to the limit: it takes the full measured width and adds the smaller
    // margin.
    EXPECT_EQ(frameOf({{"replyType", "text"}, {"text", wide.toStdString()}}).width,
              std::ceil(wideText.width()) + 16);
    EXPECT_EQ(frameOf({{"replyType", "text"}, {"text", wide.toStdString()}}).height,
              std::ceil(wideText.height()) + 24);
    // Mentions are measured as "@name" with a blank after each group.
    const ChatMessagePtr mention = message({{"mType", "burning"},
                                            {"replyType", "@"},
                                            {"burningType", "@"},
                                            {"text", "hi ~`see you"},
                                            {"userList", R"({"index":"1","userId":"5","name":"Kai"})"}});
    // The user list is a string holding JSON, not a nested object. The marker between "hi " and
    // "see you" is replaced by "@Kai" and a blank, which is why the result has a space before
    // "see".
    EXPECT_EQ(newer::ChatBurningBody::measuredText(*mention), QStringLiteral("hi @Kai see you"));
    // Pictures and files have fixed boxes, a voice note none.
    EXPECT_EQ(frameOf({{"replyType", "image"}}).width, app::SizeExtension::w(240));
    EXPECT_EQ(frameOf({{"replyType", "video"}}).height, app::SizeExtension::w(180));
    EXPECT_EQ(frameOf({{"replyType", "file"}}).width, 224);
    // Width and height are optional separately: a file fixes its width and leaves the height
    // unset.
    EXPECT_FALSE(frameOf({{"replyType", "file"}}).height);
    EXPECT_FALSE(frameOf({{"replyType", "voice"}}).width);
    // An unlisted inner kind shows the fallback text.
    EXPECT_EQ(newer::ChatBurningBody::measuredText(*message({{"mType", "burning"}, {"replyType", "card"}})),
              newer::ChatBodyItem::fallbackText());
}

TEST_F(NewerRowsTest, CardsAndBurningFramesInTheRowsAndTheirTaps) {
    // The stored own number must equal the card's id, "777", for the tap to lead to the own
    // profile.
    app::PreferencesStore::instance().setString(app::prefs::kAutoId, QStringLiteral("777"));
    QList<framework::RoutePage> routes;
    routes.append({QStringLiteral("/personal-infor"), [] { return new QWidget; }, nullptr});
    framework::Navigator navigator(routes);
    framework::Navigator::setInstance(&navigator);
    PushedRouteRecorder recording;
    navigator.addObserver(&recording);
    int menus = 0;
    // Counts the events on the bus, so the test does not depend on a menu really opening.
    app::IMEventSubscription subscription = app::IMEventBus::instance().on<app::ShowChatMenuDialogEvent>(
        [&](const app::ShowChatMenuDialogEvent&) { ++menus; });

    const ChatMessagePtr card = add(Json{{"mType", "card"}, {"fName", "Me"}, {"id", "777"}});
    const ChatMessagePtr hidden = add(Json{{"mType", "burning"}, {"replyType", "text"}, {"text", "psst"}});
    const ChatMessagePtr picture = add(Json{{"mType", "burning"}, {"replyType", "image"}}, true);
    const ChatMessagePtr page = add(Json{{"mType", "service"},
                                         {"service_type", "html5"},
                                         {"fileName", "Weekly news"},
                                         {"fName", "From the team"},
                                         {"url", "https://news.example/1"}});
    show();
    const auto cardRow = layoutOf(card);
    ASSERT_TRUE(cardRow && cardRow->card);
    // Confirms that the point clicked next belongs to the card's area, so a missing push is not
    // just a missed target.
    EXPECT_EQ(cardRow->areaAt(cardRow->card->box.center()), newer::RowArea::card);
    // The own IM number opens the own profile.
    click(card, cardRow->card->box.center());
    timers.advance(0);
    EXPECT_TRUE(waitUntil([&] { return !recording.pushed.empty(); }));
    // Stops here when nothing was pushed, because back() on an empty container is undefined.
    ASSERT_FALSE(recording.pushed.empty());
    EXPECT_EQ(recording.pushed.back().name, QStringLiteral("/personal-infor"));
    // One menu per right click.
    click(card, cardRow->card->box.center(), Qt::RightButton);
    EXPECT_TRUE(waitUntil([&] { return menus == 1; }));
    // The wait above ends at the first event. Running the event loop a little longer lets a late
    // second one arrive and be counted.
    testing_support::spin(std::chrono::milliseconds(50));
    EXPECT_EQ(menus, 1);

    const auto hiddenRow = layoutOf(hidden);
    // The row takes over the hidden frame's size exactly, though the text differs from the one
    // measured before.
    EXPECT_EQ(hiddenRow->bubble.size(), QSizeF(134, 38));
    const auto pictureRow = layoutOf(picture);
    // A lower bound only, as the bubble may be larger than the picture's frame; it must still
    // enclose the media box.
    EXPECT_GE(pictureRow->bubble.width(), app::SizeExtension::w(240));
    EXPECT_GE(pictureRow->bubble.height(), app::SizeExtension::w(180));
    EXPECT_TRUE(pictureRow->bubble.contains(pictureRow->media->box));

    const auto pageRow = layoutOf(page);
    ASSERT_TRUE(pageRow->card);
    EXPECT_EQ(pageRow->body, Body::page);
    EXPECT_GE(pageRow->card->box.width(), newer::ZavezozorChatHtmlBody::kMinSide);
    EXPECT_LE(pageRow->card->box.height(), newer::ZavezozorChatHtmlBody::kMaxSide);
    // The title comes from fileName; fName, which names the person on a contact card, is not the
    // title here.
    EXPECT_EQ(pageRow->card->page.title, QStringLiteral("Weekly news"));
    // The navigator is a local object, so the global pointer to it is cleared before it is
    // destroyed.
    framework::Navigator::setInstance(nullptr);
}

} // namespace
