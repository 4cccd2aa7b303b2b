/*
 * Builds a confirmation box of label and value rows over a single button, and shows it as an
 * overlay. The content struct is moved from the opening function into the box, whose constructor
 * turns it into widgets once. A caller may just open the box and keep the overlay id, or await a
 * coroutine that opens it the same way and finishes when that overlay has closed. The await
 * carries no result, so a confirmation is reported through the content's onConfirm callback.
 */
#include "app/top_up/information_confirm_dialog.h"

#include "app/ui_kit/alert_dialogs.h"
#include "app/ui_kit/common_button.h"
#include "app/ui_kit/ui_text.h"
#include "framework/translations.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace app {

namespace {
constexpr QRgb kConfirmPanel = 0xFFF3F4F8;
constexpr QRgb kConfirmText = 0xFF1A1A1A;
constexpr QRgb kConfirmValue = 0xFF555555;
constexpr QRgb kConfirmDivider = 0xFFE3E3EA;
constexpr int kConfirmWidth = 360;

QString confirmText(const char* key)
{
    return framework::translate(QString::fromLatin1(key));
}

// The white card of the rows.
class ConfirmCard final : public QWidget {
public:
    using QWidget::QWidget;

protected:
    // Fills only the rounded shape, so the corners outside the path keep what lies behind the
    // card.
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), 10, 10);
        painter.fillPath(path, Qt::white);
    }
};
} // namespace

InformationConfirmBox::InformationConfirmBox(InformationConfirmContent content, QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("InformationConfirmBox"));
    setFixedWidth(kConfirmWidth);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 18, 16, 16);
    column->setSpacing(14);

    auto* title = makePlainLabel(confirmText("confirmation_information"), uiFont(17, 700), QColor(kConfirmText),
                                 Qt::AlignCenter, this);
    title->setObjectName(QStringLiteral("confirmTitle"));
    column->addWidget(title);

    // The type and amount rows come first, and the caller's items follow in their given order.
    // With two items the card shows four rows.
    m_rows.append({confirmText("type"), content.typeText});
    m_rows.append({confirmText("amount"), content.amountText});
    m_rows.append(content.items);

    auto* card = new ConfirmCard(this);
    auto* rows = new QVBoxLayout(card);
    rows->setContentsMargins(14, 12, 14, 12);
    rows->setSpacing(12);
    for (const InformationConfirmItemModel& item : m_rows) {
        auto* line = new QHBoxLayout;
        auto* label = makePlainLabel(item.label, uiFont(14, 700), QColor(kConfirmText),
                                     Qt::AlignLeft | Qt::AlignVCenter, card);
        label->setObjectName(QStringLiteral("confirmLabel"));
        auto* value = makePlainLabel(item.value, uiFont(14), QColor(kConfirmValue), Qt::AlignRight | Qt::AlignVCenter,
                                     card);
        value->setObjectName(QStringLiteral("confirmValue"));
        line->addWidget(label);
        line->addStretch(1);
        line->addWidget(value);
        rows->addLayout(line);
    }
    column->addWidget(card);

    auto* divider = new QFrame(this);
    divider->setFixedHeight(1);
    // The mask drops the alpha byte and the padding keeps six hex digits, so 0xFFE3E3EA becomes
    // "#e3e3ea". Without the mask, eight digits would come out.
    divider->setStyleSheet(QStringLiteral("background: #%1;").arg(kConfirmDivider & 0xFFFFFF, 6, 16, QLatin1Char('0')));
    column->addWidget(divider);

    MyButtonOptions look;
    // 32 is the column's left and right margin of 16 each, which leaves a button of 360 - 32 =
    // 328. Change the margins and this together.
    look.width = kConfirmWidth - 32;
    look.height = 48;
    m_button = new MyButton(std::move(content.onConfirm), content.buttonText, look, this);
    m_button->setObjectName(QStringLiteral("confirmButton"));
    column->addWidget(m_button);
}

void InformationConfirmBox::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(rect()), 14, 14);
    painter.fillPath(path, QColor(kConfirmPanel));
}

// Returns 0 when there is no current overlay host; the content is then dropped and its callback is
// not handed to a button.
OverlayHost::Id openInformationConfirmDialog(InformationConfirmContent content)
{
    OverlayHost* host = OverlayHost::currentFor("the confirmation box");
    if (!host) {
        return 0;
    }
    OverlayOptions options;
    options.clickMaskDismiss = true;
    return host->showOverlay(new InformationConfirmBox(std::move(content)), options);
}

QCoro::Task<> showInformationConfirmDialog(InformationConfirmContent content)
{
    const OverlayHost::Id id = openInformationConfirmDialog(std::move(content));
    // Id 0 means no box was opened, so there is no closing to wait for and the coroutine finishes
    // at once.
    if (id != 0) {
        co_await overlayClosed(id);
    }
}

} // namespace app
