// Renders dialogs and views of the app with sample content into PNG files: murvel_gallery <folder>.
// Each view is built as the app builds it, shown in a window of its own and grabbed once it has painted.

#include "app/account/login_page.h"
#include "app/chat_screen/clear_history_dialog.h"
#include "app/core/translation_service.h"
#include "app/messaging/contacts_loading_box.h"
#include "app/messaging/message_management_service.h"
#include "app/service/http/repository_impl.h"
#include "app/service/records/language_records.h"
#include "app/shell/main_controller.h"
#include "app/shell/messaging_link.h"
#include "app/shell/zavezozor_main_page.h"
#include "app/ui_kit/alert_dialogs.h"
#include "app/ui_kit/connection_banner.h"
#include "app/ui_kit/dialogs.h"
#include "app/ui_kit/lock_keypad.h"
#include "app/ui_kit/overlay_host.h"
#include "app/ui_kit/overlay_host.h"
#include "app/ui_kit/photo_crop.h"
#include "app/ui_kit/receive_file_dialog.h"
#include "app/ui_kit/send_file_dialog.h"
#include "app/ui_kit/settings_rows.h"
#include "app/ui_kit/ui_timers.h"
#include "engine/engine.h"
#include "framework/registry.h"
#include "framework/rx.h"
#include "framework/translations.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QScreen>
#include <QTemporaryDir>
#include <QTimer>
#include <QVBoxLayout>

#include <cstdio>
#include <functional>
#include <memory>

// kit_services_shots.cpp
bool captureKitServices(const QDir& out, const std::function<bool(QWidget*, const QString&, int)>& capture);
// avatar_shots.cpp
bool captureAvatarViews(const QDir& out, const std::function<bool(QWidget*, const QString&, int)>& capture);
// message_menu_shots.cpp
bool captureMessageMenus(const QDir& out, const std::function<bool(QWidget*, const QString&, int)>& capture);
// lock_shots.cpp
bool captureLockViews(const QDir& out, const std::function<bool(QWidget*, const QString&, int)>& capture,
                      app::ManualUiTimers& timers);
// account_upkeep_shots.cpp
bool captureAccountUpkeepViews(const QDir& out, const std::function<bool(QWidget*, const QString&, int)>& capture,
                               app::ManualUiTimers& timers);
// capture_shots.cpp
bool captureRegionOverlay(const QDir& out, const std::function<bool(QWidget*, const QString&, int)>& capture);
// chat_page_shots.cpp
bool captureChatPage(const QDir& out, const std::function<bool(QWidget*, const QString&, int)>& capture);
bool captureBottomPanels(const QDir& out, const std::function<bool(QWidget*, const QString&, int)>& capture);
bool captureMessageWork(const QDir& out, const std::function<bool(QWidget*, const QString&, int)>& capture);
// picture_dialog_shots.cpp
bool capturePictureDialogs(const QDir& out, const QDir& files,
                           const std::function<bool(QWidget*, const QString&, int)>& capture);
// login_agreement_shots.cpp
bool captureLoginAgreement(const QDir& out, const std::function<bool(QWidget*, const QString&, int)>& capture);
// registration_shots.cpp
bool captureRegistration(const QDir& out, const std::function<bool(QWidget*, const QString&, int)>& capture,
                         app::ManualUiTimers& timers);
// chat_area_shots.cpp
bool captureChatArea(const QDir& out, const std::function<bool(QWidget*, const QString&, int)>& capture);
// input_helper_shots.cpp
bool captureInputHelpers(const QDir& out, const std::function<bool(QWidget*, const QString&, int)>& capture);
// forward_shots.cpp
bool captureForwardViews(const QDir& out, const std::function<bool(QWidget*, const QString&, int)>& capture);
// media_shots.cpp
bool captureMediaBodies(const QDir& out, const std::function<bool(QWidget*, const QString&, int)>& capture);
// chat_settings_shots.cpp
bool captureChatSettings(const QDir& out, const std::function<bool(QWidget*, const QString&, int)>& capture);
// newer_rows_shots.cpp
bool captureNewerRows(const QDir& out, const std::function<bool(QWidget*, const QString&, int)>& capture);
// newer_bodies_shots.cpp
bool captureNewerBodies(const QDir& out, const std::function<bool(QWidget*, const QString&, int)>& capture);
// contact_details_shots.cpp
bool captureContactDetails(const QDir& out, const std::function<bool(QWidget*, const QString&, int)>& capture);
// contacts_shots.cpp
bool captureContacts(const QDir& out, const std::function<bool(QWidget*, const QString&, int)>& capture);
bool captureAddFriends(const QDir& out, const std::function<bool(QWidget*, const QString&, int)>& capture);
// newer_chat_list_shots.cpp
bool captureNewerChatList(const QDir& out, const std::function<bool(QWidget*, const QString&, int)>& capture);
// newer_chat_page_shots.cpp
bool captureNewerChatPage(const QDir& out, const std::function<bool(QWidget*, const QString&, int)>& capture);
// preview_shots.cpp
bool captureMediaPreview(const QDir& out, const std::function<bool(QWidget*, const QString&, int)>& capture);
// group_panel_shots.cpp
bool captureGroupPanel(const QDir& out, const std::function<bool(QWidget*, const QString&, int)>& capture);
// group_managers_shots.cpp
bool captureGroupManagers(const QDir& out, const std::function<bool(QWidget*, const QString&, int)>& capture);
// group_settings_shots.cpp
bool captureGroupSettings(const QDir& out, const std::function<bool(QWidget*, const QString&, int)>& capture);
// settings_shots.cpp
bool captureSettingsFrame(const QDir& out, const std::function<bool(QWidget*, const QString&, int)>& capture);
// wallet_shots.cpp
bool captureWalletFrame(const QDir& out, const std::function<bool(QWidget*, const QString&, int)>& capture);
// wallet_home_shots.cpp
bool captureWalletHomePages(const QDir& out, const std::function<bool(QWidget*, const QString&, int)>& capture);
// trading_shots.cpp
bool captureTradingBuyPage(const QDir& out, const std::function<bool(QWidget*, const QString&, int)>& capture);
// sell_market_shots.cpp
bool captureSellAndMarket(const QDir& out, const std::function<bool(QWidget*, const QString&, int)>& capture);
// top_up_shots.cpp
bool captureTopUpFlow(const QDir& out, const std::function<bool(QWidget*, const QString&, int)>& capture);
// club_card_shots.cpp
bool captureClubCardSelection(const QDir& out, const std::function<bool(QWidget*, const QString&, int)>& capture);
// notification_shots.cpp
bool captureNotificationPages(const QDir& out, const std::function<bool(QWidget*, const QString&, int)>& capture);
// profile_shots.cpp
bool captureProfile(const QDir& out, const std::function<bool(QWidget*, const QString&, int)>& capture);
// voice_room_shots.cpp
bool captureVoiceRoom(const QDir& out, const std::function<bool(QWidget*, const QString&, int)>& capture);
// call_window_shots.cpp
bool captureCallWindow(const QDir& out, const std::function<bool(QWidget*, const QString&, int)>& capture);
bool captureCallPeople(const QDir& out, const std::function<bool(QWidget*, const QString&, int)>& capture);
// settings_panes_shots.cpp
bool captureSettingsPanes(const QDir& out, const std::function<bool(QWidget*, const QString&, int)>& capture);
// down_file_shots.cpp
bool captureDownFile(const QDir& out, const std::function<bool(QWidget*, const QString&, int)>& capture);
// history_panel_shots.cpp
bool captureHistoryPanel(const QDir& out, const std::function<bool(QWidget*, const QString&, int)>& capture);
bool captureHistoryPeriphery(const QDir& out, const std::function<bool(QWidget*, const QString&, int)>& capture);
// bill_shots.cpp
bool captureWalletBills(const QDir& out, const std::function<bool(QWidget*, const QString&, int)>& capture);
bool captureBillChips(const QDir& out, const std::function<bool(QWidget*, const QString&, int)>& capture);
// card_shots.cpp
bool captureWalletCards(const QDir& out, const std::function<bool(QWidget*, const QString&, int)>& capture);
// payment_management_shots.cpp
bool capturePaymentManagement(const QDir& out, const std::function<bool(QWidget*, const QString&, int)>& capture);
// transfer_shots.cpp
bool captureTransfers(const QDir& out, const std::function<bool(QWidget*, const QString&, int)>& capture);
// club_order_shots.cpp
bool captureClubOrders(const QDir& out, const std::function<bool(QWidget*, const QString&, int)>& capture);
bool captureWebWalletDialogs(const QDir& out, const std::function<bool(QWidget*, const QString&, int)>& capture);
// screen_share_shots.cpp
bool captureScreenShare(const QDir& out, const std::function<bool(QWidget*, const QString&, int)>& capture);
// group_lists_shots.cpp
bool captureGroupLists(const QDir& out, const std::function<bool(QWidget*, const QString&, int)>& capture);

namespace {

// Shows the widget, lets it lay out and paint, then saves what it drew.
bool capture(QWidget* widget, const QString& path, int settleMs = 300)
{
    widget->show();
    // Pictures are decoded off the UI thread; give them time to arrive.
    QElapsedTimer settling;
    settling.start();
    while (settling.elapsed() < settleMs) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    const bool saved = widget->grab().save(path);
    std::fprintf(stderr, "%s %s\n", saved ? "wrote" : "could not write", qPrintable(path));
    return saved;
}

QString writePicture(const QDir& folder, const QString& name, QSize size)
{
    QImage picture(size, QImage::Format_RGB32);
    QPainter painter(&picture);
    QLinearGradient gradient(0, 0, size.width(), size.height());
    gradient.setColorAt(0, QColor(0xFF6715FF));
    gradient.setColorAt(1, QColor(0xFFFF5F82));
    painter.fillRect(picture.rect(), gradient);
    painter.setBrush(QColor(255, 255, 255, 160));
    painter.setPen(Qt::NoPen);
    painter.drawEllipse(QPoint(size.width() / 2, size.height() / 2), size.height() / 4, size.height() / 4);
    painter.end();
    const QString path = folder.filePath(name);
    picture.save(path);
    return path;
}

QString writeFile(const QDir& folder, const QString& name, qint64 size)
{
    const QString path = folder.filePath(name);
    QFile file(path);
    if (file.open(QIODevice::WriteOnly)) {
        file.write(QByteArray(static_cast<int>(size), 'x'));
    }
    return path;
}

// A download halfway through, for the receive dialog.
class SampleDownload final : public app::ReceiveFileDownload {
public:
    SampleDownload()
    {
        status = downloading;
        progress = 0.45;
    }
    void startDownFile(const QString&, const QString&, const QString&) override {}
    void openFile(const QString&, const QString&, qint64, const QString&, bool) override {}
};

// A white background behind what the widget draws.
void fillWhite(QWidget* widget)
{
    QPalette palette = widget->palette();
    palette.setColor(QPalette::Window, Qt::white);
    widget->setPalette(palette);
    widget->setAutoFillBackground(true);
}

QWidget* settingsRows()
{
    auto* list = new QWidget;
    fillWhite(list);
    list->setFixedWidth(420);
    auto* layout = new QVBoxLayout(list);
    layout->setContentsMargins(12, 12, 12, 12);
    layout->setSpacing(8);

    app::CommonSettingsItemOptions language;
    language.iconLeft = QStringLiteral("language");
    language.isShowLeftIcon = true;
    language.isShowRightArrow = true;
    language.isShowRightTip = true;
    language.rightTipValue = QStringLiteral("English");
    layout->addWidget(new app::CommonSettingsItem(QStringLiteral("Language"), language));

    app::CommonSettingsItemOptions sound;
    sound.isShowRightSwitchButton = true;
    sound.switchOn = true;
    layout->addWidget(new app::CommonSettingsItem(QStringLiteral("Message sound"), sound));

    app::CommonSettingsItemOptions lines;
    lines.isShowRightArrow = true;
    lines.isShowRightTip = true;
    lines.rightTipValue = QStringLiteral("Line 2");
    layout->addWidget(new app::CommonSettingsItem(QStringLiteral("Switch line"), lines));

    app::CommonSettingsItemOptions check;
    check.isShowRightCheckBox = true;
    layout->addWidget(new app::CommonSettingsItem(QStringLiteral("Show message preview"), check));

    app::PCSettingsItemOptions lock;
    lock.isShowSwitch = true;
    lock.switchValue = true;
    layout->addWidget(new app::PCSettingsItem(QStringLiteral("App lock"), lock));
    layout->addWidget(new app::PCSettingsItem(QStringLiteral("About"), {}));
    list->adjustSize();
    return list;
}

} // namespace

int main(int argc, char** argv)
{
    // The views open the per-user stores: keep them in a scratch profile, never the user's own.
    QTemporaryDir profile;
    for (const char* variable : {"XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "XDG_STATE_HOME"}) {
        qputenv(variable, QDir(profile.path()).filePath(QString::fromLatin1(variable)).toLocal8Bit());
    }
    QApplication application(argc, argv);
    if (argc < 2) {
        std::fprintf(stderr, "usage: murvel_gallery <output folder> [<scene>] | --grab-screen <png file>\n");
        return 2;
    }
    // The whole screen of the display (a shot of the running client under Xvfb).
    if (argc == 3 && QByteArray(argv[1]) == "--grab-screen") {
        QScreen* screen = QGuiApplication::primaryScreen();
        return screen && screen->grabWindow(0).save(QString::fromLocal8Bit(argv[2])) ? 0 : 1;
    }
    const QDir out(QString::fromLocal8Bit(argv[1]));
    QDir().mkpath(out.path());
    app::TranslationService::installBuiltInTables();
    framework::Translations::instance().setLocale(QStringLiteral("en"), QStringLiteral("US"));

    // Icons come from the assets beside app.so, as in the program.
    engine::Project project;
    project.assetsPath = QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("../bin/data/assets"));
    engine::Engine withAssets(project, nullptr);

    QTemporaryDir scratch;
    const QDir files(scratch.path());
    // Animations run on the app's UI timers; the gallery moves them to their end by hand.
    app::ManualUiTimers timers;
    app::ScopedUiTimers useTimers(&timers);
    bool ok = true;
    // The scenes that can be taken alone, by their name after the output folder.
    using Scene = bool (*)(const QDir&, const std::function<bool(QWidget*, const QString&, int)>&);
    const std::pair<const char*, Scene> alone[] = {
        {"media", captureMediaBodies},
        {"chat_page", captureChatPage},
        {"chat_settings", captureChatSettings},
        {"chat_area", captureChatArea},
        {"newer_rows", captureNewerRows},
        {"newer_bodies", captureNewerBodies},
        {"contacts", captureContacts},
        {"add_friends", captureAddFriends},
        {"bottom_panels", captureBottomPanels},
        {"newer_chat_list", captureNewerChatList},
        {"newer_chat_page", captureNewerChatPage},
        {"group_panel", captureGroupPanel},
        {"group_managers", captureGroupManagers},
        {"login_agreement", captureLoginAgreement},
        {"media_preview", captureMediaPreview},
        {"settings", captureSettingsFrame},
        {"wallet", captureWalletFrame},
        {"notifications", captureNotificationPages},
        {"profile", captureProfile},
        {"voice_room", captureVoiceRoom},
        {"contact_details", captureContactDetails},
        {"settings_panes", captureSettingsPanes},
        {"down_file", captureDownFile},
        {"call_window", captureCallWindow},
        {"history_panel", captureHistoryPanel},
        {"history_periphery", captureHistoryPeriphery},
        {"wallet_bills", captureWalletBills},
        {"group_settings", captureGroupSettings},
        {"trading", captureTradingBuyPage},
        {"screen_share", captureScreenShare},
        {"call_people", captureCallPeople},
        {"group_lists", captureGroupLists},
        {"wallet_cards", captureWalletCards},
        {"top_up", captureTopUpFlow},
        {"transfers", captureTransfers},
        {"wallet_home", captureWalletHomePages},
        {"club_orders", captureClubOrders},
        {"web_wallet", captureWebWalletDialogs},
        {"payment_management", capturePaymentManagement},
        {"bill_chips", captureBillChips},
        {"club_cards", captureClubCardSelection},
        {"sell_market", captureSellAndMarket},
    };
    for (const auto& [name, scene] : alone) {
        if (argc == 3 && QByteArray(argv[2]) == name) {
            return scene(out, [](QWidget* widget, const QString& path, int settleMs) {
                       return capture(widget, path, settleMs);
                   })
                       ? 0
                       : 1;
        }
    }
    // First, before any view below leaves a request of its own in flight.
    ok &= captureLockViews(out, [](QWidget* widget, const QString& path, int settleMs) {
        return capture(widget, path, settleMs);
    }, timers);
    ok &= captureRegistration(out, [](QWidget* widget, const QString& path, int settleMs) {
        return capture(widget, path, settleMs);
    }, timers);
    ok &= captureAccountUpkeepViews(out, [](QWidget* widget, const QString& path, int settleMs) {
        return capture(widget, path, settleMs);
    }, timers);
    ok &= captureLoginAgreement(out, [](QWidget* widget, const QString& path, int settleMs) {
        return capture(widget, path, settleMs);
    });

    {
        app::PCCropPhotoDialog crop(writePicture(files, QStringLiteral("holiday.jpg"), {4000, 3000}),
                                    [](const QString&) {});
        crop.resize(crop.sizeHint().expandedTo(QSize(640, 560)));
        ok &= capture(&crop, out.filePath(QStringLiteral("crop_dialog.png")), 3000);
    }
    {
        framework::RxList<QString> picked;
        picked.assign({writePicture(files, QStringLiteral("whiteboard.png"), {800, 600}),
                       writeFile(files, QStringLiteral("minutes.pdf"), 184'320),
                       writeFile(files, QStringLiteral("budget-2027.xlsx"), 52'224)});
        app::SendFileDialogParams params;
        params.conversation = {QStringLiteral("Design team"), {}, true, QStringLiteral("Notes from today")};
        params.files = &picked;
        params.onRegisterRefresh = [](std::function<void()>) {};
        app::SendFileDialog dialog(std::move(params));
        ok &= capture(&dialog, out.filePath(QStringLiteral("send_file_dialog.png")));
    }
    {
        app::ReceiveFileDialogParams params;
        params.fileName = QStringLiteral("quarterly-report-final-version.pdf");
        params.url = QStringLiteral("https://files.example/quarterly.pdf");
        params.size = 3'250'000;
        params.download = [] { return std::make_unique<SampleDownload>(); };
        app::ReceiveFileDialog dialog(std::move(params));
        ok &= capture(&dialog, out.filePath(QStringLiteral("receive_file_dialog.png")));
    }
    // Before the pages below start requests of their own, whose failures arrive while a view settles.
    ok &= capturePictureDialogs(out, files, [](QWidget* widget, const QString& path, int settleMs) {
        return capture(widget, path, settleMs);
    });
    {
        std::unique_ptr<QWidget> rows(settingsRows());
        ok &= capture(rows.get(), out.filePath(QStringLiteral("settings_rows.png")));
    }
    {
        app::SettableConnectionFeed feed(true);
        app::PubnubNetStatusAniView banner(&feed);
        banner.resize(600, 0);
        banner.show();
        feed.setConnected(false);
        timers.advance(600);
        ok &= capture(&banner, out.filePath(QStringLiteral("banner_offline.png")));
    }
    {
        QWidget pad;
        fillWhite(&pad);
        pad.resize(360, 520);
        auto* layout = new QVBoxLayout(&pad);
        auto* controller = new app::PasswordInputController(&pad);
        layout->addWidget(new app::PasswordIndicatorView(controller));
        layout->addWidget(new app::PasswordInputKeyboard(controller, app::PasswordInputKeyboardType::round));
        controller->addInput(QStringLiteral("4"));
        controller->addInput(QStringLiteral("2"));
        ok &= capture(&pad, out.filePath(QStringLiteral("keypad.png")));
    }
    for (const Scene scene : {
             captureKitServices,
             captureAvatarViews,
             captureMessageMenus,
             captureRegionOverlay,
             captureChatPage,
             captureMessageWork,
             captureChatArea,
             captureInputHelpers,
             captureForwardViews,
             captureMediaBodies,
             captureChatSettings,
             captureNewerRows,
             captureNewerBodies,
             captureContactDetails,
             captureContacts,
             captureAddFriends,
             captureBottomPanels,
             captureNewerChatList,
             captureNewerChatPage,
             captureMediaPreview,
             captureGroupPanel,
             captureGroupManagers,
             captureSettingsFrame,
             captureWalletFrame,
             captureNotificationPages,
             captureProfile,
             captureVoiceRoom,
             captureSettingsPanes,
             captureDownFile,
             captureCallWindow,
             captureHistoryPanel,
             captureHistoryPeriphery,
             captureWalletBills,
             captureGroupSettings,
             captureTradingBuyPage,
             captureScreenShare,
             captureCallPeople,
             captureGroupLists,
             captureWalletCards,
             captureTransfers,
             captureTopUpFlow,
             captureWalletHomePages,
             captureClubOrders,
             captureWebWalletDialogs,
             capturePaymentManagement,
             captureBillChips,
             captureClubCardSelection,
             captureSellAndMarket,
         }) {
        const bool sceneOk = scene(out, [](QWidget* widget, const QString& path, int settleMs) {
            return capture(widget, path, settleMs);
        });
        // What a scene let go of with deleteLater goes now, as an event loop would delete it: outside one it
        // would live on, with timers of the scene's clock that a later scene's clock could still fire.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        if (!sceneOk) {
            const char* name = "(one without a name)";
            for (const auto& [aloneName, aloneScene] : alone) {
                if (aloneScene == scene) {
                    name = aloneName;
                }
            }
            std::fprintf(stderr, "scene %s did not finish\n", name);
        }
        ok &= sceneOk;
    }
    {
        // The overlay of a first sign-in while the contacts load.
        QWidget window;
        fillWhite(&window);
        window.resize(600, 420);
        app::OverlayOptions options;
        options.tag = QStringLiteral("init_loading");
        options.clickMaskDismiss = false;
        app::OverlayHost::install(&window)->showOverlay(new app::ContactsLoadingBox(), options);
        ok &= capture(&window, out.filePath(QStringLiteral("init_loading.png")));
    }
    {
        // The page's controllers, with no server behind them: the counts are set by hand.
        framework::Registry& registry = framework::Registry::instance();
        app::RepositoryImpl::registerInstance(registry);
        registry.put<app::MainController>(std::make_unique<app::MainController>());
        framework::find<app::MainController>().newFriendCount.setValue(3);
        app::MessagingLink::instance().unreadTotal.setValue(12);
        app::ZavezozorMainPage page;
        page.resize(390, 844);
        ok &= capture(&page, out.filePath(QStringLiteral("newer_main.png")));
        registry.clear();
    }
    {
        // The dialogs of the login page and the kit, each over a window of its own.
        const auto overWindow = [&](const QString& name, const std::function<void()>& open, QSize size) {
            QWidget window;
            fillWhite(&window);
            window.resize(size);
            app::OverlayHost::install(&window);
            window.show();
            open();
            timers.advance(1000);
            ok &= capture(&window, out.filePath(name));
        };
        const auto text = [](const char* key) { return framework::translate(QString::fromLatin1(key)); };
        overWindow(QStringLiteral("clear_history_dialog.png"), [&] {
            app::DeleteMessageDialog::clearHistoryMessage(app::MessageManagementService::instance(), nullptr);
        }, {900, 640});
        overWindow(QStringLiteral("language_menu.png"), [&] {
            QList<app::LanguageList> entries;
            const char* const codes[][2] = {{"en", "en_US"}, {"zh", "zh_TW"}, {"ru", "ru_RU"}, {"vi", "vi_VN"}};
            for (const auto& code : codes) {
                app::LanguageList entry;
                entry.languageCode = QString::fromLatin1(code[0]);
                entry.languageKey = QString::fromLatin1(code[1]);
                entries.append(entry);
            }
            app::OverlayOptions options;
            app::OverlayHost::current()->showOverlay(app::languageMenuPanel(entries, 0, {}), options);
        }, {900, 640});
        overWindow(QStringLiteral("alert_dialog.png"), [&] {
            app::PcAlterDialogOptions options;
            options.msg = QStringLiteral("The conversation and its files are removed from this computer.");
            app::showPcAlterDialog(QStringLiteral("Delete this conversation?"), [] {}, [] {}, options);
        }, {900, 640});
        overWindow(QStringLiteral("bottom_sheet.png"), [&] {
            app::IMBottomSheetDialog::normal({{text("avatar_album"), [] {}}, {QStringLiteral("Take a photo"), [] {}}});
        }, {600, 640});
    }
    return ok ? 0 : 1;
}
