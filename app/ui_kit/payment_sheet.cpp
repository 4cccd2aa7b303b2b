/*
 * Builds the bottom sheet that asks for a six-digit payment code beside the amount being paid or
 * received, with an optional breakdown of fees. showPasswordInputBottomSheet() wraps a
 * PasswordInputSheetContent in a sheet on the current overlay host, and the content lays itself
 * out once from the options it is given. Digits are typed into a one-pixel QLineEdit inside
 * PinCodeInput, whose textChanged signal drives the painted cells, the grow animation and the
 * caller's onChanged. Focus is the shared state: it decides whether a cell is highlighted, and
 * through an event filter it opens and closes the spare room below OK.
 */
#include "app/ui_kit/payment_sheet.h"

#include "app/core/file_utils.h"
#include "app/core/translation_service.h"
#include "app/service/money.h"
#include "app/ui_kit/common_button.h"
#include "app/ui_kit/layout_utils.h"
#include "app/ui_kit/password_inputs.h"
#include "app/ui_kit/ui_assets.h"
#include "app/ui_kit/ui_text.h"
#include "framework/translations.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QRegularExpression>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <cstdlib>

namespace app {

namespace {

QColor withAlpha(QRgb rgb, qreal alpha)
{
    QColor colour = QColor::fromRgba(rgb);
    colour.setAlphaF(alpha);
    return colour;
}

PinTheme makePinTheme(QSizeF size, qreal borderAlpha)
{
    PinTheme theme;
    theme.size = size;
    theme.borderWidth = 3;
    theme.borderColor = withAlpha(0xFF6715FF, borderAlpha);
    theme.radius = 9;
    theme.fillColor = withAlpha(0xFFDDD7CD, 0.07);
    theme.textStyle = uiFont(20, 600);
    return theme;
}

// The amount as the wallet writes it: plain, or with "," between groups of three.
std::optional<Money> readAmount(const QString& amountText)
{
    // Commas are taken out only when they sit in proper groups: "1,234,567.89" becomes
    // "1234567.89", while "1,20" does not match and goes to the parser with its comma.
    static const QRegularExpression grouped(QStringLiteral(R"(^\s*-?\d{1,3}(,\d{3})+(\.\d*)?\s*$)"));
    QString plain = amountText;
    if (grouped.match(amountText).hasMatch()) {
        plain.remove(QLatin1Char(','));
    }
    return Money::parse(plain);
}

// The object name is what shown() looks a label up by, so the names given to this helper must stay
// in step with its callers.
QLabel* namedLabel(const QString& value, const QFont& font, const QColor& colour, const char* name, QWidget* parent)
{
    QLabel* shown = makePlainLabel(value, font, colour, Qt::AlignLeft | Qt::AlignVCenter, parent);
    shown->setObjectName(QString::fromLatin1(name));
    return shown;
}

QLabel* tintedIcon(const char* asset, int height, const QColor& tint, QWidget* parent)
{
    auto* image = new QLabel(parent);
    image->setObjectName(QString::fromLatin1(asset));
    image->setFixedSize(height, height);
    image->setPixmap(uiAssetPixmap(QString::fromLatin1(asset), QSize(height, height), tint));
    return image;
}

const QColor kSheetText(0xFF312B3E);
const QColor kFocus(0xFF6715FF);

} // namespace

PinThemes bottomSheetPinThemes()
{
    // PinThemes holds references, so the themes have to outlive every widget built from them;
    // function statics do, where plain locals would dangle on return.
    static const PinTheme normal = makePinTheme(QSizeF(50, 50), 0.30);
    static const PinTheme selected = makePinTheme(QSizeF(50, 63), 0.30);
    return {normal, selected};
}

PinThemes paymentPasswordPinThemes()
{
    static const PinTheme normal = makePinTheme(QSizeF(50, 63), 0.40);
    static const PinTheme selected = makePinTheme(QSizeF(50, 63), 0.40);
    return {normal, selected};
}

PinCodeInput::PinCodeInput(PinThemes themes, std::function<void(const QString&)> onChanged, QWidget* parent)
    : QWidget(parent)
    , m_themes(themes)
    , m_onChanged(std::move(onChanged))
    , m_field(new QLineEdit(this))
    , m_grow(new QVariantAnimation(this))
{
    setObjectName(QStringLiteral("pinCodeInput"));
    setCursor(Qt::IBeamCursor);
    m_field->setObjectName(QStringLiteral("pinCodeField"));
    m_field->setMaxLength(kLength);
    // The validator refuses anything but digits and the maximum length stops a seventh; the
    // input-method hints below merely advise an on-screen keyboard.
    m_field->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,6}")), m_field));
    m_field->setInputMethodHints(Qt::ImhDigitsOnly | Qt::ImhHiddenText | Qt::ImhSensitiveData);
    m_field->setEchoMode(QLineEdit::Password);
    // Kept in the focus chain but not drawn: the cells are the field's face.
    m_field->setGeometry(0, 0, 1, 1);
    m_field->setStyleSheet(QStringLiteral("QLineEdit { background: transparent; border: none; color: transparent; }"));
    m_grow->setDuration(kGrowMs);
    m_grow->setEasingCurve(QEasingCurve::InCubic);
    m_grow->setStartValue(0.0);
    m_grow->setEndValue(1.0);
    connect(m_grow, &QVariantAnimation::valueChanged, this, [this] { update(); });
    connect(m_grow, &QVariantAnimation::finished, this, [this] {
        // Back to -1, which matches no cell, so every cell is drawn at full size again.
        m_growing = -1;
        update();
    });
    connect(m_field, &QLineEdit::textChanged, this, &PinCodeInput::changed);
    setFocusProxy(m_field);
}

QSize PinCodeInput::sizeHint() const
{
    // Six cells of 50 with gaps of 10 ask for 6 × 50 + 5 × 10 = 350 in width. The height is that
    // of the taller theme, so a cell can become selected without being clipped.
    const qreal height = std::max(m_themes.defaultTheme.size.height(), m_themes.selectedTheme.size.height());
    return QSize(static_cast<int>(kLength * m_themes.defaultTheme.size.width() + (kLength - 1) * 10), int(height));
}

QString PinCodeInput::cellMark(int index) const
{
    return index < m_field->text().size() ? QStringLiteral("•") : QString();
}

const PinTheme& PinCodeInput::cellTheme(int index) const
{
    // The next cell to fill has the index of the text's length: after two digits it is cell 2. Six
    // digits would point past the end, so the index is held at 5. Without focus no cell is
    // selected.
    const bool selected = m_field->hasFocus() && index == std::min<int>(m_field->text().size(), kLength - 1);
    return selected ? m_themes.selectedTheme : m_themes.defaultTheme;
}

QRectF PinCodeInput::cellRect(int index) const
{
    const PinTheme& theme = cellTheme(index);
    const qreal cellWidth = m_themes.defaultTheme.size.width();
    // The spare width is shared out between the cells: at 410 wide with cells of 50 the gap is
    // (410 - 300) / 5 = 22, so cell 2 starts at 2 × 72 = 144. Below 300 the gap stays 0 and the
    // cells run past the right edge.
    const qreal gap = kLength > 1 ? std::max<qreal>(0, (width() - kLength * cellWidth) / (kLength - 1)) : 0;
    const qreal x = index * (cellWidth + gap);
    // Centred in the height, so the taller selected form grows equally up and down: in a widget 63
    // high a cell of 50 sits at y 6.5 and one of 63 at 0.
    return QRectF(x, (height() - theme.size.height()) / 2, theme.size.width(), theme.size.height());
}

qreal PinCodeInput::cellScale(int index) const
{
    return index == m_growing ? m_grow->currentValue().toReal() : 1.0;
}

void PinCodeInput::changed(const QString& value)
{
    // Only growth animates. A paste of several digits makes just the last new cell grow in, and
    // deleting starts nothing.
    if (value.size() > m_previousLength) {
        m_growing = static_cast<int>(value.size()) - 1;
        // start() does nothing on a running animation, so stop() comes first to begin again from 0
        // for a digit typed within the 180 ms. stop() does not emit finished, so m_growing keeps
        // the index just set.
        m_grow->stop();
        m_grow->start();
    }
    m_previousLength = static_cast<int>(value.size());
    if (value.size() == kLength) {
        m_field->clearFocus(); // the sixth digit: the code is sent by OK only
    }
    update();
    // Called last, with m_previousLength already up to date: a handler that changes the field's
    // text comes back through this method and finds the state consistent.
    if (m_onChanged) {
        m_onChanged(value);
    }
}

void PinCodeInput::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    for (int i = 0; i < kLength; ++i) {
        const PinTheme& theme = cellTheme(i);
        const QRectF cell = cellRect(i);
        const qreal scale = cellScale(i);
        // Only the fill is scaled, about the cell's centre: at 0.5 a 50 by 50 cell gets a 25 by 25
        // fill. The border and the mark keep their full size.
        const QRectF filled(cell.center().x() - cell.width() * scale / 2, cell.center().y() - cell.height() * scale / 2,
                            cell.width() * scale, cell.height() * scale);
        painter.setPen(Qt::NoPen);
        painter.setBrush(theme.fillColor);
        painter.drawRoundedRect(filled, theme.radius, theme.radius);
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(theme.borderColor, theme.borderWidth));
        // A pen is centred on its path, so pulling the path in by half the width, 1.5 for a border
        // of 3, keeps the whole stroke inside the cell.
        const qreal inset = theme.borderWidth / 2;
        painter.drawRoundedRect(cell.adjusted(inset, inset, -inset, -inset), theme.radius, theme.radius);
        const QString mark = cellMark(i);
        if (!mark.isEmpty()) {
            painter.setFont(theme.textStyle);
            painter.setPen(QColor(0xFF312B3E));
            painter.drawText(cell, Qt::AlignCenter, mark);
        }
    }
}

void PinCodeInput::mousePressEvent(QMouseEvent*) { m_field->setFocus(Qt::MouseFocusReason); }

void PinCodeInput::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    m_field->setFocus(Qt::OtherFocusReason);
}

QString PaymentSheetAmounts::handlingFee(qint64 feeAmount) { return Money::fromHundredths(feeAmount).toShortText(); }

qint64 PaymentSheetAmounts::serviceRate(qint64 serviceAmount)
{
    // For the label only: a serviceAmount of 24 is 2.4 % and reads as 2, while serviceFee() works
    // from the unrounded 24.
    return PerMille::percentRounded(serviceAmount);
}

std::optional<QString> PaymentSheetAmounts::serviceFee(const QString& amountText, qint64 serviceAmount)
{
    const std::optional<Money> amount = readAmount(amountText);
    if (!amount) {
        return std::nullopt;
    }
    return ServiceFee::of(*amount, serviceAmount).toShortText();
}

QString PaymentSheetAmounts::paymentTypeAsset(const QVariant& type)
{
    bool ok = false;
    // Read through text, so a number 1 and a string " 1 " are both accepted; a null or non-numeric
    // value fails the conversion and gives no asset.
    const int code = type.toString().trimmed().toInt(&ok);
    if (!ok) {
        return {};
    }
    // The codes do not follow the numbers in the asset names: 1 is lc_mp3 and 3 is lc_mp2.
    switch (code) {
    case 1:
        return QStringLiteral("lc_mp3");
    case 2:
        return QStringLiteral("lc_mp1");
    case 3:
        return QStringLiteral("lc_mp2");
    case 4:
        return QStringLiteral("lc_mp4");
    default:
        return {};
    }
}

PasswordInputSheetContent::PasswordInputSheetContent(PasswordInputBottomSheetOptions options, QWidget* parent)
    : QWidget(parent)
    , m_options(std::move(options))
{
    setObjectName(QStringLiteral("passwordInputSheet"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* title = makePlainLabel(text("enter_payment_password"), uiFont(16, 700), kSheetText, Qt::AlignCenter, this);
    title->setObjectName(QStringLiteral("sheetTitle"));
    title->setFixedHeight(60);
    title->setContentsMargins(10, 10, 10, 0);
    column->addWidget(title);
    const bool pays = m_options.kind == 1;
    auto* card = new QWidget(this);
    card->setObjectName(QStringLiteral("amountCard"));
    card->setStyleSheet(QStringLiteral("#amountCard { background: white; border-radius: 9px; }"));
    if (m_options.showDetails) {
        auto* rows = new QVBoxLayout(card);
        rows->setContentsMargins(18, 16, 18, 16);
        rows->setSpacing(0);
        const auto row = [&](QLabel* image, QLabel* name, QLabel* value) {
            auto* line = new QHBoxLayout;
            line->setSpacing(0);
            line->addWidget(image);
            line->addSpacing(10);
            line->addWidget(name);
            line->addStretch(1);
            line->addWidget(value);
            rows->addLayout(line);
        };
        row(tintedIcon("ic_amount", 18, kSheetText, card),
            namedLabel(text(pays ? "transfer_amount" : "collection_amount"), uiFont(12, 500), kSheetText,
                       "amountLabel", card),
            namedLabel(m_options.amountText, uiFont(12, 700), kSheetText, "amountValue", card));
        rows->addSpacing(14);
        // Without a fee model both amounts are 0, and the fee rows still appear.
        const PaymentFeeModel fee = m_options.feeModel.value_or(PaymentFeeModel{});
        QColor softDivider = kSheetText;
        softDivider.setAlphaF(0.8);
        row(tintedIcon("ic_fee", 18, kSheetText, card),
            namedLabel(text("handling_fee"), uiFont(10, 500), kSheetText, "feeLabel", card),
            namedLabel(PaymentSheetAmounts::handlingFee(fee.feeAmount), uiFont(12, 700), softDivider,
                       "handlingFee", card));
        rows->addSpacing(10);
        const std::optional<QString> service = PaymentSheetAmounts::serviceFee(m_options.amountText, fee.serviceAmount);
        // An amount that cannot be read is logged and leaves the value label blank; the rest of
        // the sheet is built as usual.
        if (!service) {
            FileUtils::writeToLogFile(QStringLiteral("payment sheet: the amount text does not read as an amount"));
        }
        row(tintedIcon("ic_fee", 18, kSheetText, card),
            namedLabel(text("service_fee") + QLatin1Char(' ') +
                           QString::number(PaymentSheetAmounts::serviceRate(fee.serviceAmount)) +
                           QLatin1Char('%'),
                       uiFont(10, 500), kSheetText, "serviceLabel", card),
            namedLabel(service.value_or(QString()), uiFont(12, 700), softDivider, "serviceFee", card));
        rows->addSpacing(16);
        // The total is shown as the caller wrote it; nothing here adds the fees to the amount, so
        // totalText and feeModel have to agree beforehand.
        row(tintedIcon("ic_amount", 30, kFocus, card),
            namedLabel(text(pays ? "payment_amount" : "received_amount"), uiFont(14, 600), kFocus, "totalLabel", card),
            namedLabel(m_options.totalText, uiFont(14, 600), kFocus, "totalValue", card));
        auto* cardRow = new QHBoxLayout;
        cardRow->setContentsMargins(10, 10, 10, 10);
        cardRow->addWidget(card);
        column->addLayout(cardRow);
    } else {
        card->setFixedHeight(55);
        auto* centre = new QVBoxLayout(card);
        auto* amount =
            makePlainLabel(m_options.amountText, uiFont(16, 600), kSheetText, Qt::AlignCenter, card);
        amount->setObjectName(QStringLiteral("amountValue"));
        centre->addWidget(amount);
        auto* cardRow = new QHBoxLayout;
        cardRow->setContentsMargins(20, 10, 20, 10);
        cardRow->addWidget(card);
        column->addLayout(cardRow);
    }
    column->addSpacing(20);
    auto* typeRow = new QHBoxLayout;
    typeRow->setContentsMargins(25, 0, 25, 0);
    typeRow->addWidget(
        namedLabel(text("payment_type"), uiFont(11, 700), kSheetText, "paymentTypeLabel", this));
    typeRow->addStretch(1);
    if (!m_options.paymentTypes) {
        typeRow->addWidget(namedLabel(text("wallet"), uiFont(11, 700), kFocus, "walletLabel", this));
    } else {
        auto* strip = new QWidget(this);
        strip->setObjectName(QStringLiteral("paymentTypes"));
        strip->setFixedSize(130, 18);
        auto* images = new QHBoxLayout(strip);
        images->setContentsMargins(0, 0, 0, 0);
        images->setSpacing(8);
        // The first type sits at the right edge and later ones follow to its left, while the
        // closing stretch takes up the left end. m_typeAssets keeps the same order, with an empty
        // name for an unknown type.
        images->setDirection(QBoxLayout::RightToLeft);
        for (const QVariant& type : *m_options.paymentTypes) {
            const QString asset = PaymentSheetAmounts::paymentTypeAsset(type);
            m_typeAssets << asset;
            auto* image = new QLabel(strip);
            image->setObjectName(asset);
            image->setFixedHeight(18);
            image->setPixmap(uiAssetPixmap(asset, QSize(18, 18)));
            images->addWidget(image);
        }
        images->addStretch(1);
        typeRow->addWidget(strip);
    }
    column->addLayout(typeRow);
    column->addSpacing(10);
    auto* band = new QWidget(this);
    band->setObjectName(QStringLiteral("codeBand"));
    fillBackground(band, withAlpha(m_options.darkTheme ? 0xFF000000 : 0xFFFFFFFF, 0.15));
    auto* bandLayout = new QVBoxLayout(band);
    bandLayout->setContentsMargins(10, 10, 10, 10);
    m_pin = new PinCodeInput(bottomSheetPinThemes(), m_options.onChanged, band);
    bandLayout->addWidget(m_pin);
    column->addWidget(band);
    column->addSpacing(20);
    MyButtonOptions okOptions;
    okOptions.width = kFillWidth;
    okOptions.height = 57;
    okOptions.enabled = m_options.confirmLook;
    // The button gets its own copy of the handler and does not capture this; an empty handler
    // makes a press do nothing.
    auto onConfirm = m_options.onConfirm;
    m_ok = new MyButton(
        [onConfirm] {
            if (onConfirm) {
                onConfirm();
            }
        },
        text("ok"), okOptions, this);
    m_ok->setObjectName(QStringLiteral("sheetOk"));
    auto* okRow = new QHBoxLayout;
    okRow->setContentsMargins(25, 0, 25, 0);
    okRow->addWidget(m_ok);
    column->addLayout(okRow);
    column->addSpacing(20);
    // Room for an on-screen keyboard while the code field has the focus.
    m_keyboardRoom = new QWidget(this);
    m_keyboardRoom->setFixedHeight(0);
    column->addWidget(m_keyboardRoom);
    // Installed last, once m_pin and m_keyboardRoom exist, because eventFilter() uses both.
    m_pin->field()->installEventFilter(this);
}

bool PasswordInputSheetContent::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_pin->field() && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)) {
        // Focus in opens 80 of room under OK and focus out takes it away; the sixth digit does the
        // latter too, since PinCodeInput then clears the focus.
        m_focused = event->type() == QEvent::FocusIn;
        m_keyboardRoom->setFixedHeight(m_focused ? 80 : 0);
    }
    return false;
}

QString PasswordInputSheetContent::shown(const QString& objectName) const
{
    // A missing label and a label without text both give an empty string; "serviceFee", for one,
    // exists only with showDetails.
    const auto* found = findChild<QLabel*>(objectName);
    return found ? found->text() : QString();
}

OverlayHost::Id showPasswordInputBottomSheet(PasswordInputBottomSheetOptions options)
{
    OverlayHost* host = OverlayHost::current();
    // 0 stands for no sheet shown, and the options are dropped.
    if (!host || !host->window()) {
        return 0;
    }
    const bool details = options.showDetails;
    auto* content = new PasswordInputSheetContent(std::move(options));
    auto* sheet = new PasswordInputBottomSheet(content, details);
    OverlayOptions overlay;
    overlay.alignment = Qt::AlignHCenter | Qt::AlignBottom;
    return host->showOverlay(sheet, std::move(overlay));
}

} // namespace app
