// The program has one JSON type, nlohmann::ordered_json (it keeps key order as written and 64-bit integers
// exact; Qt's JSON sorts keys), and one crossing to QVariant, app/core/json_variant.h. Qt's JSON classes stay
// only where a Qt interface hands or wants them; such a line says so in a comment on it or just above it that
// names "Qt's JSON".
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace {

// The lines (1-based) that name a Qt JSON class without the comment that says why.
QList<int> unexplainedQtJson(const QString& text) {
    static const QRegularExpression qtJson(
        QStringLiteral(R"(\bQJson(Document|Object|Array|Value|ParseError)\b)"));
    static const QRegularExpression reason(QStringLiteral(R"(//.*Qt's JSON)"));
    const QStringList lines = text.split(QLatin1Char('\n'));
    QList<int> found;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (!qtJson.match(lines.at(i)).hasMatch()) {
            continue;
        }
        const bool explained =
            reason.match(lines.at(i)).hasMatch() || (i > 0 && reason.match(lines.at(i - 1)).hasMatch());
        if (!explained) {
            found.append(static_cast<int>(i) + 1);
        }
    }
    return found;
}

TEST(JsonLibrary, AQtJsonClassWithoutItsReasonIsNamedWithItsLine) {
    struct Case {
        const char* name;
        const char* text;
        QList<int> lines;
    };
    const Case cases[] = {
        {"a parse", "auto a = 1;\nconst QJsonDocument d = QJsonDocument::fromJson(bytes);\n", {2}},
        {"an include", "#include <QJsonObject>\n", {1}},
        {"a forward declaration", "class QJsonArray;\nclass QWidget;\n", {1}},
        {"the reason above",
         "// Qt's JSON: the channel hands its message as an object.\nvoid on(const QJsonObject& m);\n",
         {}},
        {"the reason on the line", "#include <QJsonValue> // Qt's JSON: the web channel's type\n", {}},
        {"a reason two lines up", "// Qt's JSON: the channel's type\n\nQJsonValue v;\n", {3}},
        {"another comment", "// parses the reply\nQJsonDocument d;\n", {2}},
        {"a longer name", "QJsonDocumentation notes;\nMyQJsonObject other;\n", {}},
        {"the app's own type", "nlohmann::ordered_json value = jsonOfVariant(arguments);\n", {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(unexplainedQtJson(QString::fromUtf8(c.text)), c.lines) << c.name;
    }
}

TEST(JsonLibrary, TheProgramUsesQtsJsonOnlyWhereAQtInterfaceWantsIt) {
    const QDir root(qEnvironmentVariable("MURVEL_TEST_SOURCE_DIR"));
    ASSERT_TRUE(root.exists(QStringLiteral("CMakeLists.txt"))) << root.path().toStdString();
    QStringList problems;
    for (const char* folder :
         {"app", "engine", "framework", "platform", "realtime", "rtc", "runner", "plugins"}) {
        QDirIterator files(root.filePath(QString::fromLatin1(folder)),
                           {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files,
                           QDirIterator::Subdirectories);
        while (files.hasNext()) {
            const QString path = files.next();
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
            for (const int line : unexplainedQtJson(QString::fromUtf8(file.readAll()))) {
                problems.append(QStringLiteral("%1:%2").arg(root.relativeFilePath(path)).arg(line));
            }
        }
    }
    EXPECT_TRUE(problems.isEmpty())
        << "use nlohmann::ordered_json (app/core/json_variant.h converts from and to QVariant), or say in a "
           "comment why a Qt interface needs Qt's JSON here:\n"
        << problems.join(QLatin1Char('\n')).toStdString();
}

} // namespace
