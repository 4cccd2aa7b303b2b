#pragma once

#include <QList>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QWidget>

class QLabel;
class QScrollArea;
class QVBoxLayout;

namespace app {

// The letter bar at the right of an alphabetical list: each letter 25 high and 20 wide; pressing or
// dragging over it names the touched letter, which a hint bubble shows until the pointer is released.
class IndexBar final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kLetterHeight = 25;
    static constexpr int kLetterWidth = 20;

    explicit IndexBar(QWidget* parent = nullptr);

    void setLetters(QStringList letters);
    [[nodiscard]] const QStringList& letters() const { return m_letters; }
    // The letter under a point of the bar, empty outside the letters.
    [[nodiscard]] QString letterAt(QPoint point) const;
    [[nodiscard]] QString touchedLetter() const { return m_touched; }

signals:
    void letterTouched(const QString& letter);
    void released();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void touch(QPoint point);

    QStringList m_letters;
    QString m_touched;
};

// A list with section headers and an index bar: rows that the caller builds, each under the header strip of
// its letter where it carries the header mark; the bar jumps to a letter's first row.
class IndexBarList final : public QWidget {
    Q_OBJECT
public:
    struct Entry {
        QString letter;
        bool header = false;
        QWidget* row = nullptr; // taken over by the list
    };

    static constexpr int kHeaderHeight = 28;

    explicit IndexBarList(QWidget* parent = nullptr);

    // Replaces every row; the bar shows barLetters.
    void setEntries(const QList<Entry>& entries, const QStringList& barLetters);
    void scrollToLetter(const QString& letter);

    [[nodiscard]] IndexBar* indexBar() const { return m_bar; }
    [[nodiscard]] QScrollArea* scrollArea() const { return m_scroll; }
    // The hint bubble (shown while a letter is touched).
    [[nodiscard]] QLabel* hint() const { return m_hint; }
    // The header strips on the list, in order.
    [[nodiscard]] QList<QLabel*> headers() const;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void placeOverlays();

    QScrollArea* m_scroll = nullptr;
    QWidget* m_content = nullptr;
    QVBoxLayout* m_column = nullptr;
    IndexBar* m_bar = nullptr;
    QLabel* m_hint = nullptr;
    QList<QPointer<QWidget>> m_anchors;
    QStringList m_anchorLetters;
};

} // namespace app
