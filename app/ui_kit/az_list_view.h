#pragma once

#include <QList>
#include <QPointer>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QWidget>

class QLabel;
class QScrollArea;
class QVBoxLayout;

namespace app {

// How an alphabetic list draws its letter bar and its drag hint.
struct AzListOptions {
    // One letter of the bar.
    int barItemHeight = 16;
    int barItemWidth = 20;
    // Free room around the bar.
    int barMargin = 0;
    // The hint that shows the letter under the finger: a dark rounded square, or a circle.
    QSize hintSize{72, 72};
    bool hintCircle = false;
};

// The UI kit's alphabetic list: rows in a vertical scroll area and a letter bar at its right edge. A press
// or drag over the bar scrolls to the first row of the letter under it and shows the letter in white in a
// dark hint at the middle of the list until the release. A wheel turn, a press on the rows or a drag of the
// scroll bar reports scrollStarted, so a page can take the focus from its search box.
class AzListView : public QWidget {
    Q_OBJECT
public:
    explicit AzListView(AzListOptions options = {}, QWidget* parent = nullptr);

    // The rows in order, each with its index letter (the first row of each letter is where the bar jumps);
    // barLetters are the bar's letters. The list owns the rows; the earlier ones go on the next turn.
    struct Row {
        QString letter;
        QWidget* widget = nullptr;
    };
    void setRows(const QList<Row>& rows, const QStringList& barLetters);

    [[nodiscard]] QScrollArea* scrollArea() const { return m_scroll; }
    [[nodiscard]] QWidget* rowsBody() const { return m_body; }
    [[nodiscard]] QList<QWidget*> rowWidgets() const;
    [[nodiscard]] QWidget* letterBar() const { return m_bar; }
    [[nodiscard]] QStringList barLetters() const { return m_letters; }
    [[nodiscard]] const AzListOptions& options() const { return m_options; }
    // The hint's letter while it shows.
    [[nodiscard]] QString hintLetter() const;
    [[nodiscard]] QWidget* hint() const;
    // The letter of the bar at a height in the bar; empty outside its letters.
    [[nodiscard]] QString letterAt(int y) const;
    // Scrolls the first row of the letter to the top; false when no row has that letter.
    bool jumpTo(const QString& letter);
    // The bar is being touched at a height in the bar (press and move), then released.
    void touchBar(int y);
    void releaseBar();

signals:
    void scrollStarted();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void place();

    AzListOptions m_options;
    QScrollArea* m_scroll = nullptr;
    QWidget* m_body = nullptr;
    QVBoxLayout* m_rows = nullptr;
    QWidget* m_bar = nullptr;
    QLabel* m_hint = nullptr;
    QStringList m_letters;
    QList<Row> m_current;
};

} // namespace app
