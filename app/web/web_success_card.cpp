/*
 * Builds a small dark card with a drawn check mark above a line of text. The outer widget paints
 * only the box; its layout places the mark and the label over it.
 */
#include "app/web/web_success_card.h"

#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>
#include <QWidget>

namespace app {

namespace {

class CheckMark final : public QWidget {
public:
    explicit CheckMark(QWidget* parent)
        : QWidget(parent) {
        setFixedSize(40, 40);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // With half the pen's width of 2 on each side, the stroke covers 5 to 35 across and 9 to
        // 32 down, so it stays inside the 40 by 40 widget.
        painter.setPen(QPen(Qt::white, 4, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        QPainterPath path;
        path.moveTo(7, 21);
        path.lineTo(16, 30);
        path.lineTo(33, 11);
        painter.drawPath(path);
    }
};

class SuccessCard final : public QWidget {
public:
    explicit SuccessCard(const QString& text) {
        setObjectName(QStringLiteral("webSuccessCard"));
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(24, 20, 24, 20);
        layout->setSpacing(12);
        layout->addWidget(new CheckMark(this), 0, Qt::AlignHCenter);
        auto* label = new QLabel(text, this);
        label->setObjectName(QStringLiteral("webSuccessText"));
        // Plain text keeps the label from reading markup in the given text as formatting.
        label->setTextFormat(Qt::PlainText);
        label->setStyleSheet(QStringLiteral("color: white; font-size: 14px;"));
        layout->addWidget(label, 0, Qt::AlignHCenter);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        // An alpha of 0xCC is 204 of 255, so the box is 80 percent opaque.
        painter.setBrush(QColor(0, 0, 0, 0xCC));
        painter.drawRoundedRect(rect(), 8, 8);
    }
};

} // namespace

QWidget* makeSuccessCard(const QString& text) {
    // The card has no parent yet; whoever receives it must place it or delete it.
    return new SuccessCard(text);
}

} // namespace app
