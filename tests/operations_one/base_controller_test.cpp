/*
 * Checks how a page controller carries a request from start to finish: callDataService() awaits
 * the task, moves the page state to LOADING and back to DEFAULT, and passes the outcome to the
 * success, error and completion callbacks. Failures may also appear as a toast, as the observable
 * error message and in the application log, depending on their kind and on the call's options. The
 * toasts need a shown window with an overlay host, while the clearing of messages runs on timers
 * that the tests advance by hand. The last test covers the guarded and the debounced integer on
 * the same kind of timers.
 */
#include "operations_fixture.h"

#include "app/ui_kit/base_controller.h"
#include "app/ui_kit/common_dialog_strategy.h"
#include "app/ui_kit/overlay_host.h"
#include "app/ui_kit/toasts.h"
#include "app/ui_kit/ui_timers.h"
#include "framework/task.h"

#include <QLabel>
#include <QTest>

#include <stdexcept>

namespace {

using namespace operations_one;

// A page controller over the real repository, with a shown window whose overlay host shows the toasts,
// on hand-driven UI time.
class BaseControllerTest : public OperationsTest {
protected:
    void SetUp() override
    {
        // The base fixture comes first because the controller below is built on its repository.
        OperationsTest::SetUp();
        window = std::make_unique<QWidget>();
        window->resize(800, 600);
        window->show();
        // If the window never appears, this ends the set-up and GoogleTest skips the test body;
        // TearDown() still runs.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
        host = app::OverlayHost::install(window.get());
        // The log sink is static and this closure holds the fixture's address, so TearDown() has
        // to replace it before the fixture goes away.
        app::BaseController::setAppLog([this](const QString& text) { genericLog.append(text); });
        controller = std::make_unique<app::BaseController>(*repository);
        controller->start();
    }

    void TearDown() override
    {
        // The order matters: the sink that refers to this fixture goes first, then the controller,
        // then the window whose host shows its toasts.
        app::BaseController::setAppLog({});
        controller.reset();
        window.reset();
        // Objects released with deleteLater() wait for an event loop, and none is running here.
        // Sending the deferred deletions now frees them before the base fixture is torn down.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        OperationsTest::TearDown();
    }

    // Gives an empty string both when no toast is visible and when the visible one is not a text
    // toast. A test that must tell whether there is a toast asks the host directly.
    QString toastText() const
    {
        auto* toast = qobject_cast<app::TextToastView*>(host->visibleToast());
        return toast ? toast->text() : QString();
    }

    // The co_return is never reached, but it makes this a coroutine. The exception is therefore
    // kept in the task and surfaces where the task is awaited, inside callDataService(), rather
    // than leaving the call that creates it.
    template <typename E> static QCoro::Task<int> failing(E error) { throw error; co_return 0; }

    // Declared before scopedTimers, which keeps a pointer to it, so it is destroyed after
    // scopedTimers.
    app::ManualUiTimers timers;
    app::ScopedUiTimers scopedTimers{&timers};
    std::unique_ptr<QWidget> window;
    app::OverlayHost* host = nullptr;
    std::unique_ptr<app::BaseController> controller;
    QStringList genericLog;
};

TEST_F(BaseControllerTest, EachFailureKindShowsWhatItShould)
{
    struct Case {
        const char* name;
        std::function<QCoro::Task<int>()> request;
        bool toast;
        // The kind that onError receives, which can differ from what was thrown: a
        // std::runtime_error arrives as an AppException with status -1.
        QString handedKind;
        qint64 handedStatus; // -2: not an AppException
        // True for the failures that have no handling of their own; these are wrapped and written
        // to the application log instead of being shown.
        bool logged;
    };
    // The rows fall into groups. Unavailable service, time-out, lost network and not found keep
    // their kind and show a toast. An ApiException reaches only the callbacks. An AppException
    // shows its message unless that is empty or the failure is the connection time-out with status
    // 0 or the cancellation. The remaining errors become an AppException with status -1 and are
    // logged.
    const Case cases[] = {
        {"service unavailable", [] { return failing(app::ServiceUnavailableException("svc down")); }, true,
         "ServiceUnavailableException", 503, false},
        {"time-out", [] { return failing(app::RequestTimeoutException("slow")); }, true, "RequestTimeoutException",
         -2, false},
        {"network", [] { return failing(app::NetworkException("offline")); }, true, "NetworkException", -2, false},
        {"not found", [] { return failing(app::NotFoundException("gone")); }, true, "NotFoundException", 404, false},
        {"HTTP error reply", [] { return failing(app::ApiException(500, "boom")); }, false, "ApiException", 500,
         false},
        {"envelope failure", [] { return failing(app::AppException(20020, "login fail")); }, true, "AppException",
         20020, false},
        {"envelope failure without a message", [] { return failing(app::AppException(20021, "")); }, false,
         "AppException", 20021, false},
        {"connection time-out", [] { return failing(app::AppException(0, "timeout")); }, false, "AppException", 0,
         false},
        {"cancelled", [] { return failing(app::AppException(5, "cancelled")); }, false, "AppException", 5, false},
        {"connection error", [] { return failing(app::ConnectionErrorException("refused")); }, false,
         "AppException", -1, true},
        {"bad certificate", [] { return failing(app::BadCertificateException("cert")); }, false, "AppException", -1,
         true},
        {"format error", [] { return failing(app::IdFormatException("Invalid radix-10 number")); }, false,
         "AppException", -1, true},
        {"foreign error", [] { return failing(std::runtime_error("bad state")); }, false, "AppException", -1, true},
    };
    for (const Case& c : cases) {
        // The host and the log are shared by all rows, so what the previous one left is removed
        // first.
        host->clearToasts();
        genericLog.clear();
        QString kind;
        qint64 status = -2;
        QString handedMessage;
        bool completed = false;
        bool succeeded = false;
        app::BaseController::CallOptions<int> options;
        options.onError = [&](const app::BaseException& error) {
            kind = error.kind();
            handedMessage = error.message();
            // The cast also succeeds for kinds derived from AppException, which is how
            // ServiceUnavailableException can report 503 under its own kind. Where it fails,
            // status keeps its starting value of -2.
            if (const auto* app = dynamic_cast<const app::AppException*>(&error)) {
                status = app->status();
            }
            EXPECT_EQ(controller->pageState().value(), app::PageState::LOADING) << "onError runs before the reset";
        };
        options.onComplete = [&] { completed = true; };
        const std::optional<int> result = run(controller->callDataService<int>(
            c.request(), [&](const int&) { succeeded = true; }, options));

        EXPECT_FALSE(result.has_value()) << c.name;
        EXPECT_FALSE(succeeded) << c.name;
        // Completion is reported for a failed request too, so a caller can put its cleanup there.
        EXPECT_TRUE(completed) << c.name;
        EXPECT_EQ(kind, c.handedKind) << c.name;
        EXPECT_EQ(status, c.handedStatus) << c.name;
        EXPECT_EQ(controller->pageState().value(), app::PageState::DEFAULT) << c.name;
        EXPECT_EQ(host->visibleToast() != nullptr, c.toast) << c.name << ": no toast, not even an empty one";
        if (c.toast) {
            EXPECT_EQ(toastText(), handedMessage) << c.name;
            EXPECT_EQ(controller->errorMessage().value(), handedMessage) << c.name;
        }
        EXPECT_EQ(genericLog.size(), c.logged ? 1 : 0) << c.name;
        if (c.logged) {
            EXPECT_EQ(genericLog.first(), QStringLiteral("Generic error: >>>>>>> ") + handedMessage) << c.name;
        }
        // Lets the clearing timer of this row's message run out, so the next row starts with an
        // empty message and no clearing pending.
        timers.advance(app::BaseController::kErrorMessageMs);
    }
}

TEST_F(BaseControllerTest, RealRepliesReachTheirCallbacks)
{
    server.on("manage/config/app/language", ApiAnswer::success(Json{{"n", 1}}));
    // The reply body "busy" must not reach the user: for a 503 the toast shows a fixed text.
    server.on("manage/chat/add/often/message", ApiAnswer::http(503, "busy"));
    Json seen;
    const auto ok = run(controller->callDataService<app::ApiResponse>(
        repository->getSupportLanguages("en"), [&](const app::ApiResponse& reply) { seen = reply.data; }));
    ASSERT_TRUE(ok.has_value());
    EXPECT_EQ(seen, (Json{{"n", 1}}));

    const auto failed = run(controller->callDataService<app::ApiResponse>(
        repository->requestAddUsefulExpressions("x"), [](const app::ApiResponse&) {}));
    EXPECT_FALSE(failed.has_value());
    EXPECT_EQ(toastText(), QStringLiteral("Service Temporarily Unavailable"));
}

TEST_F(BaseControllerTest, SwitchesForLoadingAndErrorsAreHonoured)
{
    int stateChanges = 0;
    // Counts the state changes from here on, with the window as the context object of the
    // subscription.
    framework::ever(controller->pageState(), window.get(), [&](const app::PageState&) { ++stateChanges; });

    app::BaseController::CallOptions<int> quiet;
    quiet.showLoad = false;
    quiet.showError = false;
    bool errorSeen = false;
    quiet.onError = [&](const app::BaseException&) { errorSeen = true; };
    // By default this failure would show a toast, as the table above expects for status 20020.
    // With both switches off only the callback hears of it, and the page state is not touched at
    // all.
    run(controller->callDataService<int>(failing(app::AppException(20020, "x")), {}, quiet));
    EXPECT_TRUE(errorSeen);
    EXPECT_EQ(stateChanges, 0);
    EXPECT_EQ(host->visibleToast(), nullptr);
    EXPECT_EQ(controller->errorMessage().value(), QString());

    // This task finishes without ever suspending, yet the state must still pass through LOADING,
    // so observers see two changes.
    auto immediate = []() -> QCoro::Task<int> { co_return 4; };
    EXPECT_EQ(run(controller->callDataService<int>(immediate(), {})), 4);
    EXPECT_EQ(stateChanges, 2) << "LOADING, then DEFAULT";
}

TEST_F(BaseControllerTest, ErrorMessageIsClearedTwoSecondsAfterEachFailureAndClosesTheTopOverlay)
{
    auto* box = new QLabel(QStringLiteral("loading"));
    host->showOverlay(box);
    ASSERT_EQ(host->overlayCount(), 1);

    // With true as the second argument, showing the message also closes the overlay on top, here
    // the loading box.
    controller->showErrorMessage(QStringLiteral("first"), true);
    EXPECT_EQ(host->overlayCount(), 0);
    timers.advance(1500);
    controller->showErrorMessage(QStringLiteral("second"), true);
    EXPECT_EQ(controller->errorMessage().value(), QStringLiteral("second"));
    // The clock now stands at 2000 ms. The first message's timer fires and empties the field,
    // although the second message was set only 500 ms ago: a new message does not cancel the
    // clearing already pending.
    timers.advance(500);
    EXPECT_EQ(controller->errorMessage().value(), QString()) << "the first failure's clearing";
    // With false the text is not published.
    controller->showErrorMessage(QStringLiteral("hidden"), false);
    EXPECT_EQ(controller->errorMessage().value(), QString());
}

// A wallet page's controller: its error display closes with the loading-first rule.
class LoadingFirstController final : public app::BaseController {
public:
    using app::BaseController::BaseController;
    void useLoadingFirst() { setClosesLoadingFirst(true); }
};

TEST_F(BaseControllerTest, AWalletPagesFailedRequestClosesTheLoadingIndicatorAndLeavesTheDialogUnderIt)
{
    LoadingFirstController wallet(*repository);
    wallet.useLoadingFirst();
    wallet.start();
    server.on("manage/config/app/language", ApiAnswer::http(503, "busy"));
    // The dialog is opened first, so the loading box lies above it when the request fails.
    const auto dialog = host->showOverlay(new QLabel(QStringLiteral("pin sheet")));
    const auto loading = app::showLoadingBox(QString(), std::nullopt);
    const auto failed = run(wallet.callDataService<app::ApiResponse>(repository->getSupportLanguages("en"),
                                                                      [](const app::ApiResponse&) {}));
    EXPECT_FALSE(failed.has_value());
    EXPECT_EQ(toastText(), QStringLiteral("Service Temporarily Unavailable"));
    EXPECT_FALSE(host->isOpen(loading));
    EXPECT_TRUE(host->isOpen(dialog));
    // Without a loading indicator the same display closes the newest dialog.
    run(wallet.callDataService<app::ApiResponse>(repository->getSupportLanguages("en"), [](const app::ApiResponse&) {}));
    EXPECT_FALSE(host->isOpen(dialog));
}

TEST_F(BaseControllerTest, ClosingCancelsTheTokenAndSilencesLateReplies)
{
    // The held answer keeps the request open, so the controller can be closed while it waits.
    server.on("manage/config/app/language", ApiAnswer::hold());
    bool touched = false;
    // The pointers are parameters rather than captures, because parameters are copied into the
    // coroutine frame and stay valid while the task is suspended, independent of the lambda
    // object.
    auto body = [](app::BaseController* owner, app::RepositoryImpl* repo, bool* flag) -> QCoro::Task<> {
        app::BaseController::CallOptions<app::ApiResponse> options;
        options.onComplete = [flag] { *flag = true; };
        auto pending = owner->callDataService<app::ApiResponse>(repo->getSupportLanguages("en"),
                                                                [flag](const app::ApiResponse&) { *flag = true; },
                                                                options);
        (void)co_await std::move(pending);
    };
    framework::startTask(body(controller.get(), repository.get(), &touched));
    ASSERT_TRUE(testing_support::waitUntil([&] { return server.heldCount() == 1; }));
    // Taken before close() so that the token the request was started with can still be examined
    // afterwards.
    const app::CancelTokenPtr token = controller->cancelToken();
    controller->close();
    EXPECT_TRUE(token->isCancelled());
    EXPECT_TRUE(controller->pageState().isClosed());
    server.releaseHeld(ApiAnswer::success());
    // Handles real events for a while, giving a late reply the time to reach the callbacks if it
    // still could. Neither the success callback nor onComplete may run.
    testing_support::spin(std::chrono::milliseconds(200));
    EXPECT_FALSE(touched);
}

TEST(ObservableIntegers, GuardedAndDebouncedWrites)
{
    app::ManualUiTimers timers;
    app::ScopedUiTimers scoped(&timers);
    QObject context;

    app::AsyRxInt guarded([](int value) { return value >= 0; });
    int notified = 0;
    framework::ever(guarded.observable(), &context, [&](const int&) { ++notified; });
    // The guard judges the result of the operation: 0 + 2 is accepted, while 2 - 5 would give -3
    // and is dropped without notifying anyone.
    guarded += 2;
    guarded -= 5;
    EXPECT_EQ(guarded.value(), 2);
    EXPECT_EQ(notified, 1);

    app::DebouncedRxInt debounced(std::chrono::milliseconds(167));
    debounced += 1;
    timers.advance(40);
    debounced += 1;
    timers.advance(40);
    debounced += 1;
    EXPECT_EQ(debounced.value(), 0);
    EXPECT_TRUE(debounced.isPending());
    // The writes came at 0, 40 and 80 ms, and 80 + 87 makes 167, so the period runs from the first
    // write and later ones do not extend it. Each write was computed from the unchanged 0, and the
    // result is 1, not 3.
    timers.advance(87);
    EXPECT_EQ(debounced.value(), 1) << "the first write of the burst wins";
    EXPECT_FALSE(debounced.isPending());
    // Once the period has ended, a write starts a new one from the current value, so 1 becomes 2
    // after another 167 ms.
    debounced += 1;
    timers.advance(167);
    EXPECT_EQ(debounced.value(), 2);

    // With a zero delay the write takes effect at once, without the timers being advanced.
    app::DebouncedRxInt immediate(std::chrono::milliseconds(0));
    immediate += 3;
    EXPECT_EQ(immediate.value(), 3);
}

} // namespace
