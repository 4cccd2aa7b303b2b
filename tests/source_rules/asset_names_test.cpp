// A picture the code names but assets/ lacks draws as nothing or as a blank square. This test reads the
// app's sources and collects the literal names handed to the picture helpers: uiAssetPixmap, uiAssetFile and
// AssetPicture (a plain name looked up in assets/icons, then assets/images, ".svg" before ".png"), the image
// utilities (ImageUtils::assetsImage and imageResStr a ".webp", assetsImagePng and imagePngResStr a ".png",
// IconUtils::assetsIcon and iconResStr a ".svg" of assets/images, ImageUtils::assetFile a path inside the
// assets folder), the icon fields of the kit's options (icon, iconLeft, iconAsset, image), and every function
// or lambda of the app's own that hands one of its text parameters on to one of those. It names the file,
// line and asset of each name that has no file.
//
// Out of its reach: names made at run time (joined from parts, chosen from a record) and names kept in a
// member and drawn later.
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <set>
#include <vector>

// A named namespace: the test's helpers share a unity batch with the other rules' own.
namespace asset_names {

// How a helper finds its file from the name it is given.
enum class Lookup { plainName, webp, png, svg, path };

struct Use {
    int argument = 0;
    Lookup lookup = Lookup::plainName;
    bool operator<(const Use& other) const {
        return argument != other.argument ? argument < other.argument : lookup < other.lookup;
    }
};

const std::map<QString, std::set<Use>>& pictureHelpers() {
    static const std::map<QString, std::set<Use>> helpers{
        {QStringLiteral("uiAssetPixmap"), {{0, Lookup::plainName}}},
        {QStringLiteral("uiAssetFile"), {{0, Lookup::plainName}}},
        {QStringLiteral("AssetPicture"), {{0, Lookup::plainName}}},
        {QStringLiteral("assetsImage"), {{0, Lookup::webp}}},
        {QStringLiteral("imageResStr"), {{0, Lookup::webp}}},
        {QStringLiteral("assetsImagePng"), {{0, Lookup::png}}},
        {QStringLiteral("imagePngResStr"), {{0, Lookup::png}}},
        {QStringLiteral("assetsIcon"), {{0, Lookup::svg}}},
        {QStringLiteral("iconResStr"), {{0, Lookup::svg}}},
        {QStringLiteral("assetFile"), {{0, Lookup::path}}},
    };
    return helpers;
}

// The files of the assets folder, relative to it ("images/lc_mp1.svg").
using AssetFiles = std::set<QString>;

bool hasAsset(const AssetFiles& files, Lookup lookup, const QString& name) {
    switch (lookup) {
    case Lookup::plainName:
        if (name.contains(QLatin1Char('/'))) {
            return false; // a path where a name is taken finds nothing
        }
        for (const char* folder : {"icons/", "images/"}) {
            for (const char* suffix : {".svg", ".png"}) {
                if (files.count(QLatin1String(folder) + name + QLatin1String(suffix))) {
                    return true;
                }
            }
        }
        return false;
    case Lookup::webp:
        return files.count(QStringLiteral("images/") + name + QStringLiteral(".webp")) > 0;
    case Lookup::png:
        return files.count(QStringLiteral("images/") + name + QStringLiteral(".png")) > 0;
    case Lookup::svg:
        return files.count(QStringLiteral("images/") + name + QStringLiteral(".svg")) > 0;
    case Lookup::path:
        return files.count(name.startsWith(QLatin1String("assets/")) ? name.mid(7) : name) > 0;
    }
    return false;
}

// A source with its comments blanked (lines kept), so that offsets still give line numbers.
QString withoutComments(const QString& text) {
    QString out = text;
    const qsizetype n = out.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = out.at(i);
        if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            // R"(...)" raw strings hold no picture names; their body is skipped as a plain one would be.
            for (++i; i < n && out.at(i) != c && out.at(i) != QLatin1Char('\n'); ++i) {
                if (out.at(i) == QLatin1Char('\\')) {
                    ++i;
                }
            }
            continue;
        }
        if (c == QLatin1Char('/') && i + 1 < n && out.at(i + 1) == QLatin1Char('/')) {
            for (; i < n && out.at(i) != QLatin1Char('\n'); ++i) {
                out[i] = QLatin1Char(' ');
            }
            continue;
        }
        if (c == QLatin1Char('/') && i + 1 < n && out.at(i + 1) == QLatin1Char('*')) {
            for (;
                 i < n && !(out.at(i) == QLatin1Char('*') && i + 1 < n && out.at(i + 1) == QLatin1Char('/'));
                 ++i) {
                if (out.at(i) != QLatin1Char('\n')) {
                    out[i] = QLatin1Char(' ');
                }
            }
            if (i + 1 < n) {
                out[i] = QLatin1Char(' ');
                out[i + 1] = QLatin1Char(' ');
            }
        }
    }
    return out;
}

// The offset past the literal or bracket that starts at i.
qsizetype skipLiteral(const QString& t, qsizetype i) {
    const QChar quote = t.at(i);
    for (++i; i < t.size() && t.at(i) != quote; ++i) {
        if (t.at(i) == QLatin1Char('\\')) {
            ++i;
        }
    }
    return i + 1;
}

struct Arguments {
    QList<QString> texts;
    QList<qsizetype> offsets;
    qsizetype end = -1; // the offset of the closing parenthesis; -1 when unbalanced
};

// The top-level arguments of the call whose opening parenthesis is at open.
Arguments argumentsAt(const QString& t, qsizetype open) {
    Arguments out;
    int depth = 0;
    qsizetype start = open + 1;
    for (qsizetype i = open + 1; i < t.size();) {
        const QChar c = t.at(i);
        if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            i = skipLiteral(t, i);
            continue;
        }
        if (c == QLatin1Char('(') || c == QLatin1Char('[') || c == QLatin1Char('{')) {
            ++depth;
        } else if (c == QLatin1Char(')') || c == QLatin1Char(']') || c == QLatin1Char('}')) {
            if (depth == 0) {
                if (!t.mid(start, i - start).trimmed().isEmpty() || !out.texts.isEmpty()) {
                    out.texts.append(t.mid(start, i - start));
                    out.offsets.append(start);
                }
                out.end = i;
                return out;
            }
            --depth;
        } else if (c == QLatin1Char(',') && depth == 0) {
            out.texts.append(t.mid(start, i - start));
            out.offsets.append(start);
            start = i + 1;
        }
        ++i;
    }
    return out;
}

bool isWordChar(QChar c) {
    return c.isLetterOrNumber() || c == QLatin1Char('_');
}

// The name an argument hands on: a bare identifier, or one wrapped in a text conversion.
QString handedName(const QString& argument) {
    static const QRegularExpression plain(QStringLiteral(R"(^\s*(?:std::move\s*\()?\s*(\w+)\s*\)?\s*$)"));
    static const QRegularExpression wrapped(QStringLiteral(
        R"(^\s*(?:QString::fromLatin1|QString::fromUtf8|QLatin1String|QString)\s*\(\s*(\w+)\s*\)\s*$)"));
    if (const auto m = wrapped.match(argument); m.hasMatch()) {
        return m.captured(1);
    }
    if (const auto m = plain.match(argument); m.hasMatch()) {
        return m.captured(1);
    }
    return {};
}

// The literal names an argument gives: its string literals, unless the text is made at run time (joined,
// filled in) or comes from a nested helper call (checked as a call of its own).
QStringList literalNames(const QString& argument) {
    QStringList names;
    QString outside;
    for (qsizetype i = 0; i < argument.size();) {
        if (argument.at(i) == QLatin1Char('"')) {
            const qsizetype end = skipLiteral(argument, i);
            names.append(argument.mid(i + 1, end - i - 2));
            outside.append(QLatin1Char('_'));
            i = end;
            continue;
        }
        outside.append(argument.at(i));
        ++i;
    }
    // Joined, filled in or tested: the name is made or chosen at run time.
    static const QRegularExpression madeAtRunTime(
        QStringLiteral(R"([+%]|\.arg\(|==|!=|\.(?:startsWith|endsWith|contains)\()"));
    if (madeAtRunTime.match(outside).hasMatch()) {
        return {};
    }
    for (const auto& [helper, uses] : pictureHelpers()) {
        static_cast<void>(uses);
        if (QRegularExpression(QStringLiteral("\\b%1\\s*\\(").arg(helper)).match(outside).hasMatch()) {
            return {};
        }
    }
    return names;
}

struct Call {
    QString name;
    qsizetype offset; // of the name
    qsizetype open;   // of its parenthesis
};

// Every "identifier (" of a source, keywords left out.
std::vector<Call> callsOf(const QString& t) {
    static const QSet<QString> keywords{QStringLiteral("if"),     QStringLiteral("for"),
                                        QStringLiteral("while"),  QStringLiteral("switch"),
                                        QStringLiteral("return"), QStringLiteral("catch"),
                                        QStringLiteral("sizeof"), QStringLiteral("decltype")};
    std::vector<Call> calls;
    for (qsizetype i = 0; i < t.size();) {
        const QChar c = t.at(i);
        if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            i = skipLiteral(t, i);
            continue;
        }
        if (!isWordChar(c) || c.isDigit() || (i > 0 && isWordChar(t.at(i - 1)))) {
            ++i;
            continue;
        }
        qsizetype end = i;
        while (end < t.size() && isWordChar(t.at(end))) {
            ++end;
        }
        qsizetype open = end;
        while (open < t.size() && t.at(open).isSpace()) {
            ++open;
        }
        const QString word = t.mid(i, end - i);
        if (open < t.size() && t.at(open) == QLatin1Char('(') && !keywords.contains(word)) {
            calls.push_back({word, i, open});
        }
        i = end;
    }
    return calls;
}

struct Source {
    QString path;
    QString text;
    std::vector<Call> calls;
    std::vector<qsizetype> lineStarts;
    int lineOf(qsizetype offset) const {
        return int(std::upper_bound(lineStarts.begin(), lineStarts.end(), offset) - lineStarts.begin());
    }
};

using Helpers = std::map<QString, std::set<Use>>;

// The kit's option fields that hold a picture's name.
const QString kIconField = QStringLiteral(R"((?:\.|\b)(icon|iconLeft|iconAsset|image))");

// A definition whose body hands a text parameter on to a known helper: the name of the function (or of the
// lambda, "auto name = [...](...)"), its parameters' names and the range of its body with any initialiser
// list.
struct Definition {
    QString name;
    bool lambda = false;
    QStringList parameters;
    qsizetype bodyStart = 0;
    qsizetype bodyEnd = 0;
};

std::vector<Definition> definitionsOf(const Source& source) {
    static const QRegularExpression textParameter(QStringLiteral(
        R"(^\s*(?:const\s+)?(?:QString|QLatin1String|QStringView|char\s*\*|char)\s*(?:const\s*)?[&*]?\s*(\w+)\s*(?:=.*)?$)"));
    static const QRegularExpression lambdaHead(
        QStringLiteral(R"((?:auto|std::function<[^;=]*>)\s+(\w+)\s*=\s*\[[^\]]*\]\s*$)"));
    const QString& t = source.text;
    std::vector<Definition> found;
    auto consider = [&](const QString& name, bool lambda, qsizetype open) {
        const Arguments parameters = argumentsAt(t, open);
        if (parameters.end < 0) {
            return;
        }
        Definition definition{name, lambda, {}, 0, 0};
        bool anyText = false;
        for (const QString& parameter : parameters.texts) {
            const auto m = textParameter.match(parameter);
            definition.parameters.append(m.hasMatch() ? m.captured(1) : QString());
            anyText |= m.hasMatch();
        }
        if (!anyText) {
            return;
        }
        // Past the qualifiers, a body or an initialiser list must follow.
        qsizetype i = parameters.end + 1;
        static const QRegularExpression qualifiers(QStringLiteral(
            R"(^\s*(?:(?:const|mutable|override|final|noexcept)\s*)*(?:->\s*[\w:<>*&, ]+?)?\s*)"));
        i += qualifiers.match(t.mid(i, 200)).capturedLength();
        if (i >= t.size() || (t.at(i) != QLatin1Char('{') &&
                              !(t.at(i) == QLatin1Char(':') && t.mid(i, 2) != QLatin1String("::")))) {
            return;
        }
        definition.bodyStart = i;
        qsizetype brace = t.indexOf(QLatin1Char('{'), i);
        if (brace < 0) {
            return;
        }
        // The initialiser list's braced members ("m_a{b}") come before the body's brace.
        int depth = 0;
        qsizetype k = brace;
        for (; k < t.size(); ++k) {
            const QChar c = t.at(k);
            if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
                k = skipLiteral(t, k) - 1;
            } else if (c == QLatin1Char('{')) {
                ++depth;
            } else if (c == QLatin1Char('}') && --depth == 0) {
                break;
            }
        }
        definition.bodyEnd = k;
        found.push_back(std::move(definition));
    };
    for (const Call& call : source.calls) {
        consider(call.name, false, call.open);
    }
    // Lambdas: "[...](" after "auto name =".
    for (qsizetype i = t.indexOf(QLatin1String("]("), 0); i >= 0; i = t.indexOf(QLatin1String("]("), i + 2)) {
        const qsizetype lineStart = std::max<qsizetype>(0, i - 160);
        const auto m = lambdaHead.match(t.mid(lineStart, i + 1 - lineStart));
        if (m.hasMatch()) {
            consider(m.captured(1), true, i + 1);
        }
    }
    return found;
}

// The helpers of every source: the picture helpers, the app's functions that hand a parameter on to one
// (everywhere) and its lambdas that do (in their own file).
std::pair<Helpers, std::map<QString, Helpers>> helpersOf(const std::vector<Source>& sources) {
    Helpers global = pictureHelpers();
    std::map<QString, Helpers> local;
    std::map<QString, std::vector<Definition>> definitions;
    for (const Source& source : sources) {
        definitions[source.path] = definitionsOf(source);
        local[source.path];
    }
    for (bool changed = true; changed;) {
        changed = false;
        for (const Source& source : sources) {
            for (const Definition& definition : definitions[source.path]) {
                if (pictureHelpers().count(definition.name)) {
                    continue;
                }
                std::set<Use> uses;
                for (const Call& call : source.calls) {
                    if (call.offset < definition.bodyStart || call.offset > definition.bodyEnd ||
                        call.name == definition.name) {
                        continue;
                    }
                    const Helpers* scopes[] = {&global, &local[source.path]};
                    for (const Helpers* scope : scopes) {
                        const auto known = scope->find(call.name);
                        if (known == scope->end()) {
                            continue;
                        }
                        const Arguments arguments = argumentsAt(source.text, call.open);
                        for (const Use& use : known->second) {
                            if (use.argument >= arguments.texts.size()) {
                                continue;
                            }
                            const QString handed = handedName(arguments.texts.at(use.argument));
                            const qsizetype at =
                                handed.isEmpty() ? -1 : definition.parameters.indexOf(handed);
                            if (at >= 0) {
                                uses.insert({int(at), use.lookup});
                            }
                        }
                    }
                }
                // A parameter put into an icon field ("options.iconLeft = icon;").
                static const QRegularExpression intoField(kIconField + QStringLiteral(R"(\s*=\s*(\w+)\s*;)"));
                const QString body =
                    source.text.mid(definition.bodyStart, definition.bodyEnd - definition.bodyStart);
                for (auto it = intoField.globalMatch(body); it.hasNext();) {
                    const qsizetype at = definition.parameters.indexOf(it.next().captured(2));
                    if (at >= 0) {
                        uses.insert({int(at), Lookup::plainName});
                    }
                }
                if (uses.empty()) {
                    continue;
                }
                std::set<Use>& known =
                    definition.lambda ? local[source.path][definition.name] : global[definition.name];
                for (const Use& use : uses) {
                    changed |= known.insert(use).second;
                }
            }
        }
    }
    return {global, local};
}

std::vector<Source> sourcesOf(const std::map<QString, QString>& texts) {
    std::vector<Source> sources;
    for (const auto& [path, text] : texts) {
        Source source{path, withoutComments(text), {}, {0}};
        for (qsizetype i = 0; i < source.text.size(); ++i) {
            if (source.text.at(i) == QLatin1Char('\n')) {
                source.lineStarts.push_back(i + 1);
            }
        }
        source.calls = callsOf(source.text);
        sources.push_back(std::move(source));
    }
    return sources;
}

// "file:line: "name" (helper) is not in assets/" for each name without its file.
QStringList namesWithoutAssets(const std::map<QString, QString>& texts, const AssetFiles& files,
                               int* counted = nullptr) {
    const std::vector<Source> sources = sourcesOf(texts);
    const auto [global, local] = helpersOf(sources);
    std::set<std::tuple<QString, int, QString>> missing;
    std::set<QString> names;
    auto check = [&](const Source& source, qsizetype offset, const QString& helper, Lookup lookup,
                     const QString& name) {
        names.insert(name);
        if (!name.isEmpty() && !hasAsset(files, lookup, name)) {
            missing.insert(
                {source.path, source.lineOf(offset), QStringLiteral("\"%1\" (%2)").arg(name, helper)});
        }
    };
    static const QRegularExpression field(
        kIconField +
        QStringLiteral(R"(\s*=\s*(?:QStringLiteral|QLatin1String|QString)\s*\(\s*"([^"]*)\"\s*\))"));
    for (const Source& source : sources) {
        for (const Call& call : source.calls) {
            const Helpers* scopes[] = {&global, &local.at(source.path)};
            for (const Helpers* scope : scopes) {
                const auto known = scope->find(call.name);
                if (known == scope->end()) {
                    continue;
                }
                const Arguments arguments = argumentsAt(source.text, call.open);
                for (const Use& use : known->second) {
                    if (use.argument < arguments.texts.size()) {
                        for (const QString& name : literalNames(arguments.texts.at(use.argument))) {
                            check(source, arguments.offsets.at(use.argument), call.name, use.lookup, name);
                        }
                    }
                }
            }
        }
        for (auto it = field.globalMatch(source.text); it.hasNext();) {
            const auto m = it.next();
            check(source, m.capturedStart(), m.captured(1), Lookup::plainName, m.captured(2));
        }
    }
    if (counted) {
        *counted = int(names.size());
    }
    QStringList out;
    for (const auto& [path, line, what] : missing) {
        out.append(QStringLiteral("%1:%2: %3 is not in assets/").arg(path).arg(line).arg(what));
    }
    return out;
}

TEST(AssetNames, NamesReachTheHelpersDirectlyThroughFieldsAndThroughTheAppsOwnFunctions) {
    const AssetFiles files{QStringLiteral("images/lc_mp1.svg"), QStringLiteral("icons/Edit.svg"),
                           QStringLiteral("images/ic_load.webp"), QStringLiteral("images/chat/answer.png")};
    const std::map<QString, QString> texts{
        {QStringLiteral("app/a/icons.h"),
         QStringLiteral("QWidget* iconTile(const QString& label, const QString& icon);\n")},
        {QStringLiteral("app/a/icons.cpp"),
         QStringLiteral("QWidget* iconTile(const QString& label, const QString& icon)\n{\n"
                        "    return new AssetPicture(icon, QSizeF(20, 20));\n}\n")},
        {QStringLiteral("app/b/page.cpp"),
         QStringLiteral("void build()\n{\n"
                        "    uiAssetPixmap(QStringLiteral(\"lc_mp1\"), QSize(4, 4));\n"
                        "    uiAssetPixmap(QStringLiteral(\"lc_mp9\"), QSize(4, 4));\n"
                        "    new AssetPicture(on ? QStringLiteral(\"Edit\") : QStringLiteral(\"Gone\"), s);\n"
                        "    iconTile(text(\"label_key\"), QStringLiteral(\"ic_tile\"));\n"
                        "    options.iconLeft = QStringLiteral(\"ic_field\");\n"
                        "    ImageUtils::assetsImage(QStringLiteral(\"ic_load\"));\n"
                        "    ImageUtils::assetFile(QStringLiteral(\"assets/images/chat/answer.png\"));\n"
                        "    uiAssetPixmap(QStringLiteral(\"assets/images/lc_mp1.svg\"), QSize(4, 4));\n"
                        "    const auto add = [&](const char* key, const char* icon) {\n"
                        "        row(new AssetPicture(QString::fromLatin1(icon), s));\n    };\n"
                        "    add(\"key\", \"ic_added\");\n"
                        "    uiAssetPixmap(QStringLiteral(\"ic_\") + name, s); // made at run time\n"
                        "    // uiAssetPixmap(QStringLiteral(\"ic_commented\"), s);\n}\n")},
    };
    const QStringList expected{
        QStringLiteral("app/b/page.cpp:4: \"lc_mp9\" (uiAssetPixmap) is not in assets/"),
        QStringLiteral("app/b/page.cpp:5: \"Gone\" (AssetPicture) is not in assets/"),
        QStringLiteral("app/b/page.cpp:6: \"ic_tile\" (iconTile) is not in assets/"),
        QStringLiteral("app/b/page.cpp:7: \"ic_field\" (iconLeft) is not in assets/"),
        QStringLiteral("app/b/page.cpp:10: \"assets/images/lc_mp1.svg\" (uiAssetPixmap) is not in assets/"),
        QStringLiteral("app/b/page.cpp:14: \"ic_added\" (add) is not in assets/"),
    };
    EXPECT_EQ(namesWithoutAssets(texts, files).join(QLatin1Char('\n')).toStdString(),
              expected.join(QLatin1Char('\n')).toStdString());
}

TEST(AssetNames, EveryPictureTheAppNamesIsInTheAssetsFolder) {
    const QDir root(qEnvironmentVariable("MURVEL_TEST_SOURCE_DIR"));
    ASSERT_TRUE(root.exists(QStringLiteral("CMakeLists.txt"))) << root.path().toStdString();
    std::map<QString, QString> texts;
    QDirIterator it(root.filePath(QStringLiteral("app")), {QStringLiteral("*.cpp"), QStringLiteral("*.h")},
                    QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile file(it.next());
        if (file.open(QIODevice::ReadOnly)) {
            texts[root.relativeFilePath(file.fileName())] = QString::fromUtf8(file.readAll());
        }
    }
    ASSERT_GT(texts.size(), 100u);
    const QDir assets(root.absoluteFilePath(QStringLiteral("assets")));
    AssetFiles files;
    for (QDirIterator found(assets.path(), QDir::Files, QDirIterator::Subdirectories); found.hasNext();) {
        files.insert(assets.relativeFilePath(found.next()));
    }
    int counted = 0;
    const QStringList missing = namesWithoutAssets(texts, files, &counted);
    EXPECT_GT(counted, 100) << "the names were read";
    EXPECT_TRUE(missing.isEmpty()) << missing.size() << " names:\n"
                                   << missing.join(QLatin1Char('\n')).toStdString();
}

} // namespace asset_names
