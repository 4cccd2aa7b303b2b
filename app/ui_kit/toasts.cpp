/*
 * Shows short messages on the current overlay host and paints the views they use. Each toast
 * function fetches the host, gives up after an error report when there is none, and otherwise
 * hands over a request whose builder creates the view under the parent it is given. The card and
 * box views paint a rounded background beneath a column of picture and label, while TextToastView
 * breaks and paints its text itself. The snack bar is an alert dialog instead, whose id is
 * remembered so that closeOpenSnackBar can dismiss it.
 */
#include "app/ui_kit/toasts.h"

#include "app/ui_kit/dialogs.h"
#include "app/ui_kit/overlay_host.h"
#include "app/ui_kit/ui_assets.h"
#include "app/ui_kit/ui_text.h"
#include "framework/task.h"
#include "framework/translations.h"

#include <QFileInfo>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>
#include <QVBoxLayout>

#include <cmath>

namespace app {

namespace {

// Measuring and painting share these paddings: the text gets the view's width less 56, and the
// height is that of the lines plus 32.
constexpr int kTextSidePadding = 28;
constexpr int kTextVerticalPadding = 16;
constexpr qreal kTextRadius = 16;
constexpr qreal kTextSize = 16;

constexpr int kIconBoxWidth = 136;
constexpr int kIconBoxHeight = 132;
constexpr qreal kIconBoxRadius = 12;
const QColor kIconBoxColor(0x4C, 0x4C, 0x4C);
constexpr int kGlyphSize = 36;

// Returns null after reporting when there is no host, so callers must test the result. The
// argument completes the message, as in "No window to show a toast on".
OverlayHost* hostOrReport(const char* what)
{
    OverlayHost* host = OverlayHost::current();
    if (!host) {
        framework::reportError(QStringLiteral("No window to show %1 on").arg(QLatin1String(what)));
    }
    return host;
}

// Line breaking, size hint and painting all take their font from here; with different fonts the
// painted lines would not fit the measured size.
QFont textToastFont() { return uiFont(kTextSize); }

} // namespace

int toastTextCenterSeconds(const QString& text)
{
    // ceiling(L / 15 + 1) in integers: exact for every length.
    const qsizetype length = text.size();
    // Adding 14 before the division rounds up: 0 characters give 1 second, 15 give 2, and 16 give
    // 3, since 30 / 15 is 2.
    return static_cast<int>(1 + (length + 14) / 15);
}

void showToastTextCenter(const QString& text)
{
    OverlayHost* host = hostOrReport("a toast");
    if (!host) {
        return;
    }
    host->showToast(ToastRequest{text, Qt::AlignCenter, toastTextCenterSeconds(text),
                                 [](const QString& shown, QWidget* parent) { return new TextToastView(shown, parent); }});
}

void QOXToast::toastError(const QString& text) { toastContent(text, ToastGlyph::Error); }

void QOXToast::toastSuccess(const QString& text, ToastIconBuilder iconView)
{
    toastContent(text, ToastGlyph::CheckCircle, std::move(iconView));
}

void QOXToast::toastContent(const QString& text, ToastGlyph icon, ToastIconBuilder iconWidget)
{
    OverlayHost* host = hostOrReport("a toast");
    if (!host) {
        return;
    }
    // The overlay itself gets no text: only the view shows it.
    host->showToast(ToastRequest{QString(), Qt::AlignCenter, kDefaultToastSeconds,
                                 [text, icon, iconWidget](const QString& /*unused*/, QWidget* parent) {
                                     return new IconToastView(text, icon, iconWidget, parent);
                                 }});
}

namespace {

constexpr qreal kCardRadius = 13.33;
const QColor kCardColor(0x4C, 0x4C, 0x4C);

int cardSide() {
    return static_cast<int>(std::lround(CustomToast::kSide));
}

void paintToastCard(QWidget* card, qreal radius, const QColor& color) {
    QPainter painter(card);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(card->rect()), radius, radius);
    painter.fillPath(path, color);
}

// A picture of the assets by its path ("assets/images/failed.png") or name, drawn at size; without the
// asset the hand-drawn glyph stands in.
QWidget* pictureView(const QString& pathOrName, qreal size, ToastGlyph fallback, QWidget* parent) {
    // The lookup takes the bare file name, "failed" for "assets/images/failed.png", and a whole
    // number of pixels, so a size of 42.67 asks for 43.
    const int side = static_cast<int>(std::lround(size));
    const QPixmap pixmap = uiAssetPixmap(QFileInfo(pathOrName).completeBaseName(), QSize(side, side));
    if (pixmap.isNull()) {
        auto* glyph = new GlyphView(fallback, side, parent);
        glyph->setProperty("asset", pathOrName);
        return glyph;
    }
    auto* label = new QLabel(parent);
    label->setFixedSize(side, side);
    label->setPixmap(pixmap);
    label->setProperty("asset", pathOrName);
    return label;
}

} // namespace

QString toString(ToastType type) {
    switch (type) {
    case ToastType::none:
        return QStringLiteral("ToastType.none");
    case ToastType::success:
        return QStringLiteral("ToastType.success");
    case ToastType::failure:
        break;
    }
    return QStringLiteral("ToastType.failure");
}

CustomToast::CustomToast(const QString& message, ToastType type, QWidget* parent)
    : QWidget(parent)
    , m_type(type) {
    setFixedSize(cardSide(), cardSide());
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(10, 0, 10, 0);
    column->setSpacing(0);
    // Together with the stretch at the end this centres the content vertically in the fixed
    // square, with or without a picture.
    column->addStretch();
    if (type != ToastType::none) {
        const bool success = type == ToastType::success;
        m_picture = pictureView(success ? QStringLiteral("assets/images/send_success.png")
                                        : QStringLiteral("assets/images/failed.png"),
                                42, success ? ToastGlyph::CheckCircle : ToastGlyph::Error, this);
        column->addWidget(m_picture, 0, Qt::AlignHCenter);
        column->addSpacing(static_cast<int>(std::lround(26.67)));
    }
    // fromRgba keeps the alpha byte, so 0xDC makes the white about 86% opaque; QColor's
    // constructor from a QRgb would ignore it.
    m_label = makePlainLabel(message, uiFont(16, 400), QColor::fromRgba(0xDCFFFFFF), Qt::AlignCenter, this);
    m_label->setWordWrap(true);
    column->addWidget(m_label);
    column->addStretch();
}

QString CustomToast::message() const {
    return m_label->text();
}

void CustomToast::paintEvent(QPaintEvent* /*event*/) {
    paintToastCard(this, kCardRadius, kCardColor);
}

void showCenterToast(const QString& message, ToastType type) {
    OverlayHost* host = hostOrReport("a toast");
    if (!host) {
        return;
    }
    // The request asks for the bottom edge, centred horizontally; showToastCenter is the one that
    // asks for the middle.
    host->showToast(ToastRequest{QString(), Qt::AlignHCenter | Qt::AlignBottom, kDefaultToastSeconds,
                                 [message, type](const QString& /*unused*/, QWidget* parent) {
                                     return new CustomToast(message, type, parent);
                                 }});
}

// An empty icon selects the default picture, and m_iconPath holds the path after that choice. If
// the asset is missing, pictureView puts a check glyph in its place.
CenterIconToast::CenterIconToast(const QString& message, const QString& icon, QWidget* parent)
    : QWidget(parent)
    , m_iconPath(icon.isEmpty() ? QStringLiteral("assets/images/ic_right_white.png") : icon) {
    setFixedSize(cardSide(), cardSide());
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(10, 0, 10, 0);
    column->setSpacing(0);
    column->addStretch();
    column->addWidget(pictureView(m_iconPath, 42.67, ToastGlyph::CheckCircle, this), 0, Qt::AlignHCenter);
    column->addSpacing(static_cast<int>(std::lround(26.67)));
    m_label = makePlainLabel(message, uiFont(16), Qt::white, Qt::AlignCenter, this);
    m_label->setWordWrap(true);
    column->addWidget(m_label);
    column->addStretch();
}

QString CenterIconToast::message() const {
    return m_label->text();
}

void CenterIconToast::paintEvent(QPaintEvent* /*event*/) {
    paintToastCard(this, kCardRadius, kCardColor);
}

void showToastCenter(const QString& message, const QString& icon) {
    OverlayHost* host = hostOrReport("a toast");
    if (!host) {
        return;
    }
    host->showToast(ToastRequest{QString(), Qt::AlignCenter, kDefaultToastSeconds,
                                 [message, icon](const QString& /*unused*/, QWidget* parent) {
                                     return new CenterIconToast(message, icon, parent);
                                 }});
}

namespace {

// A white tick without a ring.
class CheckMarkView final : public QWidget {
public:
    CheckMarkView(int size, QWidget* parent)
        : QWidget(parent) {
        setFixedSize(size, size);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // The points are fractions of the width, so the tick scales: at size 100 it runs from (18,
        // 52) down to (40, 75) and up to (82, 28) with a pen 10 wide.
        const qreal s = width();
        painter.setPen(QPen(Qt::white, s / 10, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        QPainterPath path;
        path.moveTo(s * 0.18, s * 0.52);
        path.lineTo(s * 0.4, s * 0.75);
        path.lineTo(s * 0.82, s * 0.28);
        painter.drawPath(path);
    }
};

} // namespace

// Takes over icon, which may be null; the picture and the 20-pixel gap below it are then left out.
// No fixed size is set, so the closing adjustSize fits the widget to its content.
SuccessWidget::SuccessWidget(const QString& text, QWidget* icon, QWidget* parent)
    : QWidget(parent) {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(30, 20, 30, 20);
    column->setSpacing(0);
    if (icon) {
        m_icon = icon;
        icon->setParent(this);
        column->addWidget(icon, 0, Qt::AlignHCenter);
        column->addSpacing(20);
    }
    m_label = makePlainLabel(text, uiFont(14), Qt::white, Qt::AlignCenter, this);
    column->addWidget(m_label, 0, Qt::AlignHCenter);
    adjustSize();
}

QString SuccessWidget::text() const {
    return m_label->text();
}

QWidget* SuccessWidget::checkMark(int size, QWidget* parent) {
    return new CheckMarkView(size, parent);
}

void SuccessWidget::paintEvent(QPaintEvent* /*event*/) {
    paintToastCard(this, 15, Qt::black);
}

namespace {
// Id of the snack bar opened last, 0 for none. A bar closed in another way leaves its id here
// until closeOpenSnackBar checks it with the host.
OverlayHost::Id g_openSnackBar = 0;
} // namespace

void showSnackBar(const QString& text)
{
    CustomAlertOptions options;
    options.button1Color = QColor(0x9D, 0x6F, 0xFF);
    g_openSnackBar = showCustomAlertDialog(framework::translate(QStringLiteral("close")), text, std::move(options));
}

bool closeOpenSnackBar()
{
    OverlayHost* host = OverlayHost::current();
    // The stored id may belong to a bar that is already closed, so the host is asked too; such an
    // id is forgotten and the answer is false.
    if (!host || g_openSnackBar == 0 || !host->isOpen(g_openSnackBar)) {
        g_openSnackBar = 0;
        return false;
    }
    // The id is cleared before the dismissal, so any code run by it finds no bar recorded, and an
    // id stored meanwhile is not wiped.
    const OverlayHost::Id open = g_openSnackBar;
    g_openSnackBar = 0;
    return host->dismissId(open);
}

TextToastView::TextToastView(QString text, QWidget* parent)
    : QWidget(parent)
    , m_text(std::move(text))
{
    // The height depends on how the text wraps; this flag tells Qt layouts to ask heightForWidth
    // instead of relying on sizeHint alone.
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

// Breaks the text into at most kMaxLines lines of textWidth pixels and drops the rest without an
// ellipsis. Size calculation and painting both use it, so the reserved height matches the painted
// lines at the same width.
QStringList TextToastView::linesFor(int textWidth) const
{
    QString prepared = m_text;
    // QTextLayout handles its text as one paragraph and breaks at a line separator, not at a
    // newline.
    prepared.replace(QLatin1Char('\n'), QChar::LineSeparator);
    QTextLayout layout(prepared, textToastFont());
    QTextOption option(Qt::AlignHCenter);
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    QStringList lines;
    layout.beginLayout();
    for (;;) {
        QTextLine line = layout.createLine();
        if (!line.isValid() || lines.size() == kMaxLines) {
            break;
        }
        // In a view narrower than its two paddings textWidth is zero or negative, so at least one
        // pixel is used.
        line.setLineWidth(std::max(1, textWidth));
        QString part = prepared.mid(line.textStart(), line.textLength());
        // The range of a line includes the separator or spaces it ended at; left in, they would
        // push the centred text off the middle.
        while (!part.isEmpty() && (part.back() == QChar::LineSeparator || part.back().isSpace())) {
            part.chop(1);
        }
        lines.append(part);
    }
    layout.endLayout();
    return lines;
}

QStringList TextToastView::visibleLines() const { return linesFor(width() - 2 * kTextSidePadding); }

QSize TextToastView::sizeHint() const
{
    const QFontMetrics metrics(textToastFont());
    int natural = 0;
    for (const QString& line : m_text.split(QLatin1Char('\n'))) {
        natural = std::max(natural, metrics.horizontalAdvance(line));
    }
    // The spare pixel lets the widest line fit without wrapping: 100 pixels of text ask for 157,
    // which leaves 101 for the text. Where maximumWidth cuts this down, the text wraps and the
    // height grows.
    int width = natural + 2 * kTextSidePadding + 1;
    width = std::min(width, maximumWidth());
    return {width, heightForWidth(width)};
}

int TextToastView::heightForWidth(int width) const
{
    const QFontMetrics metrics(textToastFont());
    // At least one line is counted. With a line spacing of 20, two lines give 2 * 20 + 32 = 72.
    const auto lines = std::max<qsizetype>(1, linesFor(width - 2 * kTextSidePadding).size());
    return static_cast<int>(lines) * metrics.lineSpacing() + 2 * kTextVerticalPadding;
}

void TextToastView::paintEvent(QPaintEvent* /*event*/)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(rect(), kTextRadius, kTextRadius);
    QColor background(Qt::black);
    background.setAlphaF(0.7);
    painter.fillPath(path, background);
    painter.setFont(textToastFont());
    painter.setPen(Qt::white);
    const QFontMetrics metrics(textToastFont());
    int y = kTextVerticalPadding;
    for (const QString& line : visibleLines()) {
        // linesFor has already fitted each line, so TextSingleLine keeps drawText from breaking it
        // again. The step of one line spacing is the one heightForWidth counts.
        painter.drawText(QRect(kTextSidePadding, y, width() - 2 * kTextSidePadding, metrics.lineSpacing()),
                         Qt::AlignHCenter | Qt::AlignVCenter | Qt::TextSingleLine, line);
        y += metrics.lineSpacing();
    }
}

IconToastView::IconToastView(const QString& text, ToastGlyph glyph, const ToastIconBuilder& iconWidget, QWidget* parent)
    : QWidget(parent)
{
    setFixedSize(kIconBoxWidth, kIconBoxHeight);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(15, 0, 15, 0);
    layout->setSpacing(18);
    layout->addStretch();
    // A builder, when given, replaces the glyph and gets this view as the parent for its widget.
    m_icon = iconWidget ? iconWidget(this) : new GlyphView(glyph, kGlyphSize, this);
    layout->addWidget(m_icon, 0, Qt::AlignHCenter);
    QColor textColor(Qt::white);
    textColor.setAlphaF(0.9);
    m_label = makePlainLabel(text, uiFont(17), textColor, Qt::AlignCenter, this);
    m_label->setWordWrap(true);
    layout->addWidget(m_label);
    layout->addStretch();
}

QString IconToastView::text() const { return m_label->text(); }

void IconToastView::paintEvent(QPaintEvent* /*event*/)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(rect(), kIconBoxRadius, kIconBoxRadius);
    painter.fillPath(path, kIconBoxColor);
}

GlyphView::GlyphView(ToastGlyph glyph, int size, QWidget* parent)
    : QWidget(parent)
    , m_glyph(glyph)
{
    setFixedSize(size, size);
}

void GlyphView::paintEvent(QPaintEvent* /*event*/)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal s = width();
    // The stroke is centred on the edge of the disc: at 36 pixels the disc starts at 2.88 and the
    // stroke, 2.88 wide, reaches out to 1.44, still inside the widget.
    const QRectF disc(s * 0.08, s * 0.08, s * 0.84, s * 0.84);
    QPen pen(Qt::white, s * 0.08, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(disc);
    if (m_glyph == ToastGlyph::Error) {
        painter.drawLine(QPointF(s * 0.5, s * 0.28), QPointF(s * 0.5, s * 0.56));
        painter.setBrush(Qt::white);
        // With the round-capped pen a point becomes a dot as wide as the stroke, the lower part of
        // the exclamation mark.
        painter.drawPoint(QPointF(s * 0.5, s * 0.71));
    } else {
        QPainterPath check;
        check.moveTo(s * 0.3, s * 0.52);
        check.lineTo(s * 0.45, s * 0.66);
        check.lineTo(s * 0.71, s * 0.37);
        painter.drawPath(check);
    }
}

} // namespace app
