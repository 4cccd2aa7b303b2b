/*
 * Keeps the user's avatar, nickname and IM number in observables filled from the stored
 * preferences, and saves edits through the repository. A save copies the input, awaits the request
 * and stops if the controller has gone or no reply came. After that it writes the preference
 * before it asks other controllers to refresh, because their refresh methods here read the
 * preferences again instead of taking a value. PersonalInforController also reloads when a
 * ChangeUserDataEvent arrives, and its avatar upload puts the stored picture back on failure. The
 * password check stores nothing and just decides whether the IM number page replaces its own.
 */
#include "app/settings/profile_controllers.h"

#include "app/core/translation_service.h"
#include "app/messaging/message_management_service.h"
#include "app/messaging/messaging_events.h"
#include "app/service/http/app_exception.h"
#include "app/service/http/repository_impl.h"
#include "app/service/local_files.h"
#include "app/service/preference_keys.h"
#include "app/service/preferences_store.h"
#include "app/ui_kit/common_dialog_strategy.h"
#include "app/ui_kit/grapheme_limit.h"
#include "app/ui_kit/overlay_host.h"
#include "app/ui_kit/toasts.h"
#include "framework/nested_navigation.h"
#include "framework/registry.h"
#include "framework/task.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QPointer>
#include <QTextBoundaryFinder>

namespace app {

namespace {

using Json = nlohmann::ordered_json;

// One set of pickers serves the whole process. It is built on first use, and
// setProfileImagePickers replaces it as a whole, so a part left empty in the new set falls back to
// the system's dialog even if the earlier set had filled it.
ProfileImagePickers& installedPickers()
{
    static ProfileImagePickers pickers;
    return pickers;
}

QString storedText(const char* key) { return PreferencesStore::instance().getString(QString::fromLatin1(key)); }
void storeText(const char* key, const QString& value)
{
    PreferencesStore::instance().setString(QString::fromLatin1(key), value);
}

// Gives no value for a reply that is not an object, a missing key, null or a value of another
// type, so the callers need no type checks of their own. An empty string is still a value;
// uploadedAddress filters that out later.
std::optional<QString> profileReplyText(const Json& map, const char* key)
{
    if (!map.is_object()) {
        return std::nullopt;
    }
    const auto found = map.find(key);
    if (found == map.end() || !found->is_string()) {
        return std::nullopt;
    }
    return QString::fromStdString(found->get<std::string>());
}

// A default Json is null, so an absent value stays in the written object as an explicit null
// instead of its key being left out.
Json profileTextOrNull(const std::optional<QString>& value)
{
    return value ? Json(value->toStdString()) : Json();
}

// These two lookups do not create the controller: they give null when none is registered, so the
// callers test the result before they refresh another page's state.
MeController* settingsHome() { return framework::Registry::instance().tryFind<MeController>(); }
PersonalInforController* profileController() { return framework::Registry::instance().tryFind<PersonalInforController>(); }

// An id of 0 means that no box is open. The id is cleared even when there is no overlay host, so a
// second call, for instance from onClose after the request has already ended, does nothing.
void dismissProfileLoading(quint64& id)
{
    if (id != 0) {
        if (OverlayHost* host = OverlayHost::current()) {
            host->dismissId(id);
        }
        id = 0;
    }
}

// The loading box of a profile operation; an earlier one of the same controller closes first.
void showProfileLoading(quint64& id)
{
    dismissProfileLoading(id);
    id = showLoadingBox(QString(), std::nullopt);
}

// The depth test keeps the root page: with a depth of 1 there is nothing beneath to go back to,
// and the call does nothing.
void closeCurrentPage()
{
    if (framework::Navigator* navigator = framework::Navigator::instance(); navigator && navigator->depth() > 1) {
        navigator->back();
    }
}

// The address an avatar upload answered: the small copy, else the picture itself; empty when neither came.
QString uploadedAddress(const AvatarModel& model, bool smallFirst)
{
    // The flag sets just the preference between the two addresses. With smallFirst and an empty
    // smfileUrl the result is fileUrl, so an empty string in the reply counts the same as a
    // missing one.
    const std::optional<QString>& first = smallFirst ? model.smfileUrl : model.fileUrl;
    const std::optional<QString>& second = smallFirst ? model.fileUrl : model.smfileUrl;
    if (first && !first->isEmpty()) {
        return *first;
    }
    return second && !second->isEmpty() ? *second : QString();
}

} // namespace

// After a nickname or IM number change: the pane of the desktop profile shows its panel again (a newer
// page on the main navigator stays open). The panel the pane was opened from is gone back to, so repeated
// edits do not stack one panel on another.
void showPersonalInfoPanel()
{
    // Going back is chosen just when the panel is the bottom route of the pane's navigator and
    // something lies on top of it. Otherwise, such as with no navigator, a depth of 1 or another
    // route at the bottom, the top route is replaced by the panel.
    const QString panel = QStringLiteral("/personal-infor");
    framework::Navigator* navigator = framework::NestedNavigators::find(kPersonalInfoNavigatorId);
    if (navigator && navigator->depth() > 1 && navigator->routeAt(0)->name == panel) {
        navigator->backUntil([&panel](const framework::Route& route) { return route.name == panel; });
        return;
    }
    framework::NestedNavigators::replaceTop(kPersonalInfoNavigatorId, panel);
}

// ---- Records ----

AvatarModel AvatarModel::fromJson(const Json& map)
{
    return {profileReplyText(map, "fileUrl"), profileReplyText(map, "smfileUrl")};
}

Json AvatarModel::toJson() const { return Json{{"fileUrl", profileTextOrNull(fileUrl)}, {"smfileUrl", profileTextOrNull(smfileUrl)}}; }

VerifyResult VerifyResult::fromJson(const Json& map)
{
    // Each field is read on its own, and a wrong type leaves it empty instead of failing the
    // parse. A reply with "is_verify" as the number 1 therefore gives an empty isVerify, which
    // onSubmitVerification treats as not verified.
    VerifyResult result;
    result.checkRandom = profileReplyText(map, "check_random");
    if (map.is_object()) {
        if (const auto verify = map.find("is_verify"); verify != map.end() && verify->is_boolean()) {
            result.isVerify = verify->get<bool>();
        }
        if (const auto user = map.find("user_id"); user != map.end() && user->is_number_integer()) {
            result.userId = user->get<qint64>();
        }
    }
    return result;
}

Json VerifyResult::toJson() const
{
    return Json{{"check_random", profileTextOrNull(checkRandom)},
                {"is_verify", isVerify ? Json(*isVerify) : Json()},
                {"user_id", userId ? Json(*userId) : Json()}};
}

void setProfileImagePickers(ProfileImagePickers pickers) { installedPickers() = std::move(pickers); }

namespace {

// A cancelled dialog answers an empty path, which becomes no value. An installed picker takes
// precedence and its answer is passed on unchanged, so chooseAvatar still tests for an empty
// string.
std::optional<QString> openAvatarFile()
{
    const QString filter = QString::fromLatin1(kAvatarFileFilter);
    if (installedPickers().openImageFile) {
        return installedPickers().openImageFile(filter);
    }
    const QString path = QFileDialog::getOpenFileName(QApplication::activeWindow(), QString(), QString(), filter);
    return path.isEmpty() ? std::nullopt : std::optional<QString>(path);
}

std::optional<QString> pickOlderPageImage()
{
    if (installedPickers().pickImage) {
        return installedPickers().pickImage();
    }
    return PickerUtilities::pickSingleImageFromGallery(QApplication::activeWindow());
}

} // namespace

// ---- PersonalInforController ----

PersonalInforController::PersonalInforController() = default;

PersonalInforController::PersonalInforController(RepositoryImpl& repository)
    : BaseController(repository)
{
}

PersonalInforController::~PersonalInforController() = default;

// The order matters: the stored profile is loaded into the observables first, and the two inputs
// are then seeded from them. Later reloads go through updateUserData, which does not touch the
// inputs.
void PersonalInforController::onInit()
{
    BaseController::onInit();
    updateUserData();
    nicknameInput.setValue(nickname.value());
    imInput.setValue(imNumber.value());
    // A reload of the profile (this client's change notice or another client's) redraws the pages; what
    // the user is typing stays.
    setChangeUserDataSubscription(IMEventBus::instance().on<ChangeUserDataEvent>(
        [this](const ChangeUserDataEvent&) { updateUserData(); }, this));
    // The listeners are attached below, after the inputs were seeded, so the flags for the seeded
    // text have to be set by hand here. Without this a stored nickname would leave nicknameEntered
    // false until the first edit.
    nicknameEntered.setValue(!nicknameInput.value().isEmpty());
    imEntered.setValue(!imInput.value().isEmpty());
    nicknameInput.listen(this, [this](const QString& value) { nicknameEntered.setValue(!value.isEmpty()); });
    imInput.listen(this, [this](const QString& value) { imEntered.setValue(!value.isEmpty()); });
}

// The subscription is cancelled first, so no change notice reaches updateUserData while the inputs
// close. The loading box is dismissed here because a running upload returns early once the
// controller is gone and leaves its box open.
void PersonalInforController::onClose()
{
    m_changeUserDataSubscription.cancel();
    nicknameInput.close();
    imInput.close();
    dismissProfileLoading(m_loadingBox);
    BaseController::onClose();
}

// May be called once per controller. A second call is reported and its subscription is dropped
// with the parameter, while the first one stays in force.
void PersonalInforController::setChangeUserDataSubscription(IMEventSubscription subscription)
{
    if (m_subscribed) {
        framework::reportError(QStringLiteral("the profile's change subscription is set twice"));
        return;
    }
    m_subscribed = true;
    m_changeUserDataSubscription = std::move(subscription);
}

// Copies the stored profile into the observables in one direction. An unfinished avatar choice is
// overwritten too: a reload during an upload shows the stored picture again until the upload ends.
void PersonalInforController::updateUserData()
{
    avatar.setValue(storedText(prefs::kFaceUrl));
    nickname.setValue(storedText(prefs::kUserName));
    imNumber.setValue(storedText(prefs::kAutoId));
}

void PersonalInforController::changeIm() { imNumber.setValue(storedText(prefs::kAutoId)); }

void PersonalInforController::changeNickName() { nickname.setValue(storedText(prefs::kUserName)); }

// Walks the text by grapheme clusters and adds a weight for each. "Ann" followed by one ideograph
// from the 4E00 to 9FFF range gives 1+1+1+2 = 5, and an emoji adds 4 however many code units it
// takes. Empty text gives 0, because the finder has no boundary to move to.
int PersonalInforController::calculateCustomLength(const QString& text)
{
    int length = 0;
    QTextBoundaryFinder finder(QTextBoundaryFinder::Grapheme, text);
    qsizetype start = 0;
    while (finder.toNextBoundary() >= 0) {
        const qsizetype end = finder.position();
        const QStringView cluster = QStringView(text).mid(start, end - start);
        start = end;
        // Both cheap weights need a cluster of a single UTF-16 unit. An ASCII letter with a
        // combining accent has two units and weighs 4, as does an ideograph outside the basic
        // plane, which is stored as a surrogate pair.
        if (cluster.size() == 1 && cluster.at(0).unicode() <= 0x7F) {
            length += 1;
        } else if (cluster.size() == 1 && cluster.at(0).unicode() >= 0x4E00 && cluster.at(0).unicode() <= 0x9FFF) {
            length += 2;
        } else {
            length += 4;
        }
    }
    return length;
}

// The limits are weights, not characters. One ASCII letter weighs 1 and is too short, while one
// common ideograph weighs 2 and fits. Eight such ideographs weigh 16 and fit; nine weigh 18 and do
// not.
bool PersonalInforController::nicknameFits(const QString& text)
{
    const int length = calculateCustomLength(text);
    return length >= 2 && length <= 16;
}

// Counts user-perceived characters and leaves their kind unchecked; the letters-and-digits rule
// sits in the input's validator on the completion page. Both ends are included, so 6 and 12 fit
// while 5 and 13 do not.
bool PersonalInforController::imNumberFits(const QString& text)
{
    const int count = graphemeCount(text);
    return count >= 6 && count <= 12;
}

void PersonalInforController::validateNickname(const QString& text) { nicknameValid.setValue(nicknameFits(text)); }

void PersonalInforController::validateIm(const QString& text) { imValid.setValue(imNumberFits(text)); }

void PersonalInforController::showErrorTip(const char* key) { errorText.setValue(app::text(key)); }

// Both flags are updated before the first return, so the page can mark two wrong inputs at once,
// although errorText names just the first failure in the order avatar, nickname, IM number.
QCoro::Task<> PersonalInforController::changeInfo()
{
    const framework::LifeGuard alive = guard();
    // The texts are copied before the request is awaited. The user can go on typing meanwhile, and
    // the IM number stored afterwards must be the one that was checked and sent.
    const QString name = nicknameInput.value();
    const QString im = imInput.value();
    validateNickname(name);
    validateIm(im);
    if (avatar.value().isEmpty()) {
        showErrorTip("error_input_avatar");
        co_return;
    }
    if (name.isEmpty() || !nicknameValid.value()) {
        showErrorTip("error_input_nickname");
        co_return;
    }
    if (im.isEmpty() || !imValid.value()) {
        showErrorTip("error_input_im");
        co_return;
    }
    auto request = repository().updateUserInfo(storedText(prefs::kUserId), name, im);
    auto call = callDataService<ApiResponse>(std::move(request), {});
    const std::optional<ApiResponse> reply = co_await std::move(call);
    if (!alive || !reply) {
        co_return;
    }
    // The nickname reaches the store with the reload that the change notice brings.
    storeText(prefs::kAutoId, im);
    showToastTextCenter(app::text("update_success"));
    // The IM number is already in the store at this point. That order is needed, because changeIm
    // below reads the preference again and would otherwise show the old number.
    if (MeController* me = settingsHome()) {
        me->changeIm();
    }
    changeIm();
    MessageManagementService::instance().sendUpdataUserDataMessage();
    co_await changePopMark();
}

// Runs after a successful changeInfo and also alone, when the completion page is skipped. Without
// a reply the preference stays unset and the page stays open.
QCoro::Task<> PersonalInforController::changePopMark()
{
    const framework::LifeGuard alive = guard();
    auto request = repository().updateUserPopMark(storedText(prefs::kUserId));
    auto call = callDataService<ApiResponse>(std::move(request), {});
    const std::optional<ApiResponse> reply = co_await std::move(call);
    if (!alive || !reply) {
        co_return;
    }
    PreferencesStore::instance().setInt(QString::fromLatin1(prefs::kModifyNameTimes), 1);
    closeCurrentPage();
}

// The picked path goes into the observable and the event before the upload starts, so the new
// picture shows without waiting. It is provisional: uploadAvatar later replaces it with the
// uploaded address or puts the stored avatar back. A cancelled dialog changes nothing.
void PersonalInforController::chooseAvatar()
{
    const std::optional<QString> picked = openAvatarFile();
    if (!picked || picked->isEmpty()) {
        return;
    }
    avatar.setValue(*picked);
    IMEventBus::instance().fire(OwnAvatarShownEvent(*picked));
    // The file goes up as it is (no cropping or re-encoding), under its name in lower case.
    framework::startTask(uploadAvatar(*picked, QFileInfo(*picked).fileName().toLower()),
                         QStringLiteral("avatar upload"));
}

// The path and name are taken by value because the task outlives chooseAvatar, whose local strings
// are gone by the time the coroutine resumes.
QCoro::Task<> PersonalInforController::uploadAvatar(QString path, QString fileName)
{
    const framework::LifeGuard alive = guard();
    showProfileLoading(m_loadingBox);
    QString failure;
    QString address;
    // The outcome is collected in two strings and acted on after the block. An AppException
    // supplies a message for the user; another standard exception leaves it empty, which
    // restoreStoredAvatar turns into its general text.
    try {
        auto request = repository().uploadAvatar(storedText(prefs::kUserId), path, fileName);
        const ApiResponse reply = co_await std::move(request);
        if (!alive) {
            co_return;
        }
        address = uploadedAddress(AvatarModel::fromJson(reply.data), true);
    } catch (const AppException& error) {
        failure = error.message();
    } catch (const std::exception&) {
        failure.clear();
    }
    // This second test covers the way through the catch blocks, which skip the one inside the try.
    // The members used below must not be touched once the controller is gone.
    if (!alive) {
        co_return;
    }
    dismissProfileLoading(m_loadingBox);
    // A reply without an address is a failure too: the stored avatar never holds a path of this machine.
    if (address.isEmpty()) {
        restoreStoredAvatar(failure);
        co_return;
    }
    avatar.setValue(address);
    MeController* me = settingsHome();
    if (me) {
        me->avatarUrl.setValue(address);
    }
    storeText(prefs::kFaceUrl, address);
    showToastTextCenter(app::text("update_success"));
    if (me) {
        me->changeAvatar();
    }
    // Fired again with the uploaded address, so that listeners let go of the local path they were
    // given in chooseAvatar.
    IMEventBus::instance().fire(OwnAvatarShownEvent(address));
    MessageManagementService::instance().sendUpdataUserDataMessage();
}

// Undoes what chooseAvatar showed in advance: this controller, the settings home and the event's
// listeners all get the same stored value, read once.
void PersonalInforController::restoreStoredAvatar(const QString& message)
{
    const QString stored = storedText(prefs::kFaceUrl);
    avatar.setValue(stored);
    if (MeController* me = settingsHome()) {
        me->avatarUrl.setValue(stored);
    }
    IMEventBus::instance().fire(OwnAvatarShownEvent(stored));
    showToastTextCenter(message.isEmpty() ? app::text("update_fail") : message);
}

// ---- UpdateUserController ----

UpdateUserController::UpdateUserController() = default;

UpdateUserController::UpdateUserController(RepositoryImpl& repository)
    : BaseController(repository)
{
}

void UpdateUserController::onInit()
{
    BaseController::onInit();
    avatar.setValue(storedText(prefs::kFaceUrl));
}

void UpdateUserController::onClose()
{
    nicknameInput.close();
    BaseController::onClose();
}

void UpdateUserController::chooseAvatar()
{
    const std::optional<QString> picked = pickOlderPageImage();
    if (!picked || picked->isEmpty()) {
        return;
    }
    // Nothing is shown in advance here, so a failed upload has nothing to undo. The file name
    // keeps its case, unlike in the other controller's upload.
    framework::startTask(uploadAvatar(*picked, QFileInfo(*picked).fileName()), QStringLiteral("avatar upload"));
}

QCoro::Task<> UpdateUserController::uploadAvatar(QString path, QString fileName)
{
    const framework::LifeGuard alive = guard();
    // The box's id lives in the coroutine and not in the controller, so the box can be dismissed
    // after the await even if the controller has gone. That is why the dismissal comes before the
    // test of alive.
    quint64 loading = 0;
    showProfileLoading(loading);
    QString address;
    try {
        auto request = repository().uploadAvatar(storedText(prefs::kUserId), path, fileName);
        const ApiResponse reply = co_await std::move(request);
        // The full picture is preferred here and the small copy is the fallback, the reverse of
        // the other upload.
        address = uploadedAddress(AvatarModel::fromJson(reply.data), false);
    } catch (const std::exception&) {
        // This page ignores a failed upload: the avatar stays as it was.
    }
    dismissProfileLoading(loading);
    if (!alive || address.isEmpty()) {
        co_return;
    }
    avatar.setValue(address);
    showSnackBar(app::text("upload_success"));
    storeText(prefs::kFaceUrl, address);
}

QCoro::Task<> UpdateUserController::updateInfo(QWidget* context)
{
    const framework::LifeGuard alive = guard();
    // The page may be deleted while the request runs; the QPointer then becomes null and the
    // navigation below is skipped.
    const QPointer<QWidget> page(context);
    const QString name = nicknameInput.value();
    auto request = repository().updateUserInfo(storedText(prefs::kUserId), name, QString());
    auto call = callDataService<ApiResponse>(std::move(request), {});
    const std::optional<ApiResponse> reply = co_await std::move(call);
    if (!alive || !reply) {
        co_return;
    }
    // An empty nickname or avatar is not written, so leaving the field blank keeps the stored
    // name.
    if (!name.isEmpty()) {
        storeText(prefs::kUserName, name);
    }
    if (!avatar.value().isEmpty()) {
        storeText(prefs::kFaceUrl, avatar.value());
    }
    showSnackBar(app::text("info_update_success"));
    framework::Navigator* navigator = framework::Navigator::instance();
    // Goes back just when the current route's widget is the given page or contains it. If another
    // page was opened during the request, that one stays open.
    if (navigator && page && navigator->current() && navigator->current()->widget &&
        (navigator->current()->widget == page || navigator->current()->widget->isAncestorOf(page))) {
        navigator->back();
    }
}

// ---- ChangeNickNameController ----

ChangeNickNameController::ChangeNickNameController() = default;

ChangeNickNameController::ChangeNickNameController(RepositoryImpl& repository)
    : BaseController(repository)
{
}

void ChangeNickNameController::onInit()
{
    BaseController::onInit();
    nicknameInput.listen(this, [this](const QString& value) {
        entered.setValue(!value.isEmpty());
        enabled.setValue(!value.isEmpty());
    });
}

void ChangeNickNameController::onClose()
{
    nicknameInput.close();
    BaseController::onClose();
}

// The only check made here is that the name is not empty; the weighted length used by the
// completion form is not applied. The name is stored before the two controllers are refreshed,
// because the profile one reads it back from the store.
QCoro::Task<> ChangeNickNameController::changeNickName()
{
    const framework::LifeGuard alive = guard();
    const QString name = nicknameInput.value();
    if (name.isEmpty()) {
        showToastTextCenter(app::text("nickname_hint"));
        co_return;
    }
    auto request = repository().updateUserInfo(storedText(prefs::kUserId), name, QString());
    auto call = callDataService<ApiResponse>(std::move(request), {});
    const std::optional<ApiResponse> reply = co_await std::move(call);
    if (!alive || !reply) {
        co_return;
    }
    storeText(prefs::kUserName, name);
    if (MeController* me = settingsHome()) {
        me->changeNickName();
    }
    if (PersonalInforController* profile = profileController()) {
        profile->changeNickName();
    }
    MessageManagementService::instance().sendUpdataUserDataMessage();
    showToastTextCenter(app::text("edit_name_complete"));
    showPersonalInfoPanel();
}

// ---- Changeimcontroller ----

Changeimcontroller::Changeimcontroller() = default;

Changeimcontroller::Changeimcontroller(RepositoryImpl& repository)
    : BaseController(repository)
{
}

void Changeimcontroller::onInit()
{
    BaseController::onInit();
    currentIm.setValue(storedText(prefs::kAutoId));
    imInput.listen(this, [this](const QString& value) {
        entered.setValue(!value.isEmpty());
        // The size counts UTF-16 units, so the button turns on at the sixth. It looks at length
        // alone: "abc_12" enables it, and refusalOf then rejects the underscore when it is
        // pressed.
        enabled.setValue(value.size() > 5);
    });
}

void Changeimcontroller::onClose()
{
    imInput.close();
    BaseController::onClose();
}

// The checks run from the most basic on, and the first failure wins: "" gives "im_hint", "ab_"
// gives "im_role" because length comes before content, "abc_12" gives "im_code_input_tip", and
// "abc123" gives null.
const char* Changeimcontroller::refusalOf(const QString& text)
{
    if (text.isEmpty()) {
        return "im_hint";
    }
    if (text.size() < 6) {
        return "im_role";
    }
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        // The ranges are spelled out to admit ASCII alone. Accented letters and digits of other
        // scripts fail, as does either half of a surrogate pair.
        const bool alphanumeric = (u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9');
        if (!alphanumeric) {
            return "im_code_input_tip";
        }
    }
    return nullptr;
}

QCoro::Task<> Changeimcontroller::changeIM()
{
    const framework::LifeGuard alive = guard();
    const QString im = imInput.value();
    if (const char* refusal = refusalOf(im)) {
        showToastTextCenter(app::text(refusal));
        co_return;
    }
    auto request = repository().updateUserInfo(storedText(prefs::kUserId), QString(), im);
    auto call = callDataService<ApiResponse>(std::move(request), {});
    const std::optional<ApiResponse> reply = co_await std::move(call);
    if (!alive || !reply) {
        co_return;
    }
    // Stored first, since the profile controller's changeIm reads the number back from this
    // preference.
    storeText(prefs::kAutoId, im);
    showToastTextCenter(app::text("update_success"));
    if (MeController* me = settingsHome()) {
        me->changeIm();
    }
    if (PersonalInforController* profile = profileController()) {
        profile->changeIm();
    }
    MessageManagementService::instance().sendUpdataUserDataMessage();
    showPersonalInfoPanel();
}

// ---- Myimcontroller ----

Myimcontroller::Myimcontroller()
{
    // Loaded in the constructor, so a page built on this controller has a number from its first
    // drawing on.
    imNumber.setValue(storedText(prefs::kAutoId));
}

Myimcontroller::Myimcontroller(RepositoryImpl& repository)
    : BaseController(repository)
{
    imNumber.setValue(storedText(prefs::kAutoId));
}

void Myimcontroller::toChangeImPage()
{
    framework::Navigator* navigator = framework::Navigator::instance();
    if (!navigator) {
        return;
    }
    QPointer<Myimcontroller> self(this);
    // The pointer and navigator are passed as arguments rather than captured. A coroutine's
    // arguments are kept in its frame, whereas captures belong to the temporary lambda, which is
    // gone when the wait ends. The QPointer then tells whether the controller still exists.
    framework::startTask(
        [](QPointer<Myimcontroller> owner, framework::Navigator* on) -> QCoro::Task<> {
            co_await framework::openAndWait(*on, QStringLiteral("/verify_change-im"));
            if (owner) {
                owner->imNumber.setValue(storedText(prefs::kAutoId));
            }
        }(self, navigator),
        QStringLiteral("IM number change"));
}

// ---- VerifyChangeimcontroller ----

VerifyChangeimcontroller::VerifyChangeimcontroller() = default;

VerifyChangeimcontroller::VerifyChangeimcontroller(RepositoryImpl& repository)
    : BaseController(repository)
{
}

void VerifyChangeimcontroller::onInit()
{
    passwordInput.listen(this, [this](const QString& value) {
        entered.setValue(!value.isEmpty());
        enabled.setValue(value.size() > 5);
    });
    BaseController::onInit();
}

void VerifyChangeimcontroller::onClose()
{
    passwordInput.close();
    dismissProfileLoading(m_loadingBox);
    BaseController::onClose();
}

QCoro::Task<> VerifyChangeimcontroller::onSubmitVerification()
{
    const framework::LifeGuard alive = guard();
    if (!enabled.value()) {
        co_return;
    }
    showProfileLoading(m_loadingBox);
    // The password travels in the request body only; nothing here writes it anywhere.
    auto request = repository().checkLoginPassword(passwordInput.value());
    CallOptions<ApiResponse> options;
    // The box is dismissed through this callback and also in onClose. Whichever comes second finds
    // the id at 0 and does nothing.
    options.onComplete = [this] { dismissProfileLoading(m_loadingBox); };
    auto call = callDataService<ApiResponse>(std::move(request), {}, std::move(options));
    const std::optional<ApiResponse> reply = co_await std::move(call);
    if (!alive || !reply) {
        co_return;
    }
    const VerifyResult result = VerifyResult::fromJson(reply->data);
    // Comparing the optional with true makes an absent answer count as a refusal, just like false.
    // The reply's own message is shown if it has one.
    if (result.isVerify != true) {
        const QString message = reply->msg.value_or(QString());
        showToastTextCenter(message.isEmpty() ? app::text("input_password_error") : message);
        co_return;
    }
    if (framework::Navigator* navigator = framework::Navigator::instance()) {
        // Replacing the route, instead of opening on top of it, means that going back from the IM
        // number page does not return to the password form.
        navigator->replace(QStringLiteral("/change-im"));
    }
}

// ---- Bindings ----

namespace {
// Only a factory is registered here; the controller is created when something first asks the
// registry for it.
template <typename T> void registerProfileLazily()
{
    framework::Registry::instance().lazyPut<T>([] { return std::make_unique<T>(); });
}
} // namespace

void PersonalInforBinding::dependencies() { registerProfileLazily<PersonalInforController>(); }
void UpdateUserBinding::dependencies() { registerProfileLazily<UpdateUserController>(); }
void ChangeNickNameBinding::dependencies() { registerProfileLazily<ChangeNickNameController>(); }
void ChangeImBinding::dependencies() { registerProfileLazily<Changeimcontroller>(); }
void MyImBinding::dependencies() { registerProfileLazily<Myimcontroller>(); }
void VerifyChangeImBinding::dependencies() { registerProfileLazily<VerifyChangeimcontroller>(); }

} // namespace app
