/*
 * Builds the markup by scanning for the word and escaping each piece separately, so the span tags
 * added here are the only markup in the result.
 */
#include "app/contacts/keyword_highlight.h"

namespace app {

QString highlightedName(const QString& name, const QString& word) {
    if (word.isEmpty()) {
        return name.toHtmlEscaped();
    }
    QString shown;
    qsizetype from = 0;
    for (qsizetype at = name.indexOf(word, 0, Qt::CaseInsensitive); at >= 0;
         at = name.indexOf(word, from, Qt::CaseInsensitive)) {
        shown += name.mid(from, at - from).toHtmlEscaped();
        shown += QStringLiteral("<span style=\"color:#3A7BFF\">") +
                 name.mid(at, word.size()).toHtmlEscaped() + QStringLiteral("</span>");
        // Continuing past the match keeps hits from overlapping: "aa" in "aaa" is marked once.
        from = at + word.size();
    }
    return shown + name.mid(from).toHtmlEscaped();
}

} // namespace app
