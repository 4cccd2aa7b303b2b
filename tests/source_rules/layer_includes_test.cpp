// Folders are layers and includes point down only: the base layers, then app/core, app/service,
// app/ui_kit, the messaging core, the subsystem folders, and app/shell on top. Among the subsystems, the
// table of DEVELOPING.md's Layers section says which siblings each may include: those it is built on with any
// header, the others only through the headers they expose for it (each room's README.md lists them under
// "Exposed to others"). This test reads that table, fails on a circle in it or among the real includes, and
// names each include of a tracked source file that breaks the rules.
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <set>

namespace {

const QStringList kBase{QStringLiteral("engine"), QStringLiteral("platform"), QStringLiteral("framework"),
                        QStringLiteral("realtime"), QStringLiteral("rtc")};

// The layers of the app below the subsystems, from the bottom.
const QStringList kAppBelowSubsystems{QStringLiteral("app/core"), QStringLiteral("app/service"),
                                      QStringLiteral("app/ui_kit"), QStringLiteral("app/messaging")};

// Headers that a subsystem exposes to the siblings whose row of the subsystem table names it under "may
// include"; a sibling it is built on includes any of its headers.
const std::set<QString> kExposedHeaders{
    // The voice rooms started from a conversation: the input bar's call button.
    QStringLiteral("app/calls/chat_action_controller.h"),
    // The desktop group-member picker that the input bar's call button opens before a group call.
    QStringLiteral("app/calls/window/pc_select_member_page.h"),
    // The browser pages, loaded on first use: the agreement documents of the login page, a message's links.
    QStringLiteral("app/web/web_library.h"),
    // The web-view window: the newer own page opens the club service page in it, the web wallet its pages.
    QStringLiteral("app/web/web_view_util.h"),
    // The web service's customer-service list page: the top-up amount page opens it when the balance does
    // not suffice, the own page for the club service.
    QStringLiteral("app/web/service_list_page.h"),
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
    // The friend picker's page, into which the chat screen installs its forward confirmation.
    QStringLiteral("app/contacts/friends_list_view.h"),
    // The friend picker's outcome, which the newer member list waits on after adding or removing members.
    QStringLiteral("app/contacts/friends_list_controller.h"),
    // The candidates of the desktop member picker, grouped by letter as the desktop contacts page does.
    QStringLiteral("app/contacts/contacts_grouping.h"),
    QStringLiteral("app/contacts/pc_contacts_grouping_view.h"),
    // The new-friends page's binding, to which the group list adds its controllers, and the contacts' search
    // glyph, which the group list's search head wears.
    QStringLiteral("app/contacts/new_friends_list_controller.h"),
    QStringLiteral("app/contacts/contact_glyph.h"),
    // The open conversation and its show-events: the group member card opens a chat and shares a card, and
    // the settings home forwards the own QR card's picture through a new one.
    QStringLiteral("app/conversation/chat_new_controller.h"),
    QStringLiteral("app/conversation/chat_show_events.h"),
    // Where a conversation's channel is registered for push notifications: the newer group settings' mute.
    QStringLiteral("app/conversation/friend_chat_info_controllers.h"),
    // The chat's outside actions and the desktop chat area's controller: the transfer card's collection
    // installs itself as the card's tap and moves the area's pane to it.
    QStringLiteral("app/conversation/chat_message_actions.h"),
    QStringLiteral("app/conversation/chat_side_controllers.h"),
    // The group member card's controller (blacklist, friend request, chat, card sharing): the user card.
    QStringLiteral("app/groups/group_pc_manager_controller.h"),
    // The group panel's records of the grid's taps, and the member picker's and administrators' controllers
    // as far as the panel reaches them: the chat screens host the panel and open its dialogs.
    QStringLiteral("app/groups/group_chat_manager_pc_dialog_event.h"),
    QStringLiteral("app/groups/group_members_controller.h"),
    // The desktop member picker's dialog: the group panel and the conversation list's create-group button
    // open it.
    QStringLiteral("app/groups/group_members_view.h"),
    // The desktop administrators dialog and its controller: the group panel registers the one and opens the
    // other.
    QStringLiteral("app/groups/pc_group_chat_managers_controller.h"),
    QStringLiteral("app/groups/pc_group_chat_managers_view.h"),
    // The group list page's controller, whose groups the service-number page offers.
    QStringLiteral("app/groups/contact_group_chat_list_controller.h"),
    // The settings home: the wallet's pages read and set its payment-password pane, settings pane and
    // verification record.
    QStringLiteral("app/settings/settings_controllers.h"),
    // The change-password form, whose desktop pane the settings frame shows.
    QStringLiteral("app/account/change_pwd_controller.h"),
    // The download of a received file: the chat's receive-file dialog downloads through the download
    // page's controller.
    QStringLiteral("app/history/logic/receive_file_download.h"),
    // The desktop history panel, which the friend pane and the group panel open in their large dialog.
    QStringLiteral("app/history/desktop/pc_search_history_view.h"),
    // The shared balance and its coin type (the top-up amount page asks its fees and range for that type),
    // and the transfer result, which the collection fills after a confirmed order.
    QStringLiteral("app/wallet/wallet_controller.h"),
    QStringLiteral("app/wallet/transfer_success.h"),
    // The desktop wallet's title bar: the collection pane and the top-up handle-success page, also panes of
    // the chat area, wear it as the transfer panes do.
    QStringLiteral("app/wallet/wallet_form_controls.h"),
    // The payment-password sheet and the ticket of its check, which the collection shares with the transfer.
    QStringLiteral("app/wallet/wallet_pin_sheet.h"),
    // The customer-service contact (the agent dialog and the chat with the chosen agent), which the order
    // pages of the club top-ups offer as the wallet's trading pages do.
    QStringLiteral("app/wallet/customer_service_contact.h"),
    // The payment channel's round icon (PaymentMethodItem): the club side's card selection shows its channel
    // row with it, as the trading pages do.
    QStringLiteral("app/wallet/trading_widgets.h"),
    // The bank picker of the wallet's add-card forms, with which the club side's add-account page offers banks.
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

// Which siblings each subsystem may include, as the table gives them.
struct SubsystemTable {
    // Included with any of their headers.
    std::map<QString, QStringList> builtOn;
    // Included only through their exposed headers.
    std::map<QString, QStringList> mayInclude;

    [[nodiscard]] bool hasRow(const QString& layer) const { return builtOn.contains(layer); }
    // Every sibling a subsystem may include, either way.
    [[nodiscard]] std::map<QString, QStringList> edges() const {
        std::map<QString, QStringList> all;
        for (const auto& [layer, lower] : builtOn) {
            all[layer] = lower + mayInclude.at(layer);
        }
        return all;
    }
};

// The table, or what keeps it from being read.
struct TableRead {
    SubsystemTable table;
    QString error;
};

// Reads the subsystem table of the Layers section ("## Layers") of DEVELOPING.md's text: the header row
// "| subsystem | built on ... | may include ... |", its rule row, then one row per subsystem ("app/<name>")
// with siblings by their folder names, separated by commas, "-" for none. Each sibling named has a row.
TableRead readSubsystemTable(const QString& markdown) {
    TableRead read;
    const qsizetype section = markdown.indexOf(QLatin1String("\n## Layers\n"));
    if (section < 0) {
        read.error = QStringLiteral("DEVELOPING.md has no \"## Layers\" section");
        return read;
    }
    const qsizetype next = markdown.indexOf(QLatin1String("\n## "), section + 1);
    const QStringList lines = markdown.mid(section, next < 0 ? -1 : next - section).split(QLatin1Char('\n'));
    const qsizetype header = lines.indexOf(QRegularExpression(QStringLiteral(R"(^\|\s*subsystem\s*\|.*)")));
    if (header < 0 || header + 1 >= lines.size() || !lines[header + 1].startsWith(QLatin1String("|---"))) {
        read.error =
            QStringLiteral("the Layers section of DEVELOPING.md has no table whose header row begins "
                           "\"| subsystem |\", followed by its \"|---\" row");
        return read;
    }
    static const QRegularExpression name(QStringLiteral("^[a-z_]+$"));
    std::map<QString, QString> rowText;
    for (qsizetype at = header + 2; at < lines.size() && lines[at].startsWith(QLatin1Char('|')); ++at) {
        const QString row = lines[at].trimmed();
        QStringList cells = row.split(QLatin1Char('|'));
        // The text before the first bar and after the last one.
        if (cells.size() != 5 || !cells.first().isEmpty() || !cells.last().trimmed().isEmpty()) {
            read.error =
                QStringLiteral("the subsystem table's row \"%1\" does not have three cells").arg(row);
            return read;
        }
        const QString layer = cells[1].trimmed();
        if (!layer.startsWith(QLatin1String("app/")) || !name.match(layer.mid(4)).hasMatch()) {
            read.error =
                QStringLiteral("the subsystem table's row \"%1\" does not begin with a folder app/<name>")
                    .arg(row);
            return read;
        }
        if (read.table.hasRow(layer)) {
            read.error = QStringLiteral("the subsystem table has two rows of %1").arg(layer);
            return read;
        }
        QStringList sides[2];
        for (int side = 0; side < 2; ++side) {
            const QString cell = cells[2 + side].trimmed();
            if (cell == QLatin1String("-") || cell.isEmpty()) {
                continue;
            }
            for (const QString& part : cell.split(QLatin1Char(','))) {
                const QString sibling = part.trimmed();
                if (!name.match(sibling).hasMatch()) {
                    read.error =
                        QStringLiteral("the subsystem table's row \"%1\" names \"%2\", which is no folder "
                                       "name")
                            .arg(row, sibling);
                    return read;
                }
                if (QStringLiteral("app/") + sibling == layer) {
                    read.error = QStringLiteral("the subsystem table's row \"%1\" names the subsystem itself")
                                     .arg(row);
                    return read;
                }
                sides[side].append(QStringLiteral("app/") + sibling);
            }
        }
        read.table.builtOn[layer] = sides[0];
        read.table.mayInclude[layer] = sides[1];
        rowText[layer] = row;
    }
    if (read.table.builtOn.empty()) {
        read.error = QStringLiteral("the subsystem table of DEVELOPING.md has no rows");
        return read;
    }
    for (const auto& [layer, siblings] : read.table.edges()) {
        for (const QString& sibling : siblings) {
            if (!read.table.hasRow(sibling)) {
                read.error =
                    QStringLiteral("the subsystem table's row \"%1\" names %2, which has no row of its own")
                        .arg(rowText[layer], sibling);
                return read;
            }
        }
    }
    return read;
}

// The circles of a graph, each written "a -> b -> a" from the first of its members that the search met;
// empty when it has none.
QStringList circlesIn(const std::map<QString, QStringList>& edges) {
    enum class Mark { open, done };
    std::map<QString, Mark> marks;
    QStringList path;
    QStringList circles;
    std::function<void(const QString&)> visit = [&](const QString& node) {
        marks[node] = Mark::open;
        path.append(node);
        const auto out = edges.find(node);
        for (const QString& next : out == edges.end() ? QStringList() : out->second) {
            const auto mark = marks.find(next);
            if (mark == marks.end()) {
                visit(next);
            } else if (mark->second == Mark::open) {
                circles.append(
                    (path.mid(path.indexOf(next)) + QStringList{next}).join(QLatin1String(" -> ")));
            }
        }
        path.removeLast();
        marks[node] = Mark::done;
    };
    for (const auto& [node, out] : edges) {
        if (!marks.contains(node)) {
            visit(node);
        }
    }
    return circles;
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
    return {kBase + kAppBelowSubsystems, QString()};
}

// "path:line: includes "x" (rule)" for each include of one file that breaks the rules, the siblings' by the
// table and the exposed headers.
QStringList violations(const QString& path, const QString& text, const SubsystemTable& table,
                       const std::set<QString>& exposed) {
    const QString layer = layerOf(path);
    if (layer.isEmpty() || layer == QLatin1String("app/shell")) {
        return {};
    }
    static const QRegularExpression include(QStringLiteral(R"re(^[ \t]*#[ \t]*include[ \t]+"([^"]+)")re"),
                                            QRegularExpression::MultilineOption);
    const Rule rule = ruleFor(layer);
    const bool subsystem = isSubsystem(layer);
    const auto builtOn = table.builtOn.find(layer);
    const auto mayInclude = table.mayInclude.find(layer);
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
        QString why = rule.text;
        if (subsystem && isSubsystem(targetLayer)) {
            if (builtOn != table.builtOn.end() && builtOn->second.contains(targetLayer)) {
                continue;
            }
            const bool listed =
                mayInclude != table.mayInclude.end() && mayInclude->second.contains(targetLayer);
            if (listed && exposed.contains(target)) {
                continue;
            }
            why = listed ? QStringLiteral("%1 includes %2 only through the headers it exposes")
                               .arg(layer, targetLayer)
                         : QStringLiteral(
                               "%1 may not include %2: its row of the subsystem table in DEVELOPING.md "
                               "does not name it")
                               .arg(layer, targetLayer);
        } else if (subsystem) {
            why = QStringLiteral("a subsystem includes the base layers, app/core, app/service, app/ui_kit, "
                                 "app/messaging and the siblings its row of the subsystem table names");
        }
        const int line = static_cast<int>(text.left(match.capturedStart()).count(QLatin1Char('\n'))) + 1;
        found.append(QStringLiteral("%1:%2: includes \"%3\" (%4)").arg(path).arg(line).arg(target, why));
    }
    return found;
}

// The subsystems each subsystem's files include, from their include lines.
void addSiblingIncludes(const QString& path, const QString& text, std::map<QString, QStringList>& graph) {
    const QString layer = layerOf(path);
    if (!isSubsystem(layer)) {
        return;
    }
    static const QRegularExpression include(
        QStringLiteral(R"re(^[ \t]*#[ \t]*include[ \t]+"(app/[a-z_]+)/)re"),
        QRegularExpression::MultilineOption);
    for (auto it = include.globalMatch(text); it.hasNext();) {
        const QString target = it.next().captured(1);
        QStringList& out = graph[layer];
        if (target != layer && isSubsystem(target) && !out.contains(target)) {
            out.append(target);
        }
    }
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

// A table in the shape of DEVELOPING.md's, for the checker's own cases.
const char kFixtureTable[] = R"(# Working on it

## Layers

Some words.

| subsystem | built on (any header) | may include (exposed headers) |
|---|---|---|
| app/web | - | - |
| app/calls | - | - |
| app/conversation | - | web |
| app/contacts | - | conversation |
| app/history | conversation | contacts |
| app/wallet | - | contacts, conversation |
| app/top_up | - | conversation, wallet |
| app/chat_screen | conversation | calls, contacts, history |
| app/message_views | chat_screen, conversation | contacts |

## Building fast
)";

const std::set<QString> kFixtureExposed{QStringLiteral("app/conversation/chat_new_controller.h"),
                                        QStringLiteral("app/contacts/contacts_search_controller.h"),
                                        QStringLiteral("app/calls/chat_action_controller.h"),
                                        QStringLiteral("app/wallet/wallet_controller.h"),
                                        QStringLiteral("app/web/web_library.h")};

SubsystemTable fixtureTable() {
    const TableRead read = readSubsystemTable(QString::fromUtf8(kFixtureTable));
    EXPECT_TRUE(read.error.isEmpty()) << read.error.toStdString();
    return read.table;
}

TEST(LayerIncludes, AnIncludeThatRunsUpOrSidewaysIsNamedWithItsLineAndRule)
{
    struct Case {
        const char* path;
        const char* text;
        int violations;
    };
    const Case cases[] = {
        {"app/service/http/x.cpp", "#include \"app/service/http/x.h\"\n\n#include \"app/ui_kit/toasts.h\"\n",
         1},
        {"app/service/x.cpp", "#include \"app/shell/main_controller.h\"\n#include \"app/core/config.h\"\n",
         1},
        {"app/core/x.h", "#include \"app/service/user_data.h\"\n", 1},
        {"app/core/x.h", "#include \"framework/rx.h\"\n#include <QString>\n#include <nlohmann/json.hpp>\n",
         0},
        {"app/ui_kit/x.cpp", "#include \"app/messaging/pub_service.h\"\n", 1},
        {"app/contacts/x.cpp", "#include \"app/shell/main_controller.h\"\n", 1},
        {"app/messaging/x.cpp", "#include \"app/contacts/contact_records.h\"\n", 1},
        {"app/messaging/x.cpp", "#include \"app/calls/call_room.h\"\n#include \"app/ui_kit/toasts.h\"\n", 1},
        {"app/messaging/x.h", "#include \"app/conversation/chat_new_controller.h\"\n", 1},
        {"app/contacts/x.cpp",
         "#include \"app/messaging/pub_service.h\"\n#include \"app/messaging/call_models.h\"\n", 0},
        // A sibling the row does not name, even through a header it exposes to others.
        {"app/contacts/x.cpp", "#include \"app/calls/call_room.h\"\n", 1},
        {"app/contacts/x.cpp", "#include \"app/calls/chat_action_controller.h\"\n", 1},
        {"app/conversation/x.cpp", "#include \"app/contacts/contacts_search_controller.h\"\n", 1},
        {"app/wallet/x.cpp", "#include \"app/top_up/collection_details_controller.h\"\n", 1},
        // A sibling the row names: only through its exposed headers.
        {"app/contacts/x.cpp", "#include \"app/conversation/chat_new_controller.h\"\n", 0},
        {"app/contacts/x.cpp", "#include \"app/conversation/chat_input_controller.h\"\n", 1},
        {"app/top_up/x.cpp",
         "#include \"app/wallet/wallet_controller.h\"\n#include \"app/web/web_library.h\"\n", 1},
        {"app/chat_screen/x.cpp", "#include \"app/calls/chat_action_controller.h\"\n", 0},
        // A sibling it is built on: any header.
        {"app/chat_screen/x.cpp", "#include \"app/conversation/chat_new_controller.h\"\n", 0},
        {"app/conversation/x.cpp", "#include \"app/chat_screen/chat_new_view.h\"\n", 1},
        {"app/history/x.cpp", "#include \"app/conversation/chat_message_actions.h\"\n", 0},
        {"app/chat_screen/x.cpp", "#include \"app/history/preview/preview_entry.h\"\n", 1},
        {"app/conversation/x.cpp", "#include \"app/history/preview/preview_entry.h\"\n", 1},
        {"app/message_views/x.cpp",
         "#include \"app/chat_screen/chat_bars.h\"\n#include \"app/conversation/a.h\"\n", 0},
        {"app/chat_screen/x.cpp", "#include \"app/message_views/money_bodies.h\"\n", 1},
        {"app/contacts/x.cpp", "#include \"app/chat_screen/chat_bars.h\"\n", 1},
        // A subsystem without a row of its own includes no sibling.
        {"app/groups/x.cpp",
         "#include \"app/conversation/chat_new_controller.h\"\n#include \"app/core/a.h\"\n", 1},
        {"app/shell/x.cpp", "#include \"app/messaging/pub_service.h\"\n#include \"app/contacts/a.h\"\n", 0},
        {"framework/x.cpp", "#include \"realtime/types.h\"\n", 1},
        {"realtime/x.cpp", "#include \"framework/task.h\"\n", 0},
        {"engine/x.cpp", "#include \"app/core/config.h\"\n", 1},
        {"runner/main.cpp", "#include \"app/shell/startup.h\"\n#include \"engine/engine.h\"\n", 1},
        {"tests/http/x.cpp", "#include \"app/shell/startup.h\"\n", 0},
    };
    const SubsystemTable table = fixtureTable();
    for (const Case& c : cases) {
        const QStringList found =
            violations(QString::fromLatin1(c.path), QString::fromUtf8(c.text), table, kFixtureExposed);
        EXPECT_EQ(found.size(), c.violations)
            << c.path << ": " << c.text << found.join(QLatin1Char('\n')).toStdString();
    }
    const QStringList one = violations(
        QStringLiteral("app/service/http/x.cpp"),
        QStringLiteral("#include \"a.h\"\n\n#include \"app/ui_kit/toasts.h\"\n"), table, kFixtureExposed);
    ASSERT_EQ(one.size(), 1);
    EXPECT_TRUE(one[0].startsWith(QStringLiteral("app/service/http/x.cpp:3: includes \"app/ui_kit/toasts.h\"")))
        << one[0].toStdString();
    // The messaging core is below every subsystem: reaching up into the conversation logic is named.
    const QStringList up = violations(QStringLiteral("app/messaging/received_changes.cpp"),
                                      QStringLiteral("#include \"app/messaging/received_changes.h\"\n"
                                                     "#include \"app/conversation/chat_new_controller.h\"\n"),
                                      table, kFixtureExposed);
    ASSERT_EQ(up.size(), 1);
    EXPECT_TRUE(up[0].startsWith(QStringLiteral(
        "app/messaging/received_changes.cpp:2: includes \"app/conversation/chat_new_controller.h\"")))
        << up[0].toStdString();
}

// An include of a sibling outside the table is named with its file, line and include, and says that the
// table does not allow it; one of a sibling it names but through a header not exposed says so instead.
TEST(LayerIncludes, ASiblingIncludeOutsideTheTableIsNamedWithFileAndInclude) {
    const SubsystemTable table = fixtureTable();
    const QStringList outside =
        violations(QStringLiteral("app/wallet/pc_wallet_controller.cpp"),
                   QStringLiteral("#include \"app/wallet/pc_wallet_controller.h\"\n\n"
                                  "#include \"app/top_up/collection_details_controller.h\"\n"),
                   table, kFixtureExposed);
    ASSERT_EQ(outside.size(), 1);
    EXPECT_EQ(
        outside[0],
        QStringLiteral("app/wallet/pc_wallet_controller.cpp:3: includes "
                       "\"app/top_up/collection_details_controller.h\" (app/wallet may not include "
                       "app/top_up: its row of the subsystem table in DEVELOPING.md does not name it)"));
    const QStringList hidden =
        violations(QStringLiteral("app/top_up/x.cpp"),
                   QStringLiteral("#include \"app/wallet/bank_cards.h\"\n"), table, kFixtureExposed);
    ASSERT_EQ(hidden.size(), 1);
    EXPECT_EQ(hidden[0],
              QStringLiteral("app/top_up/x.cpp:1: includes \"app/wallet/bank_cards.h\" (app/top_up "
                             "includes app/wallet only through the headers it exposes)"));
}

TEST(LayerIncludes, ACircleIsNamedWithItsMembers) {
    struct Case {
        std::map<QString, QStringList> edges;
        QStringList circles;
    };
    const QString a = QStringLiteral("app/a");
    const QString b = QStringLiteral("app/b");
    const QString c = QStringLiteral("app/c");
    const Case cases[] = {
        {{{a, {b}}, {b, {c}}, {c, {}}}, {}},
        {{{a, {b, c}}, {b, {c}}, {c, {}}}, {}},
        {{{a, {b}}, {b, {a}}}, {QStringLiteral("app/a -> app/b -> app/a")}},
        {{{a, {b}}, {b, {c}}, {c, {a}}}, {QStringLiteral("app/a -> app/b -> app/c -> app/a")}},
        {{{a, {b}}, {b, {c}}, {c, {b}}}, {QStringLiteral("app/b -> app/c -> app/b")}},
    };
    for (const Case& each : cases) {
        EXPECT_EQ(circlesIn(each.edges).join(QLatin1String("; ")).toStdString(),
                  each.circles.join(QLatin1String("; ")).toStdString());
    }
    // A table whose rows make a circle reads, and the circle check names it.
    const TableRead read =
        readSubsystemTable(QStringLiteral("x\n## Layers\n\n"
                                          "| subsystem | built on | may include |\n|---|---|---|\n"
                                          "| app/wallet | - | top_up |\n"
                                          "| app/top_up | - | wallet |\n\n## Next\n"));
    ASSERT_TRUE(read.error.isEmpty()) << read.error.toStdString();
    EXPECT_EQ(circlesIn(read.table.edges()).join(QLatin1String("; ")).toStdString(),
              "app/top_up -> app/wallet -> app/top_up");
}

// A table that cannot be read says why, so the check never runs on half a table.
TEST(LayerIncludes, ATableThatCannotBeReadSaysWhy) {
    struct Case {
        const char* markdown;
        const char* error;
    };
    const char* const header = "| subsystem | built on | may include |\n|---|---|---|\n";
    const Case cases[] = {
        {"# Doc\n## Building\n", "no \"## Layers\" section"},
        {"\n## Layers\nwords\n## Building\n", "no table whose header row"},
        {"\n## Layers\n| subsystem | built on | may include |\nwords\n", "no table whose header row"},
        {"\n## Layers\n| subsystem | built on | may include |\n|---|---|---|\n\n", "has no rows"},
        {"\n## Layers\n%1| app/web | - |\n", "does not have three cells"},
        {"\n## Layers\n%1| web | - | - |\n", "does not begin with a folder app/<name>"},
        {"\n## Layers\n%1| app/web | - | - |\n| app/web | - | - |\n", "two rows of app/web"},
        {"\n## Layers\n%1| app/top_up | - | app/wallet |\n", "names \"app/wallet\", which is no folder name"},
        {"\n## Layers\n%1| app/top_up | - | top_up |\n", "names the subsystem itself"},
        {"\n## Layers\n%1| app/top_up | - | wallet |\n", "names app/wallet, which has no row of its own"},
    };
    for (const Case& c : cases) {
        const QString markdown =
            QString::fromUtf8(c.markdown).replace(QLatin1String("%1"), QString::fromUtf8(header));
        const TableRead read = readSubsystemTable(markdown);
        EXPECT_TRUE(read.error.contains(QString::fromUtf8(c.error)))
            << c.markdown << " gave: " << read.error.toStdString();
    }
}

// DEVELOPING.md's table, which the rules below read; the test fails when it cannot be read.
TableRead developingTable(const QDir& root) {
    QFile file(root.filePath(QStringLiteral("DEVELOPING.md")));
    if (!file.open(QIODevice::ReadOnly)) {
        return {{}, QStringLiteral("DEVELOPING.md cannot be read at %1").arg(file.fileName())};
    }
    return readSubsystemTable(QString::fromUtf8(file.readAll()));
}

// The table has a row for every subsystem folder and no other, no circle, and each exposed header is a
// header of a sibling that some row may include.
TEST(LayerIncludes, TheSubsystemTableCoversEveryFolderWithoutACircle) {
    const QDir root(qEnvironmentVariable("MURVEL_TEST_SOURCE_DIR"));
    const TableRead read = developingTable(root);
    ASSERT_TRUE(read.error.isEmpty()) << read.error.toStdString();
    std::set<QString> folders;
    for (const QString& folder :
         QDir(root.filePath(QStringLiteral("app"))).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        if (isSubsystem(QStringLiteral("app/") + folder)) {
            folders.insert(QStringLiteral("app/") + folder);
        }
    }
    QStringList rows;
    for (const auto& [layer, siblings] : read.table.builtOn) {
        rows.append(layer);
    }
    EXPECT_EQ(rows.join(QLatin1String(", ")).toStdString(),
              QStringList(folders.begin(), folders.end()).join(QLatin1String(", ")).toStdString())
        << "every subsystem folder has one row of the table in DEVELOPING.md";
    const QStringList circles = circlesIn(read.table.edges());
    EXPECT_TRUE(circles.isEmpty()) << "the subsystem table has a circle: "
                                   << circles.join(QLatin1String("; ")).toStdString();
    std::set<QString> reachable;
    for (const auto& [layer, siblings] : read.table.mayInclude) {
        reachable.insert(siblings.begin(), siblings.end());
    }
    for (const QString& header : kExposedHeaders) {
        EXPECT_TRUE(QFile::exists(root.filePath(header))) << header.toStdString() << " is no file";
        EXPECT_TRUE(reachable.contains(layerOf(header)))
            << header.toStdString() << " is exposed, but no row of the table may include "
            << layerOf(header).toStdString();
    }
}

TEST(LayerIncludes, EveryTrackedSourceFileIncludesDownOnly)
{
    const QDir root(qEnvironmentVariable("MURVEL_TEST_SOURCE_DIR"));
    ASSERT_TRUE(root.exists(QStringLiteral("CMakeLists.txt"))) << root.path().toStdString();
    const TableRead read = developingTable(root);
    ASSERT_TRUE(read.error.isEmpty()) << read.error.toStdString();
    const QStringList files = sourceFiles(root);
    ASSERT_FALSE(files.isEmpty());
    QStringList problems;
    std::map<QString, QStringList> included;
    for (const QString& path : files) {
        QFile file(root.filePath(path));
        if (!file.open(QIODevice::ReadOnly)) {
            continue; // listed by git but deleted in the work tree
        }
        const QString text = QString::fromUtf8(file.readAll());
        problems += violations(path, text, read.table, kExposedHeaders);
        addSiblingIncludes(path, text, included);
    }
    EXPECT_TRUE(problems.isEmpty()) << problems.join(QLatin1Char('\n')).toStdString();
    const QStringList circles = circlesIn(included);
    EXPECT_TRUE(circles.isEmpty()) << "the subsystems include each other in a circle: "
                                   << circles.join(QLatin1String("; ")).toStdString();
}

} // namespace
