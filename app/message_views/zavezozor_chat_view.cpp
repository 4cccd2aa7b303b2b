/*
 * Puts together the conversation page, registers its routes with their controllers, and keeps its
 * overlays in step with the conversation controller. A route's binding registers the controller
 * under a tag, and the page finds it again by the same tag each time it needs it. Changes of the
 * watched values all run refresh(), which sets texts and visibility and ends in place(), where
 * geometry and stacking are set by hand. Taps, keys and dropped files go back to the controller or
 * to the shared message actions.
 */
#include "app/message_views/zavezozor_chat_view.h"

#include "app/chat_screen/chat_bars.h"
#include "app/chat_screen/chat_drop_hint.h"
#include "app/chat_screen/chat_title_jumps.h"
#include "app/chat_screen/group_pc_manager_view.h"
#include "app/chat_screen/pc_at_list_widget.h"
#include "app/chat_screen/pc_friend_info_right_view.h"
#include "app/conversation/chat_drop_files.h"
#include "app/conversation/chat_input_controller.h"
#include "app/conversation/chat_message_actions.h"
#include "app/conversation/chat_new_controller.h"
#include "app/conversation/chat_top_pins.h"
#include "app/conversation/conversation_open_arguments.h"
#include "app/core/console_log.h"
#include "app/message_views/bottom_panels.h"
#include "app/message_views/zavezozor_chat_body.h"
#include "app/message_views/zavezozor_chat_dialog_mixin.h"
#include "app/message_views/zavezozor_chat_icons.h"
#include "app/message_views/zavezozor_chat_pin_list.h"
#include "app/message_views/zavezozor_chat_top_message.h"
#include "app/messaging/message_controller.h"
#include "app/messaging/message_management_service.h"
#include "app/messaging/messaging_parts.h"
#include "app/service/usage_tracking.h"
#include "app/ui_kit/connection_banner.h"
#include "app/ui_kit/layout_utils.h"
#include "app/ui_kit/open_arguments.h"
#include "app/ui_kit/overlay_host.h"
#include "app/ui_kit/page_sources.h"
#include "app/ui_kit/throttle_button.h"
#include "app/ui_kit/ui_timers.h"
#include "framework/registry.h"
#include "framework/task.h"
#include "framework/translations.h"
#include "platform/clipboard_files.h"

#include <QApplication>
#include <QDragEnterEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMimeData>
#include <QPainter>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <nlohmann/json.hpp>

namespace app {

namespace {

QLabel* capsule(const char* name, QSize size, int pixelSize, QWidget* parent) {
    auto* label = new QLabel(parent);
    label->setObjectName(QString::fromLatin1(name));
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignCenter);
    label->setFixedSize(size);
    QFont font = label->font();
    font.setPixelSize(pixelSize);
    label->setFont(font);
    // The radius is half the height, which rounds the ends fully: 14 for the 28-high capsule and 8
    // for the 16-high one.
    label->setStyleSheet(QStringLiteral("background: rgba(0,0,0,0.4); color: white; border-radius: %1px;")
                             .arg(size.height() / 2));
    // Starts hidden; the owner decides when it appears.
    label->hide();
    return label;
}

// Registers the controllers of a conversation route for the route on the stack now (its arguments and
// parameters are read from the navigator while the route is being built).
void registerChatControllers(const std::optional<QString>& tag) {
    framework::Registry& registry = framework::Registry::instance();
    const framework::Navigator* navigator = framework::Navigator::instance();
    const MessageBodyPtr conversation =
        navigator ? navigator->arguments().value<MessageBodyPtr>() : MessageBodyPtr();
    const QMap<QString, QString> parameters = navigator ? navigator->parameters() : QMap<QString, QString>();
    // No tag becomes an empty key, the same rule controller() uses, so the page and its binding
    // meet at one entry.
    const QString key = tag.value_or(QString());
    if (!tag && registry.isRegistered<ChatNewController>()) {
        // The desktop chat area's controller: registering again would keep it showing its own conversation.
        ChatNewController& shown = registry.find<ChatNewController>();
        // Opened again only for a different conversation. Coming back with the same one, or with
        // none, leaves the shown conversation as it is.
        if (conversation && shown.messageBody != conversation) {
            shown.openConversation(conversation, parameters);
        }
        return;
    }
    registry.put(std::make_unique<ChatInputController>(tag), key);
    // The builder may run later than this function, when the navigator could already describe
    // another route. The conversation and parameters are therefore captured by value here and not
    // read inside it.
    registry.lazyPut<ChatNewController>(
        [tag, conversation, parameters] {
            auto chat = std::make_unique<ChatNewController>(tag);
            chat->isSearchPage = tag.has_value();
            chat->openConversation(conversation, parameters);
            // The receive path, the list and the start-up checks read the open conversation through this
            // link.
            if (!tag) {
                // The parts are installed as a whole, so the current set is copied, one field is
                // changed and the set is put back; the other links survive.
                MessagingParts parts = messagingParts();
                parts.openConversation = chat.get();
                installMessagingParts(std::move(parts));
                ChatNewController* raw = chat.get();
                QObject::connect(raw, &QObject::destroyed, [raw] {
                    // The pointer is only compared here and not used, as the object is being
                    // destroyed. The test keeps the end of an old controller from clearing the
                    // link of a newer one that has already taken its place.
                    if (messagingParts().openConversation == raw) {
                        MessagingParts left = messagingParts();
                        left.openConversation = nullptr;
                        installMessagingParts(std::move(left));
                    }
                });
            }
            return chat;
        },
        key);
}

// "/chat-pin-list" over the open conversation: its list controller reads the conversation controller.
struct PinListBinding final : framework::Binding {
    void dependencies() override {
        const framework::Navigator* navigator = framework::Navigator::instance();
        // The conversation's controllers are registered only if the route brought a conversation;
        // otherwise the list works with whatever controller is registered already, or with none.
        if (navigator && navigator->arguments().value<MessageBodyPtr>()) {
            registerChatControllers(std::nullopt);
        }
        framework::Registry::instance().lazyPut<ChatTopPinMessageController>([] {
            auto pins = std::make_unique<ChatTopPinMessageController>();
            pins->chatController = framework::Registry::instance().tryFind<ChatNewController>();
            return pins;
        });
    }
};

// The value itself is of no interest: initialising it at program start runs the registrations.
const bool kZavezozorChatViewRegistered = [] {
    PageSources::registerPage(QStringLiteral("/chat-new"),
                              {[] { return new ZavezozorChatView(); }, std::make_shared<ChatNewBinding>()});
    PageSources::registerPage(
        QStringLiteral("/chat-new-two"),
        {[] { return new ZavezozorChatView(QString::fromLatin1(ChatNewController::kSearchPageTag)); },
         std::make_shared<ChatHistoryBinding>()});
    PageSources::registerPage(
        QStringLiteral("/chat-pin-list"),
        {[] { return new ZavezozorChatTopPinMessagesView(); }, std::make_shared<PinListBinding>()});
    for (const char* route : {"/chat-new", "/chat-new-two", "/chat-pin-list"}) {
        registerOpenArgument(QString::fromLatin1(route), conversationArguments);
    }
    return true;
}();

} // namespace

void ChatNewBinding::dependencies() {
    registerChatControllers(std::nullopt);
}

void ChatHistoryBinding::dependencies() {
    registerChatControllers(QString::fromLatin1(ChatNewController::kSearchPageTag));
}

// ---- The page ----

ZavezozorChatView::ZavezozorChatView(std::optional<QString> controllerTag, QWidget* parent)
    : QWidget(parent)
    , m_tag(std::move(controllerTag)) {
    setObjectName(QStringLiteral("zavezozorChatView"));
    setAcceptDrops(true);
    // Without a focus policy the page could not take keyboard focus by click or tab, and
    // keyPressEvent() would miss Escape.
    setFocusPolicy(Qt::StrongFocus);
    fillBackground(this, QColor(0xFFF4F3F8));
    // Created before the rest of the page and owned by it, so its subscriptions end with the page
    // at the latest.
    m_dialogs = new BrChatNewDialogMixin(this);
    ChatNewController* chat = controller();

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_header = new QWidget(this);
    m_header->setObjectName(QStringLiteral("chatHeader"));
    m_header->setFixedHeight(kHeaderHeight);
    m_header->setAutoFillBackground(true);
    auto* headerRow = new QHBoxLayout(m_header);
    headerRow->setContentsMargins(24, 0, 24, 0);
    m_title = new ChatTitle(m_tag, m_header);
    m_title->setMaximumWidth(kTitleMaxWidth);
    headerRow->addWidget(m_title, 1);
    headerRow->addStretch(0);
    m_more = new ThrottleButton(
        [this] {
            reportUsage(QStringLiteral("aba***001"));
            // Looked up at the press and not captured, as the registered controller may have
            // changed or gone by then.
            if (ChatNewController* owner = controller()) {
                framework::startTask(ChatMessageActions::pcShowGroupChatManagerView(*owner),
                                     QStringLiteral("chatPanel"));
            }
        },
        new ZavezozorAssetIcon(QStringLiteral("group_more_setting"), ZavezozorAssetIcon::Glyph::more,
                               QSize(24, 24), Qt::white),
        m_header);
    m_more->setObjectName(QStringLiteral("chatMoreButton"));
    headerRow->addWidget(m_more);
    column->addWidget(m_header);

    m_content = new QWidget(this);
    m_content->setObjectName(QStringLiteral("chatContent"));
    // The content is a plain widget without a class of its own, so its resizes and unclaimed
    // clicks are picked up in eventFilter().
    m_content->installEventFilter(this);
    column->addWidget(m_content, 1);
    m_body =
        new ZavezozorChatBody(framework::Registry::instance().tryFind<MessageController>(), chat, m_content);
    connect(m_body, &ZavezozorChatBody::blankTapped, this, &ZavezozorChatView::tapBlankArea);
    // No control of the page opens the tools or phrases panel: a development run names the one to show first.
    const framework::Navigator* navigator = framework::Navigator::instance();
    if (chat && navigator && ConsoleLog::isDevelopmentBuild()) {
        applyOpenPanel(*chat, navigator->parameters());
    }
    // From here on the overlays are laid over the body without a layout; place() gives them their
    // geometry.
    m_banner = new ZavezozorTopMessageWidget(chat, m_content);
    m_atList = new PcAtListWidget(m_tag, m_content);
    m_jumpToNew = new ChatJumpButton(ChatJumpButton::Kind::toNew, m_tag, m_content);
    m_jumpToAt = new ChatJumpButton(ChatJumpButton::Kind::toAt, m_tag, m_content);
    m_jumpToUnread = new ChatJumpToUnread(m_tag, m_content);

    m_dropHint = new ChatDropHint(QColor(128, 128, 128, 128), QColor::fromRgbF(1, 1, 1, 0.55), 12, this);

    m_dayBand = new QWidget(m_content);
    m_dayBand->setObjectName(QStringLiteral("dayBand"));
    // The band spans the full width of the list, so it must let clicks and wheel turns through to
    // the rows beneath.
    m_dayBand->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_dayCapsule = capsule("dayCapsule", QSize(120, 28), 13, m_dayBand);
    // capsule() returns a hidden label. This one is shown once and afterwards appears and
    // disappears with the band around it.
    m_dayCapsule->show();
    m_dayBand->hide();
    m_smallCapsule = capsule("smallDayCapsule", QSize(48, 16), 9, m_content);
    m_smallCapsule->setAttribute(Qt::WA_TransparentForMouseEvents);

    m_friendPanel = new PCFriendInfoRightView(m_content);
    m_groupPanel = new GroupPCManagerView(m_content);
    // A child of the page and not of the content, so that it can cover the header too.
    m_pinList = new ChatTopPinMessagesView(m_tag, this);
    m_pinList->hide();

    if (ConnectionFeed* feed = defaultConnectionFeed()) {
        // Besides the header colour, the height of the small date capsule depends on the
        // connection, hence the new placement.
        connect(feed, &ConnectionFeed::changed, this, [this] {
            refreshHeader();
            place();
        });
    }
    // A conversation opened before the store listed it is a record of its own; once the store lists the
    // channel, the page shows the store's record, which the receive path fills.
    if (ConversationRefreshLink* refreshed = messagingParts().refresh) {
        refreshed->onRefresh(this, [this] {
            ChatNewController* owner = controller();
            const MessageBodyPtr shown = owner ? owner->messageBody : nullptr;
            const MessageBodyPtr listed =
                shown ? MessageManagementService::instance().conversationOf(shown->sendChannel) : nullptr;
            // Once the page shows the store's record the two are equal, so later refreshes of the
            // store do not reopen the conversation.
            if (listed && listed != shown) {
                // Passes the controller's own parameters on, so the switch of records keeps those
                // the page was opened with.
                owner->openConversation(listed, owner->parameters);
                m_body->rebuild();
                refresh();
            }
        });
    }
    if (chat) {
        m_atList->bind();
        const auto again = [this](const auto&) { refresh(); };
        // One handler serves all these values, since refresh() reads the whole state again and can
        // run any number of times. The connections are kept so that the destructor can cut them.
        m_watches << chat->isInfoPanelVisible.listen(this, again) << chat->isAtListVisible.listen(this, again)
                  << chat->dragState.listen(this, again) << chat->listScrollState.listen(this, again)
                  << chat->pcScrollState.listen(this, again) << chat->isScrollingToNewest.listen(this, again)
                  << chat->topDateLabel.listen(this, again) << chat->topMessages.listen(this, again)
                  << chat->isPinListOpen.listen(this, again) << chat->isMultiSelect.listen(this, again)
                  << chat->titleRefreshCounter.listen(this, again)
                  << chat->viewRefreshCounter.listen(this, again)
                  << chat->showScrollToNewest.listen(this, again) << chat->unreadAtCount.listen(this, again)
                  << chat->unreadButtonCount.listen(this, again) << chat->isPeerTyping.listen(this, again);
    }
    refreshHeader();
    refresh();
}

ZavezozorChatView::~ZavezozorChatView() {
    // Cut here, before the members and child widgets that refresh() uses are taken down.
    for (const QMetaObject::Connection& watch : std::as_const(m_watches)) {
        disconnect(watch);
    }
}

ChatNewController* ZavezozorChatView::controller() const {
    // Null when nothing is registered under the tag, so callers test the result each time instead
    // of keeping it.
    return framework::Registry::instance().tryFind<ChatNewController>(m_tag.value_or(QString()));
}

QColor ZavezozorChatView::headerColor() const {
    const ConnectionFeed* feed = defaultConnectionFeed();
    // Without a connection feed there is nothing to report an outage, so the header takes the
    // online colour.
    return QColor::fromRgba(!feed || feed->isConnected() ? kOnlineColor : kOfflineColor);
}

void ZavezozorChatView::refreshHeader() {
    QPalette palette = m_header->palette();
    // The header fills its own background, and it takes the Window role of its palette for that.
    palette.setColor(QPalette::Window, headerColor());
    m_header->setPalette(palette);
}

bool ZavezozorChatView::hasPins() const {
    const ChatNewController* owner = controller();
    return owner && ChatTopController::model(*owner).list && !ChatTopController::model(*owner).list->empty();
}

// Brings each part in line with the controller's present state. Child views that read the
// controller themselves are refreshed first; the rest is set here. Placement comes last, because
// it depends on which parts have become visible.
void ZavezozorChatView::refresh() {
    ChatNewController* owner = controller();
    const MessageBodyPtr conversation = owner ? owner->messageBody : nullptr;
    m_title->refresh();
    m_banner->refresh();
    m_jumpToNew->refresh();
    m_jumpToAt->refresh();
    m_jumpToUnread->refresh();
    // With no controller there is no state to show, so the overlays are hidden and only the
    // geometry is kept up to date.
    if (!owner) {
        m_dropHint->hide();
        m_dayBand->hide();
        m_smallCapsule->hide();
        m_atList->hide();
        m_pinList->hide();
        place();
        return;
    }
    m_atList->setVisible(owner->isAtListVisible.value());
    m_dropHint->showConversation(conversation.get());
    // The hint needs both a conversation and a running drag, so a drag over an empty page shows
    // nothing.
    m_dropHint->setVisible(conversation && owner->dragState.value() == 1);
    m_dayCapsule->setText(owner->topDateLabel.value());
    m_smallCapsule->setText(owner->topDateLabel.value());
    // The same date has two forms, each tied to a scroll state of its own: the band to
    // pcScrollState, the small capsule to listScrollState. The small one also stays away during a
    // jump to the newest message.
    m_dayBand->setVisible(owner->pcScrollState.value() == 1);
    m_smallCapsule->setVisible(owner->listScrollState.value() == 1 && !owner->isScrollingToNewest.value());
    const bool panel = owner->isInfoPanelVisible.value();
    const bool isGroup = conversation && conversation->isGroupConversation();
    if (isGroup) {
        m_groupPanel->build(owner->groupId, conversation, panel);
    } else {
        // Outside a group the manager panel is built empty and closed, so one left open by an
        // earlier group does not remain.
        m_groupPanel->build(QString(), nullptr, false);
        // The controller's own id wins; the conversation's id is used when that is empty, and an
        // empty id when there is no conversation either.
        const QString friendUuid = !owner->fUuid.isEmpty() ? owner->fUuid
                                   : conversation          ? conversation->uuid
                                                           : QString();
        m_friendPanel->build(friendUuid, conversation, conversation && panel);
    }
    // Binds only on the change from closed to open. refresh() runs on many unrelated changes, and
    // without the remembered state each of them would bind the open list again.
    if (owner->isPinListOpen.value() && !m_pinListOpen) {
        m_pinList->bind();
    }
    m_pinListOpen = owner->isPinListOpen.value();
    m_pinList->setVisible(m_pinListOpen);
    place();
}

void ZavezozorChatView::place() {
    // The overlays inside the content use its coordinates, while the drop hint and the pin list
    // use those of the page. Each raise() moves a widget above its siblings, so the order of these
    // calls is also the stacking order, and the pin list ends on top.
    const QRect content = m_content->rect();
    m_body->setGeometry(content);
    m_banner->setGeometry(0, 0, content.width(), ZavezozorTopMessageWidget::kHeight);
    m_banner->raise();
    m_atList->placeIn(content.size());
    if (m_atList->isVisible()) {
        m_atList->raise();
    }
    m_jumpToNew->place(content);
    m_jumpToAt->place(content);
    m_jumpToUnread->place(content);
    m_dropHint->setGeometry(rect());
    m_dropHint->raise();
    const bool pins = hasPins();
    // With pins the band starts at 60, which is 4 pixels inside the 64-high banner. The capsule
    // sits (48 - 28) / 2 = 10 below the band's top, so it appears at 70 and clears the banner by
    // 6.
    m_dayBand->setGeometry(0, pins ? 60 : 0, content.width(), 48);
    m_dayCapsule->move((m_dayBand->width() - m_dayCapsule->width()) / 2, (48 - m_dayCapsule->height()) / 2);
    m_dayBand->raise();
    const ConnectionFeed* feed = defaultConnectionFeed();
    const bool offline = feed && !feed->isConnected();
    // The small capsule is centred at y = 20 without pins and at 74 with them, 10 below the
    // banner. Being offline adds 56 to either, for example 74 + 56 = 130.
    m_smallCapsule->move((content.width() - m_smallCapsule->width()) / 2,
                         (pins ? 74 : 20) + (offline ? 56 : 0));
    m_smallCapsule->raise();
    m_friendPanel->place();
    m_groupPanel->place();
    m_pinList->setGeometry(rect());
    m_pinList->raise();
}

void ZavezozorChatView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    place();
}

// Reached from the body's blankTapped signal and from eventFilter(), so the time check also merges
// two reports of one click.
void ZavezozorChatView::tapBlankArea() {
    const qint64 now = uiTimers().nowMs();
    // Zero means no tap yet, so the first one passes. A dropped tap does not update the time: the
    // interval runs from the last accepted tap, and quick tapping cannot extend it.
    if (m_lastBlankTap != 0 && now - m_lastBlankTap < kTapThrottleMs) {
        return;
    }
    m_lastBlankTap = now;
    reportUsage(QStringLiteral("aba***004"));
    ChatNewController* owner = controller();
    if (!owner) {
        return;
    }
    // An open mention list takes the tap for itself. It is closed and the side panel and focus
    // stay as they are; a further tap deals with those.
    if (owner->isAtListVisible.value()) {
        owner->isAtListVisible.setValue(false);
        return;
    }
    owner->isInfoPanelVisible.setValue(false);
    owner->globalLin();
    // Only focus inside this page is cleared, so a field in another part of the window keeps its
    // cursor.
    if (QWidget* focused = QApplication::focusWidget(); focused && isAncestorOf(focused)) {
        focused->clearFocus();
    }
    ChatMessageActions::keyboardUnfocus(*owner, {});
}

void ZavezozorChatView::goBack() {
    // An open overlay uses up the step back; the page is left only when there was nothing to
    // dismiss.
    if (OverlayHost* host = OverlayHost::current(); host && host->dismiss()) {
        return;
    }
    if (framework::Navigator* navigator = framework::Navigator::instance()) {
        navigator->maybeBack();
    }
}

void ZavezozorChatView::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape || event->key() == Qt::Key_Back) {
        goBack();
        return;
    }
    // Other keys go to the base class, which leaves them unaccepted so that a parent can handle
    // them.
    QWidget::keyPressEvent(event);
}

bool ZavezozorChatView::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_content) {
        // The content can change size without the page doing so, which resizeEvent() would not
        // notice.
        if (event->type() == QEvent::Resize) {
            place();
        } else if (event->type() == QEvent::MouseButtonRelease &&
                   static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
            // A release that reached the content itself: no control under the pointer took it.
            tapBlankArea();
        }
    }
    // The event is only observed: the base class returns false, so the content still handles it in
    // the usual way.
    return QWidget::eventFilter(watched, event);
}

void ZavezozorChatView::dragEnterEvent(QDragEnterEvent* event) {
    ChatNewController* owner = controller();
    // Without a conversation there is nowhere to send the files: the drop is not taken.
    if (!owner || !owner->messageBody || !event->mimeData()->hasUrls()) {
        return;
    }
    // Accepting here is what makes Qt send the move and drop events that follow.
    event->acceptProposedAction();
    // The hint is not shown from here; it follows the controller's dragState, which refresh()
    // watches.
    onDragEntered(*owner);
}

void ZavezozorChatView::dragMoveEvent(QDragMoveEvent* event) {
    const ChatNewController* owner = controller();
    // Tested again for each move, because the conversation may change or close while the files are
    // held over the page.
    if (owner && owner->messageBody && event->mimeData()->hasUrls()) {
        event->acceptProposedAction();
    }
}

void ZavezozorChatView::dragLeaveEvent(QDragLeaveEvent*) {
    if (ChatNewController* owner = controller()) {
        onDragExit(*owner);
    }
}

void ZavezozorChatView::dropEvent(QDropEvent* event) {
    ChatNewController* owner = controller();
    // The same goes for the release: if the conversation has gone since the drag began, the drop
    // is left unaccepted.
    if (!owner || !owner->messageBody) {
        return;
    }
    event->acceptProposedAction();
    // The conversation is handed over with the files as it is at the drop, so they belong to the
    // one on show at that moment.
    onDragDone(*owner, owner->messageBody, platform::filesOf(event->mimeData()));
}

} // namespace app
