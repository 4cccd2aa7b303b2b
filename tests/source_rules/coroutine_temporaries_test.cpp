// g++ 12 destroys some temporaries of a co_await expression twice: an aggregate built in braces
// (co_await f(Options{...}) or f({...})), and a lambda with captures (co_await QtConcurrent::run([x] {...})).
// The double destruction corrupts the heap at random later on. This test keeps such expressions out of the
// code: the awaitable's arguments are built as named locals first.
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>

#include <gtest/gtest.h>

namespace {

// Types whose braced construction calls a constructor (not aggregate initialisation), so they are safe.
const QStringList kNonAggregates{QStringLiteral("Call")};

// The awaited expression: from co_await to the end of its statement, its argument or its condition.
QString awaitedExpression(const QString& text, qsizetype at)
{
    int depth = 0;
    qsizetype end = at;
    for (; end < text.size(); ++end) {
        const QChar c = text.at(end);
        if (c == QLatin1Char('(') || c == QLatin1Char('[') || c == QLatin1Char('{')) {
            ++depth;
        } else if (c == QLatin1Char(')') || c == QLatin1Char(']') || c == QLatin1Char('}')) {
            if (--depth < 0) {
                break;
            }
        } else if (depth == 0 && (c == QLatin1Char(';') || c == QLatin1Char(','))) {
            break;
        }
    }
    return text.mid(at, end - at);
}

QString withoutComments(QString text)
{
    static const QRegularExpression block(QStringLiteral(R"(/\*.*?\*/)"),
                                          QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression line(QStringLiteral(R"(//[^\n]*)"));
    text.remove(block);
    text.remove(line);
    return text;
}

// The offending parts of one co_await expression (up to its semicolon), or an empty list.
QStringList offences(const QString& expression)
{
    static const QRegularExpression typed(QStringLiteral(R"(([A-Za-z_][A-Za-z_0-9:]*)\s*\{)"));
    static const QRegularExpression untyped(QStringLiteral(R"([(,]\s*\{)"));
    static const QRegularExpression lambda(QStringLiteral(R"(\[[^\]]*\]\s*[({])"));
    QStringList found;
    for (auto it = typed.globalMatch(expression); it.hasNext();) {
        const QString type = it.next().captured(1).section(QStringLiteral("::"), -1);
        if (!kNonAggregates.contains(type) && type != QLatin1String("co_await")) {
            found.append(type + QStringLiteral("{"));
        }
    }
    if (untyped.match(expression).hasMatch()) {
        found.append(QStringLiteral("braced argument"));
    }
    if (lambda.match(expression).hasMatch()) {
        found.append(QStringLiteral("lambda"));
    }
    return found;
}

TEST(CoroutineTemporaries, TheRuleCatchesWhatTheCompilerGetsWrong)
{
    EXPECT_FALSE(offences(QStringLiteral("co_await call(Options{path, body})")).isEmpty());
    EXPECT_FALSE(offences(QStringLiteral("co_await upload(name, std::move(form), {})")).isEmpty());
    EXPECT_FALSE(offences(QStringLiteral("co_await QtConcurrent::run([image] { return encode(image); })")).isEmpty());
    EXPECT_TRUE(offences(QStringLiteral("co_await call(Call{QStringLiteral(\"a/b\"), std::move(body)})")).isEmpty());
    EXPECT_TRUE(offences(QStringLiteral("co_await transmit(request)")).isEmpty());
    EXPECT_TRUE(offences(QStringLiteral("co_await future")).isEmpty());
    EXPECT_EQ(awaitedExpression(QStringLiteral("if (!co_await done) { run([x] {}); }"), 5), QStringLiteral("co_await done"));
    EXPECT_EQ(awaitedExpression(QStringLiteral("f(co_await a(b, c), [x] {});"), 2), QStringLiteral("co_await a(b, c)"));
}

TEST(CoroutineTemporaries, NoCoAwaitExpressionBuildsAnAggregateOrLambdaTemporary)
{
    const QDir root(qEnvironmentVariable("MURVEL_TEST_SOURCE_DIR"));
    ASSERT_TRUE(root.exists(QStringLiteral("CMakeLists.txt"))) << root.path().toStdString();
    QStringList problems;
    for (const char* folder : {"app", "engine", "framework", "platform", "realtime", "rtc", "runner", "plugins",
                               "tests", "tools", "bench"}) {
        QDirIterator files(root.filePath(QString::fromLatin1(folder)), {QStringLiteral("*.cpp"), QStringLiteral("*.h")},
                           QDir::Files, QDirIterator::Subdirectories);
        while (files.hasNext()) {
            const QString path = files.next();
            if (path.endsWith(QStringLiteral("coroutine_temporaries_test.cpp"))) {
                continue;
            }
            QFile file(path);
            ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
            const QString text = withoutComments(QString::fromUtf8(file.readAll()));
            for (qsizetype at = text.indexOf(QLatin1String("co_await")); at >= 0;
                 at = text.indexOf(QLatin1String("co_await"), at + 8)) {
                const QString expression = awaitedExpression(text, at);
                const QStringList found = offences(expression);
                if (!found.isEmpty()) {
                    const int line = static_cast<int>(text.left(at).count(QLatin1Char('\n'))) + 1;
                    problems.append(QStringLiteral("%1:%2: %3").arg(root.relativeFilePath(path)).arg(line).arg(
                        found.join(QStringLiteral(", ")) + QStringLiteral(": ") + expression.simplified().left(120)));
                }
            }
        }
    }
    EXPECT_TRUE(problems.isEmpty()) << "build these as named locals before the co_await:\n"
                                    << problems.join(QLatin1Char('\n')).toStdString();
}

} // namespace
