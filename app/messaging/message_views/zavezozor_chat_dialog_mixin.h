#pragma once

#include "app/core/im_event_bus.h"
#include "app/service/records/contact_records.h"

#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <vector>

namespace app {

// The part of the newer conversation page that opens the dialogs the conversation logic asks for by its
// show-events: eight subscriptions from the page state's start to its disposal. It acts only while its page
// is the navigator's current route, so a page beneath (the desktop chat area) and this one never both
// answer one event.
class BrChatNewDialogMixin final : public QObject {
    Q_OBJECT
public:
    // Where the person card's top-left corner goes for a tap at this height of the window; the card's design
    // height is measured from the window's bottom edge.
    static constexpr int kPersonCardLeft = 250;
    static constexpr int kPersonCardRise = 772;
    static constexpr int kFadeMs = 200;

    explicit BrChatNewDialogMixin(QWidget* page);
    ~BrChatNewDialogMixin() override;

    void initState();
    void dispose();
    [[nodiscard]] std::size_t subscriptionCount() const { return m_subscriptions.size(); }

    // The person card of a contact record (the app lock's card, made by the shell above this layer).
    using PersonCard = std::function<QWidget*(const FriendList& record)>;
    static void setPersonCard(PersonCard card);
    [[nodiscard]] static QPoint personCardPosition(int tapY, int windowHeight);

private:
    QPointer<QWidget> m_page;
    std::vector<IMEventSubscription> m_subscriptions;
};

} // namespace app
