// The library "app_media": sounds, video players and first video frames through Qt Multimedia, loaded on first use.
#include "app/service/files/media_library.h"

#include <QAudioDevice>
#include <QAudioOutput>
#include <QCamera>
#include <QCoreApplication>
#include <QImageCapture>
#include <QMediaCaptureSession>
#include <QMediaDevices>
#include <QHBoxLayout>
#include <QLabel>
#include <QMediaPlayer>
#include <QPainter>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>
#include <QPromise>
#include <QTimer>
#include <QUrl>
#include <QVideoFrame>
#include <QVideoSink>
#include <QVideoWidget>

namespace {

// One sound playing until it is deleted.
class SoundPlayback final : public QObject {
public:
    // The end handler is connected before the source is set and playback starts, so no status
    // change goes by unheard. The object gets no parent: whoever receives it ends the sound by
    // deleting it.
    SoundPlayback(const QString& file, bool loop, double volume = 1.0, std::function<void()> onEnd = {}) {
        m_output.setVolume(float(volume));
        if (onEnd) {
            connect(&m_player, &QMediaPlayer::mediaStatusChanged, this,
                    [onEnd = std::move(onEnd)](QMediaPlayer::MediaStatus status) {
                        if (status == QMediaPlayer::EndOfMedia) {
                            onEnd();
                        }
                    });
        }
        m_player.setAudioOutput(&m_output);
        m_player.setSource(QUrl::fromLocalFile(file));
        // Loops counts the plays in total, so 1 means a single pass, not one repeat.
        m_player.setLoops(loop ? QMediaPlayer::Infinite : 1);
        m_player.play();
    }
    ~SoundPlayback() override { m_player.stop(); }

private:
    // Members are destroyed in reverse order, so the player goes before the output it writes to.
    // Keep the output declared first.
    QAudioOutput m_output;
    QMediaPlayer m_player;
};

// Plays a video silently until its first frame arrives, an error or the time limit, then answers the
// frame (or a null image) and deletes itself. A run cut short by the application's end answers a null image.
class FirstFrame final : public QObject {
public:
    // The application is the parent, so a decoding still running when the application object goes
    // is deleted with it, and the destructor then answers the future.
    FirstFrame(const QString& file, int timeoutMs)
        : QObject(QCoreApplication::instance()) {
        m_promise.start();
        // Only a video sink is set. Without an audio output the run stays silent and needs no
        // sound device.
        m_player.setVideoSink(&m_sink);
        connect(&m_sink, &QVideoSink::videoFrameChanged, this, [this](const QVideoFrame& frame) {
            // A sink can also report an empty frame, for example when playback stops; such a frame
            // must not count as the first one.
            if (frame.isValid()) {
                finish(frame.toImage());
            }
        });
        connect(&m_player, &QMediaPlayer::errorOccurred, this, [this] { finish(QImage()); });
        m_limit.setSingleShot(true);
        connect(&m_limit, &QTimer::timeout, this, [this] { finish(QImage()); });
        m_player.setSource(QUrl::fromLocalFile(file));
        m_player.play();
        // The limit covers loading as well as decoding. A file that yields neither a frame nor an
        // error still ends here with a null image.
        m_limit.start(timeoutMs);
    }
    // Does nothing after finish(), which has already set m_answered; otherwise this is the last
    // chance to release whoever waits on the future.
    ~FirstFrame() override { answer(QImage()); }

    QFuture<QImage> future() { return m_promise.future(); }

private:
    // The frame, the error and the time limit all end here, and the first one wins. Answering
    // comes before stopping because stop() can emit signals that lead back here; m_answered then
    // turns them away. The object is deleted later, not at once, since the caller is usually a
    // signal of one of its own members.
    void finish(const QImage& frame) {
        if (m_answered) {
            return;
        }
        answer(frame);
        m_limit.stop();
        m_player.stop();
        deleteLater();
    }
    // Kept apart from finish() so that the destructor can settle the future without stopping
    // members or scheduling a second deletion.
    void answer(const QImage& frame) {
        if (m_answered) {
            return;
        }
        m_answered = true;
        // The result must go in before finish(), because a finished promise takes no more results.
        m_promise.addResult(frame);
        m_promise.finish();
    }

    QPromise<QImage> m_promise;
    bool m_answered = false;
    QVideoSink m_sink; // before the player, which renders into it until it goes
    QMediaPlayer m_player;
    QTimer m_limit;
};

// Without a sound device the player's audio thread has nowhere to write (Qt 6.4's FFmpeg back end crashes
// there): the sound is then an object that plays nothing.
bool hasSoundDevice() { return !QMediaDevices::audioOutputs().isEmpty(); }

QObject* playSound(const QString& file, bool loop) {
    if (!hasSoundDevice()) {
        // A plain object without a parent, so the caller deletes it just as it would a real sound.
        return new QObject;
    }
    return new SoundPlayback(file, loop);
}

QObject* playAudio(const QString& file, bool loop, double volume, std::function<void()> onEnd) {
    if (!hasSoundDevice()) {
        // Here onEnd is dropped and never runs, so a caller must not rely on it to move on when
        // there is no sound device.
        return new QObject;
    }
    return new SoundPlayback(file, loop, volume, std::move(onEnd));
}

QFuture<QImage> firstVideoFrame(const QString& file, int timeoutMs) {
    auto* decoding = new FirstFrame(file, timeoutMs);
    // Still valid if the run already ended inside the constructor, because deleteLater() waits for
    // the event loop. The future shares the promise's state and keeps the image after the object
    // is gone.
    return decoding->future();
}

// The camera's picture: the camera and its session live as long as the widget.
QWidget* cameraView(QWidget* parent) {
    const QList<QCameraDevice> cameras = QMediaDevices::videoInputs();
    if (cameras.isEmpty()) {
        return nullptr;
    }
    auto* view = new QVideoWidget(parent);
    // Session and camera are children of the view, so deleting the view ends both and the caller
    // has only one object to manage.
    auto* session = new QMediaCaptureSession(view);
    auto* camera = new QCamera(QMediaDevices::defaultVideoInput(), view);
    session->setCamera(camera);
    session->setVideoOutput(view);
    camera->start();
    return view;
}

// One photo: the camera starts, the first capture that is ready goes to the file, then everything is
// deleted. No camera, an error or no picture within the limit answers the empty text.
class PhotoCapture final : public QObject {
public:
    PhotoCapture(const QCameraDevice& device, const QString& path)
        : QObject(QCoreApplication::instance())
        , m_camera(device)
        , m_path(path) {
        m_promise.start();
        m_session.setCamera(&m_camera);
        m_session.setImageCapture(&m_capture);
        connect(&m_capture, &QImageCapture::readyForCaptureChanged, this, [this](bool ready) {
            // Readiness changes more than once, for instance again after a capture, so m_asked
            // limits the run to a single photo.
            if (ready && !m_asked) {
                m_asked = true;
                m_capture.captureToFile(m_path);
            }
        });
        // Answers on imageSaved, which comes once the file is written, and passes on the path
        // reported there.
        connect(&m_capture, &QImageCapture::imageSaved, this,
                [this](int, const QString& saved) { finish(saved); });
        connect(&m_capture, &QImageCapture::errorOccurred, this, [this] { finish(QString()); });
        connect(&m_camera, &QCamera::errorOccurred, this, [this] { finish(QString()); });
        m_limit.setSingleShot(true);
        connect(&m_limit, &QTimer::timeout, this, [this] { finish(QString()); });
        // Fifteen seconds, started before the camera so that a camera that never becomes ready is
        // covered too.
        m_limit.start(15000);
        m_camera.start();
    }
    ~PhotoCapture() override { answer(QString()); }

    QFuture<QString> future() { return m_promise.future(); }

private:
    // Same order as in FirstFrame: answer first, so that signals caused by stopping the camera
    // find m_answered set, then delete later because a member's signal may still be running.
    void finish(const QString& saved) {
        if (m_answered) {
            return;
        }
        answer(saved);
        m_limit.stop();
        m_camera.stop();
        deleteLater();
    }
    void answer(const QString& saved) {
        if (m_answered) {
            return;
        }
        m_answered = true;
        m_promise.addResult(saved);
        m_promise.finish();
    }

    QPromise<QString> m_promise;
    bool m_answered = false;
    bool m_asked = false;
    // The session refers to the camera and the capture. Declared after them, it is destroyed
    // before them.
    QCamera m_camera;
    QImageCapture m_capture;
    QMediaCaptureSession m_session;
    QTimer m_limit;
    QString m_path;
};

QFuture<QString> takePhoto(const QString& path) {
    if (QMediaDevices::videoInputs().isEmpty()) {
        // A promise finished on the spot gives the caller the same kind of future as a real
        // capture. The result lives in the shared state, so it outlasts this local promise.
        QPromise<QString> none;
        none.start();
        none.addResult(QString());
        none.finish();
        return none.future();
    }
    auto* capture = new PhotoCapture(QMediaDevices::defaultVideoInput(), path);
    return capture->future();
}

// The frames of a playing video, drawn inside the widget with their aspect kept, on black.
class VideoFrames final : public QWidget {
public:
    explicit VideoFrames(QWidget* parent)
        : QWidget(parent) {
        setObjectName(QStringLiteral("videoFrames"));
        // Keeps the layout from squeezing the picture to nothing before a frame has arrived.
        setMinimumSize(64, 36);
    }
    void showFrame(const QVideoFrame& frame) {
        // An invalid frame is skipped, so the last good picture stays visible instead of turning
        // black.
        if (frame.isValid()) {
            m_frame = frame.toImage();
            update();
        }
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(rect(), Qt::black);
        if (m_frame.isNull()) {
            return;
        }
        // Example: a 1920 × 1080 frame in an 800 × 600 widget becomes 800 × 450 and is drawn from
        // y = 75, leaving black bars above and below. The call needs this->, since plain size
        // would name the variable being declared.
        const QSize size = m_frame.size().scaled(this->size(), Qt::KeepAspectRatio);
        const QRect box(QPoint((width() - size.width()) / 2, (height() - size.height()) / 2), size);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(box, m_frame);
    }

private:
    QImage m_frame;
};

// Whole seconds, rounded down, with minutes that run past 59: 65000 ms gives "1:05", 59999 ms
// gives "0:59" and 3725000 ms gives "62:05".
QString clockText(qint64 ms) {
    const qint64 seconds = ms / 1000;
    return QStringLiteral("%1:%2").arg(seconds / 60).arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

// A video with its control bar: play and pause, the position (dragged to seek) and the times.
class VideoPlayerView final : public QWidget {
public:
    VideoPlayerView(QWidget* parent, const QString& file, std::function<void()> onReady, std::function<void()> onError)
        : QWidget(parent)
        , m_frames(new VideoFrames(this))
        , m_play(new QPushButton(this))
        , m_position(new QSlider(Qt::Horizontal, this))
        , m_time(new QLabel(this)) {
        setObjectName(QStringLiteral("videoPlayer"));
        m_play->setObjectName(QStringLiteral("videoPlayButton"));
        m_position->setObjectName(QStringLiteral("videoPosition"));
        m_time->setObjectName(QStringLiteral("videoTime"));
        auto* bar = new QWidget(this);
        bar->setObjectName(QStringLiteral("videoControls"));
        bar->setStyleSheet(QStringLiteral("#videoControls { background: rgba(0, 0, 0, 150); }"
                                          "QLabel { color: white; }"
                                          "QPushButton { color: white; background: transparent; border: none; "
                                          "font-size: 18px; min-width: 32px; }"));
        auto* row = new QHBoxLayout(bar);
        row->setContentsMargins(12, 6, 12, 6);
        row->addWidget(m_play);
        row->addWidget(m_position, 1);
        row->addWidget(m_time);
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(0, 0, 0, 0);
        column->setSpacing(0);
        column->addWidget(m_frames, 1);
        column->addWidget(bar);
        // The state signal fires on changes only, so the button needs its first sign set by hand.
        showPlaying(false);
        m_time->setText(clockText(0) + QStringLiteral(" / ") + clockText(0));

        // The handler leaves the button's sign alone. It follows playbackStateChanged, so it is
        // also right after playVideo() or when the video ends by itself.
        connect(m_play, &QPushButton::clicked, this, [this] {
            if (m_player.playbackState() == QMediaPlayer::PlayingState) {
                m_player.pause();
            } else {
                m_player.play();
            }
        });
        connect(&m_player, &QMediaPlayer::playbackStateChanged, this,
                [this](QMediaPlayer::PlaybackState state) { showPlaying(state == QMediaPlayer::PlayingState); });
        connect(&m_player, &QMediaPlayer::durationChanged, this, [this](qint64 duration) {
            // The slider counts in milliseconds, so its values serve as player positions without
            // conversion.
            m_position->setRange(0, int(duration));
            showTime();
        });
        connect(&m_player, &QMediaPlayer::positionChanged, this, [this](qint64 position) {
            // While the user holds the handle, position reports must not pull it away; the time
            // text still follows.
            if (!m_position->isSliderDown()) {
                m_position->setValue(int(position));
            }
            showTime();
        });
        // sliderMoved comes from dragging only. With valueChanged, each setValue() above would
        // seek the player again.
        connect(m_position, &QSlider::sliderMoved, this, [this](int position) { m_player.setPosition(position); });
        connect(&m_sink, &QVideoSink::videoFrameChanged, m_frames, [this](const QVideoFrame& frame) {
            m_frames->showFrame(frame);
        });
        connect(&m_player, &QMediaPlayer::mediaStatusChanged, this,
                [this, onReady = std::move(onReady)](QMediaPlayer::MediaStatus status) {
                    // The loaded status can be reported again later; m_ready makes onReady run at
                    // most once.
                    if (status == QMediaPlayer::LoadedMedia && !m_ready) {
                        m_ready = true;
                        if (onReady) {
                            onReady();
                        }
                    }
                });
        connect(&m_player, &QMediaPlayer::errorOccurred, this, [this, onError = std::move(onError)] {
            // One broken file can raise several errors, but the caller hears of the first only.
            if (!m_failed) {
                m_failed = true;
                if (onError) {
                    onError();
                }
            }
        });
        m_player.setVideoSink(&m_sink);
        // Without a sound device the output stays unset and the video plays silently.
        if (hasSoundDevice()) {
            m_player.setAudioOutput(&m_output);
        }
        // Set last, when the handlers and outputs are in place, so an early loaded or error signal
        // is not missed. Nothing calls play() here, which leaves the video waiting for the button
        // or playVideo().
        m_player.setSource(QUrl::fromLocalFile(file));
    }
    // Stops while the members and child widgets still exist, because the state change this causes
    // reaches showPlaying() and the button.
    ~VideoPlayerView() override { m_player.stop(); }

    void play() { m_player.play(); }

private:
    void showPlaying(bool playing) {
        // Shows what a click will do: bars while playing, a triangle otherwise.
        m_play->setText(playing ? QStringLiteral("\u275A\u275A") : QStringLiteral("\u25B6"));
    }
    // Reads both times from the player, so a change of either one can refresh the whole text.
    void showTime() {
        m_time->setText(clockText(m_player.position()) + QStringLiteral(" / ") + clockText(m_player.duration()));
    }

    VideoFrames* m_frames;
    QPushButton* m_play;
    QSlider* m_position;
    QLabel* m_time;
    bool m_ready = false;
    bool m_failed = false;
    QAudioOutput m_output;
    QVideoSink m_sink; // before the player, which renders into it until it goes
    QMediaPlayer m_player;
};

QWidget* videoPlayer(QWidget* parent, const QString& file, std::function<void()> onReady,
                     std::function<void()> onError) {
    return new VideoPlayerView(parent, file, std::move(onReady), std::move(onError));
}

void playVideo(QWidget* player) {
    // A null pointer or a widget of another class is ignored.
    if (auto* view = dynamic_cast<VideoPlayerView*>(player)) {
        view->play();
    }
}

// Filled by position, so the order must match the fields of MediaLibraryTable. The signatures all
// differ, and a swapped pair does not compile.
const app::MediaLibraryTable kTable{playSound, firstVideoFrame, cameraView, playAudio, takePhoto, videoPlayer, playVideo};

} // namespace

// C linkage keeps the exported name unmangled. It must equal kMediaLibraryEntry, the name
// mediaLibrary() asks for.
extern "C" Q_DECL_EXPORT const app::MediaLibraryTable* murvelMediaLibrary() {
    return &kTable;
}
