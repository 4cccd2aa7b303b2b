// Folders are layers and includes point down only: the base layers, then app/core, app/service,
// app/ui_kit, the messaging core, the subsystem folders, and app/shell on top. A subsystem includes the
// subsystems it is built on, and reaches any other only through the headers that one exposes for it
// (each room's README.md lists them under "Exposed to others"). This test reads every tracked source file
// and names each include that breaks the rule.
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <map>
#include <set>

namespace {

const QStringList kBase{QStringLiteral("engine"), QStringLiteral("platform"), QStringLiteral("framework"),
                        QStringLiteral("realtime"), QStringLiteral("rtc")};

// The layers of the app below the subsystems, from the bottom.
const QStringList kAppBelowSubsystems{QStringLiteral("app/core"), QStringLiteral("app/service"),
                                      QStringLiteral("app/ui_kit"), QStringLiteral("app/messaging")};

// The subsystems that others are built on: the conversation logic under both chat screens and the history
// (whose viewer and lists act on the open conversation), and the desktop chat screen, whose bars, rows and
// panes the newer layout's page and rows reuse.
const std::map<QString, QStringList> kBuiltOn{
    {QStringLiteral("app/history"), {QStringLiteral("app/conversation")}},
    {QStringLiteral("app/chat_screen"), {QStringLiteral("app/conversation")}},
    {QStringLiteral("app/message_views"), {QStringLiteral("app/conversation"), QStringLiteral("app/chat_screen")}},
};

// Headers that a subsystem exposes to the other subsystems.
const std::set<QString> kExposedHeaders{
    // The call's participant records, which the open conversation keeps for its voice-room member list.
    QStringLiteral("app/calls/call_models.h"),
    // The voice rooms started from a conversation: the input bar's call button.
    QStringLiteral("app/calls/chat_action_controller.h"),
    // The browser pages, loaded on first use: the agreement documents of the login page, a message's links.
    QStringLiteral("app/web/web_library.h"),
    // The web-view window: the newer own page opens the club service page in it.
    QStringLiteral("app/web/web_view_util.h"),
    // The follow of a service number and its conversation: the service-number page follows through it.
    QStringLiteral("app/contacts/service_conversation.h"),
    // The contacts page's state, its search and the desktop contacts pane: the forward screens read the
    // search, the conversation list's empty state resets the pane, the message rows read the friends.
    QStringLiteral("app/contacts/contacts_new_controller.h"),
    QStringLiteral("app/contacts/contacts_search_controller.h"),
    QStringLiteral("app/contacts/pc_main_contact_controller.h"),
    // The row of a found message, which every search list draws (the conversation list's, the forward
    // target search's and the global search's).
    QStringLiteral("app/contacts/search_message_row.h"),
    // The open conversation and its show-events: the group member card opens a chat and shares a card, and
    // the settings home forwards the own QR card's picture through a new one.
    QStringLiteral("app/conversation/chat_new_controller.h"),
    QStringLiteral("app/conversation/chat_show_events.h"),
    // The group member card's controller (blacklist, friend request, chat, card sharing): the user card.
    QStringLiteral("app/groups/group_pc_manager_controller.h"),
    // The group panel's records of the grid's taps, and the member picker's and administrators' controllers
    // as far as the panel reaches them: the chat screens host the panel and open its dialogs.
    QStringLiteral("app/groups/group_chat_manager_pc_dialog_event.h"),
    QStringLiteral("app/groups/group_members_controller.h"),
    // The desktop member picker's dialog: the group panel and the conversation list's create-group button
    // open it; it lists the candidates grouped by letter as the desktop contacts page does.
    QStringLiteral("app/groups/group_members_view.h"),
    QStringLiteral("app/contacts/contacts_grouping.h"),
    QStringLiteral("app/contacts/pc_contacts_grouping_view.h"),
    // The desktop administrators dialog and its controller: the group panel registers the one and opens the
    // other.
    QStringLiteral("app/groups/pc_group_chat_managers_controller.h"),
    QStringLiteral("app/groups/pc_group_chat_managers_view.h"),
    // Where a conversation's channel is registered for push notifications: the newer group settings' mute.
    QStringLiteral("app/conversation/friend_chat_info_controllers.h"),
    // The chat's outside actions and the desktop chat area's controller: the transfer card's collection
    // installs itself as the card's tap and moves the area's pane to it.
    QStringLiteral("app/conversation/chat_message_actions.h"),
    QStringLiteral("app/conversation/chat_side_controllers.h"),
    // The wallet's labelled field, used by the login-password check of the app lock.
    QStringLiteral("app/wallet/commen_text_filed.h"),
    // The collection of a transfer: the wallet's routes register its controller and its bill details show
    // its refusals and order states.
    QStringLiteral("app/top_up/collection_details_controller.h"),
    // The shared balance, whose coin type the collection's fee request reads, and the transfer result,
    // which the collection fills after a confirmed order.
    QStringLiteral("app/wallet/wallet_controller.h"),
    QStringLiteral("app/wallet/transfer_success.h"),
    // The wallet's desktop title bar, which the chat area's collection pane shows as the transfer panes do.
    QStringLiteral("app/wallet/wallet_form_controls.h"),
    // The settings controllers: the voice room reads the profile controller's noise-suppression setting.
    QStringLiteral("app/settings/settings_controllers.h"),
    // The language choosers of the settings, which the account pages show in their language dialogs.
    QStringLiteral("app/settings/language_choosers.h"),
    // The change-password form, whose desktop pane the settings frame shows.
    QStringLiteral("app/account/change_pwd_controller.h"),
    // The download of a received file: the chat's receive-file dialog downloads through the download
    // page's controller.
    QStringLiteral("app/history/logic/receive_file_download.h"),
    // The desktop history panel, which the friend pane and the group panel open in their large dialog.
    QStringLiteral("app/history/desktop/pc_search_history_view.h"),
    // The friend picker's page, into which the conversation layer installs its forward confirmation.
    QStringLiteral("app/contacts/friends_list_view.h"),
    // The desktop group-member picker that the input bar's call button opens before a group call.
    QStringLiteral("app/calls/window/pc_select_member_page.h"),
    // The group list page's controller, from which the service-number page drops a service it stops
    // following.
    QStringLiteral("app/groups/contact_group_chat_list_controller.h"),
    // The new-friends page's binding, to which the group list adds its controllers, and the contacts' search
    // glyph, which the group list's search head wears.
    QStringLiteral("app/contacts/new_friends_list_controller.h"),
    QStringLiteral("app/contacts/contact_glyph.h"),
    // The friend picker's outcome, which the newer member list waits on after adding or removing members.
    QStringLiteral("app/contacts/friends_list_controller.h"),
    // The customer-service contact (the agent dialog and the chat with the chosen agent), which the order
    // pages of the club top-ups offer as the wallet's trading pages do.
    QStringLiteral("app/wallet/customer_service_contact.h"),
    // The web service's customer-service list page: the top-up amount page opens it when the balance does
    // not suffice, the own page for the club service.
    QStringLiteral("app/web/service_list_page.h"),
    // The shared balance and its coin type: the top-up amount page asks its fees and range for that type.
    QStringLiteral("app/wallet/wallet_controller.h"),
    // The desktop wallet's title bar: the top-up handle-success page, also a pane of the chat area, wears it.
    QStringLiteral("app/wallet/wallet_form_controls.h"),
    // The payment channel's round icon (PaymentMethodItem): the club side's card selection shows its channel
    // row with it, as the trading pages do.
    QStringLiteral("app/wallet/trading_widgets.h"),
    // The bank picker of the wallet's add-card forms: the club side's add-account page offers its banks with it.
    QStringLiteral("app/wallet/bank_picker.h"),
};

// The layer a path belongs to: a base folder, "app/<folder>", "runner", "plugins", or empty for the
// folders that may include anything (tests, tools, bench).
QString layerOf(const QString& path)
{
    const QStringList parts = path.split(QLatin1Char('/'));
    if (parts.size() < 2) {
        return {};
    }
    if (parts[0] == QLatin1String("app")) {
        return parts.size() > 2 ? QStringLiteral("app/") + parts[1] : QString();
    }
    if (kBase.contains(parts[0]) || parts[0] == QLatin1String("runner") || parts[0] == QLatin1String("plugins")) {
        return parts[0];
    }
    return {};
}

bool isSubsystem(const QString& layer)
{
    return layer.startsWith(QLatin1String("app/")) && !kAppBelowSubsystems.contains(layer) &&
           layer != QLatin1String("app/shell");
}

// The folders a layer may include from, besides itself; the text says the rule in a failure message.
struct Rule {
    QStringList allowed;
    QString text;
};

Rule ruleFor(const QString& layer)
{
    if (kBase.contains(layer)) {
        return {kBase.mid(0, kBase.indexOf(layer)), QStringLiteral("%1 includes only the base layers below it").arg(layer)};
    }
    if (layer == QLatin1String("runner")) {
        return {{QStringLiteral("engine"), QStringLiteral("platform"), QStringLiteral("plugins")},
                QStringLiteral("runner includes engine, platform and plugins; it loads the app code, never includes it")};
    }
    if (layer == QLatin1String("plugins")) {
        return {{QStringLiteral("engine")}, QStringLiteral("plugins include only engine")};
    }
    const qsizetype below = kAppBelowSubsystems.indexOf(layer);
    if (below >= 0) {
        return {kBase + kAppBelowSubsystems.mid(0, below),
                QStringLiteral("%1 includes only the base layers and the app layers below it").arg(layer)};
    }
    if (layer == QLatin1String("app/shell")) {
        return {{}, QString()}; // the top includes everything
    }
    const auto builtOn = kBuiltOn.find(layer);
    const QStringList lower = builtOn == kBuiltOn.end() ? QStringList() : builtOn->second;
    return {kBase + kAppBelowSubsystems + lower,
            QStringLiteral("a subsystem includes the base layers, app/core, app/service, app/ui_kit, app/messaging, "
                           "the subsystems it is built on and only the exposed headers of another subsystem")};
}

// "path:line: include "x" (rule)" for each include of one file that breaks the rule.
QStringList violations(const QString& path, const QString& text)
{
    const QString layer = layerOf(path);
    if (layer.isEmpty() || layer == QLatin1String("app/shell")) {
        return {};
    }
    static const QRegularExpression include(QStringLiteral(R"re(^[ \t]*#[ \t]*include[ \t]+"([^"]+)")re"),
                                            QRegularExpression::MultilineOption);
    const Rule rule = ruleFor(layer);
    QStringList found;
    for (auto it = include.globalMatch(text); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        const QString target = match.captured(1);
        const QString targetLayer = layerOf(target);
        if (!target.contains(QLatin1Char('/')) || targetLayer == layer) {
            continue; // a header of the same folder, or one of a library
        }
        if (targetLayer.isEmpty() && !target.startsWith(QLatin1String("tests/")) &&
            !target.startsWith(QLatin1String("tools/"))) {
            continue; // a library header written with its folder, <...> style or not
        }
        if (rule.allowed.contains(targetLayer)) {
            continue;
        }
        if (isSubsystem(layer) && isSubsystem(targetLayer) && kExposedHeaders.contains(target)) {
            continue;
        }
        const int line = static_cast<int>(text.left(match.capturedStart()).count(QLatin1Char('\n'))) + 1;
        found.append(QStringLiteral("%1:%2: includes \"%3\" (%4)").arg(path).arg(line).arg(target, rule.text));
    }
    return found;
}

// The tracked source files, relative to the root; all source files under it when git cannot say.
QStringList sourceFiles(const QDir& root)
{
    QProcess git;
    git.setWorkingDirectory(root.path());
    git.start(QStringLiteral("git"), {QStringLiteral("ls-files"), QStringLiteral("*.cpp"), QStringLiteral("*.h")});
    if (git.waitForFinished(30000) && git.exitStatus() == QProcess::NormalExit && git.exitCode() == 0) {
        const QStringList files = QString::fromUtf8(git.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        if (!files.isEmpty()) {
            return files;
        }
    }
    QStringList files;
    for (const QString& folder : kBase + QStringList{QStringLiteral("app"), QStringLiteral("runner"), QStringLiteral("plugins")}) {
        QDirIterator it(root.filePath(folder), {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            files.append(root.relativeFilePath(it.next()));
        }
    }
    return files;
}

TEST(LayerIncludes, AnIncludeThatRunsUpOrSidewaysIsNamedWithItsLineAndRule)
{
    struct Case {
        const char* path;
        const char* text;
        int violations;
    };
    const Case cases[] = {
        {"app/service/http/x.cpp", "#include \"app/service/http/x.h\"\n\n#include \"app/ui_kit/toasts.h\"\n", 1},
        {"app/service/x.cpp", "#include \"app/shell/main_controller.h\"\n#include \"app/core/config.h\"\n", 1},
        {"app/core/x.h", "#include \"app/service/user_data.h\"\n", 1},
        {"app/core/x.h", "#include \"framework/rx.h\"\n#include <QString>\n#include <nlohmann/json.hpp>\n", 0},
        {"app/ui_kit/x.cpp", "#include \"app/messaging/pub_service.h\"\n", 1},
        {"app/contacts/x.cpp", "#include \"app/shell/main_controller.h\"\n", 1},
        {"app/messaging/x.cpp", "#include \"app/contacts/contact_records.h\"\n", 1},
        {"app/messaging/x.cpp", "#include \"app/calls/call_room.h\"\n#include \"app/ui_kit/toasts.h\"\n", 1},
        {"app/messaging/x.h", "#include \"app/conversation/chat_new_controller.h\"\n", 1},
        {"app/contacts/x.cpp", "#include \"app/messaging/pub_service.h\"\n#include \"app/calls/call_models.h\"\n", 0},
        {"app/contacts/x.cpp", "#include \"app/calls/call_room.h\"\n", 1},
        {"app/chat_screen/x.cpp", "#include \"app/conversation/chat_new_controller.h\"\n", 0},
        {"app/conversation/x.cpp", "#include \"app/chat_screen/chat_new_view.h\"\n", 1},
        {"app/history/x.cpp", "#include \"app/conversation/chat_message_actions.h\"\n", 0},
        {"app/chat_screen/x.cpp", "#include \"app/history/preview/preview_entry.h\"\n", 1},
        {"app/conversation/x.cpp", "#include \"app/history/preview/preview_entry.h\"\n", 1},
        {"app/message_views/x.cpp", "#include \"app/chat_screen/chat_bars.h\"\n#include \"app/conversation/a.h\"\n", 0},
        {"app/contacts/x.cpp", "#include \"app/chat_screen/chat_bars.h\"\n", 1},
        {"app/shell/x.cpp", "#include \"app/messaging/pub_service.h\"\n#include \"app/contacts/a.h\"\n", 0},
        {"framework/x.cpp", "#include \"realtime/types.h\"\n", 1},
        {"realtime/x.cpp", "#include \"framework/task.h\"\n", 0},
        {"engine/x.cpp", "#include \"app/core/config.h\"\n", 1},
        {"runner/main.cpp", "#include \"app/shell/startup.h\"\n#include \"engine/engine.h\"\n", 1},
        {"tests/http/x.cpp", "#include \"app/shell/startup.h\"\n", 0},
    };
    for (const Case& c : cases) {
        const QStringList found = violations(QString::fromLatin1(c.path), QString::fromUtf8(c.text));
        EXPECT_EQ(found.size(), c.violations) << c.path << ": " << found.join(QLatin1Char('\n')).toStdString();
    }
    const QStringList one = violations(QStringLiteral("app/service/http/x.cpp"),
                                       QStringLiteral("#include \"a.h\"\n\n#include \"app/ui_kit/toasts.h\"\n"));
    ASSERT_EQ(one.size(), 1);
    EXPECT_TRUE(one[0].startsWith(QStringLiteral("app/service/http/x.cpp:3: includes \"app/ui_kit/toasts.h\"")))
        << one[0].toStdString();
    // The messaging core is below every subsystem: reaching up into the conversation logic is named.
    const QStringList up = violations(QStringLiteral("app/messaging/received_changes.cpp"),
                                      QStringLiteral("#include \"app/messaging/received_changes.h\"\n"
                                                     "#include \"app/conversation/chat_new_controller.h\"\n"));
    ASSERT_EQ(up.size(), 1);
    EXPECT_TRUE(up[0].startsWith(QStringLiteral(
        "app/messaging/received_changes.cpp:2: includes \"app/conversation/chat_new_controller.h\"")))
        << up[0].toStdString();
}

TEST(LayerIncludes, EveryTrackedSourceFileIncludesDownOnly)
{
    const QDir root(qEnvironmentVariable("MURVEL_TEST_SOURCE_DIR"));
    ASSERT_TRUE(root.exists(QStringLiteral("CMakeLists.txt"))) << root.path().toStdString();
    const QStringList files = sourceFiles(root);
    ASSERT_FALSE(files.isEmpty());
    QStringList problems;
    for (const QString& path : files) {
        QFile file(root.filePath(path));
        if (!file.open(QIODevice::ReadOnly)) {
            continue; // listed by git but deleted in the work tree
        }
        problems += violations(path, QString::fromUtf8(file.readAll()));
    }
    EXPECT_TRUE(problems.isEmpty()) << problems.join(QLatin1Char('\n')).toStdString();
}

} // namespace
