#pragma once

#include "app/conversation/chat_list_view.h"
#include "app/messaging/message_body.h"
#include "app/service/records/chat_message.h"
#include "app/ui_kit/ui_timers.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QVariantAnimation;

namespace app {

class ChatNewController;
class ChatPCInputView;
class MessageController;
class PubnubNetStatusAniView;
class SelectAtUserView;
class ThrottleButton;

namespace newer {
class RowsView;
}

// What the list shows for one entry of the conversation (index 0 the newest).
enum class ZavezozorRowShow { none, unreadLine, time, notice, cancelledAccount, message };

// The row rule of the newer conversation list: entries outside the list, deleted and cleared entries take no
// space; the unread line shows only above an entry that is not deleted.
// entryAt gives the entry at a list index of 0 .. count - 1.
[[nodiscard]] ZavezozorRowShow
zavezozorRowShowFor(int count, const std::function<ChatMessagePtr(int index)>& entryAt, int index);

// The list interfaces of the conversation controller over the newer rows: list index 0 (the newest) is the
// bottom row; edges are fractions of the viewport from its bottom.
class ZavezozorChatListLinks final : public ItemScrollController, public ItemPositionsListener {
public:
    explicit ZavezozorChatListLinks(newer::RowsView* view);
    void scrollTo(int index, int durationMs) override;
    [[nodiscard]] std::vector<int> itemPositions() const override;
    [[nodiscard]] std::vector<ItemPosition> itemPositionsWithEdges() const override;
    void setPositionsChanged(std::function<void()> changed) override { m_changed = std::move(changed); }
    void settle() override;
    void positionsMoved() const {
        if (m_changed) {
            m_changed();
        }
    }

private:
    QPointer<newer::RowsView> m_view;
    std::function<void()> m_changed;
    // The scroll under way; a new one stops it.
    QPointer<QVariantAnimation> m_animation;
};

// The message list and input area of the newer conversation page: the list of the open conversation's
// newer rows with the mention picker over its bottom, the reply, edit and forward bars, the input bar (or
// the multi-select bar) and the bottom panel slot. A short conversation's list hugs its rows at the top and
// only bounces; it scrolls by itself from kEntryLimit entries or once a measurement found it as tall as its
// space, which is kept until the page closes.
class ZavezozorChatBody final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kEntryLimit = 15;
    static constexpr int kMeasureDelayMs = 150;
    static constexpr int kHidePanelDelayMs = 200;
    static constexpr int kScrollEndMs = 250;
    static constexpr int kTopSpace = 12;
    static constexpr int kMultiSelectHeight = 51;
    static constexpr int kBounceLimit = 60;

    // messages may be null: the conversation list's refresh of the messaging link is followed then.
    ZavezozorChatBody(MessageController* messages, ChatNewController* chat, QWidget* parent = nullptr);
    ~ZavezozorChatBody() override;

    // Builds the message column again (the refresh counter changed).
    void rebuild();
    // The measurement of a short list; nothing from kEntryLimit entries or in overflow mode.
    void getSize();
    // No bottom panel and no keyboard focus in the input.
    void hidePanel();

    [[nodiscard]] bool overflowMode() const { return m_overflowMode; }
    // Whether the list scrolls by itself (else only the bounce of the outer view moves it).
    [[nodiscard]] bool listScrolls() const;
    [[nodiscard]] int entryCount() const;
    [[nodiscard]] newer::RowsView* list() const { return m_list; }
    [[nodiscard]] QWidget* messageArea() const { return m_area; }
    [[nodiscard]] ChatPCInputView* inputView() const;
    [[nodiscard]] QWidget* multiSelectBar() const { return m_multiSelectBar; }
    [[nodiscard]] ThrottleButton* deleteButton() const { return m_delete; }
    [[nodiscard]] ThrottleButton* forwardButton() const { return m_forward; }
    [[nodiscard]] QWidget* replyBar() const { return m_replyBar; }
    [[nodiscard]] QWidget* editBar() const { return m_editBar; }
    [[nodiscard]] QWidget* forwardBar() const { return m_forwardBar; }
    [[nodiscard]] QWidget* panelSlot() const { return m_panelSlot; }
    [[nodiscard]] QWidget* panel() const { return m_panel; }
    [[nodiscard]] SelectAtUserView* atView() const;
    // The list's offset of the bounce (0 at rest).
    [[nodiscard]] int bounceOffset() const { return m_bounce; }

    // The list's scroll notifications.
    void userDragged();
    void scrollStarted();
    void scrollUpdated();
    void scrollEnded();

signals:
    // A tap on the message area that no row control took.
    void blankTapped();

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void placeList();
    void refreshBars();
    void refreshInput();
    void refreshPanel();
    void refreshAtView();
    void bounceBy(int delta);
    [[nodiscard]] bool isBlankAt(QPoint viewportPoint) const;

    QPointer<ChatNewController> m_chat;
    QWidget* m_area = nullptr;
    PubnubNetStatusAniView* m_netBar = nullptr;
    QWidget* m_column = nullptr;
    newer::RowsView* m_list = nullptr;
    std::shared_ptr<ZavezozorChatListLinks> m_links;
    std::function<void()> m_previousHidePanel;
    std::shared_ptr<ItemScrollController> m_previousScroller;
    std::shared_ptr<ItemPositionsListener> m_previousPositions;
    QWidget* m_replyBar = nullptr;
    QWidget* m_editBar = nullptr;
    QWidget* m_forwardBar = nullptr;
    QWidget* m_inputArea = nullptr;
    QPointer<ChatPCInputView> m_input;
    MessageBodyPtr m_inputFor;
    QWidget* m_multiSelectBar = nullptr;
    ThrottleButton* m_delete = nullptr;
    ThrottleButton* m_forward = nullptr;
    QWidget* m_panelSlot = nullptr;
    QPointer<QWidget> m_panel;
    PanelType m_panelShown = PanelType::none;
    QPointer<SelectAtUserView> m_atView;
    ChatMessagePtr m_replyShown;
    ChatMessagePtr m_editShown;
    bool m_overflowMode = false;
    int m_bounce = 0;
    QVariantAnimation* m_bounceBack = nullptr;
    bool m_scrolling = false;
    bool m_sliderDown = false;
    std::optional<UiTimers::TimerId> m_scrollEnd;
    std::optional<UiTimers::TimerId> m_measure;
    QPoint m_pressAt;
    bool m_pressOnBlank = false;
    QList<QMetaObject::Connection> m_watches;
};

} // namespace app
