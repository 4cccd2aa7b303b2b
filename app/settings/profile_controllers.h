#pragma once

#include "app/core/im_event_bus.h"
#include "app/settings/settings_controllers.h"
#include "app/ui_kit/text_inputs.h"
#include "framework/navigator.h"
#include "framework/rx.h"

#include <nlohmann/json.hpp>

#include <QCoroTask>
#include <QString>

#include <functional>
#include <optional>

namespace app {

// The reply of the avatar upload.
struct AvatarModel {
    std::optional<QString> fileUrl;
    std::optional<QString> smfileUrl;

    [[nodiscard]] static AvatarModel fromJson(const nlohmann::ordered_json& map);
    [[nodiscard]] nlohmann::ordered_json toJson() const;
};

// The reply of the login-password check.
struct VerifyResult {
    std::optional<QString> checkRandom;
    std::optional<bool> isVerify;
    std::optional<qint64> userId;

    [[nodiscard]] static VerifyResult fromJson(const nlohmann::ordered_json& map);
    [[nodiscard]] nlohmann::ordered_json toJson() const;
};

// The own avatar to show at once (a picked file while its upload runs, or the stored one again after a
// failed upload); the main page's rail follows it.
struct OwnAvatarShownEvent : IMEvent {
    explicit OwnAvatarShownEvent(QString shown)
        : address(std::move(shown))
    {
    }
    QString address;
};

// The file-open dialog's one filter for a new avatar.
inline constexpr char kAvatarFileFilter[] = "image (*.jpg *.jpeg *.gif *.bmp *.png *.heic)";

// Where the profile's pictures come from; tests give their own, each empty part takes the system's dialog.
struct ProfileImagePickers {
    // The file-open dialog with the given named filter: the picked path, none when cancelled.
    std::function<std::optional<QString>(const QString& filter)> openImageFile;
    // The platform's picker of one image file (the older page).
    std::function<std::optional<QString>()> pickImage;
};
void setProfileImagePickers(ProfileImagePickers pickers);

// The profile the user shows to others (avatar, nickname, IM number), mirrored from the stored profile for
// the pages and the desktop panes; the profile-completion form with its checks; the avatar upload. One
// instance serves both layouts.
class PersonalInforController final : public BaseController {
    Q_OBJECT
public:
    PersonalInforController();
    explicit PersonalInforController(RepositoryImpl& repository);
    ~PersonalInforController() override;

    TextInput nicknameInput{QString()};
    TextInput imInput{QString()};
    framework::Rx<bool> nicknameEntered{false};
    framework::Rx<bool> nicknameValid{true};
    framework::Rx<bool> imEntered{false};
    framework::Rx<bool> imValid{true};
    framework::Rx<QString> avatar{QString()};
    framework::Rx<QString> nickname{QString()};
    framework::Rx<QString> imNumber{QString()};
    framework::Rx<QString> errorText{QString()};

    // Validates the form (both flags), then saves the nickname and IM number together; success stores
    // "autoId", announces the change and sends the pop mark, which closes the page.
    QCoro::Task<> changeInfo();
    // The pop mark; success stores "modify_name_times" 1 and closes the current page.
    QCoro::Task<> changePopMark();
    // The file-open dialog; a picked file shows at once and its upload starts without being awaited.
    void chooseAvatar();
    QCoro::Task<> uploadAvatar(QString path, QString fileName);
    void changeIm();
    void changeNickName();

    // The weighted length of a nickname over user-perceived characters: 1 for one ASCII character, 2 for
    // one CJK unified ideograph, 4 for anything else.
    [[nodiscard]] static int calculateCustomLength(const QString& text);
    [[nodiscard]] static bool nicknameFits(const QString& text);
    [[nodiscard]] static bool imNumberFits(const QString& text);
    void validateNickname(const QString& text);
    void validateIm(const QString& text);
    void showErrorTip(const char* key);

protected:
    void onInit() override;
    void onClose() override;

private:
    void updateUserData();
    // The avatar observables and the rail back at the stored "face_url", and the failure said.
    void restoreStoredAvatar(const QString& message);
    void setChangeUserDataSubscription(IMEventSubscription subscription);

    IMEventSubscription m_changeUserDataSubscription;
    bool m_subscribed = false;
    quint64 m_loadingBox = 0;
};

// The older update-profile page's avatar and nickname.
class UpdateUserController final : public BaseController {
    Q_OBJECT
public:
    UpdateUserController();
    explicit UpdateUserController(RepositoryImpl& repository);

    framework::Rx<QString> avatar{QString()};
    TextInput nicknameInput{QString()};

    // The platform's picker, then the upload under the file's own name; no change notice.
    void chooseAvatar();
    QCoro::Task<> uploadAvatar(QString path, QString fileName);
    // Saves the nickname; success stores what is not empty and closes the page of context.
    QCoro::Task<> updateInfo(QWidget* context);

protected:
    void onInit() override;
    void onClose() override;
};

// Takes and saves a new nickname.
class ChangeNickNameController final : public BaseController {
    Q_OBJECT
public:
    ChangeNickNameController();
    explicit ChangeNickNameController(RepositoryImpl& repository);

    TextInput nicknameInput{QString()};
    framework::Rx<bool> entered{false};
    framework::Rx<bool> enabled{false};

    QCoro::Task<> changeNickName();

protected:
    void onInit() override;
    void onClose() override;
};

// Takes, checks and saves a new IM number.
class Changeimcontroller final : public BaseController {
    Q_OBJECT
public:
    Changeimcontroller();
    explicit Changeimcontroller(RepositoryImpl& repository);

    TextInput imInput{QString()};
    framework::Rx<bool> entered{false};
    framework::Rx<QString> currentIm{QString()};
    // More than 5 characters.
    framework::Rx<bool> enabled{false};

    // The key of the first check the text fails, none when it may be sent.
    [[nodiscard]] static const char* refusalOf(const QString& text);
    QCoro::Task<> changeIM();

protected:
    void onInit() override;
    void onClose() override;
};

// The user's IM number page: shows the number and starts the change.
class Myimcontroller final : public BaseController {
    Q_OBJECT
public:
    Myimcontroller();
    explicit Myimcontroller(RepositoryImpl& repository);

    framework::Rx<QString> imNumber{QString()};

    // Opens the password check; once that route leaves the stack the number reloads from "autoId".
    void toChangeImPage();
};

// The login-password check before the IM number change.
class VerifyChangeimcontroller final : public BaseController {
    Q_OBJECT
public:
    VerifyChangeimcontroller();
    explicit VerifyChangeimcontroller(RepositoryImpl& repository);

    TextInput passwordInput{QString()};
    // More than 5 characters.
    framework::Rx<bool> enabled{false};
    framework::Rx<bool> entered{false};

    // Checks the password; a right one replaces this page with "/change-im".
    QCoro::Task<> onSubmitVerification();

protected:
    void onInit() override;
    void onClose() override;

private:
    quint64 m_loadingBox = 0;
};

// The bindings register their controller lazily; one already registered stays.
class PersonalInforBinding final : public framework::Binding {
public:
    void dependencies() override;
};
class UpdateUserBinding final : public framework::Binding {
public:
    void dependencies() override;
};
class ChangeNickNameBinding final : public framework::Binding {
public:
    void dependencies() override;
};
class ChangeImBinding final : public framework::Binding {
public:
    void dependencies() override;
};
class MyImBinding final : public framework::Binding {
public:
    void dependencies() override;
};
class VerifyChangeImBinding final : public framework::Binding {
public:
    void dependencies() override;
};

// The id of the desktop personal information pane's own navigator.
inline constexpr int kPersonalInfoNavigatorId = 1001;

// The desktop personal information pane shows its panel again after a change made on one of its panes.
void showPersonalInfoPanel();

} // namespace app
