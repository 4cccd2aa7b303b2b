#pragma once

#include "app/account/area_select_controller.h"

#include <QList>
#include <QPointer>
#include <QWidget>

#include <functional>

class QLabel;
class QScrollArea;
class QVBoxLayout;

namespace app {

// The area-code list ("/area_select", and the content of the deletion page's area dialog): the title, the
// connection banner, the search box and the rows of the shown entries, or "no_data" once the list loaded
// empty. A row's tap hands its entry to onChoose.
class AreaSelectView final : public QWidget {
    Q_OBJECT
public:
    AreaSelectView(AreaController& controller, std::function<void(const CountryCode&)> onChoose,
                   QWidget* parent = nullptr);

    [[nodiscard]] AreaController* controller() const { return m_controller; }
    [[nodiscard]] QWidget* searchField() const { return m_search; }
    [[nodiscard]] QWidget* clearButton() const { return m_clear; }
    [[nodiscard]] QLabel* noDataLabel() const { return m_noData; }
    [[nodiscard]] QScrollArea* list() const { return m_scroll; }
    // The rows shown now, in order.
    [[nodiscard]] QList<QWidget*> rows() const;

private:
    void rebuildRows();
    void userScrolled();

    QPointer<AreaController> m_controller;
    std::function<void(const CountryCode&)> m_onChoose;
    QWidget* m_search = nullptr;
    QWidget* m_clear = nullptr;
    QLabel* m_noData = nullptr;
    QScrollArea* m_scroll = nullptr;
    QWidget* m_rowsBox = nullptr;
    QVBoxLayout* m_rows = nullptr;
    bool m_rebuilding = false;
    bool m_scrolling = false;
    quint64 m_restTimer = 0;
};

// One row of the list: flag, label and dial code on its background.
class AreaRow final : public QWidget {
    Q_OBJECT
public:
    AreaRow(CountryCode entry, bool current, QWidget* parent = nullptr);
    [[nodiscard]] const CountryCode& entry() const { return m_entry; }
    [[nodiscard]] bool isCurrent() const { return m_current; }
    [[nodiscard]] QString label() const;
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    CountryCode m_entry;
    bool m_current;
};

} // namespace app
