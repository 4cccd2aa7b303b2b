/*
 * Builds a bottom sheet around a scrolling wheel of text rows and shows it in the overlay host.
 * The wheel turns the scroll bar's pixel value into a row index, with row i centred at i times the
 * row height. Scroll changes update the selected index at once and restart a short timer, whose
 * timeout pulls the list onto that row. The sheet reads the index when its ok button is tapped,
 * calls the callback and then closes through a function that is installed only after the overlay
 * has given out its id.
 */
#include "app/ui_kit/picker_sheet.h"

#include "app/ui_kit/common_button.h"
#include "app/ui_kit/throttle_button.h"
#include "app/ui_kit/ui_text.h"
#include "framework/translations.h"

#include <QHBoxLayout>
#include <QListWidget>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>

namespace app {

namespace {
// Space above the first row and below the last, so each row can sit in the middle band.
constexpr int kEdge = (PickerWheel::kHeight - PickerWheel::kRowHeight) / 2;

// The sharp close mark of the header.
class CloseMark final : public QWidget {
public:
    explicit CloseMark(QWidget* parent = nullptr)
        : QWidget(parent)
    {
        setFixedSize(36, 36);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(QPen(QColor(0xFF312B3E), 2, Qt::SolidLine, Qt::SquareCap));
        // The 14-pixel box is centred in the 36-pixel widget: (36 - 14) / 2 = 11 on each side.
        const QRectF box(11, 11, 14, 14);
        painter.drawLine(box.topLeft(), box.bottomRight());
        painter.drawLine(box.topRight(), box.bottomLeft());
    }
};
} // namespace

PickerWheel::PickerWheel(const QStringList& entries, int initialIndex, QWidget* parent)
    : QWidget(parent)
    , m_list(new QListWidget(this))
    , m_snap(new QTimer(this))
{
    setObjectName(QStringLiteral("pickerWheel"));
    setFixedHeight(kHeight);
    m_list->setObjectName(QStringLiteral("pickerWheelList"));
    m_list->setFrameShape(QFrame::NoFrame);
    m_list->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_list->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // Scroll values must be pixels, because the index arithmetic here divides and multiplies them
    // by the row height.
    m_list->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    m_list->setSelectionMode(QAbstractItemView::NoSelection);
    m_list->setFocusPolicy(Qt::NoFocus);
    // The list and its viewport stay transparent so that the band, painted by the parent beneath
    // them, shows through.
    m_list->setStyleSheet(QStringLiteral("QListWidget { background: transparent; }"));
    m_list->viewport()->setAutoFillBackground(false);
    m_list->setSpacing(0);
    auto addSpacer = [this] {
        auto* spacer = new QListWidgetItem(m_list);
        spacer->setFlags(Qt::NoItemFlags);
        spacer->setSizeHint(QSize(1, kEdge));
    };
    // With a 72-pixel spacer at both ends, row i starts at 72 + 56 * i, so a scroll value of 56 *
    // i puts its top at 72, the top of the band. This holds for the first and last rows too.
    addSpacer();
    for (const QString& entry : entries) {
        auto* item = new QListWidgetItem(entry, m_list);
        item->setTextAlignment(Qt::AlignCenter);
        item->setFont(uiFont(16));
        item->setSizeHint(QSize(1, kRowHeight));
    }
    addSpacer();
    // An index outside the list is pulled to the nearest row: 9 with five entries becomes 4. An
    // empty list gives 0.
    m_selected = std::clamp(initialIndex, 0, std::max(0, static_cast<int>(entries.size()) - 1));
    m_snap->setSingleShot(true);
    m_snap->setInterval(150);
    connect(m_snap, &QTimer::timeout, this, &PickerWheel::snap);
    connect(m_list->verticalScrollBar(), &QScrollBar::valueChanged, this, &PickerWheel::scrolled);
    // The scroll bar limits the value to its current range, which may not cover the rows before
    // layout, so resizeEvent applies the position again.
    m_list->verticalScrollBar()->setValue(m_selected * kRowHeight);
}

void PickerWheel::resizeEvent(QResizeEvent*)
{
    m_list->setGeometry(rect());
    m_list->verticalScrollBar()->setValue(m_selected * kRowHeight);
}

void PickerWheel::scrollToIndex(int index)
{
    // The count includes the two spacers, so five entries give 7 - 3 = 4 as the last index. With
    // no entries it is -1, which the next line raises to 0.
    const int last = m_list->count() - 3;
    m_list->verticalScrollBar()->setValue(std::clamp(index, 0, std::max(0, last)) * kRowHeight);
    // The scroll bar has already reported its new value to scrolled, so the selection is current
    // here, and snapping also cancels the timer that scrolled started.
    snap();
}

void PickerWheel::scrolled(int value)
{
    const int last = std::max(0, m_list->count() - 3);
    // Adding half a row rounds to the nearest one: 83 gives 111 / 56 = 1, while 84 gives 112 / 56
    // = 2.
    const int centred = std::clamp((value + kRowHeight / 2) / kRowHeight, 0, last);
    if (centred != m_selected) {
        m_selected = centred;
        emit selectedChanged(m_selected);
    }
    // Each further movement restarts the 150 ms wait, so the list is not pulled into place while
    // it is still scrolling.
    m_snap->start();
}

void PickerWheel::snap()
{
    const int target = m_selected * kRowHeight;
    if (m_list->verticalScrollBar()->value() != target) {
        m_list->verticalScrollBar()->setValue(target);
    }
    // The stop comes last because setValue above re-enters scrolled, which starts the timer again.
    m_snap->stop();
}

void PickerWheel::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    QColor band(0xFF918F99);
    band.setAlphaF(0.15);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(band);
    painter.drawRoundedRect(QRectF(8, kEdge, width() - 16, kRowHeight), 8, 8);
}

CustomCupertinoPickerBottomSheet::CustomCupertinoPickerBottomSheet(const QString& title, const QStringList& entries,
                                                                   std::function<void(int)> onOk, int initialIndex,
                                                                   QWidget* parent)
    : QWidget(parent)
    , m_onOk(std::move(onOk))
{
    setObjectName(QStringLiteral("pickerSheet"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* header = new QHBoxLayout;
    header->setContentsMargins(0, 0, 0, 0);
    // Matches the 40-pixel close button on the other side, keeping the title centred in the sheet.
    header->addSpacing(40);
    auto* titleLabel = makePlainLabel(title, uiFont(16), QColor(0xFF312B3E), Qt::AlignCenter, this);
    titleLabel->setObjectName(QStringLiteral("pickerSheetTitle"));
    titleLabel->setContentsMargins(0, 28, 0, 10);
    header->addWidget(titleLabel, 1);
    m_close = new ThrottleButton([this] { closeSheet(); }, new CloseMark, this);
    m_close->setObjectName(QStringLiteral("pickerSheetClose"));
    m_close->setFixedSize(40, 40);
    header->addWidget(m_close, 0, Qt::AlignVCenter);
    column->addLayout(header);
    m_wheel = new PickerWheel(entries, initialIndex, this);
    column->addWidget(m_wheel);
    MyButtonOptions options;
    options.width = kFillWidth;
    options.height = 49;
    m_ok = new MyButton(
        [this] {
            // The index is taken before the callback runs, and the sheet closes only after the
            // callback returns.
            const int index = selectedIndex();
            const auto confirm = m_onOk;
            if (confirm) {
                confirm(index);
            }
            closeSheet();
        },
        framework::translate(QStringLiteral("ok")), options, this);
    m_ok->setObjectName(QStringLiteral("pickerSheetOk"));
    auto* okRow = new QVBoxLayout;
    okRow->setContentsMargins(16, 12, 16, 12);
    okRow->addWidget(m_ok);
    column->addLayout(okRow);
}

int CustomCupertinoPickerBottomSheet::selectedIndex() const { return m_wheel->selectedIndex(); }

void CustomCupertinoPickerBottomSheet::closeSheet()
{
    if (m_closeSheet) {
        // The local copy keeps the function alive while it runs, even if dismissing the overlay
        // destroys this sheet and its member. Without an installed function, closing does nothing.
        const auto close = m_closeSheet;
        close();
    }
}

void CustomCupertinoPickerBottomSheet::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath path;
    const QRectF box = rect();
    const qreal radius = 16;
    path.moveTo(box.bottomLeft());
    path.lineTo(box.left(), box.top() + radius);
    // Only the top corners are rounded, each by a curve with the corner as its control point; the
    // bottom ones stay square against the window edge.
    path.quadTo(box.topLeft(), QPointF(box.left() + radius, box.top()));
    path.lineTo(box.right() - radius, box.top());
    path.quadTo(box.topRight(), QPointF(box.right(), box.top() + radius));
    path.lineTo(box.bottomRight());
    path.closeSubpath();
    painter.fillPath(path, palette().color(QPalette::Window));
}

OverlayHost::Id showCupertinoPickerBottomSheet(int initialIndex, std::function<void(int)> onOk,
                                               const QStringList& entries, const QString& title)
{
    OverlayHost* host = OverlayHost::current();
    if (!host || !host->window()) {
        return 0;
    }
    auto* sheet = new CustomCupertinoPickerBottomSheet(title, entries, std::move(onOk), initialIndex);
    sheet->setFixedWidth(host->window()->width());
    OverlayOptions options;
    options.alignment = Qt::AlignHCenter | Qt::AlignBottom;
    options.clickMaskDismiss = true;
    const OverlayHost::Id id = host->showOverlay(sheet, std::move(options));
    QPointer<OverlayHost> guard(host);
    // The closer needs the id, so it can be set only after showOverlay. The guarded pointer turns
    // a late close into a no-op once the host is gone.
    sheet->setClose([guard, id] {
        if (guard) {
            guard->dismissId(id);
        }
    });
    return id;
}

} // namespace app
