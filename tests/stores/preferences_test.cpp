#include "app/service/preference_keys.h"
#include "app/service/preferences_store.h"
#include "app/service/user_data.h"
#include "platform/secret_box.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

using app::PreferencesStore;
using app::UserData;
namespace prefs = app::prefs;

namespace {

class PreferencesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        ASSERT_TRUE(store.load(path()));
    }
    QString path() const { return dir.filePath(QStringLiteral("prefs/preferences.json")); }
    QByteArray fileContent() const
    {
        QFile file(path());
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    nlohmann::ordered_json fileJson() const { return nlohmann::ordered_json::parse(fileContent().toStdString()); }
    // Reopens the same file as a new process would.
    void restart()
    {
        store.unload();
        ASSERT_TRUE(store.load(path()));
    }

    QTemporaryDir dir;
    PreferencesStore store;
    UserData user{&store};
};

app::LoginModel sampleRecord()
{
    return app::LoginModel::fromJson(nlohmann::ordered_json::parse(R"({
        "userId": 1234567, "random_uid": 88, "userUUid": "uuid-1", "nickName": "Ann", "avatar": "https://a/b.png",
        "channelName": "chAnn", "sex": 2, "token": "tok-SECRET-123", "randomNo": "im-99", "phone": "5550100",
        "open_wallet": "2", "email": "a@b.c", "screen_time": 300, "user_type": 1, "open_voice": 2, "open_video": 1
    })"));
}

} // namespace

TEST_F(PreferencesTest, FreshStoreGivesRegisteredDefaults)
{
    struct BoolCase {
        const char* key;
        bool expected;
    };
    for (const auto& [key, expected] : std::initializer_list<BoolCase>{{prefs::kFloatingSound, true},
                                                                       {prefs::kSendSound, true},
                                                                       {prefs::kTransmitMessageShowFrom, true},
                                                                       {prefs::kDisclaimer, true},
                                                                       {prefs::kIsShowFps, true},
                                                                       {prefs::kFloatingShock, false},
                                                                       {prefs::kNotificationDisplayDetail, false},
                                                                       {prefs::kShowFloating, false},
                                                                       {prefs::kCmsSaveLoginName, false}}) {
        EXPECT_EQ(store.getBool(QString::fromLatin1(key)), expected) << key;
    }
    EXPECT_EQ(store.getInt(QString::fromLatin1(prefs::kQrCodeSelectedBgIndex)), 1);
    EXPECT_EQ(store.getInt(QString::fromLatin1(prefs::kServerStatus)), 0);
    EXPECT_EQ(user.token(), QString());
    EXPECT_TRUE(user.screenLockSaveUserIds().isEmpty());
    EXPECT_EQ(user.pubnubOrigin(), UserData::defaultPubnubOrigin());
    EXPECT_EQ(user.pubnubOriginLabel(), QStringLiteral("default")); // no table loaded: the key itself
}

TEST_F(PreferencesTest, UnloadedStoreReadsDefaultsAndIgnoresWrites)
{
    PreferencesStore unloaded;
    UserData data(&unloaded);
    data.setToken(QStringLiteral("abc"));
    data.setFloatingSound(false);
    EXPECT_EQ(data.token(), QString());
    EXPECT_TRUE(data.floatingSound());
}

TEST_F(PreferencesTest, ValuesSurviveARestartAndWrongTypesReadAsDefaults)
{
    user.setNickName(QStringLiteral("Zoë"));
    user.setScreenLockTime(120);
    user.setFloatingSound(false);
    user.setScreenLockSaveUserIds({QStringLiteral("1"), QStringLiteral("2")});
    store.setString(QString::fromLatin1(prefs::kSendSound), QStringLiteral("yes"));
    restart();
    EXPECT_EQ(user.nickName(), QStringLiteral("Zoë"));
    EXPECT_EQ(user.screenLockTime(), 120);
    EXPECT_FALSE(user.floatingSound());
    EXPECT_EQ(user.screenLockSaveUserIds(), (QStringList{QStringLiteral("1"), QStringLiteral("2")}));
    EXPECT_TRUE(user.sendSound()); // a text under a boolean key is not a boolean
}

TEST_F(PreferencesTest, DeviceIdIsMadeOnceAsThirteenDigits)
{
    const QString first = user.deviceId();
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d{13}$")).match(first).hasMatch()) << first.toStdString();
    restart();
    EXPECT_EQ(user.deviceId(), first);
}

TEST_F(PreferencesTest, SettersWithoutValueFollowTheirKeysRules)
{
    user.setVoiceToken(QStringLiteral("voice-1"));
    user.setVoiceToken(QString());
    user.setVoiceToken(std::nullopt);
    EXPECT_EQ(user.voiceToken(), QStringLiteral("voice-1"));

    user.setEmail(QStringLiteral("a@b.c"));
    user.setEmail(std::nullopt);
    EXPECT_FALSE(store.contains(QString::fromLatin1(prefs::kEmail)));

    user.setRandomUid(std::nullopt);
    user.setModifyNameTimes(std::nullopt);
    user.setRetinfo(std::nullopt);
    user.setCmsIsSaveLoginName(std::nullopt);
    user.setLastLanguage(std::nullopt);
    EXPECT_EQ(fileJson()["random_uid"], 0);
    EXPECT_EQ(fileJson()["modify_name_times"], 1);
    EXPECT_EQ(fileJson()["retinfo"], 1);
    EXPECT_EQ(fileJson()["cms_save_login_name"], false);
    EXPECT_EQ(fileJson()["last_language"], "");
}

TEST_F(PreferencesTest, LoginRecordIsSavedUnderItsKeysInOrder)
{
    user.setAreaCode(QStringLiteral("+44"));
    user.saveLoginModelData(sampleRecord(), QString());
    EXPECT_EQ(user.areaCode(), QStringLiteral("+44")); // empty area code leaves it as it was
    EXPECT_EQ(user.userId(), QStringLiteral("1234567"));
    EXPECT_EQ(user.randomUid(), 88);
    EXPECT_EQ(user.uuid(), QStringLiteral("uuid-1"));
    EXPECT_EQ(user.autoId(), QStringLiteral("im-99"));
    EXPECT_EQ(user.userChannel(), QStringLiteral("chAnn"));
    EXPECT_EQ(user.token(), QStringLiteral("tok-SECRET-123"));
    EXPECT_EQ(user.openVoice(), QStringLiteral("2"));
    EXPECT_EQ(user.screenLockTime(), 300);
    EXPECT_EQ(user.modifyNameTimes(), 1); // missing in the record
    EXPECT_EQ(user.retinfo(), 1);

    std::vector<std::string> keys;
    const auto saved = fileJson();
    for (const auto& [key, value] : saved.items()) {
        keys.push_back(key);
    }
    const std::vector<std::string> expected = {"area_code",   "uuId",        "userId",     "random_uid",
                                               "autoId",      "channel",     "face_url",   "user_gender",
                                               "user_name",   "token",       "user_phone", "open_wallet",
                                               "open_voice",  "open_video",  "email",      "screen_lock_time",
                                               "user_type",   "modify_name_times", "retinfo"};
    EXPECT_EQ(keys, expected);

    user.saveLoginModelData(sampleRecord(), QStringLiteral("+1"));
    EXPECT_EQ(user.areaCode(), QStringLiteral("+1"));
}

TEST_F(PreferencesTest, RemovingTheLoginRecordLeavesExactlyTheKeptKeys)
{
    user.saveLoginModelData(sampleRecord(), QStringLiteral("+1"));
    user.setLanguage(QStringLiteral("ru"));
    user.setLastLanguage(QStringLiteral("ru"));
    user.setServiceToken(QStringLiteral("svc"));
    user.setScreenLockCode(QStringLiteral("1234"));
    user.setFloatingSound(false);
    user.setPubnubOrigin(QStringLiteral("line2.example"));
    store.setInt(app::prefs::autoLockKey(QStringLiteral("1234567")), 99);

    user.removeLoginData();

    std::set<std::string> keys;
    const auto saved = fileJson();
    for (const auto& [key, value] : saved.items()) {
        keys.insert(key);
    }
    const std::set<std::string> expected = {"user_gender",     "user_phone",          "random_uid",
                                            "modify_name_times", "retinfo",           "cms_save_login_name",
                                            "last_language",   "pubnub_origin_key",   "autoLock_1234567"};
    EXPECT_EQ(keys, expected);
    EXPECT_EQ(user.randomUid(), 0);
    EXPECT_EQ(user.modifyNameTimes(), 1);
    EXPECT_EQ(user.retinfo(), 1);
    EXPECT_FALSE(user.cmsIsSaveLoginName());
    EXPECT_TRUE(user.floatingSound()); // back to its default
    EXPECT_EQ(user.pubnubOrigin(), QStringLiteral("line2.example"));
}

TEST_F(PreferencesTest, ProtectedValuesNeverReachTheFileInClear)
{
    user.saveLoginModelData(sampleRecord(), QString());
    user.setScreenLockCode(QStringLiteral("908172"));
    user.setServiceToken(QStringLiteral("svc-token-xyz"));
    user.setCmsToken(QStringLiteral("cms-token-xyz"));
    const QByteArray content = fileContent();
    for (const char* secret : {"tok-SECRET-123", "908172", "svc-token-xyz", "cms-token-xyz"}) {
        EXPECT_FALSE(content.contains(secret)) << secret;
    }
    EXPECT_TRUE(QString::fromStdString(fileJson()["token"].get<std::string>()).startsWith(QLatin1String("enc1:")));
    restart();
    EXPECT_EQ(user.token(), QStringLiteral("tok-SECRET-123"));
    EXPECT_EQ(user.screenLockCode(), QStringLiteral("908172"));
    EXPECT_EQ(user.serviceToken(), QStringLiteral("svc-token-xyz"));
}

TEST_F(PreferencesTest, LegacyClearValueReadsAndIsRewrittenProtected)
{
    store.unload();
    QDir().mkpath(QFileInfo(path()).absolutePath());
    QFile file(path());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(R"({"token": "legacy-token-1", "screen_lock_code": "4321", "user_name": "Bo"})");
    file.close();
    ASSERT_TRUE(store.load(path()));

    EXPECT_EQ(user.token(), QStringLiteral("legacy-token-1"));
    EXPECT_EQ(user.screenLockCode(), QStringLiteral("4321"));
    const QByteArray content = fileContent();
    EXPECT_FALSE(content.contains("legacy-token-1"));
    EXPECT_FALSE(content.contains("4321"));
    EXPECT_TRUE(content.contains("Bo"));
    restart();
    EXPECT_EQ(user.token(), QStringLiteral("legacy-token-1"));
}

TEST_F(PreferencesTest, ValueThatCannotBeOpenedReadsEmpty)
{
    user.setToken(QStringLiteral("tok-abc"));
    const QString sealed = QString::fromStdString(fileJson()["token"].get<std::string>());
    QByteArray raw = QByteArray::fromBase64(sealed.mid(5).toLatin1());
    raw[raw.size() / 2] = char(raw[raw.size() / 2] ^ 0x01);
    const QString flipped = QStringLiteral("enc1:") + QString::fromLatin1(raw.toBase64());

    struct Case {
        const char* name;
        QString stored;
        bool replaceKey;
    };
    const Case cases[] = {
        {"altered byte", flipped, false},
        {"not base64", QStringLiteral("enc1:@@@###"), false},
        {"too short", QStringLiteral("enc1:AAAA"), false},
        {"other key", sealed, true},
    };
    for (const auto& c : cases) {
        store.unload();
        auto json = nlohmann::ordered_json::parse(R"({})");
        json["token"] = c.stored.toStdString();
        QFile file(path());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray::fromStdString(json.dump()));
        file.close();
        if (c.replaceKey) {
            QFile::remove(QFileInfo(path()).absolutePath() + QStringLiteral("/.preferences.key"));
        }
        ASSERT_TRUE(store.load(path()));
        EXPECT_EQ(user.token(), QString()) << c.name;
    }
}

TEST_F(PreferencesTest, CorruptFileIsSetAsideAndTheStoreGoesOn)
{
    store.unload();
    QFile file(path());
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("{ not json");
    file.close();
    ASSERT_TRUE(store.load(path()));
    EXPECT_TRUE(QFile::exists(path() + QStringLiteral(".corrupt")));
    user.setNickName(QStringLiteral("Cy"));
    restart();
    EXPECT_EQ(user.nickName(), QStringLiteral("Cy"));
}

TEST(SecretBoxTest, KeyFileIsOwnerOnlyAndValuesRoundTrip)
{
    QTemporaryDir dir;
    const QString keyPath = dir.filePath(QStringLiteral("k/key"));
    platform::SecretBox box(keyPath);
    const QString sealedA = box.protect(QStringLiteral("pässwörd"));
    const QString sealedB = box.protect(QStringLiteral("pässwörd"));
    EXPECT_NE(sealedA, sealedB); // a fresh nonce each time
    EXPECT_EQ(QFile(keyPath).size(), 32);
    EXPECT_EQ(QFile::permissions(keyPath) & ~(QFileDevice::ReadUser | QFileDevice::WriteUser),
              QFileDevice::ReadOwner | QFileDevice::WriteOwner);

    platform::SecretBox later(keyPath);
    EXPECT_EQ(later.unprotect(sealedA), QStringLiteral("pässwörd"));
    EXPECT_EQ(later.unprotect(later.protect(QString())), QString());
    EXPECT_EQ(later.unprotect(QStringLiteral("plain")), std::nullopt);
}
