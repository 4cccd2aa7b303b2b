/*
 * Turns text and styles into rich-text markup for labels and measures text with QTextLayout.
 * AutoLinkText cuts its text into pieces once, writes each link as its piece index and maps that
 * index back to the piece on a tap. LightText, when it has a line limit, rebuilds its markup on
 * every resize, first cutting the text to what fits and then splitting it around the keyword. Both
 * build their markup with span(), which does the escaping.
 */
#include "app/ui_kit/text_views.h"

#include "app/ui_kit/ui_callback.h"

#include <QFontMetricsF>
#include <QTextLayout>

#include <limits>

namespace app {

namespace {

QString span(const QString& text, const TextStyle& style, bool link = false, int index = 0)
{
    const QString css = QStringLiteral("color:%1; font-size:%2px; font-weight:%3; font-family:'%4';")
                            .arg(style.color.name(QColor::HexArgb))
                            .arg(style.font.pixelSize() > 0 ? style.font.pixelSize() : qRound(style.font.pointSizeF()))
                            .arg(style.font.weight())
                            .arg(style.font.family().toHtmlEscaped());
    // Outside text is only ever escaped into the markup, never read as markup.
    QString escaped = text.toHtmlEscaped();
    // Must follow the escaping, which would otherwise turn the inserted tags into visible
    // characters.
    escaped.replace(QLatin1Char('\n'), QLatin1String("<br>"));
    if (link) {
        // arg(css, escaped) fills both places in one pass, so a "%1" inside the text is not taken
        // for a place marker.
        return QStringLiteral("<a href=\"piece:%1\" style=\"text-decoration:none; %2\">%3</a>")
            .arg(index)
            .arg(css, escaped);
    }
    return QStringLiteral("<span style=\"%1\">%2</span>").arg(css, escaped);
}

} // namespace

AutoLinkText::AutoLinkText(QString text, std::function<void(const QString&)> onWebLinkTap, TextStyle textStyle,
                           TextStyle linkStyle, QWidget* parent)
    : QLabel(parent)
    , m_pieces(findMatchedStrings(text, {QStringLiteral("web")}))
    , m_onWebLinkTap(std::move(onWebLinkTap))
{
    QString html;
    for (int i = 0; i < m_pieces.size(); ++i) {
        const MatchedString& piece = m_pieces.at(i);
        html += piece.type == MatchType::none ? span(piece.text, textStyle) : span(piece.text, linkStyle, true, i);
    }
    setTextFormat(Qt::RichText);
    setWordWrap(true);
    setText(html);
    setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::LinksAccessibleByMouse);
    setContextMenuPolicy(Qt::DefaultContextMenu);
    // QLabel emits linkActivated only while it does not open links itself.
    setOpenExternalLinks(false);
    connect(this, &QLabel::linkActivated, this, [this](const QString& link) {
        bool ok = false;
        const int index = link.mid(QStringLiteral("piece:").size()).toInt(&ok);
        if (ok) {
            tapPiece(index);
        }
    });
}

void AutoLinkText::tapPiece(int index)
{
    if (index < 0 || index >= m_pieces.size() || m_pieces.at(index).type != MatchType::link || !m_onWebLinkTap) {
        return;
    }
    const QString link = m_pieces.at(index).text;
    runUiCallback([this, link] { m_onWebLinkTap(link); });
}

LightText::LightText(QString text, QString lightText, TextStyle textStyle, TextStyle lightStyle,
                     std::optional<int> maxLines, TextOverflow overflow, QWidget* parent)
    : QLabel(parent)
    , m_text(std::move(text))
    , m_light(std::move(lightText))
    , m_style(std::move(textStyle))
    , m_lightStyle(std::move(lightStyle))
    , m_maxLines(maxLines)
    , m_overflow(overflow)
{
    setTextFormat(Qt::RichText);
    setWordWrap(!m_maxLines || *m_maxLines > 1);
    render();
}

// Odd entries are the keyword, even ones the text around it, possibly empty: "abcab" with "ab"
// gives "", "ab", "c", "ab", "". render() picks the style by that parity.
QStringList LightText::pieces(const QString& text, const QString& keyword)
{
    // An empty keyword would match at the same place forever.
    if (keyword.isEmpty()) {
        return {text};
    }
    QStringList result;
    qsizetype from = 0;
    for (qsizetype at = text.indexOf(keyword, from); at >= 0; at = text.indexOf(keyword, from)) {
        result << text.mid(from, at - from) << keyword;
        from = at + keyword.size();
    }
    result << text.mid(from);
    return result;
}

void LightText::resizeEvent(QResizeEvent* event)
{
    QLabel::resizeEvent(event);
    // Only a line limit makes the markup depend on the width.
    if (m_maxLines) {
        render();
    }
}

void LightText::render()
{
    QString shown = m_text;
    if (m_maxLines && width() > 0) {
        // Cut the text to what its lines hold, with "…" when asked.
        QTextLayout layout(m_text, m_style.font);
        layout.beginLayout();
        int lines = 0;
        int end = 0;
        for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
            line.setLineWidth(width());
            // The first line over the limit ends the loop before end moves: with a limit of 2 and
            // lines ending at 10, 20 and 30, end stays 20.
            if (++lines > *m_maxLines) {
                break;
            }
            end = line.textStart() + line.textLength();
        }
        layout.endLayout();
        if (end < m_text.size()) {
            // One character makes room for the "…" added below, so 19 of those 20 remain.
            shown = m_text.left(m_overflow == TextOverflow::ellipsis ? std::max(0, end - 1) : end);
        }
    }
    const bool cut = shown.size() < m_text.size();
    QString html;
    // Split after the cut, so a keyword that the limit cuts through is not highlighted.
    const QStringList parts = pieces(shown, m_light);
    for (qsizetype i = 0; i < parts.size(); ++i) {
        html += span(parts.at(i), i % 2 == 1 ? m_lightStyle : m_style);
    }
    if (cut && m_overflow == TextOverflow::ellipsis) {
        html += span(QString(QChar(0x2026)), m_style);
    }
    setText(html);
}

namespace StringExt {
QSizeF boundingTextSize(const QString& text, const QFont& font)
{
    if (text.isEmpty()) {
        return {0, 0};
    }
    QString lines = text;
    // QTextLayout breaks lines at the line separator, not at a plain newline character.
    lines.replace(QLatin1Char('\n'), QChar::LineSeparator);
    QTextLayout layout(lines, font);
    layout.beginLayout();
    qreal width = 0;
    qreal height = 0;
    int count = 0;
    // At most 29 lines count, so a text of 40 lines measures like its first 29.
    for (QTextLine line = layout.createLine(); line.isValid() && count < 29; line = layout.createLine(), ++count) {
        // Wide enough that only the separators end a line.
        line.setLineWidth(std::numeric_limits<qreal>::max() / 4);
        width = std::max(width, line.naturalTextWidth());
        height += line.height();
    }
    layout.endLayout();
    return {width, height};
}
} // namespace StringExt

} // namespace app
