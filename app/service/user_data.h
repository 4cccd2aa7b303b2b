#pragma once

#include "app/service/login_model.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace app {

class PreferencesStore;

// Typed access to the signed-in user's preferences: one getter and setter per user field, the writing of
// a whole login record and its removal. Text setters given no value remove their key, as do the integer
// and boolean setters unless noted. All of it reads and writes PreferencesStore::instance() unless
// another store is handed in (tests).
class UserData final {
public:
    static UserData& instance();
    explicit UserData(PreferencesStore* store = nullptr);

    using Text = std::optional<QString>;
    using Int = std::optional<qint64>;
    using Flag = std::optional<bool>;

    // The real-time service's origin host used when the user chose no line (a setting of the app).
    static void setDefaultPubnubOrigin(const QString& origin);
    static QString defaultPubnubOrigin();

    // Login record.
    QString uuid() const;
    void setUuid(const Text& value);
    QString userId() const;
    void setUserId(const Text& value);
    qint64 randomUid() const;
    void setRandomUid(const Int& value); // stores 0 for no value
    QString autoId() const;
    void setAutoId(const Text& value);
    QString userChannel() const;
    void setUserChannel(const Text& value);
    QString avatar() const;
    void setAvatar(const Text& value);
    qint64 userGender() const;
    void setUserGender(const Int& value);
    QString nickName() const;
    void setNickName(const Text& value);
    QString token() const;
    void setToken(const Text& value);
    QString phone() const;
    void setPhone(const Text& value);
    QString openWallet() const;
    void setOpenWallet(const Text& value);
    QString openVoice() const;
    void setOpenVoice(const Text& value);
    QString openVideo() const;
    void setOpenVideo(const Text& value);
    QString areaCode() const;
    void setAreaCode(const Text& value);
    QString email() const;
    void setEmail(const Text& value);
    qint64 screenLockTime() const;
    void setScreenLockTime(const Int& value);
    qint64 userType() const;
    void setUserType(const Int& value);
    qint64 modifyNameTimes() const;
    void setModifyNameTimes(const Int& value); // stores 1 for no value
    qint64 retinfo() const;
    void setRetinfo(const Int& value); // stores 1 for no value

    // Other identity and account fields.
    // Made on the first read that finds none: the current time in milliseconds as decimal text.
    QString deviceId() const;
    QString voiceToken() const;
    void setVoiceToken(const Text& value); // ignores no value and the empty text
    QString pushToken() const;
    QString serviceToken() const;
    void setServiceToken(const Text& value);
    QString cmsToken() const;
    void setCmsToken(const Text& value);
    QString cmsLoginName() const;
    void setCmsLoginName(const Text& value);
    bool cmsIsSaveLoginName() const;
    void setCmsIsSaveLoginName(const Flag& value); // stores false for no value
    QString cmsLanguage() const;
    void setCmsLanguage(const Text& value);
    qint64 serverStatus() const;
    void setServerStatus(const Int& value);

    // App lock.
    QString screenLockCode() const;
    void setScreenLockCode(const Text& value);
    QStringList screenLockSaveUserIds() const;
    void setScreenLockSaveUserIds(const QStringList& ids);

    // Switches.
    bool sendSound() const;
    void setSendSound(const Flag& value);
    bool floatingSound() const;
    void setFloatingSound(const Flag& value);
    bool floatingShock() const;
    void setFloatingShock(const Flag& value);
    bool notificationDisplayDetail() const;
    void setNotificationDisplayDetail(const Flag& value);
    bool showFloating() const;
    void setShowFloating(const Flag& value);
    bool transmitMessageShowFrom() const;
    void setTransmitMessageShowFrom(const Flag& value);
    QString theme() const;

    // Language and real-time line.
    QString language() const;
    void setLanguage(const Text& value);
    QString countryCode() const;
    void setCountryCode(const Text& value);
    QString languageLabel() const;
    void setLanguageLabel(const Text& value);
    QString lastLanguage() const;
    void setLastLanguage(const Text& value); // always stores (the empty text for no value)
    QString lastCountryCode() const;
    void setLastCountryCode(const Text& value);
    QString pubnubOrigin() const;
    void setPubnubOrigin(const Text& value);
    QString pubnubOriginLabel() const; // the translation of "default" when none is chosen
    void setPubnubOriginLabel(const Text& value);

    // Writes the login record keys after a login, a registration or a token login, in the record's
    // order; "area_code" only when areaCode is not empty.
    void saveLoginModelData(const LoginModel& record, const QString& areaCode);
    // Clears the login record and the user's switches (account suspended, account switch).
    void removeLoginData();

private:
    PreferencesStore& store() const;
    void setText(const char* key, const Text& value);
    void setInteger(const char* key, const Int& value);
    void setFlag(const char* key, const Flag& value);

    PreferencesStore* m_store = nullptr;
};

} // namespace app
