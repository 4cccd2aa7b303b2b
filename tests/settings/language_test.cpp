/*
 * Covers choosing the app language: the key the list is requested by, the rows built from the
 * reply or from fixed options, and what a choice changes. The controller asks the server when it
 * is created, so a test sets the locale and the scripted answer before calling controller(), and
 * shows a page or pane after it. A tap then runs from the row through the controller to the shared
 * translations, the stored user data and, for a server entry, a new request. Translations and
 * preferences are shared objects, so tests set the locale they start from wherever the result
 * depends on it.
 */
#include "tests/settings/choice_rows.h"
#include "tests/settings/settings_fixture.h"

#include "app/messaging/messaging_events.h"
#include "app/service/language_preferences.h"
#include "app/service/records/language_records.h"
#include "app/settings/language_controller.h"
#include "app/settings/language_views.h"
#include "app/ui_kit/alert_dialogs.h"
#include "app/ui_kit/language_choosers.h"

namespace {

using namespace settings_tests;

const QString kLanguageRoute = QStringLiteral("manage/config/app/language");

// Leaves the code and country keys out altogether when they are not given, rather than writing
// null or empty text. The test of an entry without codes relies on that. The id is 1 for every
// entry, so tests tell entries apart by key or position.
Json entry(const char* key, const char* label, const char* code = nullptr, const char* country = nullptr)
{
    Json item{{"id", 1}, {"languageKey", key}, {"languageLabel", label}};
    if (code) {
        item["languageCode"] = code;
    }
    if (country) {
        item["countryCode"] = country;
    }
    return item;
}

ApiAnswer listOf(const Json& entries) { return ApiAnswer::success(Json{{"language_list", entries}}); }

// Sets the locale directly on the shared translations, without a choice being made through the
// controller. The value stays until something else changes it.
void setLocale(const char* language, const char* country)
{
    framework::Translations::instance().setLocale(QString::fromLatin1(language), QString::fromLatin1(country));
}

// The country in the key is fixed per language and need not be a usual pairing: fr gives fr_US and
// pt gives pt_US. An empty language falls back to en_US.
TEST(LocaleKey, TheLanguagePagesKeyTakesTheLanguageAndAFixedCountryForIt)
{
    const std::pair<const char*, const char*> cases[] = {
        {"ru", "ru_RU"}, {"pt", "pt_US"}, {"zh", "zh_TW"}, {"vi", "vi_VN"},
        {"ko", "ko_KR"}, {"fr", "fr_US"}, {"en", "en_US"}, {"", "en_US"},
    };
    for (const auto& [language, key] : cases) {
        EXPECT_EQ(app::localeKeyFor(QString::fromLatin1(language)), QString::fromLatin1(key)) << language;
    }
    // The country of the locale plays no part: every Chinese locale asks for zh_TW, Brazil's for pt_US.
    const std::tuple<const char*, const char*, const char*> locales[] = {
        {"zh", "CN", "zh_TW"}, {"zh", "HK", "zh_TW"}, {"pt", "BR", "pt_US"}, {"ru", "RU", "ru_RU"}, {"", "", "en_US"},
    };
    for (const auto& [language, country, key] : locales) {
        setLocale(language, country);
        EXPECT_EQ(app::currentLocaleKey(), QString::fromLatin1(key)) << language << "_" << country;
    }
    // These plain tests have no fixture to tidy up after them, so the locale is put back by hand.
    setLocale("en", "US");
}

// Reading an entry and writing it again must give the same JSON. The key dowdLoadUrl is spelled
// that way in the data and has to stay so, and its nested value is carried through whatever its
// shape.
TEST(LanguageRecords, EntriesKeepTheirKeysAndTheDownloadAddressUnchanged)
{
    const Json item = Json::parse(R"({"id":3,"versionCode":7,"languageKey":"vi_VN","languageLabel":"Tiếng Việt",
        "languageCode":"vi","countryCode":"VN","dowdLoadUrl":{"file":"vi.json","mirrors":[1,2]},"status":1,
        "createTime":"2026-01-02 03:04:05"})");
    const app::LanguageList read = app::LanguageList::fromJson(item);
    EXPECT_EQ(read.toJson(), item);
    EXPECT_EQ(app::Language::fromJson(Json::object()).toJson(), Json::object()) << "an absent list stays absent";
    EXPECT_EQ(app::Language::fromJson(Json{{"language_list", Json::array()}}).toJson(),
              (Json{{"language_list", Json::array()}}));
    // An entry with no keys stays an empty object in its place, so the positions in the list do
    // not shift.
    const Json reply{{"language_list", Json::array({item, Json::object()})}};
    EXPECT_EQ(app::Language::fromJson(reply).toJson(), (Json{{"language_list", Json::array({item, Json::object()})}}));
}

class LanguageTest : public SettingsFixture {
protected:
    void SetUp() override
    {
        SettingsFixture::SetUp();
        // The tables the controller may choose from are those it finds when it is made.
        app::TranslationService::installBuiltInTables();
    }

    // Clears the shared translations, removes the two views and ends the event subscription before
    // the base fixture is taken down. Either view pointer may be null when a test showed just the
    // other one.
    void TearDown() override
    {
        framework::Translations::instance().clear();
        delete page.data();
        delete pane.data();
        languageEvents.cancel();
        SettingsFixture::TearDown();
    }

    // The controller as the page's binding makes it, created by its first look-up; its first reply settled.
    app::LanguageController& controller()
    {
        app::LanguageBinding().dependencies();
        // This first look-up creates the controller, and with it the first request goes out. A
        // locale or answer set after this point comes too late for that request.
        auto& made = framework::Registry::instance().find<app::LanguageController>();
        EXPECT_TRUE(testing_support::waitUntil([&] { return !server.requestsTo(kLanguageRoute).isEmpty(); }));
        // A recorded request does not mean that its reply has been handled, so some further turns
        // of the event loop follow.
        settle();
        return made;
    }

    // Runs the event loop for five turns of 20 ms. It serves where there is no condition to wait
    // for, above all where the expected result is that nothing happens.
    void settle()
    {
        for (int turn = 0; turn < 5; ++turn) {
            testing_support::spin(std::chrono::milliseconds(20));
        }
    }

    // Registers no controller itself; the tests that use it call controller() first.
    app::ZavezozorLanguageView& showPage()
    {
        page = new app::ZavezozorLanguageView;
        page->resize(600, 700);
        page->show();
        return *page;
    }

    app::PCLanguageView& showPane()
    {
        pane = new app::PCLanguageView;
        pane->resize(700, 700);
        pane->show();
        return *pane;
    }

    // Takes the rows from the view at the time of the tap, because a new list or locale may have
    // rebuilt them. The bounds check stops this helper before an index past the end is used, and
    // the timers then move on by 400.
    void tapRow(const app::SettingsChoiceView& view, int index)
    {
        const QList<app::CommonSingleChooseItem*> rows = view.rows();
        ASSERT_LT(index, rows.size());
        clickRow(rows.at(index));
        timers.advance(400);
        testing_support::spin();
    }

    // Gives an empty string when there are fewer requests than the index needs, so a comparison
    // fails instead of reading past the end.
    QString requestedKey(int index) const
    {
        const QList<fakes::ApiRequest> sent = server.requestsTo(kLanguageRoute);
        return index < sent.size() ? QString::fromStdString(sent.at(index).json().value("language", std::string()))
                                   : QString();
    }

    QPointer<app::ZavezozorLanguageView> page;
    QPointer<app::PCLanguageView> pane;
    app::IMEventSubscription languageEvents;
};

TEST_F(LanguageTest, TheFirstRequestAsksInTheCurrentLocalesKey)
{
    // The locale must be set before the controller exists, as its creation sends the request.
    // Brazil's pt_BR then becomes pt_US by the fixed country rule.
    setLocale("pt", "BR");
    server.on(kLanguageRoute, listOf(Json::array()));
    app::LanguageController& languages = controller();
    EXPECT_EQ(requestedKey(0), QStringLiteral("pt_US"));
    EXPECT_EQ(languages.currentLocaleKey.value(), QStringLiteral("pt_US")) << "taken once ready";
}

TEST_F(LanguageTest, AnEmptyListKeepsTheFixedOptionsOnThePageAndThePane)
{
    server.on(kLanguageRoute, listOf(Json::array()));
    app::LanguageController& languages = controller();
    // An empty list does not count as loaded, which is why both views fall back to their fixed
    // options.
    EXPECT_FALSE(languages.isLoaded.value());
    const auto labels = [](std::initializer_list<int> options) {
        QStringList texts;
        for (const int option : options) {
            texts << app::currentText(option);
        }
        return texts;
    };
    // The two layouts offer different sets of four: row 0 is option 1 on the page but option 0 on
    // the pane. A row index therefore cannot be carried from one view to the other.
    EXPECT_EQ(rowTitles(showPage()), labels({1, 2, 3, 4}));
    EXPECT_EQ(rowTitles(showPane()), labels({0, 1, 2, 3}));
    // Four rows have three gaps, so no separator follows the last one.
    EXPECT_EQ(pane->findChildren<QWidget*>(QStringLiteral("choiceSeparator")).size(), 3);
}

TEST_F(LanguageTest, TheFixedOptionsCheckExactlyTheCurrentLocale)
{
    server.on(kLanguageRoute, listOf(Json::array()));
    (void)controller();
    auto& me = registerController();
    setLocale("zh", "TW");
    app::ZavezozorLanguageView& view = showPage();
    EXPECT_EQ(checkedRows(view), QList<int>{1}) << "Chinese TW";
    // On the page row n shows option n + 1, so tapping row 3 picks option 4, which is Vietnamese.
    tapRow(view, 3);
    EXPECT_EQ(framework::Translations::instance().localeName(), QStringLiteral("vi_VN"));
    EXPECT_EQ(checkedRows(*page), QList<int>{3}) << "Vietnamese";
    EXPECT_EQ(me.languageLabel.value(), me.getLocal()) << "the settings home follows at once";
    setLocale("en", "US");
    // No row is tapped this time, yet the check moves: it follows the current locale, not the last
    // tap.
    EXPECT_EQ(checkedRows(*page), QList<int>{0}) << "English";
}

TEST_F(LanguageTest, EveryListedLanguageHasItsRow)
{
    const Json five = Json::array({entry("en_US", "English", "en", "US"), entry("zh_TW", "Traditional Chinese", "zh", "TW"),
                                   entry("ru_RU", "Русский", "ru", "RU"), entry("vi_VN", "Tiếng Việt", "vi", "VN"),
                                   entry("ko_KR", "한국어", "ko", "KR")});
    server.on(kLanguageRoute, listOf(Json::array({entry("en_US", "English", "en", "US")})));
    app::LanguageController& languages = controller();
    EXPECT_TRUE(languages.isLoaded.value());
    EXPECT_EQ(rowTitles(showPage()), QStringList{QStringLiteral("English")}) << "a list of one shows its language";

    server.on(kLanguageRoute, listOf(five));
    // The page is already on screen when the second list is fetched, so its rows have to be
    // rebuilt in place, growing from one to five.
    auto again = languages.getAllSupportLang();
    testing_support::await(std::move(again));
    EXPECT_EQ(rowTitles(*page), (QStringList{QStringLiteral("English"), QStringLiteral("Chinese"),
                                             QStringLiteral("Русский"), QStringLiteral("Tiếng Việt"),
                                             QStringLiteral("한국어")}))
        << "the last one too; the newer layout calls Traditional Chinese Chinese";
    // The pane shows the server's label for zh_TW, while the page replaces it with its own. Titles
    // therefore do not identify a language across the two views.
    EXPECT_EQ(rowTitles(showPane()).at(1), QStringLiteral("Traditional Chinese"));
    EXPECT_EQ(checkedRows(*page), QList<int>{0});
    EXPECT_EQ(checkedRows(*pane), QList<int>{0});
}

TEST_F(LanguageTest, AReplyMatchingTheCurrentKeyStoresItsLabelAndAnnouncesIt)
{
    int announced = 0;
    // The handler does no more than count, so the test can tell whether a reply was announced on
    // the bus.
    languageEvents = app::IMEventBus::instance().on<app::ChangeLanguageEvent>(
        [&announced](const app::ChangeLanguageEvent&) { ++announced; }, window.get());
    setLocale("ru", "RU");
    server.on(kLanguageRoute, listOf(Json::array({entry("en_US", "English", "en", "US"),
                                                  entry("ru_RU", "Русский", "ru", "RU")})));
    app::LanguageController& languages = controller();
    EXPECT_EQ(requestedKey(0), QStringLiteral("ru_RU"));
    // Matched against the key the controller holds when the reply arrives.
    languages.currentLocaleKey.setValue(QStringLiteral("ru_RU"));
    auto again = languages.getAllSupportLang();
    testing_support::await(std::move(again));
    settle();
    // ru_RU is the second entry of the list, hence index 1.
    EXPECT_EQ(languages.selectedIndex.value(), 1);
    EXPECT_EQ(app::PreferencesStore::instance().getString(QString::fromLatin1(prefs::kCountryLabel)),
              QStringLiteral("Русский"));
    // A lower bound rather than an exact count, because the reply to the controller's first
    // request may have been announced too.
    EXPECT_GE(announced, 1);

    // A list without the current key leaves the index, the label and the bus alone.
    const int before = announced;
    server.on(kLanguageRoute, listOf(Json::array({entry("en_US", "English", "en", "US"),
                                                  entry("vi_VN", "Tiếng Việt", "vi", "VN")})));
    auto third = languages.getAllSupportLang();
    testing_support::await(std::move(third));
    settle();
    EXPECT_EQ(languages.selectedIndex.value(), 1);
    EXPECT_EQ(languages.languages.size(), 2);
    EXPECT_EQ(app::PreferencesStore::instance().getString(QString::fromLatin1(prefs::kCountryLabel)),
              QStringLiteral("Русский"));
    EXPECT_EQ(announced, before);
}

TEST_F(LanguageTest, AServerRowWithoutATableIgnoresTheTapAndOneWithoutCodesAppliesEnglishInTheUs)
{
    setLocale("zh", "TW");
    server.on(kLanguageRoute, listOf(Json::array({entry("zh_TW", "Traditional Chinese", "zh", "TW"),
                                                  entry("ko_KR", "한국어", "ko", "KR"), entry("en_US", "English")})));
    app::LanguageController& languages = controller();
    app::PCLanguageView& view = showPane();
    ASSERT_EQ(view.rows().size(), 3);
    // Later counts are compared with this one, so the test does not depend on how many requests
    // the set-up made.
    const int asked = static_cast<int>(server.requestsTo(kLanguageRoute).size());
    tapRow(view, 1);
    // Nothing is expected to follow the tap, so the test gives a stray request time to show up
    // before it counts.
    settle();
    EXPECT_EQ(server.requestsTo(kLanguageRoute).size(), asked) << "no Korean table: nothing happens";
    EXPECT_EQ(framework::Translations::instance().localeName(), QStringLiteral("zh_TW"));
    EXPECT_EQ(languages.selectedIndex.value(), 0);

    // Row 2 has a key and a label but neither code, so language and country fall back to en and
    // US.
    tapRow(*pane, 2);
    EXPECT_EQ(languages.selectedIndex.value(), 2);
    EXPECT_EQ(languages.currentLocaleKey.value(), QStringLiteral("en_US")) << "at once, before the reply";
    EXPECT_EQ(framework::Translations::instance().localeName(), QStringLiteral("en_US"));
    // A choice writes the current language and country as well as the last ones; all four have to
    // agree afterwards.
    app::UserData& user = app::UserData::instance();
    EXPECT_EQ(user.language(), QStringLiteral("en"));
    EXPECT_EQ(user.lastLanguage(), QStringLiteral("en"));
    EXPECT_EQ(user.countryCode(), QStringLiteral("US"));
    EXPECT_EQ(user.lastCountryCode(), QStringLiteral("US"));
    ASSERT_TRUE(testing_support::waitUntil([&] { return server.requestsTo(kLanguageRoute).size() == asked + 1; }));
    // Request indexes start at 0, so the earlier count is also the index of the request that the
    // tap added.
    EXPECT_EQ(requestedKey(asked), QStringLiteral("en_US")) << "asked again in the entry's key";
}

TEST_F(LanguageTest, AChoiceIsStoredSoThatTheNextStartOpensInIt)
{
    server.on(kLanguageRoute, listOf(Json::array({entry("en_US", "English", "en", "US"),
                                                  entry("ru_RU", "Русский", "ru", "RU")})));
    app::LanguageController& languages = controller();
    languages.chooseServerLanguage(1);
    // Puts the running locale back to English without touching what the choice stored. The start
    // is then offered an English system locale too, so ru_RU can come only from the stored choice.
    setLocale("en", "US");
    const app::StartLocale next = app::applyStartLocale(QLocale(QLocale::English, QLocale::UnitedStates));
    EXPECT_EQ(next.name(), QStringLiteral("ru_RU"));
    EXPECT_EQ(framework::Translations::instance().localeName(), QStringLiteral("ru_RU"));
}

TEST_F(LanguageTest, AFailedRequestKeepsWhatWasShownWithItsToastAndAReplyWithoutAListChangesNothingQuietly)
{
    server.on(kLanguageRoute, ApiAnswer::failure(50001, QStringLiteral("the list is not available")));
    app::LanguageController& languages = controller();
    EXPECT_TRUE(toastSeen(QStringLiteral("the list is not available")));
    EXPECT_FALSE(languages.isLoaded.value());
    // No list has been loaded yet, so a failure leaves the four fixed options in view.
    EXPECT_EQ(rowTitles(showPage()).size(), 4) << "the fixed options stay";

    server.on(kLanguageRoute, listOf(Json::array({entry("en_US", "English", "en", "US")})));
    auto loaded = languages.getAllSupportLang();
    testing_support::await(std::move(loaded));
    ASSERT_EQ(rowTitles(*page), QStringList{QStringLiteral("English")});

    // Removes the toast of the first failure so that the next check looks at what the second one
    // brings.
    if (app::OverlayHost* host = app::OverlayHost::current()) {
        host->clearToasts();
    }
    server.on(kLanguageRoute, ApiAnswer::failure(50001, QStringLiteral("refused again")));
    auto refused = languages.getAllSupportLang();
    testing_support::await(std::move(refused));
    EXPECT_TRUE(toastSeen(QStringLiteral("refused again")));
    EXPECT_EQ(rowTitles(*page), QStringList{QStringLiteral("English")});

    // A successful reply that lacks the list key is not the same as one with an empty list. The
    // rows shown before stay, the list still counts as loaded, and the missing key is reported in
    // the log alone.
    server.on(kLanguageRoute, ApiAnswer::success(Json{{"other", 1}}));
    auto empty = languages.getAllSupportLang();
    testing_support::await(std::move(empty));
    EXPECT_EQ(rowTitles(*page), QStringList{QStringLiteral("English")});
    EXPECT_TRUE(languages.isLoaded.value());
    EXPECT_TRUE(logLines.join(QLatin1Char('\n')).contains(QStringLiteral("language_list")));
}

// No language controller is registered by this test; the choice is checked on the translations and
// the user data instead.
TEST_F(LanguageTest, TheChooserDialogsOfferTheFourLanguagesAndCloseOnAChoice)
{
    setLocale("zh", "TW");
    // Both layouts go through the same steps. They differ in how they are opened, but each way
    // returns an overlay id, which later tells whether the dialog has closed.
    for (const bool desktop : {false, true}) {
        QWidget* chooser = desktop ? app::pcLanguageWidget() : app::languageWidget();
        app::OverlayHost* host = app::OverlayHost::current();
        ASSERT_NE(host, nullptr);
        const app::OverlayHost::Id shown =
            desktop ? app::showPCLargeDialog(chooser) : host->showOverlay(chooser, app::OverlayOptions{});
        testing_support::spin();
        const QList<app::ZavezozorCommonSingleChooseItem*> rows =
            chooser->findChildren<app::ZavezozorCommonSingleChooseItem*>(QStringLiteral("languageRow"));
        // The rows are found by type and object name, so this checks that exactly four were given
        // that name.
        ASSERT_EQ(rows.size(), 4);
        QList<bool> selected;
        for (auto* row : rows) {
            selected << row->isSelected();
        }
        EXPECT_EQ(selected, (QList<bool>{false, false, true, false}))
            << "Chinese, English, Chinese TW, Russian: Chinese TW checked";
        // Row 3 is Russian. After this tap the dialog should be closed, so neither the chooser nor
        // its rows are read again below.
        clickRow(rows.at(3));
        timers.advance(400);
        testing_support::spin();
        EXPECT_FALSE(host->isOpen(shown)) << desktop;
        EXPECT_EQ(framework::Translations::instance().localeName(), QStringLiteral("ru_RU")) << desktop;
        EXPECT_EQ(app::UserData::instance().language(), QStringLiteral("ru"));
        // The tap left the locale at ru_RU. Without this reset the desktop pass would open with
        // Russian checked instead of Chinese TW.
        setLocale("zh", "TW");
    }
}

} // namespace
