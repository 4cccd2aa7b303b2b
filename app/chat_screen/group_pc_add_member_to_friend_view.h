#pragma once

#include "app/service/records/contact_records.h"

#include <QWidget>

class QLineEdit;
class QPlainTextEdit;

namespace app {

class GroupPCManagerController;
class ThrottleButton;

// The add-as-friend dialog of the member card: a 376-wide card with the greeting (at most 200 characters,
// 3 lines) and the remark (at most 20, with its clear button when a remark was typed before), "cancel" and
// "complete". The fields are the registered GroupPCManagerController's, so what is typed outlives the dialog
// until a request succeeds or the dialog is cancelled.
class GroupPCAddMemberToFriendView final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWidth = 376;
    static constexpr int kGreetingLimit = 200;
    static constexpr int kRemarkLimit = 20;

    explicit GroupPCAddMemberToFriendView(FriendList contact, QWidget* parent = nullptr);

    // Shows the dialog centred over the window; a click outside closes it.
    static void show(FriendList contact);

    [[nodiscard]] QPlainTextEdit* greetingField() const { return m_greeting; }
    [[nodiscard]] QLineEdit* remarkField() const { return m_remark; }
    [[nodiscard]] ThrottleButton* cancelButton() const { return m_cancel; }
    [[nodiscard]] ThrottleButton* completeButton() const { return m_complete; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    FriendList m_contact;
    QPlainTextEdit* m_greeting = nullptr;
    QLineEdit* m_remark = nullptr;
    ThrottleButton* m_cancel = nullptr;
    ThrottleButton* m_complete = nullptr;
};

} // namespace app
