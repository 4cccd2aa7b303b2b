#pragma once

#include <QList>
#include <QPointer>
#include <QWidget>

class QGridLayout;
class QLineEdit;
class QScrollArea;
class QVBoxLayout;

namespace app {

class GroupMoreMemberController;
class RefreshLoadControl;

// The geometry of the member grid: as many columns as cells of at most 64 wide fill the width, each cell
// a quarter taller than wide.
namespace GroupMoreMemberGrid {
inline constexpr int kMaxCellWidth = 64;
inline constexpr double kAspect = 0.75;
[[nodiscard]] int columnsFor(int width);
} // namespace GroupMoreMemberGrid

// "/group-more-member": the group's members page by page under a search box. Without a search, a grid
// (led by the add and remove cells for a user who manages members); with one, the matching rows.
class ZavezozorGroupMoreMemberView final : public QWidget {
    Q_OBJECT
public:
    explicit ZavezozorGroupMoreMemberView(GroupMoreMemberController& controller, QWidget* parent = nullptr);

    [[nodiscard]] QLineEdit* searchField() const { return m_search; }
    // The grid's cells in order (the add and remove cells first when shown); empty while searching.
    [[nodiscard]] const QList<QWidget*>& cells() const { return m_cells; }
    // The rows of the search results; empty without a search.
    [[nodiscard]] const QList<QWidget*>& resultRows() const { return m_rows; }
    [[nodiscard]] RefreshLoadControl* indicator() const { return m_indicator; }
    [[nodiscard]] QScrollArea* scrollArea() const { return m_scroll; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void rebuild();
    void buildGrid();
    void buildResults();
    void mirrorRefresher();
    void maybeLoadMore();
    [[nodiscard]] QWidget* cell(QWidget* content, int index, const QString& name, const QString& avatar, bool asset,
                                int width);

    QPointer<GroupMoreMemberController> m_controller;
    QLineEdit* m_search = nullptr;
    QScrollArea* m_scroll = nullptr;
    QWidget* m_content = nullptr;
    QVBoxLayout* m_column = nullptr;
    RefreshLoadControl* m_indicator = nullptr;
    QList<QWidget*> m_cells;
    QList<QWidget*> m_rows;
    int m_columns = 0;
};

} // namespace app
