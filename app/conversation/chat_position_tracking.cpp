// The visible-position pass of the open-conversation controller: read marks, mention highlights, the
// day label, the jump buttons' flags and the page loads at the edges of the loaded history; and the scroll
// operations other parts use.
#include "app/conversation/chat_new_controller.h"

#include "app/conversation/chat_message_actions.h"
#include "app/core/file_utils.h"
#include "app/messaging/message_model_ext.h"
#include "app/ui_kit/time_labels.h"
#include "framework/task.h"

#include <QPointer>

#include <algorithm>
#include <utility>

namespace app {

void ChatNewController::attachList(std::shared_ptr<ItemScrollController> scroller,
                                   std::shared_ptr<ItemPositionsListener> positions) {
    if (itemPositionsListener) {
        itemPositionsListener->setPositionsChanged({});
    }
    itemScrollController = scroller ? std::move(scroller) : std::make_shared<ItemScrollController>();
    itemPositionsListener = positions ? std::move(positions) : std::make_shared<ItemPositionsListener>();
    QPointer<ChatNewController> self(this);
    itemPositionsListener->setPositionsChanged([self] {
        if (self) {
            self->positionsChanged();
        }
    });
}

void ChatNewController::setupPositionListener() {
    lastMaxVisibleIndex = 0;
    lastMinVisibleIndex = 0;
    attachList(itemScrollController, itemPositionsListener);
}

void ChatNewController::positionsChanged() {
    // A burst of changes during a scroll makes one pass.
    if (m_positionDebounceTimer || isClosed()) {
        return;
    }
    QPointer<ChatNewController> self(this);
    m_positionDebounceTimer = uiTimers().start(
        kPositionDebounceMs,
        [self] {
            if (self) {
                self->m_positionDebounceTimer.reset();
                self->positionPass();
            }
        },
        this);
}

void ChatNewController::positionPass() {
    // 1. A page is coming in.
    if (uiTimers().nowMs() - lastLoadTime < kLoadGuardMs) {
        return;
    }
    // By the conversation's list as it is now: the list's rows may follow it a turn later.
    itemPositionsListener->settle();
    const std::vector<ItemPosition> positions = itemPositionsListener->itemPositionsWithEdges();
    // 2.
    if (positions.empty()) {
        FileUtils::writeToLogFile(QStringLiteral("itemPositionsList.isEmpty---") + QStringLiteral("true"));
        return;
    }
    refillNewest();
    scanPositions(positions);
    // What lies far from the rows on screen goes back to the table.
    fitListToView(positions);
}

void ChatNewController::scanPositions(const std::vector<ItemPosition>& positions) {
    // 3. The unread line in view ends the jump-to-unread count.
    if (messageBody) {
        for (const ItemPosition& position : positions) {
            const ChatMessagePtr message =
                MessageModelExt::getChatMessageByIndex(*messageBody, position.index);
            if (!message || !message->isUnReadLine) {
                continue;
            }
            if (unreadButtonCount.value() != 0) {
                unreadButtonCount.setValue(0);
                QPointer<ChatNewController> self(this);
                uiTimers().start(
                    100,
                    [self] {
                        if (self) {
                            self->unreadAtOpen = 0;
                        }
                    },
                    this);
            } else {
                stopTimer(unreadButtonTimer);
            }
        }
    }
    const int first = positions.front().index;
    const int last = positions.back().index;
    // 4. The first pass only records.
    if (lastMaxVisibleIndex == 0) {
        lastMaxVisibleIndex = std::max(first, last);
        lastMinVisibleIndex = std::min(first, last);
        if (m_pendingHistoryDay && lastMaxVisibleIndex != 0) {
            const std::pair<QString, QString> day = *std::exchange(m_pendingHistoryDay, std::nullopt);
            QPointer<ChatNewController> self(this);
            uiTimers().start(
                0,
                [self, day] {
                    if (self) {
                        ChatMessageActions::jumpToHistoryLocalPC(*self, day.first, day.second);
                    }
                },
                this);
        }
        return;
    }
    // 5.
    maxVisibleIndex = 0;
    minVisibleIndex = 9999;
    for (const ItemPosition& position : positions) {
        maxVisibleIndex = std::max(maxVisibleIndex, position.index);
        if (position.index < minVisibleIndex) {
            minVisibleIndex = position.index;
            showAtMessage(position.index);
        }
    }
    // 6.
    std::optional<Direction> direction;
    if (maxVisibleIndex < lastMaxVisibleIndex) {
        direction = Direction::up;
    } else if (maxVisibleIndex > lastMaxVisibleIndex) {
        direction = Direction::down;
    }
    lastMinVisibleIndex = minVisibleIndex;
    lastMaxVisibleIndex = maxVisibleIndex;
    showScrollToNewest.setValue(minVisibleIndex != 0);
    lowestSeenIndex = std::max(0, std::min(lowestSeenIndex, lastMinVisibleIndex));
    computePCShowTime();
    // 7. Towards the newer messages the lowest visible incoming message is read.
    if (direction == Direction::up) {
        setListRead();
    }
    // A list far back from the newest messages reads the newer ones as the rows on screen near its newer
    // end, scrolling or not: at its end the list cannot scroll further.
    if (canSetRead && messageBody && list_window::farBack(*messageBody) &&
        std::min(first, last) < kPageSize) {
        if (const ChatMessagePtr newest =
                MessageModelExt::firstMessageWhereOrNull(*messageBody, [](const ChatMessagePtr& m) {
                    return !m->isTimeMessage && !m->isUnReadLine;
                })) {
            framework::startTask(getNewMessage(messageBody, Direction::up, newest->timetoken),
                                 QStringLiteral("getNewMessage"));
        }
        return;
    }
    // 8. and 9. Loads need the list positioned.
    if (!canSetRead || !messageBody || !direction) {
        return;
    }
    const MessageBody& conversation = *messageBody;
    if (*direction == Direction::down && !isHistoryEnd) {
        const int h = std::max(first, last);
        ChatMessagePtr anchor;
        if (MessageModelExt::getChatMessageByIndex(conversation, h + 1)) {
            // The oldest message up to the one above that is not a separator and whose older side is open.
            for (int index = h + 1; index >= 0 && !anchor; --index) {
                const ChatMessagePtr candidate = MessageModelExt::getChatMessageByIndex(conversation, index);
                if (candidate && !candidate->isTimeMessage &&
                    (candidate->continuousStatue == 0 || candidate->continuousStatue == 1)) {
                    anchor = candidate;
                }
            }
            if (!anchor) {
                anchor = MessageModelExt::getChatMessageByIndex(conversation, h);
            }
        } else {
            anchor = MessageModelExt::lastMessageWhereOrNull(
                conversation, [](const ChatMessagePtr& m) { return !m->isTimeMessage; });
        }
        if (anchor) {
            framework::startTask(getNewMessage(messageBody, Direction::down, anchor->timetoken),
                                 QStringLiteral("getNewMessage"));
        }
        return;
    }
    if (*direction == Direction::up) {
        const int l = std::min(first, last);
        const ChatMessagePtr newer = MessageModelExt::getChatMessageByIndex(conversation, l - 1);
        const ChatMessagePtr at = MessageModelExt::getChatMessageByIndex(conversation, l);
        if (newer && at && newer->continuousStatue != 3 && !newer->isTimeMessage) {
            framework::startTask(getNewMessage(messageBody, Direction::up, at->timetoken),
                                 QStringLiteral("getNewMessage"));
        }
    }
}

void ChatNewController::showAtMessage(int index) {
    if (!messageBody) {
        return;
    }
    const ChatMessagePtr message = MessageModelExt::getChatMessageByIndex(*messageBody, index);
    if (!message || !message->isAtMe || message->isRead) {
        return;
    }
    message->isHighlight.setValue(true);
    setListRead();
    // The title's mention count goes down once the mention was seen.
    if (unreadAtCount.value() > 0) {
        unreadAtCount.setValue(unreadAtCount.value() - 1);
    }
    uiTimers().start(
        1000, [message] { message->isHighlight.setValue(false); }, this);
}

void ChatNewController::computePCShowTime() {
    const ChatMessagePtr message =
        messageBody ? MessageModelExt::getChatMessageByIndex(*messageBody, maxVisibleIndex) : nullptr;
    topDateLabel.setValue(message ? getMessageTimeViewDay(message->timetoken) : getMessageTimeViewDay());
}

void ChatNewController::listViewJump(int index) {
    if (index >= 0) {
        itemScrollController->scrollTo(index, 200);
    }
}

void ChatNewController::globalLin() {
    if (lastMinVisibleIndex != 9999) {
        listViewJump(lastMinVisibleIndex);
    }
}

void ChatNewController::pcStartScroll() {
    pcScrollState.setValue(1);
    stopTimer(m_scrollingTimer);
    QPointer<ChatNewController> self(this);
    m_scrollingTimer = uiTimers().start(
        1000,
        [self] {
            if (self) {
                self->m_scrollingTimer.reset();
                self->pcScrollState.setValue(0);
            }
        },
        this);
}

} // namespace app
