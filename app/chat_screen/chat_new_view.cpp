#include "app/chat_screen/chat_new_view.h"
#include "app/core/translation_service.h"

#include "app/chat_screen/chat_bars.h"
#include "app/chat_screen/chat_dialog_mixin.h"
#include "app/chat_screen/chat_drop_hint.h"
#include "app/chat_screen/chat_message_list.h"
#include "app/chat_screen/chat_title_jumps.h"
#include "app/chat_screen/group_pc_manager_view.h"
#include "app/chat_screen/pc_at_list_widget.h"
#include "app/chat_screen/pc_friend_info_right_view.h"
#include "app/chat_screen/pc_input_view.h"
#include "app/chat_screen/useful_expressions_views.h"
#include "app/conversation/chat_drop_files.h"
#include "app/conversation/chat_message_actions.h"
#include "app/conversation/chat_new_controller.h"
#include "app/conversation/chat_top_pins.h"
#include "app/messaging/message_controller.h"
#include "app/messaging/message_management_service.h"
#include "app/messaging/message_model_ext.h"
#include "app/messaging/messaging_events.h"
#include "app/service/usage_tracking.h"
#include "app/ui_kit/alert_dialogs.h"
#include "app/ui_kit/layout_utils.h"
#include "app/ui_kit/network_bars.h"
#include "app/ui_kit/overlay_host.h"
#include "app/ui_kit/page_sources.h"
#include "app/ui_kit/throttle_button.h"
#include "app/ui_kit/ui_assets.h"
#include "framework/registry.h"
#include "framework/task.h"
#include "framework/translations.h"
#include "platform/clipboard_files.h"

#include <QDragEnterEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QMimeData>
#include <QPainter>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <chrono>

namespace app {

namespace {

std::function<void(MessageBodyPtr)>& joinVoiceRoom() {
    static std::function<void(MessageBodyPtr)> join;
    return join;
}

// A region whose view comes later: it keeps its place and shows nothing.
QWidget* emptyRegion(const char* name, QWidget* parent) {
    auto* region = new QWidget(parent);
    region->setObjectName(QString::fromLatin1(name));
    region->setFixedHeight(0);
    region->hide();
    return region;
}

// The settings button's three dots.
class MoreIcon final : public QWidget {
public:
    explicit MoreIcon(QWidget* parent = nullptr)
        : QWidget(parent) {
        setFixedSize(36, 36);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(QColor(0xFF333333));
        for (int i = -1; i <= 1; ++i) {
            painter.drawEllipse(QPointF(width() / 2.0 + i * 7, height() / 2.0), 2, 2);
        }
    }
};

} // namespace

void ChatNewView::setJoinVoiceRoom(std::function<void(MessageBodyPtr)> join) {
    joinVoiceRoom() = std::move(join);
}

ChatNewView::ChatNewView(std::optional<QString> controllerTag, QWidget* parent)
    : QWidget(parent)
    , m_tag(std::move(controllerTag)) {
    setObjectName(QStringLiteral("chatNewView"));
    fillBackground(this, QColor(0xFFF5F5F8));
    setAcceptDrops(true);
    new ChatNewDialogMixin(this, m_tag);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    // Header: the title and the settings button.
    auto* header = new QWidget(this);
    header->setObjectName(QStringLiteral("chatHeader"));
    header->setFixedHeight(89);
    fillBackground(header, Qt::white);
    auto* headerRow = new QHBoxLayout(header);
    headerRow->setContentsMargins(26, 0, 20, 0);
    m_title = new ChatTitle(m_tag, header);
    headerRow->addWidget(m_title, 1);
    m_settings = new ThrottleButton(
        [this] {
            reportUsage(QStringLiteral("abb***001"));
            if (ChatNewController* owner = controller()) {
                // Multi-select ends instead; the pane's controllers are made anew for each opening.
                framework::startTask(ChatMessageActions::pcShowGroupChatManagerView(*owner),
                                     QStringLiteral("sidePane"));
            }
        },
        new MoreIcon, header);
    m_settings->setObjectName(QStringLiteral("chatSettingsButton"));
    m_settings->setAccessibleName(framework::translate(QStringLiteral("setting")));
    headerRow->addWidget(m_settings);
    column->addWidget(header);

    // Content: the message column.
    m_content = new QWidget(this);
    m_content->setObjectName(QStringLiteral("chatContent"));
    auto* body = new QVBoxLayout(m_content);
    body->setContentsMargins(0, 0, 0, 0);
    body->setSpacing(0);
    m_netBar = new PubnubNetStatusWidget(nullptr, m_content);
    body->addWidget(m_netBar);
    m_pinnedBar = new TopMessageWidget(m_tag, m_content);
    body->addWidget(m_pinnedBar);
    m_list = new ChatMessageList(m_content);
    body->addWidget(m_list, 1);
    // The reply and edit bars are made for each message they show.
    m_replyBar = new QWidget(m_content);
    m_replyBar->setObjectName(QStringLiteral("replyBarRegion"));
    new QVBoxLayout(m_replyBar);
    m_replyBar->layout()->setContentsMargins(0, 0, 0, 0);
    m_replyBar->hide();
    m_editBar = new QWidget(m_content);
    m_editBar->setObjectName(QStringLiteral("editBarRegion"));
    new QVBoxLayout(m_editBar);
    m_editBar->layout()->setContentsMargins(0, 0, 0, 0);
    m_editBar->hide();
    m_transmitBar = emptyRegion("transmitInfo", m_content);
    body->addWidget(m_replyBar);
    body->addWidget(m_editBar);
    body->addWidget(m_transmitBar);
    m_inputArea = new QStackedWidget(m_content);
    m_inputArea->setObjectName(QStringLiteral("inputArea"));
    m_inputBar = new QWidget(m_inputArea);
    m_inputBar->setObjectName(QStringLiteral("inputBar"));
    new QVBoxLayout(m_inputBar);
    m_inputBar->layout()->setContentsMargins(0, 0, 0, 0);
    m_multiSelectBar = new QWidget(m_inputArea);
    m_multiSelectBar->setObjectName(QStringLiteral("multiSelectBar"));
    fillBackground(m_multiSelectBar, Qt::white);
    {
        auto* row = new QHBoxLayout(m_multiSelectBar);
        row->setContentsMargins(26, 0, 26, 0);
        // Icons, not words: two labels side by side read as one phrase ("Cancel Delete"). The words stay
        // as the buttons' names and tips.
        row->setSpacing(28);
        m_multiSelectBar->setFixedHeight(64);
        const auto iconButton = [this](const char* asset, std::optional<QColor> tint, const char* key,
                                       const char* name, std::function<void()> tap) {
            auto* picture = new QLabel;
            picture->setPixmap(uiAssetPixmap(QString::fromLatin1(asset), QSize(24, 24), tint));
            picture->setFixedSize(24, 24);
            auto* button = new ThrottleButton(std::move(tap), picture, m_multiSelectBar);
            button->setObjectName(QString::fromLatin1(name));
            button->setAccessibleName(text(key));
            button->setToolTip(text(key));
            return button;
        };
        row->addWidget(iconButton("ic_close", std::nullopt, "cancel", "multiSelectClose", [this] {
            if (ChatNewController* owner = controller()) {
                ChatTopController::cancelMultipleSelect(*owner);
            }
        }));
        row->addWidget(iconButton("Delete", QColor(0xFFF9003C), "delete", "multiSelectDelete", [this] {
            if (ChatNewController* owner = controller()) {
                // The page's own confirmation.
                ChatTopController::deleteMoreMessage(*owner, [](std::function<void()> confirm) {
                    auto id = std::make_shared<OverlayHost::Id>();
                    const auto close = [id] {
                        if (OverlayHost* host = OverlayHost::current()) {
                            host->dismissId(*id);
                        }
                    };
                    PcAlterDialogOptions options;
                    options.sureBtnText = text("delete");
                    *id = showPcAlterDialog(text("confirm_deletion"), close, [close, confirm] {
                        close();
                        confirm();
                    }, options);
                });
            }
        }));
        row->addStretch(1);
        row->addWidget(iconButton("ic_forward", std::nullopt, "forward", "multiSelectForward", [this] {
            if (ChatNewController* owner = controller()) {
                ChatTopController::transmitMoreMessage(*owner);
            }
        }));
    }
    m_inputArea->addWidget(m_inputBar);
    m_inputArea->addWidget(m_multiSelectBar);
    body->addWidget(m_inputArea);
    column->addWidget(m_content, 1);

    // Overlays of the content, back to front.
    m_callBanner = new QWidget(m_content);
    m_callBanner->setObjectName(QStringLiteral("voiceEntrance"));
    fillBackground(m_callBanner, QColor(0xFFEDE6FF));
    {
        auto* row = new QHBoxLayout(m_callBanner);
        row->setContentsMargins(20, 0, 20, 0);
        m_callText = new QLabel(m_callBanner);
        m_callText->setObjectName(QStringLiteral("voiceEntranceText"));
        m_callText->setTextFormat(Qt::PlainText);
        row->addWidget(m_callText, 1);
        auto* joinContent = new QWidget;
        auto* joinRow = new QHBoxLayout(joinContent);
        joinRow->setContentsMargins(0, 0, 0, 0);
        m_callAvatars = new QWidget(joinContent);
        m_callAvatars->setObjectName(QStringLiteral("userList"));
        new QHBoxLayout(m_callAvatars);
        m_callAvatars->layout()->setContentsMargins(0, 0, 0, 0);
        joinRow->addWidget(m_callAvatars);
        auto* joinText = new QLabel(text("join"));
        joinText->setTextFormat(Qt::PlainText);
        joinRow->addWidget(joinText);
        auto* join = new ThrottleButton(
            [this] {
                ChatNewController* owner = controller();
                if (owner && joinVoiceRoom()) {
                    joinVoiceRoom()(owner->messageBody);
                }
            },
            joinContent, m_callBanner, std::chrono::milliseconds(3000));
        join->setObjectName(QStringLiteral("voiceJoin"));
        row->addWidget(join);
    }
    m_callBanner->hide();

    m_dayLabel = new QLabel(m_content);
    m_dayLabel->setObjectName(QStringLiteral("floatingDayLabel"));
    m_dayLabel->setAlignment(Qt::AlignCenter);
    m_dayLabel->setFixedSize(107, 32);
    m_dayLabel->setStyleSheet(
        QStringLiteral("background: rgba(0,0,0,0.45); color: white; border-radius: 16px;"));
    m_dayLabel->hide();

    m_activity = new QLabel(m_content);
    m_activity->setObjectName(QStringLiteral("activityIndicator"));
    m_activity->setText(QStringLiteral("…"));
    m_activity->setAlignment(Qt::AlignCenter);
    m_activity->setFixedSize(32, 32);
    m_activity->hide();

    m_dropHint = new ChatDropHint(QColor(128, 128, 128, 150), Qt::white, 20, this);

    m_jumpToNew = new ChatJumpButton(ChatJumpButton::Kind::toNew, m_tag, m_content);
    m_jumpToAt = new ChatJumpButton(ChatJumpButton::Kind::toAt, m_tag, m_content);
    m_jumpToUnread = new ChatJumpToUnread(m_tag, m_content);

    m_pinList = new ChatTopPinMessagesView(m_tag, this);
    m_pinList->hide();
    m_atList = new PcAtListWidget(m_tag, this);
    m_phrasePanel = new PcUsefulExpressionsListWidget(m_tag, this);

    m_friendPane = new PCFriendInfoRightView(this);
    m_groupPanel = new GroupPCManagerView(this);

    connect(m_list, &ChatMessageList::scrolled, this, [this] {
        ChatNewController* owner = controller();
        if (owner && m_list->model()->rowCount() > 7) {
            owner->pcStartScroll();
        }
    });
    connect(m_list, &ChatMessageList::emptyAreaTapped, this, &ChatNewView::tapOnEmptySpace);
    // Until the conversation list's refresh counter is there, a glance at the list's ends each turn of a
    // short timer stands in for it.
    auto* glance = new QTimer(this);
    glance->setInterval(150);
    connect(glance, &QTimer::timeout, this, [this] {
        if (m_list->model()->looksChanged()) {
            m_list->model()->scheduleSync();
        }
    });
    glance->start();
    if (ConversationRefreshLink* refresh = messagingParts().refresh) {
        refresh->onRefresh(this, [this] {
            m_list->model()->scheduleSync();
            m_list->refreshVisibleRows();
        });
    }
}

ChatNewView::~ChatNewView() = default;

ChatPCInputView* ChatNewView::inputView() const {
    return m_input;
}

ChatNewController* ChatNewView::controller() const {
    return framework::Registry::instance().tryFind<ChatNewController>(m_tag.value_or(QString()));
}

void ChatNewView::bind() {
    for (const QMetaObject::Connection& connection : m_watches) {
        disconnect(connection);
    }
    m_watches.clear();
    ChatNewController* owner = controller();
    m_list->setConversation(owner ? owner->messageBody : nullptr, m_tag);
    // The input area belongs to one conversation: it is made again for each one shown.
    const MessageBodyPtr shown = owner ? owner->messageBody : nullptr;
    if (!m_input || m_inputFor != shown) {
        delete m_input;
        m_input = owner ? new ChatPCInputView(shown, m_tag, m_inputBar) : nullptr;
        m_inputFor = shown;
        if (m_input) {
            m_inputBar->layout()->addWidget(m_input);
        }
    }
    if (owner) {
        owner->attachList(m_list->scrollLink(), m_list->positionsLink());
        m_atList->bind();
        m_phrasePanel->bind();
        const auto again = [this](const auto&) { refresh(); };
        m_watches << owner->isMultiSelect.listen(this, [this](bool) {
            m_list->relayout();
            refresh();
        });
        m_watches << owner->isReply.listen(this, again) << owner->isEdit.listen(this, again)
                  << owner->isTransmit.listen(this, again) << owner->dragState.listen(this, again)
                  << owner->pcScrollState.listen(this, again) << owner->topDateLabel.listen(this, again)
                  << owner->voiceUserList.listen(this, again) << owner->isJumpLoading.listen(this, again)
                  << owner->isPinListOpen.listen(this, again) << owner->isBurning.listen(this, again)
                  << owner->iController().inputType.listen(this, again)
                  << owner->titleRefreshCounter.listen(this, again) << owner->topMessages.listen(this, again)
                  << owner->viewRefreshCounter.listen(this, again) << owner->isPeerTyping.listen(this, again)
                  << owner->showScrollToNewest.listen(this, again)
                  << owner->isScrollingToNewest.listen(this, again) << owner->unreadAtCount.listen(this, again)
                  << owner->unreadButtonCount.listen(this, again)
                  << owner->isInfoPanelVisible.listen(this, again);
        if (owner->messageBody) {
            m_watches << owner->messageBody->newMsgCount.observable().listen(this, again);
        }
    }
    refresh();
}

void ChatNewView::refresh() {
    ChatNewController* owner = controller();
    const MessageBodyPtr conversation = owner ? owner->messageBody : nullptr;
    const bool isGroup = conversation && conversation->isGroup;
    const bool isService = conversation && conversation->isServiceConversation();
    m_title->refresh();
    m_pinnedBar->refresh();
    m_jumpToNew->refresh();
    m_jumpToAt->refresh();
    m_jumpToUnread->refresh();
    m_settings->setVisible(conversation && !isService);
    if (!owner) {
        m_replyBar->hide();
        m_editBar->hide();
        m_dropHint->hide();
        m_dayLabel->hide();
        m_callBanner->hide();
        m_activity->hide();
        m_pinList->hide();
        m_friendPane->build(QString(), nullptr, false);
        m_groupPanel->build(QString(), nullptr, false);
        return;
    }
    m_inputArea->setCurrentWidget(owner->isMultiSelect.value() ? m_multiSelectBar : m_inputBar);
    m_inputArea->setFixedHeight(owner->isMultiSelect.value() ? 64 : (m_input ? m_input->height() : 0));
    m_dropHint->showConversation(conversation.get());
    m_dropHint->setVisible(owner->dragState.value() == 1);
    m_dayLabel->setText(owner->topDateLabel.value());
    m_dayLabel->setVisible(owner->pcScrollState.value() == 1);
    const QList<ChatUserModel>& users = owner->voiceUserList.value();
    const bool banner = isGroup && users.size() > 1;
    m_callBanner->setVisible(banner);
    if (banner) {
        m_callText->setText(QString::number(users.size()) + QStringLiteral("people are on a voice call"));
        QLayout* row = m_callAvatars->layout();
        while (QLayoutItem* item = row->takeAt(0)) {
            delete item->widget();
            delete item;
        }
        for (qsizetype i = 0; i < std::min<qsizetype>(2, users.size()); ++i) {
            auto* avatar = new QLabel(m_callAvatars);
            avatar->setObjectName(QStringLiteral("voiceAvatar"));
            avatar->setFixedSize(32, 32);
            avatar->setStyleSheet(QStringLiteral("background: #C9B8FF; border-radius: 16px;"));
            avatar->setToolTip(users.at(i).nickName);
            row->addWidget(avatar);
        }
    }
    m_activity->setVisible(owner->isJumpLoading.value());
    if (owner->isPinListOpen.value() && !m_pinListOpen) {
        m_pinList->bind();
    }
    m_pinListOpen = owner->isPinListOpen.value();
    m_pinList->setVisible(m_pinListOpen);
    refreshBars(owner);
    const bool oneToOne = conversation && !isGroup && !isService;
    // A conversation opened from the list carries no friend argument: its partner is the friend.
    const QString friendUuid = !oneToOne                ? QString()
                               : !owner->fUuid.isEmpty() ? owner->fUuid
                                                         : conversation->uuid;
    m_friendPane->build(friendUuid, oneToOne ? conversation : nullptr,
                        oneToOne && owner->isInfoPanelVisible.value());
    const bool forGroup = conversation && conversation->isGroupConversation();
    m_groupPanel->build(forGroup ? owner->groupId : QString(), forGroup ? conversation : nullptr,
                        forGroup && owner->isInfoPanelVisible.value());
    placeOverlays();
}

void ChatNewView::refreshBars(ChatNewController* owner) {
    const ChatMessagePtr reply = owner->isReply.value() ? owner->replyMessage : nullptr;
    if (reply != m_replyShown) {
        m_replyShown = reply;
        qDeleteAll(m_replyBar->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly));
        if (reply) {
            m_replyBar->layout()->addWidget(new MessageReplyWidget(reply, m_tag, m_replyBar));
        }
    }
    m_replyBar->setVisible(reply != nullptr);
    const ChatMessagePtr edited = owner->isEdit.value() ? owner->editingMessage : nullptr;
    if (edited != m_editShown) {
        m_editShown = edited;
        qDeleteAll(m_editBar->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly));
        if (edited) {
            m_editBar->layout()->addWidget(new MessageEditWidget(edited, owner, m_editBar));
        }
    }
    m_editBar->setVisible(edited != nullptr);
}

void ChatNewView::placeOverlays() {
    const QRect content = m_content->rect();
    m_callBanner->setGeometry(0, 0, content.width(), 64);
    ChatNewController* owner = controller();
    const bool pinned =
        owner && owner->topMessages.value().is_object() && owner->topMessages.value().contains("list") &&
        owner->topMessages.value()["list"].is_array() && !owner->topMessages.value()["list"].empty();
    m_dayLabel->move((content.width() - m_dayLabel->width()) / 2, 12 + (pinned ? 60 : 0));
    m_activity->move((content.width() - m_activity->width()) / 2, 8);
    m_dropHint->setGeometry(rect());
    m_pinList->setGeometry(rect());
    m_atList->placeIn(size());
    m_phrasePanel->placeIn(size());
    m_jumpToNew->place(content);
    m_jumpToAt->place(content);
    m_jumpToUnread->place(content);
    m_callBanner->raise();
    m_dayLabel->raise();
    m_activity->raise();
    m_dropHint->raise();
    m_pinList->raise();
    m_friendPane->place();
    m_groupPanel->place();
    if (m_atList->isVisible()) {
        m_atList->raise();
    }
}

void ChatNewView::dragEnterEvent(QDragEnterEvent* event) {
    ChatNewController* owner = controller();
    if (!owner || !event->mimeData()->hasUrls()) {
        return;
    }
    event->acceptProposedAction();
    onDragEntered(*owner);
}

void ChatNewView::dragMoveEvent(QDragMoveEvent* event) {
    if (event->mimeData()->hasUrls()) {
        event->acceptProposedAction();
    }
}

void ChatNewView::dragLeaveEvent(QDragLeaveEvent*) {
    if (ChatNewController* owner = controller()) {
        onDragExit(*owner);
    }
}

void ChatNewView::dropEvent(QDropEvent* event) {
    ChatNewController* owner = controller();
    if (!owner) {
        return;
    }
    event->acceptProposedAction();
    onDragDone(*owner, owner->messageBody, platform::filesOf(event->mimeData()));
}

void ChatNewView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    placeOverlays();
}

void ChatNewView::tapOnEmptySpace() {
    reportUsage(QStringLiteral("abb***002"));
    if (ChatNewController* owner = controller()) {
        owner->isInfoPanelVisible.setValue(false);
        owner->globalLin();
    }
    if (QWidget* focused = focusWidget()) {
        focused->clearFocus();
    }
}

} // namespace app
