#pragma once

#include "app/ui_kit/overlay_host.h"

#include <QWidget>

#include <functional>

namespace app {

class MyButton;
class ThrottleButton;

// The disclaimer shown before selling coins or a top-up with a chosen card: only its button closes it, and
// onConfirm runs after that close.
OverlayHost::Id showReceiptDisclaimerReminder(std::function<void()> onConfirm);
// "At most 9 targets" of the forwarding picker: closed by "sure" or a press beside it.
OverlayHost::Id showMaxNineFriendsDialog();
// The payment-password prompt, centred in the overlay.
OverlayHost::Id showCheckPasswordSetting(std::function<void()> goSetting);

class ReceiptDisclaimer final : public QWidget {
    Q_OBJECT
public:
    ReceiptDisclaimer(std::function<void()> onConfirm, int windowWidth, QWidget* parent = nullptr);
    [[nodiscard]] MyButton* confirmButton() const { return m_confirm; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    MyButton* m_confirm = nullptr;
};

class MaxNineFriendsNotice final : public QWidget {
    Q_OBJECT
public:
    explicit MaxNineFriendsNotice(QWidget* parent = nullptr);
    [[nodiscard]] ThrottleButton* sureButton() const { return m_sure; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    ThrottleButton* m_sure = nullptr;
};

// The card that asks for a payment password before a payment: "go_setting" closes the overlay dialog and
// then runs the action, "ok" only closes it.
class CheckPasswordSetting final : public QWidget {
    Q_OBJECT
public:
    explicit CheckPasswordSetting(std::function<void()> goSetting, QWidget* parent = nullptr);
    [[nodiscard]] MyButton* goSettingButton() const { return m_goSetting; }
    [[nodiscard]] MyButton* okButton() const { return m_ok; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    MyButton* m_goSetting = nullptr;
    MyButton* m_ok = nullptr;
};

} // namespace app
