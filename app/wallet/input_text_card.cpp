#include "app/wallet/input_text_card.h"

#include "app/ui_kit/ui_text.h"

namespace app {

InputTextCard::InputTextCard(const QString& hint, bool innerPadding, QWidget* parent)
    : QLineEdit(parent)
{
    setObjectName(QStringLiteral("inputTextCard"));
    setFrame(false);
    setPlaceholderText(hint);
    setFont(uiFont(14));
    setFixedHeight(48);
    setStyleSheet(QStringLiteral("#inputTextCard { background: white; border-radius: 8px; padding: 0 %1px; }")
                      .arg(innerPadding ? 16 : 4));
}

} // namespace app
