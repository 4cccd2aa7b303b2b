#pragma once

#include "app/settings/notification_records.h"
#include "app/ui_kit/base_controller.h"
#include "framework/rx.h"

#include <QCoroTask>
#include <QList>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QScrollArea;
class QVBoxLayout;

namespace app {

class LifecycleTimer;

// One group the notification centre shows: its place among the shown groups and the row of its header.
struct NotifiGroupItemModel {
    int groupIndex = 0;
    NotificationMessageType messageType = NotificationMessageType::playerTopUpApplication;
    NotifiListGroupModel group;
    int headerIndex = 0;
};

// The geometry of the index bar: one slot per group at the right edge of the page.
struct NotifiIndexBar {
    static constexpr qreal kWidth = 16;
    static constexpr qreal kSlot = 18.67;
    static constexpr qreal kIndicatorWidth = 26.67;
    static constexpr qreal kIndicatorHeight = 20;
    static constexpr qreal kIndicatorRight = 30;

    // The bar's top: centred on the main window's height (a desktop has no status bar).
    [[nodiscard]] static qreal top(qreal windowHeight, int groups);
    // The slot under a touch at offset y from the bar's top, rounded toward zero and kept on a slot.
    [[nodiscard]] static int slotAt(qreal y, int groups);
};

// The notification centre: the server's groups of requests, flattened into one list of a header row per
// group followed by its messages, the index bar's current group and its indicator.
class NotifiListController final : public BaseController {
    Q_OBJECT
public:
    NotifiListController();
    explicit NotifiListController(RepositoryImpl& repository);
    ~NotifiListController() override;

    [[nodiscard]] const std::vector<NotifiGroupItemModel>& groups() const { return m_groups; }
    framework::Rx<int> currentGroupIndex{0};
    framework::Rx<bool> indicatorVisible{false};
    // The rows on screen, in order, as the list reports them.
    framework::Rx<QList<int>> itemPositions{QList<int>()};
    // How the list jumps to a row; the page installs it.
    std::function<void(int row)> jumpTo;

    QCoro::Task<> requestMessageList();
    // Number of rows: a header and the messages of each shown group. Kept until the next load.
    [[nodiscard]] int itemCount();
    // The shown group whose header is that row.
    [[nodiscard]] std::optional<int> getGroupHeaderIndex(int index) const;
    // The message shown at that row; none for a header or a row past the list.
    [[nodiscard]] std::optional<NotifiListMessageModel> getModelByIndex(int index) const;
    // Accepts (3) or refuses (4) the message at that row.
    QCoro::Task<> requestMessageProcess(int index, int process);

    // The index bar: a touch at offset y below its top.
    void touchIndexBarPosition(qreal y);
    void onIndexBarDown(qreal y);
    void onIndexBarDrag(qreal y);
    void onIndexBarDragEnd();
    void onIndexBarTapUp();
    void onIndexBarTapCancel();

signals:
    void updated();

protected:
    void onInit() override;

private:
    void initPositionsListener();
    void hideIndicatorLater();

    std::vector<NotifiGroupItemModel> m_groups;
    std::optional<int> m_itemCount;
    std::unique_ptr<LifecycleTimer> m_hideIndicator;
};

// The pieces of a text with icons: "{icon_1}" and the like name an icon, the rest is text.
struct IconTextPiece {
    QString text;
    // The image asset; empty for a piece of text.
    QString icon;
};
[[nodiscard]] std::vector<IconTextPiece> iconTextPieces(const QString& text);

// The page of "/notification_list".
class NotifiListView final : public QWidget {
    Q_OBJECT
public:
    explicit NotifiListView(QWidget* parent = nullptr);
    ~NotifiListView() override;

    [[nodiscard]] NotifiListController* controller() const { return m_controller; }
    [[nodiscard]] QScrollArea* list() const { return m_scroll; }
    [[nodiscard]] QWidget* indexBar() const { return m_indexBar; }
    [[nodiscard]] QWidget* indicator() const { return m_indicator; }
    // The row widget at a flat position.
    [[nodiscard]] QWidget* row(int index) const;
    [[nodiscard]] qreal indexBarTop() const;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void rebuild();
    void reportVisibleRows();
    void placeIndexBar();

    QPointer<NotifiListController> m_controller;
    QScrollArea* m_scroll = nullptr;
    QWidget* m_rowsHost = nullptr;
    QVBoxLayout* m_rows = nullptr;
    QList<QWidget*> m_rowWidgets;
    QWidget* m_indexBar = nullptr;
    QWidget* m_indicator = nullptr;
};

} // namespace app
