/*
 * Counts and cuts text at the grapheme boundaries found by Qt, and holds text fields to a limit
 * with these two functions. The limit is applied after each change of the text, by replacing it
 * with its leading clusters.
 */
#include "app/ui_kit/grapheme_limit.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextBoundaryFinder>
#include <QTextCursor>

namespace app {

int graphemeCount(const QString& text) {
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, text);
    int count = 0;
    // toNextBoundary() returns -1 past the end, which also ends the loop for an empty text.
    while (graphemes.toNextBoundary() > 0) {
        ++count;
    }
    return count;
}

QString leftGraphemes(const QString& text, int count) {
    if (count <= 0) {
        return {};
    }
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, text);
    int seen = 0;
    qsizetype end = 0;
    while ((end = graphemes.toNextBoundary()) > 0) {
        // The boundary is an offset in UTF-16 units, which is what left() takes.
        if (++seen == count) {
            return text.left(end);
        }
    }
    return text;
}

void limitGraphemes(QLineEdit* field, int limit) {
    if (!field) {
        return;
    }
    QObject::connect(field, &QLineEdit::textChanged, field, [field, limit](const QString& typed) {
        if (graphemeCount(typed) > limit) {
            // Setting the text fires textChanged again; the nested call finds the text within the
            // limit and stops there.
            field->setText(leftGraphemes(typed, limit));
            field->setCursorPosition(int(field->text().size()));
        }
    });
}

void limitGraphemes(QPlainTextEdit* field, int limit) {
    if (!field) {
        return;
    }
    QObject::connect(field, &QPlainTextEdit::textChanged, field, [field, limit] {
        const QString typed = field->toPlainText();
        if (graphemeCount(typed) > limit) {
            field->setPlainText(leftGraphemes(typed, limit));
            field->moveCursor(QTextCursor::End);
        }
    });
}

} // namespace app
