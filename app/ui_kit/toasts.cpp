#include "app/ui_kit/toasts.h"

#include "app/ui_kit/dialogs.h"
#include "app/ui_kit/overlay_host.h"
#include "app/ui_kit/ui_text.h"
#include "framework/task.h"
#include "framework/translations.h"

#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>
#include <QVBoxLayout>

#include <cmath>

namespace app {

namespace {

constexpr int kTextSidePadding = 28;
constexpr int kTextVerticalPadding = 16;
constexpr qreal kTextRadius = 16;
constexpr qreal kTextSize = 16;

constexpr int kIconBoxWidth = 136;
constexpr int kIconBoxHeight = 132;
constexpr qreal kIconBoxRadius = 12;
const QColor kIconBoxColor(0x4C, 0x4C, 0x4C);
constexpr int kGlyphSize = 36;

OverlayHost* hostOrReport(const char* what)
{
    OverlayHost* host = OverlayHost::current();
    if (!host) {
        framework::reportError(QStringLiteral("No window to show %1 on").arg(QLatin1String(what)));
    }
    return host;
}

QFont textToastFont() { return uiFont(kTextSize); }

} // namespace

int toastTextCenterSeconds(const QString& text)
{
    // ceiling(L / 15 + 1) in integers: exact for every length.
    const qsizetype length = text.size();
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

void showSnackBar(const QString& text)
{
    CustomAlertOptions options;
    options.button1Color = QColor(0x9D, 0x6F, 0xFF);
    showCustomAlertDialog(framework::translate(QStringLiteral("close")), text, std::move(options));
}

TextToastView::TextToastView(QString text, QWidget* parent)
    : QWidget(parent)
    , m_text(std::move(text))
{
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

QStringList TextToastView::linesFor(int textWidth) const
{
    QString prepared = m_text;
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
        line.setLineWidth(std::max(1, textWidth));
        QString part = prepared.mid(line.textStart(), line.textLength());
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
    int width = natural + 2 * kTextSidePadding + 1;
    width = std::min(width, maximumWidth());
    return {width, heightForWidth(width)};
}

int TextToastView::heightForWidth(int width) const
{
    const QFontMetrics metrics(textToastFont());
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
    const QRectF disc(s * 0.08, s * 0.08, s * 0.84, s * 0.84);
    QPen pen(Qt::white, s * 0.08, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(disc);
    if (m_glyph == ToastGlyph::Error) {
        painter.drawLine(QPointF(s * 0.5, s * 0.28), QPointF(s * 0.5, s * 0.56));
        painter.setBrush(Qt::white);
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
