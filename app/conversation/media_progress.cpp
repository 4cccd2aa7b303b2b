#include "app/conversation/media_progress.h"

namespace app {

MediaProgress& MediaProgress::instance() {
    static MediaProgress progress;
    return progress;
}

void MediaProgress::set(qint64 timeToken, double progress, bool isDownloading) {
    const State next{progress, isDownloading};
    const State previous = m_states.value(timeToken);
    if (previous.progress == next.progress && previous.isDownloading == next.isDownloading) {
        return;
    }
    m_states.insert(timeToken, next);
    emit changed(timeToken);
}

} // namespace app
