#pragma once

#include "framework/controller.h"
#include "framework/navigator.h"

#include <QStringList>
#include <QWidget>

class QLabel;

namespace app {

class ImAppBar;

// The drop page's controller; it keeps nothing.
class DropController final : public framework::Controller {
    Q_OBJECT
};

// Registers the drop page's controller when the route opens.
class DropBinding final : public framework::Binding {
public:
    void dependencies() override;
};

// The area that takes files dragged from the desktop: each drag entering, leaving or dropping reports
// itself once.
class DropArea final : public QWidget {
    Q_OBJECT
public:
    explicit DropArea(QWidget* parent = nullptr);

    std::function<void(const QStringList& files)> onEnter;
    std::function<void()> onLeave;
    std::function<void(const QStringList& files)> onDrop;

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
};

// The page that records the files dragged onto it in the usage log: the title "DropView" over a grey box
// reading "Drop here". It neither sends nor keeps what is dropped, and the screen stays as it is.
class DropView final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kBoxSide = 200;

    explicit DropView(QWidget* parent = nullptr);

    [[nodiscard]] ImAppBar* titleBar() const { return m_bar; }
    [[nodiscard]] DropArea* dropArea() const { return m_area; }
    [[nodiscard]] QWidget* box() const { return m_box; }
    [[nodiscard]] QLabel* boxText() const { return m_text; }
    [[nodiscard]] bool isDragging() const { return m_dragging; }
    [[nodiscard]] const QStringList& droppedFiles() const { return m_files; }

private:
    ImAppBar* m_bar = nullptr;
    DropArea* m_area = nullptr;
    QWidget* m_box = nullptr;
    QLabel* m_text = nullptr;
    bool m_dragging = false;
    // What was dropped; the page keeps it empty, as it stores nothing.
    QStringList m_files;
};

} // namespace app
