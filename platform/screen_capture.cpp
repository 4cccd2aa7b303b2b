/*
 * Captures a region of the screen into a PNG file and reports its path through a callback. On
 * Wayland a request to the desktop portal lets the user choose, and the portal's picture is then
 * copied to the target. Elsewhere all screens are first painted into one still picture, and an
 * overlay lying over the whole desktop lets the user drag a region of it. Both ways end in the
 * same kind of callback, where an empty optional covers cancelling and failure alike. The channel
 * handler passes that on as a path or null.
 */
#include "platform/screen_capture.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QDBusReply>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPointer>
#include <QRandomGenerator>
#include <QScreen>
#include <QUrl>

namespace platform {

RegionSelectionOverlay::RegionSelectionOverlay(QImage screen, Done done, QWidget* parent)
    : QWidget(parent)
    , m_screen(std::move(screen))
    , m_done(std::move(done)) {
    setWindowFlags(Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::Tool);
    // captureWithOverlay() keeps no pointer to the overlay, so closing it is what frees it.
    setAttribute(Qt::WA_DeleteOnClose);
    setCursor(Qt::CrossCursor);
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
}

void RegionSelectionOverlay::setSelection(const QRect& region) {
    m_anchor = region.topLeft();
    // selection() takes its size as m_current minus m_anchor, so m_current lies one past the last
    // pixel. A region at (10, 20) of 100 × 50 sets it to (110, 70); bottomRight() would lose a
    // pixel each way.
    m_current = region.topLeft() + QPoint(region.width(), region.height());
    update();
}

void RegionSelectionOverlay::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.drawImage(rect(), m_screen);
    const QRect region = selection();
    // Everything outside the region is dimmed; the region shows as it is, framed, with its size above it.
    QRegion outside(rect());
    if (!region.isEmpty()) {
        outside -= QRegion(region);
    }
    // Clipping to the outside lets one fill dim everything but the region; it must be off again
    // before the frame and label are drawn.
    painter.setClipRegion(outside);
    painter.fillRect(rect(), QColor(0, 0, 0, 120));
    painter.setClipping(false);
    if (region.isEmpty()) {
        return;
    }
    painter.setPen(QPen(QColor(0x1e, 0x90, 0xff), 2));
    // drawRect() draws its right and bottom lines one pixel beyond the rectangle's size, hence the
    // -1 on both.
    painter.drawRect(region.adjusted(0, 0, -1, -1));
    // The label tells the size in the picture's pixels: a picture 3840 wide on an overlay 1920
    // wide gives 2, so a region of 100 × 50 reads "200 × 100".
    const qreal scale = width() > 0 ? qreal(m_screen.width()) / width() : 1.0;
    const QString size =
        QStringLiteral("%1 × %2").arg(qRound(region.width() * scale)).arg(qRound(region.height() * scale));
    // The label sits 24 pixels above the region, but never above the overlay's top: for a region
    // starting at 10 it moves to 0 and overlaps the region.
    const QRect label(region.left(), std::max(0, region.top() - 24), 120, 22);
    painter.fillRect(label, QColor(0, 0, 0, 170));
    painter.setPen(Qt::white);
    painter.drawText(label.adjusted(6, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft, size);
}

void RegionSelectionOverlay::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::RightButton) {
        finish(false);
        return;
    }
    if (event->button() == Qt::LeftButton) {
        m_dragging = true;
        m_anchor = event->position().toPoint();
        // Both corners start at the same point, which drops any earlier selection.
        m_current = m_anchor;
        update();
    }
}

void RegionSelectionOverlay::mouseMoveEvent(QMouseEvent* event) {
    if (m_dragging) {
        m_current = event->position().toPoint();
        update();
    }
}

void RegionSelectionOverlay::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && m_dragging) {
        m_dragging = false;
        m_current = event->position().toPoint();
        // A plain click or a drag at most one pixel wide or high is no choice: the overlay stays
        // open for another try.
        if (selection().width() > 1 && selection().height() > 1) {
            finish(true);
        }
    }
}

void RegionSelectionOverlay::mouseDoubleClickEvent(QMouseEvent*) {
    finish(!selection().isEmpty());
}

void RegionSelectionOverlay::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        finish(false);
    } else if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        // Enter without a region counts as cancelling.
        finish(!selection().isEmpty());
    } else {
        QWidget::keyPressEvent(event);
    }
}

// Maps the selection from overlay coordinates to picture pixels, each axis by its own scale. With
// a 3840 × 2160 picture on a 1920 × 1080 overlay, (100, 50) of 200 × 100 becomes (200, 100) of 400
// × 200. The intersection is there because copy() would pad any part outside the picture with
// blank pixels.
QImage RegionSelectionOverlay::cropped() const {
    const qreal sx = width() > 0 ? qreal(m_screen.width()) / width() : 1.0;
    const qreal sy = height() > 0 ? qreal(m_screen.height()) / height() : 1.0;
    const QRect region = selection();
    const QRect device(qRound(region.x() * sx), qRound(region.y() * sy), qRound(region.width() * sx),
                       qRound(region.height() * sy));
    return m_screen.copy(device.intersected(m_screen.rect()));
}

// Ends the selection and reports at most once: closing doesn't delete the overlay at once, so
// m_finished turns away events that still arrive. The crop is made first, as it needs the
// overlay's size, and the callback runs last, when the overlay is already closed.
void RegionSelectionOverlay::finish(bool keep) {
    if (m_finished) {
        return;
    }
    m_finished = true;
    std::optional<QImage> region;
    if (keep) {
        const QImage image = cropped();
        if (!image.isNull()) {
            region = image;
        }
    }
    // Taken out of the object so that the call below doesn't depend on the overlay's members after
    // close().
    Done done = std::move(m_done);
    close();
    if (done) {
        done(std::move(region));
    }
}

namespace {

using Done = std::function<void(std::optional<QString>)>;

// The whole virtual desktop as one picture, with its geometry.
std::pair<QImage, QRect> grabDesktop() {
    const QList<QScreen*> screens = QGuiApplication::screens();
    QRect desktop;
    for (QScreen* screen : screens) {
        desktop |= screen->geometry();
    }
    // Without any screen the picture is null, which captureWithOverlay() reports as nothing
    // captured.
    if (desktop.isEmpty()) {
        return {};
    }
    QImage whole(desktop.size(), QImage::Format_RGB32);
    // Screens of different sizes can leave gaps in the bounding rectangle; these stay black.
    whole.fill(Qt::black);
    QPainter painter(&whole);
    for (QScreen* screen : screens) {
        const QPixmap shot = screen->grabWindow(0);
        // Screen positions may be negative, the picture's are not. With screens at x = -1920 and x
        // = 0 the desktop starts at -1920, so the second one is drawn at 1920. A shot with more
        // device pixels is scaled down to its screen's logical size.
        painter.drawPixmap(QRect(screen->geometry().topLeft() - desktop.topLeft(), screen->geometry().size()),
                           shot);
    }
    // The painter has to let go of the image before it is copied into the result.
    painter.end();
    return {whole, desktop};
}

void captureWithOverlay(const QString& target, Done done) {
    auto [picture, desktop] = grabDesktop();
    if (picture.isNull()) {
        done(std::nullopt);
        return;
    }
    auto* overlay = new RegionSelectionOverlay(picture, [target, done](std::optional<QImage> region) {
        if (!region || !region->save(target, "PNG")) {
            done(std::nullopt);
            return;
        }
        done(target);
    });
    // The overlay must cover exactly the rectangle that was grabbed, so that each point of the
    // picture lies over its own place on the desktop.
    overlay->setGeometry(desktop);
    overlay->show();
    overlay->raise();
    overlay->activateWindow();
    // Escape and Enter reach the overlay only while it has the keyboard focus.
    overlay->setFocus();
}

// One interactive request of the desktop portal; it answers once and deletes itself.
class PortalScreenshot final : public QObject {
    Q_OBJECT
public:
    PortalScreenshot(QString target, Done done)
        : m_target(std::move(target))
        , m_done(std::move(done)) {}

    void start() {
        QDBusConnection bus = QDBusConnection::sessionBus();
        const QString token = QStringLiteral("murvel%1").arg(QRandomGenerator::global()->generate());
        // The portal builds the request path from the caller's bus name without its colon and with
        // dots as underscores: ":1.42" becomes "1_42".
        QString sender = bus.baseService().mid(1);
        sender.replace(QLatin1Char('.'), QLatin1Char('_'));
        // The answer's path is known before the call, so no answer can come before the listener.
        const QString path =
            QStringLiteral("/org/freedesktop/portal/desktop/request/%1/%2").arg(sender, token);
        bus.connect(QStringLiteral("org.freedesktop.portal.Desktop"), path,
                    QStringLiteral("org.freedesktop.portal.Request"), QStringLiteral("Response"), this,
                    SLOT(onResponse(uint, QVariantMap)));
        QDBusMessage call = QDBusMessage::createMethodCall(
            QStringLiteral("org.freedesktop.portal.Desktop"),
            QStringLiteral("/org/freedesktop/portal/desktop"),
            QStringLiteral("org.freedesktop.portal.Screenshot"), QStringLiteral("Screenshot"));
        call << QString()
             << QVariantMap{{QStringLiteral("handle_token"), token},
                            {QStringLiteral("interactive"), true},
                            {QStringLiteral("modal"), true}};
        // This reply only says whether the request was accepted; the picture comes later through
        // onResponse().
        const QDBusMessage reply = bus.call(call);
        if (reply.type() == QDBusMessage::ErrorMessage) {
            answer(std::nullopt);
        }
    }

public slots:
    void onResponse(uint response, const QVariantMap& results) {
        const QUrl uri(results.value(QStringLiteral("uri")).toString());
        // Response 0 means success; any other value means that the user cancelled or the request
        // ended otherwise.
        if (response != 0 || !uri.isLocalFile()) {
            answer(std::nullopt);
            return;
        }
        // The portal's file is its own; the conversation gets a copy in the app's folder.
        const QImage picture(uri.toLocalFile());
        answer(!picture.isNull() && picture.save(m_target, "PNG") ? std::optional<QString>(m_target)
                                                                  : std::nullopt);
    }

private:
    // Both a failed call and a response lead here, and only the first one counts. The object may
    // still be running start() or the slot, so it is deleted later from the event loop.
    void answer(std::optional<QString> path) {
        if (m_answered) {
            return;
        }
        m_answered = true;
        if (m_done) {
            m_done(std::move(path));
        }
        deleteLater();
    }

    QString m_target;
    Done m_done;
    bool m_answered = false;
};

class ScreenCapturePlugin final : public engine::Plugin {};

} // namespace

void captureScreenRegion(const QString& targetPath, std::function<void(std::optional<QString>)> done) {
    if (QGuiApplication::platformName() == QLatin1String("wayland")) {
        // No one else owns the request: it lives until answer() has run.
        auto* request = new PortalScreenshot(targetPath, std::move(done));
        request->start();
        return;
    }
    captureWithOverlay(targetPath, std::move(done));
}

void registerScreenCapturePlugin(engine::PluginRegistrar& registrar) {
    engine::MethodChannel(registrar.messenger(), QStringLiteral("screen_capture"))
        .setMethodCallHandler([](const engine::MethodCall& call, engine::MethodResult result) {
            if (call.method == QLatin1String("isCaptureAllowed")) {
                result.success(true);
            } else if (call.method == QLatin1String("captureRegion")) {
                const QString target = call.arguments.toMap().value(QStringLiteral("path")).toString();
                // A missing path gets the same null as a cancelled capture, not an error.
                if (target.isEmpty()) {
                    result.success(QVariant());
                    return;
                }
                // The answer comes after this handler has returned, and a std::function needs a
                // copyable callable, so the result moves into a shared pointer that all copies of
                // the callback use.
                auto shared = std::make_shared<engine::MethodResult>(std::move(result));
                captureScreenRegion(target, [shared](std::optional<QString> path) {
                    shared->success(path ? QVariant(*path) : QVariant());
                });
            } else {
                result.notImplemented();
            }
        });
    registrar.addPlugin(std::make_unique<ScreenCapturePlugin>());
}

} // namespace platform

#include "screen_capture.moc"
