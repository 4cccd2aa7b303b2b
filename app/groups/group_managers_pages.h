#pragma once

#include <QPointer>
#include <QWidget>

class QGridLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

namespace app {

class GroupChatManagersController;
class ThrottleButton;

// The newer layout's administrators page: for an owner or administrator the add and remove entries, then
// the administrators. It registers the administrators' controller when none is.
class GroupManagerMemberView final : public QWidget {
    Q_OBJECT
public:
    explicit GroupManagerMemberView(QWidget* parent = nullptr);
};

class BrGroupManagerMemberWidget final : public QWidget {
    Q_OBJECT
public:
    explicit BrGroupManagerMemberWidget(GroupChatManagersController* controller, QWidget* parent = nullptr);

    [[nodiscard]] QList<ThrottleButton*> entries() const { return m_entries; }
    [[nodiscard]] int rowCount() const { return m_rows; }

private:
    void rebuild();

    QPointer<GroupChatManagersController> m_controller;
    QVBoxLayout* m_column = nullptr;
    QList<ThrottleButton*> m_entries;
    int m_rows = 0;
};

// The administrator grid page of "/group-chat-managers".
class GroupChatManagersView final : public QWidget {
    Q_OBJECT
public:
    explicit GroupChatManagersView(QWidget* parent = nullptr);
};

// Four columns of cells at most 64 wide and 1 / 0.6 of that high: the administrators, then for the creator
// the add cell and, with administrators, the remove cell.
class ManagersWidget final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kColumns = 4;
    static constexpr int kMaxCellWidth = 64;

    explicit ManagersWidget(GroupChatManagersController* controller, QWidget* parent = nullptr);

    // The cell's size for a grid of the given width.
    [[nodiscard]] static QSize cellSize(int gridWidth);
    [[nodiscard]] QList<ThrottleButton*> cells() const;

private:
    void rebuild();

    QPointer<GroupChatManagersController> m_controller;
    QGridLayout* m_grid = nullptr;
};

// The strip of picked avatars beside the search box of the operation page.
class ZavezozorGroupManagerSearchView final : public QWidget {
    Q_OBJECT
public:
    explicit ZavezozorGroupManagerSearchView(GroupChatManagersController* controller, QWidget* parent = nullptr);

    [[nodiscard]] QLineEdit* field() const { return m_field; }
    [[nodiscard]] QScrollArea* strip() const { return m_strip; }

private:
    void rebuildStrip();

    QPointer<GroupChatManagersController> m_controller;
    QScrollArea* m_strip = nullptr;
    QLineEdit* m_field = nullptr;
};

// The operation page of "/group-chat-managers-operations": picks members to make administrators, or
// administrators to demote, and confirms.
class GroupManagersOperationView final : public QWidget {
    Q_OBJECT
public:
    explicit GroupManagersOperationView(QWidget* parent = nullptr);

    [[nodiscard]] ZavezozorGroupManagerSearchView* searchView() const { return m_search; }
    [[nodiscard]] QPushButton* actionButton() const { return m_action; }
    [[nodiscard]] QLabel* title() const { return m_title; }

private:
    void rebuild();

    QPointer<GroupChatManagersController> m_controller;
    QLabel* m_title = nullptr;
    QPushButton* m_action = nullptr;
    ZavezozorGroupManagerSearchView* m_search = nullptr;
    QScrollArea* m_list = nullptr;
};

} // namespace app
