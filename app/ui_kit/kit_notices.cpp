/*
 * Shows three notice cards as overlays: a receipt disclaimer, a contact-limit notice and a prompt
 * to set a password. Each show function asks OverlayHost for a host, returns 0 when there is none,
 * and otherwise builds the card and hands it to showOverlay(). A card looks up its texts and lays
 * them out once, in its constructor, and paints its own white rounded background. Its buttons go
 * through closeTopThen(), which dismisses whichever overlay is on top, so the card has to be the
 * top one when its button is clicked.
 */
#include "app/ui_kit/kit_notices.h"

#include "app/ui_kit/common_button.h"
#include "app/ui_kit/layout_utils.h"
#include "app/ui_kit/throttle_button.h"
#include "app/ui_kit/ui_callback.h"
#include "app/ui_kit/ui_text.h"
#include "framework/task.h"

#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace app {

namespace {

// The corners outside the path stay unpainted, so what lies behind the card shows there. Must be
// called from the widget's own paintEvent(), as it opens a painter on it.
void paintWhite(QWidget* widget, qreal radius)
{
    QPainter painter(widget);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(QRectF(widget->rect()), radius, radius);
    painter.fillPath(path, Qt::white);
}

// A separator 1 pixel high; its width comes from the layout it is added to, and the parent owns
// it.
QWidget* rule(QWidget* parent, const QColor& color)
{
    auto* line = new QWidget(parent);
    line->setFixedHeight(1);
    fillBackground(line, color);
    return line;
}

// Closes the top-most overlay, then runs the action.
void closeTopThen(const std::function<void()>& action)
{
    // Dismissing comes first: if the action opens another overlay, that one would be on top and
    // would be closed in place of the card. Without a host the action still runs.
    if (OverlayHost* host = OverlayHost::current()) {
        host->dismiss();
    }
    // An empty action means that the button only closes the card.
    if (action) {
        runUiCallback(action);
    }
}

} // namespace

// ---------------------------------------------------------------------------------------------------------------
// Receipt disclaimer

ReceiptDisclaimer::ReceiptDisclaimer(std::function<void()> onConfirm, int windowWidth, QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("receiptDisclaimer"));
    // Leaves 66 of the window's width free but never goes below 200: a window of 390 gives 324,
    // while one of 250 gives 200 and not 184. The height is fixed, so long translations scroll.
    setFixedSize(std::max(200, windowWidth - 66), 280);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 15, 0, 15);
    outer->setSpacing(0);

    auto* scroll = new QScrollArea(this);
    scroll->setObjectName(QStringLiteral("scroll"));
    scroll->setFrameShape(QFrame::NoFrame);
    // The content takes the viewport's width, which makes the word-wrapped labels break their
    // lines; with the horizontal bar off, wider content could not be reached.
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // The card's white shows through the scrolled part.
    QPalette white = scroll->palette();
    white.setColor(QPalette::Window, Qt::white);
    white.setColor(QPalette::Base, Qt::white);
    scroll->setPalette(white);
    // The viewport is the widget actually seen behind the content, so it gets the white palette as
    // well as the scroll area.
    scroll->viewport()->setPalette(white);
    auto* content = new QWidget(scroll);
    content->setAutoFillBackground(false);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(15, 0, 15, 0);
    column->setSpacing(0);

    auto* title = makePlainLabel(keyText("receipt_confirmation_title"), uiFont(9, 700), Qt::black,
                                 Qt::AlignCenter, content);
    title->setObjectName(QStringLiteral("title"));
    title->setMinimumHeight(23);
    title->setWordWrap(true);
    column->addWidget(title);
    const QColor lineColor = QColor::fromRgbF(0, 0, 0, 0.06);
    column->addSpacing(10);
    column->addWidget(rule(content, lineColor));
    column->addSpacing(15);
    QColor secondary(0x35, 0x35, 0x35);
    secondary.setAlphaF(0.7);
    // Headings and texts are paired by index, and the loop below counts to 3: a new section needs
    // an entry in both arrays and a higher limit.
    const char* headings[] = {"receipt_confirmation_title_1", "receipt_confirmation_title_2",
                              "receipt_confirmation_title_3"};
    const char* texts[] = {"receipt_confirmation_title_1_content", "receipt_confirmation_title_2_content",
                           "receipt_confirmation_title_3_content"};
    for (int i = 0; i < 3; ++i) {
        // The number is added here and is not part of the translation: i = 0 gives "1、" before the
        // heading, and its body is named "section1".
        auto* heading = makePlainLabel(QString::number(i + 1) + QStringLiteral("、") + keyText(headings[i]),
                                       uiFont(7, 700), Qt::black, Qt::AlignLeft | Qt::AlignVCenter, content);
        heading->setWordWrap(true);
        column->addWidget(heading);
        column->addSpacing(5);
        auto* text =
            makePlainLabel(keyText(texts[i]), uiFont(8), secondary, Qt::AlignLeft | Qt::AlignTop, content);
        text->setObjectName(QStringLiteral("section%1").arg(i + 1));
        text->setWordWrap(true);
        column->addWidget(text);
        column->addSpacing(10);
    }
    column->addSpacing(10);
    column->addWidget(rule(content, lineColor));
    column->addSpacing(10);

    MyButtonOptions style;
    style.width = kFillWidth;
    style.height = 26.67;
    style.textStyle = uiFont(9, 700);
    style.textColor = Qt::white;
    // The button sits at the end of the scrolled column, not below it. The card shows 250 pixels
    // of content (280 less 15 above and below), so with longer text the user reaches the button by
    // scrolling down.
    m_confirm = new MyButton([onConfirm = std::move(onConfirm)] { closeTopThen(onConfirm); },
                             keyText("receipt_confirmation_button"), style, content);
    m_confirm->setObjectName(QStringLiteral("receipt_confirmation_button"));
    column->addWidget(m_confirm);
    column->addStretch();
    // Set only after the column is filled, since the scroll area expects the content to have its
    // layout by then. It also takes ownership of the content.
    scroll->setWidget(content);
    outer->addWidget(scroll);
}

void ReceiptDisclaimer::paintEvent(QPaintEvent* /*event*/)
{
    paintWhite(this, 15);
}

OverlayHost::Id showReceiptDisclaimerReminder(std::function<void()> onConfirm)
{
    OverlayHost* host = OverlayHost::currentFor("the receipt disclaimer");
    // Without a host nothing is shown and onConfirm is dropped, not called; the caller can tell by
    // the 0.
    if (!host) {
        return 0;
    }
    // 390 stands in for the width when the host has no window, which gives a card 324 wide.
    const int width = host->window() ? host->window()->width() : 390;
    OverlayOptions options;
    // A click beside the card must not close it, because that would skip onConfirm.
    options.clickMaskDismiss = false;
    return host->showOverlay(new ReceiptDisclaimer(std::move(onConfirm), width), options);
}

// ---------------------------------------------------------------------------------------------------------------
// Contact limit

MaxNineFriendsNotice::MaxNineFriendsNotice(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("maxNineFriends"));
    setFixedSize(320, 160);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addSpacing(40);
    auto* tip = makePlainLabel(keyText("max_selected_contacts_tip"), uiFont(17), QColor(0x35, 0x35, 0x35),
                               Qt::AlignCenter, this);
    tip->setObjectName(QStringLiteral("tip"));
    tip->setWordWrap(true);
    column->addWidget(tip);
    column->addSpacing(40);
    column->addWidget(rule(this, QColor::fromRgba(0x18000000)));
    column->addSpacing(15);
    // Made without a parent, as it is handed to the ThrottleButton as its content.
    auto* sure = makePlainLabel(keyText("sure"), uiFont(17), QColor(0x67, 0x15, 0xFF), Qt::AlignCenter);
    // The notice has no action of its own, so the empty one passed here just closes it.
    m_sure = new ThrottleButton([] { closeTopThen({}); }, sure, this);
    m_sure->setObjectName(QStringLiteral("sure"));
    column->addWidget(m_sure);
    column->addStretch();
}

void MaxNineFriendsNotice::paintEvent(QPaintEvent* /*event*/)
{
    paintWhite(this, 10);
}

OverlayHost::Id showMaxNineFriendsDialog()
{
    OverlayHost* host = OverlayHost::currentFor("the contact-limit notice");
    if (!host) {
        return 0;
    }
    // Shown with the default options, unlike the other two cards, which turn off closing by a
    // click on the mask.
    return host->showOverlay(new MaxNineFriendsNotice());
}

// ---------------------------------------------------------------------------------------------------------------
// Payment-password prompt

CheckPasswordSetting::CheckPasswordSetting(std::function<void()> goSetting, QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("checkPasswordSetting"));
    setFixedSize(400, 265);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(10, 0, 10, 0);
    column->setSpacing(0);
    // Together with the stretch at the end, this centres the block vertically in the fixed height
    // of 265.
    column->addStretch();
    auto* title = makePlainLabel(keyText("set_password"), uiFont(9, 700), Qt::black, Qt::AlignCenter, this);
    title->setObjectName(QStringLiteral("title"));
    column->addWidget(title);
    column->addSpacing(12);
    auto* text =
        makePlainLabel(keyText("ensure_safety_text"), uiFont(15, 500), Qt::black, Qt::AlignCenter, this);
    text->setObjectName(QStringLiteral("text"));
    text->setWordWrap(true);
    text->setContentsMargins(15, 0, 15, 0);
    column->addWidget(text);
    column->addSpacing(12 + 20);

    MyButtonOptions style;
    style.width = kFillWidth;
    style.height = 29.33;
    // The lambda keeps its own copy of the action, so it outlives this constructor. The prompt is
    // dismissed before goSetting runs.
    m_goSetting = new MyButton([goSetting = std::move(goSetting)] { closeTopThen(goSetting); },
                               keyText("go_setting"), style, this);
    m_goSetting->setObjectName(QStringLiteral("go_setting"));
    column->addWidget(m_goSetting);
    column->addSpacing(10);
    MyButtonOptions okStyle = style;
    okStyle.enabled = false;
    m_ok = new MyButton([] { closeTopThen({}); }, keyText("ok"), okStyle, this);
    m_ok->setObjectName(QStringLiteral("ok"));
    column->addWidget(m_ok);
    column->addStretch();
}

void CheckPasswordSetting::paintEvent(QPaintEvent* /*event*/)
{
    paintWhite(this, 20);
}

OverlayHost::Id showCheckPasswordSetting(std::function<void()> goSetting)
{
    OverlayHost* host = OverlayHost::currentFor("the payment-password prompt");
    // As with the disclaimer, no host means that nothing is shown, goSetting is not run and 0 is
    // returned.
    if (!host) {
        return 0;
    }
    OverlayOptions options;
    options.clickMaskDismiss = false;
    return host->showOverlay(new CheckPasswordSetting(std::move(goSetting)), options);
}

} // namespace app
