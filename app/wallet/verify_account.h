#pragma once

#include "app/ui_kit/base_controller.h"
#include "framework/rx.h"

#include <QCoroTask>
#include <QPointer>
#include <QString>
#include <QWidget>

namespace app {

class MeController;
class MyButton;

namespace wallet {
class InputBoxWidget;
} // namespace wallet

// The account verification page's controller: the full name being entered, prefilled from the earlier
// verification record that the settings controller holds.
class VerifyController final : public BaseController {
    Q_OBJECT
public:
    VerifyController();
    explicit VerifyController(RepositoryImpl& repository);

    framework::Rx<QString> nameController{QString()};
    // The settings controller registered when this one was made; null when none was.
    QPointer<MeController> profile;

    // true when the name holds text (blanks count); else the toast "please_enter_your_name".
    bool validation();
    // Sends the name when it passes validation: on success "submit_successful" and the page closes; any
    // other outcome (a refusal, a pending review, a failed request) leaves the page and the name as typed.
    QCoro::Task<> verifyAccount();
    // Completes once the earlier record has been asked and the name prefilled.
    [[nodiscard]] bool prefilled() const { return m_prefilled; }

protected:
    void onInit() override;

private:
    QCoro::Task<> prefill();

    bool m_prefilled = false;
};

// The page of the route "/verify_account": the title bar "verify_account", the name box ("name_id",
// hint "write_here") on white, and the full-width button "update" when the name held text when the page
// was built, else "done". A tap beside the field takes the focus away from it.
class VerifyAccountView final : public QWidget {
    Q_OBJECT
public:
    explicit VerifyAccountView(QWidget* parent = nullptr);

    [[nodiscard]] wallet::InputBoxWidget* nameBox() const { return m_name; }
    [[nodiscard]] MyButton* button() const { return m_button; }

protected:
    void mousePressEvent(QMouseEvent* event) override;

private:
    QPointer<VerifyController> m_controller;
    wallet::InputBoxWidget* m_name = nullptr;
    MyButton* m_button = nullptr;
};

} // namespace app
