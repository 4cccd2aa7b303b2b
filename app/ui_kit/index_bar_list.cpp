/*
 * Shows a scrolling column of headers and rows with a strip of letters laid over its right edge. A
 * press or drag on the strip goes through touch(), which emits letterTouched(); the list then
 * shows the letter in a central hint and scrolls to that letter's anchor. Releasing the mouse
 * hides the hint. setEntries() rebuilds the column, the anchors and the strip together.
 */
#include "app/ui_kit/index_bar_list.h"

#include "app/ui_kit/ui_text.h"

#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>

namespace app {

IndexBar::IndexBar(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("indexBar"));
    setCursor(Qt::PointingHandCursor);
    setFixedWidth(kLetterWidth);
}

void IndexBar::setLetters(QStringList letters)
{
    m_letters = std::move(letters);
    // The height is exactly one cell per letter, which letterAt() and paintEvent() rely on. An
    // empty list keeps a height of 1.
    setFixedHeight(std::max<int>(1, kLetterHeight * static_cast<int>(m_letters.size())));
    update();
}

QString IndexBar::letterAt(QPoint point) const
{
    // A negative y must be refused before the division, which rounds toward zero and would take a
    // point just above the bar for the first letter.
    if (point.x() < 0 || point.x() >= width() || point.y() < 0) {
        return {};
    }
    const int index = point.y() / kLetterHeight;
    return index < m_letters.size() ? m_letters.at(index) : QString();
}

void IndexBar::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setFont(uiFont(11, 500));
    for (int index = 0; index < m_letters.size(); ++index) {
        const QRect cell(0, index * kLetterHeight, kLetterWidth, kLetterHeight);
        if (m_letters.at(index) == m_touched) {
            painter.setBrush(QColor(0x6715FF));
            painter.setPen(Qt::NoPen);
            // The insets are equal on opposite sides, so the centre is that of the cell; the
            // circle's size comes from the radius of 8.
            painter.drawEllipse(QRectF(cell).adjusted(1.5, 4, -1.5, -4).center(), 8, 8);
            painter.setPen(Qt::white);
        } else {
            painter.setPen(QColor(0x595966));
        }
        painter.drawText(cell, Qt::AlignCenter, m_letters.at(index));
    }
}

void IndexBar::touch(QPoint point)
{
    // Clamping x lets a drag that slides sideways off the narrow bar go on choosing letters by
    // height. y is not clamped, so above or below the letters the last one stays chosen.
    const QString letter = letterAt(QPoint(std::clamp(point.x(), 0, width() - 1), point.y()));
    // Moving within one cell emits nothing, so the list scrolls once per letter entered.
    if (!letter.isEmpty() && letter != m_touched) {
        m_touched = letter;
        update();
        emit letterTouched(letter);
    }
}

void IndexBar::mousePressEvent(QMouseEvent* event) { touch(event->position().toPoint()); }

// Mouse tracking is not switched on here, and without it Qt sends moves only while a button is
// held.
void IndexBar::mouseMoveEvent(QMouseEvent* event) { touch(event->position().toPoint()); }

void IndexBar::mouseReleaseEvent(QMouseEvent*)
{
    // Forgetting the letter lets the next press on the same one emit again.
    m_touched.clear();
    update();
    emit released();
}

IndexBarList::IndexBarList(QWidget* parent)
    : QWidget(parent)
{
    setObjectName(QStringLiteral("indexBarList"));
    m_scroll = new QScrollArea(this);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setWidgetResizable(true);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The letter bar stands where a scroll bar would.
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setStyleSheet(QStringLiteral("QScrollArea, #indexBarListContent { background: white; }"));
    m_content = new QWidget;
    m_content->setObjectName(QStringLiteral("indexBarListContent"));
    m_column = new QVBoxLayout(m_content);
    // The right margin keeps the rows clear of the letter bar.
    m_column->setContentsMargins(0, 0, IndexBar::kLetterWidth + 4, 0);
    m_column->setSpacing(0);
    m_column->addStretch();
    m_scroll->setWidget(m_content);
    m_bar = new IndexBar(this);
    m_hint = makePlainLabel(QString(), uiFont(24, 600), Qt::white, Qt::AlignCenter, this);
    m_hint->setObjectName(QStringLiteral("indexHint"));
    m_hint->setAttribute(Qt::WA_StyledBackground);
    m_hint->setStyleSheet(QStringLiteral("#indexHint { background: rgba(38, 38, 38, 180); border-radius: 12px; }"));
    m_hint->setFixedSize(56, 56);
    m_hint->hide();
    connect(m_bar, &IndexBar::letterTouched, this, [this](const QString& letter) {
        m_hint->setText(letter);
        m_hint->show();
        m_hint->raise();
        scrollToLetter(letter);
    });
    connect(m_bar, &IndexBar::released, m_hint, &QWidget::hide);
}

void IndexBarList::setEntries(const QList<Entry>& entries, const QStringList& barLetters)
{
    // Also takes the stretch, which is why one is added again at the end. The widgets are hidden
    // at once but deleted only from the event loop, so a row can survive a rebuild started by its
    // own signal. Rows from an earlier call must not be passed in again, as their deletion is
    // already scheduled.
    while (QLayoutItem* item = m_column->takeAt(0)) {
        if (item->widget()) {
            item->widget()->hide();
            item->widget()->deleteLater();
        }
        delete item;
    }
    m_anchors.clear();
    m_anchorLetters.clear();
    for (const Entry& entry : entries) {
        if (entry.header) {
            auto* header = makePlainLabel(entry.letter, uiFont(13, 500), QColor(0x8C8C99), Qt::AlignLeft | Qt::AlignVCenter,
                                          m_content);
            header->setObjectName(QStringLiteral("indexHeader"));
            header->setAttribute(Qt::WA_StyledBackground);
            header->setStyleSheet(QStringLiteral("#indexHeader { background: #F5F5F7; padding-left: 16px; }"));
            header->setFixedHeight(kHeaderHeight);
            m_column->addWidget(header);
            m_anchors.append(header);
            m_anchorLetters.append(entry.letter);
        }
        if (entry.row) {
            entry.row->setParent(m_content);
            m_column->addWidget(entry.row);
            // A letter without a header is anchored at its first row; later rows of that letter
            // find it listed and add nothing.
            if (!m_anchorLetters.contains(entry.letter)) {
                m_anchors.append(entry.row);
                m_anchorLetters.append(entry.letter);
            }
        }
    }
    m_column->addStretch();
    m_bar->setLetters(barLetters);
    m_bar->setVisible(!barLetters.isEmpty());
    // The bar's height has changed with its letters, so it has to be centred again.
    placeOverlays();
}

void IndexBarList::scrollToLetter(const QString& letter)
{
    const qsizetype index = m_anchorLetters.indexOf(letter);
    // A bar letter that no entry carries leaves the scroll position as it is.
    if (index < 0 || !m_anchors.at(index)) {
        return;
    }
    // Right after setEntries() the new widgets have no positions yet; activating the layout
    // settles them before y() is read.
    m_content->layout()->activate();
    // The scroll bar caps the value at its maximum, so an anchor near the end may not reach the
    // top.
    m_scroll->verticalScrollBar()->setValue(m_anchors.at(index)->y());
}

QList<QLabel*> IndexBarList::headers() const
{
    QList<QLabel*> found;
    for (QLabel* label : m_content->findChildren<QLabel*>(QStringLiteral("indexHeader"), Qt::FindDirectChildrenOnly)) {
        // Headers of the previous entries may still be waiting for deletion; they are hidden and
        // so left out.
        if (!label->isHidden()) {
            found.append(label);
        }
    }
    std::sort(found.begin(), found.end(), [this](QLabel* a, QLabel* b) { return m_column->indexOf(a) < m_column->indexOf(b); });
    return found;
}

void IndexBarList::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    placeOverlays();
}

void IndexBarList::placeOverlays()
{
    m_scroll->setGeometry(rect());
    // A bar taller than the list starts at the top: 400 in a height of 300 would give -50, which
    // becomes 0.
    m_bar->move(width() - IndexBar::kLetterWidth - 2, std::max(0, (height() - m_bar->height()) / 2));
    // Keeps the bar above the scroll area, which covers the whole list.
    m_bar->raise();
    m_hint->move((width() - m_hint->width()) / 2, (height() - m_hint->height()) / 2);
}

} // namespace app
