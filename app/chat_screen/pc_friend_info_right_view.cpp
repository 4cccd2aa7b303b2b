#include "app/chat_screen/pc_friend_info_right_view.h"
#include "app/core/translation_service.h"

#include "app/chat_screen/clear_history_dialog.h"
#include "app/chat_screen/messaging_colours.h"
#include "app/history/desktop/pc_search_history_view.h"
#include "app/conversation/friend_chat_info_controllers.h"
#include "app/messaging/message_management_service.h"
#include "app/ui_kit/alert_dialogs.h"
#include "app/ui_kit/avatar_views.h"
#include "app/ui_kit/kit_buttons.h"
#include "app/ui_kit/settings_rows.h"
#include "app/ui_kit/throttle_button.h"
#include "app/ui_kit/ui_text.h"
#include "framework/navigator.h"
#include "framework/registry.h"
#include "framework/task.h"
#include "framework/translations.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QVariantAnimation>
#include <QVBoxLayout>

namespace app {

namespace {


// A coloured rounded square holding a white icon.
QWidget* iconTile(const QString& icon, const QColor& color, QWidget* parent) {
    auto* tile = new QWidget(parent);
    tile->setFixedSize(30, 30);
    tile->setObjectName(QStringLiteral("iconTile"));
    tile->setAttribute(Qt::WA_StyledBackground, true);
    tile->setStyleSheet(QStringLiteral("QWidget#iconTile { background: %1; border-radius: 8px; }").arg(color.name()));
    auto* layout = new QHBoxLayout(tile);
    layout->setContentsMargins(6, 6, 6, 6);
    layout->addWidget(new AssetPicture(icon, QSizeF(18, 18), QColor(Qt::white), tile));
    return tile;
}

QWidget* rightArrow(QWidget* parent) {
    auto* arrow = makePlainLabel(QStringLiteral("›"), uiFont(20), QColor(0xFF9A9AA5), Qt::AlignCenter, parent);
    arrow->setFixedWidth(16);
    return arrow;
}

} // namespace

PCFriendInfoRightView::PCFriendInfoRightView(QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("friendInfoPane"));
    setFixedWidth(kWidth);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(20, 24, 20, 24);
    column->setSpacing(0);

    // The friend's card.
    auto* card = new QWidget(this);
    card->setObjectName(QStringLiteral("friendCard"));
    card->setAttribute(Qt::WA_StyledBackground, true);
    card->setFixedHeight(85);
    card->setStyleSheet(QStringLiteral("QWidget#friendCard { background: #F7F7FC; border-radius: 10px; }"));
    auto* cardRow = new QHBoxLayout(card);
    cardRow->setContentsMargins(16, 0, 16, 0);
    cardRow->setSpacing(12);
    m_avatarSlot = new QWidget(card);
    m_avatarSlot->setFixedSize(43, 43);
    new QHBoxLayout(m_avatarSlot);
    m_avatarSlot->layout()->setContentsMargins(0, 0, 0, 0);
    cardRow->addWidget(m_avatarSlot);
    auto* names = new QVBoxLayout;
    names->setSpacing(4);
    m_name = makePlainLabel(QString(), uiFont(15, 600), Qt::black, Qt::AlignLeft | Qt::AlignVCenter, card);
    m_name->setObjectName(QStringLiteral("friendName"));
    m_number = makePlainLabel(QString(), uiFont(12), QColor(0xFF8A8A99), Qt::AlignLeft | Qt::AlignVCenter, card);
    m_number->setObjectName(QStringLiteral("friendNumber"));
    names->addStretch(1);
    names->addWidget(m_name);
    names->addWidget(m_number);
    names->addStretch(1);
    cardRow->addLayout(names, 1);
    column->addWidget(card);

    // The remark.
    column->addSpacing(20);
    column->addWidget(makePlainLabel(text("user_remark"), uiFont(13, 600), Qt::black, Qt::AlignLeft, this));
    column->addSpacing(8);
    m_remark = new QLineEdit(this);
    m_remark->setObjectName(QStringLiteral("remarkField"));
    m_remark->setFixedHeight(44);
    m_remark->setPlaceholderText(text("edit_mark_hit_tip"));
    m_remark->setStyleSheet(
        QStringLiteral("QLineEdit { background: #F7F7FC; border: none; border-radius: 8px; padding: 0 12px; }"));
    m_remark->installEventFilter(this);
    connect(m_remark, &QLineEdit::textEdited, this, [this](const QString& typed) {
        if (PCFriendInfoRightController* owner = controller()) {
            owner->remarkText.setValue(typed);
        }
    });
    column->addWidget(m_remark);
    column->addSpacing(20);

    // Mute: only the switch acts.
    auto* muteRow = new QWidget(this);
    muteRow->setObjectName(QStringLiteral("muteRow"));
    muteRow->setFixedHeight(54);
    auto* muteLayout = new QHBoxLayout(muteRow);
    muteLayout->setContentsMargins(0, 0, 0, 0);
    muteLayout->setSpacing(12);
    m_muteTile = new QWidget(muteRow);
    m_muteTile->setFixedSize(30, 30);
    new QHBoxLayout(m_muteTile);
    m_muteTile->layout()->setContentsMargins(0, 0, 0, 0);
    muteLayout->addWidget(m_muteTile);
    m_muteLabel = makePlainLabel(QString(), uiFont(14), Qt::black, Qt::AlignLeft | Qt::AlignVCenter, muteRow);
    m_muteLabel->setObjectName(QStringLiteral("muteLabel"));
    muteLayout->addWidget(m_muteLabel, 1);
    m_mute = new UiSwitch(false, QColor(kMessagingViolet),
                          [this](bool mute) {
                              if (PCFriendInfoRightController* owner = controller()) {
                                  framework::startTask(owner->modifyFriendVoice(mute), QStringLiteral("friend mute"));
                              }
                          },
                          muteRow);
    m_mute->setObjectName(QStringLiteral("muteSwitch"));
    muteLayout->addWidget(m_mute);
    column->addWidget(muteRow);

    const auto tapRow = [this](const char* name, const QString& icon, const QColor& color, const char* key,
                               std::function<void()> tap) {
        auto* content = new QWidget;
        content->setFixedHeight(54);
        auto* row = new QHBoxLayout(content);
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(12);
        row->addWidget(iconTile(icon, color, content));
        row->addWidget(makePlainLabel(text(key), uiFont(14), Qt::black, Qt::AlignLeft | Qt::AlignVCenter, content), 1);
        row->addWidget(rightArrow(content));
        auto* button = new ThrottleButton(std::move(tap), content, this);
        button->setObjectName(QString::fromLatin1(name));
        return button;
    };
    // The retention period of the conversation, on its own page.
    m_timeLimited = tapRow("timeLimitedRow", QStringLiteral("ic_desippiring"), QColor(0xFF34C759),
                           "chat_time_limited_message", [this] {
                               const PCFriendInfoRightController* owner = controller();
                               framework::Navigator* navigator = framework::Navigator::instance();
                               if (owner && owner->friendInfo && navigator) {
                                   navigator->tryOpen(QStringLiteral("/time_limited"),
                                                      friendTimeLimitedArguments(*owner->friendInfo));
                               }
                           });
    column->addWidget(m_timeLimited);
    m_history = tapRow("historyRow", QStringLiteral("ic_chat_history"), QColor(kMessagingViolet),
                       "chat_history", [this] { openHistory(); });
    column->addWidget(m_history);
    m_delete = tapRow("deleteRow", QStringLiteral("ic_delete_"), QColor(0xFFFA5151), "delete_chat",
                      [this] { clearHistory(); });
    column->addWidget(m_delete);
    column->addStretch(1);
    hide();
}

PCFriendInfoRightController* PCFriendInfoRightView::controller() const {
    return framework::Registry::instance().tryFind<PCFriendInfoRightController>();
}

void PCFriendInfoRightView::build(const QString& fUuid, MessageBodyPtr messageBody, bool isShow) {
    framework::Registry& registry = framework::Registry::instance();
    const bool opening = isShow && !m_shown;
    PCFriendInfoRightController* owner = controller();
    // A controller of another friend, or one left from an earlier opening, never shows here: each opening
    // loads the friend afresh.
    if (owner && (owner->friendUuid != fUuid || opening)) {
        registry.remove<PCFriendInfoRightController>({}, true);
        owner = nullptr;
    }
    // A hidden pane loads nothing: the friend is fetched when the pane opens.
    if (!owner && !fUuid.isEmpty() && isShow) {
        owner = &registry.put(std::make_unique<PCFriendInfoRightController>(fUuid));
    }
    m_fUuid = fUuid;
    m_messageBody = std::move(messageBody);
    m_shown = isShow;
    if (owner != m_bound) {
        for (const QMetaObject::Connection& connection : m_watches) {
            disconnect(connection);
        }
        m_watches.clear();
        m_bound = owner;
        if (owner) {
            m_watches << owner->refreshFlag.listen(this, [this](bool) { refresh(); });
            m_watches << owner->remarkText.listen(this, [this](const QString& remark) {
                if (!m_remark->hasFocus()) {
                    m_remark->setText(remark);
                }
            });
            if (owner->aniCtrl) {
                m_watches << connect(owner->aniCtrl, &QVariantAnimation::valueChanged, this, [this] { place(); });
                m_watches << connect(owner->aniCtrl, &QVariantAnimation::finished, this, [this] { place(); });
            }
        }
        m_remark->setText(owner ? owner->remarkText.value() : QString());
    }
    refresh();
    if (owner) {
        owner->slide(isShow);
    }
    place();
}

void PCFriendInfoRightView::place() {
    QWidget* host = parentWidget();
    if (!host) {
        return;
    }
    const PCFriendInfoRightController* owner = controller();
    const double offset = owner ? owner->offset() : 1.0;
    setGeometry(host->width() - kWidth + static_cast<int>(offset * kWidth), 0, kWidth, host->height());
    setVisible(owner && offset < 0.999);
    raise();
}

void PCFriendInfoRightView::refresh() {
    const PCFriendInfoRightController* owner = controller();
    const std::optional<FriendList> record = owner ? owner->friendInfo : std::nullopt;
    const QString avatar = record ? record->avatar.value_or(QString()) : QString();
    if (m_avatarSlot->layout()->count() == 0 || avatar != m_avatarAddress) {
        while (QLayoutItem* item = m_avatarSlot->layout()->takeAt(0)) {
            delete item->widget();
            delete item;
        }
        ImageLoadOptions options;
        options.width = 43;
        options.height = 43;
        options.radius = 40;
        m_avatarSlot->layout()->addWidget(new ImageLoad(avatar, options, m_avatarSlot));
        m_avatarAddress = avatar;
    }
    m_name->setText(record ? record->nickName.value_or(QString()) : QString());
    m_number->setText(text("user_im") + QStringLiteral("：") + (record ? record->imCode() : QString()));
    const bool muted = record && record->isVoice == 2;
    m_muteIconName = muted ? QStringLiteral("ic_mute") : QStringLiteral("ic_unmut");
    while (QLayoutItem* item = m_muteTile->layout()->takeAt(0)) {
        delete item->widget();
        delete item;
    }
    m_muteTile->layout()->addWidget(iconTile(m_muteIconName, QColor(0xFFFF9500), m_muteTile));
    m_muteLabel->setText(text(muted ? "unmute" : "mute"));
    m_mute->setValue(muted);
}

bool PCFriendInfoRightView::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_remark) {
        const bool enter = event->type() == QEvent::KeyPress &&
                           (static_cast<QKeyEvent*>(event)->key() == Qt::Key_Return ||
                            static_cast<QKeyEvent*>(event)->key() == Qt::Key_Enter);
        if (enter || event->type() == QEvent::FocusOut) {
            if (PCFriendInfoRightController* owner = controller()) {
                owner->remarkText.setValue(m_remark->text());
                framework::startTask(owner->modifyName(), QStringLiteral("friend remark"));
            }
            if (enter) {
                return true;
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}

void PCFriendInfoRightView::openHistory() {
    const PCFriendInfoRightController* owner = controller();
    auto* history = new PCSearchHistoryView(owner ? owner->friendInfo : std::nullopt, std::nullopt);
    history->setFixedSize(767, 733);
    showPCLargeDialog(history);
}

void PCFriendInfoRightView::clearHistory() {
    if (m_messageBody) {
        DeleteMessageDialog::clearHistoryMessage(MessageManagementService::instance(), m_messageBody);
    }
}

void PCFriendInfoRightView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), Qt::white);
    painter.setPen(QColor(0xFFE6E6EB));
    painter.drawLine(0, 0, 0, height());
}

} // namespace app
