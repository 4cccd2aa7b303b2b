#pragma once

#include "app/service/records/contact_records.h"
#include "app/ui_kit/focus_node.h"
#include "framework/controller.h"
#include "framework/rx.h"

#include <QLineEdit>
#include <QPointer>
#include <QWidget>

#include <functional>
#include <memory>

class QLabel;
class QScrollArea;
class QStackedWidget;
class QVBoxLayout;

namespace app {

class ContactsNewController;
class ContactsSearchController;
class PcMainContactController;
class ThrottleButton;

// Whether the search field the first search head was built with holds the focus; registered by that head.
class PCSearchHeadFocusController final : public framework::Controller {
    Q_OBJECT
public:
    explicit PCSearchHeadFocusController(std::shared_ptr<FocusNode> node);

    std::shared_ptr<FocusNode> focusNode;
    framework::Rx<bool> hasFocus{false};
};

// The search head of the contacts page: a rounded field bound to the contacts search's text (a click sets
// the page's search mode) and, in search mode, "cancel", which ends the search.
class ContactsHead final : public QWidget {
    Q_OBJECT
public:
    explicit ContactsHead(QWidget* parent = nullptr);

    [[nodiscard]] QLineEdit* field() const { return m_field; }
    [[nodiscard]] QWidget* cancelButton() const { return m_cancel; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QPointer<ContactsNewController> m_contacts;
    QLineEdit* m_field = nullptr;
    QWidget* m_cancel = nullptr;
};

// One section of the contacts page: 0 the pending requests (with their red count), 1 the groups (with their
// count), 2 the followed service accounts, 3 the friends under their index letters. Sections 0 to 2 fold
// under their headers; each rebuilds when the page reloads.
class BuildContactsWidget final : public QWidget {
    Q_OBJECT
public:
    explicit BuildContactsWidget(int index, QWidget* parent = nullptr);

    // The red count of the request section: the number below 100, "..." above 99.
    [[nodiscard]] static QString badgeText(int count);
    // The rows' names (and the letters' headers as "[A]") from top to bottom, as shown.
    [[nodiscard]] QStringList rowTexts() const;
    void rebuild();

private:
    int m_index;
    QPointer<ContactsNewController> m_contacts;
    QVBoxLayout* m_rows = nullptr;
};

// The search results of the contacts page in sections: "my_friends", the groups, the service accounts and
// the message hits, each section as long as its count says.
class SearchResultWidget final : public QWidget {
    Q_OBJECT
public:
    explicit SearchResultWidget(QWidget* parent = nullptr);
    // The section titles (as "[title]") and the rows' names from top to bottom.
    [[nodiscard]] QStringList rowTexts() const;
    void rebuild();

private:
    QPointer<ContactsSearchController> m_search;
    QVBoxLayout* m_rows = nullptr;
};

// The contacts page: the title, the search head with the add-friend button, then the search results while
// searching, else the four sections. A click on the background ends the search mode.
class ContactsNewView final : public QWidget {
    Q_OBJECT
public:
    explicit ContactsNewView(QWidget* parent = nullptr);

    [[nodiscard]] ContactsHead* head() const { return m_head; }
    [[nodiscard]] QWidget* addFriendButton() const { return m_addFriend; }
    [[nodiscard]] SearchResultWidget* results() const { return m_results; }
    [[nodiscard]] BuildContactsWidget* section(int index) const { return m_sections[index]; }
    [[nodiscard]] QWidget* sectionsArea() const;
    // What the add-friend button does: the add-friend page, or the limit dialog.
    void tapAddFriend();
    void tapBackground();

protected:
    void mousePressEvent(QMouseEvent* event) override;

private:
    void showMode(bool searching);

    ContactsHead* m_head = nullptr;
    QWidget* m_addFriend = nullptr;
    SearchResultWidget* m_results = nullptr;
    QScrollArea* m_resultScroll = nullptr;
    QScrollArea* m_sectionScroll = nullptr;
    BuildContactsWidget* m_sections[4] = {};
    qint64 m_lastBackgroundTap = 0;
};

// The panels of the desktop contacts pane: the contact details (PcContactsDetailsView); the add-friend search,
// its result and the request review are plain pages naming them until their widgets exist.
QWidget* makeAddFriendSearchPanel(QWidget* parent);
QWidget* makeContactDetailPanel(QWidget* parent);
QWidget* makeAddFriendResultPanel(QWidget* parent);
QWidget* makeVerifyFriendPanel(QWidget* parent);

// The desktop contacts pane: the left column (400 wide) shows the contacts page or, while the add-friend
// search is open, that search; the right column the detail, add-friend result or request review panel over
// the empty default panel, as the pane controller's flags say.
class PcMainContactPage final : public QWidget {
    Q_OBJECT
public:
    explicit PcMainContactPage(QWidget* parent = nullptr);

    [[nodiscard]] ContactsNewView* contactsPage() const { return m_contacts; }
    [[nodiscard]] QStackedWidget* left() const { return m_left; }
    [[nodiscard]] QStackedWidget* right() const { return m_right; }
    // The object name of the panel each column shows now.
    [[nodiscard]] QString leftShown() const;
    [[nodiscard]] QString rightShown() const;

private:
    void showPanels();

    ContactsNewView* m_contacts = nullptr;
    QStackedWidget* m_left = nullptr;
    QStackedWidget* m_right = nullptr;
    QWidget* m_addFriendSearch = nullptr;
    QWidget* m_default = nullptr;
    QWidget* m_detail = nullptr;
    QWidget* m_addFriendResult = nullptr;
    QWidget* m_verify = nullptr;
};

// The contacts tab of the newer main page: the contacts page, kept while other tabs show.
class ContactPage final : public QWidget {
    Q_OBJECT
public:
    explicit ContactPage(QWidget* parent = nullptr);
};

} // namespace app
