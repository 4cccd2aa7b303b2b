#pragma once

#include "app/ui_kit/text_span_controllers.h"

#include <QTextEdit>

#include <vector>

namespace app {

class AtSpanHighlighter;

// A plain-text edit driven by an AtTextSpanController: it hands every change of its text, caret or
// input-method composition to the controller, redraws on the next turn of the event loop (never inside
// the change itself), takes over what the redraw changed (a mention removed whole, the caret moved out of
// a mention) and draws the spans as character formats of the text's layout, so the undo history keeps the
// user's edits only. The input method's unfinished text is drawn underlined at the caret and reaches the
// controller as its composition, not as typed text.
class AtTextEdit : public QTextEdit {
    Q_OBJECT
public:
    explicit AtTextEdit(AtTextSpanController* controller, QWidget* parent = nullptr);
    ~AtTextEdit() override;

    [[nodiscard]] AtTextSpanController* controller() const { return m_controller; }
    // What the latest redraw drew.
    [[nodiscard]] const std::vector<TextSpanPart>& spans() const { return m_spans; }
    // Runs a pending redraw now (tests and callers that read the controller at once).
    void redrawNow();

protected:
    void inputMethodEvent(QInputMethodEvent* event) override;

private:
    void reportValue();
    void scheduleRedraw();
    void redraw();
    void takeOverValue();
    [[nodiscard]] int caretOf() const;

    AtTextSpanController* m_controller;
    AtSpanHighlighter* m_highlighter;
    std::vector<TextSpanPart> m_spans;
    bool m_applying = false;
    bool m_redrawPending = false;
};

} // namespace app
