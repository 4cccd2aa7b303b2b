/*
 * Maps typed accessors to keys of the preferences store. Objects hold no values of their own, so a
 * setter's effect is seen by each UserData over the same store. Three private helpers decide
 * between writing and removing a key, macros generate the regular accessor pairs from them, and
 * the handwritten accessors are those that treat a missing or empty value differently. Saving and
 * removing a login go through the same setters, apart from one bulk removal. The default origin is
 * shared by the whole process, not kept per object.
 */
#include "app/service/user_data.h"

#include "app/service/preference_keys.h"
#include "app/service/preferences_store.h"
#include "framework/translations.h"

#include <QDateTime>

namespace app {

namespace {
// Returns a reference so that the setter and the readers share one variable. It is created on
// first use, which makes it independent of the order in which static objects are built, and it is
// empty until set.
QString& defaultOrigin()
{
    // Set at start-up from the deployment settings.
    static QString origin;
    return origin;
}
QString key(const char* name) { return QString::fromLatin1(name); }
} // namespace

UserData& UserData::instance()
{
    // Built without a store, so it works on the application-wide one.
    static UserData data;
    return data;
}

UserData::UserData(PreferencesStore* store)
    : m_store(store)
{
}

void UserData::setDefaultPubnubOrigin(const QString& origin) { defaultOrigin() = origin; }
QString UserData::defaultPubnubOrigin() { return defaultOrigin(); }

// Resolved on each call instead of in the constructor, so creating a UserData does not yet touch
// the shared store. A store handed in is not owned and has to outlive this object.
PreferencesStore& UserData::store() const { return m_store ? *m_store : PreferencesStore::instance(); }

void UserData::setText(const char* name, const Text& value) { store().saveOrDeleteStringValue(key(name), value); }

void UserData::setInteger(const char* name, const Int& value)
{
    // Tests whether a value is present, not whether it is zero: 0 is written, and only a missing
    // value removes the key.
    if (value) {
        store().setInt(key(name), *value);
    } else {
        store().remove(key(name));
    }
}

void UserData::setFlag(const char* name, const Flag& value)
{
    // A given false is stored as false. Only a missing value removes the key, after which the
    // getter returns whatever the store answers for an absent key.
    if (value) {
        store().setBool(key(name), *value);
    } else {
        store().remove(key(name));
    }
}

// Each use defines a getter and a setter over the same key, so the two can't drift apart. Both
// still need their declarations in the class.
#define MURVEL_TEXT_FIELD(getter, setter, name)                                                                        \
    QString UserData::getter() const { return store().getString(key(name)); }                                         \
    void UserData::setter(const Text& value) { setText(name, value); }
// Same pattern for integers; a missing value goes through setInteger and removes the key.
#define MURVEL_INT_FIELD(getter, setter, name)                                                                         \
    qint64 UserData::getter() const { return store().getInt(key(name)); }                                             \
    void UserData::setter(const Int& value) { setInteger(name, value); }
// Same pattern for switches, with setFlag deciding between writing and removing.
#define MURVEL_FLAG_FIELD(getter, setter, name)                                                                        \
    bool UserData::getter() const { return store().getBool(key(name)); }                                              \
    void UserData::setter(const Flag& value) { setFlag(name, value); }

// Accessor and key names differ in places, for example avatar uses kFaceUrl, nickName uses
// kUserName and languageLabel uses kCountryLabel. Search by the key constant before changing or
// reusing one.
MURVEL_TEXT_FIELD(uuid, setUuid, prefs::kUuid)
MURVEL_TEXT_FIELD(userId, setUserId, prefs::kUserId)
MURVEL_TEXT_FIELD(autoId, setAutoId, prefs::kAutoId)
MURVEL_TEXT_FIELD(userChannel, setUserChannel, prefs::kChannel)
MURVEL_TEXT_FIELD(avatar, setAvatar, prefs::kFaceUrl)
MURVEL_INT_FIELD(userGender, setUserGender, prefs::kUserGender)
MURVEL_TEXT_FIELD(nickName, setNickName, prefs::kUserName)
MURVEL_TEXT_FIELD(token, setToken, prefs::kToken)
MURVEL_TEXT_FIELD(phone, setPhone, prefs::kUserPhone)
MURVEL_TEXT_FIELD(openWallet, setOpenWallet, prefs::kOpenWallet)
MURVEL_TEXT_FIELD(openVoice, setOpenVoice, prefs::kOpenVoice)
MURVEL_TEXT_FIELD(openVideo, setOpenVideo, prefs::kOpenVideo)
MURVEL_TEXT_FIELD(areaCode, setAreaCode, prefs::kAreaCode)
MURVEL_TEXT_FIELD(email, setEmail, prefs::kEmail)
MURVEL_INT_FIELD(screenLockTime, setScreenLockTime, prefs::kScreenLockTime)
MURVEL_INT_FIELD(userType, setUserType, prefs::kUserType)
MURVEL_TEXT_FIELD(serviceToken, setServiceToken, prefs::kServiceToken)
MURVEL_TEXT_FIELD(cmsToken, setCmsToken, prefs::kCmsToken)
MURVEL_TEXT_FIELD(cmsLoginName, setCmsLoginName, prefs::kCmsLoginName)
MURVEL_TEXT_FIELD(cmsLanguage, setCmsLanguage, prefs::kCmsLanguage)
MURVEL_INT_FIELD(serverStatus, setServerStatus, prefs::kServerStatus)
MURVEL_TEXT_FIELD(screenLockCode, setScreenLockCode, prefs::kScreenLockCode)
MURVEL_FLAG_FIELD(sendSound, setSendSound, prefs::kSendSound)
MURVEL_FLAG_FIELD(floatingSound, setFloatingSound, prefs::kFloatingSound)
MURVEL_FLAG_FIELD(floatingShock, setFloatingShock, prefs::kFloatingShock)
MURVEL_FLAG_FIELD(notificationDisplayDetail, setNotificationDisplayDetail, prefs::kNotificationDisplayDetail)
MURVEL_FLAG_FIELD(showFloating, setShowFloating, prefs::kShowFloating)
MURVEL_FLAG_FIELD(transmitMessageShowFrom, setTransmitMessageShowFrom, prefs::kTransmitMessageShowFrom)
MURVEL_TEXT_FIELD(language, setLanguage, prefs::kLanguage)
MURVEL_TEXT_FIELD(countryCode, setCountryCode, prefs::kCountryCode)
MURVEL_TEXT_FIELD(languageLabel, setLanguageLabel, prefs::kCountryLabel)
MURVEL_TEXT_FIELD(lastCountryCode, setLastCountryCode, prefs::kLastCountryCode)

#undef MURVEL_TEXT_FIELD
#undef MURVEL_INT_FIELD
#undef MURVEL_FLAG_FIELD

qint64 UserData::randomUid() const { return store().getInt(key(prefs::kRandomUid)); }
// Bypasses setInteger so that a missing value is written as 0 and the key stays present.
void UserData::setRandomUid(const Int& value) { store().setInt(key(prefs::kRandomUid), value.value_or(0)); }

qint64 UserData::modifyNameTimes() const { return store().getInt(key(prefs::kModifyNameTimes)); }
void UserData::setModifyNameTimes(const Int& value)
{
    // Writes 1 for a missing value where the generated setters would remove the key;
    // removeLoginData resets to the same number.
    store().setInt(key(prefs::kModifyNameTimes), value.value_or(1));
}

qint64 UserData::retinfo() const { return store().getInt(key(prefs::kRetinfo)); }
void UserData::setRetinfo(const Int& value) { store().setInt(key(prefs::kRetinfo), value.value_or(1)); }

QString UserData::deviceId() const
{
    QString id = store().getString(key(prefs::kDeviceId));
    // Although const, this getter writes to the store on first use, so that later reads return the
    // same id. A first read at 1700000000000 milliseconds stores "1700000000000". removeLoginData
    // leaves the key alone, so the id outlasts a change of account.
    if (id.isEmpty()) {
        id = QString::number(QDateTime::currentMSecsSinceEpoch());
        store().setString(key(prefs::kDeviceId), id);
    }
    return id;
}

QString UserData::voiceToken() const { return store().getString(key(prefs::kVoiceToken)); }
void UserData::setVoiceToken(const Text& value)
{
    // A missing or empty token keeps the one already stored, so this setter can replace a token
    // but not clear it.
    if (value && !value->isEmpty()) {
        store().setString(key(prefs::kVoiceToken), *value);
    }
}

QString UserData::pushToken() const { return store().getString(key(prefs::kPushToken)); }

bool UserData::cmsIsSaveLoginName() const { return store().getBool(key(prefs::kCmsSaveLoginName)); }
void UserData::setCmsIsSaveLoginName(const Flag& value)
{
    store().setBool(key(prefs::kCmsSaveLoginName), value.value_or(false));
}

QStringList UserData::screenLockSaveUserIds() const
{
    return store().getStringList(key(prefs::kScreenLockSaveUserIds));
}
void UserData::setScreenLockSaveUserIds(const QStringList& ids)
{
    // Takes the complete list; to add one id, read the current list, append to it and pass the
    // result.
    store().setStringList(key(prefs::kScreenLockSaveUserIds), ids);
}

QString UserData::theme() const { return store().getString(key(prefs::kTheme)); }

QString UserData::lastLanguage() const { return store().getString(key(prefs::kLastLanguage)); }
void UserData::setLastLanguage(const Text& value)
{
    // A missing value becomes a stored empty text instead of a removed key.
    store().setString(key(prefs::kLastLanguage), value.value_or(QString()));
}

// The default is only the fallback of this read and is not written. Clearing the user's choice
// therefore brings it back, and a default set later applies to users without a stored origin.
QString UserData::pubnubOrigin() const { return store().getString(key(prefs::kPubnubOrigin), defaultOrigin()); }
void UserData::setPubnubOrigin(const Text& value) { setText(prefs::kPubnubOrigin, value); }

QString UserData::pubnubOriginLabel() const
{
    const QString label = store().getString(key(prefs::kPubnubOriginLabel));
    // Translated at reading time and not stored, so the label is looked up anew on each call. A
    // stored empty label counts as none chosen.
    return label.isEmpty() ? framework::translate(QStringLiteral("default")) : label;
}
void UserData::setPubnubOriginLabel(const Text& value) { setText(prefs::kPubnubOriginLabel, value); }

// Overwrites the previous login field by field: a field the record lacks removes its key or writes
// a fixed substitute, so the last user's value does not linger. The area code is the exception,
// and keys outside the record, such as the device id, are not touched.
void UserData::saveLoginModelData(const LoginModel& record, const QString& areaCode)
{
    setUuid(record.userUUid);
    // A missing id has to stay a missing value so that the key is removed; turning it into a
    // number first would store "0" as if it were an id.
    setUserId(record.userId ? Text(QString::number(*record.userId)) : std::nullopt);
    setRandomUid(record.randomUid.value_or(0));
    setAutoId(record.randomNo);
    setUserChannel(record.channelName);
    setAvatar(record.avatar);
    // The substitute 0 means that setInteger writes here and does not take its removal branch.
    setUserGender(record.sex.value_or(0));
    setNickName(record.nickName);
    setToken(record.token);
    setPhone(record.phone);
    // These three are kept as the text form of whatever came, "null" when nothing did.
    setOpenWallet(record.openWallet.value_or(QStringLiteral("null")));
    setOpenVoice(record.openVoice.value_or(QStringLiteral("null")));
    setOpenVideo(record.openVideo.value_or(QStringLiteral("null")));
    // With an empty argument the area code stored earlier stays in place.
    if (!areaCode.isEmpty()) {
        setAreaCode(areaCode);
    }
    setEmail(record.email);
    setScreenLockTime(record.screenTime);
    setUserType(record.userType);
    // Missing counts are saved as 1, the same value removeLoginData leaves behind.
    setModifyNameTimes(record.modifyNameTimes.value_or(1));
    setRetinfo(record.resinfo.value_or(1));
}

void UserData::removeLoginData()
{
    // Only keys listed here are deleted, so a new per-user preference has to be added by hand.
    // Device id, last language and the chosen real-time line are not in the list and survive.
    static const char* const removed[] = {
        prefs::kUuid, prefs::kUserId, prefs::kAutoId, prefs::kChannel, prefs::kFaceUrl, prefs::kUserName,
        prefs::kLanguage, prefs::kCountryCode, prefs::kAreaCode, prefs::kToken, prefs::kOpenWallet,
        prefs::kOpenVoice, prefs::kOpenVideo, prefs::kEmail, prefs::kServiceToken, prefs::kCmsToken,
        prefs::kCmsLoginName, prefs::kCmsLanguage, prefs::kShowFloating, prefs::kFloatingSound,
        prefs::kFloatingShock, prefs::kAppSettingShowFloating, prefs::kNotificationDisplayDetail, prefs::kSendSound,
        prefs::kScreenLockTime, prefs::kScreenLockCode, prefs::kUserType};
    QStringList keys;
    for (const char* name : removed) {
        keys.append(key(name));
    }
    store().remove(keys);
    // These four are reset to a stored value instead of being deleted, matching what their setters
    // write for a missing value: 0, false, 1 and 1.
    setRandomUid(0);
    setCmsIsSaveLoginName(false);
    setRetinfo(1);
    setModifyNameTimes(1);
}

} // namespace app
