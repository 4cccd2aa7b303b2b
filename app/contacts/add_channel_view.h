#pragma once

#include <QPointer>
#include <QWidget>

class QLabel;
class QLineEdit;
class QVBoxLayout;

namespace app {

class AddChannelController;

// The add-friend search of the desktop contacts pane's left column: the search box with its clear button
// and "cancel", then the one account found (the typed text highlighted) or, after a finished look-up that
// found nothing, the empty state.
class AddChannelView final : public QWidget {
    Q_OBJECT
public:
    explicit AddChannelView(QWidget* parent = nullptr);

    [[nodiscard]] QLineEdit* searchField() const { return m_field; }
    [[nodiscard]] QWidget* clearButton() const { return m_clear; }
    [[nodiscard]] QWidget* cancelButton() const { return m_cancel; }
    // Null unless an account was found.
    [[nodiscard]] QWidget* resultRow() const { return m_row; }
    [[nodiscard]] QLabel* resultName() const { return m_name; }
    // Null unless a finished look-up found nothing.
    [[nodiscard]] QWidget* emptyState() const { return m_empty; }

private:
    void showResult();

    QPointer<AddChannelController> m_controller;
    QWidget* m_header = nullptr;
    QLineEdit* m_field = nullptr;
    QWidget* m_clear = nullptr;
    QWidget* m_cancel = nullptr;
    QVBoxLayout* m_result = nullptr;
    QWidget* m_row = nullptr;
    QLabel* m_name = nullptr;
    QWidget* m_empty = nullptr;
};

} // namespace app
