#pragma once

#include <QPointer>
#include <QString>
#include <QWidget>

#include <optional>

class QLabel;
class QVariantAnimation;

namespace app {

class ChatNewController;
class ThrottleButton;

// The title of the conversation page: the avatar, the title text and the mute mark.
class ChatTitle final : public QWidget {
    Q_OBJECT
public:
    explicit ChatTitle(std::optional<QString> controllerTag = std::nullopt, QWidget* parent = nullptr);

    // The text by the first rule that holds: multi-select with its count, the partner typing (not in a
    // group), the conversation's name.
    [[nodiscard]] static QString titleTextFor(const ChatNewController* controller);
    // Reads the controller again.
    void refresh();
    [[nodiscard]] QString text() const;
    [[nodiscard]] bool muteShown() const;

protected:
    // The text is cut to the width it gets.
    void resizeEvent(QResizeEvent* event) override;

private:
    std::optional<QString> m_tag;
    QWidget* m_avatar = nullptr;
    QString m_avatarFor;
    QLabel* m_text = nullptr;
    QWidget* m_mute = nullptr;
};

// The badge of the jump buttons: the count up to 99, "..." from 100 on.
[[nodiscard]] QString jumpBadgeText(int count);

// The round jump button over the message list with its badge.
class ChatJumpButton : public QWidget {
    Q_OBJECT
public:
    enum class Kind { toNew, toAt };
    ChatJumpButton(Kind kind, std::optional<QString> controllerTag, QWidget* parent = nullptr);

    // Whether it shows, and the badge (empty: none), from the controller's state now.
    void refresh();
    [[nodiscard]] QString badge() const { return m_badge; }
    [[nodiscard]] ThrottleButton* button() const { return m_button; }
    // Its place in the content area: 20 from the right, above the bottom by its kind.
    void place(const QRect& content);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    [[nodiscard]] ChatNewController* controller() const;
    Kind m_kind;
    std::optional<QString> m_tag;
    QString m_badge;
    ThrottleButton* m_button = nullptr;
};

// The tab that leads to the first unread message; it slides in from the right edge while there is a count
// of unread messages to jump over.
class ChatJumpToUnread final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kSlideMs = 150;
    static constexpr int kHiddenOffset = -230;
    explicit ChatJumpToUnread(std::optional<QString> controllerTag = std::nullopt, QWidget* parent = nullptr);

    void refresh();
    void place(const QRect& content);
    [[nodiscard]] int rightOffset() const { return m_offset; }
    [[nodiscard]] int targetOffset() const { return m_target; }
    [[nodiscard]] QString text() const;
    [[nodiscard]] ThrottleButton* button() const { return m_button; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    [[nodiscard]] ChatNewController* controller() const;
    std::optional<QString> m_tag;
    QLabel* m_text = nullptr;
    ThrottleButton* m_button = nullptr;
    QVariantAnimation* m_slide = nullptr;
    int m_offset = kHiddenOffset;
    int m_target = kHiddenOffset;
    QRect m_content;
};

} // namespace app
