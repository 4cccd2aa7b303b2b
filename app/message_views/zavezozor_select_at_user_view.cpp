/*
 * Builds and drives a sheet of selectable rows: an all-members entry first, then the members
 * copied from the selection controller. Its place comes from two values that meet in relayout():
 * the share of the full height, changed by dragging, and the slide's progress, changed by the
 * animation. Mouse events on the rows pass through the event filter, which tells a drag from a tap
 * and hands taps to tapRow(). A member tap runs the slide backward and passes the member to the
 * controller when it ends. placeIn() has to be called before relayout() moves anything.
 */
#include "app/message_views/zavezozor_select_at_user_view.h"

#include "app/conversation/member_list_select.h"
#include "app/message_views/zavezozor_chat_icons.h"
#include "app/ui_kit/avatar_views.h"
#include "app/ui_kit/ui_constants.h"
#include "app/ui_kit/ui_timers.h"
#include "framework/registry.h"
#include "framework/translations.h"

#include <QEasingCurve>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>

namespace app {

namespace {

constexpr QRgb kChosen = 0xFFECF0FD;

// Looked up again at each use and may be null, so callers check it before touching the controller.
MemberListSelectController* memberSelection() {
    return framework::Registry::instance().tryFind<MemberListSelectController>();
}

// One row of the sheet; its background tells the chosen row.
class AtUserRow final : public QWidget {
public:
    AtUserRow(QWidget* parent)
        : QWidget(parent) {
        setFixedHeight(SelectAtUserView::unit(SelectAtUserView::kRowHeight));
        setCursor(Qt::PointingHandCursor);
    }
    void setChosen(bool chosen) {
        m_chosen = chosen;
        update();
    }
    [[nodiscard]] bool chosen() const { return m_chosen; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(rect(), m_chosen ? QColor::fromRgba(kChosen) : QColor(Qt::white));
    }

private:
    bool m_chosen = false;
};

} // namespace

int SelectAtUserView::unit(double design) {
    return static_cast<int>(std::lround(SizeExtension::w(design)));
}

// The pitch counts a separator after the last row too. At a scale of 1, three rows give 3 * 52 + 2
// * 12 = 180, cut to the window height if that is smaller.
int SelectAtUserView::maxHeightFor(int rows, int windowHeight) {
    return std::min(windowHeight, unit(rows * kRowPitch + 2 * kListSpace));
}

// The floor of 1 keeps the division valid for a zero window height, and the cap matters for short
// lists. At a scale of 1, ten rows are 544 high, so the limit is 197.6 / 544, about 0.36; three
// rows are only 180 high, so 197.6 / 180 is cut to 1 and the sheet cannot be dragged.
double SelectAtUserView::minFractionFor(int rows, int windowHeight) {
    const int height = std::max(1, maxHeightFor(rows, windowHeight));
    return std::min(1.0, SizeExtension::w(kMinRows * kRowPitch) / height);
}

double SelectAtUserView::initialFractionFor(int rows, int windowHeight) {
    return rows >= 4 ? minFractionFor(rows, windowHeight) : 1.0;
}

QString SelectAtUserView::nameOf(const FriendList& member) {
    // An empty remark counts as no remark, so the nickname shows instead of a blank row.
    if (member.friendRemark && !member.friendRemark->isEmpty()) {
        return *member.friendRemark;
    }
    return member.nickName.value_or(QString());
}

SelectAtUserView::SelectAtUserView(QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("selectAtUserView"));
    setAttribute(Qt::WA_StyledBackground, false);
    if (MemberListSelectController* members = memberSelection()) {
        // The all-members entry goes into the controller's own list, so a later opening finds it there.
        const QList<FriendList>& list = members->memberList.value();
        // An entry without a user id in first place marks the all-members row. Testing for it
        // stops a second opening from inserting another one.
        if (list.isEmpty() || list.first().userId) {
            members->memberList.insert(0, FriendList{});
        }
        // The sheet keeps its own copy, taken after the insert, so row numbers stay in step with
        // m_rowWidgets even if the controller's list changes later.
        m_rows = members->memberList.value();
    } else {
        m_rows = {FriendList{}};
    }

    m_scroll = new QScrollArea(this);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_scroll->setWidgetResizable(true);
    auto* content = new QWidget(m_scroll);
    content->setObjectName(QStringLiteral("atUserRows"));
    QPalette white = content->palette();
    white.setColor(QPalette::Window, Qt::white);
    content->setPalette(white);
    content->setAutoFillBackground(true);
    m_scroll->viewport()->setPalette(white);
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, unit(kListSpace), 0, unit(kListSpace));
    column->setSpacing(unit(kSeparator));
    for (int i = 0; i < m_rows.size(); ++i) {
        auto* row = new AtUserRow(content);
        row->setObjectName(i == 0 ? QStringLiteral("atAllMembersRow") : QStringLiteral("atMemberRow"));
        auto* line = new QHBoxLayout(row);
        line->setContentsMargins(unit(kInset), 0, unit(kInset), 0);
        line->setSpacing(unit(kPictureGap));
        QString name;
        if (i == 0) {
            line->addWidget(new ZavezozorAssetIcon(
                QStringLiteral("zavezozor_all_member"), ZavezozorAssetIcon::Glyph::allMembers,
                QSize(unit(kPicture), unit(kPicture)), QColor(0xFF9D6FFF), row));
            name = framework::translate(QStringLiteral("all_persons"));
        } else {
            ImageLoadOptions options;
            options.width = unit(kPicture);
            options.height = unit(kPicture);
            options.radius = SizeExtension::w(kPicture / 2);
            auto* avatar = new ImageLoad(m_rows.at(i).avatar.value_or(QString()), options, row);
            // The picture lets the mouse through so that presses reach the row, which is what the
            // event filter watches.
            avatar->setAttribute(Qt::WA_TransparentForMouseEvents);
            line->addWidget(avatar);
            name = nameOf(m_rows.at(i));
        }
        auto* label = new QLabel(row);
        label->setObjectName(QStringLiteral("atUserName"));
        label->setTextFormat(Qt::PlainText);
        QFont font = label->font();
        font.setPixelSize(static_cast<int>(SizeExtension::sp(kNameSize)));
        label->setFont(font);
        label->setText(name);
        label->setMinimumWidth(1);
        // With the width hint ignored and a minimum of 1, a long name cannot widen the row; the
        // label just takes the space left beside the picture.
        label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        label->setAttribute(Qt::WA_TransparentForMouseEvents);
        line->addWidget(label, 1);
        row->installEventFilter(this);
        column->addWidget(row);
        m_rowWidgets << row;
    }
    // Takes up spare height so the rows stay packed at the top. Three rows need 3 * 44 + 2 * 8 +
    // 24 = 172 at a scale of 1, while the full sheet is 180 high.
    column->addStretch(1);
    m_scroll->setWidget(content);
    // Repaints every row on a change, which also clears the previous choice. The start value -1
    // matches no row.
    m_chosen.listen(this, [this](const int& chosen) {
        for (int i = 0; i < m_rowWidgets.size(); ++i) {
            static_cast<AtUserRow*>(m_rowWidgets.at(i))->setChosen(i == chosen);
        }
    });

    m_slide = new QVariantAnimation(this);
    m_slide->setStartValue(0.0);
    m_slide->setEndValue(1.0);
    m_slide->setDuration(kSlideMs);
    m_slide->setEasingCurve(QEasingCurve::InOutCubic);
    connect(m_slide, &QVariantAnimation::valueChanged, this, [this] { relayout(); });
    m_fraction = initialFractionFor(rowCount(), windowHeight());
    m_slide->start();
}

SelectAtUserView::~SelectAtUserView() {
    m_slide->stop();
}

int SelectAtUserView::windowHeight() const {
    return window() ? window()->height() : 772;
}

double SelectAtUserView::slideValue() const {
    return m_slide->currentValue().toDouble();
}

void SelectAtUserView::setFraction(double fraction) {
    // minFractionFor() never exceeds 1, so the lower bound stays at or below the upper one, as
    // std::clamp requires.
    m_fraction = std::clamp(fraction, minFractionFor(rowCount(), windowHeight()), 1.0);
    relayout();
}

QWidget* SelectAtUserView::rowWidget(int row) const {
    return row >= 0 && row < m_rowWidgets.size() ? m_rowWidgets.at(row) : nullptr;
}

void SelectAtUserView::placeIn(const QRect& area) {
    m_area = area;
    relayout();
}

void SelectAtUserView::relayout() {
    // The slide starts in the constructor and calls this before an area may be known; until
    // placeIn() gives a valid one, nothing moves.
    if (!m_area.isValid()) {
        return;
    }
    const int window = windowHeight();
    const int height = static_cast<int>(std::lround(maxHeightFor(rowCount(), window) * m_fraction));
    // The offset is a whole window height at slide value 0, and the sheet is never taller than the
    // window, so it starts entirely below the area. With a window of 800, a value of 0.5 shifts it
    // down by 400.
    const int down = static_cast<int>(std::lround((1.0 - slideValue()) * window));
    // QRect::bottom() is the last row of pixels inside the area, so 1 is added to get the edge the
    // sheet stands on.
    setGeometry(m_area.left(), m_area.bottom() + 1 - height + down, m_area.width(), height);
    m_scroll->setGeometry(0, 0, width(), height);
}

void SelectAtUserView::tapRow(int row) {
    if (row < 0 || row >= rowCount()) {
        return;
    }
    const qint64 now = uiTimers().nowMs();
    // One throttle covers all rows, and 0 means no tap so far. After a tap at 1000 ms, one at 1299
    // is dropped and one at 1300 counts; dropped taps do not extend the wait.
    if (m_lastTap != 0 && now - m_lastTap < kTapThrottleMs) {
        return;
    }
    m_lastTap = now;
    MemberListSelectController* members = memberSelection();
    // The all-members row goes straight to the controller, without marking a row or sliding the
    // sheet down.
    if (row == 0) {
        if (members) {
            members->selectedAllMember();
        }
        return;
    }
    // A second tap on the chosen row does nothing, so it neither restarts the slide nor adds the
    // member again.
    if (row == m_chosen.value()) {
        return;
    }
    m_chosen.setValue(row);
    const FriendList member = m_rows.at(row);
    // Stopping comes before the connection below, so a finished signal caused by this stop cannot
    // add the member early. A stopped animation started backward begins at its end value, 1, and
    // runs down to 0.
    m_slide->stop();
    m_slide->setDirection(QAbstractAnimation::Backward);
    connect(
        m_slide, &QVariantAnimation::finished, this,
        [member] {
            if (MemberListSelectController* chosen = memberSelection()) {
                chosen->tempAddItem(member);
            }
        },
        Qt::SingleShotConnection);
    m_slide->start();
}

void SelectAtUserView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath sheet;
    // The shape reaches 12 pixels below the widget, so its lower rounded corners are cut off and
    // the bottom edge stays straight.
    sheet.addRoundedRect(QRectF(rect()).adjusted(0, 0, 0, 12), 12, 12);
    painter.fillPath(sheet, Qt::white);
}

void SelectAtUserView::mousePressEvent(QMouseEvent* event) {
    // Screen coordinates are used because the sheet's own top edge moves during the drag, which
    // would shift local positions.
    m_dragY = static_cast<int>(event->globalPosition().y());
    m_dragFraction = m_fraction;
}

void SelectAtUserView::mouseMoveEvent(QMouseEvent* event) {
    if (m_dragY < 0 || !(event->buttons() & Qt::LeftButton)) {
        return;
    }
    const int full = std::max(1, maxHeightFor(rowCount(), windowHeight()));
    // Measured from the press, not from the last move, so rounding does not add up. With a full
    // height of 500, a press at 600 and a share of 0.4, moving up to 550 gives 0.4 + 50 / 500 =
    // 0.5.
    setFraction(m_dragFraction + (m_dragY - event->globalPosition().y()) / full);
}

bool SelectAtUserView::eventFilter(QObject* watched, QEvent* event) {
    // The cast serves only to compare pointers; an object that is not a row gives -1 and falls
    // through to the base class.
    const int row = static_cast<int>(m_rowWidgets.indexOf(static_cast<QWidget*>(watched)));
    if (row >= 0) {
        // The filter sees every kind of event for a row, so this pointer may be used only in the
        // mouse cases below.
        auto* mouse = static_cast<QMouseEvent*>(event);
        switch (event->type()) {
        case QEvent::MouseButtonPress:
            m_dragY = static_cast<int>(mouse->globalPosition().y());
            m_dragFraction = m_fraction;
            return true;
        case QEvent::MouseMove:
            // Dragging over the rows pulls the sheet up or down; past its limits the rows scroll.
            if (m_dragY >= 0 && (mouse->buttons() & Qt::LeftButton)) {
                const int full = std::max(1, maxHeightFor(rowCount(), windowHeight()));
                const double wanted = m_dragFraction + (m_dragY - mouse->globalPosition().y()) / full;
                setFraction(wanted);
            }
            return true;
        case QEvent::MouseButtonRelease: {
            // Less than 4 pixels of vertical travel is a tap: pressed at 600, a release at 603
            // taps and one at 604 ends a drag. A release with no recorded press also counts as a
            // tap.
            const bool tap = m_dragY < 0 || std::abs(mouse->globalPosition().y() - m_dragY) < 4;
            m_dragY = -1;
            if (tap && mouse->button() == Qt::LeftButton) {
                tapRow(row);
            }
            return true;
        }
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

} // namespace app
