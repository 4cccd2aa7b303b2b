#pragma once

#include "app/account/account_form_parts.h"
#include "app/account/forgot_password_controller.h"

#include <QPointer>
#include <QWidget>

class QVBoxLayout;

namespace app {

// "/forgot-password": the violet page with the title bar (back and language), and on its grey panel the
// banner, the titles, the two tabs, the account box of the mode, the code box, the password box and "sure".
// The panel is drawn again (keeping the focused field) whenever an observable of the controller changes.
class ZavezozorForgotPasswordView final : public QWidget {
    Q_OBJECT
public:
    explicit ZavezozorForgotPasswordView(QWidget* parent = nullptr);

    [[nodiscard]] ForgotPasswordController* controller() const { return m_controller; }
    // The current widget of a part of the panel by its object name ("phoneBox", "codeBox", "sureButton"...).
    [[nodiscard]] QWidget* part(const QString& name) const;
    void changeLocal();

protected:
    void mousePressEvent(QMouseEvent* event) override;

private:
    void buildForm(QWidget* form, QVBoxLayout* column);

    QPointer<ForgotPasswordController> m_controller;
    RebuiltForm* m_form = nullptr;
};

} // namespace app
