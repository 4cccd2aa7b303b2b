#pragma once

#include "app/service/records/contact_records.h"
#include "app/ui_kit/mention_text.h"
#include "framework/rx.h"

#include <QColor>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace app {

// One piece of the styled text that a text field draws: the text and how it is drawn.
struct TextSpanPart {
    enum class Style {
        base,      // the field's own style
        plain,     // black at size 19, between mentions
        mention,   // 0xFF376BF5 at size 19
        composing, // the field's style, underlined: the input method's unfinished text
    };
    QString text;
    Style style = Style::base;
    friend bool operator==(const TextSpanPart&, const TextSpanPart&) = default;
};

inline constexpr QRgb kMentionSpanColor = 0xFF376BF5;
inline constexpr int kMentionSpanPixelSize = 19;

// The text controller of the chat input with its mentions. A text field drives it: it reports every
// change of its value with setEditingValue() and asks for the styled text with buildTextSpan() once per
// redraw, on a later turn of the event loop than the change; the redraw may change the value (a mention
// removed whole, the caret moved out of a mention), which the field takes over from `text` and
// `selectionBase`. Offsets are UTF-16 units of the text.
//
// With the mention mode off (isAtEnabled false) the redraw draws the text in one style and keeps every
// field. In mention mode it calls onAtTyped when an "@" (or the full-width "＠") was just typed at the
// previous caret, removes a mention whole when one of its characters was deleted, keeps the caret out of
// mentions and keeps the ranges in step with typing. An edit of more than one character at once (a paste,
// a deleted or replaced selection) drops the mentions it touched and moves the later ones by its length,
// so every range stays inside the text on a whole mention.
class AtTextSpanController final {
public:
    AtTextSpanController();

    // The value: the text (the send path reads and empties it), the selection's base offset, and the
    // input method's unfinished text, kept out of the text and shown at its position.
    framework::Rx<QString> text{QString()};
    framework::Rx<int> selectionBase{0};
    struct Composing {
        int position = 0;
        QString preedit;
    };
    std::optional<Composing> composing;

    // The mentions, sorted by start after each redraw.
    std::vector<AtMention> atList;
    // The text and the caret (-1 stored as 0) at the previous redraw in mention mode.
    QString cachedText;
    int oldIndex = 0;
    // The selection's base offset at the latest redraw.
    int currentIndex = 0;
    // Set by addAtFriend, cleared by the next redraw.
    bool justInserted = false;
    // The mention mode: on for group conversations.
    bool isAtEnabled = false;
    // Installed by the input controller when it is ready; both are optional. Neither may change the value
    // while it runs: they are called from the redraw.
    std::function<void()> onAtTyped;
    std::function<void()> onShortened;

    // The field's value changed by the user (typing, deleting, pasting, moving the caret, composing).
    void setEditingValue(const QString& newText, int baseOffset, std::optional<Composing> composingText = {});
    // Changes the value from the program: the text with a collapsed caret (-1 for none).
    void setValue(const QString& newText, int caret);

    // The redraw: updates the fields in mention mode and returns the text to draw.
    std::vector<TextSpanPart> buildTextSpan();

    // Inserts one mention per member at the previous caret, where an "@" was just typed: the names
    // (remark, else nickname) joined with "@", a blank, the rest of the text and one more blank.
    void addAtFriend(const QList<FriendList>& members);

    // The mentions as the send path reads them: sorted, inside the text, none empty.
    [[nodiscard]] std::vector<AtMention> mentionsInText() const;

    // Empties the text and the mentions.
    void clear();

private:
    void shortened(int caret, const QString& current);
    void sameLength(int caret, const QString& current);
    void longer(int caret);
    void applyEdit(int start, int removed, int inserted);
    void clampMentions();
    [[nodiscard]] int caretOffset() const;

    // The text as this controller last saw it; a different `text` was written from outside, which, as
    // such a write does, leaves no caret.
    QString m_valueText;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

// One edit that turns before into after: the units removed at start and those inserted there. caret,
// the caret in after, places the edit where several places fit (a character typed beside its twin).
struct TextEdit {
    int start = 0;
    int removed = 0;
    int inserted = 0;
};
[[nodiscard]] TextEdit textEditBetween(const QString& before, const QString& after, int caret);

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
