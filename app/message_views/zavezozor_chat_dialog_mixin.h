#pragma once

#include "app/core/im_event_bus.h"

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <vector>

namespace app {

// The part of the newer conversation page that opens the dialogs the conversation logic asks for by its
// show-events: eight subscriptions from the page state's start to its disposal. It acts only while its page
// is the navigator's current route, so a page beneath (the desktop chat area) and this one never both
// answer one event.
class BrChatNewDialogMixin final : public QObject {
    Q_OBJECT
public:
    explicit BrChatNewDialogMixin(QWidget* page);
    ~BrChatNewDialogMixin() override;

    void initState();
    void dispose();
    [[nodiscard]] std::size_t subscriptionCount() const { return m_subscriptions.size(); }

private:
    QPointer<QWidget> m_page;
    std::vector<IMEventSubscription> m_subscriptions;
};

} // namespace app
