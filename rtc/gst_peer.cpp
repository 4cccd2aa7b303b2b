#define GST_USE_UNSTABLE_API
#include "rtc/gst_peer.h"

#include <QMetaObject>
#include <QPointer>
#include <QRandomGenerator>

#include <gst/app/gstappsink.h>
#include <gst/app/gstappsrc.h>
#include <gst/gst.h>
#include <gst/sdp/sdp.h>
#include <gst/webrtc/webrtc.h>

#include <mutex>
#include <utility>
#include <vector>

namespace rtc {

bool ensureGStreamer(QString* why) {
    static const std::pair<bool, QString> outcome = [] {
        GError* error = nullptr;
        if (!gst_init_check(nullptr, nullptr, &error)) {
            QString reason = QStringLiteral("GStreamer cannot start: ") +
                             QString::fromUtf8(error ? error->message : "unknown error");
            g_clear_error(&error);
            return std::make_pair(false, reason);
        }
        for (const char* element : {"webrtcbin", "nicesrc", "dtlssrtpenc", "opusenc", "opusdec", "rtpopuspay",
                                    "vp8enc", "vp8dec", "rtpvp8pay", "level", "appsink", "appsrc"}) {
            if (!gstElementExists(element)) {
                return std::make_pair(
                    false, QStringLiteral("the GStreamer element %1 is missing").arg(QLatin1String(element)));
            }
        }
        return std::make_pair(true, QString());
    }();
    if (why) {
        *why = outcome.second;
    }
    return outcome.first;
}

bool gstElementExists(const char* factory) {
    GstElementFactory* found = gst_element_factory_find(factory);
    if (!found) {
        return false;
    }
    gst_object_unref(found);
    return true;
}

// What the GStreamer threads may touch of a peer: the peer itself only under the lock, and only to post to
// it, since it may be going away on its own thread.
struct GstPeer::Shared {
    // Recursive: linking a new pad (under the lock) can post bus messages on the same thread.
    std::recursive_mutex mutex;
    GstPeer* owner = nullptr;
    // The step that waits for the local description with its candidates.
    std::shared_ptr<realtime::Latch> gathered;
    std::vector<std::pair<guint, std::string>> candidates;
    bool descriptionSet = false;
    bool gatheringComplete = false;
    std::optional<QString> failure;

    // Runs work on the peer's thread with the peer, unless the peer is gone by then.
    template <typename Work> void post(Work work) {
        std::lock_guard lock(mutex);
        if (!owner) {
            return;
        }
        QPointer<GstPeer> peer(owner);
        QMetaObject::invokeMethod(
            owner,
            [peer, work = std::move(work)]() mutable {
                if (peer) {
                    work(peer.data());
                }
            },
            Qt::QueuedConnection);
    }
};

namespace {

using SharedBox = std::shared_ptr<GstPeer::Shared>;

SharedBox* boxOf(const SharedBox& shared) {
    return new SharedBox(shared);
}

void dropBox(gpointer data, GClosure*) {
    delete static_cast<SharedBox*>(data);
}
void dropBoxNotify(gpointer data) {
    delete static_cast<SharedBox*>(data);
}

GstPeer::Shared& sharedOf(gpointer data) {
    return **static_cast<SharedBox*>(data);
}

double firstChannelDb(const GstStructure* structure, const char* field) {
    const GValue* list = gst_structure_get_value(structure, field);
    if (!list) {
        return -200.0;
    }
    G_GNUC_BEGIN_IGNORE_DEPRECATIONS
    auto* array = static_cast<GValueArray*>(g_value_get_boxed(list));
    const double db =
        array && array->n_values > 0 ? g_value_get_double(g_value_array_get_nth(array, 0)) : -200.0;
    G_GNUC_END_IGNORE_DEPRECATIONS
    return db;
}

GstBusSyncReply onBusMessage(GstBus*, GstMessage* message, gpointer data) {
    GstPeer::Shared& shared = sharedOf(data);
    switch (GST_MESSAGE_TYPE(message)) {
    case GST_MESSAGE_ERROR: {
        GError* error = nullptr;
        gst_message_parse_error(message, &error, nullptr);
        const QString reason = QString::fromUtf8(error ? error->message : "pipeline error");
        g_clear_error(&error);
        shared.post([reason](GstPeer* peer) { Q_EMIT peer->failed(reason); });
        break;
    }
    case GST_MESSAGE_ELEMENT: {
        const GstStructure* structure = gst_message_get_structure(message);
        if (structure && gst_structure_has_name(structure, "level")) {
            const double db = firstChannelDb(structure, "rms");
            shared.post([db](GstPeer* peer) { Q_EMIT peer->audioLevel(db); });
        }
        break;
    }
    default:
        break;
    }
    // A sync handler that drops a message owns it: kept, it would keep its source, and through it the whole
    // pipeline and webrtcbin's threads, alive after the peer is gone.
    gst_message_unref(message);
    return GST_BUS_DROP;
}

QString sdpText(GstWebRTCSessionDescription* description) {
    if (!description || !description->sdp) {
        return {};
    }
    gchar* text = gst_sdp_message_as_text(description->sdp);
    QString sdp = QString::fromUtf8(text);
    g_free(text);
    return sdp;
}

// Where a sound device's sound enters the peer's pipeline.
const char* const kVoiceEntry =
    "appsrc name=voice-in is-live=true format=time do-timestamp=true max-bytes=96000 "
    "caps=audio/x-raw,format=S16LE,layout=interleaved,rate=48000,channels=1";

// The server tells the streams of a publisher apart by the SSRCs its offer lists, and webrtcbin lists those
// its payloaders' caps name before any packet flowed; so each stream gets one chosen here.
quint32 randomSsrc() {
    return QRandomGenerator::global()->bounded(1u, 0x7fffffffu);
}

GstWebRTCSessionDescription* parseDescription(const QString& sdp, GstWebRTCSDPType type) {
    GstSDPMessage* message = nullptr;
    if (gst_sdp_message_new_from_text(sdp.toUtf8().constData(), &message) != GST_SDP_OK) {
        return nullptr;
    }
    return gst_webrtc_session_description_new(type, message);
}

} // namespace

// The callbacks GStreamer calls on its threads; each only records or posts.
struct PeerCallbacks {
    static void onIceCandidate(GstElement*, guint mline, gchar* candidate, gpointer data) {
        GstPeer::Shared& shared = sharedOf(data);
        std::lock_guard lock(shared.mutex);
        shared.candidates.emplace_back(mline, candidate ? candidate : "");
    }

    static void onGatheringState(GstElement* webrtc, GParamSpec*, gpointer data) {
        GstWebRTCICEGatheringState state = GST_WEBRTC_ICE_GATHERING_STATE_NEW;
        g_object_get(webrtc, "ice-gathering-state", &state, nullptr);
        if (state != GST_WEBRTC_ICE_GATHERING_STATE_COMPLETE) {
            return;
        }
        sharedOf(data).post([](GstPeer* peer) {
            peer->m_shared->gatheringComplete = true;
            settleGathering(peer);
        });
    }

    static void onConnectionState(GstElement* webrtc, GParamSpec*, gpointer data) {
        GstWebRTCICEConnectionState state = GST_WEBRTC_ICE_CONNECTION_STATE_NEW;
        g_object_get(webrtc, "ice-connection-state", &state, nullptr);
        const bool connected = state == GST_WEBRTC_ICE_CONNECTION_STATE_CONNECTED ||
                               state == GST_WEBRTC_ICE_CONNECTION_STATE_COMPLETED;
        const bool failed = state == GST_WEBRTC_ICE_CONNECTION_STATE_FAILED;
        sharedOf(data).post([connected, failed](GstPeer* peer) {
            if (peer->m_connected != connected) {
                peer->m_connected = connected;
                Q_EMIT peer->connectionChanged(connected);
            }
            if (failed) {
                Q_EMIT peer->failed(QStringLiteral("the media connection failed"));
            }
        });
    }

    static void onPadAdded(GstElement*, GstPad* pad, gpointer data) {
        if (GST_PAD_DIRECTION(pad) != GST_PAD_SRC) {
            return;
        }
        // Linking happens here, on the streaming thread, while the pad is new: data flows right after.
        GstPeer::Shared& shared = sharedOf(data);
        std::lock_guard lock(shared.mutex);
        if (shared.owner) {
            shared.owner->linkIncoming(pad);
        }
    }

    // The local description is set: the agent gathers; the description is taken once gathering completes.
    static void onLocalDescription(GstPromise* promise, gpointer data) {
        gst_promise_unref(promise);
        sharedOf(data).post([](GstPeer* peer) {
            peer->m_shared->descriptionSet = true;
            settleGathering(peer);
        });
    }

    static void onOfferCreated(GstPromise* promise, gpointer data) {
        takeDescription(promise, data, "offer");
    }

    static void onAnswerCreated(GstPromise* promise, gpointer data) {
        takeDescription(promise, data, "answer");
    }

    static void takeDescription(GstPromise* promise, gpointer data, const char* field) {
        GstPeer::Shared& shared = sharedOf(data);
        GstWebRTCSessionDescription* description = nullptr;
        if (gst_promise_wait(promise) == GST_PROMISE_RESULT_REPLIED) {
            const GstStructure* reply = gst_promise_get_reply(promise);
            if (reply) {
                gst_structure_get(reply, field, GST_TYPE_WEBRTC_SESSION_DESCRIPTION, &description, nullptr);
            }
        }
        gst_promise_unref(promise);
        GstElement* webrtc = nullptr;
        {
            std::lock_guard lock(shared.mutex);
            if (shared.owner) {
                webrtc = GST_ELEMENT(gst_object_ref(shared.owner->m_webrtc));
            }
        }
        if (!description || !webrtc) {
            if (description) {
                gst_webrtc_session_description_free(description);
            }
            if (webrtc) {
                gst_object_unref(webrtc);
            }
            shared.post([](GstPeer* peer) {
                peer->m_shared->failure = QStringLiteral("no session description was made");
                settleGathering(peer);
            });
            return;
        }
        GstPromise* set = gst_promise_new_with_change_func(
            &PeerCallbacks::onLocalDescription, boxOf(*static_cast<SharedBox*>(data)), dropBoxNotify);
        g_signal_emit_by_name(webrtc, "set-local-description", description, set);
        gst_webrtc_session_description_free(description);
        gst_object_unref(webrtc);
    }

    static void settleGathering(GstPeer* peer) {
        GstPeer::Shared& shared = *peer->m_shared;
        if (shared.gathered && (shared.failure || (shared.descriptionSet && shared.gatheringComplete))) {
            std::exchange(shared.gathered, {})->fire();
        }
    }

    static GstFlowReturn onAudioSample(GstAppSink* sink, gpointer data) {
        GstSample* sample = gst_app_sink_pull_sample(sink);
        if (!sample) {
            return GST_FLOW_OK;
        }
        QByteArray samples;
        if (GstBuffer* buffer = gst_sample_get_buffer(sample)) {
            GstMapInfo map;
            if (gst_buffer_map(buffer, &map, GST_MAP_READ)) {
                samples =
                    QByteArray(reinterpret_cast<const char*>(map.data), static_cast<qsizetype>(map.size));
                gst_buffer_unmap(buffer, &map);
            }
        }
        gst_sample_unref(sample);
        sharedOf(data).post([samples](GstPeer* peer) {
            if (!peer->m_audioStarted) {
                peer->m_audioStarted = true;
                Q_EMIT peer->audioStarted();
            }
            Q_EMIT peer->audioSamples(samples);
        });
        return GST_FLOW_OK;
    }

    static GstFlowReturn onVideoSample(GstAppSink* sink, gpointer data) {
        GstSample* sample = gst_app_sink_pull_sample(sink);
        if (!sample) {
            return GST_FLOW_OK;
        }
        QImage frame;
        GstCaps* caps = gst_sample_get_caps(sample);
        GstBuffer* buffer = gst_sample_get_buffer(sample);
        int width = 0;
        int height = 0;
        if (caps && buffer) {
            const GstStructure* structure = gst_caps_get_structure(caps, 0);
            gst_structure_get_int(structure, "width", &width);
            gst_structure_get_int(structure, "height", &height);
            GstMapInfo map;
            if (width > 0 && height > 0 && gst_buffer_map(buffer, &map, GST_MAP_READ)) {
                const int stride = static_cast<int>(map.size / static_cast<gsize>(height));
                if (stride >= width * 4) {
                    frame = QImage(map.data, width, height, stride, QImage::Format_RGB32).copy();
                }
                gst_buffer_unmap(buffer, &map);
            }
        }
        gst_sample_unref(sample);
        if (!frame.isNull()) {
            sharedOf(data).post([frame](GstPeer* peer) { Q_EMIT peer->videoFrame(frame); });
        }
        return GST_FLOW_OK;
    }

    static GstFlowReturn onDeviceSample(GstAppSink* sink, gpointer entry) {
        GstSample* sample = gst_app_sink_pull_sample(sink);
        if (!sample) {
            return GST_FLOW_OK;
        }
        if (GstBuffer* captured = gst_sample_get_buffer(sample)) {
            GstBuffer* buffer = gst_buffer_copy(captured);
            GST_BUFFER_PTS(buffer) = GST_CLOCK_TIME_NONE;
            GST_BUFFER_DTS(buffer) = GST_CLOCK_TIME_NONE;
            gst_app_src_push_buffer(GST_APP_SRC(entry), buffer);
        }
        gst_sample_unref(sample);
        return GST_FLOW_OK;
    }

    // A sink that only counts for the audio output: the voice plays, and its first buffer says it started.
    static GstPadProbeReturn onFirstAudio(GstPad*, GstPadProbeInfo*, gpointer data) {
        sharedOf(data).post([](GstPeer* peer) {
            if (!peer->m_audioStarted) {
                peer->m_audioStarted = true;
                Q_EMIT peer->audioStarted();
            }
        });
        return GST_PAD_PROBE_REMOVE;
    }
};

GstPeer::GstPeer(realtime::Scheduler* scheduler)
    : m_shared(std::make_shared<Shared>())
    , m_scheduler(scheduler ? scheduler : &realtime::SystemScheduler::shared()) {
    m_shared->owner = this;
}

GstPeer::~GstPeer() {
    {
        std::lock_guard lock(m_shared->mutex);
        m_shared->owner = nullptr;
    }
    if (m_shared->gathered) {
        m_shared->failure = QStringLiteral("the peer was closed");
        std::exchange(m_shared->gathered, {})->fire();
    }
    if (m_device) {
        gst_element_set_state(m_device, GST_STATE_NULL);
        if (GstBus* bus = gst_element_get_bus(m_device)) {
            gst_bus_set_sync_handler(bus, nullptr, nullptr, nullptr);
            gst_object_unref(bus);
        }
        gst_object_unref(m_device);
    }
    if (m_pipeline) {
        gst_element_set_state(m_pipeline, GST_STATE_NULL);
        if (GstBus* bus = gst_element_get_bus(m_pipeline)) {
            gst_bus_set_sync_handler(bus, nullptr, nullptr, nullptr);
            gst_object_unref(bus);
        }
    }
    if (m_videoInput) {
        gst_object_unref(m_videoInput);
    }
    if (m_valve) {
        gst_object_unref(m_valve);
    }
    if (m_webrtc) {
        gst_object_unref(m_webrtc);
    }
    if (m_pipeline) {
        gst_object_unref(m_pipeline);
    }
}

bool GstPeer::build(const QString& description, const QString& iceAddress, QString* why) {
    QString reason;
    if (!ensureGStreamer(&reason)) {
        if (why) {
            *why = reason;
        }
        return false;
    }
    GError* error = nullptr;
    m_pipeline = gst_parse_launch(description.toUtf8().constData(), &error);
    if (!m_pipeline || error) {
        if (why) {
            *why = QStringLiteral("the media pipeline cannot be built: ") +
                   QString::fromUtf8(error ? error->message : "unknown error");
        }
        g_clear_error(&error);
        return false;
    }
    if (!GST_IS_PIPELINE(m_pipeline)) {
        // A description of one element parses to that element alone.
        GstElement* single = m_pipeline;
        m_pipeline = gst_pipeline_new(nullptr);
        gst_bin_add(GST_BIN(m_pipeline), single);
    }
    m_webrtc = gst_bin_get_by_name(GST_BIN(m_pipeline), "webrtc");
    if (!m_webrtc) {
        if (why) {
            *why = QStringLiteral("the media pipeline has no webrtcbin");
        }
        return false;
    }
    m_videoInput = gst_bin_get_by_name(GST_BIN(m_pipeline), "video-in");
    m_valve = gst_bin_get_by_name(GST_BIN(m_pipeline), "voice-door");

    GObject* ice = nullptr;
    g_object_get(m_webrtc, "ice-agent", &ice, nullptr);
    if (ice) {
        // The agent gathers on this address alone: the call network's end, never the machine's others.
        gboolean added = FALSE;
        g_signal_emit_by_name(ice, "add-local-ip-address", iceAddress.toUtf8().constData(), &added);
        g_object_set(ice, "ice-tcp", FALSE, nullptr);
        g_object_unref(ice);
    }

    g_signal_connect_data(m_webrtc, "on-ice-candidate", G_CALLBACK(&PeerCallbacks::onIceCandidate),
                          boxOf(m_shared), dropBox, GConnectFlags(0));
    g_signal_connect_data(m_webrtc, "notify::ice-gathering-state",
                          G_CALLBACK(&PeerCallbacks::onGatheringState), boxOf(m_shared), dropBox,
                          GConnectFlags(0));
    g_signal_connect_data(m_webrtc, "notify::ice-connection-state",
                          G_CALLBACK(&PeerCallbacks::onConnectionState), boxOf(m_shared), dropBox,
                          GConnectFlags(0));
    g_signal_connect_data(m_webrtc, "pad-added", G_CALLBACK(&PeerCallbacks::onPadAdded), boxOf(m_shared),
                          dropBox, GConnectFlags(0));
    GstBus* bus = gst_element_get_bus(m_pipeline);
    gst_bus_set_sync_handler(bus, &onBusMessage, boxOf(m_shared), dropBoxNotify);
    gst_object_unref(bus);

    if (gst_element_set_state(m_pipeline, GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE) {
        if (why) {
            *why = QStringLiteral("the media pipeline does not start");
        }
        return false;
    }
    return true;
}

std::unique_ptr<GstPeer> GstPeer::makePublisher(const Publishing& publishing, const QString& iceAddress,
                                                QString* why) {
    QString description = QStringLiteral("webrtcbin name=webrtc bundle-policy=max-bundle ");
    if (!publishing.audioSource.isEmpty()) {
        const QString voice =
            publishing.audioDevice ? QString::fromLatin1(kVoiceEntry) : publishing.audioSource;
        QString suppression;
        if (publishing.noiseSuppressionLevel >= 0 && gstElementExists("webrtcdsp")) {
            suppression =
                QStringLiteral("webrtcdsp echo-cancel=false gain-control=false noise-suppression=true "
                               "noise-suppression-level=%1 ! ")
                    .arg(qBound(0, publishing.noiseSuppressionLevel, 3));
        }
        description +=
            QStringLiteral("%1 ! audioconvert ! audioresample ! "
                           "audio/x-raw,format=S16LE,rate=48000,channels=1 ! %2"
                           "level name=voice-level interval=100000000 post-messages=true ! "
                           "valve name=voice-door drop=false ! "
                           "opusenc bitrate=32000 ! rtpopuspay pt=111 ssrc=%3 ! "
                           "application/x-rtp,media=audio,encoding-name=OPUS,payload=111,clock-rate=48000,"
                           "encoding-params=(string)2,ssrc=(uint)%3 ! "
                           "queue ! webrtc. ")
                .arg(voice, suppression)
                .arg(randomSsrc());
    }
    if (publishing.video) {
        const int frameRate = qMax(1, publishing.frameRate);
        QString bitrate;
        if (publishing.videoBitrateKbps > 0) {
            bitrate = QStringLiteral(" target-bitrate=%1").arg(publishing.videoBitrateKbps * 1000);
        }
        // Late frames are dropped at the queue rather than delaying the ones after them.
        description +=
            QStringLiteral("appsrc name=video-in is-live=true format=time do-timestamp=true max-buffers=2 "
                           "leaky-type=downstream ! "
                           "queue leaky=downstream max-size-buffers=2 ! videoconvert ! "
                           "video/x-raw,format=I420 ! "
                           "vp8enc deadline=1 cpu-used=8 keyframe-max-dist=%1%2 ! "
                           "rtpvp8pay pt=96 picture-id-mode=15-bit ssrc=%3 ! "
                           "application/x-rtp,media=video,encoding-name=VP8,payload=96,clock-rate=90000,"
                           "ssrc=(uint)%3 ! "
                           "queue ! webrtc. ")
                .arg(frameRate * 2)
                .arg(bitrate)
                .arg(randomSsrc());
    }
    std::unique_ptr<GstPeer> peer(new GstPeer(nullptr));
    if (!peer->build(description, iceAddress, why)) {
        return nullptr;
    }
    if (publishing.audioDevice && !publishing.audioSource.isEmpty() &&
        !peer->startDevice(publishing.audioSource, why)) {
        return nullptr;
    }
    return peer;
}

// The device's sound, as it comes, goes to the peer's voice entry, which stamps it with the peer's own clock.
bool GstPeer::startDevice(const QString& source, QString* why) {
    const QString description =
        source +
        QStringLiteral(" ! audioconvert ! audioresample ! audio/x-raw,format=S16LE,rate=48000,channels=1 ! "
                       "appsink name=device-out sync=false emit-signals=false max-buffers=50 drop=true");
    GError* error = nullptr;
    m_device = gst_parse_launch(description.toUtf8().constData(), &error);
    GstElement* entry = gst_bin_get_by_name(GST_BIN(m_pipeline), "voice-in");
    GstElement* out = m_device ? gst_bin_get_by_name(GST_BIN(m_device), "device-out") : nullptr;
    if (!m_device || error || !entry || !out) {
        if (why) {
            *why = QStringLiteral("the microphone cannot be opened: ") +
                   QString::fromUtf8(error ? error->message : "no voice entry");
        }
        g_clear_error(&error);
        if (entry) {
            gst_object_unref(entry);
        }
        if (out) {
            gst_object_unref(out);
        }
        return false;
    }
    GstAppSinkCallbacks callbacks{};
    callbacks.new_sample = &PeerCallbacks::onDeviceSample;
    gst_app_sink_set_callbacks(GST_APP_SINK(out), &callbacks, entry, gst_object_unref);
    gst_object_unref(out);
    GstBus* bus = gst_element_get_bus(m_device);
    gst_bus_set_sync_handler(bus, &onBusMessage, boxOf(m_shared), dropBoxNotify);
    gst_object_unref(bus);
    if (gst_element_set_state(m_device, GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE) {
        if (why) {
            *why = QStringLiteral("the microphone does not start");
        }
        return false;
    }
    return true;
}

std::unique_ptr<GstPeer> GstPeer::makeSubscriber(const Receiving& receiving, const QString& iceAddress,
                                                 QString* why) {
    std::unique_ptr<GstPeer> peer(new GstPeer(nullptr));
    peer->m_receiving = receiving;
    if (!peer->build(QStringLiteral("webrtcbin name=webrtc bundle-policy=max-bundle"), iceAddress, why)) {
        return nullptr;
    }
    return peer;
}

void GstPeer::linkIncoming(GstPad* pad) {
    GstCaps* caps = gst_pad_get_current_caps(pad);
    if (!caps) {
        caps = gst_pad_query_caps(pad, nullptr);
    }
    const GstStructure* structure = caps ? gst_caps_get_structure(caps, 0) : nullptr;
    const QString media =
        structure ? QString::fromUtf8(gst_structure_get_string(structure, "media")) : QString();
    const QString encoding =
        structure ? QString::fromUtf8(gst_structure_get_string(structure, "encoding-name")).toUpper()
                  : QString();
    if (caps) {
        gst_caps_unref(caps);
    }
    QString branch;
    if (media == QLatin1String("audio") && encoding == QLatin1String("OPUS") && m_receiving.audio) {
        const QString output = m_receiving.recordAudio
                                   ? QStringLiteral("appsink name=voice-out emit-signals=false sync=false")
                                   : m_receiving.audioSink;
        branch = QStringLiteral("queue ! rtpopusdepay ! opusdec ! audioconvert ! audioresample ! "
                                "audio/x-raw,format=S16LE,rate=48000,channels=1 ! "
                                "level name=voice-level interval=100000000 post-messages=true ! %1")
                     .arg(output);
    } else if (media == QLatin1String("video") && encoding == QLatin1String("VP8") && m_receiving.video) {
        branch =
            QStringLiteral("queue ! rtpvp8depay ! vp8dec ! videoconvert ! video/x-raw,format=BGRx ! "
                           "appsink name=frames-out emit-signals=false sync=false max-buffers=2 drop=true");
    } else {
        branch = QStringLiteral("fakesink sync=false");
    }
    GError* error = nullptr;
    GstElement* bin = gst_parse_bin_from_description(branch.toUtf8().constData(), TRUE, &error);
    if (!bin || error) {
        g_clear_error(&error);
        if (bin) {
            gst_object_unref(bin);
        }
        return;
    }
    gst_bin_add(GST_BIN(m_pipeline), bin);
    if (GstElement* voice = gst_bin_get_by_name(GST_BIN(bin), "voice-out")) {
        GstAppSinkCallbacks callbacks{};
        callbacks.new_sample = &PeerCallbacks::onAudioSample;
        gst_app_sink_set_callbacks(GST_APP_SINK(voice), &callbacks, boxOf(m_shared), dropBoxNotify);
        gst_object_unref(voice);
    } else if (GstElement* frames = gst_bin_get_by_name(GST_BIN(bin), "frames-out")) {
        GstAppSinkCallbacks callbacks{};
        callbacks.new_sample = &PeerCallbacks::onVideoSample;
        gst_app_sink_set_callbacks(GST_APP_SINK(frames), &callbacks, boxOf(m_shared), dropBoxNotify);
        gst_object_unref(frames);
    } else if (media == QLatin1String("audio") && m_receiving.audio) {
        GstPad* sinkPad = gst_element_get_static_pad(bin, "sink");
        gst_pad_add_probe(sinkPad, GST_PAD_PROBE_TYPE_BUFFER, &PeerCallbacks::onFirstAudio, boxOf(m_shared),
                          dropBoxNotify);
        gst_object_unref(sinkPad);
    }
    gst_element_sync_state_with_parent(bin);
    GstPad* sinkPad = gst_element_get_static_pad(bin, "sink");
    gst_pad_link(pad, sinkPad);
    gst_object_unref(sinkPad);
}

QCoro::Task<std::optional<QString>> GstPeer::gatheredDescription(std::shared_ptr<realtime::Latch> latch) {
    QPointer<GstPeer> self(this);
    const std::shared_ptr<Shared> shared = m_shared;
    auto expire = m_scheduler->start(m_limit, false, [shared, latch] {
        if (shared->gathered == latch) {
            shared->failure = QStringLiteral("ICE gathering did not complete");
            std::exchange(shared->gathered, {})->fire();
        }
    });
    auto settled = realtime::wait(latch);
    co_await settled;
    expire.reset();
    if (!self || shared->failure) {
        co_return std::nullopt;
    }
    GstWebRTCSessionDescription* local = nullptr;
    g_object_get(m_webrtc, "local-description", &local, nullptr);
    if (!local) {
        co_return std::nullopt;
    }
    // The description lists the gathered candidates; should it list none, the ones the agent reported go
    // into its first section, which carries the whole bundle.
    std::vector<std::pair<guint, std::string>> candidates;
    {
        std::lock_guard lock(shared->mutex);
        candidates = shared->candidates;
    }
    if (gst_sdp_message_medias_len(local->sdp) > 0) {
        auto* first = const_cast<GstSDPMedia*>(gst_sdp_message_get_media(local->sdp, 0));
        if (!gst_sdp_media_get_attribute_val(first, "candidate")) {
            for (const auto& entry : candidates) {
                const std::string& candidate = entry.second;
                const std::string attribute =
                    candidate.rfind("candidate:", 0) == 0 ? candidate.substr(10) : candidate;
                gst_sdp_media_add_attribute(first, "candidate", attribute.c_str());
            }
        }
    }
    const QString sdp = sdpText(local);
    gst_webrtc_session_description_free(local);
    co_return sdp;
}

QCoro::Task<std::optional<QString>> GstPeer::createOffer() {
    auto latch = std::make_shared<realtime::Latch>();
    m_shared->gathered = latch;
    m_shared->failure.reset();
    m_shared->descriptionSet = false;
    m_shared->gatheringComplete = false;
    GstPromise* promise =
        gst_promise_new_with_change_func(&PeerCallbacks::onOfferCreated, boxOf(m_shared), dropBoxNotify);
    g_signal_emit_by_name(m_webrtc, "create-offer", nullptr, promise);
    co_return co_await gatheredDescription(latch);
}

QCoro::Task<bool> GstPeer::acceptAnswer(QString sdp) {
    GstWebRTCSessionDescription* answer = parseDescription(sdp, GST_WEBRTC_SDP_TYPE_ANSWER);
    if (!answer) {
        co_return false;
    }
    GstPromise* promise = gst_promise_new();
    g_signal_emit_by_name(m_webrtc, "set-remote-description", answer, promise);
    gst_webrtc_session_description_free(answer);
    // The answer is applied on webrtcbin's own thread; waiting for it here is short and never re-enters.
    const GstPromiseResult result = gst_promise_wait(promise);
    gst_promise_unref(promise);
    co_return result == GST_PROMISE_RESULT_REPLIED;
}

QCoro::Task<std::optional<QString>> GstPeer::answerOffer(QString sdp) {
    GstWebRTCSessionDescription* offer = parseDescription(sdp, GST_WEBRTC_SDP_TYPE_OFFER);
    if (!offer) {
        co_return std::nullopt;
    }
    GstPromise* applied = gst_promise_new();
    g_signal_emit_by_name(m_webrtc, "set-remote-description", offer, applied);
    gst_webrtc_session_description_free(offer);
    const GstPromiseResult result = gst_promise_wait(applied);
    gst_promise_unref(applied);
    if (result != GST_PROMISE_RESULT_REPLIED) {
        co_return std::nullopt;
    }
    auto latch = std::make_shared<realtime::Latch>();
    m_shared->gathered = latch;
    m_shared->failure.reset();
    m_shared->descriptionSet = false;
    m_shared->gatheringComplete = false;
    GstPromise* promise =
        gst_promise_new_with_change_func(&PeerCallbacks::onAnswerCreated, boxOf(m_shared), dropBoxNotify);
    g_signal_emit_by_name(m_webrtc, "create-answer", nullptr, promise);
    co_return co_await gatheredDescription(latch);
}

void GstPeer::setAudioSending(bool sending) {
    if (m_valve) {
        g_object_set(m_valve, "drop", sending ? FALSE : TRUE, nullptr);
    }
}

} // namespace rtc
