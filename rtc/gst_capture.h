#pragma once

#include <QImage>
#include <QObject>
#include <QPointer>
#include <QSize>
#include <QString>

#include <memory>

typedef struct _GstElement GstElement;

namespace rtc {

class RtcVideoView;

// A screen or window capture in a pipeline of its own: frames of at most the given size at the given rate,
// handed to every publisher's video entry (a late frame is dropped rather than delaying the next) and to the
// local preview. It reports its first frame and its failure on the Qt event loop of its thread.
class GstCapture final : public QObject {
    Q_OBJECT
public:
    struct Settings {
        // The source as a GStreamer launch description (ximagesrc of the display or of a window).
        QString source;
        QSize largest{1920, 1080};
        int frameRate = 5;
    };

    explicit GstCapture(Settings settings, QObject* parent = nullptr);
    ~GstCapture() override;

    // Builds and starts the pipeline; false only when it cannot be built at all. A source that cannot run
    // reports failed() soon after.
    bool start(QString* why);

    // Publishers' video entries (appsrc) fed with every frame from now on, until removed.
    void addConsumer(GstElement* videoInput);
    void removeConsumer(GstElement* videoInput);
    void setPreview(QPointer<RtcVideoView> view);

    struct Shared;

Q_SIGNALS:
    void firstFrame(QSize size);
    void failed(const QString& reason);

private:
    Settings m_settings;
    std::shared_ptr<Shared> m_shared;
    GstElement* m_pipeline = nullptr;
};

} // namespace rtc
