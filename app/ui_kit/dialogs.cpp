/*
 * Builds the kit's alert, service-stopped notice, confirm box and confirm pop-up, each a widget
 * that paints its own white rounded background. Every show function follows one path: find the
 * current OverlayHost, return 0 if there is none, build the box, hand it to the host and keep the
 * id it returns. Only then can the box get its closing callback, since that callback dismisses by
 * id. The boxes differ in what a button does: some run the caller's callback instead of closing,
 * others do both in a fixed order.
 */
#include "app/ui_kit/dialogs.h"

#include "app/ui_kit/common_button.h"
#include "app/ui_kit/dialog_colors.h"
#include "app/ui_kit/layout_utils.h"
#include "app/ui_kit/throttle_button.h"
#include "app/ui_kit/ui_assets.h"
#include "app/ui_kit/ui_callback.h"
#include "app/ui_kit/ui_constants.h"
#include "app/ui_kit/ui_text.h"
#include "framework/task.h"
#include "framework/translations.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

namespace app {

namespace {

const QColor kLine = QColor::fromRgbF(0, 0, 0, 0.12);
// Passed as the duration of the alert's buttons; the notice and the confirm box pass
// kThrottleInterval instead.
constexpr std::chrono::milliseconds kNoThrottle{0};

// Fills the widget's whole rectangle with white, rounding all four corners or, with bottomRounded
// false, only the upper two. It creates its own painter, so it has to be called from the widget's
// paintEvent.
void paintBox(QWidget* widget, qreal radius, bool bottomRounded = true)
{
    QPainter painter(widget);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    // The rectangle added below overlaps the rounded one. Winding fill joins the two, whereas the
    // default odd-even rule would leave the overlap unpainted.
    path.setFillRule(Qt::WindingFill);
    const QRectF area = widget->rect();
    path.addRoundedRect(area, radius, radius);
    if (!bottomRounded) {
        // Covers the lower half with square corners: on the notice, 493 high, it starts at 246.5
        // and fills out both bottom corners.
        path.addRect(area.adjusted(0, area.height() / 2, 0, 0));
    }
    painter.fillPath(path, Qt::white);
}

// A width or height of 0 leaves that dimension to the layout: (0, 1) gives a horizontal rule as
// wide as its column, (1, 56) an upright one between two buttons.
QWidget* dividerLine(QWidget* parent, const QColor& color, int width, int height)
{
    auto* widget = new QWidget(parent);
    fillBackground(widget, color);
    if (width > 0) {
        widget->setFixedWidth(width);
    }
    if (height > 0) {
        widget->setFixedHeight(height);
    }
    return widget;
}

// A text button filling its share of a row.
ThrottleButton* rowButton(const QString& text, const QFont& font, const QColor& color, ThrottleButton::Callback onTap,
                          std::chrono::milliseconds duration, HitBehavior behavior, QWidget* parent)
{
    auto* label = makePlainLabel(text, font, color, Qt::AlignCenter);
    auto* button = new ThrottleButton(std::move(onTap), label, parent, duration, behavior);
    // Expanding both ways lets the row's equal stretch factors divide the width, and lets a lone
    // button take all of it.
    button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    return button;
}

} // namespace

// ---------------------------------------------------------------------------------------------------------------
// Alert dialog

CustomAlertBox::CustomAlertBox(QString button1Text, QString content, CustomAlertOptions options, QWidget* parent)
    : QWidget(parent)
    , m_options(std::move(options))
{
    setObjectName(QStringLiteral("customAlertBox"));
    // Only the width is fixed; the height follows from the wrapped title and content.
    setFixedWidth(300);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 36, 0, 0);
    column->setSpacing(0);
    if (m_options.title) {
        auto* title = makePlainLabel(*m_options.title, uiFont(20, 700), Qt::black, Qt::AlignCenter, this);
        title->setObjectName(QStringLiteral("title"));
        title->setWordWrap(true);
        title->setContentsMargins(28, 0, 28, 0);
        column->addWidget(title);
        column->addSpacing(16);
    } else {
        // Keeps the text off the top edge when there is no title: 36 of margin plus 10 puts it at
        // 46.
        column->addSpacing(10);
    }
    auto* text = makePlainLabel(content, uiFont(16), Qt::black, Qt::AlignCenter, this);
    text->setObjectName(QStringLiteral("content"));
    text->setWordWrap(true);
    text->setContentsMargins(28, 0, 28, 0);
    column->addWidget(text);
    column->addSpacing(20);
    column->addWidget(dividerLine(this, kLine, 0, 1));

    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    const QFont buttonFont = uiFont(17, 500);
    // The lambda refers to m_options in this box and looks the callback up at the press. The
    // options were moved into the member before this body runs, so the constructor reads the
    // member throughout.
    m_button1 = rowButton(button1Text, buttonFont, m_options.button1Color,
                          [this] { press(m_options.button1OnPressed); }, kNoThrottle, HitBehavior::Opaque, this);
    m_button1->setObjectName(QStringLiteral("button1"));
    m_button1->setFixedHeight(56);
    row->addWidget(m_button1, 1);
    // Without a second text there is no second button, whatever colour or callback came with it.
    if (m_options.button2Text) {
        // The divider is as high as the buttons and takes 1 of the 300 pixels, leaving 299 for the
        // two to share.
        row->addWidget(dividerLine(this, kLine, 1, 56));
        m_button2 = rowButton(*m_options.button2Text, buttonFont, m_options.button2Color,
                              [this] { press(m_options.button2OnPressed); }, kNoThrottle, HitBehavior::Opaque, this);
        m_button2->setObjectName(QStringLiteral("button2"));
        m_button2->setFixedHeight(56);
        row->addWidget(m_button2, 1);
    }
    column->addLayout(row);
}

// A button's own callback replaces closing: the box stays up unless that callback dismisses it.
// With no callback the button just closes the box, through m_back if showCustomAlertDialog has set
// it, otherwise through the current host.
void CustomAlertBox::press(const VoidCallback& callback)
{
    if (callback) {
        runUiCallback(callback);
        return;
    }
    if (m_back) {
        runUiCallback(m_back);
    } else if (auto* host = OverlayHost::current()) {
        host->backFromDialog();
    }
}

void CustomAlertBox::paintEvent(QPaintEvent* /*event*/) { paintBox(this, 12); }

// Without a host nothing is built, the options and their callbacks are dropped, and the result is
// 0. Otherwise the caller gets the id with which a button callback can dismiss the alert.
OverlayHost::Id showCustomAlertDialog(const QString& button1Text, const QString& content, CustomAlertOptions options)
{
    OverlayHost* host = OverlayHost::currentFor("an alert");
    if (!host) {
        return 0;
    }
    auto* box = new CustomAlertBox(button1Text, content, std::move(options));
    const OverlayHost::Id id = host->showDialog(box, false);
    // The box's callback can outlast the host, so it holds a guarded pointer and does nothing once
    // the host is gone. The id is known only after showDialog, which is why this is not a
    // constructor argument.
    QPointer<OverlayHost> guard(host);
    box->setBack([guard, id] {
        if (guard) {
            guard->dismissId(id);
        }
    });
    return id;
}

// ---------------------------------------------------------------------------------------------------------------
// Service-stopped notice

StopServiceNotice::StopServiceNotice(VoidCallback onKnown, const QString& timeWindow, QWidget* parent)
    : QWidget(parent)
    , m_onKnown(std::move(onKnown))
{
    setObjectName(QStringLiteral("stopServiceNotice"));
    // The size is fixed: the picture takes 284 of the 493 in height and leaves 209 for the texts
    // and the button.
    setFixedSize(373, 493);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    auto* picture = new QLabel(this);
    picture->setObjectName(QStringLiteral("picture"));
    // Sized first, because the pixmap is requested at picture->size().
    picture->setFixedSize(373, 284);
    picture->setPixmap(uiAssetPixmap(QStringLiteral("br_stop_service"), picture->size()));
    column->addWidget(picture);

    auto* panel = new QWidget(this);
    auto* panelColumn = new QVBoxLayout(panel);
    panelColumn->setContentsMargins(0, 0, 0, 0);
    panelColumn->setSpacing(0);
    auto* title = makePlainLabel(keyText("server_stop"), uiFont(21), QColor(0x31, 0x2B, 0x3E), Qt::AlignCenter, panel);
    title->setObjectName(QStringLiteral("title"));
    panelColumn->addWidget(title);
    panelColumn->addSpacing(16);

    auto* body = new QVBoxLayout;
    body->setContentsMargins(23, 0, 23, 0);
    body->setSpacing(16);
    // The time window appears twice: substituted for the "time" parameter of this sentence, and
    // highlighted in a row of its own below.
    auto* unavailable =
        makePlainLabel(framework::translateParams(QStringLiteral("server_not_available"),
                                                  {{QStringLiteral("time"), timeWindow}}),
                       uiFont(16), kDialogGreyText, Qt::AlignLeft | Qt::AlignVCenter, panel);
    body->addWidget(unavailable);
    auto* timeRow = new QHBoxLayout;
    timeRow->setSpacing(0);
    timeRow->addWidget(makePlainLabel(keyText("server_maintenance_time") + QStringLiteral("："), uiFont(16),
                                      kDialogGreyText, Qt::AlignLeft | Qt::AlignVCenter, panel));
    auto* window = makePlainLabel(timeWindow, uiFont(16), kDialogPurpleText, Qt::AlignLeft | Qt::AlignVCenter, panel);
    window->setObjectName(QStringLiteral("timeWindow"));
    // A long window wraps inside the notice instead of running past its edge.
    window->setWordWrap(true);
    window->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    // The stretch gives this label all the width the caption leaves, which is the width it wraps
    // to.
    timeRow->addWidget(window, 1);
    body->addLayout(timeRow);
    panelColumn->addLayout(body);
    panelColumn->addSpacing(24);

    auto* knownLabel = makePlainLabel(keyText("known"), uiFont(10), kDialogPurpleText, Qt::AlignCenter);
    knownLabel->setAutoFillBackground(false);
    knownLabel->setFixedSize(161, 32);
    // These hex values repeat kDialogPaleTint and kDialogPurpleText, so a change to the shared
    // colours has to be made here too.
    knownLabel->setStyleSheet(QStringLiteral("background-color: #F7F4FD; color: #9D6FFF; border-radius: 5px;"));
    m_known = new ThrottleButton(
        [this] {
            // The notice may be gone once onKnown returns: close through a copy.
            const VoidCallback close = m_close;
            // The caller's callback runs before the close, the reverse of
            // CommonConfirmBox::closeThen. m_close is read at the press, since setClose is called
            // only after construction.
            runUiCallback(m_onKnown);
            runUiCallback(close);
        },
        knownLabel, panel, kThrottleInterval, HitBehavior::Translucent);
    m_known->setObjectName(QStringLiteral("known"));
    panelColumn->addWidget(m_known, 0, Qt::AlignHCenter);
    panelColumn->addSpacing(24);
    column->addWidget(panel);
    column->addStretch();
}

// The lower corners are square here, unlike those of the other boxes.
void StopServiceNotice::paintEvent(QPaintEvent* /*event*/) { paintBox(this, 14.67, false); }

OverlayHost::Id showStopServiceAlertDialog(VoidCallback onKnown, const QString& timeWindow)
{
    OverlayHost* host = OverlayHost::currentFor("the service-stopped notice");
    if (!host) {
        return 0;
    }
    auto* notice = new StopServiceNotice(std::move(onKnown), timeWindow);
    OverlayOptions options;
    // A click on the mask must not dismiss the notice, so the user answers it with its button,
    // which also runs onKnown.
    options.clickMaskDismiss = false;
    const OverlayHost::Id id = host->showOverlay(notice, options);
    QPointer<OverlayHost> guard(host);
    notice->setClose([guard, id] {
        if (guard) {
            guard->dismissId(id);
        }
    });
    return id;
}

// ---------------------------------------------------------------------------------------------------------------
// Newer-layout confirm box

CommonConfirmBox::CommonConfirmBox(const QString& content, CommonDialogOptions options, QWidget* parent)
    : QWidget(parent)
    , m_options(std::move(options))
{
    setObjectName(QStringLiteral("commonConfirmBox"));
    // With the size fixed, the divider's 1 and the button row's 56 leave 134 of the 191 for the
    // text, which is centred in that space.
    setFixedSize(319, 191);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(20, 0, 20, 0);
    column->setSpacing(0);
    auto* text = makePlainLabel(content, uiFont(16, 500), Qt::black, Qt::AlignCenter, this);
    text->setObjectName(QStringLiteral("content"));
    text->setWordWrap(true);
    column->addWidget(text, 1);
    column->addWidget(dividerLine(this, kDialogPaleTint, 0, 1));
    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    const QFont font = uiFont(16, 500);
    // Without the cancel button, the confirm button gets the full 279 between the side margins,
    // and onCancel is not used.
    if (m_options.isShowCancelBtn) {
        m_cancel = rowButton(m_options.cancel.value_or(keyText("cancel")), font, kDialogGreyText,
                             [this] { closeThen(m_options.onCancel); }, kThrottleInterval, HitBehavior::Opaque, this);
        m_cancel->setObjectName(QStringLiteral("cancel"));
        row->addWidget(m_cancel, 1);
    }
    // The default label is looked up only as a fallback; a text given in conform replaces it.
    m_confirm = rowButton(m_options.conform.value_or(keyText("add_group_sure")), font, kDialogPurpleText,
                          [this] { closeThen(m_options.onSure); }, kThrottleInterval, HitBehavior::Opaque, this);
    m_confirm->setObjectName(QStringLiteral("confirm"));
    row->addWidget(m_confirm, 1);
    auto* rowHolder = new QWidget(this);
    rowHolder->setFixedHeight(56);
    rowHolder->setLayout(row);
    column->addWidget(rowHolder);
}

// Both buttons close the box, whether or not the caller acts on the choice. Closing comes first,
// so a dialog opened by the callback appears after this one has been dismissed. The argument
// refers into m_options, which goes away with the box, hence the copy.
void CommonConfirmBox::closeThen(const VoidCallback& callback)
{
    // Copies first: closing deletes this box on a later turn, the callback runs after the close.
    const VoidCallback close = m_close;
    const VoidCallback after = callback;
    runUiCallback(close);
    runUiCallback(after);
}

void CommonConfirmBox::paintEvent(QPaintEvent* /*event*/) { paintBox(this, 24); }

OverlayHost::Id ZavezozorCommonDialog::show(const QString& content, CommonDialogOptions options)
{
    OverlayHost* host = OverlayHost::currentFor("a confirm box");
    if (!host) {
        return 0;
    }
    auto* box = new CommonConfirmBox(content, std::move(options));
    // Shown with the host's default overlay options, unlike the service-stopped notice, which
    // turns mask dismissal off.
    const OverlayHost::Id id = host->showOverlay(box);
    QPointer<OverlayHost> guard(host);
    // Set before control returns to the event loop, so no press can find the box without its
    // closing callback.
    box->setClose([guard, id] {
        if (guard) {
            guard->dismissId(id);
        }
    });
    return id;
}

// ---------------------------------------------------------------------------------------------------------------
// Confirm pop-up

MyPopUpBox::MyPopUpBox(const QString& okText, const QString& cancelText, const QString& title, const QString& content,
                       VoidCallback onOk, const MyPopUpOptions& options, int windowWidth, QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("myPopUpBox"));
    const int margin = qRound(adaptWidth(45, windowWidth));
    // At most 300 wide, less in a narrow window: if the margin comes to 45, a window of 390 gives
    // 300 and one of 360 gives 270. The lower bound of 1 keeps the width positive when the margins
    // use up the whole window.
    setFixedWidth(std::max(1, std::min(300, windowWidth - 2 * margin)));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(15, 15, 15, 15);
    column->setSpacing(0);
    // An empty title gets no label at all, so it leaves no blank line above the content.
    m_hasTitle = !title.isEmpty();
    if (m_hasTitle) {
        auto* titleLabel = makePlainLabel(title, uiFont(16, 600), Qt::black, Qt::AlignCenter, this);
        titleLabel->setObjectName(QStringLiteral("title"));
        titleLabel->setWordWrap(true);
        column->addWidget(titleLabel);
    }
    column->addSpacing(8);
    auto* text = makePlainLabel(content, uiFont(13), ColorUtils::secondTextColor(), Qt::AlignCenter, this);
    text->setObjectName(QStringLiteral("content"));
    text->setWordWrap(true);
    column->addWidget(text);
    column->addSpacing(25);

    MyButtonOptions okStyle;
    okStyle.width = kFillWidth;
    okStyle.height = 48;
    const QColor purple(0x67, 0x15, 0xFF);
    // The single button of a one-action pop-up takes the cancel colour.
    okStyle.backgroundColor = options.isOneAction ? options.colorTextCancel.value_or(purple)
                                                  : options.colorTextOk.value_or(purple);
    // This button only runs onOk and does not close the pop-up; a caller who wants it gone
    // dismisses the id that showMyPopUp returned.
    m_ok = new MyButton([onOk] { runUiCallback(onOk); }, okText, okStyle, this);
    m_ok->setObjectName(QStringLiteral("ok"));
    column->addWidget(m_ok);
    // A one-action pop-up leaves out the second button, and with it cancelText and functionCancel
    // go unused.
    if (!options.isOneAction) {
        column->addSpacing(10);
        MyButtonOptions cancelStyle;
        cancelStyle.width = kFillWidth;
        cancelStyle.height = 48;
        cancelStyle.enabled = false;
        // Copied because options is a reference to the caller's object, which need not exist when
        // the button is pressed.
        const VoidCallback functionCancel = options.functionCancel;
        m_cancel = new MyButton(
            [this, functionCancel] {
                // As in the alert, a callback given by the caller replaces closing. Otherwise
                // m_close is used, read at the press because showMyPopUp sets it after
                // construction.
                if (functionCancel) {
                    runUiCallback(functionCancel);
                } else {
                    runUiCallback(m_close);
                }
            },
            cancelText, cancelStyle, this);
        m_cancel->setObjectName(QStringLiteral("cancel"));
        column->addWidget(m_cancel);
    }
}

void MyPopUpBox::paintEvent(QPaintEvent* /*event*/) { paintBox(this, 12); }

OverlayHost::Id showMyPopUp(const QString& okText, const QString& cancelText, const QString& title,
                            const QString& content, VoidCallback onOk, MyPopUpOptions options)
{
    OverlayHost* host = OverlayHost::currentFor("a confirm pop-up");
    if (!host) {
        return 0;
    }
    // The box needs a width while it is being built, so 390 stands in when the host has no window.
    const int windowWidth = host->window() ? host->window()->width() : 390;
    auto* box = new MyPopUpBox(okText, cancelText, title, content, std::move(onOk), options, windowWidth);
    OverlayOptions overlay;
    // Goes to the host's overlay and not to the box, whose buttons never call it themselves.
    overlay.onDismiss = options.onDismiss;
    const OverlayHost::Id id = host->showOverlay(box, overlay);
    QPointer<OverlayHost> guard(host);
    box->setClose([guard, id] {
        if (guard) {
            guard->dismissId(id);
        }
    });
    return id;
}

} // namespace app
