// Writes a seeded account's login record into the profile of this environment (XDG folders), through the
// app's own preferences code, so the stored token is sealed exactly as the client seals it.

#include "app/service/login_model.h"
#include "app/service/preferences_store.h"
#include "app/service/user_data.h"
#include "tools/dev_server/dev_world.h"

#include <QCommandLineParser>
#include <QCoreApplication>

#include <cstdio>
#include <exception>

int main(int argc, char** argv)
{
    QCoreApplication application(argc, argv);
    // The client's name: its preferences live in the folder this name selects.
    QCoreApplication::setApplicationName(QStringLiteral("Murvel"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Signs the profile in as a seeded development account."));
    parser.addHelpOption();
    const QCommandLineOption seedOption = devserver::seedFileOption();
    const QCommandLineOption accountOption(QStringLiteral("account"),
                                           QStringLiteral("User id of the account (the seed's \"signed_in\" one "
                                                          "by default)."),
                                           QStringLiteral("id"));
    parser.addOptions({seedOption, accountOption});
    parser.process(application);

    try {
        const devserver::DevWorld world = devserver::DevWorld::fromFile(parser.value(seedOption));
        const devserver::DevWorld::Account* account =
            parser.isSet(accountOption) ? world.account(parser.value(accountOption).toLongLong()) : world.signedIn();
        if (!account) {
            std::fputs("murvel_dev_profile: no such seeded account\n", stderr);
            return 2;
        }
        app::PreferencesStore& store = app::PreferencesStore::instance();
        if (!store.load()) {
            std::fprintf(stderr, "murvel_dev_profile: cannot read %s\n", qPrintable(store.filePath()));
            return 1;
        }
        const app::LoginModel record = app::LoginModel::fromJson(world.loginRecord(*account, QString()));
        app::UserData::instance().saveLoginModelData(record, record.area.value_or(QString()));
        // No page writes "show_floating": the floating message button is switched on here for a run.
        if (qEnvironmentVariable("MURVEL_DEV_SHOW_FLOATING") == QLatin1String("1")) {
            app::UserData::instance().setShowFloating(true);
        }
        std::printf("profile %s signed in as %s\n", qPrintable(store.filePath()), qPrintable(account->nickName()));
        return 0;
    } catch (const std::exception& error) {
        std::fprintf(stderr, "murvel_dev_profile: %s\n", error.what());
        return 1;
    }
}
