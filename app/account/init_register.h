#pragma once

#include "app/ui_kit/base_controller.h"
#include "app/ui_kit/text_inputs.h"
#include "framework/navigator.h"
#include "framework/rx.h"

#include <QCoroTask>
#include <QPointer>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QHBoxLayout;
class QVBoxLayout;

namespace app {

class ImageLoad;

// Where the profile set-up's pictures come from: the album (a file dialog limited to images) and the
// camera. Tests give their own.
struct ProfilePictureSources {
    std::function<std::optional<QString>()> pickImage;
    std::function<QCoro::Task<std::optional<QString>>()> takePicture;
};
void setProfilePictureSources(ProfilePictureSources sources);

// The profile set-up right after a registration ("/init_register"): avatar and nickname, then "/main".
class InitRegisterController final : public BaseController {
    Q_OBJECT
public:
    InitRegisterController();
    explicit InitRegisterController(RepositoryImpl& repository);

    framework::Rx<QString> avatar{QString()};
    framework::Rx<QString> nickname{QString()};
    TextInput nicknameInput{QString()};
    framework::Rx<bool> nicknameFocused{false};

    // The album: the picked file shows at once and its upload starts without being awaited.
    void chooseAvatar();
    QCoro::Task<> camera();
    // Silent on failure: the avatar keeps its value.
    QCoro::Task<> uploadAvatar(QString path, QString fileName);
    QCoro::Task<> updateProfile() { return changeNickName(); }
    QCoro::Task<> changeNickName();
    // The back arrow: signs the new account out.
    void signOut();

protected:
    void onInit() override;
};

class InitRegisterBinding final : public framework::Binding {
public:
    void dependencies() override;
};

// The page of "/init_register".
class InitInfoRegister final : public QWidget {
    Q_OBJECT
public:
    explicit InitInfoRegister(QWidget* parent = nullptr);
    [[nodiscard]] InitRegisterController* controller() const { return m_controller; }
    [[nodiscard]] ImageLoad* avatarView() const { return m_avatar; }
    [[nodiscard]] InputBoxWidget* nicknameBox() const { return m_nickname; }
    [[nodiscard]] QWidget* doneButton() const { return m_done; }
    [[nodiscard]] QWidget* setAvatarButton() const { return m_setAvatar; }
    [[nodiscard]] QWidget* backButton() const { return m_back; }
    // Opens the avatar-source dialog; answers it.
    QWidget* showAvatarDialog();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    void showAvatar();
    void refreshDone();

    QPointer<InitRegisterController> m_controller;
    QVBoxLayout* m_avatarSlot = nullptr;
    QHBoxLayout* m_doneSlot = nullptr;
    ImageLoad* m_avatar = nullptr;
    InputBoxWidget* m_nickname = nullptr;
    QPointer<QWidget> m_done;
    QWidget* m_setAvatar = nullptr;
    QWidget* m_back = nullptr;
};

// The avatar-source card: "avatar_camera" and "avatar_album"; each row closes the card first.
class AvaterDialogRegister final : public QWidget {
    Q_OBJECT
public:
    explicit AvaterDialogRegister(InitRegisterController& controller, QWidget* parent = nullptr);
    [[nodiscard]] QWidget* cameraRow() const { return m_camera; }
    [[nodiscard]] QWidget* albumRow() const { return m_album; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QWidget* m_camera = nullptr;
    QWidget* m_album = nullptr;
};

} // namespace app
