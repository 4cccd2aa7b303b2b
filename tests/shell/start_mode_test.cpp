#include "app/shell/start_mode.h"
#include "app/shell/sub_window.h"

#include <gtest/gtest.h>

using app::StartMode;

namespace {

struct ModeCase {
    const char* name;
    QStringList arguments;
    StartMode::Kind kind;
    bool failed = false;
};

class ChooseStartMode : public ::testing::TestWithParam<ModeCase> {};

TEST_P(ChooseStartMode, PicksTheModeOfTheArguments)
{
    const StartMode mode = app::chooseStartMode(GetParam().arguments);
    EXPECT_EQ(mode.kind, GetParam().kind);
    EXPECT_EQ(!mode.error.isEmpty(), GetParam().failed) << mode.error.toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ChooseStartMode,
    ::testing::Values(ModeCase{"none", {}, StartMode::Kind::Main},
                      ModeCase{"other", {"--verbose"}, StartMode::Kind::Main},
                      ModeCase{"titleBar", {"web_view_title_bar", "12"}, StartMode::Kind::TitleBar},
                      ModeCase{"titleBarWithOffset", {"web_view_title_bar", "12", "30"}, StartMode::Kind::TitleBar},
                      ModeCase{"titleBarBadId", {"web_view_title_bar", "abc"}, StartMode::Kind::Main},
                      ModeCase{"titleBarNoId", {"web_view_title_bar"}, StartMode::Kind::Main},
                      ModeCase{"subWindow", {"multi_window", "3", "{}"}, StartMode::Kind::SubWindow},
                      ModeCase{"subWindowEmptyJson", {"multi_window", "5", ""}, StartMode::Kind::SubWindow},
                      ModeCase{"subWindowBadId", {"multi_window", "x", "{}"}, StartMode::Kind::SubWindow, true},
                      ModeCase{"subWindowNoId", {"multi_window"}, StartMode::Kind::SubWindow, true},
                      ModeCase{"subWindowBadJson", {"multi_window", "3", "{oops"}, StartMode::Kind::SubWindow, true},
                      ModeCase{"subWindowJsonNotObject", {"multi_window", "3", "[1]"}, StartMode::Kind::SubWindow,
                               true},
                      ModeCase{"subWindowCodeNotText", {"multi_window", "3", "{\"code\": 5}"},
                               StartMode::Kind::SubWindow, true}),
    [](const auto& testInfo) { return std::string(testInfo.param.name); });

TEST(StartMode, TitleBarAndSubWindowFields)
{
    const StartMode titleBar = app::chooseStartMode({"web_view_title_bar", "12", "30"});
    EXPECT_EQ(titleBar.webViewId, 12);
    EXPECT_EQ(titleBar.topOffset, 30);
    EXPECT_EQ(app::chooseStartMode({"web_view_title_bar", "12"}).topOffset, 0);

    const StartMode window = app::chooseStartMode({"multi_window", "5", ""});
    EXPECT_EQ(window.windowId, 5);
    EXPECT_EQ(window.language(), QStringLiteral("en"));
    EXPECT_EQ(window.country(), QStringLiteral("US"));
    EXPECT_EQ(app::SubWindow::pageKind(window.pageType()), QStringLiteral("preview"));

    const StartMode call =
        app::chooseStartMode({"multi_window", "7", R"({"code":"ru","countryCode":"RU","type":"voice_call"})"});
    EXPECT_EQ(call.language(), QStringLiteral("ru"));
    EXPECT_EQ(call.country(), QStringLiteral("RU"));
    EXPECT_EQ(app::SubWindow::pageKind(call.pageType()), QStringLiteral("voice_call"));
}

TEST(SubWindow, PagesGetTheirArgumentsAndAPreviewNeedsItsData)
{
    nlohmann::ordered_json seen;
    app::SubWindow::setPageFactory(QStringLiteral("voice_call"), [&](qint64, const nlohmann::ordered_json& args) {
        seen = args;
        return new QWidget;
    });
    app::SubWindow call(9, nlohmann::ordered_json::parse(R"({"type":"voice_call","data":{"room":"r1"}})"));
    EXPECT_EQ(seen["data"]["windowId"], 9);
    EXPECT_EQ(seen["data"]["room"], "r1");

    app::SubWindow::setPageFactory(QStringLiteral("preview"), [](qint64, const nlohmann::ordered_json&) {
        return new QWidget;
    });
    EXPECT_THROW(app::SubWindow(5, nlohmann::ordered_json::object()), std::invalid_argument);
    EXPECT_THROW(app::SubWindow(5, nlohmann::ordered_json{{"previewData", "[1,2]"}}), std::invalid_argument);
    EXPECT_NO_THROW(app::SubWindow(5, nlohmann::ordered_json{{"previewData", "{\"url\":\"a\"}"}}));
}

} // namespace
