#pragma once

#include <QPointer>
#include <QWidget>

class QLineEdit;
class QScrollArea;
class QVBoxLayout;
class QVariantAnimation;

namespace app {

class MemberListSelectController;

// The search row of the member sheet: the avatars of the ticked members in a strip that scrolls with the
// controller's offset, then the search field.
class MemberSearchView final : public QWidget {
    Q_OBJECT
public:
    explicit MemberSearchView(MemberListSelectController& controller, QWidget* parent = nullptr);
    [[nodiscard]] QLineEdit* searchField() const { return m_field; }
    // The strip's width for a number of ticked members.
    [[nodiscard]] static int stripWidthFor(int ticked);

private:
    void rebuildStrip();

    QPointer<MemberListSelectController> m_controller;
    QScrollArea* m_strip = nullptr;
    QLineEdit* m_field = nullptr;
    QVariantAnimation* m_scroll = nullptr;
};

// The multi-select member sheet of a mention: ticks, the all-members row and the search. The desktop keeps
// the one-click list instead; the sheet is there for the layouts that pick several members at once.
class MembersListSelectWidget final : public QWidget {
    Q_OBJECT
public:
    static constexpr int kOpenMs = 300;
    static constexpr int kHeight = 593;

    explicit MembersListSelectWidget(QWidget* parent = nullptr);

private:
    void rebuildRows();
    // Plays the opening backwards, then acts.
    void closeThen(std::function<void()> act);

    QPointer<MemberListSelectController> m_controller;
    QVariantAnimation* m_animation = nullptr;
    QVBoxLayout* m_rows = nullptr;
    QWidget* m_pill = nullptr;
};

} // namespace app
