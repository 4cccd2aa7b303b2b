#pragma once

#include <QPointer>
#include <QWidget>

#include <optional>

class QScrollArea;
class QVBoxLayout;

namespace app {

class ChatNewController;
class MemberListSelectController;

// The desktop mention list: every member of the group in one click, over the conversation's lower part
// while its controller's mention flag is up. The list keeps the keyboard while it is open, so that letters
// typed after the "@" do not reach the chat input; a click into the input closes it.
class PcAtListWidget final : public QWidget {
    Q_OBJECT
public:
    static constexpr double kRowPitch = 53.33;
    static constexpr double kRowHeight = 52.67;
    static constexpr double kAvatar = 37.33;
    static constexpr int kVisibleRows = 4;
    // How far above the conversation area's bottom edge the list's bottom sits.
    static constexpr int kBottomGap = 180;
    static constexpr int kRefocusMs = 150;
    static constexpr int kClickThrottleMs = 300;

    explicit PcAtListWidget(std::optional<QString> controllerTag = std::nullopt, QWidget* parent = nullptr);

    // Follows the registered conversation controller (looked up again on every bind).
    void bind();
    // The height for a number of members: four rows at most, the rest by scrolling.
    [[nodiscard]] static int heightFor(int members);
    // Places the list in a conversation area of the given size.
    void placeIn(const QSize& area);
    [[nodiscard]] QScrollArea* scrollArea() const { return m_scroll; }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;

private:
    void refresh();
    void rebuildRows();
    void keyArrived();
    [[nodiscard]] MemberListSelectController* members() const;

    std::optional<QString> m_tag;
    QScrollArea* m_scroll = nullptr;
    QWidget* m_rows = nullptr;
    QVBoxLayout* m_rowsLayout = nullptr;
    QPointer<MemberListSelectController> m_watched;
    QList<QMetaObject::Connection> m_watches;
    bool m_focusPending = false;
    QSize m_area;
};

} // namespace app
