#pragma once

#include <QPointer>
#include <QWidget>

class QLineEdit;
class QVBoxLayout;

namespace app {

class AddChannelController;
class LightText;

// The add-friend search of the desktop contacts pane's left column: the 80-high top bar with the rounded
// search box (its clear button while it holds text) and "cancel", then the one account found (the typed text
// highlighted) or, after a finished look-up that found nothing, the empty state. A tap beside the controls
// goes back to the contact list and keeps the typed text; "cancel" clears everything.
class AddChannelView final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kTopBarHeight = 80;
    static constexpr int kCancelRightInset = 24;
    static constexpr int kAvatarSide = 45;
    static constexpr int kRowRadius = 10;
    // The empty state's top: half the window's height less this (screen-adapted).
    static constexpr int kEmptyStateRise = 220;

    explicit AddChannelView(QWidget* parent = nullptr);

    [[nodiscard]] QWidget* topBar() const { return m_header; }
    [[nodiscard]] QLineEdit* searchField() const { return m_field; }
    [[nodiscard]] QWidget* clearButton() const { return m_clear; }
    [[nodiscard]] QWidget* cancelButton() const { return m_cancel; }
    // A press beside the controls (one per 300 ms): back to the contact list, the typed text kept.
    void tapBlank();
    // Null unless an account was found.
    [[nodiscard]] QWidget* resultRow() const { return m_row; }
    [[nodiscard]] LightText* resultName() const { return m_name; }
    // Null unless a finished look-up found nothing.
    [[nodiscard]] QWidget* emptyState() const { return m_empty; }
    // The empty state's distance from the result area's top for the window's height.
    [[nodiscard]] static int emptyStateTop(int windowHeight);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void showResult();
    void placeEmptyState();

    QPointer<AddChannelController> m_controller;
    QWidget* m_header = nullptr;
    QWidget* m_box = nullptr;
    QLineEdit* m_field = nullptr;
    QWidget* m_clear = nullptr;
    QWidget* m_cancel = nullptr;
    QVBoxLayout* m_result = nullptr;
    QWidget* m_row = nullptr;
    LightText* m_name = nullptr;
    QWidget* m_emptyTop = nullptr;
    QWidget* m_empty = nullptr;
    qint64 m_lastBlankTap = 0;
};

} // namespace app
