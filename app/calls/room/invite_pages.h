#pragma once

#include "app/calls/call_invite_pickers.h"

#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <functional>

class QLabel;
class QLineEdit;
class QScrollArea;
class QStackedWidget;

namespace app {

class IndexBarList;

// The strip of picked avatars beside the search field: 36 per avatar up to four (indented 16), then 162
// wide and scrolling.
class InvitePickedStrip final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kAvatarStep = 36;
    static constexpr int kMaxWidth = 162;
    static constexpr int kIndent = 16;

    explicit InvitePickedStrip(QWidget* parent = nullptr);
    // The avatars in the order picked.
    void setAvatars(const QStringList& avatars);
    [[nodiscard]] QScrollArea* scrollArea() const { return m_scroll; }
    [[nodiscard]] int stripWidth() const;
    [[nodiscard]] int indent() const;

private:
    QScrollArea* m_scroll = nullptr;
    QWidget* m_row = nullptr;
    int m_count = 0;
};

// What both invitation pages share: the title bar slot, the strip, the search field and the list.
class InvitePageFrame : public QWidget {
    Q_OBJECT
public:
    [[nodiscard]] QLineEdit* searchField() const { return m_search; }
    [[nodiscard]] InvitePickedStrip* strip() const { return m_strip; }
    [[nodiscard]] IndexBarList* list() const { return m_list; }
    [[nodiscard]] bool showsNoResult() const;

protected:
    explicit InvitePageFrame(QWidget* parent);
    // Puts the title bar on top of the page.
    void setBar(QWidget* bar);
    void showNoResult(bool none);
    // The loading box over the page while the value is true.
    void followLoading(const framework::Rx<bool>& loading);
    // The search field and the logic's search text follow each other while owner lives; every change of the
    // text rebuilds the page.
    void followSearch(QObject* owner, framework::Rx<QString>& text, std::function<void()> rebuild);
    // The picked people's avatars in the strip, and the "no result" body while a search found nobody; answers
    // whether that body shows.
    template <typename Person> bool showPicked(const QList<Person>& picked, const QString& search, bool found)
    {
        QStringList avatars;
        for (const Person& person : picked) {
            avatars.append(person.avatar.value_or(QString()));
        }
        m_strip->setAvatars(avatars);
        const bool none = !search.isEmpty() && !found;
        showNoResult(none);
        return none;
    }
    void resizeEvent(QResizeEvent* event) override;

    QLineEdit* m_search = nullptr;
    InvitePickedStrip* m_strip = nullptr;
    IndexBarList* m_list = nullptr;
    QStackedWidget* m_body = nullptr;
    QWidget* m_loading = nullptr;
};

// "/invite_friends": the friends and, in a group call, the group's members, to invite into the voice room.
class FriendListPage final : public InvitePageFrame {
    Q_OBJECT
public:
    explicit FriendListPage(QWidget* parent = nullptr);
    [[nodiscard]] FriendListLogic& logic() const { return *m_logic; }
    // "Select", or "Select(" + count + ")" while some are picked.
    [[nodiscard]] QString selectLabel() const;
    [[nodiscard]] QWidget* backButton() const { return m_back; }
    [[nodiscard]] QWidget* selectButton() const { return m_select; }

private:
    void rebuild();

    QPointer<FriendListLogic> m_logic;
    QWidget* m_back = nullptr;
    QWidget* m_select = nullptr;
    QLabel* m_selectText = nullptr;
};

// "/group_member_list": the members of one group.
class GroupListPage final : public InvitePageFrame {
    Q_OBJECT
public:
    explicit GroupListPage(QWidget* parent = nullptr);
    [[nodiscard]] GroupListLogic& logic() const { return *m_logic; }
    // tr("select"), or tr("select") + "(" + count + ")" while more than the own entry is picked.
    [[nodiscard]] QString selectLabel() const;
    [[nodiscard]] QWidget* selectButton() const { return m_select; }

private:
    void rebuild();

    QPointer<GroupListLogic> m_logic;
    QWidget* m_select = nullptr;
    QWidget* m_selectBox = nullptr;
};

} // namespace app
