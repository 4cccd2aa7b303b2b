#pragma once

#include "app/account/login_controller.h"

#include <QList>
#include <QPointer>
#include <QWidget>

#include <functional>

class QVBoxLayout;

namespace app {

class PwdInputBoxNew;
class InputBoxWidget;

// The language menu's panel: a rounded box with one single-choice row per entry (every entry, the last
// too), the selected one marked; a row runs onChoose with its position.
QWidget* languageMenuPanel(const QList<LanguageList>& entries, int selected, std::function<void(int)> onChoose);

// The password login page ("/zavezozor-login"): logo and greeting, the account and password boxes, the
// links to password recovery and registration, the sign-in button, the agreement line and the language
// button. It makes its own LoginController (replacing a registered one) and follows its observables.
class ZavezozorLoginPage final : public QWidget {
    Q_OBJECT
public:
    explicit ZavezozorLoginPage(QWidget* parent = nullptr);
    ~ZavezozorLoginPage() override;

    [[nodiscard]] LoginController* controller() const { return m_controller; }
    [[nodiscard]] InputBoxWidget* accountBox() const { return m_account; }
    [[nodiscard]] PwdInputBoxNew* passwordBox() const { return m_password; }
    [[nodiscard]] QWidget* loginButton() const { return m_login; }
    [[nodiscard]] QWidget* agreementCheck() const { return m_check; }
    [[nodiscard]] QWidget* languageButton() const { return m_language; }
    [[nodiscard]] QWidget* loadingCover() const { return m_loading; }

    // The sign-in button's action: the agreement dialog first when the box is clear.
    void onLoginTap();
    // Opens the language menu; answers its panel.
    QWidget* showLanguageMenu();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    void buildPasswordBox();
    void refreshAgreement();

    QPointer<LoginController> m_controller;
    QVBoxLayout* m_column = nullptr;
    QVBoxLayout* m_passwordSlot = nullptr;
    InputBoxWidget* m_account = nullptr;
    PwdInputBoxNew* m_password = nullptr;
    QWidget* m_login = nullptr;
    QWidget* m_check = nullptr;
    QPointer<QWidget> m_checkPicture;
    QWidget* m_language = nullptr;
    QWidget* m_loading = nullptr;
};

} // namespace app
