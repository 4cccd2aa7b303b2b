/*
 * Keeps a text edit and its controller in step in both directions and paints the controller's
 * spans over the text. Edits, caret moves and input-method changes go to the controller through
 * reportValue, and changes made by the controller come back through takeOverValue. The m_applying
 * flag is set while one side writes to the other, so a write is not echoed back. Either direction
 * schedules a redraw, which asks the controller for fresh spans and passes them to the highlighter
 * unless text is being composed.
 */
#include "app/ui_kit/mention_input.h"

#include <QInputMethodEvent>
#include <QSyntaxHighlighter>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextLayout>
#include <QTimer>

namespace app {

// Draws the controller's spans over the text's layout, block by block; the document itself keeps no
// formats, so neither the undo history nor the text changes when the spans do.
class AtSpanHighlighter final : public QSyntaxHighlighter {
public:
    using QSyntaxHighlighter::QSyntaxHighlighter;

    // Turns the consecutive spans into absolute document ranges by adding up their lengths: plain
    // "Hi " and mention "@Bob" give the ranges 0 to 3 and 3 to 7. A span of another style gets no
    // format but still advances the position, so the later ranges stay aligned.
    void setSpans(const std::vector<TextSpanPart>& spans) {
        m_ranges.clear();
        int position = 0;
        for (const TextSpanPart& part : spans) {
            if (part.style == TextSpanPart::Style::composing) {
                continue; // the input method's text lies outside the document's text
            }
            const int length = static_cast<int>(part.text.size());
            if (part.style == TextSpanPart::Style::plain || part.style == TextSpanPart::Style::mention) {
                QTextCharFormat format;
                format.setForeground(part.style == TextSpanPart::Style::mention
                                         ? QColor::fromRgba(kMentionSpanColor)
                                         : QColor(Qt::black));
                format.setProperty(QTextFormat::FontPixelSize, kMentionSpanPixelSize);
                m_ranges.push_back({position, length, format});
            }
            position += length;
        }
        rehighlight();
    }

protected:
    // Formats are set relative to the block, so each range is clipped to it first. A range from 3
    // to 10 over a block from 6 to 11 is clipped to 6 to 10 and formats 4 characters from offset
    // 0.
    void highlightBlock(const QString& blockText) override {
        const int blockStart = currentBlock().position();
        const int blockEnd = blockStart + static_cast<int>(blockText.size());
        for (const Range& range : m_ranges) {
            const int from = std::max(range.start, blockStart);
            const int to = std::min(range.start + range.length, blockEnd);
            if (from < to) {
                setFormat(from - blockStart, to - from, range.format);
            }
        }
    }

private:
    struct Range {
        int start;
        int length;
        QTextCharFormat format;
    };
    std::vector<Range> m_ranges;
};

AtTextEdit::AtTextEdit(AtTextSpanController* controller, QWidget* parent)
    : QTextEdit(parent)
    , m_controller(controller)
    , m_highlighter(new AtSpanHighlighter(document())) {
    setAcceptRichText(false);
    m_applying = true;
    setPlainText(controller->text.value());
    m_applying = false;
    connect(document(), &QTextDocument::contentsChanged, this, [this] {
        if (!m_applying) {
            reportValue();
        }
    });
    connect(this, &QTextEdit::cursorPositionChanged, this, [this] {
        if (!m_applying) {
            reportValue();
        }
    });
    const auto takeOver = [this](const auto&) {
        if (!m_applying) {
            takeOverValue();
        }
    };
    controller->text.listen(this, takeOver);
    controller->selectionBase.listen(this, takeOver);
    scheduleRedraw();
}

AtTextEdit::~AtTextEdit() = default;

// The anchor is the fixed end of a selection: selecting from 2 to 5 reports 2, while position()
// would give 5. Without a selection the two are equal.
int AtTextEdit::caretOf() const {
    return textCursor().anchor();
}

void AtTextEdit::reportValue() {
    std::optional<AtTextSpanController::Composing> composing;
    const QTextBlock block = textCursor().block();
    // Text being composed lives in the block's layout, not in the document, so toPlainText() lacks
    // it. Its position counts from the block's start: offset 4 in a block at 20 is reported as 24.
    if (const QTextLayout* layout = block.layout(); layout && !layout->preeditAreaText().isEmpty()) {
        composing = AtTextSpanController::Composing{block.position() + layout->preeditAreaPosition(),
                                                    layout->preeditAreaText()};
    }
    m_applying = true;
    m_controller->setEditingValue(toPlainText(), caretOf(), std::move(composing));
    m_applying = false;
    scheduleRedraw();
}

void AtTextEdit::takeOverValue() {
    const QString target = m_controller->text.value();
    m_applying = true;
    const QString shown = toPlainText();
    if (shown != target) {
        // One edit from the shown text to the controller's, so the rest of the text keeps its place.
        const TextEdit edit = textEditBetween(shown, target, -1);
        QTextCursor cursor(document());
        cursor.setPosition(edit.start);
        // Selecting the removed stretch makes insertText replace it in one step: start 3 with 4
        // removed and none inserted deletes characters 3 to 7.
        cursor.setPosition(edit.start + edit.removed, QTextCursor::KeepAnchor);
        cursor.insertText(target.mid(edit.start, edit.inserted));
    }
    int caret = m_controller->selectionBase.value();
    // The caret is checked against the new text, so the text must be applied first. A negative or
    // too large value puts it at the end.
    if (caret < 0 || caret > target.size()) {
        caret = static_cast<int>(target.size());
    }
    QTextCursor cursor = textCursor();
    if (cursor.position() != caret || cursor.anchor() != caret) {
        cursor.setPosition(caret);
        setTextCursor(cursor);
    }
    m_applying = false;
    scheduleRedraw();
}

void AtTextEdit::scheduleRedraw() {
    // Several changes in one turn of the event loop share a single redraw.
    if (m_redrawPending) {
        return;
    }
    m_redrawPending = true;
    QTimer::singleShot(0, this, [this] {
        // redrawNow() may have done the work before the timer fires, in which case nothing is left
        // to do.
        if (m_redrawPending) {
            redraw();
        }
    });
}

void AtTextEdit::redrawNow() {
    if (m_redrawPending) {
        redraw();
    }
}

void AtTextEdit::redraw() {
    // Cleared before the spans are built, so that a change the controller makes while building
    // them can schedule another redraw.
    m_redrawPending = false;
    m_spans = m_controller->buildTextSpan();
    // While the input method composes, its own formats stay on the line.
    if (!m_controller->composing) {
        // Rehighlighting can make the document signal a content change, which without the flag
        // would be reported as an edit and schedule redraws endlessly.
        m_applying = true;
        m_highlighter->setSpans(m_spans);
        m_applying = false;
    }
}

void AtTextEdit::inputMethodEvent(QInputMethodEvent* event) {
    if (event->preeditString().isEmpty()) {
        QTextEdit::inputMethodEvent(event);
    } else {
        // The unfinished text is underlined whatever the input method asks for besides.
        QTextCharFormat underline;
        underline.setFontUnderline(true);
        QList<QInputMethodEvent::Attribute> attributes{QInputMethodEvent::Attribute(
            QInputMethodEvent::TextFormat, 0, static_cast<int>(event->preeditString().size()), underline)};
        attributes += event->attributes();
        // An event's attributes are fixed at construction, so a new event is built. The commit
        // string and its replacement range must be carried over, or text committed along with the
        // composition would be lost.
        QInputMethodEvent underlined(event->preeditString(), attributes);
        underlined.setCommitString(event->commitString(), event->replacementStart(),
                                   event->replacementLength());
        QTextEdit::inputMethodEvent(&underlined);
        event->setAccepted(underlined.isAccepted());
    }
    // Reported explicitly because a change to the composition alone leaves the document's text as
    // it was.
    reportValue();
}

} // namespace app
