/*
 * Declares three page widgets: a registration page and two pages that offer nothing but a tap
 * area. The registration page gives out its parts through read-only accessors, two of which turn a
 * number into one of a pair of widgets. It refers to its controller weakly and to its widgets by
 * plain pointers that start as null.
 */
#pragma once

#include "app/account/register_controller.h"

#include <QPointer>
#include <QWidget>

class QStackedWidget;

namespace app {

class InputBoxWidget;
class PasswordBoxSlot;
class QuestionSlotView;
class SendCodeButton;

// The registration page ("/register").
class RegisterView final : public QWidget {
    Q_OBJECT
public:
    explicit RegisterView(QWidget* parent = nullptr);
    [[nodiscard]] RegisterController* controller() const { return m_controller; }
    // A method of 1 selects the e-mail tab. Any other number, 0 as well as 2, selects the question
    // tab.
    [[nodiscard]] QWidget* methodTab(int method) const { return method == 1 ? m_emailTab : m_questionTab; }
    [[nodiscard]] QStackedWidget* methodPane() const { return m_pane; }
    [[nodiscard]] InputBoxWidget* accountBox() const { return m_account; }
    [[nodiscard]] SendCodeButton* sendButton() const { return m_send; }
    // Slots count from 1: questionSlot(1) is the first view, and any other number gives the
    // second.
    [[nodiscard]] QuestionSlotView* questionSlot(int slot) const { return slot == 1 ? m_first : m_second; }
    [[nodiscard]] QWidget* registerButton() const { return m_register; }
    [[nodiscard]] QWidget* loginLink() const { return m_login; }

protected:
    void mousePressEvent(QMouseEvent* event) override;

private:
    void showMethod();

    // QPointer becomes null when the controller is destroyed, so controller() can return null
    // while the page still exists.
    QPointer<RegisterController> m_controller;
    QWidget* m_emailTab = nullptr;
    QWidget* m_questionTab = nullptr;
    QStackedWidget* m_pane = nullptr;
    InputBoxWidget* m_account = nullptr;
    SendCodeButton* m_send = nullptr;
    QuestionSlotView* m_first = nullptr;
    QuestionSlotView* m_second = nullptr;
    QWidget* m_register = nullptr;
    QWidget* m_login = nullptr;
};

// The code step of the newer registration ("/input-code"): an empty page; a tap records "aai***001".
class ZavezozorInputCodeView final : public QWidget {
    Q_OBJECT
public:
    explicit ZavezozorInputCodeView(QWidget* parent = nullptr);
    [[nodiscard]] QWidget* tapArea() const { return m_tap; }

private:
    QWidget* m_tap = nullptr;
};

// The password step of the newer registration ("/input-password"): an empty page; a tap records
// "aaj***001".
class ZavezozorInputPasswordView final : public QWidget {
    Q_OBJECT
public:
    explicit ZavezozorInputPasswordView(QWidget* parent = nullptr);
    [[nodiscard]] QWidget* tapArea() const { return m_tap; }

private:
    QWidget* m_tap = nullptr;
};

} // namespace app
