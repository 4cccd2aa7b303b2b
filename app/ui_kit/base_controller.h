#pragma once

#include "app/service/http/app_exception.h"
#include "app/service/http/http_types.h"
#include "framework/controller.h"
#include "framework/rx.h"

#include <QCoroTask>
#include <QString>

#include <chrono>
#include <exception>
#include <functional>
#include <optional>

namespace app {

class RepositoryImpl;

// The page state a loading overlay follows.
enum class PageState { DEFAULT, LOADING };

// Base of the page controllers that talk to the server: the page state and error message that views
// watch, the shared repository, and callDataService, which runs one request with the loading state, the
// callbacks and the standard mapping of failures to the centred toast. The cancel token dies with the
// controller.
class BaseController : public framework::Controller {
    Q_OBJECT
public:
    // Looks the repository up in the controller registry under the tag "Repository"; it must be
    // registered already.
    BaseController();
    // Uses the given repository (secondary windows, tests).
    explicit BaseController(RepositoryImpl& repository);
    ~BaseController() override;

    // Where "Generic error" lines go; the application log unless a test installs its own. Null restores it.
    using LogSink = std::function<void(const QString&)>;
    static void setAppLog(LogSink sink);

    template <typename T> struct CallOptions {
        std::function<void()> onComplete;
        std::function<void(const BaseException&)> onError;
        bool showError = true;
        bool showLoad = true;
    };

    // Runs request. On success: onSuccess, the page state back to DEFAULT, onComplete, and the result. On
    // failure: the failure's message as a toast where its kind calls for one, onError, the page state back,
    // onComplete, and no result. A failure never reaches the caller. Nothing runs once the controller is
    // closed.
    template <typename T>
    QCoro::Task<std::optional<T>> callDataService(QCoro::Task<T> request, std::function<void(const T&)> onSuccess,
                                                  CallOptions<T> options = {});

    void showLoading() { m_pageState.setValue(PageState::LOADING); }
    void resetPageState() { m_pageState.setValue(PageState::DEFAULT); }
    void updatePageState(PageState state) { m_pageState.setValue(state); }
    // Dismisses the top overlay (with closesLoadingFirst: the loading indicator when one is shown, else the
    // newest overlay or dialog), shows text as the centred toast and keeps it as the error message for 2 s.
    void showErrorMessage(const QString& text, bool show);

    const framework::Rx<PageState>& pageState() const { return m_pageState; }
    const framework::Rx<QString>& errorMessage() const { return m_errorMessage; }
    RepositoryImpl& repository() const { return *m_repository; }
    const CancelTokenPtr& cancelToken() const { return m_cancelToken; }

    // How long an error message stays set.
    static constexpr int kErrorMessageMs = 2000;

protected:
    void onInit() override;
    void onClose() override;
    // The wallet's pages close with the loading-first rule (OverlayHost::dismissLoadingOrNewest): a failed
    // request's error display then closes the loading indicator and leaves a dialog under it open.
    void setClosesLoadingFirst(bool closesLoadingFirst) { m_closesLoadingFirst = closesLoadingFirst; }

private:
    // Maps a failure to what the user sees; returns what onError receives.
    std::exception_ptr handleFailure(std::exception_ptr failure, bool showError);

    framework::Rx<PageState> m_pageState{PageState::DEFAULT};
    framework::Rx<QString> m_errorMessage{QString()};
    RepositoryImpl* m_repository;
    framework::Rx<bool> m_flag{false};
    framework::Rx<QString> m_text{QString()};
    CancelTokenPtr m_cancelToken = CancelToken::create();
    bool m_closesLoadingFirst = false;
};

template <typename T>
QCoro::Task<std::optional<T>> BaseController::callDataService(QCoro::Task<T> request,
                                                              std::function<void(const T&)> onSuccess,
                                                              CallOptions<T> options)
{
    const framework::LifeGuard alive = guard();
    if (options.showLoad) {
        showLoading();
    }
    std::exception_ptr failure;
    try {
        T result = co_await std::move(request);
        if (!alive) {
            co_return std::nullopt;
        }
        if (onSuccess) {
            onSuccess(result);
        }
        if (options.showLoad && alive) {
            resetPageState();
        }
        if (options.onComplete && alive) {
            options.onComplete();
        }
        co_return std::optional<T>(std::move(result));
    } catch (...) {
        failure = std::current_exception();
    }
    if (!alive) {
        co_return std::nullopt;
    }
    const std::exception_ptr handed = handleFailure(failure, options.showError);
    if (options.onError) {
        try {
            std::rethrow_exception(handed);
        } catch (const BaseException& error) {
            options.onError(error);
        }
    }
    if (options.showLoad && alive) {
        resetPageState();
    }
    if (options.onComplete && alive) {
        options.onComplete();
    }
    co_return std::nullopt;
}

// An observable integer whose writes pass a guard first: a write the guard refuses changes nothing and
// tells nobody.
class AsyRxInt {
public:
    explicit AsyRxInt(std::function<bool(int)> guard, int initial = 0);

    int value() const { return m_value.value(); }
    void setValue(int value);
    AsyRxInt& operator+=(int n);
    AsyRxInt& operator-=(int n);
    const framework::Rx<int>& observable() const { return m_value; }

private:
    std::function<bool(int)> m_guard;
    framework::Rx<int> m_value;
};

// An observable integer whose writes are delayed: the first write of a burst is applied when the delay
// ends and the writes in between are dropped; a zero delay applies at once. Times run on the UI timers.
class DebouncedRxInt {
public:
    explicit DebouncedRxInt(std::chrono::milliseconds delay, int initial = 0);
    ~DebouncedRxInt();
    DebouncedRxInt(const DebouncedRxInt&) = delete;
    DebouncedRxInt& operator=(const DebouncedRxInt&) = delete;

    int value() const { return m_value.value(); }
    void setValue(int value);
    // Computed from the value applied so far.
    DebouncedRxInt& operator+=(int n);
    DebouncedRxInt& operator-=(int n);
    bool isPending() const { return m_pending; }
    const framework::Rx<int>& observable() const { return m_value; }

private:
    std::chrono::milliseconds m_delay;
    bool m_pending = false;
    framework::Rx<int> m_value;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

} // namespace app
