/*
 * Resolves one video to a file on disk, makes its player in the constructor and keeps the player
 * or the error label stretched over the page. Playback starts from two places: the player's ready
 * callback when m_autoPlay is already set, or setAutoPlay when m_ready is. Without a usable file
 * or a video player in the media library, no player is made.
 */
#include "app/history/preview/medium_preview_video_view.h"

#include "app/history/preview/preview_sources.h"
#include "app/service/files/media_library.h"
#include "app/service/local_files.h"

#include <QLabel>

namespace app {

MediumPreviewVideoView::MediumPreviewVideoView(MediumPreviewVideoModel model, bool autoPlay, QWidget* parent)
    : QWidget(parent)
    , m_model(std::move(model))
    , m_autoPlay(autoPlay) {
    setObjectName(QStringLiteral("mediumPreviewVideoView"));
    if (m_model.isLocal) {
        prepare(m_model.url);
    } else if (!m_model.url.isEmpty()) {
        const QString place = LocalFiles::getLocalPathByUrl(m_model.url);
        if (isRegularFile(place)) {
            prepare(place);
        }
    }
}

void MediumPreviewVideoView::prepare(const QString& path) {
    if (path.isEmpty() || !isRegularFile(path)) {
        return;
    }
    const MediaLibraryTable* media = mediaLibrary();
    if (!media || !media->videoPlayer) {
        return;
    }
    m_file = path;
    // The callbacks may run after the page is gone, so they capture a QPointer, which turns null
    // on destruction, instead of a bare this.
    QPointer<MediumPreviewVideoView> self(this);
    m_player = media->videoPlayer(
        this, path,
        [self] {
            if (!self) {
                return;
            }
            self->m_ready = true;
            if (self->m_autoPlay && self->m_player) {
                mediaLibrary()->playVideo(self->m_player);
            }
        },
        [self] {
            // A repeated failure report stops here, so the page gets a single label.
            if (!self || self->m_error) {
                return;
            }
            if (self->m_player) {
                self->m_player->hide();
            }
            self->m_error = new QLabel(QStringLiteral("播放出错了"), self);
            self->m_error->setObjectName(QStringLiteral("videoPlayError"));
            self->m_error->setAlignment(Qt::AlignCenter);
            self->m_error->setStyleSheet(QStringLiteral("color: rgba(255, 255, 255, 230); font-size: 10px;"));
            self->m_error->setGeometry(self->rect());
            self->m_error->show();
        });
    if (m_player) {
        m_player->setGeometry(rect());
        m_player->show();
    }
}

void MediumPreviewVideoView::setAutoPlay(bool autoPlay) {
    // Worked out before m_autoPlay is overwritten: off to on gives true, while on to on gives
    // false and does not start the player again.
    const bool start = autoPlay && !m_autoPlay;
    m_autoPlay = autoPlay;
    if (start && m_ready && m_player) {
        mediaLibrary()->playVideo(m_player);
    }
}

void MediumPreviewVideoView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (m_player) {
        m_player->setGeometry(rect());
    }
    if (m_error) {
        m_error->setGeometry(rect());
    }
}

} // namespace app
