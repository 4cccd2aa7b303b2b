#pragma once

#include "app/service/records/contact_records.h"
#include "app/ui_kit/text_span_controllers.h"
#include "app/ui_kit/ui_timers.h"
#include "framework/controller.h"
#include "framework/rx.h"

#include <QPointer>
#include <QString>

#include <functional>
#include <optional>

namespace app {

class ChatNewController;

// The controller of the chat input box, registered under the same tag as its conversation controller:
// the box's text and mentions, the description box of the send dialogs, the Control key state, the input
// kind (0 ordinary, 1 service number) and whether the box had the focus a moment ago. The view reports
// focus changes and keys; the controller asks the view for the focus through requestFocus.
class ChatInputController final : public framework::Controller {
    Q_OBJECT
public:
    explicit ChatInputController(std::optional<QString> tag = std::nullopt);
    ~ChatInputController() override;

    // How long recentlyFocused outlasts the focus, and the delay before the box takes the focus back.
    static constexpr int kRecentFocusMs = 300;
    static constexpr int kRefocusMs = 100;

    std::optional<QString> tag;
    AtTextSpanController contentController;
    AtTextSpanController descriptionController;
    bool isCtrlDown = false;
    framework::Rx<int> inputType{0};
    framework::Rx<bool> isEditing{false};
    // The page the emoji panels of this input show; it outlives the panels.
    framework::Rx<int> emojiPageIndex{0};
    bool recentlyFocused = false;
    // Gives the input box the focus; set by the view.
    std::function<void()> requestFocus;
    // Closes the dialog on top; set by the view.
    std::function<void()> closeDialog;
    // The conversation controller that reaches this input; set by it.
    QPointer<ChatNewController> owner;

    // The box gained (true) or lost the focus.
    void onFocusChanged(bool hasFocus);
    // A key went down or up; label is the key's name ("Control Left", "Enter", "Escape", ...). True when
    // the key was handled here.
    bool onKeyDown(const QString& label);
    void onKeyUp(const QString& label);

    [[nodiscard]] bool hasFocus() const { return m_hasFocus; }

    // The delay between an "@" typed in a group and the mention list opening.
    static constexpr int kAtListDelayMs = 50;

    // The draft into the box; the box's hooks: fewer than two characters forget every mention, an "@"
    // typed in a group opens the mention list, a deletion closes it.
    void onReady() override;
    // Puts the open conversation's draft into the box when it has one.
    void loadDraft();
    // Inserts the picked members as mentions at the "@" just typed and focuses the box.
    void membersSelect(const QList<FriendList>& friends);
    void pcMemberSelect(const FriendList& member);
    // Appends the emoji at the end of the text (not at the caret), the caret after it.
    void emojiSelected(const QString& emoji);
    // Removes the last user-perceived character of the text, the caret at the end.
    void emojiDelete();

private:
    void refocusLater();
    void stopFocusTimer();

    void focusInput();
    // The conversation controller of this input: its owner, else the one registered under the same tag.
    [[nodiscard]] ChatNewController* conversationController() const;

    bool m_hasFocus = false;
    std::optional<UiTimers::TimerId> m_focusTimer;
};

} // namespace app
