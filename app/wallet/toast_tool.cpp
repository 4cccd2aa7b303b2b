/*
 * Measures, queues and paints the wallet's toast. A request goes to the current overlay host with
 * a builder that makes the view, and the view then takes its size from the text. The measuring
 * functions serve both the widget's size and its painting, so a change to the padding or font
 * moves the box and the text together.
 */
#include "app/wallet/toast_tool.h"

#include "app/ui_kit/overlay_host.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

namespace app {

namespace {

// One font for measuring and painting; setting a different one in either place would make the box
// misfit its text.
QFont walletToastFont() {
    QFont font;
    font.setPixelSize(ToastTool::kFontSize);
    return font;
}

constexpr int kWalletToastFlags = Qt::TextWordWrap | Qt::AlignCenter;

} // namespace

QSize ToastTool::textSize(const QString& text) {
    // Laid out as it is drawn: wrapped at 200, the lines after the third left out.
    QTextLayout layout(text, walletToastFont());
    QTextOption option(Qt::AlignCenter);
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    qreal width = 0;
    qreal height = 0;
    // Stops at the third line or when the text runs out, so longer text adds no height.
    for (int lines = 0; lines < kMaxLines; ++lines) {
        QTextLine line = layout.createLine();
        if (!line.isValid()) {
            break;
        }
        line.setLineWidth(kTextWidth);
        width = std::max(width, line.naturalTextWidth());
        height += line.height();
    }
    layout.endLayout();
    // Rounded up, as 120.3 cut to 120 would lose the edge of the last glyph.
    return {static_cast<int>(std::ceil(width)), static_cast<int>(std::ceil(height))};
}

QSize ToastTool::boxSize(const QString& text) {
    const QSize inner = textSize(text);
    // Text of 60 x 12 gives 88 x 30, because 12 + 14 = 26 is below the minimum.
    return {inner.width() + 28, std::max(kMinHeight, inner.height() + 14)};
}

void ToastTool::showToast(const QString& text, int keyboardInset) {
    OverlayHost* host = OverlayHost::currentFor("the wallet's toast");
    if (!host) {
        // Without a host the notice is dropped silently.
        return;
    }
    ToastRequest request;
    request.text = text;
    request.seconds = kSeconds;
    request.alignment = keyboardInset >= kKeyboardInset ? Qt::AlignCenter : (Qt::AlignHCenter | Qt::AlignBottom);
    request.builder = [](const QString& shown, QWidget* parent) { return new WalletToastView(shown, parent); };
    host->showToast(std::move(request));
}

WalletToastView::WalletToastView(QString text, QWidget* parent)
    : QWidget(parent)
    , m_text(std::move(text)) {
    setObjectName(QStringLiteral("walletToast"));
    setAttribute(Qt::WA_TranslucentBackground);
    setFixedSize(sizeHint());
}

QSize WalletToastView::sizeHint() const {
    // The margin counts on both sides: a box of 88 x 30 makes a widget of 188 x 130.
    return ToastTool::boxSize(m_text) + QSize(2 * ToastTool::kMargin, 2 * ToastTool::kMargin);
}

QRect WalletToastView::boxRect() const {
    return QRect(QPoint(ToastTool::kMargin, ToastTool::kMargin), ToastTool::boxSize(m_text));
}

void WalletToastView::paintEvent(QPaintEvent* /*event*/) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRect box = boxRect();
    QPainterPath path;
    path.addRoundedRect(QRectF(box), 6, 6);
    painter.fillPath(path, QColor(0, 0, 0, 204));
    painter.setPen(Qt::white);
    painter.setFont(walletToastFont());
    const QSize inner = ToastTool::textSize(m_text);
    const QRect textRect(box.center().x() - inner.width() / 2, box.center().y() - inner.height() / 2, inner.width(),
                         inner.height());
    painter.setClipRect(textRect);
    painter.drawText(textRect, kWalletToastFlags, m_text);
}

} // namespace app
