#include "rtc/gst_capture.h"

#include "rtc/gst_peer.h"
#include "rtc/rtc_video_view.h"

#include <QMetaObject>

#include <gst/app/gstappsink.h>
#include <gst/app/gstappsrc.h>
#include <gst/gst.h>

#include <algorithm>
#include <mutex>
#include <vector>

namespace rtc {

// What the capture's streaming thread touches: the consumers and the preview, under the lock.
struct GstCapture::Shared {
    std::mutex mutex;
    GstCapture* owner = nullptr;
    std::vector<GstElement*> consumers;
    QPointer<RtcVideoView> preview;
    bool sawFrame = false;

    template <typename Work> void post(Work work) {
        std::lock_guard lock(mutex);
        if (!owner) {
            return;
        }
        QPointer<GstCapture> capture(owner);
        QMetaObject::invokeMethod(
            owner,
            [capture, work = std::move(work)]() mutable {
                if (capture) {
                    work(capture.data());
                }
            },
            Qt::QueuedConnection);
    }
};

namespace {

using CaptureBox = std::shared_ptr<GstCapture::Shared>;

GstCapture::Shared& captureOf(gpointer data) {
    return **static_cast<CaptureBox*>(data);
}
void dropCaptureBox(gpointer data) {
    delete static_cast<CaptureBox*>(data);
}

GstFlowReturn onCapturedSample(GstAppSink* sink, gpointer data) {
    GstSample* sample = gst_app_sink_pull_sample(sink);
    if (!sample) {
        return GST_FLOW_OK;
    }
    GstCapture::Shared& shared = captureOf(data);
    QPointer<RtcVideoView> preview;
    bool first = false;
    QSize size;
    {
        std::lock_guard lock(shared.mutex);
        for (GstElement* consumer : shared.consumers) {
            gst_app_src_push_sample(GST_APP_SRC(consumer), sample);
        }
        preview = shared.preview;
        first = !shared.sawFrame;
        shared.sawFrame = true;
    }
    if (first || preview) {
        GstCaps* caps = gst_sample_get_caps(sample);
        int width = 0;
        int height = 0;
        if (caps) {
            const GstStructure* structure = gst_caps_get_structure(caps, 0);
            gst_structure_get_int(structure, "width", &width);
            gst_structure_get_int(structure, "height", &height);
        }
        size = QSize(width, height);
        GstBuffer* buffer = gst_sample_get_buffer(sample);
        GstMapInfo map;
        if (preview && buffer && height > 0 && gst_buffer_map(buffer, &map, GST_MAP_READ)) {
            const int stride = static_cast<int>(map.size / static_cast<gsize>(height));
            if (stride >= width * 4) {
                RtcVideoView::presentFrameQueued(
                    preview, QImage(map.data, width, height, stride, QImage::Format_RGB32).copy());
            }
            gst_buffer_unmap(buffer, &map);
        }
    }
    gst_sample_unref(sample);
    if (first) {
        shared.post([size](GstCapture* capture) { Q_EMIT capture->firstFrame(size); });
    }
    return GST_FLOW_OK;
}

GstBusSyncReply onCaptureBusMessage(GstBus*, GstMessage* message, gpointer data) {
    if (GST_MESSAGE_TYPE(message) == GST_MESSAGE_ERROR) {
        GError* error = nullptr;
        gst_message_parse_error(message, &error, nullptr);
        const QString reason = QString::fromUtf8(error ? error->message : "capture error");
        g_clear_error(&error);
        captureOf(data).post([reason](GstCapture* capture) { Q_EMIT capture->failed(reason); });
    }
    // Dropped here, so unreferenced here: a kept message keeps its source and the pipeline alive.
    gst_message_unref(message);
    return GST_BUS_DROP;
}

} // namespace

GstCapture::GstCapture(Settings settings, QObject* parent)
    : QObject(parent)
    , m_settings(std::move(settings))
    , m_shared(std::make_shared<Shared>()) {
    m_shared->owner = this;
}

GstCapture::~GstCapture() {
    {
        std::lock_guard lock(m_shared->mutex);
        m_shared->owner = nullptr;
        for (GstElement* consumer : m_shared->consumers) {
            gst_object_unref(consumer);
        }
        m_shared->consumers.clear();
    }
    if (m_pipeline) {
        gst_element_set_state(m_pipeline, GST_STATE_NULL);
        gst_object_unref(m_pipeline);
    }
}

bool GstCapture::start(QString* why) {
    if (!ensureGStreamer(why)) {
        return false;
    }
    const int frameRate = std::max(1, m_settings.frameRate);
    const int width = std::max(16, m_settings.largest.width());
    const int height = std::max(16, m_settings.largest.height());
    // Scaled down to fit the largest size (never up), at the asked rate; the sink keeps one frame and drops
    // the ones that come late.
    const QString description =
        QStringLiteral("%1 ! videoconvert ! videoscale ! videorate drop-only=true ! "
                       "video/x-raw,format=BGRx,width=[2,%2],height=[2,%3],pixel-aspect-ratio=1/1,"
                       "framerate=%4/1 ! "
                       "appsink name=frames emit-signals=false sync=false max-buffers=1 drop=true")
            .arg(m_settings.source)
            .arg(width)
            .arg(height)
            .arg(frameRate);
    GError* error = nullptr;
    m_pipeline = gst_parse_launch(description.toUtf8().constData(), &error);
    if (!m_pipeline || error) {
        if (why) {
            *why = QStringLiteral("the capture cannot be built: ") +
                   QString::fromUtf8(error ? error->message : "unknown error");
        }
        g_clear_error(&error);
        if (m_pipeline) {
            gst_object_unref(m_pipeline);
            m_pipeline = nullptr;
        }
        return false;
    }
    GstElement* frames = gst_bin_get_by_name(GST_BIN(m_pipeline), "frames");
    GstAppSinkCallbacks callbacks{};
    callbacks.new_sample = &onCapturedSample;
    gst_app_sink_set_callbacks(GST_APP_SINK(frames), &callbacks, new CaptureBox(m_shared), dropCaptureBox);
    gst_object_unref(frames);
    GstBus* bus = gst_element_get_bus(m_pipeline);
    gst_bus_set_sync_handler(bus, &onCaptureBusMessage, new CaptureBox(m_shared), dropCaptureBox);
    gst_object_unref(bus);
    if (gst_element_set_state(m_pipeline, GST_STATE_PLAYING) == GST_STATE_CHANGE_FAILURE) {
        // The error message on the bus says why; it arrives as failed().
        m_shared->post([](GstCapture* capture) {
            Q_EMIT capture->failed(QStringLiteral("the capture does not start"));
        });
    }
    return true;
}

void GstCapture::addConsumer(GstElement* videoInput) {
    if (!videoInput) {
        return;
    }
    std::lock_guard lock(m_shared->mutex);
    if (std::find(m_shared->consumers.begin(), m_shared->consumers.end(), videoInput) ==
        m_shared->consumers.end()) {
        m_shared->consumers.push_back(GST_ELEMENT(gst_object_ref(videoInput)));
    }
}

void GstCapture::removeConsumer(GstElement* videoInput) {
    std::lock_guard lock(m_shared->mutex);
    const auto found = std::find(m_shared->consumers.begin(), m_shared->consumers.end(), videoInput);
    if (found != m_shared->consumers.end()) {
        gst_object_unref(*found);
        m_shared->consumers.erase(found);
    }
}

void GstCapture::setPreview(QPointer<RtcVideoView> view) {
    std::lock_guard lock(m_shared->mutex);
    m_shared->preview = std::move(view);
}

} // namespace rtc
