#pragma once

#include "realtime/scheduler.h"

#include <QByteArray>
#include <QImage>
#include <QObject>
#include <QString>

#include <QCoroTask>

#include <chrono>
#include <memory>
#include <optional>

// GStreamer's own types stay out of the headers of this layer.
typedef struct _GstElement GstElement;
typedef struct _GstPad GstPad;

namespace rtc {

// GStreamer is set up once per process; false (with why) when it cannot run here.
[[nodiscard]] bool ensureGStreamer(QString* why = nullptr);
// Whether the element can be made here (a plug-in package may be missing).
[[nodiscard]] bool gstElementExists(const char* factory);

// One WebRTC peer connection to the media server: webrtcbin in a pipeline of its own, publishing the local
// voice and a capture's frames, or receiving one remote publisher's voice and video. Its ICE agent uses
// only the one local address it is given. GStreamer runs it on threads of its own; everything it reports is
// posted to the Qt event loop of the thread that made it, never delivered inside the call that caused it.
class GstPeer final : public QObject {
    Q_OBJECT
public:
    struct Publishing {
        // The voice source as a GStreamer launch description; empty sends no voice track.
        QString audioSource;
        // Whether audioSource is a sound device (pulsesrc): it then runs in a pipeline of its own, whose
        // sound is handed to the peer's. Inside webrtcbin's pipeline pulsesrc took the reconfigure events of
        // webrtcbin's pads starting up as done, skipped its own negotiation now and then and captured
        // nothing.
        bool audioDevice = false;
        // webrtcdsp's noise-suppression level (0 low .. 3 very high); negative leaves the voice as captured.
        int noiseSuppressionLevel = -1;
        // A video track fed with the frames handed to videoInput().
        bool video = false;
        int videoBitrateKbps = 0; // 0: the encoder's own choice
        int frameRate = 15;
    };
    struct Receiving {
        bool audio = true;
        bool video = true;
        // The output of the received voice as a launch description (ignored while recording).
        QString audioSink = QStringLiteral("autoaudiosink");
        // Hands the decoded voice to audioSamples instead of playing it.
        bool recordAudio = false;
    };

    ~GstPeer() override;

    // Null, with why, when the pipeline cannot be built.
    [[nodiscard]] static std::unique_ptr<GstPeer> makePublisher(const Publishing& publishing,
                                                                const QString& iceAddress, QString* why);
    [[nodiscard]] static std::unique_ptr<GstPeer> makeSubscriber(const Receiving& receiving,
                                                                 const QString& iceAddress, QString* why);

    // The publisher's offer with every candidate gathered (the server takes no trickled ones from us).
    QCoro::Task<std::optional<QString>> createOffer();
    QCoro::Task<bool> acceptAnswer(QString sdp);
    // The subscriber's answer to the server's offer, with every candidate gathered.
    QCoro::Task<std::optional<QString>> answerOffer(QString sdp);

    // Stops or resumes the voice at the encoder's door: nothing is sent while stopped.
    void setAudioSending(bool sending);
    // The publisher's video entry (an appsrc), for the capture's frames; null without a video track.
    [[nodiscard]] GstElement* videoInput() const { return m_videoInput; }
    [[nodiscard]] bool isConnected() const { return m_connected; }

    void setTimeLimit(std::chrono::milliseconds limit) { m_limit = limit; }
    void setScheduler(realtime::Scheduler* scheduler) { m_scheduler = scheduler; }

    struct Shared;

Q_SIGNALS:
    // The voice's level in dB (RMS, 0 loudest) about every 100 ms: the local capture on a publisher, the
    // received voice on a subscriber.
    void audioLevel(double rmsDb);
    // Received voice while recording: 48 kHz, mono, signed 16-bit samples.
    void audioSamples(const QByteArray& samples);
    // The first received voice was decoded.
    void audioStarted();
    void videoFrame(const QImage& frame);
    void connectionChanged(bool connected);
    void failed(const QString& reason);

private:
    explicit GstPeer(realtime::Scheduler* scheduler);
    bool build(const QString& description, const QString& iceAddress, QString* why);
    bool startDevice(const QString& source, QString* why);
    QCoro::Task<std::optional<QString>> gatheredDescription(std::shared_ptr<realtime::Latch> latch);
    void linkIncoming(GstPad* pad);

    friend struct PeerCallbacks;

    std::shared_ptr<Shared> m_shared;
    GstElement* m_pipeline = nullptr;
    GstElement* m_webrtc = nullptr;
    GstElement* m_videoInput = nullptr;
    GstElement* m_valve = nullptr;
    GstElement* m_device = nullptr; // the sound device's own pipeline
    Receiving m_receiving;
    bool m_connected = false;
    bool m_audioStarted = false;
    realtime::Scheduler* m_scheduler;
    std::chrono::milliseconds m_limit{15000};
};

} // namespace rtc
