// The library "app_media": sounds and first video frames through Qt Multimedia, loaded on first use.
#include "app/service/files/media_library.h"

#include <QAudioDevice>
#include <QAudioOutput>
#include <QCamera>
#include <QCoreApplication>
#include <QImageCapture>
#include <QMediaCaptureSession>
#include <QMediaDevices>
#include <QMediaPlayer>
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
        m_player.setLoops(loop ? QMediaPlayer::Infinite : 1);
        m_player.play();
    }
    ~SoundPlayback() override { m_player.stop(); }

private:
    QAudioOutput m_output;
    QMediaPlayer m_player;
};

// Plays a video silently until its first frame arrives, an error or the time limit, then answers the
// frame (or a null image) and deletes itself. A run cut short by the application's end answers a null image.
class FirstFrame final : public QObject {
public:
    FirstFrame(const QString& file, int timeoutMs)
        : QObject(QCoreApplication::instance()) {
        m_promise.start();
        m_player.setVideoSink(&m_sink);
        connect(&m_sink, &QVideoSink::videoFrameChanged, this, [this](const QVideoFrame& frame) {
            if (frame.isValid()) {
                finish(frame.toImage());
            }
        });
        connect(&m_player, &QMediaPlayer::errorOccurred, this, [this] { finish(QImage()); });
        m_limit.setSingleShot(true);
        connect(&m_limit, &QTimer::timeout, this, [this] { finish(QImage()); });
        m_player.setSource(QUrl::fromLocalFile(file));
        m_player.play();
        m_limit.start(timeoutMs);
    }
    ~FirstFrame() override { answer(QImage()); }

    QFuture<QImage> future() { return m_promise.future(); }

private:
    void finish(const QImage& frame) {
        if (m_answered) {
            return;
        }
        answer(frame);
        m_limit.stop();
        m_player.stop();
        deleteLater();
    }
    void answer(const QImage& frame) {
        if (m_answered) {
            return;
        }
        m_answered = true;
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
        return new QObject;
    }
    return new SoundPlayback(file, loop);
}

QObject* playAudio(const QString& file, bool loop, double volume, std::function<void()> onEnd) {
    if (!hasSoundDevice()) {
        return new QObject;
    }
    return new SoundPlayback(file, loop, volume, std::move(onEnd));
}

QFuture<QImage> firstVideoFrame(const QString& file, int timeoutMs) {
    auto* decoding = new FirstFrame(file, timeoutMs);
    return decoding->future();
}

// The camera's picture: the camera and its session live as long as the widget.
QWidget* cameraView(QWidget* parent) {
    const QList<QCameraDevice> cameras = QMediaDevices::videoInputs();
    if (cameras.isEmpty()) {
        return nullptr;
    }
    auto* view = new QVideoWidget(parent);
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
            if (ready && !m_asked) {
                m_asked = true;
                m_capture.captureToFile(m_path);
            }
        });
        connect(&m_capture, &QImageCapture::imageSaved, this,
                [this](int, const QString& saved) { finish(saved); });
        connect(&m_capture, &QImageCapture::errorOccurred, this, [this] { finish(QString()); });
        connect(&m_camera, &QCamera::errorOccurred, this, [this] { finish(QString()); });
        m_limit.setSingleShot(true);
        connect(&m_limit, &QTimer::timeout, this, [this] { finish(QString()); });
        m_limit.start(15000);
        m_camera.start();
    }
    ~PhotoCapture() override { answer(QString()); }

    QFuture<QString> future() { return m_promise.future(); }

private:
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
    QCamera m_camera;
    QImageCapture m_capture;
    QMediaCaptureSession m_session;
    QTimer m_limit;
    QString m_path;
};

QFuture<QString> takePhoto(const QString& path) {
    if (QMediaDevices::videoInputs().isEmpty()) {
        QPromise<QString> none;
        none.start();
        none.addResult(QString());
        none.finish();
        return none.future();
    }
    auto* capture = new PhotoCapture(QMediaDevices::defaultVideoInput(), path);
    return capture->future();
}

const app::MediaLibraryTable kTable{playSound, firstVideoFrame, cameraView, playAudio, takePhoto};

} // namespace

extern "C" Q_DECL_EXPORT const app::MediaLibraryTable* murvelMediaLibrary() {
    return &kTable;
}
