/*
 * Runs the desktop conversation area: a list of adjustable width, a divider to drag, and a stack
 * that shows a placeholder, the open conversation or a wallet page. The state lives in a
 * PcMainChatController kept in the registry; openings, closings and mode changes alter that
 * controller, and the page listens to its values and picks the widget to show in refreshRightPane.
 * Callers reach it through hooks, a pane link and mode access that are installed at start-up or by
 * the page, and several of these create the controller when it is absent, so a conversation can be
 * opened before the page exists.
 */
#include "app/chat_screen/pc_main_chat_page.h"

#include "app/chat_screen/chat_new_view.h"
#include "app/conversation/chat_input_controller.h"
#include "app/conversation/chat_new_controller.h"
#include "app/conversation/chat_side_controllers.h"
#include "app/conversation/chat_top_pins.h"
#include "app/messaging/message_controller.h"
#include "app/messaging/message_management_service.h"
#include "app/messaging/message_model_ext.h"
#include "app/ui_kit/chat_area_panes.h"
#include "app/ui_kit/page_sources.h"
#include "app/ui_kit/route_trace.h"
#include "engine/engine.h"
#include "framework/registry.h"
#include "framework/task.h"
#include "framework/translations.h"
#include "platform/window_manager.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace app {

namespace {

constexpr double kDividerWidth = 2.67;
// What the window keeps beside the list: the navigation rail's room and the conversation's least width.
constexpr int kRailRoom = 80;
constexpr int kConversationMinWidth = 520;
constexpr int kMinWindowHeight = 800;

// The open conversation's controller is the one the receive path and the list read and mark.
void installOpenConversation(ChatNewController* controller) {
    // Works on a copy of the current parts and puts it back, so the other members keep their
    // values while this one changes.
    MessagingParts parts = messagingParts();
    parts.openConversation = controller;
    installMessagingParts(std::move(parts));
}

// The pane the conversation list and the search results open conversations in.
class AreaPane final : public ChatPaneLink {
public:
    explicit AreaPane(PcMainChatController& area)
        : m_area(&area) {}
    void prepareSwitch() override {
        // Looks the controller up without creating it: before the first opening there is no scroll
        // position or info panel to reset.
        if (auto* chat = framework::Registry::instance().tryFind<ChatNewController>()) {
            chat->pcScrollState.setValue(0);
            chat->isInfoPanelVisible.setValue(false);
        }
    }
    void updateChat(const MessageBodyPtr& conversation, const QMap<QString, QString>& arguments) override {
        if (m_area) {
            m_area->updateChat(conversation, arguments);
        }
    }
    void cleanRoom() override {
        if (m_area) {
            m_area->cleanRoom();
        }
    }

private:
    // The controller belongs to the registry, not to this link. The guarded pointer turns null if
    // the controller is destroyed first, and the calls above then do nothing.
    QPointer<PcMainChatController> m_area;
};

// The messaging core opens conversations here and lets go of a group's member list through these.
const bool kChatAreaHooksInstalled = [] {
    // The hooks are set while static objects initialise, so each lambda looks in the registry when
    // it is called and holds no pointer from start-up.
    ChatAreaHooks& hooks = chatAreaHooks();
    hooks.updateChat = [](const MessageBodyPtr& conversation, QMap<QString, QString> parameters) {
        framework::Registry& registry = framework::Registry::instance();
        auto* area = registry.tryFind<PcMainChatController>();
        if (!area) {
            // With no page built yet, the controller made here keeps the opening; a page
            // constructed later finds it in the registry and shows the conversation in its first
            // refresh.
            area = &registry.put(std::make_unique<PcMainChatController>());
        }
        area->updateChat(conversation, std::move(parameters));
    };
    hooks.dropGroupMemberList = [] {
        framework::Registry& registry = framework::Registry::instance();
        if (registry.isRegistered<MemberListSelectController>()) {
            registry.remove<MemberListSelectController>({}, true);
        }
    };
    hooks.jumpToMessage = [](qint64 timeToken) {
        if (auto* chat = framework::Registry::instance().tryFind<ChatNewController>()) {
            framework::startTask(chatJumpActions().jumpToReplyMessage(*chat, timeToken),
                                 QStringLiteral("jumpToReplyMessage"));
        }
    };
    return true;
}();

} // namespace

// ---- The controller ----

void PcMainChatController::updateChat(MessageBodyPtr conversation, QMap<QString, QString> parameters) {
    framework::Registry& registry = framework::Registry::instance();
    ChatNewController* chat = registry.tryFind<ChatNewController>();
    if (!chat) {
        if (!registry.isRegistered<ChatInputController>()) {
            registry.put(std::make_unique<ChatInputController>());
        }
        chat = &registry.put(std::make_unique<ChatNewController>());
        // The destroyed signal comes from QObject's own destructor, when the derived part is
        // already gone, so the pointer is only compared here, not followed. The comparison also
        // leaves a newer controller in place if one has been installed since.
        QObject::connect(chat, &QObject::destroyed, [chat] {
            if (messagingParts().openConversation == chat) {
                installOpenConversation(nullptr);
            }
        });
    }
    // Set at every opening, not just when the controller is created, and before openConversation
    // so that code run by the opening already finds this controller in the messaging parts.
    installOpenConversation(chat);
    // A conversation opened over a wallet pane shows itself.
    rightPaneMode.setValue(0);
    roomLeft = false;
    // The controller's opening removes the unread line of the conversation shown before.
    chat->openConversation(std::move(conversation), std::move(parameters));
    // The focus callback may be unset, so it is tested before the call.
    if (chat->iController().requestFocus) {
        chat->iController().requestFocus();
    }
    // Raised last, so the refresh it triggers sees the new mode, roomLeft and conversation
    // together. Counting up gives a new value even when the same conversation is opened again.
    openChatCounter.setValue(openChatCounter.value() + 1);
}

// Leaves the conversation without destroying its controller: roomLeft makes refreshRightPane
// choose the placeholder until the next updateChat clears it. Changing roomLeft does not itself
// refresh the page, hence the step of the counter.
void PcMainChatController::cleanRoom() {
    roomLeft = true;
    if (framework::Registry::instance().isRegistered<ChatNewController>()) {
        if (QWidget* focused = QApplication::focusWidget()) {
            focused->clearFocus();
        }
        openChatCounter.setValue(openChatCounter.value() + 1);
    }
}

// Takes one step of a drag and refuses it whole, without clipping, if it would cross a bound. The
// second upper bound is (1066 - 80) / 2 = 493, so at width 490 a step of 5 gives 495, returns
// false and leaves 490. Each bound is tested only in its own direction, so a width beyond one can
// still be dragged back.
bool PcMainChatController::dragDivider(double dx) {
    const double width = listWidth.value() + dx;
    if (dx < 0 && width < kMinListWidth) {
        return false;
    }
    if (dx > 0 && (width > kMaxListWidth || width > (1066.0 - kRailRoom) / 2)) {
        return false;
    }
    listWidth.setValue(width);
    return true;
}

// The list's width plus the fixed room beside it: a list of 400 gives 400 + 80 + 520 = 1000 wide
// by 800 high. A fraction in the list's width is cut off.
QSize PcMainChatController::minimumWindowSize() const {
    return QSize(int(listWidth.value()) + kRailRoom + kConversationMinWidth, kMinWindowHeight);
}

// ---- The divider ----

ChatAreaDivider::ChatAreaDivider(QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("chatAreaDivider"));
    setFixedWidth(3);
    setMouseTracking(true);
}

void ChatAreaDivider::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(QRectF(0, 0, 1.33, height()), Qt::white);
    painter.fillRect(QRectF(1.33, 0, 0.67, height()), QColor(0xFFD9D6E5));
    (void)kDividerWidth;
}

void ChatAreaDivider::enterEvent(QEnterEvent*) {
    emit hovered(true);
}

void ChatAreaDivider::leaveEvent(QEvent*) {
    // During a drag the pointer may run ahead of the narrow strip; the hover is kept until
    // mouseReleaseEvent, which reports its end if the pointer is then outside.
    if (!m_dragging) {
        emit hovered(false);
    }
}

void ChatAreaDivider::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        m_dragging = true;
        // Global coordinates are needed because the divider moves with the list it resizes; a
        // local position would shift under a still pointer.
        m_lastX = event->globalPosition().x();
    }
}

void ChatAreaDivider::mouseMoveEvent(QMouseEvent* event) {
    if (!m_dragging) {
        return;
    }
    const double x = event->globalPosition().x();
    // Each signal carries the step since the previous move, not the distance from the press: from
    // 400 to 404 and then 403 it sends 4 and -1.
    const double dx = x - m_lastX;
    m_lastX = x;
    if (dx != 0) {
        emit dragged(dx);
    }
}

void ChatAreaDivider::mouseReleaseEvent(QMouseEvent* event) {
    if (m_dragging && event->button() == Qt::LeftButton) {
        m_dragging = false;
        emit dragEnded();
        if (!rect().contains(event->position().toPoint())) {
            emit hovered(false);
        }
    }
}

// The pages of other subsystems move the right pane through the kit's access (app/ui_kit/chat_area_panes.h).
const bool kChatAreaModeInstalled = [] {
    // Setting a mode creates the controller if needed, so the mode waits for a page built later;
    // reading creates nothing and gives 0 without one.
    ChatAreaPanes::installModeAccess(
        {[](int mode) {
             framework::Registry& registry = framework::Registry::instance();
             registry.findOrPut<PcMainChatController>([] { return std::make_unique<PcMainChatController>(); })
                 .rightPaneMode.setValue(mode);
         },
         [] {
             auto* area = framework::Registry::instance().tryFind<PcMainChatController>();
             return area ? area->rightPaneMode.value() : 0;
         }});
    return true;
}();

// ---- The page ----

PcMainChatPage::PcMainChatPage(QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("pcMainChatPage"));
    framework::Registry& registry = framework::Registry::instance();
    // The registry owns the controller and the page keeps a plain pointer, so the controller must
    // stay registered for as long as the page lives.
    m_controller = registry.tryFind<PcMainChatController>();
    if (!m_controller) {
        m_controller = &registry.put(std::make_unique<PcMainChatController>());
    }
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);

    m_listBox = new QWidget(this);
    m_listBox->setObjectName(QStringLiteral("conversationListBox"));
    auto* listColumn = new QVBoxLayout(m_listBox);
    listColumn->setContentsMargins(0, 0, 0, 0);
    // The conversation list is the desktop list's own page, taken from the page registrations: the room that
    // draws it is built on this one.
    if (const PageSources::PageSource list = PageSources::find(QStringLiteral("/pc_message")); list.page) {
        m_list = list.page();
        listColumn->addWidget(m_list);
    }
    row->addWidget(m_listBox);

    m_divider = new ChatAreaDivider(this);
    row->addWidget(m_divider);

    m_right = new QStackedWidget(this);
    m_right->setObjectName(QStringLiteral("chatRightPane"));
    m_default = new QLabel(m_right);
    m_default->setObjectName(QStringLiteral("chatDefaultView"));
    static_cast<QLabel*>(m_default)->setAlignment(Qt::AlignCenter);
    m_default->setStyleSheet(QStringLiteral("background: #F5F5F8; color: #B0B0B8; font-size: 28px;"));
    static_cast<QLabel*>(m_default)->setText(QStringLiteral("Murvel"));
    m_chat = new ChatNewView(std::nullopt, m_right);
    m_right->addWidget(m_default);
    m_right->addWidget(m_chat);
    row->addWidget(m_right, 1);

    connect(m_divider, &ChatAreaDivider::dragged, this, [this](double dx) { m_controller->dragDivider(dx); });
    connect(m_divider, &ChatAreaDivider::dragEnded, this, &PcMainChatPage::dragEnded);
    connect(m_divider, &ChatAreaDivider::hovered, this,
            [this](bool inside) { m_controller->setDividerHover(inside); });
    // The drag handler ignores dragDivider's result: a refused step leaves listWidth unchanged, so
    // the box keeps its width.
    m_controller->listWidth.listen(this, [this](double width) { m_listBox->setFixedWidth(int(width)); });
    m_controller->dividerHoverCounter.listen(this, [this](int) {
        m_divider->setCursor(m_controller->dividerCursor);
        m_divider->update();
    });
    m_controller->openChatCounter.listen(this, [this](int) { refreshRightPane(); });
    m_controller->rightPaneMode.listen(this, [this](int) { refreshRightPane(); });
    // The controller may be older than this page, so the width it already holds is applied once
    // here.
    m_listBox->setFixedWidth(int(m_controller->listWidth.value()));

    m_pane = std::make_unique<AreaPane>(*m_controller);
    setChatPane(m_pane.get());
    refreshRightPane();
}

PcMainChatPage::~PcMainChatPage() {
    // The link is owned by this page and dies with it, so it is withdrawn first, but only if
    // another page has not put its own in its place.
    if (chatPane() == m_pane.get()) {
        setChatPane(nullptr);
    }
}

// Chooses the right pane from the controller's present state, so it can run at any time and
// repeatedly. Wallet modes are tested first and therefore show even with no conversation open or
// after the room was left; the range test relies on their constants being consecutive.
void PcMainChatPage::refreshRightPane() {
    Analytics::screenView(QStringLiteral("PcMainChatPage"));
    auto* chat = framework::Registry::instance().tryFind<ChatNewController>();
    const bool open = chat && chat->messageBody && !chat->messageBody->sendChannel.isEmpty();
    const int mode = m_controller->rightPaneMode.value();
    // The wallet's pages (the transfer, its result, the collection of a transfer card, the top-up's handled
    // request) are the chat's own steps: they show over whatever the pane showed, each from its registration.
    if (mode >= kChatAreaTransfer && mode <= kChatAreaTopUpHandleSuccess) {
        if (!showWalletPane(mode)) {
            m_right->setCurrentWidget(m_default);
        }
        return;
    }
    if (m_controller->openChatCounter.value() == 0 || mode != kChatAreaConversation || !open ||
        m_controller->roomLeft) {
        m_right->setCurrentWidget(m_default);
        return;
    }
    // The view sits in the stack from construction, before any conversation exists, so it is bound
    // at each refresh that shows it, before it comes to the front.
    m_chat->bind();
    m_right->setCurrentWidget(m_chat);
}

// Readiness is asked on every call, even for a page already built; a source without a ready
// function counts as ready. Built pages are kept by mode and reused, while a failed make is not
// stored, so the next call tries again.
bool PcMainChatPage::showWalletPane(int mode) {
    const ChatAreaPaneSource source = ChatAreaPanes::find(mode);
    if (!source.make || (source.ready && !source.ready())) {
        return false;
    }
    QWidget* page = m_walletPanes.value(mode);
    if (!page) {
        page = source.make(m_right);
        if (!page) {
            return false;
        }
        m_walletPanes.insert(mode, page);
        m_right->addWidget(page);
    }
    m_right->setCurrentWidget(page);
    return true;
}

// Prefers the window manager of the running engine and otherwise makes one of its own on first
// need, which later calls reuse.
platform::WindowManager* PcMainChatPage::windowManager() {
    if (engine::Engine* engine = engine::Engine::current()) {
        if (auto* manager = engine->findPlugin<platform::WindowManager>()) {
            return manager;
        }
    }
    if (!m_ownWindowManager) {
        m_ownWindowManager = std::make_unique<platform::WindowManager>(this);
    }
    return m_ownWindowManager.get();
}

// The window's minimum follows the list only once the drag is over, not at each step.
void PcMainChatPage::dragEnded() {
    if (platform::WindowManager* manager = windowManager()) {
        manager->setMinimumSize(m_controller->minimumWindowSize());
    }
}

namespace {
// Registers a factory at start-up; the page itself is built when the factory is called, without a
// parent, so the caller has to place or delete it.
const bool kPcMainChatPageRegistered = PageSources::registerPage(
    QStringLiteral("pcMainChatPage"), {[] { return static_cast<QWidget*>(new PcMainChatPage); }, nullptr});
} // namespace

} // namespace app
