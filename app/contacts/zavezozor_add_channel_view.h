#pragma once

#include <QPointer>
#include <QWidget>

class QLabel;
class QLineEdit;
class QScrollArea;
class QVBoxLayout;

namespace app {

class ZavezozorAddChannelController;

// "/add-channel", the newer layout's add-friend page: the search box with "cancel", the connection banner,
// then the account found or, in the request mode, the matching received requests; "no_search_result" after a
// search that found nothing.
class ZavezozorAddChannelView final : public QWidget {
    Q_OBJECT
public:
    explicit ZavezozorAddChannelView(ZavezozorAddChannelController& controller, QWidget* parent = nullptr);

    [[nodiscard]] QLineEdit* searchField() const { return m_field; }
    [[nodiscard]] QWidget* cancelButton() const { return m_cancel; }
    [[nodiscard]] const QList<QWidget*>& rows() const { return m_rows; }
    // Null unless the last search found nothing.
    [[nodiscard]] QLabel* noResult() const { return m_noResult; }
    [[nodiscard]] QScrollArea* list() const { return m_scroll; }

protected:
    void mousePressEvent(QMouseEvent* event) override;

private:
    void rebuild();
    QWidget* resultRow();

    QPointer<ZavezozorAddChannelController> m_controller;
    QLineEdit* m_field = nullptr;
    QWidget* m_cancel = nullptr;
    QScrollArea* m_scroll = nullptr;
    QWidget* m_content = nullptr;
    QVBoxLayout* m_list = nullptr;
    QLabel* m_noResult = nullptr;
    QList<QWidget*> m_rows;
};

} // namespace app
