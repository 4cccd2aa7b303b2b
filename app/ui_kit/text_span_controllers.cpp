/*
 * Keeps mention ranges in step with a text by comparing it, at each redraw in mention mode, with
 * the text cached at the redraw before. buildTextSpan() picks shortened(), sameLength() or
 * longer() by the change in length; these shift or drop ranges, clampMentions() then bounds them,
 * and only after that are cachedText and oldIndex renewed. addAtFriend() builds on those two
 * cached values, so a redraw must come between the typed "@" and the call. A second, smaller
 * controller splits a search text around its composition and reports new text on a later turn.
 */
#include "app/ui_kit/text_span_controllers.h"

#include "app/ui_kit/ui_timers.h"

#include <QStringList>
#include <QTimer>

#include <algorithm>

namespace app {

namespace {

constexpr char16_t kAt = u'@';
constexpr char16_t kFullWidthAt = 0xFF20;

void shift(AtMention& mention, int by) {
    mention.start += by;
    mention.end += by;
}

} // namespace

// Trims the common head, then the common tail; what is left between them is the edit. "aa"
// becoming "aaa" gives start 1 with caret 1 and start 2 with caret -1, one unit inserted either
// way.
TextEdit textEditBetween(const QString& before, const QString& after, int caret) {
    const int beforeLength = static_cast<int>(before.size());
    const int afterLength = static_cast<int>(after.size());
    const int shorter = std::min(beforeLength, afterLength);
    // The edit never starts behind the caret: an insertion ends there, a deletion starts there.
    const int limit = caret >= 0 ? std::min(caret, shorter) : shorter;
    int prefix = 0;
    while (prefix < limit && before.at(prefix) == after.at(prefix)) {
        ++prefix;
    }
    int suffix = 0;
    // The tail may not reach into the matched head: for "aa" and "aaa" with prefix 2 it would
    // count two units twice and make removed negative.
    while (suffix < shorter - prefix &&
           before.at(beforeLength - 1 - suffix) == after.at(afterLength - 1 - suffix)) {
        ++suffix;
    }
    return {prefix, beforeLength - prefix - suffix, afterLength - prefix - suffix};
}

AtTextSpanController::AtTextSpanController() = default;

// The stored caret counts only while text is what was last set through this controller; after a
// direct write it would point into a different string.
int AtTextSpanController::caretOffset() const {
    return text.value() == m_valueText ? selectionBase.value() : -1;
}

void AtTextSpanController::setEditingValue(const QString& newText, int baseOffset,
                                           std::optional<Composing> composingText) {
    m_valueText = newText;
    composing = std::move(composingText);
    text.setValue(newText);
    selectionBase.setValue(baseOffset);
}

void AtTextSpanController::setValue(const QString& newText, int caret) {
    m_valueText = newText;
    composing.reset();
    text.setValue(newText);
    selectionBase.setValue(caret);
}

std::vector<TextSpanPart> AtTextSpanController::buildTextSpan() {
    const int caret = caretOffset();
    if (text.value() != m_valueText) {
        // Written from outside (the send path empties the box): no caret, no composition.
        m_valueText = text.value();
        composing.reset();
        selectionBase.setValue(-1);
    }
    currentIndex = caret;
    const QString current = text.value();
    if (!isAtEnabled) {
        return {{current, TextSpanPart::Style::base}};
    }

    // One unit more than before and an "@" at the old caret means it was just typed: "hi" with
    // caret 2 becoming "hi@" has it at index 2.
    if (current.size() == cachedText.size() + 1 && oldIndex >= 0 && oldIndex < current.size()) {
        const char16_t typed = current.at(oldIndex).unicode();
        if ((typed == kAt || typed == kFullWidthAt) && onAtTyped) {
            onAtTyped();
        }
    }
    if (current.size() < cachedText.size()) {
        if (onShortened) {
            onShortened();
        }
        shortened(caret, current);
    } else if (current.size() == cachedText.size()) {
        sameLength(caret, current);
    } else if (!justInserted) {
        // Skipped after addAtFriend(), which has already moved the ranges for its own insertion.
        longer(caret);
    }
    clampMentions();

    justInserted = false;
    cachedText = text.value();
    oldIndex = std::max(0, caretOffset());

    const QString shown = text.value();
    if (composing) {
        const int at = std::clamp(composing->position, 0, static_cast<int>(shown.size()));
        return {{shown.left(at), TextSpanPart::Style::base},
                {composing->preedit, TextSpanPart::Style::composing},
                {shown.mid(at), TextSpanPart::Style::base}};
    }
    if (atList.size() >= 2) {
        // addAtFriend() appends to the list whatever the place in the text, and the split below
        // needs ascending starts.
        std::stable_sort(atList.begin(), atList.end(),
                         [](const AtMention& a, const AtMention& b) { return a.start < b.start; });
    }
    if (atList.empty() || shown.isEmpty()) {
        return {{shown, TextSpanPart::Style::base}};
    }
    std::vector<TextSpanPart> parts;
    int cursor = 0;
    for (const AtMention& mention : atList) {
        // Starting no earlier than cursor keeps overlapping ranges from drawing a character twice.
        // "hi @Bob yo" with a mention at 3 to 7 gives "hi ", "@Bob" and " yo".
        const int start = std::max(cursor, mention.start);
        if (start > cursor) {
            parts.push_back({shown.mid(cursor, start - cursor), TextSpanPart::Style::plain});
        }
        if (mention.end > start) {
            parts.push_back({shown.mid(start, mention.end - start), TextSpanPart::Style::mention});
        }
        cursor = std::max(cursor, mention.end);
    }
    if (cursor < shown.size()) {
        parts.push_back({shown.mid(cursor), TextSpanPart::Style::plain});
    }
    return parts;
}

void AtTextSpanController::shortened(int caret, const QString& current) {
    const TextEdit edit = textEditBetween(cachedText, current, caret);
    if (edit.removed != 1 || edit.inserted != 0) {
        applyEdit(edit.start, edit.removed, edit.inserted);
        return;
    }
    const auto hit = std::find_if(atList.begin(), atList.end(), [caret](const AtMention& mention) {
        return mention.start < caret && caret < mention.end;
    });
    if (hit == atList.end()) {
        for (AtMention& mention : atList) {
            if (mention.start > caret) {
                shift(mention, -1);
            }
        }
        return;
    }
    // One character of a mention went: the rest of it goes too.
    const AtMention removed = *hit;
    atList.erase(hit);
    // current already lacks one character, so the rest of the mention ends at removed.end - 1.
    // With "hi @Bo yo" and a range of 3 to 7, "hi " and " yo" remain and the caret is 3.
    setValue(current.left(removed.start) + current.mid(removed.end - 1), removed.start);
    // The ranges still count in the old text, so later mentions move back by the full length, not
    // by the rest.
    const int length = removed.end - removed.start;
    for (AtMention& mention : atList) {
        if (mention.start > removed.start) {
            shift(mention, -length);
        }
    }
}

void AtTextSpanController::sameLength(int caret, const QString& current) {
    if (current != cachedText) {
        // A replaced selection.
        const TextEdit edit = textEditBetween(cachedText, current, caret);
        applyEdit(edit.start, edit.removed, edit.inserted);
    }
    for (const AtMention& mention : atList) {
        if (!(mention.start < caret && caret < mention.end)) {
            continue;
        }
        // In a mention at 3 to 7, a caret that moved from 3 to 4 goes on to 7, and one that moved
        // from 7 to 6 goes back to 3.
        const int target = oldIndex < caret ? mention.end : mention.start;
        // After this redraw: the caret leaves the mention on the side it moved towards.
        std::weak_ptr<bool> alive = m_alive;
        uiTimers().start(0, [this, alive, current, target] {
            // The controller may be gone or the text changed when the timer fires. alive is tested
            // first, before any member is touched.
            if (alive.lock() && text.value() == current) {
                setValue(current, target);
            }
        });
    }
}

void AtTextSpanController::longer(int caret) {
    const TextEdit edit = textEditBetween(cachedText, text.value(), caret);
    if (edit.inserted != 1 || edit.removed != 0) {
        applyEdit(edit.start, edit.removed, edit.inserted);
        return;
    }
    for (AtMention& mention : atList) {
        // The new character sits at caret - 1, so typing at 3, right before a mention at 3 to 7,
        // makes it 4 to 8.
        if (mention.start >= caret - 1) {
            shift(mention, 1);
        }
    }
}

void AtTextSpanController::applyEdit(int start, int removed, int inserted) {
    const int end = start + removed;
    // Positions are in the text before the edit. A removal drops the ranges it overlaps, an
    // insertion only one it lands strictly inside, so pasting at either edge keeps the mention.
    std::erase_if(atList, [&](const AtMention& mention) {
        return removed > 0 ? (mention.start < end && start < mention.end)
                           : (mention.start < start && start < mention.end);
    });
    for (AtMention& mention : atList) {
        if (mention.start >= end) {
            shift(mention, inserted - removed);
        }
    }
}

void AtTextSpanController::clampMentions() {
    const int length = static_cast<int>(text.value().size());
    for (AtMention& mention : atList) {
        mention.start = std::clamp(mention.start, 0, length);
        // start is bounded first because std::clamp needs a lower limit that is not above the
        // upper one.
        mention.end = std::clamp(mention.end, mention.start, length);
    }
    std::erase_if(atList, [](const AtMention& mention) { return mention.start >= mention.end; });
}

// With cached text "hi @", caret 4 and members named Bob and Al, the text becomes "hi @Bob@Al"
// plus two blanks, with mentions at 3 to 7 and 7 to 10 and the caret at 12.
void AtTextSpanController::addAtFriend(const QList<FriendList>& members) {
    justInserted = true;
    const QString previous = cachedText;
    const int caret = std::clamp(oldIndex, 0, static_cast<int>(previous.size()));
    const bool atEnd = caret == previous.size();
    const QString before = previous.left(caret);
    const QString after = previous.mid(caret);
    QStringList names;
    for (const FriendList& member : members) {
        names << member.name();
    }
    const QString joined = names.join(QLatin1Char('@'));
    const int inserted = static_cast<int>(joined.size()) + 1;
    for (AtMention& mention : atList) {
        if (mention.start >= caret) {
            shift(mention, inserted);
        }
    }
    // The first mention begins with the "@" just typed.
    oldIndex = caret - 1;
    for (qsizetype i = 0; i < members.size(); ++i) {
        const FriendList& member = members.at(i);
        const int length = static_cast<int>(names.at(i).size()) + 1;
        atList.push_back({oldIndex, oldIndex + length,
                          member.userId ? QString::number(*member.userId) : QString(),
                          member.nickName.value_or(QString()), member});
        oldIndex += length;
    }
    const QString newText = before + joined + QLatin1Char(' ') + after + QLatin1Char(' ');
    // With text behind the insertion the caret goes right in front of it, so the final blank is
    // subtracted too; otherwise it goes to the very end.
    setValue(newText, static_cast<int>(newText.size() - after.size()) - (atEnd ? 0 : 1));
}

// Works on copies and sorts them itself, since a redraw during a composition returns before atList
// is sorted.
std::vector<AtMention> AtTextSpanController::mentionsInText() const {
    const int length = static_cast<int>(text.value().size());
    std::vector<AtMention> mentions;
    for (AtMention mention : atList) {
        mention.start = std::clamp(mention.start, 0, length);
        mention.end = std::clamp(mention.end, mention.start, length);
        if (mention.start < mention.end) {
            mentions.push_back(std::move(mention));
        }
    }
    std::stable_sort(mentions.begin(), mentions.end(),
                     [](const AtMention& a, const AtMention& b) { return a.start < b.start; });
    return mentions;
}

void AtTextSpanController::clear() {
    setValue(QString(), 0);
    atList.clear();
    // Emptied along with text, so the next redraw sees equal lengths and does not call
    // onShortened.
    cachedText.clear();
    oldIndex = 0;
    currentIndex = 0;
    justInserted = false;
}

InputTextSpanController::Span
InputTextSpanController::buildTextSpan(const QString& text, std::optional<std::pair<int, int>> composing) {
    // "abcd" with the range 1 to 3 gives "a", "bc" and "d". A range outside the text is treated as
    // no composition.
    if (composing && composing->first >= 0 && composing->first <= composing->second &&
        composing->second <= text.size()) {
        return {text.left(composing->first), text.mid(composing->first, composing->second - composing->first),
                text.mid(composing->second)};
    }
    if (text != m_lastText) {
        // Set before the timer fires, so further redraws of the same text do not start a second
        // one.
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
