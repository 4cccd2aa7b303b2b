#pragma once

#include "app/ui_kit/pwd_input_box.h"
#include "app/ui_kit/text_inputs.h"
#include "framework/rx.h"

#include <QMargins>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <initializer_list>

class QLabel;
class QVBoxLayout;

namespace app {

class BaseController;
struct ThemeRecord;

// Parts the registration, password-recovery and cancellation pages share.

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

// The account box and the code box of the recovery and the cancellation forms, both 53.33 high and 12 apart:
// "phoneBox" (the area, which onArea picks, and the number) when phone is set, else "emailBox", then
// "codeBox" with the "register_validator_code" hint. The validators may be empty.
struct AccountCodeBoxes {
    bool phone = true;
    TextInput* phoneInput = nullptr;
    TextValidator phoneValidator;
    std::function<void()> onArea;
    QString areaCode;
    TextInput* emailInput = nullptr;
    bool emailHasText = false;
    TextValidator emailValidator;
    TextInput* codeInput = nullptr;
    // Its hint and height are set here.
    CodeInputBoxOptions code;
};
void addAccountCodeBoxes(QVBoxLayout* column, AccountCodeBoxes boxes, QWidget* form);

// A form built anew by its builder whenever a watched observable changes, once a turn of the event loop
// however many change together. The keyboard stays in the same field: the box ("...Box") that held the focus
// is found by its object name in the new form, whose field takes the focus back with its cursor at the end.
class RebuiltForm final : public QWidget {
    Q_OBJECT
public:
    // build fills each new form, a widget of the object name whose column has the margins and no spacing.
    using Builder = std::function<void(QWidget* form, QVBoxLayout* column)>;
    RebuiltForm(QString formName, QMargins margins, Builder build, QWidget* parent = nullptr);

    void watch(std::initializer_list<framework::RxNotifier*> notifiers);
    // The current form's widget of the object name ("phoneBox", "codeBox", "sureButton"...).
    [[nodiscard]] QWidget* part(const QString& name) const;
    void scheduleBuild();
    void build();

private:
    QString m_formName;
    QMargins m_margins;
    Builder m_build;
    QVBoxLayout* m_slot = nullptr;
    QPointer<QWidget> m_current;
    bool m_buildPending = false;
};

} // namespace app
