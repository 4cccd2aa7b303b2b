// How the kit's clickable widgets (ThrottleButton, TapArea, CommonButton, the keypads' keys, UiSwitch) show on
// the desktop's accessibility bus: push buttons named by what they show and check boxes, so that a screen
// reader (and a test that drives the program through the bus) finds them as people see them.

#include "app/ui_kit/common_button.h"
#include "app/ui_kit/kit_buttons.h"
#include "app/ui_kit/lock_keypad.h"
#include "app/ui_kit/settings_rows.h"
#include "app/ui_kit/throttle_button.h"

#include <QAccessibleWidget>
#include <QLabel>

namespace app {

namespace {

class ClickableAccessible final : public QAccessibleWidget {
public:
    explicit ClickableAccessible(QWidget* button)
        : QAccessibleWidget(button, QAccessible::Button) {}

    // The name set on the button, else the texts of the labels it shows, else its tooltip.
    [[nodiscard]] QString text(QAccessible::Text kind) const override {
        if (kind != QAccessible::Name || !widget()->accessibleName().isEmpty()) {
            return QAccessibleWidget::text(kind);
        }
        QStringList shown;
        for (const QLabel* label : widget()->findChildren<QLabel*>()) {
            if (label->isVisibleTo(widget()) && !label->text().isEmpty()) {
                shown << label->text();
            }
        }
        return shown.isEmpty() ? widget()->toolTip() : shown.join(QLatin1Char(' '));
    }
};

// A switch is a check box, checked while on; its name is the one its row sets on it.
class SwitchAccessible final : public QAccessibleWidget {
public:
    explicit SwitchAccessible(UiSwitch* toggle)
        : QAccessibleWidget(toggle, QAccessible::CheckBox) {}

    [[nodiscard]] QAccessible::State state() const override {
        QAccessible::State shown = QAccessibleWidget::state();
        shown.checkable = true;
        shown.checked = static_cast<const UiSwitch*>(widget())->value();
        return shown;
    }
};

QAccessibleInterface* clickableAccessible(const QString& className, QObject* object) {
    if (className == QLatin1String("app::UiSwitch") && qobject_cast<UiSwitch*>(object)) {
        return new SwitchAccessible(static_cast<UiSwitch*>(object));
    }
    if (className == QLatin1String("app::ThrottleButton") && qobject_cast<ThrottleButton*>(object)) {
        return new ClickableAccessible(static_cast<QWidget*>(object));
    }
    if (className == QLatin1String("app::TapArea") && qobject_cast<TapArea*>(object)) {
        return new ClickableAccessible(static_cast<QWidget*>(object));
    }
    if (className == QLatin1String("app::CommonButton") && qobject_cast<CommonButton*>(object)) {
        return new ClickableAccessible(static_cast<QWidget*>(object));
    }
    if (className == QLatin1String("app::KeypadKey") && qobject_cast<KeypadKey*>(object)) {
        return new ClickableAccessible(static_cast<QWidget*>(object));
    }
    return nullptr;
}

void installClickableAccessible() {
    QAccessible::installFactory(clickableAccessible);
}

} // namespace

// Installed as the app code loads: the interface is asked for only once a screen reader listens.
Q_CONSTRUCTOR_FUNCTION(installClickableAccessible)

} // namespace app
