#include "app/ui_kit/alert_dialogs.h"

#include "app/core/console_log.h"
#include "app/ui_kit/common_button.h"
#include "app/ui_kit/dialog_colors.h"
#include "app/ui_kit/dialogs.h"
#include "app/ui_kit/kit_buttons.h"
#include "app/ui_kit/layout_utils.h"
#include "app/ui_kit/throttle_button.h"
#include "app/ui_kit/ui_callback.h"
#include "app/ui_kit/ui_constants.h"
#include "app/ui_kit/ui_text.h"
#include "framework/task.h"

#include <QCoroSignal>
#include <QGraphicsOpacityEffect>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QParallelAnimationGroup>
#include <QPointer>
#include <QPropertyAnimation>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

namespace app {

namespace {

const QColor kSheetFill(0xFFF7F7F7);

QWidget* line(QWidget* parent, const QColor& color, qreal height)
{
    auto* widget = new QWidget(parent);
    fillBackground(widget, color);
    widget->setFixedHeight(std::max(1, qRound(height)));
    return widget;
}

// Closes the topmost overlay dialog, then runs the callback (copied first: the close deletes the box on a
// later turn).
ThrottleButton::Callback closeTopmostThen(std::function<void()> callback)
{
    return [callback = std::move(callback)] {
        const std::function<void()> after = callback;
        if (OverlayHost* host = OverlayHost::current()) {
            host->dismiss();
        }
        runUiCallback(after);
    };
}

ThrottleButton* textRow(const QString& text, const QFont& font, const QColor& color, ThrottleButton::Callback onTap,
                        QWidget* parent)
{
    auto* label = makePlainLabel(text, font, color, Qt::AlignCenter);
    auto* button = new ThrottleButton(std::move(onTap), label, parent, kThrottleInterval, HitBehavior::Opaque);
    button->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    return button;
}

} // namespace

OverlayHost::Id showPCLargeDialog(QWidget* child, bool barrierDismissible)
{
    OverlayHost* host = OverlayHost::currentFor("a dialog");
    if (!host) {
        delete child;
        return 0;
    }
    const OverlayHost::Id id = host->showDialog(child, barrierDismissible);
    // The layer has placed the child: it slides down to that place from a tenth of its height above.
    const QPoint end = child->pos();
    const QPoint start(end.x(), end.y() - child->height() / 10);
    auto* fade = new QGraphicsOpacityEffect(child);
    fade->setOpacity(0);
    child->setGraphicsEffect(fade);
    child->move(start);
    auto* group = new QParallelAnimationGroup(child);
    auto* slide = new QPropertyAnimation(child, "pos", group);
    slide->setDuration(kLargeDialogTransitionMs);
    slide->setStartValue(start);
    slide->setEndValue(end);
    auto* opacity = new QPropertyAnimation(fade, "opacity", group);
    opacity->setDuration(kLargeDialogTransitionMs);
    opacity->setStartValue(0.0);
    opacity->setEndValue(1.0);
    QObject::connect(group, &QAbstractAnimation::finished, child, [child] { child->setGraphicsEffect(nullptr); });
    group->start(QAbstractAnimation::DeleteWhenStopped);
    return id;
}

QCoro::Task<> overlayClosed(OverlayHost::Id id)
{
    QPointer<OverlayHost> host = OverlayHost::current();
    while (host && host->isOpen(id)) {
        const auto closed = co_await qCoro(host.data(), &OverlayHost::overlayClosed);
        if (closed == id) {
            break;
        }
    }
}

PCCommonAlterDialog::PCCommonAlterDialog(QString title, std::function<void()> onCancel, std::function<void()> onSure,
                                         PcAlterDialogOptions options, QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("pcCommonAlterDialog"));
    setMaximumWidth(qRound(453.33));
    setMinimumHeight(qRound(146.67));
    setMaximumHeight(qRound(options.maxHeight.value_or(333.33)));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(qRound(46.67), qRound(37.33), qRound(46.67), qRound(26.67));
    column->setSpacing(0);
    column->addStretch(1);
    auto* titleLabel = makePlainLabel(title, uiFont(12), QColor(0xFF312B3E), Qt::AlignCenter, this);
    titleLabel->setObjectName(QStringLiteral("title"));
    titleLabel->setWordWrap(true);
    m_title = titleLabel;
    if (!options.msg) {
        column->addSpacing(8);
    }
    column->addWidget(titleLabel);
    if (options.msg) {
        column->addSpacing(16);
        auto* message = makePlainLabel(*options.msg, uiFont(18.67), kDialogGreyText, Qt::AlignCenter, this);
        message->setObjectName(QStringLiteral("message"));
        message->setWordWrap(true);
        m_message = message;
        column->addWidget(message);
        column->addSpacing(32);
    } else {
        column->addSpacing(52);
    }
    auto* row = new QHBoxLayout;
    row->setSpacing(20);
    row->addStretch(1);
    CommonButtonOptions cancel;
    cancel.radius = 10.67;
    cancel.color = kDialogPaleTint;
    cancel.textColor = kDialogPurpleText;
    cancel.height = 42.67;
    cancel.textStyle = uiFont(16);
    m_cancel = new CommonButton(
        [onCancel = std::move(onCancel)] {
            LogUtil::d(QStringLiteral("cancel"));
            runUiCallback(onCancel);
        },
        keyText("cancel"), 146.67, cancel, this);
    m_cancel->setObjectName(QStringLiteral("cancel"));
    CommonButtonOptions sure = cancel;
    sure.textColor = QColor(0xFFFF5F82);
    sure.height = 55;
    m_sure = new CommonButton(
        [onSure = std::move(onSure)] {
            LogUtil::d(QStringLiteral("sure"));
            runUiCallback(onSure);
        },
        options.sureBtnText.value_or(keyText("sure")), 146.67, sure, this);
    m_sure->setObjectName(QStringLiteral("sure"));
    row->addWidget(m_cancel, 0, Qt::AlignVCenter);
    row->addWidget(m_sure, 0, Qt::AlignVCenter);
    row->addStretch(1);
    column->addLayout(row);
    column->addStretch(1);
}

void PCCommonAlterDialog::paintEvent(QPaintEvent* /*event*/)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(rect(), 21.33, 21.33);
    painter.fillPath(path, Qt::white);
}

OverlayHost::Id showPcAlterDialog(const QString& title, std::function<void()> onCancel, std::function<void()> onSure,
                                  PcAlterDialogOptions options)
{
    return showPCLargeDialog(new PCCommonAlterDialog(title, std::move(onCancel), std::move(onSure), std::move(options)),
                             false);
}

ZavezozorAlterDialog::ZavezozorAlterDialog(QString message, QString buttonText, QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("zavezozorAlterDialog"));
    setFixedSize(299, 191);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* text = makePlainLabel(message, uiFont(15, 500), Qt::black, Qt::AlignCenter, this);
    text->setWordWrap(true);
    text->setContentsMargins(14, 0, 14, 0);
    text->setFixedHeight(134);
    column->addWidget(text);
    column->addWidget(line(this, kDialogPaleTint, 1));
    m_button = textRow(buttonText, uiFont(14), kDialogPurpleText, closeTopmostThen({}), this);
    m_button->setFixedHeight(56);
    column->addWidget(m_button);
}

void ZavezozorAlterDialog::paintEvent(QPaintEvent* /*event*/)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.addRoundedRect(rect(), 24, 24);
    painter.fillPath(path, kSheetFill);
}

OverlayHost::Id ZavezozorCommonDialog::show(VoidCallback onCancel, VoidCallback onSure)
{
    OverlayHost* host = OverlayHost::currentFor("a delete confirmation");
    if (!host) {
        return 0;
    }
    CommonDialogOptions options;
    auto* box = new CommonConfirmBox(QStringLiteral("确定删除吗?"), options);
    OverlayOptions overlay;
    overlay.clickMaskDismiss = false;
    const OverlayHost::Id id = host->showOverlay(box, std::move(overlay));
    // Both buttons close the topmost overlay dialog first, then call back.
    box->setClose([] {});
    box->cancelButton()->setOnTap(closeTopmostThen(std::move(onCancel)));
    box->confirmButton()->setOnTap(closeTopmostThen(std::move(onSure)));
    return id;
}

IMBottomSheetDialog::IMBottomSheetDialog(QList<BottomActionData> actions, int windowHeight, QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("bottomSheet"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    auto* body = new QWidget;
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 16, 0, 0);
    column->setSpacing(0);
    const QFont font = uiFont(9);
    for (qsizetype i = 0; i < actions.size(); ++i) {
        ThrottleButton* row = textRow(actions.at(i).title, font, Qt::black, closeTopmostThen(actions.at(i).action), body);
        row->setFixedHeight(qRound(42.67));
        m_rows.append(row);
        column->addWidget(row);
        if (i + 1 < actions.size()) {
            column->addWidget(line(body, kDialogPaleTint, 0.67));
            ++m_separators;
        }
    }
    column->addWidget(line(body, kDialogPaleTint, 12));
    m_cancel = textRow(keyText("cancel"), font, kDialogGreyText, closeTopmostThen({}), body);
    m_cancel->setObjectName(QStringLiteral("cancel"));
    m_cancel->setFixedHeight(qRound(37.33));
    column->addWidget(m_cancel);
    // The bottom safe-area inset of a desktop window is 0.

    auto* scroll = new QScrollArea(this);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidget(body);
    scroll->viewport()->setAutoFillBackground(false);
    body->setAutoFillBackground(false);
    outer->addWidget(scroll);
    const int needed = body->sizeHint().height();
    setFixedHeight(std::min(needed, windowHeight * 9 / 16));
}

void IMBottomSheetDialog::paintEvent(QPaintEvent* /*event*/)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    path.setFillRule(Qt::WindingFill);
    path.addRoundedRect(rect(), 16, 16);
    path.addRect(QRectF(rect()).adjusted(0, height() / 2.0, 0, 0));
    painter.fillPath(path, kSheetFill);
}

OverlayHost::Id IMBottomSheetDialog::normal(QList<BottomActionData> actions)
{
    OverlayHost* host = OverlayHost::currentFor("a bottom sheet");
    if (!host || !host->window()) {
        return 0;
    }
    QWidget* window = host->window();
    auto* sheet = new IMBottomSheetDialog(std::move(actions), window->height());
    sheet->setFixedWidth(window->width());
    OverlayOptions options;
    options.alignment = Qt::AlignHCenter | Qt::AlignBottom;
    options.clickMaskDismiss = false;
    return host->showOverlay(sheet, std::move(options));
}

ZavezozorCommonSingleChooseItem::ZavezozorCommonSingleChooseItem(std::function<void()> onTap, QString title,
                                                                 bool selected, qreal height,
                                                                 std::optional<QMargins> padding,
                                                                 std::optional<QFont> textStyle, QWidget* parent)
    : QWidget(parent)
    , m_selected(selected)
{
    auto* content = new QWidget;
    auto* row = new QHBoxLayout(content);
    const QMargins inner = padding.value_or(QMargins(20, 0, 20, 0));
    row->setContentsMargins(inner);
    auto* label = makePlainLabel(title, textStyle.value_or(uiFont(9, 700)), titleColor(), Qt::AlignVCenter, content);
    label->setObjectName(QStringLiteral("title"));
    row->addWidget(label, 1);
    if (selected) {
        row->addWidget(new AssetPicture(QStringLiteral("checked"), QSizeF(18.67, 18.67), std::nullopt, content));
    }
    // The row spans its list: at a fixed 295 the hover colour and the check mark stopped a third of the way
    // across the desktop's wider settings pages.
    auto* button = new CommonDownColorButton(std::nullopt, height, QColor(Qt::transparent), std::move(onTap), content,
                                             QColor(0xFFF1EDFD), this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(button);
}

QColor ZavezozorCommonSingleChooseItem::titleColor() const
{
    return m_selected ? QColor(Qt::black) : ColorUtils::secondTextColor();
}

} // namespace app
