// The preview window with a scripted main window: the start map's defaults, the buttons of each kind, the
// zoom steps, the neighbours the main window answers, the close, the arrows of the side zones, and the
// video downloads over HTTPS on loopback.
#include "periphery_fixture.h"

#include "app/history/preview/pc_preview_controller.h"
#include "app/history/preview/pc_preview_data.h"
#include "app/history/preview/pc_preview_development.h"
#include "app/history/preview/pc_preview_view.h"
#include "app/history/preview/preview_zoom.h"
#include "app/service/files/file_store.h"
#include "app/ui_kit/overlay_host.h"
#include "app/ui_kit/throttle.h"
#include "app/ui_kit/throttle_button.h"
#include "app/ui_kit/toasts.h"
#include "platform/multi_window.h"
#include "platform/window_manager.h"
#include "tests/fakes/https_server.h"

#include <QCoroFuture>
#include <QEnterEvent>
#include <QPromise>
#include <QTimer>

#include <map>

namespace {

using namespace periphery_test;
using app::PcPreviewController;
using app::PcPreviewData;
using app::PcPreviewView;
using Json = nlohmann::ordered_json;

constexpr qint64 kPreviewWindow = 4;

// Files by name; a name the test did not give answers 404.
class PreviewFiles final : public fakes::HttpsServer {
public:
    [[nodiscard]] QString url(const QString& name) const {
        return QStringLiteral("https://%1/files/%2").arg(origin(), name);
    }
    std::map<QString, QByteArray> files;
    int requests = 0;

protected:
    void handle(const fakes::HttpRequest& request, fakes::HttpReplyPtr reply) override {
        ++requests;
        const QString name = request.segments.value(request.segments.size() - 1);
        const auto found = files.find(name);
        if (found == files.end()) {
            reply->respond(404, "{}");
            return;
        }
        reply->respond(200, found->second, "video/mp4");
    }
};

class PcPreviewWindowTest : public PeripheryTest {
protected:
    void SetUp() override {
        PeripheryTest::SetUp();
        app::TransferSettings::instance().sslConfiguration = fakes::TlsIdentity::forThisRun().clientConfiguration();
        platform::MultiWindow::instance().reset();
        platform::MultiWindow::instance().setMethodHandler(
            platform::MultiWindow::kMainWindowId,
            [this](QString method, QVariant, qint64 from) -> QCoro::Task<QVariant> {
                calls << method;
                EXPECT_EQ(from, kPreviewWindow);
                if (method == QLatin1String("onClose") && neverAnswerClose) {
                    // A main window that never answers: the future is never finished.
                    auto never = std::make_shared<QPromise<void>>();
                    never->start();
                    promises.push_back(never);
                    co_await never->future();
                }
                const auto answer = answers.find(method);
                co_return answer == answers.end() ? QVariant() : answer->second;
            });
        PcPreviewController::setPlayerFactory(
            [this](QWidget* parent, const QString& file, std::function<void()> onReady, std::function<void()>) {
                auto* player = new QWidget(parent);
                player->setObjectName(QStringLiteral("testPlayer"));
                played << file;
                players.push_back(player);
                QTimer::singleShot(0, player, std::move(onReady));
                return player;
            });
    }
    void TearDown() override {
        view.reset();
        window.reset();
        PcPreviewController::setPlayerFactory({});
        platform::MultiWindow::instance().reset();
        app::TransferSettings::instance().sslConfiguration = {};
        PeripheryTest::TearDown();
    }

    // The page on a window of its own, whose close the page handles.
    PcPreviewView* open(Json start, const QString& currentUrl) {
        window = std::make_unique<QWidget>();
        window->resize(1000, 700);
        manager = std::make_unique<platform::WindowManager>(window.get());
        auto* page = new PcPreviewView(QString::number(kPreviewWindow), std::move(start), currentUrl, window.get());
        page->attachWindow(manager.get());
        page->setGeometry(window->rect());
        window->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        testing_support::spin(std::chrono::milliseconds(20));
        return page;
    }
    static Json picture(const QString& url, bool previous = false, bool next = false) {
        return Json{{"sendType", 0}, {"url", url.toStdString()}, {"type", 1}, {"previous", previous}, {"next", next}};
    }
    static QVariantMap pictureMap(const QString& url) {
        return {{QStringLiteral("sendType"), 0}, {QStringLiteral("url"), url}, {QStringLiteral("type"), 1}};
    }
    static void hover(QWidget* zone, bool in) {
        if (in) {
            QEnterEvent enter(QPointF(5, 5), QPointF(5, 5), zone->mapToGlobal(QPointF(5, 5)));
            QApplication::sendEvent(zone, &enter);
        } else {
            QEvent leave(QEvent::Leave);
            QApplication::sendEvent(zone, &leave);
        }
    }
    QString visibleToast() const {
        app::OverlayHost* host = window ? window->findChild<app::OverlayHost*>() : nullptr;
        const auto* toast = host ? qobject_cast<app::TextToastView*>(host->visibleToast()) : nullptr;
        return toast ? toast->text() : QString();
    }

    std::unique_ptr<QWidget> window;
    std::unique_ptr<platform::WindowManager> manager;
    std::unique_ptr<QWidget> view;
    QStringList calls;
    std::map<QString, QVariant> answers;
    bool neverAnswerClose = false;
    std::vector<std::shared_ptr<QPromise<void>>> promises;
    QStringList played;
    std::vector<QPointer<QWidget>> players;
    PreviewFiles server;
};

TEST_F(PcPreviewWindowTest, TheStartMapTakesItsDefaults) {
    struct Case {
        const char* name;
        Json map;
        std::optional<int> sendType;
        bool image;
        bool forward;
    };
    const std::vector<Case> cases{
        {"everything absent", Json::object(), std::nullopt, false, false},
        {"type absent is a video", Json{{"sendType", 0}}, 0, false, true},
        {"type 1 is a picture", Json{{"sendType", 0}, {"type", 1}}, 0, true, true},
        {"type 2 is a video", Json{{"sendType", 0}, {"type", 2}}, 0, false, true},
        {"send failed offers no forward", Json{{"sendType", 3}, {"type", 1}}, 3, true, false},
        {"sending offers no forward", Json{{"sendType", 6}}, 6, false, false},
        {"a send state past 6 is none", Json{{"sendType", 7}, {"type", 1}}, std::nullopt, true, false},
        {"a negative send state is none", Json{{"sendType", -1}}, std::nullopt, false, false},
        {"a text send state is none", Json{{"sendType", "0"}}, std::nullopt, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const PcPreviewData data = PcPreviewData::forJson(c.map);
        EXPECT_EQ(data.sendType, c.sendType);
        EXPECT_EQ(data.isImage(), c.image);
        EXPECT_EQ(data.offersForward(), c.forward);
        EXPECT_EQ(data.url, QString());
        EXPECT_EQ(data.placeholder, QString());
        EXPECT_FALSE(data.isLocal);
        EXPECT_FALSE(data.burning);
        EXPECT_FALSE(data.next);
        EXPECT_FALSE(data.previous);
    }
    // The map the main window sends back reads as it was written.
    PcPreviewData full = PcPreviewData::forJson(Json{{"sendType", 0}, {"url", "a.png"}, {"type", 1}, {"next", true},
                                                     {"index", 4}, {"name", "Grace"}});
    const PcPreviewData again = PcPreviewData::forMap(full.toMap());
    EXPECT_EQ(again.url, QStringLiteral("a.png"));
    EXPECT_TRUE(again.next);
    EXPECT_EQ(again.index, 4);
    EXPECT_EQ(again.name, QStringLiteral("Grace"));
}

TEST_F(PcPreviewWindowTest, TheButtonRowFollowsTheKindTheSendStateAndTheBurning) {
    const QStringList zoom{QStringLiteral("pc_preview_zoom-in"), QStringLiteral("pc_preview_zoom-out")};
    const QStringList actions{QStringLiteral("pc_preview_location"), QStringLiteral("pc_preview_copy"),
                              QStringLiteral("pc_preview_share"), QStringLiteral("pc_preview_delete"),
                              QStringLiteral("pc_preview_download")};
    QStringList unsent = actions;
    unsent.removeAll(QStringLiteral("pc_preview_share"));
    struct Case {
        const char* name;
        Json map;
        QStringList buttons;
    };
    const std::vector<Case> cases{
        {"a sent picture", Json{{"sendType", 0}, {"type", 1}}, zoom + actions},
        {"a burning picture", Json{{"sendType", 0}, {"type", 1}, {"burning", true}}, zoom},
        {"a sent video", Json{{"sendType", 0}}, actions},
        {"a burning video", Json{{"sendType", 0}, {"burning", true}}, {}},
        {"an unsent picture", Json{{"sendType", 2}, {"type", 1}}, zoom + unsent},
        {"a start map without a send state", Json{{"type", 1}}, zoom + unsent},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PcPreviewView* page = open(c.map, QStringLiteral("x.png"));
        EXPECT_EQ(page->buttonNames(), c.buttons);
    }
    // Each action is sent to the main window and changes nothing in the window.
    PcPreviewView* page = open(Json{{"sendType", 0}, {"type", 1}}, pictureFile("a.png", {40, 30}, Qt::red));
    for (const QString& name : actions) {
        QTest::mouseClick(page->button(name), Qt::LeftButton);
    }
    ASSERT_TRUE(testing_support::waitUntil([&] { return calls.size() == 5; }));
    EXPECT_EQ(calls, (QStringList{"onLocationMessaged", "onCopied", "onClickForwardContent", "onClickDeleted",
                                  "onClickDownloadImage"}));
    EXPECT_EQ(page->buttonNames(), zoom + actions);
}

TEST_F(PcPreviewWindowTest, ZoomStepsByFourTenthsBetweenOneAndThree) {
    PcPreviewView* page = open(picture(QString()), pictureFile("a.png", {40, 30}, Qt::red));
    PcPreviewController* controller = page->controller();
    controller->onPCSetScale(app::ImageScaleType::decrease);
    EXPECT_DOUBLE_EQ(controller->scale.value(), 1.0);
    const std::vector<double> steps{1.4, 1.8, 2.2, 2.6, 3.0, 3.0};
    for (double step : steps) {
        controller->onPCSetScale(app::ImageScaleType::increase);
        EXPECT_NEAR(controller->scale.value(), step, 1e-9);
    }
    ASSERT_NE(page->zoomImage(), nullptr);
    EXPECT_NEAR(page->zoomImage()->scale(), 3.0, 1e-9);
    // The buttons zoom too.
    QTest::mouseClick(page->button(QStringLiteral("pc_preview_zoom-out")), Qt::LeftButton);
    EXPECT_NEAR(controller->scale.value(), 2.6, 1e-9);
}

TEST_F(PcPreviewWindowTest, AMapAnswerBecomesTheItemAndAnyOtherAnswerChangesNothing) {
    const QString video = pictureFile("clip.mp4", {8, 8}, Qt::blue);
    PcPreviewView* page = open(Json{{"sendType", 0}, {"url", video.toStdString()}, {"isLocal", true}, {"next", true}},
                               QStringLiteral("https://ignored/clip.mp4"));
    PcPreviewController* controller = page->controller();
    // A local start video opens from the map's address.
    ASSERT_EQ(played, QStringList{video});
    ASSERT_TRUE(testing_support::waitUntil([&] { return controller->isPlayerReady(); }));
    const QPointer<QWidget> first = players.front();
    EXPECT_TRUE(first->isVisible());

    const QString next = pictureFile("b.png", {40, 30}, Qt::green);
    answers[QStringLiteral("getNext")] = pictureMap(next);
    testing_support::await(controller->switchImage(app::ImageDirection::next));
    EXPECT_EQ(calls, QStringList{"getNext"});
    EXPECT_TRUE(first.isNull());
    EXPECT_EQ(controller->player(), nullptr);
    EXPECT_EQ(controller->data().url, next);
    ASSERT_NE(page->zoomImage(), nullptr);
    EXPECT_DOUBLE_EQ(controller->scale.value(), 1.0);

    // A zoomed picture: the next one starts at 1.0 again.
    controller->onPCSetScale(app::ImageScaleType::increase);
    const QString third = pictureFile("c.png", {40, 30}, Qt::yellow);
    answers[QStringLiteral("getNext")] = pictureMap(third);
    testing_support::await(controller->switchImage(app::ImageDirection::next));
    EXPECT_EQ(controller->data().url, third);
    EXPECT_DOUBLE_EQ(controller->scale.value(), 1.0);

    for (const QVariant& other : {QVariant(QStringLiteral("no item")), QVariant(), QVariant(QVariantList{1})}) {
        answers[QStringLiteral("getPrevious")] = other;
        testing_support::await(controller->switchImage(app::ImageDirection::previous));
        EXPECT_EQ(controller->data().url, third);
    }
    // Without any main window the item stays as well.
    platform::MultiWindow::instance().setMethodHandler(platform::MultiWindow::kMainWindowId, {});
    testing_support::await(controller->switchImage(app::ImageDirection::next));
    EXPECT_EQ(controller->data().url, third);
}

TEST_F(PcPreviewWindowTest, TheWindowClosesEvenWhenTheMainWindowNeverAnswers) {
    neverAnswerClose = true;
    open(picture(QString()), pictureFile("a.png", {40, 30}, Qt::red));
    QPointer<QWidget> shown = window.get();
    window->setAttribute(Qt::WA_DeleteOnClose, false);
    window->close();
    ASSERT_TRUE(testing_support::waitUntil([&] { return calls.contains(QStringLiteral("onClose")); }));
    EXPECT_TRUE(shown);
    EXPECT_FALSE(window->isVisible());
    EXPECT_EQ(calls.count(QStringLiteral("onClose")), 1);
    for (const auto& promise : promises) {
        promise->finish();
    }
}

TEST_F(PcPreviewWindowTest, TheArrowsShowOnlyWhileAZoneIsHovered) {
    PcPreviewView* page = open(picture(QString(), false, true), pictureFile("a.png", {40, 30}, Qt::red));
    // Wherever the platform put the pointer, it is over neither zone now.
    hover(page->leftZone(), false);
    hover(page->rightZone(), false);
    EXPECT_FALSE(page->leftArrow()->isVisible());
    EXPECT_FALSE(page->rightArrow()->isVisible());
    EXPECT_EQ(page->leftZone()->width(), 200);
    EXPECT_EQ(page->leftZone()->height(), page->height());
    EXPECT_EQ(page->rightZone()->x(), page->width() - 200);

    // Over the left zone the right arrow shows, as there is a next item; there is no previous one.
    hover(page->leftZone(), true);
    EXPECT_FALSE(page->leftArrow()->isVisible());
    EXPECT_TRUE(page->rightArrow()->isVisible());
    // A click on the left zone, whose arrow is hidden, asks nothing.
    QTest::mouseClick(page->leftZone(), Qt::LeftButton, {}, QPoint(10, 10));
    testing_support::spin(std::chrono::milliseconds(20));
    EXPECT_TRUE(calls.isEmpty());
    hover(page->leftZone(), false);
    EXPECT_FALSE(page->rightArrow()->isVisible());

    hover(page->rightZone(), true);
    EXPECT_TRUE(page->rightArrow()->isVisible());
    answers[QStringLiteral("getNext")] = QVariantMap{
        {QStringLiteral("sendType"), 0}, {QStringLiteral("type"), 1}, {QStringLiteral("previous"), true}};
    // Two quick clicks are one.
    QTest::mouseClick(page->rightZone(), Qt::LeftButton, {}, QPoint(10, 10));
    QTest::mouseClick(page->rightZone(), Qt::LeftButton, {}, QPoint(10, 10));
    ASSERT_TRUE(testing_support::waitUntil([&] { return page->controller()->data().previous; }));
    EXPECT_EQ(calls, QStringList{"getNext"});
    hover(page->rightZone(), true);
    EXPECT_TRUE(page->leftArrow()->isVisible());
    EXPECT_FALSE(page->rightArrow()->isVisible());
}

TEST_F(PcPreviewWindowTest, TheDownloadControlFollowsTheProgress) {
    PcPreviewView* page = open(Json{{"sendType", 0}}, server.url(QStringLiteral("far.mp4")));
    PcPreviewController* controller = page->controller();
    EXPECT_TRUE(controller->needsDownload());
    ASSERT_NE(page->downloadButton(), nullptr);
    EXPECT_TRUE(page->downloadButton()->isVisible());
    EXPECT_EQ(page->downloadButton()->height(), PcPreviewView::kDownloadHeight);
    EXPECT_FALSE(page->ring()->isVisible());
    controller->progress.setValue(0.5);
    EXPECT_FALSE(page->downloadButton()->isVisible());
    EXPECT_TRUE(page->ring()->isVisible());
    EXPECT_DOUBLE_EQ(page->ring()->progress(), 0.5);
    controller->progress.setValue(1.0);
    EXPECT_FALSE(page->downloadButton()->isVisible());
    EXPECT_FALSE(page->ring()->isVisible());
}

TEST_F(PcPreviewWindowTest, AVideoInTheDownloadFolderPlaysAtOnceWithoutProgress) {
    const QString url = server.url(QStringLiteral("held.mp4"));
    QFile held(app::FileStore::getLocalPathByUrl(url));
    ASSERT_TRUE(held.open(QIODevice::WriteOnly));
    held.write("video");
    held.close();
    PcPreviewView* page = open(Json{{"sendType", 0}}, url);
    PcPreviewController* controller = page->controller();
    std::vector<double> seen;
    controller->progress.listen(page, [&seen](double value) { seen.push_back(value); });
    QTest::mouseClick(page->downloadButton(), Qt::LeftButton);
    ASSERT_TRUE(testing_support::waitUntil([&] { return controller->isPlayerReady(); }));
    EXPECT_EQ(played, QStringList{held.fileName()});
    EXPECT_TRUE(seen.empty());
    EXPECT_EQ(server.requests, 0);
    EXPECT_EQ(page->downloadButton(), nullptr);
}

TEST_F(PcPreviewWindowTest, AFailedDownloadBringsTheButtonBackWithTheFailure) {
    PcPreviewView* page = open(Json{{"sendType", 0}}, server.url(QStringLiteral("missing.mp4")));
    PcPreviewController* controller = page->controller();
    testing_support::await(controller->downloadVideoFile());
    EXPECT_EQ(server.requests, 1);
    EXPECT_TRUE(controller->needsDownload());
    EXPECT_FALSE(controller->data().isLocal);
    EXPECT_EQ(controller->data().url, server.url(QStringLiteral("missing.mp4")));
    EXPECT_DOUBLE_EQ(controller->progress.value(), 0.0);
    EXPECT_TRUE(played.isEmpty());
    ASSERT_NE(page->downloadButton(), nullptr);
    EXPECT_TRUE(page->downloadButton()->isVisible());
    EXPECT_EQ(visibleToast(), framework::translate(QStringLiteral("operation_failure")));
}

TEST_F(PcPreviewWindowTest, ASecondVideoAfterAFinishedDownloadShowsItsControlAgain) {
    server.files[QStringLiteral("first.mp4")] = QByteArray(4096, 'v');
    PcPreviewView* page = open(Json{{"sendType", 0}, {"next", true}}, server.url(QStringLiteral("first.mp4")));
    PcPreviewController* controller = page->controller();
    std::vector<double> seen;
    controller->progress.listen(page, [&seen](double value) { seen.push_back(value); });
    testing_support::await(controller->downloadVideoFile());
    ASSERT_TRUE(testing_support::waitUntil([&] { return controller->isPlayerReady(); }));
    EXPECT_TRUE(controller->data().isLocal);
    EXPECT_EQ(controller->data().url, app::FileStore::getLocalPathByUrl(server.url(QStringLiteral("first.mp4"))));
    ASSERT_FALSE(seen.empty());
    EXPECT_DOUBLE_EQ(seen.back(), 1.0);

    answers[QStringLiteral("getNext")] = QVariantMap{{QStringLiteral("sendType"), 0},
                                                     {QStringLiteral("url"), server.url(QStringLiteral("second.mp4"))}};
    testing_support::await(controller->switchImage(app::ImageDirection::next));
    EXPECT_TRUE(controller->needsDownload());
    EXPECT_DOUBLE_EQ(controller->progress.value(), 0.0);
    EXPECT_EQ(controller->player(), nullptr);
    ASSERT_NE(page->downloadButton(), nullptr);
    EXPECT_TRUE(page->downloadButton()->isVisible());
}

} // namespace

namespace {

TEST(PcPreviewDevelopmentTest, ServerAddressesGetTheApiHostAndOthersStay) {
    const nlohmann::ordered_json arguments{
        {"currentUrl", "/dev/files/harbour.png"},
        {"channel", "/dev/not-an-address-key"},
        {"previewData",
         nlohmann::ordered_json{{"url", "/dev/files/loom.mp4"}, {"placeholder", "/tmp/cover.png"}, {"type", 0}}.dump()}};
    const nlohmann::ordered_json made =
        app::PcPreviewDevelopment::withServerAddresses(arguments, QStringLiteral("127.0.0.1:4000"));
    EXPECT_EQ(made["currentUrl"], "https://127.0.0.1:4000/dev/files/harbour.png");
    EXPECT_EQ(made["channel"], "/dev/not-an-address-key");
    const auto start = nlohmann::ordered_json::parse(made["previewData"].get<std::string>());
    EXPECT_EQ(start["url"], "https://127.0.0.1:4000/dev/files/loom.mp4");
    EXPECT_EQ(start["placeholder"], "/tmp/cover.png");
    EXPECT_TRUE(app::PcPreviewDevelopment::handles(QStringLiteral("getNext")));
    EXPECT_FALSE(app::PcPreviewDevelopment::handles(QStringLiteral("accept")));
}

} // namespace
