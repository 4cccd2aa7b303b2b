#pragma once

#include "app/core/im_event_bus.h"

#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

namespace app {

struct FriendList;
struct ShowPcPersonInfoDialogueEvent;
struct ShowReceiveFileDialogEvent;
struct ShowSendFileDialogEvent;

// Whether a dialog host's page is the navigator's current route (its page or inside it); without a navigator
// or a built top page, whether it is on screen. One show-event then opens one dialog, on the page on top.
[[nodiscard]] bool hostIsCurrentRoute(const QWidget* page);

// The send-file and receive-file dialogs of a show-event, as both conversation pages open them (neither is
// closed by a click outside).
void openSendFileDialog(const ShowSendFileDialogEvent& event);
void openReceiveFileDialog(const ShowReceiveFileDialogEvent& event);

// The person card of the user's own avatar, as both conversation pages open it: a card for a record of the
// event's avatar, nickname and number, attached with a transparent mask and a fade, its top-left corner
// 250 from the window's left and 772 above the tap's height in the window (the overlay keeps it inside).
inline constexpr int kPersonCardLeft = 250;
inline constexpr int kPersonCardRise = 772;
inline constexpr int kPersonCardFadeMs = 200;
[[nodiscard]] QPoint personCardPosition(int tapY);
// The card itself is the shell's, above this layer; without one nothing opens.
using PersonCardMaker = std::function<QWidget*(const FriendList& record)>;
void setPersonCardMaker(PersonCardMaker maker);
void openPersonCard(const ShowPcPersonInfoDialogueEvent& event);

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
