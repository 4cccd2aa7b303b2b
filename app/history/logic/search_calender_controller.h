#pragma once

#include "app/history/logic/history_dates.h"
#include "app/messaging/message_body.h"
#include "framework/controller.h"
#include "framework/navigator.h"
#include "framework/rx.h"

#include <QCoroTask>
#include <QDate>
#include <QDateTime>
#include <QList>
#include <QMap>
#include <QPointer>
#include <QString>
#include <QVariant>

#include <optional>

namespace app {

class ChatNewController;

// ---- The ten-year month list ----

// The number of months the list holds, the month of the reference date first.
inline constexpr int kCalendarListMonths = 120;

// The first day of the month index months before the reference date's month.
[[nodiscard]] QDate calendarListMonth(const QDate& reference, int index);
// The display height of a month in the list: 62 for its title and weekday row, 52 per week row from Sunday.
[[nodiscard]] int calendarMonthHeight(const QDate& firstOfMonth);
// The heights of the list's months for a reference date, index 0 its own month.
[[nodiscard]] QList<int> getHeights(const QDate& reference);
// The month at the top of the list scrolled by offset: the leading months whose running height is at most
// the offset; none for a negative offset.
[[nodiscard]] std::optional<int> calendarScrollIndex(const QList<int>& heights, qreal offset);

// The history by date of one conversation: the days that hold messages, month by month, and the chat page
// opened at a chosen day. It also models the month list of a calendar that scrolls through ten years.
class SearchCalenderController final : public framework::Controller {
    Q_OBJECT
public:
    // The route's argument: the conversation when it is one.
    explicit SearchCalenderController(QVariant routeArgument = {},
                                      QDateTime openedAt = QDateTime::currentDateTime());

    MessageBodyPtr body;
    // The months with messages, oldest first, each with its days in the order met.
    framework::Rx<HistoryDateIndex> monthDays;
    const QDateTime openedAt;
    QList<int> monthHeights;
    framework::Rx<QString> currentMonthTitle{QString()};
    // The scroll offset of the month list; a view that shows the list writes it.
    framework::Rx<qreal> scrollController{0};
    // The open chat, looked up when the controller is made.
    QPointer<ChatNewController> chatController;

    QCoro::Task<> getAllMessage();
    // The month heights off the UI thread; then the list starts at its first month and follows the scroll.
    QCoro::Task<> computeHeights();
    void listenScrollView();
    [[nodiscard]] int currentDateIndex() const { return m_currentDateIndex; }
    void setCurrentDateIndex(int index);
    [[nodiscard]] bool hasDay(const QString& monthKey, int day) const;
    // The parameters of the chat page opened at that day; none for a day without messages.
    [[nodiscard]] std::optional<QMap<QString, QString>> chatPageParameters(const QString& monthKey,
                                                                           int day) const;
    // Opens "/chat-new-two" at a day with messages on the next loop turn; any other day does nothing.
    void jumpToChatPage(const QString& monthKey, int day);

protected:
    void onInit() override;
    void onReady() override;

private:
    QVariant m_routeArgument;
    int m_currentDateIndex = -1;
    bool m_listening = false;
};

// The binding of "/search-calender": the controller of the conversation the route is opened with.
class SearchCalenderBinding final : public framework::Binding {
public:
    void dependencies() override;
};

} // namespace app
