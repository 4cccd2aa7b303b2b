#pragma once

#include "app/ui_kit/pwd_input_box.h"
#include "app/ui_kit/text_inputs.h"
#include "framework/rx.h"

#include <QPointer>
#include <QWidget>

#include <functional>

class QLabel;
class QVBoxLayout;

namespace app {

class BaseController;
struct ThemeRecord;

// Parts the registration and password-recovery pages share.

// The theme of the user's preference.
const ThemeRecord& accountFormTheme();

// Takes the keyboard focus from the widget holding it, if any.
void dropFormKeyboardFocus();

// The child in a box with a margin of side on its left and on its right.
QWidget* sidePadded(QWidget* child, int side = 20);

// The red line under a field (12, weight 600), hidden while the error is empty.
QLabel* errorLine(const framework::Rx<QString>& error, QWidget* parent);

// Text of a translation key, shown again whenever the language changes.
QLabel* keyText(const char* key, const QFont& font, const QColor& color, QWidget* parent);

// The e-mail code button, 105 by 44, fully rounded: while counting (neither 0 nor idle) the count and "s"
// in the theme's divider colour on 0xFFF7F7FC, taps ignored; otherwise the send label in white on
// 0xFF6715FF, bold 16, and a tap runs onTap.
class SendCodeButton final : public QWidget {
    Q_OBJECT
public:
    SendCodeButton(const framework::Rx<int>& count, const framework::Rx<QString>& label, int idleCount,
                   std::function<void()> onTap, QWidget* parent = nullptr);
    [[nodiscard]] bool counting() const;
    // What the button shows now.
    [[nodiscard]] QString shownText() const;

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    const framework::Rx<int>& m_count;
    const framework::Rx<QString>& m_label;
    int m_idle;
    std::function<void()> m_onTap;
};

// A password box rebuilt whenever the shared hidden flag changes, keeping the keyboard focus.
class PasswordBoxSlot final : public QWidget {
    Q_OBJECT
public:
    PasswordBoxSlot(const framework::Rx<bool>& hidden, TextInput& input, std::function<void()> onEye,
                    PwdInputBoxOptions options, QWidget* parent = nullptr);
    [[nodiscard]] PwdInputBoxNew* box() const { return m_box; }

private:
    void build();

    const framework::Rx<bool>& m_hidden;
    TextInput& m_input;
    std::function<void()> m_onEye;
    PwdInputBoxOptions m_options;
    QVBoxLayout* m_layout = nullptr;
    QPointer<PwdInputBoxNew> m_box;
};

// The dimmed cover over a page while its controller's request runs.
QWidget* loadingCoverFor(BaseController& controller, QWidget* page);

// Makes a press on the box of an input box move the keyboard into its field.
void focusOnPress(InputBoxWidget* box);

// Forms that are built again on every change keep the keyboard in the same field: the name of the box
// ("...Box") holding the focus inside within, empty when none does; then, in the new form, the field of the
// box of that name takes the focus back with its cursor at the end.
QString focusedBoxName(const QWidget* within);
void refocusBox(QWidget* form, const QString& boxName);

} // namespace app
