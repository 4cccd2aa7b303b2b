// The program's own app.so, loaded by the engine as the program loads it: it keeps the app code's symbols to
// itself, except those the program's other modules share with it, and each library it loads on first use
// (the browser pages use the app code themselves) still finds every symbol it needs.
#include "engine/engine.h"

#include <QDir>
#include <QFile>
#include <QLibrary>

#include <gtest/gtest.h>

#include <dlfcn.h>

namespace {

QString dataFile(const QString& name) {
    return QDir(QStringLiteral(MURVEL_DATA_DIR)).filePath(name);
}

TEST(ProgramAppCode, LendsItsLibrariesTheirSymbolsAndKeepsTheRestToItself) {
    const engine::Project project = engine::Project::forProgramFolder(QStringLiteral(MURVEL_BIN_DIR));
    QString error;
    const std::unique_ptr<engine::Engine> engine = engine::Engine::create(project, &error);
    ASSERT_NE(engine, nullptr) << error.toStdString();

    // Every symbol resolved at load, not on its first call: a missing one fails here.
    const char* libraries[] = {"app_web",   "app_pdf", "app_media", "app_qr",
                               "app_phone", "app_rtc", "app_heif"};
    for (const char* name : libraries) {
        SCOPED_TRACE(name);
        const QString file = dataFile(QString::fromLatin1(name) + QStringLiteral(".so"));
        if (!QFile::exists(file)) {
            EXPECT_STREQ(name, "app_heif") << "only the HEIC decoder may be missing (no libheif)";
            continue;
        }
        QLibrary library(file);
        library.setLoadHints(QLibrary::ResolveAllSymbolsHint);
        EXPECT_TRUE(library.load()) << library.errorString().toStdString();
    }

    void* app = dlopen(QFile::encodeName(project.appLibraryPath).constData(), RTLD_LAZY | RTLD_NOLOAD);
    ASSERT_NE(app, nullptr);
    EXPECT_NE(dlsym(app, engine::kAppEntrySymbol), nullptr);
    // The route table's look-up: used inside the app code only.
    EXPECT_EQ(dlsym(app, "_ZN3app11PageSources4findERK7QString"), nullptr);
    dlclose(app);
}

} // namespace
