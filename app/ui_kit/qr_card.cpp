/*
 * Encodes text as a QR picture and builds the user's card around it. The QrWidget constructor
 * first completes its actions from the registry, then reads the id, name and avatar address from
 * the preferences once, so a later change there does not reach a card that already exists. The
 * whole content sits inside one throttled button whose click captures the card and then marks it
 * used. The back arrow is a separate button laid over that one.
 */
#include "app/ui_kit/qr_card.h"

#include "app/service/preference_keys.h"
#include "app/service/preferences_store.h"
#include "app/ui_kit/avatar_views.h"
#include "app/ui_kit/throttle_button.h"
#include "app/ui_kit/ui_assets.h"
#include "app/ui_kit/ui_text.h"
#include "framework/navigator.h"
#include "framework/registry.h"
#include "framework/translations.h"

#include <QFileInfo>
#include <QPainter>
#include <QPainterPath>
#include <QUrl>
#include <QVBoxLayout>

#include <qrencode.h>

#include <memory>

namespace app {

QImage qrCodeImage(const QString& text, int side, int padding)
{
    // The bytes need a named variable because the encoder reads them through a bare pointer.
    // Version 0 lets libqrencode pick the smallest symbol that fits, and the final 1 keeps upper
    // and lower case apart.
    const QByteArray utf8 = text.toUtf8();
    std::unique_ptr<QRcode, decltype(&QRcode_free)> code(
        QRcode_encodeString(utf8.constData(), 0, QR_ECLEVEL_H, QR_MODE_8, 1), &QRcode_free);
    // Encoding fails, for example, when the text does not fit the largest symbol at level H;
    // callers then get a null image.
    if (!code || code->width <= 0) {
        return {};
    }
    QImage image(side, side, QImage::Format_RGB32);
    image.fill(Qt::white);
    const int modules = code->width;
    // The module size is fractional: with the defaults, 220 - 2 * 30 = 160 pixels are shared out,
    // so a code 25 modules wide gets 6.4 pixels for each. Rounding it to whole pixels would change
    // the outer size of the code.
    const qreal module = static_cast<qreal>(side - 2 * padding) / modules;
    QPainter painter(&image);
    painter.setPen(Qt::NoPen);
    painter.setBrush(Qt::black);
    for (int y = 0; y < modules; ++y) {
        for (int x = 0; x < modules; ++x) {
            // The library stores one byte per module, row by row. Its lowest bit is the colour, 1
            // for black; the other bits describe the module's role and must be masked off.
            if (code->data[y * modules + x] & 1) {
                painter.drawRect(QRectF(padding + x * module, padding + y * module, module, module));
            }
        }
    }
    return image;
}

QString userQrText(const QString& autoId) { return QStringLiteral("Torlim:") + autoId; }

namespace {

// The card's avatars go through the app's one avatar loader: the network picture of a web address, the
// default one for anything it does not show.
ImageLoad* qrCardFace(const QString& faceUrl, int side, QWidget* parent)
{
    ImageLoadOptions options;
    options.width = side;
    options.height = side;
    options.radius = side;
    auto* face = new ImageLoad(faceUrl, options, parent);
    face->setFixedSize(side, side);
    return face;
}

// The 250 by 250 square: background picture, the code centred and the avatar over the code's centre.
class QrSquare final : public QWidget {
public:
    QrSquare(const QImage& code, const QString& faceUrl, QWidget* parent)
        : QWidget(parent)
        , m_code(code)
        , m_background(uiAssetFile(QStringLiteral("qr_background")))
    {
        setFixedSize(250, 250);
        QWidget* face = qrCardFace(faceUrl, 45, this);
        // Integer division puts the avatar at 102. It covers at most 45 * 45 = 2025 of the code's
        // 160 * 160 = 25600 pixels, about 8 percent, which level H can make up for; a larger
        // avatar eats into that reserve.
        face->move((250 - 45) / 2, (250 - 45) / 2);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        if (!m_background.isNull()) {
            painter.drawImage(QRectF(rect()), m_background);
        }
        // The default 220 pixel code lands at (250 - 220) / 2 = 15 on both axes. A null code draws
        // nothing and leaves the background and avatar.
        painter.drawImage(QPointF((width() - m_code.width()) / 2.0, (height() - m_code.height()) / 2.0), m_code);
    }

private:
    QImage m_code;
    QImage m_background;
};

} // namespace

// An action the caller supplied wins over a registered source. The back action is not filled in
// here: the arrow's click handler falls back to the navigator itself.
QrCardActions registeredQrCardActions(QrCardActions given)
{
    framework::Registry& registry = framework::Registry::instance();
    if (!given.capturePngAndShare) {
        if (auto* profile = registry.tryFind<QrCardProfileSource>()) {
            // The raw pointer found now is kept in the action, so the source has to outlive the
            // card that uses it.
            given.capturePngAndShare = [profile](QWidget* card) { profile->capturePngAndShare(card); };
        }
    }
    if (!given.markUsed) {
        if (auto* page = registry.tryFind<QrCardPageSource>()) {
            given.markUsed = [page] { page->markUsed(); };
        }
    }
    return given;
}

QrWidget::QrWidget(QrCardActions actions, QWidget* parent)
    : QWidget(parent)
    , m_actions(registeredQrCardActions(std::move(actions)))
{
    PreferencesStore& prefs = PreferencesStore::instance();
    m_text = userQrText(prefs.getString(QString::fromLatin1(prefs::kAutoId)));
    m_code = qrCodeImage(m_text);
    const QString faceUrl = prefs.getString(QString::fromLatin1(prefs::kFaceUrl));

    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_face = qrCardFace(faceUrl, 50, content);
    column->addWidget(m_face, 0, Qt::AlignHCenter);
    column->addWidget(makePlainLabel(prefs.getString(QString::fromLatin1(prefs::kUserName)), uiFont(11, 700),
                                     Qt::black, Qt::AlignHCenter, content));
    column->addSpacing(3);
    column->addWidget(makePlainLabel(framework::translate(QStringLiteral("user_im")) + QStringLiteral(": ") +
                                         prefs.getString(QString::fromLatin1(prefs::kAutoId)),
                                     uiFont(14, 700), Qt::black, Qt::AlignHCenter, content));
    column->addSpacing(20);
    column->addWidget(new QrSquare(m_code, faceUrl, content), 0, Qt::AlignHCenter);

    m_card = new ThrottleButton(
        [this] {
            // The handler reads m_card through this at click time; during the button's
            // construction it is still null. The capture is called before the card is marked used.
            if (m_actions.capturePngAndShare) {
                m_actions.capturePngAndShare(m_card);
            }
            if (m_actions.markUsed) {
                m_actions.markUsed();
            }
        },
        content, this);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_card);

    auto* arrow = new QLabel;
    arrow->setPixmap(uiAssetPixmap(QStringLiteral("arrow-left"), QSize(33, 33), QColor(Qt::black)));
    arrow->setFixedSize(33, 33);
    m_back = new ThrottleButton(
        [this] {
            if (m_actions.back) {
                m_actions.back();
            } else if (auto* navigator = framework::Navigator::instance()) {
                navigator->back();
            }
        },
        arrow, this, kThrottleInterval, HitBehavior::Opaque);
    // The arrow is in no layout, so its place is set by hand. It has to stay above the card, or
    // the click would land on the card and share it instead of going back.
    m_back->setGeometry(19, 13, 33, 33);
    m_back->raise();
}

bool QrWidget::showsDefaultAvatar() const { return m_face->showsDefaultAvatar(); }

} // namespace app
