#pragma once

#include "app/conversation/friend_chat_info_controllers.h"
#include "app/conversation/member_list_select.h"
#include "app/conversation/time_limited_message_controller.h"
#include "app/conversation/useful_expressions.h"
#include "app/messaging/message_body.h"
#include "app/service/records/contact_records.h"
#include "app/ui_kit/base_controller.h"
#include "framework/controller.h"
#include "framework/rx.h"

#include <QCursor>
#include <QMap>
#include <QSize>
#include <QString>

#include <map>
#include <vector>

namespace app {

// The controller of the desktop chat area, made once and found by type.
class PcMainChatController final : public framework::Controller {
    Q_OBJECT
public:
    PcMainChatController() = default;

    framework::Rx<int> openChatCounter{0};
    framework::Rx<double> listWidth{400.0};
    // 0 the open conversation; 1 the transfer page, 2 its result, 3 the collection of a transfer, 4 the
    // top-up's handled request (kChatAreaMode of app/ui_kit/chat_area_panes.h).
    framework::Rx<int> rightPaneMode{0};
    // Set when the open conversation was left (cleanRoom), until another opens: the right pane shows its
    // default view instead of the conversation the controller still points at.
    bool roomLeft = false;
    Qt::CursorShape dividerCursor = Qt::ArrowCursor;
    framework::Rx<int> dividerHoverCounter{0};

    void setDividerHover(bool hovering) {
        dividerCursor = hovering ? Qt::SplitHCursor : Qt::ArrowCursor;
        dividerHoverCounter.setValue(dividerHoverCounter.value() + 1);
    }

    // ---- The chat area (pc_main_chat_page.cpp) ----
    static constexpr double kMinListWidth = 266;
    static constexpr double kMaxListWidth = 466;
    // Points the one untagged conversation controller at the conversation (made, with its input
    // controller, on the first opening) and shows it in the right pane.
    void updateChat(MessageBodyPtr conversation, QMap<QString, QString> parameters);
    // The open conversation was left: its input loses the focus and the right pane is drawn again.
    void cleanRoom();
    // One horizontal step of a divider drag; a step that would cross a limit is ignored whole (false).
    bool dragDivider(double dx);
    // The main window's least size after a drag: the list, the divider's room and the conversation.
    [[nodiscard]] QSize minimumWindowSize() const;
};

} // namespace app
