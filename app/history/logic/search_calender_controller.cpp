/*
 * Drives a scrolling calendar of months, newest first, that opens a chat at a chosen day. Month
 * heights are computed on a worker thread while the conversation's messages are read into an index
 * of days, and neither task waits for the other. Once the heights arrive, scroll offsets are
 * turned into a list index and that index into the month title. List indexes count months back
 * from the date the page was opened, so heights, scrolling and title must share that one
 * reference.
 */
#include "app/history/logic/search_calender_controller.h"

#include "app/conversation/chat_new_controller.h"
#include "app/history/desktop/history_calendar.h"
#include "framework/registry.h"
#include "framework/task.h"

#include <QCoroFuture>
#include <QTimer>
#include <QtConcurrent>

#include <algorithm>

namespace app {

// Index 0 is the reference month. From March 2024, index 3 gives month 0, read as December, and
// behind = 1, so one year back: December 2023. Index 14 gives January 2023.
QDate calendarListMonth(const QDate& reference, int index) {
    const int referenceMonth = reference.month();
    int month = (referenceMonth - index % 12 + 12) % 12;
    if (month == 0) {
        month = 12;
    }
    // ⌈(i + 1 − m) / 12⌉ years back, none while still inside the reference year.
    const int behind = index + 1 - referenceMonth;
    const int years = behind > 0 ? (behind + 11) / 12 : 0;
    return QDate(reference.year() - years, month, 1);
}

int calendarMonthHeight(const QDate& firstOfMonth) {
    const int weekday = firstOfMonth.dayOfWeek(); // 1 Monday .. 7 Sunday
    const int days = firstOfMonth.daysInMonth();  // the Gregorian lengths
    // Weeks start on Sunday. Unless the 1st is a Sunday, a partial first row holds 7 − weekday
    // days and the rest is rounded up to full weeks. March 2024 starts on a Friday: 2 days, then
    // 29 in 5 rows, so 6 rows and a height of 374.
    const int rows = (days + weekday - 7 + 6) / 7 + (weekday != 7 ? 1 : 0);
    return 62 + 52 * rows;
}

QList<int> getHeights(const QDate& reference) {
    QList<int> heights;
    heights.reserve(kCalendarListMonths);
    for (int i = 0; i < kCalendarListMonths; ++i) {
        heights.append(calendarMonthHeight(calendarListMonth(reference, i)));
    }
    return heights;
}

// The comparison is strict, so an offset exactly on a boundary belongs to the next month: with
// heights 374 and 322, offset 373 gives 0 and 374 gives 1. A negative offset gives no index.
std::optional<int> calendarScrollIndex(const QList<int>& heights, qreal offset) {
    if (offset < 0) {
        return std::nullopt;
    }
    int index = 0;
    qreal sum = 0;
    for (int height : heights) {
        sum += height;
        if (sum > offset) {
            break;
        }
        ++index;
    }
    return index;
}

SearchCalenderController::SearchCalenderController(QVariant routeArgument, QDateTime opened)
    : openedAt(std::move(opened))
    , chatController(framework::Registry::instance().tryFind<ChatNewController>())
    , m_routeArgument(std::move(routeArgument)) {}

void SearchCalenderController::onInit() {
    framework::startTask(computeHeights(), QStringLiteral("SearchCalenderController::computeHeights"));
    // Must be set before onReady, whose read uses it. An argument of another type leaves it null.
    body = m_routeArgument.value<MessageBodyPtr>();
}

void SearchCalenderController::onReady() {
    framework::startTask(getAllMessage(), QStringLiteral("SearchCalenderController::getAllMessage"));
}

QCoro::Task<> SearchCalenderController::getAllMessage() {
    const framework::LifeGuard alive = guard();
    auto reading = readHistoryOldestFirst(body, alive);
    const std::optional<std::vector<ChatMessagePtr>> messages = co_await reading;
    if (!alive) {
        co_return;
    }
    // Replaced as a whole: a failed read leaves the map empty.
    monthDays.setValue(messages ? historyDateIndex(*messages) : HistoryDateIndex());
}

QCoro::Task<> SearchCalenderController::computeHeights() {
    const framework::LifeGuard alive = guard();
    const QDate reference = openedAt.date();
    // The worker gets only a copy of the date and runs a free function, so it never touches the
    // controller, which may be gone before the result is back.
    QFuture<QList<int>> computing = QtConcurrent::run(getHeights, reference);
    QList<int> heights = co_await computing;
    if (!alive) {
        co_return;
    }
    // Stored before listening starts, because the scroll callback looks offsets up in these
    // heights.
    monthHeights = std::move(heights);
    setCurrentDateIndex(0);
    listenScrollView();
}

void SearchCalenderController::listenScrollView() {
    if (m_listening) {
        return;
    }
    // Keeps a repeated call from adding a second listener.
    m_listening = true;
    scrollController.listen(this, [this](qreal offset) {
        if (const std::optional<int> index = calendarScrollIndex(monthHeights, offset)) {
            setCurrentDateIndex(*index);
        }
    });
}

void SearchCalenderController::setCurrentDateIndex(int index) {
    // Scrolling within one month stops here, so the title is rebuilt only when the month changes.
    if (index == m_currentDateIndex) {
        return;
    }
    m_currentDateIndex = index;
    currentMonthTitle.setValue(historyMonthKey(calendarListMonth(openedAt.date(), index)));
}

bool SearchCalenderController::hasDay(const QString& monthKey, int day) const {
    return historyIndexHasDay(monthDays.value(), monthKey, day);
}

std::optional<QMap<QString, QString>> SearchCalenderController::chatPageParameters(const QString& monthKey,
                                                                                   int day) const {
    if (!hasDay(monthKey, day)) {
        return std::nullopt;
    }
    QMap<QString, QString> parameters;
    if (body && body->isGroupConversation()) {
        // Group values come from the open chat, not from the conversation; without a chat the id
        // is empty and the member type "2".
        const ChatNewController* chat = chatController.data();
        parameters.insert(QStringLiteral("groupId"), chat ? chat->groupId : QString());
        parameters.insert(QStringLiteral("currentMemberType"), chat && chat->currentMemberType
                                                                   ? QString::number(*chat->currentMemberType)
                                                                   : QStringLiteral("2"));
    } else {
        parameters.insert(QStringLiteral("uid"), body ? body->uuid : QString());
        parameters.insert(QStringLiteral("fname"), body ? body->nickName.value_or(QString()) : QString());
    }
    parameters.insert(QStringLiteral("historyMonth"), monthKey);
    parameters.insert(QStringLiteral("historyDay"), QString::number(day));
    return parameters;
}

void SearchCalenderController::jumpToChatPage(const QString& monthKey, int day) {
    const std::optional<QMap<QString, QString>> parameters = chatPageParameters(monthKey, day);
    if (!parameters) {
        return;
    }
    const MessageBodyPtr conversation = body;
    // Opens on the next event loop turn. With this as context, the call is dropped if the
    // controller is destroyed first, and the captures are copies.
    QTimer::singleShot(0, this, [conversation, parameters = *parameters] {
        if (framework::Navigator* navigator = framework::Navigator::instance()) {
            navigator->tryOpen(QStringLiteral("/chat-new-two"), QVariant::fromValue(conversation),
                               parameters);
        }
    });
}

void SearchCalenderBinding::dependencies() {
    framework::Registry& registry = framework::Registry::instance();
    if (registry.isRegistered<SearchCalenderController>()) {
        return;
    }
    const framework::Navigator* navigator = framework::Navigator::instance();
    // Read now rather than inside the factory, which may run after the navigator has moved to
    // another route.
    const QVariant argument = navigator ? navigator->arguments() : QVariant();
    registry.lazyPut<SearchCalenderController>(
        [argument] { return std::make_unique<SearchCalenderController>(argument); });
}

} // namespace app
