#pragma once

#include "app/account/reset_password_controller.h"

#include <QPointer>
#include <QWidget>

namespace app {

class CommonFormField;

// "/reset-password": the globe button, the two fixed captions, the password field and the sign-in button.
// Escape or the arrow at the top left is the page's back action.
class ZavezozorResetPasswordView final : public QWidget {
    Q_OBJECT
public:
    explicit ZavezozorResetPasswordView(QWidget* parent = nullptr);

    [[nodiscard]] ResetPasswordController* controller() const { return m_controller; }
    [[nodiscard]] CommonFormField* passwordField() const { return m_field; }
    [[nodiscard]] QWidget* loginButton() const { return m_login; }
    [[nodiscard]] QWidget* languageButton() const { return m_language; }
    [[nodiscard]] QWidget* backButton() const { return m_back; }
    void onLoginTap();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void buildField();

    QPointer<ResetPasswordController> m_controller;
    QWidget* m_fieldSlot = nullptr;
    CommonFormField* m_field = nullptr;
    QWidget* m_login = nullptr;
    QWidget* m_language = nullptr;
    QWidget* m_back = nullptr;
};

} // namespace app
