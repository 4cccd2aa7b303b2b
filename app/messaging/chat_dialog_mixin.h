#pragma once

#include "app/core/im_event_bus.h"

#include <QObject>
#include <QPointer>
#include <QWidget>

#include <optional>
#include <vector>

namespace app {

struct ShowReceiveFileDialogEvent;
struct ShowSendFileDialogEvent;

// Whether a dialog host's page is the navigator's current route (its page or inside it); without a navigator
// or a built top page, whether it is on screen. One show-event then opens one dialog, on the page on top.
[[nodiscard]] bool hostIsCurrentRoute(const QWidget* page);

// The send-file and receive-file dialogs of a show-event, as both conversation pages open them (neither is
// closed by a click outside).
void openSendFileDialog(const ShowSendFileDialogEvent& event);
void openReceiveFileDialog(const ShowReceiveFileDialogEvent& event);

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
