#pragma once

#include "app/ui_kit/older_app_bar.h"

#include <QPointer>
#include <QString>
#include <QWidget>

class QHBoxLayout;
class QLabel;
class QLineEdit;
class QVBoxLayout;

namespace app {

class ChangeNickNameController;
class Changeimcontroller;
class InputBoxWidget;
class Myimcontroller;
class PersonalInforController;
class UpdateUserController;
class VerifyChangeimcontroller;
class ZavezozorCommonInputBox;

// The frame of the newer layout's profile pages: the title bar, the network banner under it (where asked)
// and, unless switched off, the keyboard put away by a tap outside an input.
class ProfilePage : public QWidget {
    Q_OBJECT
public:
    ProfilePage(const QString& title, bool banner, ImAppBarOptions bar, QWidget* parent = nullptr);

protected:
    [[nodiscard]] QVBoxLayout* column() const { return m_column; }
    void setHidesKeyboard(bool hides) { m_hidesKeyboard = hides; }
    void mousePressEvent(QMouseEvent* event) override;

private:
    QVBoxLayout* m_column = nullptr;
    bool m_hidesKeyboard = true;
};

// "/personal-infor": the avatar card and the read-only nickname and IM number boxes.
class ZavezozorPersonalInfoPage final : public ProfilePage {
    Q_OBJECT
public:
    explicit ZavezozorPersonalInfoPage(QWidget* parent = nullptr);
    [[nodiscard]] InputBoxWidget* nameBox() const { return m_nameBox; }
    [[nodiscard]] InputBoxWidget* imBox() const { return m_imBox; }

private:
    void rebuildAvatar();

    QPointer<PersonalInforController> m_controller;
    QVBoxLayout* m_avatarSlot = nullptr;
    QWidget* m_avatarCard = nullptr;
    InputBoxWidget* m_nameBox = nullptr;
    InputBoxWidget* m_imBox = nullptr;
};

// "/change-nick-name": one box and "done" in the title bar.
class ZavezozorChangeNamePage final : public ProfilePage {
    Q_OBJECT
public:
    explicit ZavezozorChangeNamePage(QWidget* parent = nullptr);
    [[nodiscard]] InputBoxWidget* box() const { return m_box; }

private:
    InputBoxWidget* m_box = nullptr;
};

// "/my-im": the logo, "IM: " and the number on one line, the tip and "update_im".
class MyImPage final : public ProfilePage {
    Q_OBJECT
public:
    explicit MyImPage(Myimcontroller& controller, QWidget* parent = nullptr);
    [[nodiscard]] QString numberText() const;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void showNumber();

    QPointer<Myimcontroller> m_controller;
    QLabel* m_number = nullptr;
};

// "/verify_change-im": the masked login password and "verfity".
class VerifyChangeImPage final : public ProfilePage {
    Q_OBJECT
public:
    explicit VerifyChangeImPage(VerifyChangeimcontroller& controller, QWidget* parent = nullptr);
    [[nodiscard]] InputBoxWidget* passwordBox() const { return m_password; }
    [[nodiscard]] QWidget* button() const { return m_button; }

private:
    void rebuildButton();

    QPointer<VerifyChangeimcontroller> m_controller;
    InputBoxWidget* m_password = nullptr;
    QVBoxLayout* m_buttonSlot = nullptr;
    QWidget* m_button = nullptr;
};

// "/change-im": the new number (at most 12) and "sure_change", inert up to 5 characters.
class ZavezozorChangeImPage final : public ProfilePage {
    Q_OBJECT
public:
    explicit ZavezozorChangeImPage(QWidget* parent = nullptr);
    [[nodiscard]] ZavezozorCommonInputBox* box() const { return m_box; }
    [[nodiscard]] QWidget* button() const { return m_button; }

private:
    void rebuildButton();

    QPointer<Changeimcontroller> m_controller;
    ZavezozorCommonInputBox* m_box = nullptr;
    QVBoxLayout* m_buttonSlot = nullptr;
    QWidget* m_button = nullptr;
};

// "/CHANGE_IM_NEW": the older page of the new number.
class ChangeImPage final : public ProfilePage {
    Q_OBJECT
public:
    explicit ChangeImPage(QWidget* parent = nullptr);

private:
    void rebuildButton();

    QPointer<Changeimcontroller> m_controller;
    QVBoxLayout* m_buttonSlot = nullptr;
    QWidget* m_button = nullptr;
};

// "/editPersonalInfo": the profile completion (avatar, nickname, IM number) with "skip" and "start_to_use".
class ZavezozorEditPersonalInfoView final : public ProfilePage {
    Q_OBJECT
public:
    explicit ZavezozorEditPersonalInfoView(QWidget* parent = nullptr);
    [[nodiscard]] QLineEdit* nicknameField() const;
    [[nodiscard]] QLineEdit* imField() const;
    [[nodiscard]] bool nicknameShowsInvalid() const;
    [[nodiscard]] bool imShowsInvalid() const;

private:
    void rebuildAvatar();

    QPointer<PersonalInforController> m_controller;
    QHBoxLayout* m_avatarSlot = nullptr;
    QWidget* m_avatar = nullptr;
    QWidget* m_nickname = nullptr;
    QWidget* m_im = nullptr;
};

// "/update-user": the older update-profile page.
class UpdateUserView final : public ProfilePage {
    Q_OBJECT
public:
    explicit UpdateUserView(QWidget* parent = nullptr);
    [[nodiscard]] QLineEdit* nameField() const { return m_nameField; }

private:
    void rebuildAvatar();

    QPointer<UpdateUserController> m_controller;
    QVBoxLayout* m_avatarSlot = nullptr;
    QWidget* m_avatar = nullptr;
    QLineEdit* m_nameField = nullptr;
};

} // namespace app
