/*
 * Decides whether a guarded function may open during maintenance, using the stored server status
 * first and a fresh server reply when that status is 1. Each request goes through askServer, which
 * turns a reply into a state or into nothing, and nothing leaves the stored status untouched. A
 * state is stored before it is acted on, so the next openUnlessMaintenance call starts from it.
 * Status 1 leads to a notice on the current overlay host, while other values run the caller's
 * callback.
 */
#include "app/ui_kit/maintenance_gate.h"

#include "app/core/file_utils.h"
#include "app/service/http/repository_impl.h"
#include "app/service/user_data.h"
#include "app/ui_kit/common_button.h"
#include "app/ui_kit/format_utils.h"
#include "app/ui_kit/ui_assets.h"
#include "app/ui_kit/ui_callback.h"
#include "app/ui_kit/ui_text.h"
#include "framework/registry.h"
#include "framework/task.h"
#include "framework/translations.h"

#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <optional>

namespace app {

namespace {
using Json = nlohmann::ordered_json;

// Returns a reference to the pointer itself, so setRepository can assign through it. The pointer
// does not own the repository, which must therefore stay alive for as long as it is set here.
const RepositoryImpl*& handedIn()
{
    static const RepositoryImpl* repository = nullptr;
    return repository;
}

// The handed-in repository wins over the registered one. The result may be null, which askServer
// treats as having no state.
const RepositoryImpl* gateRepository()
{
    if (handedIn()) {
        return handedIn();
    }
    return framework::Registry::instance().tryFind<RepositoryImpl>(QString::fromLatin1(Repository::kTag));
}

struct Maintenance {
    qint64 status = 0;
    qint64 start = 0;
    qint64 end = 0;
};

// Reads a time leniently: a fractional number is cut towards zero, so 1700000000.9 gives
// 1700000000, and a missing key, a null or a string gives 0. Nothing here throws for a wrong type,
// so a bad time does not discard a valid status.
qint64 timeAt(const Json& data, const char* key)
{
    const auto found = data.find(key);
    if (found == data.end()) {
        return 0;
    }
    if (found->is_number_integer()) {
        return found->get<qint64>();
    }
    if (found->is_number()) {
        return static_cast<qint64>(found->get<double>());
    }
    return 0;
}

// The state a successful reply carries; none for a refused or failed request, or a reply without a status.
QCoro::Task<std::optional<Maintenance>> askServer(const RepositoryImpl* repository)
{
    if (!repository) {
        co_return std::nullopt;
    }
    // Both the call and the await sit inside the try, so an exception from either is logged and
    // ends as "no state" rather than reaching the awaiting caller.
    try {
        auto pending = repository->checkService();
        const ApiResponse reply = co_await std::move(pending);
        // The order matters: at() throws on a missing key, so contains() has to come first. The
        // status must be a JSON integer; 1.0 or "1" counts as no state, stricter than the times
        // below.
        if (reply.status != 0 || !reply.data.is_object() || !reply.data.contains("maintenance_status") ||
            !reply.data.at("maintenance_status").is_number_integer()) {
            co_return std::nullopt;
        }
        co_return Maintenance{reply.data.at("maintenance_status").get<qint64>(),
                              timeAt(reply.data, "start_time"), timeAt(reply.data, "end_time")};
    } catch (const std::exception& error) {
        FileUtils::writeToLogFile(QStringLiteral("maintenance check failed: ") +
                                  QString::fromUtf8(error.what()));
    } catch (...) {
        FileUtils::writeToLogFile(QStringLiteral("maintenance check failed"));
    }
    co_return std::nullopt;
}
} // namespace

void MaintenanceGate::setRepository(const RepositoryImpl* repository)
{
    handedIn() = repository;
}

QCoro::Task<> MaintenanceGate::checkServiceApi(const RepositoryImpl* repository)
{
    // A repository passed as argument is used for this call alone and does not replace the gate's
    // own.
    const std::optional<Maintenance> state = co_await askServer(repository ? repository : gateRepository());
    if (state) {
        UserData::instance().setServerStatus(state->status);
    }
}

// The callback is taken by value because the coroutine keeps its parameters in its frame; a
// reference could dangle once the request suspends.
QCoro::Task<> MaintenanceGate::checkService(std::function<void()> onAvailable)
{
    const std::optional<Maintenance> state = co_await askServer(gateRepository());
    if (!state) {
        co_return;
    }
    UserData::instance().setServerStatus(state->status);
    // Only 1 means maintenance: a reply with 0 or 2 goes on to onAvailable. A time the reply
    // lacked arrives here as 0 and is formatted like any other.
    if (state->status == 1) {
        const QString window =
            convertTimestampToDate(state->start) + QStringLiteral(" - ") + convertTimestampToDate(state->end);
        showServiceStopAlert(
            [] {
                // The host is looked up when the button is pressed, not captured when the notice
                // opens, so no pointer to it has to stay valid in between.
                if (OverlayHost* host = OverlayHost::current()) {
                    host->dismiss();
                }
            },
            window);
        co_return;
    }
    if (onAvailable) {
        onAvailable();
    }
}

void MaintenanceGate::openUnlessMaintenance(std::function<void()> open)
{
    // Any stored status but 1 opens without a request, so maintenance that began since the last
    // stored reply goes unnoticed here. With 1, the check runs as a detached task and this
    // function returns before the answer is known; open then runs later or not at all.
    if (UserData::instance().serverStatus() == 1) {
        framework::startTask(checkService(std::move(open)), QStringLiteral("maintenance check"));
        return;
    }
    if (open) {
        open();
    }
}

// ---------------------------------------------------------------------------------------------------------------

ServiceStopAlert::ServiceStopAlert(std::function<void()> onKnown, const QString& timeText, int windowWidth,
                                   QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("serviceStopAlert"));
    // Leaves 40 pixels on each side of a centred notice but never goes below 200: a window of 390
    // gives 310, one of 260 gives 200 instead of 180.
    setFixedWidth(std::max(200, windowWidth - 80));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(20, 0, 20, 0);
    column->setSpacing(0);

    column->addSpacing(15);
    auto* picture = new QLabel(this);
    picture->setObjectName(QStringLiteral("picture"));
    picture->setFixedHeight(50);
    picture->setAlignment(Qt::AlignCenter);
    picture->setPixmap(uiAssetPixmap(QStringLiteral("service_alert"), QSize(50, 50)));
    column->addWidget(picture);
    column->addSpacing(15);

    auto* title = makePlainLabel(keyText("service_stop"), uiFont(21, 700), Qt::black, Qt::AlignCenter, this);
    title->setObjectName(QStringLiteral("title"));
    title->setWordWrap(true);
    column->addWidget(title);
    column->addSpacing(10);

    // The member keeps the plain translated text, which message() returns; the markup is added
    // only for the label.
    m_message = framework::translateParams(QStringLiteral("server_not_available"),
                                           {{QStringLiteral("time"), timeText}});
    QColor secondary(0x35, 0x35, 0x35);
    secondary.setAlphaF(0.7);
    auto* message =
        makePlainLabel(QString(), uiFont(16, 700), secondary, Qt::AlignLeft | Qt::AlignVCenter, this);
    message->setObjectName(QStringLiteral("message"));
    message->setWordWrap(true);
    // Line height 2.0: the plain text laid out with a doubled line spacing.
    message->setTextFormat(Qt::RichText);
    // Escaping comes before the line breaks are replaced, otherwise the inserted tags would be
    // escaped too and show as text. "a<b", newline, "c" becomes "a&lt;b<br>c". Rich text would
    // fold a bare newline into a space.
    message->setText(QStringLiteral("<div style=\"line-height:200%;\">") +
                     m_message.toHtmlEscaped().replace(QLatin1Char('\n'), QStringLiteral("<br>")) +
                     QStringLiteral("</div>"));
    column->addWidget(message);
    column->addSpacing(16);

    auto* brand = makePlainLabel(QStringLiteral("MURVEL"), uiFont(16), Qt::black,
                                 Qt::AlignRight | Qt::AlignVCenter, this);
    brand->setObjectName(QStringLiteral("brand"));
    column->addWidget(brand);

    MyButtonOptions style;
    style.width = kFillWidth;
    m_known = new MyButton(
        [onKnown = std::move(onKnown)] {
            // The acknowledgement of the check closes this notice itself; the button then closes the next
            // top-most overlay as well.
            runUiCallback(onKnown);
            if (OverlayHost* host = OverlayHost::current()) {
                host->dismiss();
            }
        },
        keyText("known"), style, this);
    m_known->setObjectName(QStringLiteral("known"));
    column->addSpacing(24);
    column->addWidget(m_known);
    column->addSpacing(24);
}

// Fills only the rounded shape, so the four corners outside the 15-pixel radius are left
// unpainted.
void ServiceStopAlert::paintEvent(QPaintEvent* /*event*/)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), 15, 15);
    painter.fillPath(path, Qt::white);
}

OverlayHost::Id showServiceStopAlert(std::function<void()> onKnown, const QString& timeText)
{
    OverlayHost* host = OverlayHost::current();
    // Without a host the notice is not built, onKnown is dropped without being run, and 0 is
    // returned in place of an overlay id.
    if (!host) {
        framework::reportError(QStringLiteral("No window to show the maintenance notice on"));
        return 0;
    }
    // 390 stands in when the host has no window, which makes the notice 310 wide.
    const int width = host->window() ? host->window()->width() : 390;
    OverlayOptions options;
    options.clickMaskDismiss = false;
    return host->showOverlay(new ServiceStopAlert(std::move(onKnown), timeText, width), options);
}

} // namespace app
