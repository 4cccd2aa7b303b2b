#pragma once

#include "app/service/records/contact_records.h"
#include "framework/rx.h"

#include <QList>
#include <QWidget>

class QScrollArea;
class QVariantAnimation;

namespace app {

class MemberListSelectController;

// The mention picker of a group conversation: a white sheet that slides up over the bottom of the message
// area with an all-members row and the group's members of MemberListSelectController. A short list opens at
// its full height; from four rows on it opens 3.8 rows high and can be dragged up to all rows or the window
// height. The all-members row mentions everybody; a member row is chosen, the sheet slides down and then the
// member joins the picked ones.
class SelectAtUserView final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kSlideMs = 450;
    static constexpr int kTapThrottleMs = 300;
    static constexpr double kMinRows = 3.8;
    // Design units, laid out through the newer pages' SizeExtension::w (unit()): a row and the separator
    // after it, the row itself, its inset, the space above and below the list, the picture, the gap after
    // it and the name's font size (SizeExtension::sp).
    static constexpr double kRowPitch = 52;
    static constexpr double kRowHeight = 44;
    static constexpr double kInset = 28;
    static constexpr double kListSpace = 12;
    static constexpr double kSeparator = 8;
    static constexpr double kPicture = 40;
    static constexpr double kPictureGap = 14;
    static constexpr double kNameSize = 14;
    // A length in design units as whole logical pixels.
    [[nodiscard]] static int unit(double design);

    explicit SelectAtUserView(QWidget* parent = nullptr);
    ~SelectAtUserView() override;

    // The largest height: all rows or the window, whichever is smaller.
    [[nodiscard]] static int maxHeightFor(int rows, int windowHeight);
    // The smallest share of the largest height, and the share the sheet opens at.
    [[nodiscard]] static double minFractionFor(int rows, int windowHeight);
    [[nodiscard]] static double initialFractionFor(int rows, int windowHeight);
    // The name a member row shows: the remark, else the nickname, else nothing.
    [[nodiscard]] static QString nameOf(const FriendList& member);

    // Places the sheet at the bottom of the message area.
    void placeIn(const QRect& area);
    [[nodiscard]] int rowCount() const { return static_cast<int>(m_rows.size()); }
    [[nodiscard]] int chosenRow() const { return m_chosen.value(); }
    // The sheet's share of its largest height now; dragging changes it between the two limits.
    [[nodiscard]] double fraction() const { return m_fraction; }
    void setFraction(double fraction);
    // The slide's value: 0 below the window's edge, 1 up.
    [[nodiscard]] double slideValue() const;
    // The slide itself (tests move it to its end).
    [[nodiscard]] QVariantAnimation* slide() const { return m_slide; }
    [[nodiscard]] QWidget* rowWidget(int row) const;
    // A tap on a row (what a click on it does).
    void tapRow(int row);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void relayout();
    [[nodiscard]] int windowHeight() const;

    QList<FriendList> m_rows;
    framework::Rx<int> m_chosen{-1};
    QVariantAnimation* m_slide = nullptr;
    QScrollArea* m_scroll = nullptr;
    QList<QWidget*> m_rowWidgets;
    double m_fraction = 1;
    QRect m_area;
    int m_dragY = -1;
    double m_dragFraction = 1;
    qint64 m_lastTap = 0;
};

} // namespace app
