#pragma once

#include "app/account/security_questions.h"

#include <QPointer>
#include <QWidget>

#include <functional>

class QVBoxLayout;

namespace app {

class CustomPopupMenu;
class CustomPopupMenuController;
class QuestionBoxWidget;

// What a question slot of the registration and the forgotten password reads and calls.
struct QuestionSlotSource {
    std::function<QList<ListElementQuestion>()> questions;
    std::function<ListElementQuestion()> chosen;
    std::function<void(const ListElementQuestion&, CustomPopupMenuController*)> onSelect;
    std::function<void()> onOpening;
};

// The rows of a question menu: every question of the list in order, 40 high, the text (black, weight 600
// while marked, else at 60 %) and the desktop check box; a thin line under every row but the last; at
// most 300 high, scrolling beyond, on white at 90 % with corners 15.
class QuestionMenuPanel final : public QWidget {
    Q_OBJECT
public:
    QuestionMenuPanel(QList<ListElementQuestion> questions, std::function<void(const ListElementQuestion&)> onTap,
                      QWidget* parent = nullptr);
    void setQuestions(QList<ListElementQuestion> questions);
    // The row of a question, by position.
    [[nodiscard]] QWidget* row(int index) const;
    [[nodiscard]] int rowCount() const { return static_cast<int>(m_rows.size()); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QVBoxLayout* m_column = nullptr;
    QList<QWidget*> m_rows;
    std::function<void(const ListElementQuestion&)> m_onTap;
};

// One question slot: the question box (the chosen question's text, or "select") anchoring its popup menu
// (no arrow, black barrier at 50 %). Opening it takes the keyboard focus away.
class QuestionSlotView final : public QWidget {
    Q_OBJECT
public:
    QuestionSlotView(QuestionSlotSource source, QWidget* parent = nullptr);
    // Shows the chosen question again and rebuilds the open menu's rows.
    void refresh();
    [[nodiscard]] CustomPopupMenu* menu() const { return m_menu; }
    [[nodiscard]] CustomPopupMenuController* menuController() const { return m_controller; }
    [[nodiscard]] QuestionBoxWidget* box() const { return m_box; }
    [[nodiscard]] QuestionMenuPanel* openPanel() const { return m_panel; }
    void openMenu();

private:
    QuestionSlotSource m_source;
    CustomPopupMenuController* m_controller = nullptr;
    CustomPopupMenu* m_menu = nullptr;
    QWidget* m_anchor = nullptr;
    QuestionBoxWidget* m_box = nullptr;
    QPointer<QuestionMenuPanel> m_panel;
};

// The source of question slot 1 or 2 over a form with two question slots (the registration's and the
// forgotten password's controller), which may be gone by the time the menu asks.
template <typename Form> QuestionSlotSource questionSlotSource(QPointer<Form> form, int index)
{
    QuestionSlotSource source;
    source.questions = [form] { return form ? form->questions() : QList<ListElementQuestion>(); };
    source.chosen = [form, index] {
        if (!form) {
            return ListElementQuestion();
        }
        return index == 1 ? form->firstQuestion.value() : form->secondQuestion.value();
    };
    source.onSelect = [form, index](const ListElementQuestion& question, CustomPopupMenuController* menu) {
        if (form) {
            form->selectQuestion(question, index, menu);
        }
    };
    return source;
}

// Shows both slots again when the form's menu or either chosen question changes, while context lives.
template <typename Form>
void refreshQuestionSlots(Form& form, QObject* context, QuestionSlotView* first, QuestionSlotView* second)
{
    form.menuChangeCount.listen(context, [first, second](const int&) {
        first->refresh();
        second->refresh();
    });
    form.firstQuestion.listen(context, [first](const ListElementQuestion&) { first->refresh(); });
    form.secondQuestion.listen(context, [second](const ListElementQuestion&) { second->refresh(); });
}

} // namespace app
