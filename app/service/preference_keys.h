/*
 * Gives names to stored preference keys as compile-time character arrays and builds the per-user
 * ones from a prefix and a user id. It reads and writes no preferences itself. The constants are
 * inline, so the source files that include them share one definition, and they need no set-up at
 * program start. Spelling styles are mixed in the values, so use the constant rather than a string
 * guessed from its name.
 */
#pragma once

#include <QString>

// The register of every preference key the app uses, whoever reads or writes it. Keys are the stored
// names and must not change: existing preference files and other installs rely on them.
namespace app::prefs {

// Login record (written by UserData::saveLoginModelData).
inline constexpr char kUuid[] = "uuId";
inline constexpr char kUserId[] = "userId";
inline constexpr char kRandomUid[] = "random_uid";
inline constexpr char kAutoId[] = "autoId";
inline constexpr char kChannel[] = "channel";
inline constexpr char kFaceUrl[] = "face_url";
inline constexpr char kUserGender[] = "user_gender";
inline constexpr char kUserName[] = "user_name";
inline constexpr char kToken[] = "token";
inline constexpr char kUserPhone[] = "user_phone";
// LoginModel::toJson writes this field as "openWallet", so its keys cannot be used directly as
// preference keys.
inline constexpr char kOpenWallet[] = "open_wallet";
inline constexpr char kOpenVoice[] = "open_voice";
inline constexpr char kOpenVideo[] = "open_video";
inline constexpr char kAreaCode[] = "area_code";
inline constexpr char kEmail[] = "email";
inline constexpr char kScreenLockTime[] = "screen_lock_time";
inline constexpr char kUserType[] = "user_type";
inline constexpr char kModifyNameTimes[] = "modify_name_times";
// Spelled as in LoginModel::toJson; the login reply, as fromJson reads it, has "resinfo".
inline constexpr char kRetinfo[] = "retinfo";

// Other identity and account keys.
inline constexpr char kDeviceId[] = "deviceId_windows";
inline constexpr char kVoiceToken[] = "voice_token";
inline constexpr char kPushToken[] = "push_token";
inline constexpr char kServiceToken[] = "service_token";
inline constexpr char kCmsToken[] = "cms_token";
inline constexpr char kCmsLoginName[] = "cms_login_name";
inline constexpr char kCmsSaveLoginName[] = "cms_save_login_name";
inline constexpr char kCmsLanguage[] = "cms_language";
inline constexpr char kAccountName[] = "accountName";
inline constexpr char kRegisterMethod[] = "registerMethod";
inline constexpr char kOpenLogin[] = "openLogin";
inline constexpr char kIsNameAvatarUpdated[] = "isNameAvatarUpdated";
// Camel case here and in the next key, whereas the login JSON has "open_club_manage" and
// "open_tribe_manage".
inline constexpr char kOpenClubManage[] = "openClubManage";
inline constexpr char kOpenTribeManage[] = "openTribeManage";
inline constexpr char kServerStatus[] = "server_status";

// App lock; the per-user keys end in the user id (see the helpers below).
inline constexpr char kScreenLockCode[] = "screen_lock_code";
// Complete as it stands, unlike the four prefixes after it, which are no usable keys until a user
// id is added.
inline constexpr char kScreenLockSaveUserIds[] = "screenLockSaveUserIds";
inline constexpr char kAutoLockPrefix[] = "autoLock_";
inline constexpr char kLockScreenPrefix[] = "lockScreen_";
inline constexpr char kErrorCountPrefix[] = "errorCount_";
inline constexpr char kLockUntilPrefix[] = "lockUntil_";

// Switches and display settings.
inline constexpr char kSendSound[] = "send_sound";
inline constexpr char kFloatingSound[] = "floating_sound";
inline constexpr char kFloatingShock[] = "floating_shock";
inline constexpr char kNotificationDisplayDetail[] = "notification_display_detail";
inline constexpr char kShowFloating[] = "show_floating";
// Separate from kShowFloating: a value stored under one is not found under the other.
inline constexpr char kAppSettingShowFloating[] = "app_setting_show_floating";
inline constexpr char kTransmitMessageShowFrom[] = "transmitMessageShowFrom";
inline constexpr char kDisclaimer[] = "Disclaimer";
inline constexpr char kIsShowFps[] = "isShowFPS";
inline constexpr char kAinsMode[] = "ainsMode";
inline constexpr char kQrCodeSelectedBgIndex[] = "QRCodeSelectedBgIndex";
inline constexpr char kTheme[] = "theme";
inline constexpr char kSelectedDomainName[] = "selectedDomainName";
inline constexpr char kCurrentVideoUrl[] = "current_video_url";
inline constexpr char kRecent[] = "recent";
// The leading k and the spelling "Complate" are part of the stored key.
inline constexpr char kReportLogCompleteDate[] = "kreportLogComplateDateKey";

// Language and real-time line.
inline constexpr char kLanguage[] = "language";
inline constexpr char kCountryCode[] = "country_code";
inline constexpr char kCountryLabel[] = "country_label";
inline constexpr char kLastLanguage[] = "last_language";
inline constexpr char kLastCountryCode[] = "last_country_code";
inline constexpr char kPubnubOrigin[] = "pubnub_origin_key";
inline constexpr char kPubnubOriginLabel[] = "pubnub_origin_label_key";

// autoLockKey("42") gives "autoLock_42". The id has to be formatted the same way for reading and
// writing, and an empty id gives the bare prefix, one entry for everyone without an id. The same
// holds for the three helpers below.
inline QString autoLockKey(const QString& userId) { return QLatin1String(kAutoLockPrefix) + userId; }
inline QString lockScreenKey(const QString& userId) { return QLatin1String(kLockScreenPrefix) + userId; }
inline QString errorCountKey(const QString& userId) { return QLatin1String(kErrorCountPrefix) + userId; }
inline QString lockUntilKey(const QString& userId) { return QLatin1String(kLockUntilPrefix) + userId; }

} // namespace app::prefs
