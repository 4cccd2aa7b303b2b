/*
 * These tests drive the profile controllers through whole edits: an input is set, the controller's
 * task runs, and the result is read from the fake API's request log, the stored preferences, the
 * observables, the toasts and the published notices. The first two tests and the last call static
 * functions and records alone, with no fixture. The others register controllers after the fixture
 * has stored a profile, so the starting values are known. Work that a test does not await, such as
 * a notice or a picked upload, is polled for with waitUntil; its absence is checked after a short
 * spin.
 */
#include "tests/profile/profile_fixture.h"

#include "app/core/im_event_bus.h"
#include "app/messaging/messaging_events.h"
#include "framework/nested_navigation.h"

namespace {

using namespace profile_tests;
using app::PersonalInforController;

// Adds nothing to the fixture; it only gives the TEST_F cases below their own suite name.
class ProfileControllerTest : public ProfileFixture {};

// The nickname is measured by weight and must lie between 2 and 16: an ASCII letter weighs 1, the
// Chinese character 2, and an emoji or an accented letter 4. So eight Chinese characters make 16
// and fit, while nine make 18 and do not.
TEST(ProfileLengths, TheNicknameWeighsClustersAndTheFormCountsIMNumberCharacters)
{
    const QString emoji = QString::fromUtf8("\xF0\x9F\x98\x80");
    // Three emoji joined by zero-width joiners: five code points but one visible character, so the
    // expected weight is 4, the same as a single emoji.
    const QString family = QString::fromUtf8("\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7");
    const struct {
        QString text;
        int weight;
        bool valid;
    } nicknames[] = {
        {QStringLiteral("a"), 1, false},
        {QStringLiteral("ab"), 2, true},
        {QString(16, QLatin1Char('a')), 16, true},
        {QString(17, QLatin1Char('a')), 17, false},
        {QString(8, QChar(0x4E2D)), 16, true},
        {QString(9, QChar(0x4E2D)), 18, false},
        {emoji.repeated(4), 16, true},
        {emoji.repeated(5), 20, false},
        {QString(QChar(0x00E9)), 4, true},
        {QStringLiteral("e") + QChar(0x0301), 4, true}, // one cluster of two code points
        {family, 4, true},
        {QString(), 0, false},
    };
    for (const auto& c : nicknames) {
        EXPECT_EQ(PersonalInforController::calculateCustomLength(c.text), c.weight) << c.text.toStdString();
        EXPECT_EQ(PersonalInforController::nicknameFits(c.text), c.valid) << c.text.toStdString();
    }
    // The form accepts 6 to 12 characters and does not look at which ones they are. Six emoji pass
    // by either count, as 6 code points or as 12 UTF-16 units.
    const std::pair<QString, bool> numbers[] = {
        {QStringLiteral("abc12"), false},  {QStringLiteral("abc123"), true}, {QStringLiteral("abcdef123456"), true},
        {QStringLiteral("abcdef1234567"), false}, {emoji.repeated(6), true},
    };
    for (const auto& [number, valid] : numbers) {
        EXPECT_EQ(PersonalInforController::imNumberFits(number), valid) << number.toStdString();
    }
}

// An empty text is also too short, yet it gets its own hint, so emptiness is tested before length.
// Texts of 6 characters or more are then refused for a space, an underscore or an accented letter.
// A null result means accepted, as for the last two cases; the longer has 20 characters, well past
// the form's limit of 12.
TEST(ProfileLengths, TheIMNumberChangeRefusesInItsOrderWithoutAnUpperBound)
{
    // The accented case is split into two literals because a hex escape takes every hex digit that
    // follows it, and the 1 would otherwise become part of the escape.
    const std::pair<const char*, const char*> cases[] = {
        {"", "im_hint"},
        {"abc12", "im_role"},
        {"abc 12", "im_code_input_tip"},
        {"abc_123", "im_code_input_tip"},
        {"abcd\xC3\xA9" "1", "im_code_input_tip"},
        {" abc123", "im_code_input_tip"}, // the text is taken as typed, not trimmed
        {"abc123", nullptr},
        {"abcdefghij1234567890", nullptr},
    };
    for (const auto& [text, refusal] : cases) {
        const char* got = app::Changeimcontroller::refusalOf(QString::fromUtf8(text));
        // Null is turned into an empty string on both sides, since a std::string cannot be built
        // from a null pointer and comparing the raw pointers would compare addresses, not text.
        EXPECT_EQ(got ? std::string(got) : std::string(), refusal ? std::string(refusal) : std::string()) << text;
    }
}

TEST_F(ProfileControllerTest, TheFormRefusesInItsOrderAndSendsNothing)
{
    auto& profile = registerLazily<PersonalInforController>();
    struct Case {
        QString avatar;
        QString name;
        QString im;
        const char* error;
        bool nameValid;
        bool imValid;
    };
    // In the first case all three fields are bad and the avatar's error wins, yet both validity
    // flags are false too: an early refusal does not leave the later fields unmarked. The
    // remaining cases fix one field at a time, which shows the order avatar, nickname, IM number.
    const Case cases[] = {
        {QString(), QStringLiteral("a"), QStringLiteral("x"), "error_input_avatar", false, false},
        {QStringLiteral("https://a/b.png"), QString(), QStringLiteral("abc123"), "error_input_nickname", false, true},
        {QStringLiteral("https://a/b.png"), QString(17, QLatin1Char('n')), QStringLiteral("abc123"),
         "error_input_nickname", false, true},
        {QStringLiteral("https://a/b.png"), QStringLiteral("Ada"), QStringLiteral("abc12"), "error_input_im", true, false},
        {QStringLiteral("https://a/b.png"), QStringLiteral("Ada"), QString(), "error_input_im", true, false},
    };
    for (const Case& c : cases) {
        profile.avatar.setValue(c.avatar);
        profile.nicknameInput.setValue(c.name);
        profile.imInput.setValue(c.im);
        run(profile.changeInfo());
        EXPECT_EQ(profile.errorText.value(), framework::translate(QString::fromLatin1(c.error))) << c.error;
        EXPECT_EQ(profile.nicknameValid.value(), c.nameValid) << c.error;
        EXPECT_EQ(profile.imValid.value(), c.imValid) << c.error;
    }
    EXPECT_TRUE(server.requestsTo(kUpdateRoute).isEmpty());
}

// The form writes the new IM number to the preferences itself but leaves the stored nickname
// alone. The test therefore plays the reload by hand at the end, to show which values follow it
// and which do not.
TEST_F(ProfileControllerTest, AFormSaveStoresTheIMNumberAnnouncesOnceAndClosesThePageOnce)
{
    // Registered with the main page, as its binding does, so that closing the form leaves it.
    usePlainNavigator({"/pcmain", "/editPersonalInfo"});
    auto& me = registerController();
    auto& profile = registerLazily<PersonalInforController>();
    plain->open(QStringLiteral("/editPersonalInfo"));
    EXPECT_EQ(profile.nickname.value(), QStringLiteral("Ada"));
    EXPECT_EQ(profile.nicknameInput.value(), QStringLiteral("Ada")) << "the inputs start at the stored profile";
    profile.nicknameInput.setValue(QStringLiteral("Ada L"));
    profile.imInput.setValue(QStringLiteral("ada2024"));
    run(profile.changeInfo());

    // Both requests go to the same route, so their order matters: the profile first, then the mark
    // that the name was modified, which is also kept as a preference. The avatar was not changed
    // and goes out as an empty string, not as the stored address.
    const auto updates = server.requestsTo(kUpdateRoute);
    ASSERT_EQ(updates.size(), 2) << "the update, then the pop mark";
    EXPECT_EQ(compact(updates[0].json()),
              QByteArray(R"({"userId":42,"nickName":"Ada L","avatar":"","sex":0,"randomId":"ada2024"})"));
    EXPECT_EQ(compact(updates[1].json()), QByteArray(R"({"userId":42,"modify_name_times":1})"));
    EXPECT_EQ(pref(prefs::kAutoId), QStringLiteral("ada2024"));
    EXPECT_EQ(pref(prefs::kUserName), QStringLiteral("Ada")) << "the nickname waits for the notice's reload";
    EXPECT_EQ(app::PreferencesStore::instance().getInt(QString::fromLatin1(prefs::kModifyNameTimes)), 1);
    EXPECT_EQ(me.imNumber.value(), QStringLiteral("ada2024"));
    EXPECT_EQ(profile.imNumber.value(), QStringLiteral("ada2024"));
    EXPECT_EQ(plain->stackNames(), QStringList{QStringLiteral("/pcmain")}) << "closed once";
    EXPECT_TRUE(toastSeen(framework::translate(QStringLiteral("update_success"))));
    // The notice travels through the real-time client and can arrive after the save's task has
    // ended, hence the wait. It carries the nickname from before the save, because the stored one
    // has not been replaced yet.
    ASSERT_TRUE(testing_support::waitUntil([&] { return notices().size() == 1; }));
    const Json notice = notices().front();
    EXPECT_EQ(notice["mType"], "extension");
    EXPECT_EQ(notice["text"], "updataUserData");
    EXPECT_EQ(notice["uuid"], "uuid-42");
    EXPECT_EQ(notice["nickName"], "Ada");

    // The reload the notice brings stores the profile and fires the event: the observables follow, the
    // inputs keep what was typed.
    profile.nicknameInput.setValue(QStringLiteral("typing"));
    // The preference is written before the event is fired, because the event carries no values and
    // the observable is expected to show the stored name afterwards.
    setPref(prefs::kUserName, QStringLiteral("Ada L"));
    app::IMEventBus::instance().fire(app::ChangeUserDataEvent{});
    testing_support::spin();
    EXPECT_EQ(profile.nickname.value(), QStringLiteral("Ada L"));
    EXPECT_EQ(profile.nicknameInput.value(), QStringLiteral("typing"));
}

// Only the IM number is set here, as the other inputs start at the stored profile and already pass
// the form's checks. The request therefore reaches the server, and the refusal comes from its
// answer. One request in the log means that the mark after the update was not sent.
TEST_F(ProfileControllerTest, ARefusedFormSaveStoresNothingAndSendsNoPopMark)
{
    server.on(kUpdateRoute, ApiAnswer::failure(20041, QStringLiteral("This IM number is already taken")));
    auto& profile = registerLazily<PersonalInforController>();
    profile.imInput.setValue(QStringLiteral("grace01"));
    run(profile.changeInfo());
    EXPECT_EQ(server.requestsTo(kUpdateRoute).size(), 1);
    EXPECT_EQ(pref(prefs::kAutoId), QStringLiteral("ada001"));
    EXPECT_EQ(profile.imInput.value(), QStringLiteral("grace01"));
    EXPECT_TRUE(toastSeen(QStringLiteral("This IM number is already taken")));
    // A missing notice cannot be waited for, so the event loop runs for 100 ms to give a wrongly
    // sent one time to arrive before the list is checked.
    testing_support::spin(std::chrono::milliseconds(100));
    EXPECT_TRUE(notices().empty());
}

// This page applies no weight rule and does not trim: a single space enables the button and is
// sent and stored as it is. Unlike the form, it stores the nickname at once, so the main
// controller, the form's controller and the notice all show the new value without a reload.
TEST_F(ProfileControllerTest, ANicknameOfOneSpaceIsSentAndAnEmptyOneIsRefused)
{
    auto& me = registerController();
    auto& profile = registerLazily<PersonalInforController>();
    auto& change = registerLazily<app::ChangeNickNameController>();
    run(change.changeNickName());
    EXPECT_TRUE(server.requestsTo(kUpdateRoute).isEmpty());
    EXPECT_TRUE(toastSeen(framework::translate(QStringLiteral("nickname_hint"))));

    change.nicknameInput.setValue(QStringLiteral(" "));
    EXPECT_TRUE(change.enabled.value());
    run(change.changeNickName());
    ASSERT_EQ(server.requestsTo(kUpdateRoute).size(), 1);
    // The fields this page does not edit are sent empty, not filled from the stored profile; the
    // IM number goes out as an empty string although one is stored.
    EXPECT_EQ(compact(server.requestsTo(kUpdateRoute).first().json()),
              QByteArray(R"({"userId":42,"nickName":" ","avatar":"","sex":0,"randomId":""})"));
    EXPECT_EQ(pref(prefs::kUserName), QStringLiteral(" "));
    EXPECT_EQ(me.userName.value(), QStringLiteral(" "));
    EXPECT_EQ(profile.nickname.value(), QStringLiteral(" "));
    EXPECT_TRUE(toastSeen(framework::translate(QStringLiteral("edit_name_complete"))));
    ASSERT_TRUE(testing_support::waitUntil([&] { return notices().size() == 1; }));
    EXPECT_EQ(notices().front()["nickName"], " ");
}

// Three attempts run on one controller: a number refused locally, one refused by the server, and
// one accepted. The single notice at the end belongs to the last, so neither refusal published
// anything.
TEST_F(ProfileControllerTest, AnIMNumberChangeRefreshesBothAtOnceAndARefusalKeepsTheInput)
{
    auto& me = registerController();
    auto& profile = registerLazily<PersonalInforController>();
    auto& change = registerLazily<app::Changeimcontroller>();
    EXPECT_EQ(change.currentIm.value(), QStringLiteral("ada001"));
    change.imInput.setValue(QStringLiteral("abc12"));
    EXPECT_FALSE(change.enabled.value());
    // The task is run although the button is disabled, which shows that the controller checks the
    // text again by itself and does not rely on the button.
    run(change.changeIM());
    EXPECT_TRUE(toastSeen(framework::translate(QStringLiteral("im_role"))));
    EXPECT_TRUE(server.requestsTo(kUpdateRoute).isEmpty());

    server.on(kUpdateRoute, ApiAnswer::failure(20041, QStringLiteral("This IM number is already taken")));
    change.imInput.setValue(QStringLiteral("grace01"));
    EXPECT_TRUE(change.enabled.value());
    run(change.changeIM());
    EXPECT_EQ(compact(server.requestsTo(kUpdateRoute).first().json()),
              QByteArray(R"({"userId":42,"nickName":"","avatar":"","sex":0,"randomId":"grace01"})"));
    EXPECT_EQ(pref(prefs::kAutoId), QStringLiteral("ada001"));
    EXPECT_EQ(change.imInput.value(), QStringLiteral("grace01"));
    EXPECT_TRUE(toastSeen(QStringLiteral("This IM number is already taken")));

    // Registering the route again replaces the failure set above, so the same controller can now
    // succeed.
    server.on(kUpdateRoute, ApiAnswer::success());
    change.imInput.setValue(QStringLiteral("abcdefghij1234567890"));
    run(change.changeIM());
    EXPECT_EQ(pref(prefs::kAutoId), QStringLiteral("abcdefghij1234567890")) << "no upper bound here";
    EXPECT_EQ(me.imNumber.value(), QStringLiteral("abcdefghij1234567890"));
    EXPECT_EQ(profile.imNumber.value(), QStringLiteral("abcdefghij1234567890"));
    ASSERT_TRUE(testing_support::waitUntil([&] { return notices().size() == 1; }));
}

// The avatar passes through three stages: the stored address, the path of the local file while the
// upload runs, and the address from the reply. Only the last is expected in the preferences. When
// the reply has both addresses, the small copy is taken.
TEST_F(ProfileControllerTest, ThePickedAvatarShowsAtOnceAndTheServersAddressIsStored)
{
    auto& me = registerController();
    auto& profile = registerLazily<PersonalInforController>();
    // The reply is delayed by 50 ms so that the local path can be seen before the server's address
    // takes its place.
    server.on(kAvatarRoute, [](const fakes::ApiRequest&) {
        testing_support::spin(std::chrono::milliseconds(50));
        return ApiAnswer::success(Json{{"fileUrl", "https://cdn.test/big.heic"}, {"smfileUrl", "https://cdn.test/small.heic"}});
    });
    // No picture has been chosen yet, so the picker returns nothing, as a cancelled dialog does.
    // The filter is recorded all the same, which proves that the dialog was opened.
    profile.chooseAvatar();
    EXPECT_EQ(filters, QStringList{QStringLiteral("image (*.jpg *.jpeg *.gif *.bmp *.png *.heic)")});
    EXPECT_TRUE(server.requestsTo(kAvatarRoute).isEmpty()) << "cancelled: nothing changes";
    EXPECT_EQ(profile.avatar.value(), QStringLiteral("https://example.test/old.png"));

    const QString path = pickPicture(QStringLiteral("Holiday.HEIC"));
    profile.chooseAvatar();
    EXPECT_EQ(profile.avatar.value(), path) << "the local file at once";
    ASSERT_TRUE(testing_support::waitUntil([&] { return !railShows.isEmpty(); })) << "the rail follows on the next turn";
    EXPECT_EQ(railShows.first(), path);
    ASSERT_TRUE(testing_support::waitUntil([&] { return profile.avatar.value() == QStringLiteral("https://cdn.test/small.heic"); }));
    const auto uploads = server.requestsTo(kAvatarRoute);
    ASSERT_EQ(uploads.size(), 1);
    const auto parts = devserver::multipartParts(uploads.first());
    ASSERT_TRUE(parts.count(QStringLiteral("file")));
    // This controller sends the file name in lower case, while the bytes must arrive exactly as
    // they were on disk.
    EXPECT_EQ(parts.at(QStringLiteral("file")).fileName, QStringLiteral("holiday.heic"));
    EXPECT_EQ(parts.at(QStringLiteral("file")).content, QByteArrayLiteral("picture bytes \x01\x02")) << "sent unchanged";
    EXPECT_EQ(parts.at(QStringLiteral("userId")).content, QByteArrayLiteral("42"));
    EXPECT_EQ(parts.at(QStringLiteral("fileType")).content, QByteArrayLiteral("1"));
    EXPECT_EQ(pref(prefs::kFaceUrl), QStringLiteral("https://cdn.test/small.heic"));
    EXPECT_EQ(me.avatarUrl.value(), QStringLiteral("https://cdn.test/small.heic"));
    EXPECT_TRUE(testing_support::waitUntil([&] { return railShows.last() == QStringLiteral("https://cdn.test/small.heic"); }));
    EXPECT_TRUE(toastSeen(framework::translate(QStringLiteral("update_success"))));
    ASSERT_TRUE(testing_support::waitUntil([&] { return notices().size() == 1; }));
}

// A refusal with a message, a dropped connection and a success without an address must all end the
// same way. Only the toast differs: the server's own text if it gave one, otherwise the general
// failure text.
TEST_F(ProfileControllerTest, EveryFailedUploadPutsTheStoredAvatarBackWithAToast)
{
    auto& me = registerController();
    auto& profile = registerLazily<PersonalInforController>();
    const QString stored = QStringLiteral("https://example.test/old.png");
    const struct {
        const char* name;
        ApiAnswer answer;
        QString toast;
    } cases[] = {
        {"refused", ApiAnswer::failure(1001, QStringLiteral("Picture too large")), QStringLiteral("Picture too large")},
        {"dropped", ApiAnswer::drop(), framework::translate(QStringLiteral("update_fail"))},
        {"no address", ApiAnswer::success(Json{{"fileUrl", nullptr}}), framework::translate(QStringLiteral("update_fail"))},
    };
    for (const auto& c : cases) {
        server.on(kAvatarRoute, c.answer);
        railShows.clear();
        const QString path = pickPicture(QStringLiteral("me.png"));
        profile.chooseAvatar();
        // Two rail events are expected for each failure, the local path and then the stored
        // address, so the second one marks the end of the rollback. The list is cleared at the
        // start of each round to keep that count true.
        ASSERT_TRUE(testing_support::waitUntil([&] { return railShows.size() == 2; })) << c.name;
        EXPECT_EQ(railShows.first(), path) << c.name;
        EXPECT_EQ(railShows.last(), stored) << c.name;
        EXPECT_EQ(profile.avatar.value(), stored) << c.name;
        EXPECT_EQ(me.avatarUrl.value(), stored) << c.name;
        EXPECT_EQ(pref(prefs::kFaceUrl), stored) << c.name << ": never a path of this machine";
        EXPECT_TRUE(toastSeen(c.toast)) << c.name;
        // The last two cases expect the same toast, so one left over from the second round would
        // let the third pass without showing its own.
        app::OverlayHost::current()->clearToasts();
    }
    testing_support::spin(std::chrono::milliseconds(100));
    EXPECT_TRUE(notices().empty());
}

// The upload is called directly and awaited, so the preference can be read at once without
// polling.
TEST_F(ProfileControllerTest, AReplyWithoutTheSmallCopyTakesThePictureItself)
{
    registerController();
    auto& profile = registerLazily<PersonalInforController>();
    server.on(kAvatarRoute, ApiAnswer::success(Json{{"fileUrl", "https://cdn.test/big.png"}}));
    run(profile.uploadAvatar(pickPicture(QStringLiteral("a.png")), QStringLiteral("a.png")));
    EXPECT_EQ(pref(prefs::kFaceUrl), QStringLiteral("https://cdn.test/big.png"));
}

// The order of preference is the reverse of the form's: the full file's address comes first and
// the small copy is the fallback. The three replies are a small copy alone, no address at all,
// which leaves the previous address in place, and both, where the full file's must win.
TEST_F(ProfileControllerTest, TheOlderPageTakesTheFileAddressFallsBackToTheSmallOneAndNeverStoresAPath)
{
    auto& older = registerLazily<app::UpdateUserController>();
    EXPECT_EQ(older.avatar.value(), QStringLiteral("https://example.test/old.png"));
    const QString path = pickPicture(QStringLiteral("Me.PNG"));

    server.on(kAvatarRoute, ApiAnswer::success(Json{{"smfileUrl", "https://cdn.test/s.png"}}));
    run(older.uploadAvatar(path, QStringLiteral("Me.PNG")));
    EXPECT_EQ(older.avatar.value(), QStringLiteral("https://cdn.test/s.png"));
    EXPECT_EQ(pref(prefs::kFaceUrl), QStringLiteral("https://cdn.test/s.png"));

    server.on(kAvatarRoute, ApiAnswer::success(Json::object()));
    run(older.uploadAvatar(path, QStringLiteral("Me.PNG")));
    EXPECT_EQ(older.avatar.value(), QStringLiteral("https://cdn.test/s.png"));
    EXPECT_EQ(pref(prefs::kFaceUrl), QStringLiteral("https://cdn.test/s.png"));

    server.on(kAvatarRoute, ApiAnswer::success(Json{{"fileUrl", "https://cdn.test/f.png"}, {"smfileUrl", "x"}}));
    // The picture chosen at the top of the test is still set, so this dialog returns the same
    // file.
    older.chooseAvatar();
    ASSERT_TRUE(testing_support::waitUntil([&] { return older.avatar.value() == QStringLiteral("https://cdn.test/f.png"); }));
    const auto parts = devserver::multipartParts(server.requestsTo(kAvatarRoute).last());
    EXPECT_EQ(parts.at(QStringLiteral("file")).fileName, QStringLiteral("Me.PNG")) << "its own name, case kept";
    testing_support::spin(std::chrono::milliseconds(50));
    EXPECT_TRUE(notices().empty()) << "this page announces nothing";
}

// The page's widget is handed to the save, and the stack check shows that the page is gone
// afterwards while the main page beneath it stays.
TEST_F(ProfileControllerTest, TheOlderPageSavesTheNicknameAndClosesItsPage)
{
    usePlainNavigator({"/pcmain", "/update-user"});
    plain->open(QStringLiteral("/update-user"));
    auto& older = registerLazily<app::UpdateUserController>();
    older.nicknameInput.setValue(QStringLiteral("Countess"));
    run(older.updateInfo(plain->view()->currentWidget()));
    EXPECT_EQ(compact(server.requestsTo(kUpdateRoute).first().json()),
              QByteArray(R"({"userId":42,"nickName":"Countess","avatar":"","sex":0,"randomId":""})"));
    EXPECT_EQ(pref(prefs::kUserName), QStringLiteral("Countess"));
    EXPECT_EQ(plain->stackNames(), QStringList{QStringLiteral("/pcmain")});
}

// Three pages work together here: the number page opens the password check and waits, a correct
// password replaces the check with the change page, and that replacement ends the wait, so the
// number page reads its number again.
TEST_F(ProfileControllerTest, ThePasswordRoadChecksReplacesTheCheckPageAndReloadsTheNumber)
{
    usePlainNavigator({"/pcmain", "/my-im", "/verify_change-im", "/change-im"});
    plain->open(QStringLiteral("/my-im"));
    auto& mine = registerLazily<app::Myimcontroller>();
    EXPECT_EQ(mine.imNumber.value(), QStringLiteral("ada001"));
    mine.toChangeImPage();
    // toChangeImPage() is not awaited, because its wait lasts until the check page goes away; the
    // test only polls until that page is on top.
    ASSERT_TRUE(testing_support::waitUntil([&] { return plain->currentName() == QStringLiteral("/verify_change-im"); }));
    auto& verify = registerLazily<app::VerifyChangeimcontroller>();

    verify.passwordInput.setValue(QStringLiteral("s3cre"));
    EXPECT_FALSE(verify.enabled.value());
    run(verify.onSubmitVerification());
    EXPECT_TRUE(server.requestsTo(kCheckRoute).isEmpty()) << "inert below 6 characters";

    // The call itself succeeds and only the flag says no, so the controller must look at is_verify
    // and not just at the status. Without a message it shows its own text; the next reply has one,
    // and that is shown instead.
    server.on(kCheckRoute, ApiAnswer::json(Json{{"status", 0}, {"data", {{"is_verify", false}}}}));
    verify.passwordInput.setValue(QStringLiteral("s3cret-wrong"));
    run(verify.onSubmitVerification());
    EXPECT_TRUE(toastSeen(framework::translate(QStringLiteral("input_password_error"))));
    EXPECT_EQ(plain->currentName(), QStringLiteral("/verify_change-im"));

    server.on(kCheckRoute, ApiAnswer::json(Json{{"status", 0}, {"msg", "Wrong, try again"}, {"data", {{"is_verify", false}}}}));
    run(verify.onSubmitVerification());
    EXPECT_TRUE(toastSeen(QStringLiteral("Wrong, try again")));

    server.on(kCheckRoute, ApiAnswer::success(Json{{"is_verify", true}, {"user_id", 42}}));
    verify.passwordInput.setValue(QStringLiteral("s3cret-right"));
    // The stored number is changed before the successful check, so that the later change from
    // ada001 to ada777 can only come from a new read of the store.
    setPref(prefs::kAutoId, QStringLiteral("ada777"));
    run(verify.onSubmitVerification());
    EXPECT_EQ(compact(server.requestsTo(kCheckRoute).last().json()), QByteArray(R"({"login_password":"s3cret-right"})"));
    EXPECT_EQ(plain->stackNames(), (QStringList{QStringLiteral("/pcmain"), QStringLiteral("/my-im"), QStringLiteral("/change-im")}));
    ASSERT_TRUE(testing_support::waitUntil([&] { return mine.imNumber.value() == QStringLiteral("ada777"); }))
        << "the replacement completes the wait";
    // Both submitted passwords start with this text, so one search per log line covers the two of
    // them.
    for (const QString& line : logLines) {
        EXPECT_FALSE(line.contains(QStringLiteral("s3cret"))) << line.toStdString();
    }
}

// A missing key is read as unset and written back as an explicit null, so the key is still there
// in the output. The flag is strict about its type: the string "true" counts as false.
TEST(ProfileRecords, TheRepliesReadAndWriteTheirKeys)
{
    const app::AvatarModel avatar = app::AvatarModel::fromJson(Json{{"fileUrl", "f"}});
    EXPECT_EQ(avatar.fileUrl, QStringLiteral("f"));
    EXPECT_FALSE(avatar.smfileUrl);
    EXPECT_EQ(avatar.toJson().dump(), R"({"fileUrl":"f","smfileUrl":null})");
    const app::VerifyResult result =
        app::VerifyResult::fromJson(Json{{"check_random", "r"}, {"is_verify", true}, {"user_id", 42}});
    EXPECT_EQ(result.toJson().dump(), R"({"check_random":"r","is_verify":true,"user_id":42})");
    EXPECT_FALSE(app::VerifyResult::fromJson(Json{{"is_verify", "true"}}).isVerify) << "only a boolean counts";
}

} // namespace
