#include "app/chat_screen/pc_chat_search_widget.h"

#include "app/chat_screen/messaging_colours.h"
#include "app/messaging/message_search_controller.h"
#include "app/service/records/message_values.h"
#include "app/ui_kit/avatar_views.h"
#include "app/ui_kit/layout_utils.h"
#include "app/ui_kit/text_views.h"
#include "app/ui_kit/throttle.h"
#include "app/ui_kit/ui_assets.h"
#include "framework/registry.h"
#include "framework/task.h"
#include "framework/translations.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QVBoxLayout>

namespace app {

namespace {

constexpr QRgb kNameLight = 0xFF6715FF;
constexpr QRgb kSecondLight = 0xFF007AFF;

TextStyle lineStyle(qreal pixels, QRgb colour, int weight = QFont::Normal) {
    TextStyle style;
    style.font.setPixelSize(qRound(pixels));
    style.font.setWeight(QFont::Weight(weight));
    style.color = QColor::fromRgba(colour);
    return style;
}

} // namespace

// ---- The box ----

PcChatSearchWidget::PcChatSearchWidget(QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("pcChatSearch"));
    setFixedHeight(33);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(30, 0, 8, 0);
    m_field = new QLineEdit(this);
    m_field->setFrame(false);
    m_field->setPlaceholderText(framework::translate(QStringLiteral("search")));
    m_field->setAccessibleName(m_field->placeholderText());
    m_field->setStyleSheet(QStringLiteral("QLineEdit{background:transparent;color:#312B3E;}"));
    m_field->installEventFilter(this);
    row->addWidget(m_field);
    connect(m_field, &QLineEdit::textChanged, this, [this](const QString& text) {
        if (MessageSearchController* controller = search()) {
            controller->textController.buildTextSpan(text);
        }
    });
    if (MessageSearchController* controller = search()) {
        QPointer<QLineEdit> field(m_field);
        controller->clearSearchBox = [field] {
            if (field) {
                field->clear();
                field->clearFocus();
            }
        };
    }
    ensureFocusController();
}

PcChatSearchWidget::~PcChatSearchWidget() {
    if (MessageSearchController* controller = search()) {
        controller->clearSearchBox = nullptr;
    }
}

MessageSearchController* PcChatSearchWidget::search() const {
    return framework::Registry::instance().tryFind<MessageSearchController>();
}

void PcChatSearchWidget::ensureFocusController() {
    framework::Registry& registry = framework::Registry::instance();
    if (!registry.isRegistered<PCChatFocusController>()) {
        registry.put(std::make_unique<PCChatFocusController>());
    }
}

bool PcChatSearchWidget::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_field && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)) {
        ensureFocusController();
        if (auto* focus = framework::Registry::instance().tryFind<PCChatFocusController>()) {
            focus->hasFocus.setValue(event->type() == QEvent::FocusIn);
        }
    }
    return QWidget::eventFilter(watched, event);
}

void PcChatSearchWidget::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0xFFF3F3F6));
    painter.drawRoundedRect(QRectF(rect()), 8, 8);
    const QPixmap icon = uiAssetPixmap(QStringLiteral("ic_search"), QSize(14, 14));
    const QRectF place(10, (height() - 14) / 2.0, 14, 14);
    if (!icon.isNull()) {
        painter.drawPixmap(place.toRect(), icon);
    } else {
        painter.setPen(QPen(QColor::fromRgba(kMessagingGreyText), 1.4));
        painter.setBrush(Qt::NoBrush);
        painter.drawEllipse(QRectF(place.left(), place.top(), 10, 10));
        painter.drawLine(QPointF(place.left() + 9, place.top() + 9), place.bottomRight());
    }
}

// ---- A result row ----

ChatSearchListCell::ChatSearchListCell(MessageBodyPtr messageBody, QString keyword,
                                       std::function<void()> onTap, QWidget* parent)
    : QWidget(parent)
    , m_body(std::move(messageBody))
    , m_onTap(std::move(onTap)) {
    setFixedHeight(69);
    setCursor(Qt::PointingHandCursor);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(16, 8, 16, 8);
    row->setSpacing(12);
    ImageLoadOptions options;
    options.width = 43;
    options.height = 43;
    options.radius = 43;
    options.isGroup = m_body && m_body->isGroupConversation();
    const QString address = m_body ? (options.isGroup ? m_body->groupAvatar.value_or(QString())
                                                      : m_body->avatar.value_or(QString()))
                                   : QString();
    auto* avatar = new ImageLoad(address, options, this);
    avatar->setFixedSize(43, 43);
    row->addWidget(avatar);
    auto* column = new QVBoxLayout;
    column->setSpacing(2);
    const bool remarked = m_body && m_body->isContainRemarkName();
    const QString name = m_body ? m_body->nickName.value_or(QString()) : QString();
    m_first = new LightText(remarked ? *m_body->remarkName : name, keyword,
                            lineStyle(14, kMessagingDarkText, QFont::Medium),
                            lineStyle(14, kNameLight, QFont::Medium), 2, TextOverflow::ellipsis, this);
    column->addWidget(m_first);
    if (remarked) {
        m_second = new LightText(
            framework::translate(QStringLiteral("info_name")) + QStringLiteral("：") + name, keyword,
            lineStyle(12, kMessagingGreyText), lineStyle(12, kSecondLight), 1, TextOverflow::ellipsis, this);
        column->addWidget(m_second);
    }
    row->addLayout(column, 1);
}

bool ChatSearchListCell::tap() {
    return throttle(kThrottleInterval, this, [this] {
        if (m_onTap) {
            m_onTap();
        } else if (auto* search = framework::Registry::instance().tryFind<MessageSearchController>()) {
            framework::startTask(search->pcChatSearchGoChat(m_body), QStringLiteral("pcChatSearchGoChat"));
        }
    });
}

void ChatSearchListCell::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
        tap();
    }
}

} // namespace app
