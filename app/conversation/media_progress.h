#pragma once

#include <QHash>
#include <QObject>

namespace app {

// How far the download of a message's file from its body has come (the menu's save, a video's download),
// by the message's time token. The message list repaints the one row whose state changed.
class MediaProgress final : public QObject {
    Q_OBJECT
public:
    struct State {
        double progress = 0;
        bool isDownloading = false;
    };

    static MediaProgress& instance();

    [[nodiscard]] State stateOf(qint64 timeToken) const { return m_states.value(timeToken); }
    void set(qint64 timeToken, double progress, bool isDownloading);

signals:
    void changed(qint64 timeToken);

private:
    QHash<qint64, State> m_states;
};

} // namespace app
