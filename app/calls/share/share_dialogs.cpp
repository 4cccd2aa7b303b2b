#include "app/calls/share/share_dialogs.h"

#include "app/calls/share/screen_sharing_logic.h"
#include "app/calls/share/screen_source_grid.h"
#include "app/ui_kit/common_button.h"
#include "app/ui_kit/kit_buttons.h"
#include "app/ui_kit/overlay_host.h"
#include "app/ui_kit/throttle_button.h"
#include "app/ui_kit/ui_assets.h"
#include "app/ui_kit/ui_text.h"
#include "framework/registry.h"
#include "framework/translations.h"

#include <QCoroFuture>
#include <QFuture>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPromise>
#include <QVBoxLayout>

#include <chrono>
#include <memory>

namespace app {

namespace {

constexpr QColor kShareCardColor{0x1F, 0x1A, 0x2B};
constexpr QSize kPickerSize{760, 560};
constexpr QSize kCloseMarkSize{28, 28};
constexpr std::chrono::milliseconds kShareButtonThrottle{300};

QString shareDialogText(const char* key) { return framework::translate(QString::fromUtf8(key)); }

// Settles once: by the answer's callback, the dialog's dismissal or the content's deletion (its window went).
template <typename T> struct ShareDialogAnswer {
    std::optional<T> value;
    QPromise<void> done;

    ShareDialogAnswer() { done.start(); }
    void settle()
    {
        if (!done.future().isFinished()) {
            done.finish();
        }
    }
};

QCoro::Task<> untilSettled(QFuture<void> future) { co_await future; }

// The close mark of the share dialogs.
QWidget* shareCloseMark(std::function<void()> onTap, QWidget* parent)
{
    auto* picture = new QLabel;
    picture->setFixedSize(kCloseMarkSize);
    picture->setPixmap(uiAssetPixmap(QStringLiteral("br_pc_cancel"), kCloseMarkSize));
    auto* mark = new ThrottleButton(std::move(onTap), picture, parent, kShareButtonThrottle);
    mark->setObjectName(QStringLiteral("shareCloseMark"));
    mark->setFixedSize(kCloseMarkSize);
    return mark;
}

} // namespace

// ---- The picker ----

ScreenShareLiseView::ScreenShareLiseView(QString tag, QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("screenShareLiseView"));
    setFixedSize(kPickerSize);
    ScreenSharingLogic& logic = framework::Registry::instance().put(std::make_unique<ScreenSharingLogic>(), tag);
    m_logic = &logic;
    // Gone with its window's call: nothing is chosen.
    connect(&logic, &framework::Controller::closed, this, [this] {
        hide();
        finish(std::nullopt);
    });

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(24, 20, 24, 20);
    column->setSpacing(16);
    auto* titleRow = new QHBoxLayout;
    auto* title = makePlainLabel(shareDialogText("Share your screen"), uiFont(18, 600), Qt::white,
                                 Qt::AlignLeft | Qt::AlignVCenter, this);
    title->setObjectName(QStringLiteral("shareTitle"));
    titleRow->addWidget(title, 1);
    m_close = shareCloseMark([this] { finish(std::nullopt); }, this);
    titleRow->addWidget(m_close);
    column->addLayout(titleRow);

    m_grid = new ScreenSourceGrid(logic.sources, logic.selectedScreenCaptureSourceInfo, {}, this);
    column->addWidget(m_grid, 1);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(24);
    buttons->addStretch();
    MyButtonOptions grey;
    grey.enabled = false;
    m_cancel = new MyButton([this] { finish(std::nullopt); }, shareDialogText("cancel"), grey, this);
    m_cancel->setObjectName(QStringLiteral("shareCancel"));
    m_sure = new MyButton(
        [this] { finish(m_logic ? m_logic->selectedScreenCaptureSourceInfo.value() : std::nullopt); },
        shareDialogText("sure"), {}, this);
    m_sure->setObjectName(QStringLiteral("shareSure"));
    buttons->addWidget(m_cancel);
    buttons->addWidget(m_sure);
    buttons->addStretch();
    column->addLayout(buttons);
}

void ScreenShareLiseView::finish(Result result)
{
    if (m_finished) {
        return;
    }
    m_finished = true;
    if (onClose) {
        onClose(std::move(result));
    }
}

void ScreenShareLiseView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(kShareCardColor);
    painter.drawRoundedRect(QRectF(rect()), 16, 16);
}

QCoro::Task<ScreenShareLiseView::Result> ScreenShareLiseView::open(OverlayHost* host, QString tag)
{
    if (!host) {
        co_return std::nullopt;
    }
    auto answer = std::make_shared<ShareDialogAnswer<rtc::ScreenCaptureSourceInfo>>();
    auto* view = new ScreenShareLiseView(std::move(tag));
    QPointer<OverlayHost> shownOn(host);
    auto id = std::make_shared<OverlayHost::Id>(0);
    view->onClose = [answer, shownOn, id](Result result) {
        answer->value = std::move(result);
        if (shownOn) {
            shownOn->dismissId(*id);
        }
        answer->settle();
    };
    QObject::connect(view, &QObject::destroyed, [answer] { answer->settle(); });
    *id = host->showDialog(view, false, [answer] { answer->settle(); });
    co_await untilSettled(answer->done.future());
    co_return answer->value;
}

// ---- The stop question ----

StopShareDialog::StopShareDialog(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("stopShareDialog"));
    setFixedWidth(kWidth);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(20, 24, 20, 20);
    column->setSpacing(22);
    QFont titleFont = uiFont(15, 600);
    titleFont.setFamily(QStringLiteral("PingFang SC"));
    auto* title = makePlainLabel(QStringLiteral("结束屏幕共享?"), titleFont, Qt::white, Qt::AlignCenter, this);
    title->setObjectName(QStringLiteral("stopShareTitle"));
    column->addWidget(title);

    auto* row = new QHBoxLayout;
    row->setSpacing(16);
    row->addStretch();
    const auto button = [this](const char* key, const char* name, bool stop, QColor colour) {
        QFont font = uiFont(16);
        font.setFamily(QStringLiteral("PingFang SC"));
        auto* words = makePlainLabel(shareDialogText(key), font, colour, Qt::AlignCenter, nullptr);
        words->setObjectName(QStringLiteral("stopShareButtonBox"));
        words->setAttribute(Qt::WA_StyledBackground);
        words->setStyleSheet(QStringLiteral("#stopShareButtonBox { background: rgba(255, 255, 255, 26); border-radius: 8px; }"));
        auto* tap = new ThrottleButton(
            [this, stop] {
                if (onAnswer) {
                    onAnswer(stop);
                }
            },
            words, this, kShareButtonThrottle);
        tap->setObjectName(QString::fromLatin1(name));
        // 115.33 by 37.33 on the whole-pixel grid.
        tap->setFixedSize(115, 37);
        return tap;
    };
    m_continue = button("继续", "continueShare", false, Qt::white);
    m_end = button("结束", "endShare", true, QColor(0xFA, 0x51, 0x51));
    row->addWidget(m_continue);
    row->addWidget(m_end);
    row->addStretch();
    column->addLayout(row);
    adjustSize();
}

void StopShareDialog::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(kShareCardColor);
    painter.drawRoundedRect(QRectF(rect()), 12, 12);
}

QCoro::Task<std::optional<bool>> StopShareDialog::open(OverlayHost* host)
{
    if (!host) {
        co_return std::nullopt;
    }
    auto answer = std::make_shared<ShareDialogAnswer<bool>>();
    auto* dialog = new StopShareDialog;
    QPointer<OverlayHost> shownOn(host);
    auto id = std::make_shared<OverlayHost::Id>(0);
    dialog->onAnswer = [answer, shownOn, id](bool stop) {
        if (answer->done.future().isFinished()) {
            return;
        }
        answer->value = stop;
        if (shownOn) {
            shownOn->dismissId(*id);
        }
        answer->settle();
    };
    QObject::connect(dialog, &QObject::destroyed, [answer] { answer->settle(); });
    OverlayOptions options;
    options.tag = QStringLiteral("stop_share");
    options.clickMaskDismiss = true;
    options.maskColor = Qt::transparent;
    options.onDismiss = [answer] { answer->settle(); };
    *id = host->showOverlay(dialog, std::move(options));
    co_await untilSettled(answer->done.future());
    co_return answer->value;
}

} // namespace app
