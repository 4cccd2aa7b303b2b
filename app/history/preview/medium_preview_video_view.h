#pragma once

#include "app/history/preview/preview_models.h"

#include <QPointer>
#include <QWidget>

class QLabel;

namespace app {

// The viewer's page of one video: a player with its own control bar on the video's local copy (the item's
// file, else its download place when the file is there); it never downloads. Without a file the page is
// empty; a file that cannot be played shows "播放出错了". The player comes from the media library, loaded
// with the first video shown, and goes with the page, which the pager keeps while it shows other pages.
class MediumPreviewVideoView final : public QWidget {
    Q_OBJECT
public:
    MediumPreviewVideoView(MediumPreviewVideoModel model, bool autoPlay, QWidget* parent = nullptr);

    // New inputs: a switch of autoPlay from off to on starts the prepared player.
    void setAutoPlay(bool autoPlay);

    [[nodiscard]] const MediumPreviewVideoModel& model() const { return m_model; }
    // The local file the player plays; empty without one.
    [[nodiscard]] QString file() const { return m_file; }
    [[nodiscard]] QWidget* player() const { return m_player; }
    [[nodiscard]] bool isReady() const { return m_ready; }
    [[nodiscard]] QLabel* errorView() const { return m_error; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void prepare(const QString& path);

    MediumPreviewVideoModel m_model;
    bool m_autoPlay;
    QString m_file;
    QPointer<QWidget> m_player;
    QLabel* m_error = nullptr;
    bool m_ready = false;
};

} // namespace app
