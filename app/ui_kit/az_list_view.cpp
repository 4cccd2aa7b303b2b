/*
 * Lays out a vertical list of rows with a letter bar over its right edge and a hint over its
 * middle. setRows swaps in a new body widget together with the bar's letters. The bar then hands
 * presses and drags to touchBar, which turns a height into a letter, scrolls to that letter's
 * first row and shows the hint until releaseBar. The bar stores no letters or sizes of its own but
 * reads them from the list. No layout manages the scroll area, bar and hint, so place sets their
 * geometry by hand.
 */
#include "app/ui_kit/az_list_view.h"

#include "app/ui_kit/ui_text.h"

#include <QEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace app {

namespace {

constexpr QRgb kAzBarText = 0xFF6B6B76;
constexpr QRgb kAzHintFill = 0xCC000000;

// The letter bar: paints the letters one under another and hands its presses and drags to the list.
class AzLetterBar final : public QWidget {
public:
    explicit AzLetterBar(AzListView* list)
        : QWidget(list)
        , m_list(list) {
        setObjectName(QStringLiteral("azLetterBar"));
        setCursor(Qt::PointingHandCursor);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setPen(QColor(kAzBarText));
        painter.setFont(uiFont(10, 600));
        const AzListOptions& options = m_list->options();
        const QStringList letters = m_list->barLetters();
        for (int index = 0; index < letters.size(); ++index) {
            // Letter n fills the strip that starts at barMargin + n * barItemHeight. letterAt does
            // the reverse sum, so both must change together.
            painter.drawText(QRect(0, options.barMargin + index * options.barItemHeight, width(), options.barItemHeight),
                             Qt::AlignCenter, letters.at(index));
        }
    }
    void mousePressEvent(QMouseEvent* event) override { m_list->touchBar(event->position().toPoint().y()); }
    // Mouse tracking is off by default, so moves arrive only while a button is held. The height
    // can then lie above or below the bar.
    void mouseMoveEvent(QMouseEvent* event) override { m_list->touchBar(event->position().toPoint().y()); }
    void mouseReleaseEvent(QMouseEvent*) override { m_list->releaseBar(); }

private:
    AzListView* m_list;
};

} // namespace

AzListView::AzListView(AzListOptions options, QWidget* parent)
    : QWidget(parent)
    , m_options(options) {
    setObjectName(QStringLiteral("azListView"));
    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("azListScroll"));
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Wheel turns and presses are delivered to the viewport and not to the scroll area itself, so
    // the filter has to sit there.
    m_scroll->viewport()->installEventFilter(this);
    connect(m_scroll->verticalScrollBar(), &QScrollBar::sliderPressed, this, &AzListView::scrollStarted);
    m_body = new QWidget;
    m_body->setObjectName(QStringLiteral("azListBody"));
    m_rows = new QVBoxLayout(m_body);
    m_rows->setContentsMargins(0, 0, 0, 0);
    m_rows->setSpacing(0);
    m_rows->addStretch(1);
    m_scroll->setWidget(m_body);
    m_bar = new AzLetterBar(this);
    m_hint = new QLabel(this);
    m_hint->setObjectName(QStringLiteral("azListHint"));
    m_hint->setAlignment(Qt::AlignCenter);
    m_hint->setFixedSize(m_options.hintSize);
    m_hint->setFont(uiFont(28, 600));
    // The default hint is 72 wide, so a circle gets radius 36; the square keeps 8.
    const int radius = m_options.hintCircle ? m_options.hintSize.width() / 2 : 8;
    m_hint->setStyleSheet(QStringLiteral("color:white;background:rgba(0,0,0,%1);border-radius:%2px;")
                              .arg(qAlpha(kAzHintFill))
                              .arg(radius));
    m_hint->setAttribute(Qt::WA_TransparentForMouseEvents);
    m_hint->hide();
    place();
}

// The new body is filled before the old one is taken out. Adding a widget to the layout makes it a
// child of the new body, so a row passed in again moves over and is not deleted with the old body.
void AzListView::setRows(const QList<Row>& rows, const QStringList& barLetters) {
    auto* body = new QWidget;
    body->setObjectName(QStringLiteral("azListBody"));
    body->setAttribute(Qt::WA_StyledBackground);
    body->setStyleSheet(QStringLiteral("#azListBody { background:white; }"));
    auto* layout = new QVBoxLayout(body);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    for (const Row& row : rows) {
        layout->addWidget(row.widget);
    }
    // The body grows to at least the viewport's height; the stretch takes the spare room, so a few
    // rows stay together at the top.
    layout->addStretch(1);
    // The old rows go on the next turn: a row's own tap may have started this change.
    if (QWidget* old = m_scroll->takeWidget()) {
        // takeWidget has to come before setWidget, which would delete a body still in place at
        // once.
        old->hide();
        old->deleteLater();
    }
    m_body = body;
    m_rows = layout;
    m_scroll->setWidget(body);
    m_current = rows;
    m_letters = barLetters;
    // The number of letters decides the bar's height. When the number is unchanged the geometry
    // stays too, and only the update below repaints the new letters.
    place();
    m_bar->update();
}

QList<QWidget*> AzListView::rowWidgets() const {
    QList<QWidget*> widgets;
    for (const Row& row : m_current) {
        widgets << row.widget;
    }
    return widgets;
}

QString AzListView::hintLetter() const {
    return m_hint->isVisible() ? m_hint->text() : QString();
}

QWidget* AzListView::hint() const {
    return m_hint;
}

QString AzListView::letterAt(int y) const {
    const int index = (y - m_options.barMargin) / std::max(1, m_options.barItemHeight);
    // With margin 0 and height 16, y = 40 gives index 2, the third letter. The test against the
    // margin is needed because division rounds towards zero: y = -5 would otherwise give index 0.
    if (y < m_options.barMargin || index < 0 || index >= m_letters.size()) {
        return {};
    }
    return m_letters.at(index);
}

bool AzListView::jumpTo(const QString& letter) {
    for (const Row& row : m_current) {
        if (row.letter == letter && row.widget) {
            // Rows that were just set get their positions only when the layout runs, so y() would
            // be out of date without this.
            m_body->layout()->activate();
            // The scroll bar limits the value to its range, so a row near the end may stop below
            // the top.
            m_scroll->verticalScrollBar()->setValue(row.widget->y());
            return true;
        }
    }
    return false;
}

// A height without a letter changes nothing, so a drag past the bar's end keeps the last hint. A
// letter without rows still shows in the hint, though jumpTo does not scroll.
void AzListView::touchBar(int y) {
    const QString letter = letterAt(y);
    if (letter.isEmpty()) {
        return;
    }
    emit scrollStarted();
    jumpTo(letter);
    m_hint->setText(letter);
    m_hint->show();
    m_hint->raise();
}

void AzListView::releaseBar() {
    m_hint->hide();
}

bool AzListView::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_scroll->viewport() &&
        (event->type() == QEvent::Wheel || event->type() == QEvent::MouseButtonPress)) {
        emit scrollStarted();
    }
    return QWidget::eventFilter(watched, event);
}

void AzListView::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    place();
}

void AzListView::place() {
    m_scroll->setGeometry(rect());
    const int barWidth = m_options.barItemWidth;
    const int barHeight = int(m_letters.size()) * m_options.barItemHeight + 2 * m_options.barMargin;
    // 26 letters of 16 with no margin make a bar 416 high, which starts at 92 in a list 600 high.
    // In a list 300 high it starts at 0 and is cut to 300.
    m_bar->setGeometry(width() - barWidth - m_options.barMargin, std::max(0, (height() - barHeight) / 2), barWidth,
                       std::min(height(), barHeight));
    m_bar->setVisible(!m_letters.isEmpty());
    m_bar->raise();
    m_hint->move((width() - m_hint->width()) / 2, (height() - m_hint->height()) / 2);
}

} // namespace app
