/*
 * Shows a conversation as a list of rows above an input area and keeps both in step with the chat
 * controller. Changes arrive through controller listeners, the refresh source and a polling timer;
 * rebuild() then syncs the model, lays the rows out, places the list and schedules a measurement
 * that may turn a short, bouncing list into a scrolling one. User scrolling flows the other way,
 * from the event filter and scroll bar into the controller's scroll state. The controller also
 * reaches the rows through a links object that turns list indexes into scroll offsets and viewport
 * fractions. Layout heights are shared through the controller, so placement has to come before
 * measuring.
 */
#include "app/message_views/zavezozor_chat_body.h"

#include "app/chat_screen/chat_bars.h"
#include "app/chat_screen/emoji_widget.h"
#include "app/chat_screen/pc_input_view.h"
#include "app/chat_screen/pc_transpond_view.h"
#include "app/conversation/chat_new_controller.h"
#include "app/conversation/chat_top_pins.h"
#include "app/message_views/bottom_panels.h"
#include "app/message_views/newer_rows_view.h"
#include "app/message_views/zavezozor_chat_icons.h"
#include "app/message_views/zavezozor_select_at_user_view.h"
#include "app/messaging/message_controller.h"
#include "app/messaging/message_model_ext.h"
#include "app/messaging/messaging_parts.h"
#include "app/service/records/message_values.h"
#include "app/ui_kit/connection_banner.h"
#include "app/ui_kit/layout_utils.h"
#include "app/ui_kit/mention_input.h"
#include "app/ui_kit/throttle_button.h"

#include <QApplication>
#include <QEasingCurve>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTimer>
#include <QVBoxLayout>
#include <QVariantAnimation>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace app {

namespace {

// Gives an empty string when the message is null, has no map or carries no mType, so callers can
// compare the result without checking first.
QString entryKind(const ChatMessagePtr& message) {
    return message && message->map ? message_values::textAt(*message->map, "mType").value_or(QString())
                                   : QString();
}

bool isGone(const QString& kind) {
    return kind == QLatin1String("delete") || kind == QLatin1String("clearHistory");
}

// A bar region whose content is made again for each message it shows.
QWidget* barRegion(const char* name, QWidget* parent) {
    // The region starts hidden and takes no space in the column until one of the refresh methods
    // fills and shows it.
    auto* region = new QWidget(parent);
    region->setObjectName(QString::fromLatin1(name));
    auto* layout = new QVBoxLayout(region);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    region->hide();
    return region;
}

void clearRegion(QWidget* region) {
    // The search stays with direct children because deleting one also deletes what is nested in
    // it; a recursive list would hold pointers already freed by the time qDeleteAll reached them.
    qDeleteAll(region->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly));
}

} // namespace

// The checks run in order and the first match wins. Deleted and cleared entries are ruled out
// before the flags are read, so a deleted entry that is also flagged as a time message still takes
// no space.
ZavezozorRowShow zavezozorRowShowFor(int count, const std::function<ChatMessagePtr(int)>& entryAt,
                                     int index) {
    if (index < 0 || index >= count) {
        return ZavezozorRowShow::none;
    }
    const ChatMessagePtr entry = entryAt(index);
    if (!entry) {
        return ZavezozorRowShow::none;
    }
    const QString kind = entryKind(entry);
    if (isGone(kind)) {
        return ZavezozorRowShow::none;
    }
    if (entry->isUnReadLine) {
        // Lower indexes are newer entries, drawn beneath the line. With the line at index 2, a
        // deleted entry at 1 and a text at 0, the loop passes 1 and stops at 0, so the line shows.
        // If both were deleted, or the line were at index 0, it would be hidden.
        for (int below = index - 1; below >= 0; --below) {
            if (entryKind(entryAt(below)) != QLatin1String("delete")) {
                return ZavezozorRowShow::unreadLine;
            }
        }
        return ZavezozorRowShow::none;
    }
    if (entry->isTimeMessage) {
        return ZavezozorRowShow::time;
    }
    if (entry->isNotifyMessage) {
        return ZavezozorRowShow::notice;
    }
    if (entry->isCancelAccountMessage) {
        return ZavezozorRowShow::cancelledAccount;
    }
    return ZavezozorRowShow::message;
}

// ---- The list interfaces ----

ZavezozorChatListLinks::ZavezozorChatListLinks(newer::RowsView* view)
    : m_view(view) {}

// Moves the list so that the entry's bottom edge meets the bottom of the viewport, at once or over
// durationMs. An index whose row has no rectangle leaves the list where it is.
void ZavezozorChatListLinks::scrollTo(int index, int durationMs) {
    if (!m_view) {
        return;
    }
    // An animation still running would go on writing its own values to the same scroll bar and
    // fight the new scroll.
    if (m_animation) {
        m_animation->stop();
    }
    // The rows follow the conversation on a timer: a message listed just now (the user's own, just sent) is
    // a row before the scroll looks for the newest.
    m_view->model()->sync();
    QScrollBar* bar = m_view->verticalScrollBar();
    std::optional<int> fixedTarget;
    if (index != 0) {
        const QRectF rect = m_view->rowRect(m_view->model()->rowOfIndex(index));
        if (rect.isNull()) {
            return;
        }
        // Row rectangles are relative to the viewport, so the current offset is added back. At
        // offset 300, with a row bottom at 900 in a viewport 600 high, the target is 300 + 900 -
        // 600 = 600. The clamp keeps rows near either end within the bar's range.
        fixedTarget = std::clamp(
            static_cast<int>(std::lround(bar->value() + rect.bottom() - m_view->viewport()->height())),
            bar->minimum(), bar->maximum());
    }
    // The newest row's place is the bottom wherever it is at each step: rows that arrive or grow while the
    // list moves do not leave it short.
    const auto target = [bar, fixedTarget] { return fixedTarget.value_or(bar->maximum()); };
    if (durationMs <= 0) {
        bar->setValue(target());
        return;
    }
    auto* animation = new QVariantAnimation(m_view);
    animation->setStartValue(0.0);
    animation->setEndValue(1.0);
    animation->setDuration(durationMs);
    animation->setEasingCurve(QEasingCurve::InOutCubic);
    const int start = bar->value();
    // The target is asked for again at each step. From 200 towards a maximum of 1000 the halfway
    // value is 600; if the maximum has grown to 1100 by then it is 650, and the last step lands on
    // 1100. Using the bar as context drops the connection when the bar is destroyed, which matters
    // because the lambda holds it as a raw pointer.
    QObject::connect(
        animation, &QVariantAnimation::valueChanged, bar, [bar, start, target](const QVariant& value) {
            bar->setValue(static_cast<int>(std::lround(start + (target() - start) * value.toDouble())));
        });
    m_animation = animation;
    animation->start(QAbstractAnimation::DeleteWhenStopped);
}

// Walks from the bottom row upwards, so the result starts with the newest visible entry. Rows
// without height and rows wholly outside the viewport are left out.
std::vector<ItemPosition> ZavezozorChatListLinks::itemPositionsWithEdges() const {
    std::vector<ItemPosition> positions;
    if (!m_view) {
        return positions;
    }
    // At least 1, since the edges below are divided by it and a viewport not yet laid out can have
    // no height.
    const double height = std::max(1, m_view->viewport()->height());
    const ChatListModel* model = m_view->model();
    for (int row = model->rowCount() - 1; row >= 0; --row) {
        const QRectF rect = m_view->rowRect(row);
        if (rect.height() <= 0 || rect.bottom() <= 0 || rect.top() >= height) {
            continue;
        }
        const ChatMessagePtr message = model->messageAtRow(row);
        // Edges are measured from the bottom. In a viewport 500 high, a row from 300 to 400 gives
        // 0.2 and 0.4. A row cut off by the viewport gets an edge outside 0 to 1: a bottom at 550
        // gives -0.1. The timetoken is 0 when the row has no message.
        positions.push_back({model->indexOfRow(row), (height - rect.bottom()) / height,
                             (height - rect.top()) / height, message ? message->timetoken : 0});
    }
    return positions;
}

// Brings the rows up to date before positions are read, without waiting for the polling timer, and
// leaves the model alone when it reports no change.
void ZavezozorChatListLinks::settle() {
    if (m_view && m_view->model()->looksChanged()) {
        m_view->model()->sync();
    }
}

std::vector<int> ZavezozorChatListLinks::itemPositions() const {
    std::vector<int> indexes;
    for (const ItemPosition& position : itemPositionsWithEdges()) {
        indexes.push_back(position.index);
    }
    return indexes;
}

// ---- The body ----

ZavezozorChatBody::ZavezozorChatBody(MessageController* messages, ChatNewController* chat, QWidget* parent)
    : QWidget(parent)
    , m_chat(chat) {
    setObjectName(QStringLiteral("zavezozorChatBody"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    // The area takes the height the bars leave over. It has no layout of its own: placeList() sets
    // the geometry of the banner, the list and the mention picker inside it.
    m_area = new QWidget(this);
    m_area->setObjectName(QStringLiteral("messageArea"));
    column->addWidget(m_area, 1);
    m_netBar = new PubnubNetStatusAniView(nullptr, m_area);
    m_list = new newer::RowsView(m_area);
    m_list->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The viewport is watched for wheel and mouse events, the area for its own resizes and for
    // clicks beside the list. Both end up in eventFilter().
    m_list->viewport()->installEventFilter(this);
    m_area->installEventFilter(this);
    // Shared ownership, because the controller is handed the same object in attachList(). The
    // links hold the view through a QPointer, so calls made after the view is gone find null and
    // do nothing.
    m_links = std::make_shared<ZavezozorChatListLinks>(m_list);
    // The rule counts from the newest entry while the view counts rows from the top, hence the
    // conversion through indexOfRow().
    m_list->setRowHidden([this](int row) {
        const ChatListModel* model = m_list->model();
        return zavezozorRowShowFor(
                   model->rowCount(), [model](int index) { return model->messageAtIndex(index); },
                   model->indexOfRow(row)) == ZavezozorRowShow::none;
    });
    QScrollBar* bar = m_list->verticalScrollBar();
    connect(bar, &QScrollBar::valueChanged, this, [this] {
        scrollUpdated();
        m_links->positionsMoved();
    });
    // Grabbing the scroll bar counts as a user drag, just like the wheel, so it also drops focus
    // and closes the bottom panel.
    connect(bar, &QScrollBar::sliderPressed, this, [this] {
        m_sliderDown = true;
        userDragged();
        scrollStarted();
    });
    connect(bar, &QScrollBar::sliderReleased, this, [this] {
        m_sliderDown = false;
        scrollEnded();
    });
    // Rows that arrive or change height can alter which entries are visible while the scroll value
    // stays the same, so a change of range is reported too.
    connect(bar, &QScrollBar::rangeChanged, this, [this] { m_links->positionsMoved(); });

    m_replyBar = barRegion("replyBar", this);
    m_editBar = barRegion("editBar", this);
    m_forwardBar = barRegion("forwardBar", this);
    column->addWidget(m_replyBar);
    column->addWidget(m_editBar);
    column->addWidget(m_forwardBar);

    m_inputArea = barRegion("inputArea", this);
    // Unlike the other regions the input area starts visible; refreshInput() swaps it with the
    // multi-select bar afterwards.
    m_inputArea->show();
    column->addWidget(m_inputArea);
    m_multiSelectBar = new QWidget(this);
    m_multiSelectBar->setObjectName(QStringLiteral("multiSelectBar"));
    m_multiSelectBar->setFixedHeight(kMultiSelectHeight);
    fillBackground(m_multiSelectBar, Qt::white);
    {
        auto* row = new QHBoxLayout(m_multiSelectBar);
        row->setContentsMargins(40, 0, 40, 0);
        m_delete = new ThrottleButton(
            [this] {
                if (m_chat) {
                    ChatTopController::deleteMoreMessage(*m_chat);
                }
            },
            new ZavezozorAssetIcon(QStringLiteral("zavezozor_menu_delete"), ZavezozorAssetIcon::Glyph::remove,
                                   QSize(28, 28), QColor(0xFFF0445A)),
            m_multiSelectBar);
        m_delete->setObjectName(QStringLiteral("multiSelectDelete"));
        m_forward = new ThrottleButton(
            [this] {
                if (m_chat) {
                    ChatTopController::transmitMoreMessage(*m_chat);
                }
            },
            new ZavezozorAssetIcon(QStringLiteral("ic_forward"), ZavezozorAssetIcon::Glyph::forward,
                                   QSize(28, 28), QColor(0xFF9D6FFF)),
            m_multiSelectBar);
        m_forward->setObjectName(QStringLiteral("multiSelectForward"));
        row->addWidget(m_delete);
        row->addStretch(1);
        row->addWidget(m_forward);
    }
    m_multiSelectBar->hide();
    column->addWidget(m_multiSelectBar);

    m_panelSlot = barRegion("bottomPanelSlot", this);
    column->addWidget(m_panelSlot);

    m_bounceBack = new QVariantAnimation(this);
    m_bounceBack->setDuration(200);
    m_bounceBack->setEasingCurve(QEasingCurve::OutCubic);
    // Each animation step moves the list by the new offset, so the spring back is a series of
    // placements rather than a scroll.
    connect(m_bounceBack, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        m_bounce = value.toInt();
        placeList();
    });

    if (messages) {
        m_watches << messages->refreshCount.observable().listen(this, [this](const int&) { rebuild(); });
    } else if (ConversationRefreshLink* refresh = messagingParts().refresh) {
        refresh->onRefresh(this, [this] { rebuild(); });
    }
    // Until every change of the list raises the refresh counter, a glance at the list's ends each turn of a
    // short timer stands in for it, as on the desktop page.
    auto* glance = new QTimer(this);
    glance->setInterval(150);
    connect(glance, &QTimer::timeout, this, [this] {
        if (m_list->model()->looksChanged()) {
            rebuild();
        }
    });
    glance->start();

    if (m_chat) {
        // The callback below is stored in the controller, which may live longer than this widget;
        // the guarded pointer turns a late call into nothing.
        QPointer<ZavezozorChatBody> self(this);
        // The desktop chat area may share the controller: what it held comes back when this body goes.
        m_previousHidePanel = m_chat->hidePanelCallback;
        // The old hooks have to be read before the callback is replaced and attachList() is
        // called, otherwise the destructor would hand this body's own hooks back.
        m_previousScroller = m_chat->itemScrollController;
        m_previousPositions = m_chat->itemPositionsListener;
        m_chat->hidePanelCallback = [self] {
            if (self) {
                self->hidePanel();
            }
        };
        m_list->setConversation(m_chat->messageBody, m_chat->tag);
        // One object serves both interfaces, scrolling and position reporting.
        m_chat->attachList(m_links, m_links);
        // A generic lambda, because the observables carry different value types while the reaction
        // is the same.
        const auto bars = [this](const auto&) { refreshBars(); };
        m_watches << m_chat->isReply.listen(this, bars) << m_chat->isEdit.listen(this, bars)
                  << m_chat->isTransmit.listen(this, bars) << m_chat->transmitMessages.listen(this, bars);
        m_watches << m_chat->isMultiSelect.listen(this, [this](const bool&) { refreshInput(); });
        m_watches << m_chat->panelController.listen(this, [this](const PanelType&) { refreshPanel(); });
        m_watches << m_chat->isAtListVisible.listen(this, [this](const bool&) { refreshAtView(); });
    }
    // Reads the controller's present values once, so that the regions match a reply, edit or panel
    // that was already open when this body was made.
    refreshBars();
    refreshInput();
    refreshPanel();
    refreshAtView();
    rebuild();
    // One measurement once the first frame is out.
    QPointer<ZavezozorChatBody> self(this);
    m_measure = uiTimers().start(
        0,
        [self] {
            if (self) {
                self->m_measure.reset();
                self->getSize();
            }
        },
        this);
}

ZavezozorChatBody::~ZavezozorChatBody() {
    // The listeners go first, so that a controller change during the teardown below can't call
    // back into a body being destroyed.
    for (const QMetaObject::Connection& watch : std::as_const(m_watches)) {
        disconnect(watch);
    }
    for (std::optional<UiTimers::TimerId>* timer : {&m_scrollEnd, &m_measure}) {
        if (*timer) {
            uiTimers().cancel(**timer);
        }
    }
    // The hooks are restored only while the controller still holds this body's links. If another
    // list has attached itself since, its hooks stay untouched.
    if (m_chat && !m_chat->isClosed() && m_chat->itemScrollController.get() == m_links.get()) {
        // The controller outlives the page on the desktop: its hooks go back to what they were.
        m_chat->hidePanelCallback = m_previousHidePanel;
        m_chat->attachList(m_previousScroller, m_previousPositions);
    }
}

ChatPCInputView* ZavezozorChatBody::inputView() const {
    return m_input;
}

SelectAtUserView* ZavezozorChatBody::atView() const {
    return m_atView;
}

int ZavezozorChatBody::entryCount() const {
    // Counts the conversation's entries, whether or not they take a row, and gives 0 without a
    // controller or conversation.
    return m_chat && m_chat->messageBody ? m_chat->messageBody->messages.length() : 0;
}

bool ZavezozorChatBody::listScrolls() const {
    // With kEntryLimit at 15, a list of 14 entries scrolls only after a measurement has set
    // overflow mode, while 15 scroll whatever their height.
    return m_overflowMode || entryCount() >= kEntryLimit;
}

// The order matters: the model must hold the right conversation before it is synced, and the rows
// must be laid out before placeList() reads their content height.
void ZavezozorChatBody::rebuild() {
    if (m_chat && m_list->model()->conversation() != m_chat->messageBody) {
        m_list->setConversation(m_chat->messageBody, m_chat->tag);
        refreshInput();
    }
    m_list->model()->sync();
    m_list->relayout();
    placeList();
    refreshBars();
    // Restarting the timer lets a burst of refreshes end in one measurement. Rebuilds at 0, 100
    // and 200 ms with a 150 ms delay measure once, at 350 ms.
    if (m_measure) {
        uiTimers().cancel(*m_measure);
    }
    QPointer<ZavezozorChatBody> self(this);
    m_measure = uiTimers().start(
        kMeasureDelayMs,
        [self] {
            if (self) {
                self->m_measure.reset();
                self->getSize();
            }
        },
        this);
}

// Records the height a short list needs and switches to overflow mode once that fills the space.
// It relies on listMaxHeight, which placeList() writes.
void ZavezozorChatBody::getSize() {
    if (!m_chat || !m_list->isVisible() || m_overflowMode || entryCount() >= kEntryLimit) {
        return;
    }
    const int height = static_cast<int>(
        std::floor(std::min<double>(m_list->contentHeight() + kTopSpace, m_chat->listMaxHeight)));
    m_chat->listContentHeight = height;
    // With 600 available, rows of 400 plus the 12 of top space give 412 and the list stays short;
    // rows of 590 give 602, capped to 600, and it starts to scroll. The test for a positive
    // maximum matters because an area without height would give 0 >= 0 and set the mode for good.
    if (m_chat->listMaxHeight > 0 && height >= m_chat->listMaxHeight) {
        m_overflowMode = true;
        placeList();
    }
}

// Lays out the area by hand: the offline banner on top, then the top space, then the list moved by
// the bounce. It also publishes the space left under the banner to the controller for getSize().
void ZavezozorChatBody::placeList() {
    const int areaHeight = m_area->height();
    const int netHeight =
        m_netBar->isVisible() && m_netBar->showsOffline() ? PubnubNetStatusAniView::kHeight : 0;
    m_netBar->setGeometry(0, 0, m_area->width(), netHeight);
    const int maxHeight = std::max(0, areaHeight - netHeight);
    if (m_chat) {
        m_chat->listMaxHeight = maxHeight;
    }
    const bool scrolls = listScrolls();
    // A list that has begun to scroll must not keep a bounce offset. The animation is stopped
    // first, or its next step would write an offset back.
    if (scrolls && m_bounce != 0) {
        m_bounceBack->stop();
        m_bounce = 0;
    }
    const int room = std::max(0, maxHeight - kTopSpace);
    // A scrolling list fills the room, a short one is as tall as its rows. In an area 600 high
    // without the banner the room is 588; rows of 200.4 give a list of 201, rounded up so that the
    // last row isn't clipped.
    const int height = scrolls ? room : std::min(room, static_cast<int>(std::ceil(m_list->contentHeight())));
    m_list->setGeometry(0, netHeight + kTopSpace + m_bounce, m_area->width(), height);
    if (m_atView) {
        m_atView->placeIn(m_area->rect());
        // The picker shares the area with the list and has to stay on top of it.
        m_atView->raise();
    }
}

void ZavezozorChatBody::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (m_chat) {
        m_chat->listMaxHeight = m_area->height();
    }
    placeList();
}

void ZavezozorChatBody::refreshBars() {
    ChatNewController* owner = m_chat;
    const ChatMessagePtr reply = owner && owner->isReply.value() ? owner->replyMessage : nullptr;
    // The reply bar is rebuilt only when the message pointer changes, so the frequent calls from
    // rebuild() leave the shown widget in place.
    if (reply != m_replyShown) {
        m_replyShown = reply;
        clearRegion(m_replyBar);
        if (reply) {
            m_replyBar->layout()->addWidget(new MessageReplyWidget(reply, owner->tag, m_replyBar));
        }
    }
    m_replyBar->setVisible(reply != nullptr);
    // The edit and forward bars are made again with every refresh.
    const ChatMessagePtr edited = owner && owner->isEdit.value() ? owner->editingMessage : nullptr;
    clearRegion(m_editBar);
    m_editShown = edited;
    if (edited) {
        m_editBar->layout()->addWidget(new MessageEditWidget(edited, owner, m_editBar));
    }
    m_editBar->setVisible(edited != nullptr);
    clearRegion(m_forwardBar);
    const bool forwarding = owner && owner->isTransmit.value();
    if (forwarding) {
        m_forwardBar->layout()->addWidget(
            new TransmitInfoView(owner->transmitMessages.value(), m_forwardBar));
    }
    m_forwardBar->setVisible(forwarding);
}

void ZavezozorChatBody::refreshInput() {
    const bool multiSelect = m_chat && m_chat->isMultiSelect.value();
    // The input bar belongs to one conversation: it is made again when the controller shows another.
    if (m_chat && (!m_input || m_inputFor != m_chat->messageBody)) {
        // The delete also clears the guarded pointer, and deleting null on the first call does
        // nothing. The old input goes before the new one is added, so the layout doesn't hold two.
        delete m_input;
        m_inputFor = m_chat->messageBody;
        m_input = new ChatPCInputView(m_chat->messageBody, m_chat->tag, m_inputArea);
        m_inputArea->layout()->addWidget(m_input);
    }
    // During multi-select the input is hidden, not destroyed, so the same widget returns
    // afterwards.
    m_inputArea->setVisible(!multiSelect && m_input);
    m_multiSelectBar->setVisible(multiSelect);
}

void ZavezozorChatBody::refreshPanel() {
    const PanelType wanted = m_chat ? m_chat->panelController.value() : PanelType::none;
    // The same panel value is enough to stop only if its widget still exists or the value needs
    // none. A panel deleted elsewhere leaves m_panel null and is made again.
    if (wanted == m_panelShown && (m_panel || wanted == PanelType::none || wanted == PanelType::keyboard)) {
        return;
    }
    m_panelShown = wanted;
    delete m_panel;
    m_panel = nullptr;
    // A value that needs a widget can come only from the controller, since a null m_chat gives
    // PanelType::none; the cases below may therefore dereference it. The keyboard value shows no
    // widget and closes the slot.
    switch (wanted) {
    case PanelType::emoji:
        m_panel = new EmojiWidget(m_chat->messageBody, false, m_panelSlot);
        break;
    case PanelType::tool:
        m_panel = makeToolsPanel(*m_chat, m_panelSlot);
        break;
    case PanelType::commonPhrases:
        m_panel = makePhrasesPanel(*m_chat, m_panelSlot);
        break;
    case PanelType::none:
    case PanelType::keyboard:
        break;
    }
    if (m_panel) {
        m_panelSlot->layout()->addWidget(m_panel);
    }
    m_panelSlot->setVisible(m_panel != nullptr);
}

void ZavezozorChatBody::refreshAtView() {
    const bool shown = m_chat && m_chat->isAtListVisible.value();
    if (shown && !m_atView) {
        // A new picker for every opening: it slides up afresh with nothing chosen.
        m_atView = new SelectAtUserView(m_area);
        m_atView->placeIn(m_area->rect());
        m_atView->show();
        m_atView->raise();
    } else if (!shown && m_atView) {
        // Removed at once, without sliding down.
        delete m_atView;
    }
}

// Setting the value is enough to remove the panel, because the listener on panelController runs
// refreshPanel(). Focus is cleared only if the input's text box holds it, which leaves other
// fields alone.
void ZavezozorChatBody::hidePanel() {
    if (m_chat) {
        m_chat->panelController.setValue(PanelType::none);
    }
    if (m_input && m_input->form()) {
        if (QWidget* box = m_input->form()->textBox(); box && box->hasFocus()) {
            box->clearFocus();
        }
    }
}

void ZavezozorChatBody::userDragged() {
    // The search for the focused widget starts at the parent, so fields beside this body on the
    // same page lose focus too.
    QWidget* page = parentWidget() ? parentWidget() : this;
    if (QWidget* focused = QApplication::focusWidget(); focused && page->isAncestorOf(focused)) {
        focused->clearFocus();
    }
    QPointer<ChatNewController> chat = m_chat;
    // The callback is looked up when the timer fires, not now, so whichever hook the controller
    // holds at that moment is the one called.
    uiTimers().start(
        kHidePanelDelayMs,
        [chat] {
            if (chat && chat->hidePanelCallback) {
                chat->hidePanelCallback();
            }
        },
        this);
}

void ZavezozorChatBody::scrollStarted() {
    // A new movement cancels the pending end of the last one, so the controller sees one
    // continuous scroll instead of a stop between two wheel steps.
    if (m_scrollEnd) {
        uiTimers().cancel(*m_scrollEnd);
        m_scrollEnd.reset();
    }
    m_scrolling = true;
    if (m_chat && m_chat->listScrollState.value() != 1) {
        m_chat->listScrollState.setValue(1);
    }
}

void ZavezozorChatBody::scrollUpdated() {
    if (m_chat) {
        m_chat->pcStartScroll();
    }
}

void ZavezozorChatBody::scrollEnded() {
    if (m_scrollEnd) {
        uiTimers().cancel(*m_scrollEnd);
    }
    QPointer<ZavezozorChatBody> self(this);
    // The end is reported after kScrollEndMs of quiet. Wheel steps at 0 and 100 ms set the scroll
    // state back to 0 at 350 ms, because the second step cancels the first one's timer.
    m_scrollEnd = uiTimers().start(
        kScrollEndMs,
        [self] {
            if (!self) {
                return;
            }
            self->m_scrollEnd.reset();
            self->m_scrolling = false;
            if (self->m_chat) {
                self->m_chat->listScrollState.setValue(0);
            }
        },
        this);
}

void ZavezozorChatBody::bounceBy(int delta) {
    m_bounceBack->stop();
    // A quarter of the wheel delta is added to the present offset. From rest, 120 moves the list
    // 30 pixels down and 400 would give 100, limited to 60. Stopping the animation beforehand lets
    // quick steps add up from where the list stands.
    m_bounce = std::clamp(m_bounce + delta / 4, -kBounceLimit, kBounceLimit);
    placeList();
    m_bounceBack->setStartValue(m_bounce);
    m_bounceBack->setEndValue(0);
    m_bounceBack->start();
}

// A point is blank when it lies in no row, or in a row whose layout has no area there. A row
// without a layout counts as blank as well.
bool ZavezozorChatBody::isBlankAt(QPoint viewportPoint) const {
    const ChatListModel* model = m_list->model();
    for (int row = 0; row < model->rowCount(); ++row) {
        const QRectF rect = m_list->rowRect(row);
        if (rect.height() <= 0 || !rect.contains(viewportPoint)) {
            continue;
        }
        const std::shared_ptr<const newer::RowLayout> layout = m_list->layoutOfRow(row);
        // The layout works in coordinates of its own row: a point at y 340 in a row that starts at
        // 300 is looked up at 40.
        return !layout || layout->areaAt(QPointF(viewportPoint) - rect.topLeft()) == newer::RowArea::none;
    }
    return true;
}

bool ZavezozorChatBody::eventFilter(QObject* watched, QEvent* event) {
    const bool onList = watched == m_list->viewport();
    if (!onList && watched != m_area) {
        return QWidget::eventFilter(watched, event);
    }
    switch (event->type()) {
    case QEvent::Wheel: {
        if (!onList) {
            break;
        }
        auto* wheel = static_cast<QWheelEvent*>(event);
        userDragged();
        scrollStarted();
        // Sending the event to the bar changes its value, and the valueChanged connection then
        // calls scrollUpdated(). A bounce leaves the bar alone, so that branch has to call it
        // itself.
        if (listScrolls()) {
            QCoreApplication::sendEvent(m_list->verticalScrollBar(), wheel);
        } else {
            // A short list only bounces, and springs back.
            bounceBy(wheel->angleDelta().y());
            scrollUpdated();
        }
        scrollEnded();
        // The event is consumed here; passed on, the view could handle the same wheel step a
        // second time.
        return true;
    }
    case QEvent::MouseButtonPress: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        m_pressAt = mouse->position().toPoint();
        // The press is judged now and remembered, since the rows may have moved by the time the
        // button is released. Another button clears the mark.
        m_pressOnBlank = mouse->button() == Qt::LeftButton && (!onList || isBlankAt(m_pressAt));
        break;
    }
    case QEvent::MouseButtonRelease: {
        auto* mouse = static_cast<QMouseEvent*>(event);
        // Both events must come from the left button and lie less than 4 pixels apart, counted as
        // horizontal plus vertical distance: a shift of 2 and 1 is still a tap, 2 and 2 is not.
        if (m_pressOnBlank && mouse->button() == Qt::LeftButton &&
            (mouse->position().toPoint() - m_pressAt).manhattanLength() < 4) {
            m_pressOnBlank = false;
            emit blankTapped();
        }
        break;
    }
    case QEvent::Resize:
        // Bars and panels that open or close change the area's height while the body keeps its
        // size, so resizeEvent() alone would miss it. The viewport is left out because placeList()
        // itself resizes the list.
        if (!onList) {
            placeList();
        }
        break;
    default:
        break;
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace app
