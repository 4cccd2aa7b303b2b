#include "app/wallet/toast_tool.h"

#include "app/ui_kit/overlay_host.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>

namespace app {

namespace {

QFont walletToastFont() {
    QFont font;
    font.setPixelSize(ToastTool::kFontSize);
    return font;
}

constexpr int kWalletToastFlags = Qt::TextWordWrap | Qt::AlignCenter;

} // namespace

QSize ToastTool::textSize(const QString& text) {
    const QFontMetrics metrics(walletToastFont());
    const QRect bounds = metrics.boundingRect(QRect(0, 0, kTextWidth, 100000), kWalletToastFlags, text);
    const int lines = std::max(1, (bounds.height() + metrics.lineSpacing() - 1) / metrics.lineSpacing());
    const int height = std::min(lines, kMaxLines) * metrics.lineSpacing();
    return {std::min(bounds.width(), kTextWidth), std::min(bounds.height(), height)};
}

QSize ToastTool::boxSize(const QString& text) {
    const QSize inner = textSize(text);
    return {inner.width() + 28, std::max(kMinHeight, inner.height() + 14)};
}

void ToastTool::showToast(const QString& text, int keyboardInset) {
    OverlayHost* host = OverlayHost::currentFor("the wallet's toast");
    if (!host) {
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
