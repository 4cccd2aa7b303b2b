/*
 * Styles a one-line edit as the white input box of the add-card pane and, when given an Rx text,
 * binds it to that.
 */
#include "app/wallet/input_text_card.h"

#include "app/ui_kit/text_inputs.h"
#include "app/ui_kit/ui_text.h"

namespace app {

InputTextCard::InputTextCard(const QString& hint, std::optional<QMargins> innerPadding, QWidget* parent)
    : QLineEdit(parent)
{
    setObjectName(QStringLiteral("inputTextCard"));
    setFrame(false);
    setPlaceholderText(hint);
    setFont(uiFont(16));
    setEchoMode(QLineEdit::Normal);
    setInputMethodHints(Qt::ImhNone);
    // 55 + 5 = 60 in all; the style sheet's bottom margin takes the 5 back, so the white part is
    // 55 high.
    setFixedHeight(kBoxHeight + kSpaceBelow);
    // Without padding all four sides are 0. The sheet takes them in the order top, right, bottom,
    // left.
    const QMargins padding = innerPadding.value_or(QMargins());
    // Styled by type: the pane renames its inputs.
    setStyleSheet(QStringLiteral("QLineEdit { background: white; color: black; border-radius: 8px; "
                                 "margin-bottom: %1px; padding: %2px %3px %4px %5px; }")
                      .arg(kSpaceBelow)
                      .arg(padding.top())
                      .arg(padding.right())
                      .arg(padding.bottom())
                      .arg(padding.left()));
    // The sheet names no colour for the hint, so its grey is set in the palette.
    QPalette colours = palette();
    colours.setColor(QPalette::PlaceholderText, QColor(0xFF8E8E93));
    colours.setColor(QPalette::Text, Qt::black);
    setPalette(colours);
}

InputTextCard::InputTextCard(const QString& hint, framework::Rx<QString>& controller,
                             std::optional<QMargins> innerPadding, QWidget* parent)
    : InputTextCard(hint, innerPadding, parent)
{
    // Bound last, when the field is fully set up.
    bindTextInput(this, controller);
}

} // namespace app
