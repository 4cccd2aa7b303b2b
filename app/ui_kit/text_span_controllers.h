#pragma once

#include "app/ui_kit/mention_text.h"
#include "framework/rx.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <optional>
#include <utility>
#include <vector>

namespace app {

// The text of the chat input with its mentions: the typed text, the mention ranges in text order (UTF-16
// offsets into the text, see AtMention), a cached text, the start and end of the range being edited, and
// the two flags of the editor (the second allows mentions; the chat opening sets it for groups). The
// editing behaviour belongs to the input widget; this holds the state it edits.
class AtTextSpanController final {
public:
    AtTextSpanController() = default;

    framework::Rx<QString> text{QString()};
    std::vector<AtMention> atList;
    QString cachedText;
    int startPosition = 0;
    int endPosition = 0;
    bool isComposing = false;
    bool isAtEnabled = false;
    // Installed by the input controller when it is ready.
    std::function<void()> onAtTyped;
    std::function<void(const AtMention& removed)> onMentionRemoved;

    // Empties the text and the mentions.
    void clear() {
        text.setValue(QString());
        atList.clear();
        cachedText.clear();
        startPosition = 0;
        endPosition = 0;
    }
};

// The text of a search input. Each time it builds its display text outside an input-method composition it
// compares the text with the last one it saw; a new text is kept and committed() is told once, after the
// current frame, so that a search starts for a committed text only. The text is shown plainly; during a
// composition the composing part is underlined.
class InputTextSpanController final : public QObject {
    Q_OBJECT
public:
    InputTextSpanController() = default;

    [[nodiscard]] QString lastText() const { return m_lastText; }

    struct Span {
        QString before;
        QString composing; // underlined
        QString after;
    };
    // The display of text; composing names the range being composed, absent outside a composition.
    Span buildTextSpan(const QString& text, std::optional<std::pair<int, int>> composing = std::nullopt);

signals:
    void committed(const QString& text);

private:
    QString m_lastText;
};

} // namespace app
