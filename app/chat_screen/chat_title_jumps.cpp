// The conversation page's title and the three jump buttons over its message list.
#include "app/chat_screen/chat_title_jumps.h"
#include "app/core/translation_service.h"

#include "app/chat_screen/messaging_colours.h"
#include "app/conversation/chat_new_controller.h"
#include "app/conversation/chat_top_pins.h"
#include "app/core/common_dialog.h"
#include "app/ui_kit/avatar_views.h"
#include "app/ui_kit/throttle_button.h"
#include "app/ui_kit/ui_timers.h"
#include "framework/registry.h"
#include "framework/task.h"
#include "framework/translations.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>

namespace app {

namespace {

constexpr QRgb kBadge = 0xFFFF5F82;

ChatNewController* controllerOf(const std::optional<QString>& tag) {
    return framework::Registry::instance().tryFind<ChatNewController>(tag.value_or(QString()));
}

// The muted bell.
class MuteMark final : public QWidget {
public:
    explicit MuteMark(QWidget* parent)
        : QWidget(parent) {
        setFixedSize(27, 27);
        setObjectName(QStringLiteral("muteMark"));
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(QColor(0xFF999999), 1.5, Qt::SolidLine, Qt::RoundCap));
        const QRectF r = QRectF(rect()).adjusted(7, 6, -7, -7);
        QPainterPath bell;
        bell.moveTo(r.left(), r.bottom());
        bell.lineTo(r.right(), r.bottom());
        bell.moveTo(r.left() + 1.5, r.bottom());
        bell.cubicTo(r.left() + 1.5, r.top(), r.right() - 1.5, r.top(), r.right() - 1.5, r.bottom());
        painter.drawPath(bell);
        painter.drawLine(QPointF(r.left() - 2, r.top() - 1), QPointF(r.right() + 2, r.bottom() + 2));
    }
};

} // namespace

// ---- Title ----

ChatTitle::ChatTitle(std::optional<QString> controllerTag, QWidget* parent)
    : QWidget(parent)
    , m_tag(std::move(controllerTag)) {
    setObjectName(QStringLiteral("chatTitleRow"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    m_text = new QLabel(this);
    m_text->setObjectName(QStringLiteral("chatTitle"));
    m_text->setTextFormat(Qt::PlainText);
    QFont font = m_text->font();
    font.setPixelSize(16);
    font.setBold(true);
    m_text->setFont(font);
    m_text->setMinimumWidth(40);
    m_mute = new MuteMark(this);
    row->addSpacing(8);
    row->addWidget(m_text, 0);
    row->addSpacing(10);
    row->addWidget(m_mute);
    row->addStretch(1);
    refresh();
}

QString ChatTitle::titleTextFor(const ChatNewController* controller) {
    if (!controller) {
        return {};
    }
    if (controller->isMultiSelect.value()) {
        return app::text("select") + QStringLiteral(" (") + QString::number(controller->selectedMessages.size()) +
               QStringLiteral(")");
    }
    const bool group = controller->messageBody && controller->messageBody->isGroup;
    if (controller->isPeerTyping.value() && !group) {
        return app::text("start_input");
    }
    return controller->messageBody ? controller->messageBody->messageBodyName() : QString();
}

void ChatTitle::refresh() {
    ChatNewController* owner = controllerOf(m_tag);
    const MessageBodyPtr open = owner ? owner->messageBody : nullptr;
    const QString address =
        open ? (open->isGroup ? open->groupAvatar.value_or(QString()) : open->avatar.value_or(QString())) : QString();
    const QString avatarKey = (open && open->isGroup ? QStringLiteral("g:") : QStringLiteral("p:")) + address;
    if (!m_avatar || m_avatarFor != avatarKey) {
        delete m_avatar;
        ImageLoadOptions options;
        options.width = 36;
        options.height = 36;
        options.radius = 40;
        options.isGroup = open && open->isGroup;
        m_avatar = new ImageLoad(address, options, this);
        m_avatar->setObjectName(QStringLiteral("chatTitleAvatar"));
        static_cast<QHBoxLayout*>(layout())->insertWidget(0, m_avatar);
        m_avatarFor = avatarKey;
    }
    m_avatar->setVisible(open != nullptr);
    const QString text = titleTextFor(owner);
    const int room = std::max(40, width() - 36 - 8 - 10 - 27);
    m_text->setText(m_text->fontMetrics().elidedText(text, Qt::ElideRight, room));
    m_text->setToolTip(text);
    m_mute->setVisible(open && !open->groupVoice.value_or(true));
}

void ChatTitle::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    refresh();
}

QString ChatTitle::text() const {
    return m_text->toolTip();
}

bool ChatTitle::muteShown() const {
    return !m_mute->isHidden();
}

// ---- Jump buttons ----

QString jumpBadgeText(int count) {
    return count >= 100 ? QStringLiteral("...") : QString::number(count);
}

ChatJumpButton::ChatJumpButton(Kind kind, std::optional<QString> controllerTag, QWidget* parent)
    : QWidget(parent)
    , m_kind(kind)
    , m_tag(std::move(controllerTag)) {
    setObjectName(kind == Kind::toNew ? QStringLiteral("jumpToNew") : QStringLiteral("jumpToAt"));
    setFixedSize(48, 60);
    m_button = new ThrottleButton(
        [this] {
            ChatNewController* owner = controller();
            if (!owner) {
                return;
            }
            if (m_kind == Kind::toNew) {
                chatJumpActions().jumpNewClick(*owner);
            } else {
                framework::startTask(chatJumpActions().jumpToNewAtMessage(*owner), QStringLiteral("jumpToNewAt"));
            }
        },
        nullptr, this);
    m_button->setGeometry(rect());
    hide();
}

ChatNewController* ChatJumpButton::controller() const {
    return controllerOf(m_tag);
}

void ChatJumpButton::refresh() {
    ChatNewController* owner = controller();
    bool shown = false;
    if (owner && m_kind == Kind::toNew) {
        const int count = owner->messageBody ? owner->messageBody->newMsgCount.value() : 0;
        shown = owner->showScrollToNewest.value() && !owner->isScrollingToNewest.value() &&
                (!CommonFuncation::instance().getAppState() || count > 0);
        m_badge = count != 0 ? jumpBadgeText(count) : QString();
    } else if (owner) {
        const int count = owner->unreadAtCount.value();
        shown = count > 0;
        m_badge = count > 0 ? QString::number(count) : QString();
    }
    setVisible(shown);
    update();
}

void ChatJumpButton::place(const QRect& content) {
    const double above = m_kind == Kind::toNew ? 260 : 345.33;
    move(content.right() - 20 - width(), qRound(content.bottom() - above - height()));
    raise();
}

void ChatJumpButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF circle(0, height() - 48, 48, 48);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0, 0, 0, 20));
    painter.drawEllipse(circle.translated(0, 1.5));
    painter.setBrush(Qt::white);
    painter.drawEllipse(circle);
    painter.setPen(QPen(QColor(kMessagingViolet), 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    const QPointF c = circle.center();
    if (m_kind == Kind::toNew) {
        QPainterPath arrow;
        arrow.moveTo(c + QPointF(-8, -3));
        arrow.lineTo(c + QPointF(0, 5));
        arrow.lineTo(c + QPointF(8, -3));
        painter.setBrush(Qt::NoBrush);
        painter.drawPath(arrow);
    } else {
        QFont font = painter.font();
        font.setPixelSize(22);
        font.setBold(true);
        painter.setFont(font);
        painter.drawText(circle, Qt::AlignCenter, QStringLiteral("@"));
    }
    if (!m_badge.isEmpty()) {
        const QRectF badge(12, 0, 24, 24);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(kBadge));
        painter.drawRoundedRect(badge, 12, 12);
        painter.setPen(Qt::white);
        QFont font = painter.font();
        font.setPixelSize(11);
        font.setBold(true);
        painter.setFont(font);
        painter.drawText(badge, Qt::AlignCenter, m_badge);
    }
}

ChatJumpToUnread::ChatJumpToUnread(std::optional<QString> controllerTag, QWidget* parent)
    : QWidget(parent)
    , m_tag(std::move(controllerTag)) {
    setObjectName(QStringLiteral("jumpToUnread"));
    setFixedHeight(35);
    auto* content = new QWidget;
    auto* row = new QHBoxLayout(content);
    row->setContentsMargins(10, 0, 8, 0);
    row->setSpacing(0);
    auto* arrow = new QLabel(QStringLiteral("↑"), content);
    QFont arrowFont = arrow->font();
    arrowFont.setPixelSize(18);
    arrowFont.setBold(true);
    arrow->setFont(arrowFont);
    arrow->setStyleSheet(QStringLiteral("color: #6715FF;"));
    arrow->setFixedWidth(23);
    row->addWidget(arrow);
    row->addSpacing(15);
    m_text = new QLabel(content);
    m_text->setObjectName(QStringLiteral("jumpToUnreadText"));
    m_text->setTextFormat(Qt::PlainText);
    QFont font = m_text->font();
    font.setPixelSize(13);
    font.setBold(true);
    m_text->setFont(font);
    m_text->setStyleSheet(QStringLiteral("color: #6715FF;"));
    row->addWidget(m_text);
    m_button = new ThrottleButton(
        [this] {
            ChatNewController* owner = controller();
            if (!owner) {
                return;
            }
            const int size = owner->unreadButtonCount.value();
            framework::startTask(owner->jumpToUnreadMessage(owner->lastReadTimeToken, size),
                                 QStringLiteral("jumpToUnreadMessage"));
            owner->unreadButtonCount.setValue(0);
            QPointer<ChatNewController> self(owner);
            uiTimers().start(
                100,
                [self] {
                    if (self) {
                        self->unreadAtOpen = 0;
                    }
                },
                owner);
        },
        content, this);
    auto* outer = new QHBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(m_button);
    m_slide = new QVariantAnimation(this);
    m_slide->setDuration(kSlideMs);
    connect(m_slide, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        m_offset = value.toInt();
        place(m_content);
    });
    refresh();
}

ChatNewController* ChatJumpToUnread::controller() const {
    return controllerOf(m_tag);
}

QString ChatJumpToUnread::text() const {
    return m_text->text();
}

void ChatJumpToUnread::refresh() {
    ChatNewController* owner = controller();
    m_text->setText(framework::translateArgs(QStringLiteral("new_message_num"),
                                             {QString::number(owner ? owner->unreadAtOpen : 0)}));
    adjustSize();
    const int target = owner && owner->unreadButtonCount.value() != 0 ? 0 : kHiddenOffset;
    if (target == m_target) {
        return;
    }
    m_target = target;
    m_slide->stop();
    m_slide->setStartValue(m_offset);
    m_slide->setEndValue(target);
    m_slide->start();
}

void ChatJumpToUnread::place(const QRect& content) {
    m_content = content;
    const int w = sizeHint().width();
    resize(w, 35);
    move(content.right() + 1 - w - m_offset, content.bottom() - 180 - 35);
    setVisible(m_offset > kHiddenOffset);
    raise();
}

void ChatJumpToUnread::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath tab;
    const QRectF r = QRectF(rect()).adjusted(0, 0, 22, 0);
    tab.addRoundedRect(r, 21.33 > r.height() / 2 ? r.height() / 2 : 21.33, r.height() / 2);
    painter.fillPath(tab.translated(0, 1), QColor(0, 0, 0, 18));
    painter.fillPath(tab, Qt::white);
}

} // namespace app
