/*
 * Drives one preview item: settingData drops the old player, stores the item and branches to
 * picture or video set-up, each ending in a redraw. The constructor only stores its item, so a
 * setting method has to be called to set it up. A remote video stops at m_needsDownload until
 * downloadVideoFile has a path, then goes through settingVideo again as a local one. Item actions
 * and neighbour requests travel through send to the main window, and coroutines that touch members
 * after a co_await check a QPointer first.
 */
#include "app/history/preview/pc_preview_controller.h"

#include "app/core/console_log.h"
#include "app/service/files/downloads.h"
#include "app/service/files/media_library.h"
#include "framework/task.h"
#include "framework/translations.h"
#include "platform/multi_window.h"

#include <algorithm>
#include <cmath>

namespace app {

namespace {

// One factory shared by all controllers, returned by reference so that setPlayerFactory can
// replace it; an empty one tests false and leaves the media library in charge.
PcPreviewController::PlayerFactory& pcPreviewPlayerFactory() {
    static PcPreviewController::PlayerFactory factory;
    return factory;
}

QWidget* pcPreviewMakePlayer(QWidget* parent, const QString& file, std::function<void()> onReady,
                    std::function<void()> onError) {
    if (const PcPreviewController::PlayerFactory& factory = pcPreviewPlayerFactory()) {
        return factory(parent, file, std::move(onReady), std::move(onError));
    }
    const MediaLibraryTable* media = mediaLibrary();
    if (!media || !media->videoPlayer) {
        // This failure is reported before the call returns, so the caller hears onError first and
        // then receives null.
        if (onError) {
            onError();
        }
        return nullptr;
    }
    return media->videoPlayer(parent, file, std::move(onReady), std::move(onError));
}

} // namespace

void PcPreviewController::setPlayerFactory(PlayerFactory factory) { pcPreviewPlayerFactory() = std::move(factory); }

PcPreviewController::PcPreviewController(qint64 windowId, PcPreviewData start, std::function<void()> rebuild,
                                         QObject* parent)
    : QObject(parent)
    , m_windowId(windowId)
    , m_data(std::move(start))
    , m_rebuild(std::move(rebuild)) {}

PcPreviewController::~PcPreviewController() { releasePlayer(); }

void PcPreviewController::redraw() {
    if (m_rebuild) {
        m_rebuild();
    }
}

void PcPreviewController::releasePlayer() {
    m_playerReady = false;
    // The QPointer is already null if the parent has destroyed the player, which rules out a
    // second delete and makes repeated calls harmless.
    if (m_player) {
        m_player->hide();
        delete m_player.data();
    }
    m_player = nullptr;
}

void PcPreviewController::settingData(PcPreviewData data) {
    releasePlayer();
    m_data = std::move(data);
    // Every item starts without progress, so one that needs a download shows its button again.
    progress.setValue(0.0);
    if (m_data.isImage()) {
        settingImage();
    } else {
        settingVideo();
    }
}

void PcPreviewController::settingImage() {
    m_needsDownload = false;
    scale.setValue(kMinScale);
    redraw();
}

void PcPreviewController::settingVideo() {
    if (!m_data.isLocal) {
        m_needsDownload = true;
        redraw();
        return;
    }
    m_needsDownload = false;
    // Does nothing after settingData, which has released already, but downloadVideoFile comes here
    // directly.
    releasePlayer();
    QPointer<PcPreviewController> self(this);
    // The ready callback has to exist before the player it belongs to, so it reads the pointer
    // from this shared box, filled once the factory returns. If a second player has replaced the
    // first, a late call from the first fails the comparison with m_player.
    auto ready = std::make_shared<QPointer<QWidget>>();
    QWidget* player = pcPreviewMakePlayer(
        m_playerHost, m_data.url,
        [self, ready] {
            // A player released before it loaded says nothing.
            if (!self || !*ready || self->m_player != ready->data()) {
                return;
            }
            self->m_playerReady = true;
            self->redraw();
        },
        [url = m_data.url] { LogUtil::e(QStringLiteral("the preview cannot play ") + url); });
    *ready = player;
    m_player = player;
    if (m_player) {
        m_player->hide();
    }
    redraw();
}

QCoro::Task<> PcPreviewController::downloadVideoFile() {
    const QString url = m_data.url;
    if (url.isEmpty()) {
        co_return;
    }
    QPointer<PcPreviewController> self(this);
    auto fetching = DownloadManager::downloadFile(url, [self](double fraction) {
        if (self) {
            self->progress.setValue(std::clamp(fraction, 0.0, 1.0));
        }
    });
    const QString path = co_await fetching;
    // The item may have changed meanwhile: the download then belongs to an item no longer shown.
    if (!self || self->m_data.url != url || self->m_data.isImage() || self->m_data.isLocal) {
        co_return;
    }
    if (path.isEmpty()) {
        // A failed download is not a playable file: the button comes back for another try.
        self->m_needsDownload = true;
        self->progress.setValue(0.0);
        if (self->toast) {
            self->toast(framework::translate(QStringLiteral("operation_failure")));
        }
        self->redraw();
        co_return;
    }
    // Both fields change before settingVideo reads them; with isLocal still false it would go back
    // to waiting for a download.
    self->m_data.url = path;
    self->m_data.isLocal = true;
    self->settingVideo();
}

void PcPreviewController::onPCSetScale(ImageScaleType type) {
    const double step = type == ImageScaleType::increase ? kScaleStep : -kScaleStep;
    // Rounded to tenths, so that five steps land on 3.0 exactly.
    const double next = std::round((scale.value() + step) * 10.0) / 10.0;
    // The clamp holds the ends: an increase at 3.0 gives 3.4 and stays 3.0, a decrease at 1.0
    // gives 0.6 and stays 1.0.
    scale.setValue(std::clamp(next, kMinScale, kMaxScale));
}

void PcPreviewController::setIsHoverLRIcon(bool hover) { isHover.setValue(hover); }

// The method is taken by value because the coroutine still needs it for the log after suspending.
// A std::exception ends as an invalid QVariant, so callers need no try block.
QCoro::Task<QVariant> PcPreviewController::send(QString method) {
    try {
        auto calling = platform::MultiWindow::instance().invokeMethod(m_windowId, platform::MultiWindow::kMainWindowId,
                                                                     method);
        const QVariant answer = co_await calling;
        co_return answer;
    } catch (const std::exception& error) {
        LogUtil::e(QStringLiteral("the preview's ") + method + QStringLiteral(" got no answer: ") +
                   QString::fromUtf8(error.what()));
    }
    co_return QVariant();
}

QCoro::Task<> PcPreviewController::switchImage(ImageDirection direction) {
    QPointer<PcPreviewController> self(this);
    auto asking = send(direction == ImageDirection::previous ? QStringLiteral("getPrevious") : QStringLiteral("getNext"));
    const QVariant answer = co_await asking;
    // An invalid answer from a failed send is not a map either, so the current item stays on
    // screen.
    if (!self || answer.typeId() != QMetaType::QVariantMap) {
        co_return;
    }
    self->settingData(PcPreviewData::forMap(answer.toMap()));
}

QCoro::Task<> PcPreviewController::onClickDownloadImage() {
    auto sending = send(QStringLiteral("onClickDownloadImage"));
    co_await sending;
}
QCoro::Task<> PcPreviewController::onClickDeleted() {
    auto sending = send(QStringLiteral("onClickDeleted"));
    co_await sending;
}
QCoro::Task<> PcPreviewController::onClickForwardContent() {
    auto sending = send(QStringLiteral("onClickForwardContent"));
    co_await sending;
}
QCoro::Task<> PcPreviewController::onCopied() {
    auto sending = send(QStringLiteral("onCopied"));
    co_await sending;
}
QCoro::Task<> PcPreviewController::onLocationMessaged() {
    auto sending = send(QStringLiteral("onLocationMessaged"));
    co_await sending;
}

// The window id is a parameter of the lambda, not a capture: parameters are copied into the
// coroutine's frame, while captures would die with the temporary lambda at the end of this
// statement. Nothing in the coroutine touches the controller, which may be destroyed before the
// call finishes.
void PcPreviewController::sendClose() {
    framework::startTask(
        [](qint64 from) -> QCoro::Task<> {
            try {
                auto telling = platform::MultiWindow::instance().invokeMethod(
                    from, platform::MultiWindow::kMainWindowId, QStringLiteral("onClose"));
                co_await telling;
            } catch (const std::exception&) {
                // The main window may have no answer for it; the window closes all the same.
            }
        }(m_windowId),
        QStringLiteral("previewOnClose"));
}

} // namespace app
