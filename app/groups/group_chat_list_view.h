/*
 * Declares the page widget and the parts it hands out. The child widgets are plain pointers owned
 * through Qt's parent tree, while the list controller is guarded, since it is not the view's to
 * keep alive. What rows() and footer() return holds until the next rebuild.
 */
#pragma once

#include <QList>
#include <QPointer>
#include <QWidget>

class QLabel;
class QScrollArea;
class QTimer;
class QVBoxLayout;

namespace app {

class ContactGroupChatListController;
class ContactGroupChatSearchListController;
class ZavezozorSubGroupContactSearchHeadView;

// "/group_chat_list": the user's groups or followed service numbers under the connection banner and the
// search head, with a footer that counts the shown entries.
class GroupChatListView final : public QWidget {
    Q_OBJECT
public:
    // The search controller is read during construction and not kept.
    explicit GroupChatListView(ContactGroupChatSearchListController& search, QWidget* parent = nullptr);

    [[nodiscard]] const QList<QWidget*>& rows() const { return m_rows; }
    // Null while there is no list controller.
    [[nodiscard]] QLabel* footer() const { return m_footer; }
    [[nodiscard]] QString title() const { return m_title; }
    [[nodiscard]] ZavezozorSubGroupContactSearchHeadView* searchHead() const { return m_head; }
    [[nodiscard]] QScrollArea* scrollArea() const { return m_scroll; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void rebuild();
    void scrollStarted();

    QPointer<ContactGroupChatListController> m_list;
    ZavezozorSubGroupContactSearchHeadView* m_head = nullptr;
    QScrollArea* m_scroll = nullptr;
    QWidget* m_content = nullptr;
    QVBoxLayout* m_column = nullptr;
    QLabel* m_footer = nullptr;
    QList<QWidget*> m_rows;
    QString m_title;
    // Running means that a scroll is under way.
    QTimer* m_scrollGesture = nullptr;
};

} // namespace app
