/*
 * Turns failed requests into what the user sees, and defines two observable integers with
 * controlled writes. callDataService passes a failure to handleFailure, which shows its message
 * through showErrorMessage, logs it or stays silent, then returns the exception meant for onError.
 * AsyRxInt and DebouncedRxInt do not depend on the controller: each wraps an observable and puts a
 * guard or a delay before its writes.
 */
#include "app/ui_kit/base_controller.h"

#include "app/core/file_utils.h"
#include "app/service/http/repository_impl.h"
#include "app/ui_kit/overlay_host.h"
#include "app/ui_kit/toasts.h"
#include "app/ui_kit/ui_timers.h"
#include "framework/registry.h"

#include <QPointer>

namespace app {

namespace {
// One sink serves all controllers, so a sink set through setAppLog applies to each of them until
// it is replaced.
BaseController::LogSink& logSink()
{
    static BaseController::LogSink sink;
    return sink;
}

void writeAppLog(const QString& text)
{
    if (logSink()) {
        logSink()(text);
    } else {
        FileUtils::writeToLogFile(text);
    }
}
} // namespace

BaseController::BaseController()
    : BaseController(framework::Registry::instance().find<RepositoryImpl>(QString::fromLatin1(Repository::kTag)))
{
}

BaseController::BaseController(RepositoryImpl& repository)
    : m_repository(&repository)
{
}

BaseController::~BaseController() = default;

void BaseController::setAppLog(LogSink sink) { logSink() = std::move(sink); }

// Replaces the token made by the member initializer. Take cancelToken() after this has run, since
// onClose cancels only the token held at that time.
void BaseController::onInit() { m_cancelToken = CancelToken::create(); }

void BaseController::onClose()
{
    m_pageState.close();
    m_flag.close();
    m_text.close();
    m_cancelToken->cancel();
}

// With show false nothing happens at all, and open overlays stay. With show true an overlay is
// dismissed even when the text is empty.
void BaseController::showErrorMessage(const QString& text, bool show)
{
    if (!show) {
        return;
    }
    if (OverlayHost* host = OverlayHost::current()) {
        if (m_closesLoadingFirst) {
            host->dismissLoadingOrNewest();
        } else {
            host->dismiss();
        }
    }
    // A failure without a message (a refusal whose reply carries none) has nothing to show: an empty toast
    // tells the user nothing, and the caller's onError gives the page's own text.
    if (text.isEmpty()) {
        return;
    }
    showToastTextCenter(text);
    m_errorMessage.setValue(text);
    // Each failure clears the message 2 s after itself, so a second one within 2 s is cleared early.
    QPointer<BaseController> self(this);
    // The timer can fire after the controller has closed or gone, so the callback checks both the
    // pointer and the guard before it writes.
    uiTimers().start(
        kErrorMessageMs,
        [self, alive = guard()] {
            if (self && alive) {
                self->m_errorMessage.setValue(QString());
            }
        },
        this);
}

// Handlers are tried from the top, so a derived type must stay above its base. Exceptions from
// outside the app's own types are logged without a toast and come back as an AppException with
// status -1, because callDataService catches only BaseException when it rethrows the result for
// onError. An exception thrown by onSuccess arrives here too.
std::exception_ptr BaseController::handleFailure(std::exception_ptr failure, bool showError)
{
    try {
        std::rethrow_exception(failure);
    } catch (const ServiceUnavailableException& error) {
        showErrorMessage(error.message(), showError);
    } catch (const RequestTimeoutException& error) {
        showErrorMessage(error.message(), showError);
    } catch (const NetworkException& error) {
        showErrorMessage(error.message(), showError);
    } catch (const NotFoundException& error) {
        showErrorMessage(error.message(), showError);
    } catch (const ApiException&) {
        // The caller's onError decides what an HTTP error reply shows.
    } catch (const AppException& error) {
        // 0 is a connection time-out and 5 a cancelled request: neither is worth a message.
        if (error.status() != 0 && error.status() != 5) {
            showErrorMessage(error.message(), showError);
        }
    } catch (const std::exception& error) {
        const QString text = QString::fromUtf8(error.what());
        writeAppLog(QStringLiteral("Generic error: >>>>>>> ") + text);
        return std::make_exception_ptr(AppException(-1, text));
    } catch (...) {
        const QString text = QStringLiteral("unknown error");
        writeAppLog(QStringLiteral("Generic error: >>>>>>> ") + text);
        return std::make_exception_ptr(AppException(-1, text));
    }
    return failure;
}

AsyRxInt::AsyRxInt(std::function<bool(int)> guard, int initial)
    : m_guard(std::move(guard))
    , m_value(initial)
{
}

// The guard judges the new value, not the change: at 3, += 2 asks about 5 and a refusal leaves 3.
// Without a guard every write passes, and the initial value is never checked.
void AsyRxInt::setValue(int value)
{
    if (m_guard && !m_guard(value)) {
        return;
    }
    m_value.setValue(value);
}

AsyRxInt& AsyRxInt::operator+=(int n)
{
    setValue(value() + n);
    return *this;
}

AsyRxInt& AsyRxInt::operator-=(int n)
{
    setValue(value() - n);
    return *this;
}

DebouncedRxInt::DebouncedRxInt(std::chrono::milliseconds delay, int initial)
    : m_delay(delay)
    , m_value(initial)
{
}

// The timer is not stopped here. Its callback shares this flag and reads it before touching any
// member.
DebouncedRxInt::~DebouncedRxInt() { *m_alive = false; }

// With a delay of 300 ms, a write of 5 at 0 ms and of 9 at 100 ms ends with 5 applied at 300 ms.
void DebouncedRxInt::setValue(int value)
{
    if (m_delay.count() <= 0) {
        m_value.setValue(value);
        return;
    }
    if (m_pending) {
        return;
    }
    m_pending = true;
    uiTimers().start(int(m_delay.count()), [this, alive = m_alive, value] {
        if (!*alive) {
            return;
        }
        m_value.setValue(value);
        // Cleared after the value is set, so a write made while the value is being applied is
        // still dropped.
        m_pending = false;
    });
}

// Steps do not add up within a burst: at 10, two += 1 in a row give 11.
DebouncedRxInt& DebouncedRxInt::operator+=(int n)
{
    setValue(value() + n);
    return *this;
}

DebouncedRxInt& DebouncedRxInt::operator-=(int n)
{
    setValue(value() - n);
    return *this;
}

} // namespace app
