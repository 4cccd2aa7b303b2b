// Folders are layers and includes point down only: the base layers, then app/core, app/service,
// app/ui_kit, the subsystem folders, and app/shell on top. A subsystem reaches another subsystem only
// through the headers that one exposes for it (DEVELOPING.md lists them). This test reads every tracked
// source file and names each include that breaks the rule.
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
                                      QStringLiteral("app/ui_kit")};

// Headers that a subsystem exposes to the other subsystems.
const std::set<QString> kExposedHeaders{
    // The invitation's ring and the incoming-call banner, held by the conversation list.
    QStringLiteral("app/calls/call_room.h"),
    QStringLiteral("app/calls/call_models.h"),
    // The banner's answer and decline, reached by the conversation list; the voice rooms of a conversation.
    QStringLiteral("app/calls/call_operations.h"),
    QStringLiteral("app/calls/chat_action_controller.h"),
    // The browser pages, loaded on first use: the agreement documents of the login page.
    QStringLiteral("app/web/web_library.h"),
    // The readable text of a mention message with the contacts page's names: the message menu's copy.
    QStringLiteral("app/contacts/contact_mentions.h"),
    // The contacts page's state, its search and the desktop contacts pane: the forward dialog reads the
    // search, the conversation list's empty state resets the pane, the message rows read the friends.
    QStringLiteral("app/contacts/contacts_new_controller.h"),
    QStringLiteral("app/contacts/contacts_search_controller.h"),
    QStringLiteral("app/contacts/pc_main_contact_controller.h"),
    // The messaging core's event types, fired by the pages that change what it shows (the app lock).
    QStringLiteral("app/messaging/messaging_events.h"),
    // The desktop remark save, called by the contacts panels as by the friend pane and the user card.
    QStringLiteral("app/messaging/im_common_util.h"),
    // The conversation steps of the contact pages: opening a friend's or service account's chat, the
    // friend's deletion, the remark applied here and the control messages they publish.
    QStringLiteral("app/messaging/contact_conversations.h"),
    // The conversations and their contact store, the conversation record and the message hit: the contacts
    // page lists the stored friends, groups and service accounts, and its search offers conversations as
    // results and empties the message hits.
    QStringLiteral("app/messaging/message_management_service.h"),
    QStringLiteral("app/messaging/message_body.h"),
    QStringLiteral("app/messaging/message_search_controller.h"),
    // The group steps of the friend picker: the group's channel and the messages of creating a group and of
    // removing members.
    QStringLiteral("app/messaging/group_picker_steps.h"),
    // The group list page's search, which the contacts' search head above the group sub-lists works on.
    QStringLiteral("app/groups/contact_group_chat_search_list_controller.h"),
    // The wallet's labelled field, used by the login-password check of the app lock.
    QStringLiteral("app/wallet/commen_text_filed.h"),
    // The collection of a transfer: the transfer card's tap loads its order, the chat area shows the pane.
    QStringLiteral("app/top_up/collection_details_controller.h"),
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
    return {kBase + kAppBelowSubsystems,
            QStringLiteral("a subsystem includes the base layers, app/core, app/service, app/ui_kit and only the "
                           "exposed headers of another subsystem")};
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
        {"app/messaging/x.cpp", "#include \"app/calls/call_room.h\"\n#include \"app/ui_kit/toasts.h\"\n", 0},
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
