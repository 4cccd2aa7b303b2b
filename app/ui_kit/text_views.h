#pragma once

#include "app/core/text_utils.h"

#include <QFont>
#include <QLabel>
#include <QSizeF>
#include <QString>

#include <functional>
#include <optional>

namespace app {

// The colour and font of one kind of piece.
struct TextStyle {
    QFont font;
    QColor color = Qt::black;
};

// The text of a link message: selectable and copyable, its web links in linkStyle with the hand cursor; a
// click on a link hands the link's text, unchanged (a "www." link without a scheme), to onWebLinkTap.
class AutoLinkText final : public QLabel {
    Q_OBJECT
public:
    AutoLinkText(QString text, std::function<void(const QString&)> onWebLinkTap, TextStyle textStyle,
                 TextStyle linkStyle, QWidget* parent = nullptr);
    [[nodiscard]] const QList<MatchedString>& pieces() const { return m_pieces; }
    // What a click on the link piece at index does.
    void tapPiece(int index);

private:
    QList<MatchedString> m_pieces;
    std::function<void(const QString&)> m_onWebLinkTap;
};

enum class TextOverflow { clip, ellipsis };

// A text with every occurrence of a keyword in the keyword style (exact, case-sensitive, not
// overlapping), at most maxLines lines, cut as overflow says.
class LightText final : public QLabel {
    Q_OBJECT
public:
    LightText(QString text, QString lightText, TextStyle textStyle, TextStyle lightStyle,
              std::optional<int> maxLines = std::nullopt, TextOverflow overflow = TextOverflow::clip,
              QWidget* parent = nullptr);
    // The pieces in order: plain, keyword, plain, ... (an empty keyword gives the whole text alone).
    [[nodiscard]] static QStringList pieces(const QString& text, const QString& keyword);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void render();

    QString m_text;
    QString m_light;
    TextStyle m_style;
    TextStyle m_lightStyle;
    std::optional<int> m_maxLines;
    TextOverflow m_overflow;
};

namespace StringExt {
// The size of the text laid out on one unbounded line (at most 29 lines at its breaks) in the font; zero
// for an empty text.
[[nodiscard]] QSizeF boundingTextSize(const QString& text, const QFont& font);
} // namespace StringExt

} // namespace app
