#include "app/ui_kit/common_dialog_strategy.h"

#include "app/core/file_utils.h"
#include "app/core/user_notices.h"
#include "app/ui_kit/dialogs.h"
#include "app/ui_kit/new_version_dialog.h"
#include "app/ui_kit/overlay_host.h"
#include "app/ui_kit/toasts.h"
#include "app/ui_kit/ui_assets.h"
#include "app/ui_kit/ui_timers.h"
#include "framework/nested_navigation.h"

#include <QLabel>
#include <QPainter>
#include <QPointer>
#include <QTimerEvent>

namespace app {

namespace {
void unavailable(const char* action)
{
    FileUtils::writeToLogFile(QStringLiteral("dialog action not available yet: ") + QLatin1String(action));
}
} // namespace

ImCommonDialogStrategy::MessageActions& ImCommonDialogStrategy::messageActions()
{
    static MessageActions actions;
    return actions;
}

void ImCommonDialogStrategy::showToastError(const QString& text) { QOXToast::toastError(text); }

void ImCommonDialogStrategy::showSuccessToast(const QString& text)
{
    QOXToast::toastSuccess(text, [](QWidget* parent) {
        auto* icon = new QLabel(parent);
        icon->setFixedSize(40, 40);
        icon->setPixmap(uiAssetPixmap(QStringLiteral("icon_success"), QSize(40, 40)));
        return icon;
    });
}

void ImCommonDialogStrategy::showImSnackBar(const QString& text) { showSnackBar(text); }

void ImCommonDialogStrategy::showErrorImSnackBar(const QString& text) { showSnackBar(text); }

void ImCommonDialogStrategy::showAlertDialog(std::function<void()> confirm, const QString& buttonText,
                                             const QString& content)
{
    CustomAlertOptions options;
    options.button1Color = QColor(0xFF918F99);
    options.button2Color = QColor(0xFF6715FF);
    options.button1OnPressed = std::move(confirm);
    showCustomAlertDialog(buttonText, content, std::move(options));
}

void ImCommonDialogStrategy::showLoadingDialog(const QString& text)
{
    if (auto* host = OverlayHost::current()) {
        host->showDialog(new LoadingBox(text), false);
    }
}

void ImCommonDialogStrategy::showStopServiceAlertDialog(std::function<void()> onConfirm, const QString& timeWindow)
{
    app::showStopServiceAlertDialog(std::move(onConfirm), timeWindow);
}

void ImCommonDialogStrategy::showNewVersionDialog(const nlohmann::ordered_json& version)
{
    if (messageActions().showNewVersion) {
        messageActions().showNewVersion(version);
    } else {
        unavailable("new version");
    }
}

void ImCommonDialogStrategy::showForwardingChatMsg(const nlohmann::ordered_json& message)
{
    if (messageActions().forward) {
        messageActions().forward(message);
    } else {
        unavailable("forward");
    }
}

void ImCommonDialogStrategy::showSaveFile(const nlohmann::ordered_json& message)
{
    if (messageActions().saveFile) {
        messageActions().saveFile(message);
    } else {
        unavailable("save file");
    }
}

void ImCommonDialogStrategy::clearHistoryMessage(const QString& channel)
{
    if (messageActions().clearHistory) {
        messageActions().clearHistory(channel);
    } else {
        unavailable("clear history");
    }
}

LoadingBox::LoadingBox(const QString& text, QWidget* parent, Mark mark)
    : QWidget(parent)
    , m_text(text)
    , m_mark(mark)
{
    setObjectName(mark == Mark::success ? QStringLiteral("successNotice") : QStringLiteral("loadingBox"));
    setFixedSize(136, 132);
    setAttribute(Qt::WA_TranslucentBackground);
    if (mark == Mark::spinner) {
        m_timer = startTimer(50);
    }
}

QString LoadingBox::text() const { return m_text; }

void LoadingBox::timerEvent(QTimerEvent* event)
{
    if (event->timerId() == m_timer) {
        m_angle = (m_angle + 30) % 360;
        update();
    }
}

void LoadingBox::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0xFF4C4C4C));
    painter.drawRoundedRect(rect(), 20, 20);

    // Spinner (40 by 40) and, 14 px below it, the text at 15 pt: centred as one column.
    QFont font = painter.font();
    font.setPointSize(15);
    const QFontMetrics metrics(font);
    const int columnHeight = 40 + 14 + metrics.height();
    const int top = (height() - columnHeight) / 2;
    const QRect spinner((width() - 40) / 2, top, 40, 40);
    QPen pen(Qt::white, 4);
    pen.setCapStyle(Qt::RoundCap);
    pen.setJoinStyle(Qt::RoundJoin);
    painter.setPen(pen);
    if (m_mark == Mark::success) {
        const QPointF tick[] = {{spinner.left() + 6.0, spinner.center().y() + 1.0},
                                {spinner.left() + 16.0, spinner.bottom() - 8.0},
                                {spinner.right() - 4.0, spinner.top() + 8.0}};
        painter.drawPolyline(tick, 3);
    } else {
        painter.drawArc(spinner.adjusted(2, 2, -2, -2), -m_angle * 16, 270 * 16);
    }

    painter.setFont(font);
    QColor textColour(Qt::white);
    textColour.setAlphaF(0.7);
    painter.setPen(textColour);
    const QRect textRect(0, spinner.bottom() + 14, width(), metrics.height());
    painter.drawText(textRect, Qt::AlignHCenter | Qt::AlignTop, metrics.elidedText(m_text, Qt::ElideRight, width() - 8));
}

void installUiKitStrategies()
{
    CommonDialog::instance().setStrategy(std::make_unique<ImCommonDialogStrategy>());
    installNewVersionDialog();
    framework::setSnackBarCloser(closeOpenSnackBar);
    UserNotices::install({
        [](const QString& text) { showToastTextCenter(text); },
        [] {
            if (OverlayHost* host = OverlayHost::current()) {
                host->dismiss();
            }
        },
        [] {
            if (OverlayHost* host = OverlayHost::current()) {
                host->backFromDialog();
            }
        },
    });
}

std::uint64_t showLoadingBox(const QString& text, std::optional<int> durationMs, std::function<void()> onClosed)
{
    OverlayHost* host = OverlayHost::current();
    if (!host) {
        if (onClosed) {
            onClosed();
        }
        return 0;
    }
    auto* box = new LoadingBox(text);
    const OverlayHost::Id id = host->showLoading(box, std::move(onClosed));
    if (durationMs) {
        QPointer<OverlayHost> guard(host);
        uiTimers().start(*durationMs, [guard, id] {
            if (guard) {
                guard->dismissId(id);
            }
        }, box);
    }
    return id;
}

std::uint64_t showSuccessNotice(const QString& text)
{
    OverlayHost* host = OverlayHost::current();
    if (!host) {
        return 0;
    }
    auto* notice = new LoadingBox(text, nullptr, LoadingBox::Mark::success);
    const OverlayHost::Id id = host->showLoading(notice);
    QPointer<OverlayHost> guard(host);
    uiTimers().start(kSuccessNoticeMs, [guard, id] {
        if (guard) {
            guard->dismissId(id);
        }
    }, notice);
    return id;
}

} // namespace app
