#include "app/ui_kit/text_span_controllers.h"

#include <QTimer>

namespace app {

InputTextSpanController::Span
InputTextSpanController::buildTextSpan(const QString& text, std::optional<std::pair<int, int>> composing) {
    if (composing && composing->first >= 0 && composing->first <= composing->second &&
        composing->second <= text.size()) {
        return {text.left(composing->first), text.mid(composing->first, composing->second - composing->first),
                text.mid(composing->second)};
    }
    if (text != m_lastText) {
        m_lastText = text;
        QPointer<InputTextSpanController> self(this);
        QTimer::singleShot(0, this, [self, text] {
            if (self) {
                emit self->committed(text);
            }
        });
    }
    return {text, QString(), QString()};
}

} // namespace app
