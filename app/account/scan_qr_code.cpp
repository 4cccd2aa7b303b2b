/*
 * Reads a QR code out of a picked picture and follows it, and builds the page around that: a
 * camera area under a dimming mask, a close button and two actions. The gallery button starts
 * scanImage, which sorts the decoded text three ways: a user card goes on to lookUpUserCard, a
 * desktop code opens the authorisation page, and other text goes to the installed result handler.
 * The picker and the handler are static, so all controllers share them. The binding has to run
 * before the page is built, because the page finds its controller in the registry.
 */
#include "app/account/scan_qr_code.h"
#include "app/core/json_variant.h"
#include "app/core/translation_service.h"

#include "app/account/login_controller.h"
#include "app/account/qr_image_decoder.h"
#include "app/account/scan_login_models.h"
#include "app/service/files/media_library.h"
#include "app/service/http/repository_impl.h"
#include "app/service/local_files.h"
#include "app/service/preference_keys.h"
#include "app/service/preferences_store.h"
#include "app/service/records/contact_records.h"
#include "app/ui_kit/common_dialog_strategy.h"
#include "app/ui_kit/layout_utils.h"
#include "app/ui_kit/overlay_host.h"
#include "app/ui_kit/page_sources.h"
#include "app/ui_kit/throttle_button.h"
#include "app/ui_kit/ui_assets.h"
#include "app/ui_kit/ui_text.h"
#include "app/ui_kit/ui_timers.h"
#include "framework/registry.h"
#include "framework/task.h"
#include "framework/translations.h"

#include <QApplication>
#include <QDebug>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>
#include <QVariantMap>

namespace app {

namespace {

// Kept inside a function so that it is built on first use, whatever the order in which static
// objects start. An empty function means the gallery picker.
ScanQRCodeController::ImagePicker& picker()
{
    static ScanQRCodeController::ImagePicker installed;
    return installed;
}

// Stays installed after a scan and serves the next one too, until setResultHandler replaces it.
// While it is empty, text meant for the opener is dropped.
ScanQRCodeController::ResultHandler& resultHandler()
{
    static ScanQRCodeController::ResultHandler installed;
    return installed;
}

// Compared with the part before the colon. Its sizeof is 7, six letters and the closing zero,
// which scanImage uses as the length of prefix plus colon.
constexpr char kUserCardPrefix[] = "Torlim";
constexpr int kCutOut = 250;

// The dimmed frame: black at 81 % around a 250 by 250 cut-out with a white border of 3 and corner lines 40
// long, radius 14.
class FrameMask final : public QWidget {
public:
    explicit FrameMask(QWidget* parent)
        : QWidget(parent)
    {
        // The mask covers the whole frame, so without this it would take the mouse events meant
        // for the widgets below it.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setObjectName(QStringLiteral("scanFrameMask"));
    }

    // Centred in the widget's current size: in 350 by 600 the square starts at x = 50 and y = 175.
    // A side shorter than 250 gives a negative start, so the square runs over both edges.
    [[nodiscard]] QRect cutOut() const
    {
        return QRect((width() - kCutOut) / 2, (height() - kCutOut) / 2, kCutOut, kCutOut);
    }

protected:
    void paintEvent(QPaintEvent* /*event*/) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF hole = cutOut();
        // Subtracting the rounded square from the full rectangle leaves the hole unpainted, so
        // what lies below shows through it undimmed.
        QPainterPath outside;
        outside.addRect(rect());
        QPainterPath inside;
        inside.addRoundedRect(hole, 14, 14);
        painter.fillPath(outside.subtracted(inside), QColor(0, 0, 0, 207));
        QPen pen(Qt::white, 3);
        // A flat cap ends each stroke exactly at its last point; a square or round one would add
        // half the pen's width, 1.5, to each end.
        pen.setCapStyle(Qt::FlatCap);
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        // The four corners: a quarter circle of radius 14 with straight lines making 40 in all.
        const qreal r = 14;
        // With radius 14 the straight part is 26, so the first stroke begins 40 below the top
        // edge, starts its turn 14 below it and ends 40 from the left edge.
        const qreal line = 40 - r;
        const qreal l = hole.left(), t = hole.top(), ri = hole.right(), b = hole.bottom();
        QPainterPath corners;
        corners.moveTo(l, t + r + line);
        corners.lineTo(l, t + r);
        // Angles count anticlockwise from three o'clock: 180 is the left end of the quarter
        // circle, and a sweep of -90 goes clockwise to its top. The next corners start at 90, 0
        // and 270, so the strokes go round the square clockwise.
        corners.arcTo(QRectF(l, t, 2 * r, 2 * r), 180, -90);
        corners.lineTo(l + r + line, t);
        corners.moveTo(ri - r - line, t);
        corners.lineTo(ri - r, t);
        corners.arcTo(QRectF(ri - 2 * r, t, 2 * r, 2 * r), 90, -90);
        corners.lineTo(ri, t + r + line);
        corners.moveTo(ri, b - r - line);
        corners.lineTo(ri, b - r);
        corners.arcTo(QRectF(ri - 2 * r, b - 2 * r, 2 * r, 2 * r), 0, -90);
        corners.lineTo(ri - r - line, b);
        corners.moveTo(l + r + line, b);
        corners.lineTo(l + r, b);
        corners.arcTo(QRectF(l, b - 2 * r, 2 * r, 2 * r), 270, -90);
        corners.lineTo(l, b - r - line);
        painter.drawPath(corners);
    }
};

// A 52 by 52 button of colour 0xFF03AA64 and radius 9 with its icon, and the white label under it.
QWidget* roundAction(const QString& icon, int iconSide, const QString& label, std::function<void()> onTap,
                     const QString& name, QWidget* parent)
{
    auto* box = new QWidget;
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    auto* square = new QLabel;
    square->setFixedSize(52, 52);
    square->setAlignment(Qt::AlignCenter);
    square->setStyleSheet(QStringLiteral("background:#03AA64; border-radius:9px;"));
    square->setPixmap(uiAssetPixmap(icon, QSize(iconSide, iconSide), QColor(Qt::white)));
    column->addWidget(square, 0, Qt::AlignHCenter);
    column->addWidget(makePlainLabel(label, uiFont(13), Qt::white, Qt::AlignCenter));
    auto* button = new ThrottleButton(std::move(onTap), box, parent);
    button->setObjectName(name);
    return button;
}

} // namespace

ScanQRCodeController::ScanQRCodeController() = default;

ScanQRCodeController::ScanQRCodeController(RepositoryImpl& repository)
    : BaseController(repository)
{
}

void ScanQRCodeController::setImagePicker(ImagePicker installed) { picker() = std::move(installed); }

void ScanQRCodeController::setResultHandler(ResultHandler handler) { resultHandler() = std::move(handler); }

// Goes back only while the scan page is the current one; otherwise a user who has already left it
// would be taken back one page too many.
void ScanQRCodeController::closePage()
{
    framework::Navigator* nav = framework::Navigator::instance();
    if (nav && nav->currentName() == QLatin1String("/scan-qr-code-login")) {
        nav->back();
    }
}

// Runs one scan from the pick to the navigation. No file gives a toast and a failed decode is only
// logged; in both cases the page stays open for another try.
QCoro::Task<> ScanQRCodeController::scanImage()
{
    const std::optional<QString> file =
        picker() ? picker()() : PickerUtilities::pickSingleImageFromGallery(QApplication::activeWindow());
    if (!file) {
        showPlainToast(QStringLiteral("error"));
        co_return;
    }
    const QrDecodeResult decoded = decodeQrImageFile(*file);
    if (!decoded.ok) {
        qDebug().noquote() << "Error decoding QR code: " + decoded.error;
        co_return;
    }
    const QString code = decoded.text;
    const QStringList parts = code.split(QLatin1Char(':'));
    // The handler is copied before the page closes and the text is held by value, so neither
    // depends on what closing the page sets off.
    const auto handBack = [this, code] {
        const ResultHandler handler = resultHandler();
        closePage();
        if (handler) {
            handler(code);
        }
    };
    // Both known kinds are two parts around one colon. A plain word gives one part and a:b:c gives
    // three, so these go back to the opener as read.
    if (parts.size() != 2) {
        handBack();
        co_return;
    }
    if (parts.at(0) == QLatin1String(kUserCardPrefix)) {
        // Cutting 7 characters removes the prefix and its colon: Torlim:12345 becomes 12345.
        co_await lookUpUserCard(code.mid(static_cast<qsizetype>(sizeof(kUserCardPrefix))));
        co_return;
    }
    // A desktop's code: only a channel that passes the channel-name check, with a second part, is taken;
    // its channel is told the user's channel and picture at once.
    const std::optional<DesktopLoginCode> desktop = DesktopLoginCode::parse(code);
    if (!desktop) {
        handBack();
        co_return;
    }
    QVariantMap arguments;
    arguments.insert(QStringLiteral("channel"), desktop->channel);
    arguments.insert(QStringLiteral("uuid"), PreferencesStore::instance().getString(QString::fromLatin1(prefs::kUuid)));
    arguments.insert(QStringLiteral("status"), true);
    // The page closes first, because closePage acts only while the scan page is current. The next
    // page opens from a timer that captures just the arguments, so it does not need this
    // controller any more.
    closePage();
    uiTimers().start(0, [arguments] {
        if (framework::Navigator* nav = framework::Navigator::instance()) {
            nav->open(QStringLiteral("/pc-login-autor"), arguments);
        }
    });
}

// Asks the server for the card's user and opens the contact page for a friend or the add page for
// anyone else. The number is taken by value because it must outlive the caller's temporary while
// the request waits.
QCoro::Task<> ScanQRCodeController::lookUpUserCard(QString number)
{
    const framework::LifeGuard alive = guard();
    // This loading box is the method's own, which is why the call's one is switched off below.
    const std::uint64_t indicator = showLoadingBox(QString(), std::nullopt);
    const QString userId = PreferencesStore::instance().getString(QString::fromLatin1(prefs::kUserId));
    CallOptions<ApiResponse> options;
    options.showLoad = false;
    // The look-up is the user's own act, so every failure answers it: a refusal (a status other than 0
    // arrives as a failure) with its message, or "operation_failure" when it carries none.
    options.showError = false;
    options.onError = [](const BaseException& error) {
        showPlainToast(error.message().isEmpty() ? text("operation_failure") : error.message());
    };
    auto call = callDataService<ApiResponse>(repository().searchFriendUserIM(userId, number), {}, options);
    const std::optional<ApiResponse> reply = co_await std::move(call);
    // Done before the life check, so that the box goes away even when the controller went during
    // the request. An id of 0 means there is no box to dismiss.
    if (OverlayHost* host = OverlayHost::current(); host && indicator) {
        host->dismissId(indicator);
    }
    // Without a reply onError has already told the user, so nothing more is shown.
    if (!alive || !reply) {
        co_return;
    }
    // Also catches a reply whose data is no object, from which no contact could be read.
    if (reply->status != 0 || !reply->data.is_object()) {
        const QString message = reply->msg.value_or(QString()).isEmpty() ? text("operation_failure") : *reply->msg;
        showPlainToast(message);
        co_return;
    }
    const FriendList record = FriendList::fromJson(reply->data);
    const QString route = record.isFriend ? QStringLiteral("/contacts-deatils") : QStringLiteral("/add-channel");
    // The whole reply is passed on, not just the fields of the record, and is converted before the
    // page closes.
    const QVariantMap argument = variantOfJson(reply->data).toMap();
    closePage();
    if (framework::Navigator* nav = framework::Navigator::instance()) {
        nav->open(route, argument);
    }
}

void ScanQRCodeBinding::dependencies()
{
    // The factory runs when the controller is first looked up, which the page's constructor does.
    framework::Registry::instance().lazyPut<ScanQRCodeController>(
        [] { return std::make_unique<ScanQRCodeController>(); });
}

ScanFrame::ScanFrame(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("scanFrame"));
    fillBackground(this, Qt::black);
    // Without a media library or a camera view m_camera stays null, and the black background shows
    // through the hole.
    if (const MediaLibraryTable* media = mediaLibrary(); media && media->cameraView) {
        m_camera = media->cameraView(this);
    }
    m_mask = new FrameMask(this);
}

// The cast holds because the constructor puts nothing but a FrameMask into m_mask; the header sees
// a plain QWidget since FrameMask is local to these sources.
QRect ScanFrame::cutOut() const { return static_cast<FrameMask*>(m_mask)->cutOut(); }

void ScanFrame::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (m_camera) {
        m_camera->setGeometry(rect());
    }
    m_mask->setGeometry(rect());
    // Keeps the mask above the camera view, which fills the same rectangle.
    m_mask->raise();
}

ScanQRCodePage::ScanQRCodePage(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("scanQRCodePage"));
    m_controller = &framework::Registry::instance().find<ScanQRCodeController>();
    ScanQRCodeController* controller = m_controller;
    m_frame = new ScanFrame(this);

    auto* closeIcon = new QLabel;
    closeIcon->setFixedSize(24, 24);
    closeIcon->setPixmap(uiAssetPixmap(QStringLiteral("close_icon"), QSize(24, 24), QColor(Qt::white)));
    auto* close = new ThrottleButton([] {
        if (framework::Navigator* nav = framework::Navigator::instance()) {
            nav->back();
        }
    }, closeIcon, this);
    close->setObjectName(QStringLiteral("scanClose"));
    close->setFixedSize(24, 24);
    m_close = close;

    m_caption = makePlainLabel(text("scan_QR_code"), uiFont(15), Qt::white, Qt::AlignCenter, this);
    m_row = new QWidget(this);
    auto* row = new QHBoxLayout(m_row);
    row->setContentsMargins(20, 0, 20, 0);
    m_myCode = roundAction(QStringLiteral("ic_my_qr"), 28, QStringLiteral("My QR code"), [] {
        if (framework::Navigator* nav = framework::Navigator::instance()) {
            nav->open(QStringLiteral("/user-me-myqrcode"), false);
        }
    }, QStringLiteral("scanMyCode"), m_row);
    // The tap returns at once; the scan goes on as a task of its own.
    m_gallery = roundAction(QStringLiteral("ic_gallery_"), 33, text("gallery"), [controller] {
        if (controller) {
            framework::startTask(controller->scanImage(), QStringLiteral("scan a picture"));
        }
    }, QStringLiteral("scanGallery"), m_row);
    row->addWidget(m_myCode);
    row->addStretch(1);
    row->addWidget(m_gallery);
}

// Children are placed by hand, since the frame fills the page and the rest lies on top of it. At
// 350 by 600 the caption's lower edge is at 522, and the button row is 280 wide, starts at x = 35
// and ends at 450.
void ScanQRCodePage::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    m_frame->setGeometry(rect());
    m_close->move(24, 64);
    m_close->raise();
    const int captionHeight = m_caption->sizeHint().height();
    m_caption->setGeometry(0, height() - 78 - captionHeight, width(), captionHeight);
    m_caption->raise();
    const int rowWidth = width() * 8 / 10;
    const int rowHeight = m_row->sizeHint().height();
    m_row->setGeometry((width() - rowWidth) / 2, height() - 150 - rowHeight, rowWidth, rowHeight);
    m_row->raise();
}

namespace {
// The constant exists for its initialiser, which registers the page and its binding while static
// objects are being set up.
const bool kScanQrCodeRegistered = PageSources::registerPage(
    QStringLiteral("/scan-qr-code-login"),
    {[]() -> QWidget* { return new ScanQRCodePage; }, std::make_shared<ScanQRCodeBinding>()});
} // namespace

} // namespace app
