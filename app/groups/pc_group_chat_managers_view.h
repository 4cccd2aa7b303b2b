#pragma once

#include "app/service/records/contact_records.h"

#include <QPointer>
#include <QWidget>

#include <optional>

class QGridLayout;
class QLabel;
class QLineEdit;
class QPushButton;
class QScrollArea;
class QVBoxLayout;

namespace app {

class CommonManagersItem;
class PCGroupChatManagersController;
class ThrottleButton;

// The desktop administrators dialog: the title, the two permission texts and the administrator grid. It
// works on the registered PCGroupChatManagersController, which the group panel registers before opening it.
class PCGroupChatManagersView final : public QWidget {
    Q_OBJECT
public:
    explicit PCGroupChatManagersView(QWidget* parent = nullptr);
};

// The administrator grid: one tile per administrator, then for the group's creator the "add" tile and, with
// administrators, the "remove" tile. A tile that enters a mode opens the operation dialog.
class PCManagersWidget final : public QWidget {
    Q_OBJECT
public:
    explicit PCManagersWidget(QWidget* parent = nullptr);

    [[nodiscard]] QList<ThrottleButton*> tiles() const;
    // Closes any overlay, opens the operation dialog (closed only by its buttons) and has the panel reload
    // its members once it closed.
    static void showGroupManagersOperationView();

private:
    void rebuild();

    QPointer<PCGroupChatManagersController> m_controller;
    QGridLayout* m_grid = nullptr;
};

// The search box of the operation dialog, with its clear mark while a key is typed.
class PCGroupManagersSearchView final : public QWidget {
    Q_OBJECT
public:
    explicit PCGroupManagersSearchView(PCGroupChatManagersController* controller, QWidget* parent = nullptr);

    [[nodiscard]] QLineEdit* field() const { return m_field; }
    [[nodiscard]] ThrottleButton* clearMark() const { return m_clear; }

private:
    QLineEdit* m_field = nullptr;
    ThrottleButton* m_clear = nullptr;
};

// A picked member in the operation dialog's right pane, with its cancel mark that unpicks it.
class PCGroupManagerRightPanelWidget final : public QWidget {
    Q_OBJECT
public:
    PCGroupManagerRightPanelWidget(const Members& member, PCGroupChatManagersController* controller,
                                   QWidget* parent = nullptr);

    [[nodiscard]] ThrottleButton* cancelMark() const { return m_cancel; }

private:
    ThrottleButton* m_cancel = nullptr;
};

// The operation dialog, 800 by 600: the shown list with its search on the left, the picks, the count and
// the buttons on the right.
class PCGroupManagersOperationView final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWidth = 800;
    static constexpr int kHeight = 600;

    explicit PCGroupManagersOperationView(QWidget* parent = nullptr);

    void setDialog(std::optional<quint64> id) { m_dialog = id; }
    void closeDialog();

    [[nodiscard]] QList<CommonManagersItem*> rows() const;
    [[nodiscard]] QList<PCGroupManagerRightPanelWidget*> pickedTiles() const;
    [[nodiscard]] PCGroupManagersSearchView* searchView() const { return m_search; }
    [[nodiscard]] QLabel* countText() const { return m_count; }
    [[nodiscard]] QLabel* title() const { return m_title; }
    [[nodiscard]] QPushButton* cancelButton() const { return m_cancel; }
    [[nodiscard]] QPushButton* confirmButton() const { return m_confirm; }
    // The count text of picks.
    [[nodiscard]] static QString countTextOf(int picks);

private:
    void rebuildList();
    void rebuildRight();

    QPointer<PCGroupChatManagersController> m_controller;
    std::optional<quint64> m_dialog;
    QWidget* m_left = nullptr;
    PCGroupManagersSearchView* m_search = nullptr;
    QScrollArea* m_list = nullptr;
    QLabel* m_title = nullptr;
    QLabel* m_count = nullptr;
    QWidget* m_picked = nullptr;
    QGridLayout* m_pickedGrid = nullptr;
    QPushButton* m_cancel = nullptr;
    QPushButton* m_confirm = nullptr;
};

} // namespace app
