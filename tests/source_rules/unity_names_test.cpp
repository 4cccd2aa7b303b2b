// The build compiles each target's files in batches (one translation unit of several .cpp files). A name that
// two files of one target keep to themselves (in an anonymous namespace, or static) then meets itself in a
// batch: the same signature no longer compiles, and a different one quietly becomes an overload that a call
// of the other file may pick. A using-directive at namespace scope reaches into the files after it in the
// same way. Which files share a batch changes whenever a file is added, so this test asks that every
// file-local name be unique within its target, naming both places of each repeated one, and that the
// program's code keep its using-directives inside functions.
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>

namespace {

struct UsingDirective {
    QString target;
    int line = 0;
};

struct LocalName {
    QString name;
    int line = 0;
    QString space; // the named namespaces around it, "app::newer"
    QString declaration; // the declaration's text, to let an identical type alias repeat
};

// The text with comments, string and character literals blanked out (line breaks kept, so lines still count).
QString blankedSource(const QString& text)
{
    QString out = text;
    enum class State { Code, LineComment, BlockComment, String, RawString, Char } state = State::Code;
    QString rawEnd;
    for (qsizetype i = 0; i < out.size(); ++i) {
        const QChar c = out.at(i);
        const QChar next = i + 1 < out.size() ? out.at(i + 1) : QChar();
        auto blank = [&](qsizetype at) {
            if (out.at(at) != QLatin1Char('\n')) {
                out[at] = QLatin1Char(' ');
            }
        };
        switch (state) {
        case State::Code:
            if (c == QLatin1Char('/') && next == QLatin1Char('/')) {
                state = State::LineComment;
                blank(i);
            } else if (c == QLatin1Char('/') && next == QLatin1Char('*')) {
                state = State::BlockComment;
                blank(i);
            } else if (c == QLatin1Char('R') && next == QLatin1Char('"') &&
                       (i == 0 || !(out.at(i - 1).isLetterOrNumber() || out.at(i - 1) == QLatin1Char('_')))) {
                const qsizetype open = out.indexOf(QLatin1Char('('), i + 2);
                rawEnd = QLatin1Char(')') + out.mid(i + 2, open - i - 2) + QLatin1Char('"');
                state = State::RawString;
                i = open;
            } else if (c == QLatin1Char('"')) {
                state = State::String;
            } else if (c == QLatin1Char('\'') && !(i > 0 && out.at(i - 1).isDigit())) {
                state = State::Char;
            }
            break;
        case State::LineComment:
            if (c == QLatin1Char('\n')) {
                state = State::Code;
            } else {
                blank(i);
            }
            break;
        case State::BlockComment:
            if (c == QLatin1Char('*') && next == QLatin1Char('/')) {
                blank(i);
                blank(i + 1);
                ++i;
                state = State::Code;
            } else {
                blank(i);
            }
            break;
        case State::RawString:
            if (out.mid(i, rawEnd.size()) == rawEnd) {
                i += rawEnd.size() - 1;
                state = State::Code;
            } else {
                blank(i);
            }
            break;
        case State::String:
        case State::Char: {
            const QChar end = state == State::String ? QLatin1Char('"') : QLatin1Char('\'');
            if (c == QLatin1Char('\\')) {
                blank(i);
                if (i + 1 < out.size()) {
                    blank(++i);
                }
            } else if (c == end) {
                state = State::Code;
            } else {
                blank(i);
            }
            break;
        }
        }
    }
    return out;
}

// The name a declaration at namespace scope declares: a type, an alias, a function or a variable (only a
// variable with variableOnly). Empty for what declares no name of its own (using-directives and -declarations,
// operators, macros, static asserts) and for definitions of qualified names. endsInBrace: the declaration
// runs on into a body, as a function's does.
QString declaredName(QString statement, bool variableOnly, bool endsInBrace)
{
    static const QRegularExpression preprocessor(QStringLiteral(R"(^\s*#[^\n]*$)"),
                                                 QRegularExpression::MultilineOption);
    statement.remove(preprocessor);
    statement = statement.simplified();
    static const QRegularExpression templateHead(QStringLiteral(R"(^template\s*<)"));
    if (templateHead.match(statement).hasMatch()) {
        int depth = 0;
        qsizetype i = statement.indexOf(QLatin1Char('<'));
        for (; i < statement.size(); ++i) {
            if (statement.at(i) == QLatin1Char('<')) {
                ++depth;
            } else if (statement.at(i) == QLatin1Char('>') && --depth == 0) {
                break;
            }
        }
        statement = statement.mid(i + 1).trimmed();
    }
    if (statement.isEmpty() || statement.startsWith(QLatin1String("using namespace")) ||
        statement.startsWith(QLatin1String("static_assert")) || statement.startsWith(QLatin1String("extern \"")) ||
        statement.contains(QLatin1String("operator"))) {
        return {};
    }
    static const QRegularExpression alias(QStringLiteral(R"(^using\s+(\w+)\s*=)"));
    if (const auto m = alias.match(statement); m.hasMatch()) {
        return m.captured(1);
    }
    static const QRegularExpression usingDeclaration(QStringLiteral(R"(^using\s+(?:typename\s+)?[\w:]*::(\w+)$)"));
    if (const auto m = usingDeclaration.match(statement); m.hasMatch()) {
        return m.captured(1); // brings the name into this scope as a declaration of its own would
    }
    if (statement.startsWith(QLatin1String("using "))) {
        return {};
    }
    static const QRegularExpression type(QStringLiteral(R"(^(?:class|struct|union|enum(?:\s+class|\s+struct)?)\s+(?:\[\[\w+\]\]\s*)?(\w+)(?!\s*[*&]))"));
    if (const auto m = type.match(statement); m.hasMatch() && !statement.contains(QLatin1Char('='))) {
        return m.captured(1);
    }
    // A function is named before its first parenthesis; a variable before its initialiser.
    int angles = 0;
    QChar stop;
    for (qsizetype i = 0; i < statement.size(); ++i) {
        const QChar c = statement.at(i);
        if (c == QLatin1Char('<')) {
            ++angles;
        } else if (c == QLatin1Char('>')) {
            --angles;
        } else if (angles <= 0 && (c == QLatin1Char('(') || c == QLatin1Char('=') || c == QLatin1Char('[') ||
                                   c == QLatin1Char('{'))) {
            stop = c;
            statement.truncate(i);
            break;
        }
    }
    if (variableOnly && ((stop == QLatin1Char('(') && endsInBrace) || stop.isNull())) {
        return {};
    }
    static const QRegularExpression last(QStringLiteral(R"((::)?\s*(\w+)\s*$)"));
    const auto named = last.match(statement);
    if (!named.captured(1).isEmpty()) {
        return {}; // a member or a name of another namespace, defined here
    }
    const QString name = named.captured(2);
    static const QRegularExpression macro(QStringLiteral(R"(^[A-Z][A-Z0-9_]*$)"));
    if (name.isEmpty() || name.front().isDigit() || macro.match(name).hasMatch() || !statement.contains(QLatin1Char(' '))) {
        return {}; // a macro's use, or a call at namespace scope
    }
    return name;
}

struct Declarations {
    // The names the file keeps to itself: declared directly in an anonymous namespace, static at namespace
    // scope, a constant there (a const variable has internal linkage), or brought in by a using-declaration.
    std::vector<LocalName> local;
    // Every other name declared at namespace scope (what a header offers its includers).
    std::vector<LocalName> shared;
    std::vector<UsingDirective> directives;
};

Declarations namespaceDeclarations(const QString& source)
{
    const QString text = blankedSource(source);
    struct Scope {
        enum Kind { Namespace, AnonymousNamespace, Other } kind;
        QString name; // a named namespace's name; empty for the others and for extern "C"
    };
    std::vector<Scope> scopes;
    Declarations found;
    QString statement;
    int statementLine = 1;
    int line = 1;
    auto atFileScope = [&] {
        return std::none_of(scopes.begin(), scopes.end(), [](const Scope& s) { return s.kind == Scope::Other; });
    };
    auto inAnonymous = [&] { return !scopes.empty() && scopes.back().kind == Scope::AnonymousNamespace; };
    auto underAnonymous = [&] {
        return std::any_of(scopes.begin(), scopes.end(),
                           [](const Scope& s) { return s.kind == Scope::AnonymousNamespace; });
    };
    auto space = [&] {
        QStringList names;
        for (const Scope& s : scopes) {
            if (!s.name.isEmpty()) {
                names.append(s.name);
            }
        }
        return names.join(QStringLiteral("::"));
    };
    auto take = [&](bool endsInBrace) {
        static const QRegularExpression directive(QStringLiteral(R"(^\s*using\s+namespace\s+([\w:]+)\s*$)"));
        if (const auto m = directive.match(statement);
            m.hasMatch() && atFileScope() && !m.captured(1).endsWith(QLatin1String("literals"))) {
            found.directives.push_back({m.captured(1), statementLine});
        }
        if (atFileScope()) {
            static const QRegularExpression isStatic(QStringLiteral(R"(^\s*(?:inline\s+)?static\b)"));
            static const QRegularExpression isConstant(QStringLiteral(R"(^\s*(?:static\s+)?(?:const|constexpr)\b)"));
            // A using-declaration reaches the later files of a batch wherever it stands.
            static const QRegularExpression isUsing(QStringLiteral(R"(^\s*using\s)"));
            const bool local =
                inAnonymous() || isStatic.match(statement).hasMatch() || isUsing.match(statement).hasMatch();
            if (local || isConstant.match(statement).hasMatch()) {
                const QString name = declaredName(statement, !local, endsInBrace);
                if (!name.isEmpty()) {
                    found.local.push_back({name, statementLine, space(), statement.simplified()});
                }
            } else if (!underAnonymous()) {
                const QString name = declaredName(statement, false, endsInBrace);
                if (!name.isEmpty()) {
                    found.shared.push_back({name, statementLine, space(), statement.simplified()});
                }
            }
        }
        statement.clear();
    };
    for (const QChar c : text) {
        if (c == QLatin1Char('\n')) {
            ++line;
        }
        if (statement.trimmed().isEmpty()) {
            statementLine = line;
        }
        if (c == QLatin1Char('{')) {
            static const QRegularExpression anonymous(QStringLiteral(R"((?:^|\s)(?:inline\s+)?namespace\s*$)"));
            static const QRegularExpression named(QStringLiteral(R"((?:^|\s)namespace\s+([\w:]+)\s*$)"));
            static const QRegularExpression linkage(QStringLiteral(R"((?:^|\s)extern\s*$)"));
            if (anonymous.match(statement).hasMatch()) {
                scopes.push_back({Scope::AnonymousNamespace, {}});
                statement.clear();
            } else if (const auto m = named.match(statement); m.hasMatch()) {
                scopes.push_back({Scope::Namespace, m.captured(1)});
                statement.clear();
            } else if (linkage.match(statement).hasMatch()) {
                scopes.push_back({Scope::Namespace, {}});
                statement.clear();
            } else {
                take(true);
                scopes.push_back({Scope::Other, {}});
            }
        } else if (c == QLatin1Char('}')) {
            if (!scopes.empty()) {
                scopes.pop_back();
            }
            statement.clear();
        } else if (c == QLatin1Char(';')) {
            take(false);
        } else {
            statement.append(c);
        }
    }
    return found;
}

// The target a tracked source file is compiled into, or empty for files that no batch holds.
QString targetOf(const QString& path)
{
    const QStringList parts = path.split(QLatin1Char('/'));
    if (parts.size() < 2 || !path.endsWith(QLatin1String(".cpp"))) {
        return {};
    }
    if (parts[0] == QLatin1String("tests") || parts[0] == QLatin1String("tools")) {
        return parts.size() > 2 ? parts[0] + QLatin1Char('/') + parts[1] : QString();
    }
    if (parts[0] == QLatin1String("bench") || parts[0] == QLatin1String("plugins")) {
        return {}; // one program or library per file
    }
    return parts[0];
}

// The program's own folders: their using-directives stay inside functions. A test binary's files share
// their test namespace and may name it at the top.
bool isProgramCode(const QString& target)
{
    return !target.startsWith(QLatin1String("tests/")) && !target.startsWith(QLatin1String("tools/"));
}

// The project files a file includes with quotes, written from the root or from the file's folder.
QStringList quotedIncludes(const QString& path, const QString& text, const std::map<QString, QString>& sources)
{
    static const QRegularExpression include(QStringLiteral(R"x(^\s*#\s*include\s*"([^"]+)")x"),
                                            QRegularExpression::MultilineOption);
    const QString folder = path.section(QLatin1Char('/'), 0, -2);
    QStringList found;
    for (auto it = include.globalMatch(text); it.hasNext();) {
        const QString written = it.next().captured(1);
        const QString beside = QDir::cleanPath(folder + QLatin1Char('/') + written);
        if (sources.count(written)) {
            found.append(written);
        } else if (sources.count(beside)) {
            found.append(beside);
        }
    }
    return found;
}

// The headers a file reaches through its includes, its own included.
const std::set<QString>& reachedHeaders(const QString& path, const std::map<QString, QString>& sources,
                                         std::map<QString, std::set<QString>>& reached)
{
    if (const auto known = reached.find(path); known != reached.end()) {
        return known->second;
    }
    std::set<QString>& all = reached[path]; // empty while it is being walked: an include cycle ends here
    std::set<QString> collected;
    for (const QString& header : quotedIncludes(path, sources.at(path), sources)) {
        collected.insert(header);
        const std::set<QString>& further = reachedHeaders(header, sources, reached);
        collected.insert(further.begin(), further.end());
    }
    all = std::move(collected);
    return all;
}

// "name: a.cpp:3, b.cpp:9" for each file-local name declared in two files of one target, and for one that a
// header of the project declares in the same namespace without the file including it (a batch-mate may);
// "using namespace x: a.cpp:3" for each using-directive at namespace scope in the program's code.
QStringList repeatedNames(const std::map<QString, QString>& sources)
{
    std::map<std::pair<QString, QString>, std::vector<std::pair<QString, int>>> offered; // (space, name)
    for (const auto& [path, text] : sources) {
        if (path.endsWith(QLatin1String(".h"))) {
            for (const LocalName& name : namespaceDeclarations(text).shared) {
                offered[{name.space, name.name}].push_back({path, name.line});
            }
        }
    }
    std::map<QString, std::set<QString>> reached;
    QStringList headerClashes;
    QStringList directivesFound;
    struct Place {
        QString path;
        int line = 0;
        std::set<QString> declarations;
    };
    std::map<std::pair<QString, QString>, std::vector<Place>> byName;
    for (const auto& [path, text] : sources) {
        const QString target = targetOf(path);
        if (target.isEmpty()) {
            continue;
        }
        const Declarations declared = namespaceDeclarations(text);
        const std::vector<LocalName>& locals = declared.local;
        const std::vector<UsingDirective>& directives = declared.directives;
        if (isProgramCode(target)) {
            for (const UsingDirective& directive : directives) {
                directivesFound.append(QStringLiteral("using namespace ") + directive.target + QStringLiteral(": ") +
                                       path + QLatin1Char(':') + QString::number(directive.line));
            }
        }
        std::map<QString, Place> inFile;
        for (const LocalName& local : locals) {
            if (const auto header = offered.find({local.space, local.name}); header != offered.end()) {
                const std::set<QString>& included = reachedHeaders(path, sources, reached);
                for (const auto& [headerPath, headerLine] : header->second) {
                    if (!included.count(headerPath)) {
                        headerClashes.append(local.name + QStringLiteral(": ") + path + QLatin1Char(':') +
                                             QString::number(local.line) + QStringLiteral(", ") + headerPath +
                                             QLatin1Char(':') + QString::number(headerLine));
                    }
                }
            }
            Place& place = inFile[local.name];
            if (place.path.isEmpty()) {
                place.path = path;
                place.line = local.line;
            }
            place.declarations.insert(local.declaration);
        }
        for (auto& [name, place] : inFile) {
            byName[{target, name}].push_back(std::move(place));
        }
    }
    QStringList found;
    for (const auto& [key, places] : byName) {
        if (places.size() < 2) {
            continue;
        }
        std::set<QString> declarations;
        for (const Place& place : places) {
            declarations.insert(place.declarations.begin(), place.declarations.end());
        }
        if (declarations.size() == 1 && declarations.begin()->startsWith(QLatin1String("using "))) {
            continue; // the same alias or using-declaration, written the same way, may be declared again
        }
        QStringList where;
        for (const Place& place : places) {
            where.append(place.path + QLatin1Char(':') + QString::number(place.line));
        }
        found.append(key.second + QStringLiteral(": ") + where.join(QStringLiteral(", ")));
    }
    headerClashes.removeDuplicates();
    return found + headerClashes + directivesFound;
}

TEST(UnityNames, ANameTwoFilesOfOneTargetKeepToThemselvesIsNamedWithBothPlaces)
{
    const std::map<QString, QString> sources{
        {QStringLiteral("app/a/one.cpp"),
         QStringLiteral("namespace app {\nnamespace {\n\nQString label(const char* key) { return {}; }\n"
                        "const QColor kAccent(0x112233);\nstruct Row { int x; };\nusing Json = nlohmann::json;\n"
                        "const auto pick = [](int v) { return v; };\n} // namespace\n"
                        "void Page::build() { QString label = \"{\"; }\n} // namespace app\n")},
        {QStringLiteral("app/b/two.cpp"),
         QStringLiteral("namespace {\n// QString label(int)\nconstexpr int kWidth = 4;\nusing values::textAt;\nclass Row final : public Base {\n};\n"
                        "using Json = nlohmann::json;\n}\nstatic QString label(const QString& k) { return k; }\n"
                        "const auto pick = 3;\n")},
        {QStringLiteral("app/c/three.cpp"),
         QStringLiteral("namespace app {\nconstexpr int kWidth = 5;\nint Page::kAccent = 3;\n"
                        "namespace {\nconst char* kText = R\"(kAccent { )\";\n}\n}\n")},
        {QStringLiteral("app/d/four.cpp"),
         QStringLiteral("namespace app {\nusing namespace message_values;\nusing namespace std::chrono_literals;\n"
                        "void f() {\n    using namespace row_metrics;\n}\nnamespace {\nusing values::textAt;\n"
                        "QString textAt(int);\n}\n}\n")},
        {QStringLiteral("tests/x/five.cpp"),
         QStringLiteral("using namespace x_test;\nnamespace {\nconstexpr int kWidth = 6;\n}\n")},
        {QStringLiteral("app/e/shown.h"), QStringLiteral("#pragma once\nnamespace app {\nclass Badge;\nQString shownName(int id);\n}\n")},
        {QStringLiteral("app/e/seven.cpp"),
         QStringLiteral("#include \"app/e/shown.h\"\nnamespace app {\nnamespace {\nQString shownName(const char* id);\n}\n}\n")},
        {QStringLiteral("app/e/eight.cpp"),
         QStringLiteral("namespace app {\nnamespace {\nstruct Badge {};\n}\n}\nnamespace {\nint shownName = 1;\n}\n")},
        {QStringLiteral("bench/six.cpp"), QStringLiteral("namespace {\nconstexpr int kWidth = 7;\n}\n")},
    };
    const QString expected = QStringList{
        QStringLiteral("Row: app/a/one.cpp:6, app/b/two.cpp:5"),
        QStringLiteral("kWidth: app/b/two.cpp:3, app/c/three.cpp:2"),
        QStringLiteral("label: app/a/one.cpp:4, app/b/two.cpp:9"),
        QStringLiteral("pick: app/a/one.cpp:8, app/b/two.cpp:10"),
        QStringLiteral("shownName: app/e/eight.cpp:7, app/e/seven.cpp:4"),
        QStringLiteral("textAt: app/b/two.cpp:4, app/d/four.cpp:8"),
        QStringLiteral("Badge: app/e/eight.cpp:3, app/e/shown.h:3"),
        QStringLiteral("using namespace message_values: app/d/four.cpp:2"),
    }.join(QLatin1Char('\n'));
    EXPECT_EQ(repeatedNames(sources).join(QLatin1Char('\n')).toStdString(), expected.toStdString());
}

TEST(UnityNames, EveryFileLocalNameIsUniqueWithinItsTarget)
{
    const QDir root(qEnvironmentVariable("MURVEL_TEST_SOURCE_DIR"));
    ASSERT_TRUE(root.exists(QStringLiteral("CMakeLists.txt"))) << root.path().toStdString();
    QProcess git;
    git.setWorkingDirectory(root.path());
    git.start(QStringLiteral("git"), {QStringLiteral("ls-files"), QStringLiteral("*.cpp"), QStringLiteral("*.h")});
    ASSERT_TRUE(git.waitForFinished(30000) && git.exitCode() == 0);
    std::map<QString, QString> sources;
    for (const QString& path : QString::fromUtf8(git.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        QFile file(root.filePath(path));
        if (file.open(QIODevice::ReadOnly)) {
            sources[path] = QString::fromUtf8(file.readAll());
        }
    }
    ASSERT_FALSE(sources.empty());
    const QStringList found = repeatedNames(sources);
    EXPECT_TRUE(found.isEmpty()) << found.size() << " names:\n" << found.join(QLatin1Char('\n')).toStdString();
}

} // namespace
