#pragma once

#include "app/core/im_event_bus.h"

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <optional>
#include <vector>

namespace app {

// The part of the desktop conversation page that opens the dialogs the conversation logic asks for by its
// show-events. It listens from the page's start to its end; every hold on the bus is given up with it.
class ChatNewDialogMixin final : public QObject {
    Q_OBJECT
public:
    explicit ChatNewDialogMixin(QWidget* page, std::optional<QString> controllerTag = std::nullopt);
    ~ChatNewDialogMixin() override;

    void initState();
    void dispose();

private:
    QPointer<QWidget> m_page;
    std::optional<QString> m_tag;
    std::vector<IMEventSubscription> m_subscriptions;
};

} // namespace app
