#pragma once

#include "app/messaging/message_body.h"

#include <QPointer>
#include <QWidget>

class QLabel;
class QLineEdit;
class QVBoxLayout;

namespace app {

class PCFriendInfoRightController;
class UiSwitch;

// The desktop friend info pane at the right edge of a one-to-one conversation: the friend's card, the
// remark field, the mute switch, the chat history and the clearing of the history. It slides in and out
// with its controller's animation; the controller may be deleted at any time and is looked up again at
// every build, so the pane never holds one past its deletion.
class PCFriendInfoRightView final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWidth = 350;

    explicit PCFriendInfoRightView(QWidget* parent = nullptr);

    // Shows the pane for the friend and the conversation, slid in when isShow. Registers a controller for
    // the friend unless one for him is registered; one registered for another friend is replaced.
    void build(const QString& fUuid, MessageBodyPtr messageBody, bool isShow);
    [[nodiscard]] PCFriendInfoRightController* controller() const;

    [[nodiscard]] QLabel* nameLabel() const { return m_name; }
    [[nodiscard]] QLabel* numberLabel() const { return m_number; }
    [[nodiscard]] QLineEdit* remarkField() const { return m_remark; }
    [[nodiscard]] UiSwitch* muteSwitch() const { return m_mute; }
    [[nodiscard]] QLabel* muteLabel() const { return m_muteLabel; }
    [[nodiscard]] QString muteIcon() const { return m_muteIconName; }
    [[nodiscard]] QWidget* timeLimitedRow() const { return m_timeLimited; }
    [[nodiscard]] QWidget* historyRow() const { return m_history; }
    [[nodiscard]] QWidget* deleteRow() const { return m_delete; }

    // Where the pane stands in its parent at the slide's current offset.
    void place();

protected:
    void paintEvent(QPaintEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void refresh();
    void openHistory();
    void clearHistory();

    QString m_fUuid;
    MessageBodyPtr m_messageBody;
    bool m_shown = false;
    QPointer<PCFriendInfoRightController> m_bound;
    QList<QMetaObject::Connection> m_watches;
    QWidget* m_avatarSlot = nullptr;
    QString m_avatarAddress;
    QLabel* m_name = nullptr;
    QLabel* m_number = nullptr;
    QLineEdit* m_remark = nullptr;
    QWidget* m_muteTile = nullptr;
    QString m_muteIconName;
    QLabel* m_muteLabel = nullptr;
    UiSwitch* m_mute = nullptr;
    QWidget* m_timeLimited = nullptr;
    QWidget* m_history = nullptr;
    QWidget* m_delete = nullptr;
};

} // namespace app
