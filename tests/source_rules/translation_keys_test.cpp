// A translation key without a row shows itself: the user reads "file_send_too_large_tip" instead of a
// sentence. This test reads the app's sources, the built-in tables (the rows of every TextRowsRegistration)
// and the literal keys the code hands to the translation helpers: app::text, framework::translate,
// translateArgs, translateParams, and every function or lambda of the app's own that passes one of its text
// parameters on to one of those (keyLabel, toastCentred, a page's t, ...), followed through the headers that
// declare them. It names the file, line and key of each key that lacks a row in one of the four tables. A key
// chosen by a condition between literals counts with both; a named constant counts with its literal.
//
// Out of its reach: keys made at run time (a record's labelKey, a server's message, a key joined from parts),
// keys a widget keeps in a member and translates later, and the JSON language files read at start.
// QObject::tr is refused outright: inside a Q_OBJECT class it shadows any file-local helper of that name and
// never reads the tables.
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <tuple>
#include <vector>

namespace {

// The order is the column order of a table row: field 0 of a row is its key and field table + 1
// belongs to kTableNames[table]. The same index is what tableRows stores in its sets, so a change
// of order here changes which table a missing text is reported for.
const QStringList kTableNames{QStringLiteral("en_US"), QStringLiteral("zh_TW"), QStringLiteral("ru_RU"),
                              QStringLiteral("vi_VN")};

struct Token {
    // Character stays apart from Literal so that 'x' is never taken for a key: keyArgument joins
    // Literal tokens only.
    enum Kind { Identifier, Literal, Number, Character, Punctuation } kind;
    QString text; // the identifier or the punctuation; for a literal its decoded value
    // Where the token starts in the source text; LexedFile::lineOf turns it into a line number.
    qsizetype offset = 0;
};

// The value of the characters of a string literal between its quotes, escapes resolved.
QString literalValue(const QString& body) {
    // For example the eight characters a\"b\nc become a"b, a line break and c. Keys and table rows
    // both go through here, so a key written with escapes compares equal to its row.
    QString out;
    for (qsizetype i = 0; i < body.size(); ++i) {
        const QChar c = body.at(i);
        // A backslash that ends the body has nothing to escape and is copied as it is, which also
        // keeps the body.at(++i) below inside the string.
        if (c != QLatin1Char('\\') || i + 1 >= body.size()) {
            out.append(c);
            continue;
        }
        const QChar e = body.at(++i);
        switch (e.unicode()) {
        case 'n':
            out.append(QLatin1Char('\n'));
            break;
        case 't':
            out.append(QLatin1Char('\t'));
            break;
        case 'r':
            out.append(QLatin1Char('\r'));
            break;
        case '0':
            out.append(QChar(0));
            break;
        default:
            out.append(e);
            break; // \" \\ \' \?
        }
    }
    return out;
}

// A source file reduced to what the checks need. Token ranges and the indices in calls are
// positions in tokens, so tokens must stay unchanged once lexSource has returned.
struct LexedFile {
    std::vector<Token> tokens;
    QStringList includes; // as written between the quotes of #include "..."
    // The offset of each line's first character, ascending from 0, as the binary search in lineOf
    // requires.
    std::vector<qsizetype> lineStarts;
    // The indices ascend because lexSource adds them in token order, and callsOf searches them on
    // that assumption. Declarations and definitions of a name are entered as well as calls, since
    // they too read "name(".
    std::map<QString, std::vector<qsizetype>> calls; // name -> the indices of "name(" in tokens

    int lineOf(qsizetype offset) const {
        return int(std::upper_bound(lineStarts.begin(), lineStarts.end(), offset) - lineStarts.begin());
    }
};

// Digits count as word characters, so code looking for the start of an identifier has to rule them
// out itself.
bool isWordChar(QChar c) {
    return c.isLetterOrNumber() || c == QLatin1Char('_');
}

// The tokens of a C++ source: comments and preprocessor lines left out (the quoted includes kept aside),
// adjacent pieces of one string literal left as separate literal tokens.
LexedFile lexSource(const QString& text) {
    LexedFile out;
    out.lineStarts.push_back(0);
    // Line starts are gathered in a pass of their own because the loop below jumps over comments,
    // directives and raw strings as a whole and would miss the line breaks inside them.
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text.at(i) == QLatin1Char('\n')) {
            out.lineStarts.push_back(i + 1);
        }
    }
    // True until the current line has given a token. Only then does a # open a directive;
    // elsewhere it is ordinary punctuation.
    bool lineStart = true;
    qsizetype i = 0;
    const qsizetype n = text.size();
    // Reads ahead without a bounds check at each use: past the end it gives a null character,
    // which equals none of the characters compared with it.
    auto at = [&](qsizetype k) { return k < n ? text.at(k) : QChar(); };
    while (i < n) {
        const QChar c = text.at(i);
        if (c == QLatin1Char('\n')) {
            lineStart = true;
            ++i;
            continue;
        }
        if (c.isSpace()) {
            ++i;
            continue;
        }
        if (c == QLatin1Char('/') && at(i + 1) == QLatin1Char('/')) {
            // Stops at the line break without consuming it, so that the branch above still sees it
            // and sets lineStart.
            while (i < n && text.at(i) != QLatin1Char('\n')) {
                ++i;
            }
            continue;
        }
        if (c == QLatin1Char('/') && at(i + 1) == QLatin1Char('*')) {
            const qsizetype end = text.indexOf(QLatin1String("*/"), i + 2);
            i = end < 0 ? n : end + 2;
            continue;
        }
        if (c == QLatin1Char('#') && lineStart) {
            qsizetype end = i;
            // A line break right after a backslash continues the directive, so a macro of several
            // lines is left out whole and keys in its body are not seen. For the first character
            // the test of end - 1 is never reached, since that character is the # itself.
            while (end < n && !(text.at(end) == QLatin1Char('\n') && text.at(end - 1) != QLatin1Char('\\'))) {
                ++end;
            }
            const QString directive = text.mid(i, end - i);
            // Only the quoted form matches. Includes in angle brackets are dropped and take no
            // part in Sources::reached.
            static const QRegularExpression include(QStringLiteral(R"x(^#\s*include\s*"([^"]+)")x"));
            if (const auto m = include.match(directive); m.hasMatch()) {
                out.includes.append(m.captured(1));
            }
            i = end;
            continue;
        }
        lineStart = false;
        if (isWordChar(c) && !c.isDigit()) {
            qsizetype end = i;
            while (end < n && isWordChar(text.at(end))) {
                ++end;
            }
            const QString word = text.mid(i, end - i);
            static const QStringList prefixes{QStringLiteral("u8"), QStringLiteral("u"), QStringLiteral("U"),
                                              QStringLiteral("L")};
            static const QStringList rawPrefixes{QStringLiteral("R"), QStringLiteral("u8R"),
                                                 QStringLiteral("uR"), QStringLiteral("UR"),
                                                 QStringLiteral("LR")};
            // A raw string must be recognised while its prefix is read, because backslashes and
            // quotes inside it have no special meaning and the ordinary literal branch would end
            // it too early.
            if (at(end) == QLatin1Char('"') && rawPrefixes.contains(word)) {
                const qsizetype open = text.indexOf(QLatin1Char('('), end + 1);
                // The closing mark repeats the delimiter between the quote and the bracket. For
                // R"x(ab)x" the delimiter is x, the closing mark is )x" and the value is ab.
                const QString close = QLatin1Char(')') + text.mid(end + 1, open - end - 1) + QLatin1Char('"');
                const qsizetype stop = text.indexOf(close, open + 1);
                const qsizetype last = stop < 0 ? n : stop + close.size();
                // The text is stored as it stands, without literalValue, since a raw string has no
                // escapes.
                out.tokens.push_back({Token::Literal, text.mid(open + 1, stop - open - 1), i});
                i = last;
                while (i < n && isWordChar(text.at(i))) {
                    ++i; // a user-defined suffix
                }
                continue;
            }
            // The prefix gives no token. If u in u"agree" became an identifier, the argument would
            // no longer consist of literals alone and keyArgument would find no key in it.
            if (at(end) == QLatin1Char('"') && prefixes.contains(word)) {
                i = end; // the literal itself follows
                continue;
            }
            out.tokens.push_back({Token::Identifier, word, i});
            i = end;
            continue;
        }
        if (c.isDigit()) {
            qsizetype end = i;
            // A digit separator belongs to the number: in 1'000 the apostrophe would otherwise
            // open a character literal and swallow the code behind it up to the next apostrophe or
            // the end of the line.
            while (end < n && (isWordChar(text.at(end)) || text.at(end) == QLatin1Char('.') ||
                               (text.at(end) == QLatin1Char('\'') && isWordChar(at(end + 1))))) {
                ++end;
            }
            out.tokens.push_back({Token::Number, text.mid(i, end - i), i});
            i = end;
            continue;
        }
        if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            qsizetype end = i + 1;
            // An escape moves on by two characters, so \" does not end the literal. A line break
            // does end it, which keeps a stray quote from swallowing the lines that follow.
            while (end < n && text.at(end) != c && text.at(end) != QLatin1Char('\n')) {
                end += text.at(end) == QLatin1Char('\\') ? 2 : 1;
            }
            const QString body = text.mid(i + 1, end - i - 1);
            // Only a string literal is decoded. The body of a character literal is kept as
            // written, as it never serves as a key.
            out.tokens.push_back({c == QLatin1Char('"') ? Token::Literal : Token::Character,
                                  c == QLatin1Char('"') ? literalValue(body) : body, i});
            i = end + 1;
            while (i < n && isWordChar(text.at(i))) {
                ++i; // a user-defined suffix ("..."_s)
            }
            continue;
        }
        // These two pairs become one token each because later checks ask for them by that text. It
        // also keeps the : of a conditional apart from a :: inside one of its branches. Other
        // operators fall apart into single characters.
        if ((c == QLatin1Char(':') && at(i + 1) == QLatin1Char(':')) ||
            (c == QLatin1Char('-') && at(i + 1) == QLatin1Char('>'))) {
            out.tokens.push_back({Token::Punctuation, text.mid(i, 2), i});
            i += 2;
            continue;
        }
        out.tokens.push_back({Token::Punctuation, QString(c), i});
        ++i;
    }
    // Written as k + 1 < size so that a file without tokens is handled: size - 1 on an unsigned
    // zero would wrap to a huge number.
    for (qsizetype k = 0; k + 1 < qsizetype(out.tokens.size()); ++k) {
        if (out.tokens[k].kind == Token::Identifier && out.tokens[k + 1].kind == Token::Punctuation &&
            out.tokens[k + 1].text == QLatin1String("(")) {
            out.calls[out.tokens[k].text].push_back(k);
        }
    }
    return out;
}

// An index outside the tokens gives false, so callers may ask about i - 1, i - 2 or a place behind
// the last token without checking first.
bool isPunct(const std::vector<Token>& t, qsizetype i, const char* p) {
    return i >= 0 && i < qsizetype(t.size()) && t[i].kind == Token::Punctuation &&
           t[i].text == QLatin1String(p);
}

// Has the same bounds rule as isPunct. Comparing the kind as well keeps a string literal "const"
// from passing for the word const.
bool isWord(const std::vector<Token>& t, qsizetype i, const char* w) {
    return i >= 0 && i < qsizetype(t.size()) && t[i].kind == Token::Identifier &&
           t[i].text == QLatin1String(w);
}

// The index of the bracket that closes the one at open, or the end.
qsizetype closingBracket(const std::vector<Token>& t, qsizetype open) {
    // One counter serves all three kinds of bracket, which is enough for balanced code. Brackets
    // inside strings and comments do not disturb it, as they are not punctuation tokens.
    int depth = 0;
    for (qsizetype i = open; i < qsizetype(t.size()); ++i) {
        if (t[i].kind != Token::Punctuation) {
            continue;
        }
        const QString& p = t[i].text;
        if (p == QLatin1String("(") || p == QLatin1String("[") || p == QLatin1String("{")) {
            ++depth;
        } else if ((p == QLatin1String(")") || p == QLatin1String("]") || p == QLatin1String("}")) &&
                   --depth == 0) {
            return i;
        }
    }
    return qsizetype(t.size());
}

using Range = std::pair<qsizetype, qsizetype>; // [first, last)

// The arguments of the call whose "(" is at open, as token ranges.
std::vector<Range> callArguments(const std::vector<Token>& t, qsizetype open) {
    // Works on any bracket, not just a call's: tableRows splits the braces of a row with it and
    // textParameters a parameter list. For f(a, g(b, c)) it gives the two ranges a and g(b, c),
    // since the inner comma lies at depth 1.
    std::vector<Range> out;
    const qsizetype close = closingBracket(t, open);
    qsizetype from = open + 1;
    int depth = 0;
    for (qsizetype i = open + 1; i < close; ++i) {
        if (t[i].kind != Token::Punctuation) {
            continue;
        }
        const QString& p = t[i].text;
        if (p == QLatin1String("(") || p == QLatin1String("[") || p == QLatin1String("{")) {
            ++depth;
        } else if (p == QLatin1String(")") || p == QLatin1String("]") || p == QLatin1String("}")) {
            --depth;
        } else if (p == QLatin1String(",") && depth == 0) {
            out.push_back({from, i});
            from = i + 1;
        }
    }
    // An empty list f() gives no range rather than one empty range, and a trailing comma, as in
    // {a, b,}, adds none.
    if (close > from) {
        out.push_back({from, close});
    }
    return out;
}

// What an argument gives as a key: literal keys, or the one name it passes on.
struct KeyArgument {
    QStringList keys;
    QString name; // a plain or qualified name (its last part)
};

// Calls itself on the branches of a conditional and on the inside of a wrapper, so
// QString(QStringLiteral("a")) or a conditional within a conditional resolves too. Anything it
// does not recognise, such as entry.labelKey or a sum, gives neither keys nor a name, and callers
// then skip the argument.
KeyArgument keyArgument(const std::vector<Token>& t, Range r) {
    auto [b, e] = r;
    if (b >= e) {
        return {};
    }
    // cond ? a : b
    int depth = 0;
    // The conditional is looked for first, because its branches may themselves be wrappers or
    // literals. A ? inside brackets belongs to an inner expression and is passed over.
    for (qsizetype i = b; i < e; ++i) {
        if (t[i].kind != Token::Punctuation) {
            continue;
        }
        const QString& p = t[i].text;
        if (p == QLatin1String("(") || p == QLatin1String("[") || p == QLatin1String("{")) {
            ++depth;
        } else if (p == QLatin1String(")") || p == QLatin1String("]") || p == QLatin1String("}")) {
            --depth;
        } else if (p == QLatin1String("?") && depth == 0) {
            int nested = 0;
            int inner = 0;
            // Finds the : that belongs to this ?. In a ? b ? "x" : "y" : "z" the second ? raises
            // nested to 1, the first : brings it back to 0, and the second : is the match. The
            // branches are then b ? "x" : "y" and "z", which gives the keys x, y and z.
            for (qsizetype j = i + 1; j < e; ++j) {
                if (t[j].kind != Token::Punctuation) {
                    continue;
                }
                const QString& q = t[j].text;
                if (q == QLatin1String("(") || q == QLatin1String("[") || q == QLatin1String("{")) {
                    ++inner;
                } else if (q == QLatin1String(")") || q == QLatin1String("]") || q == QLatin1String("}")) {
                    --inner;
                } else if (inner == 0 && q == QLatin1String("?")) {
                    ++nested;
                } else if (inner == 0 && q == QLatin1String(":") && nested-- == 0) {
                    KeyArgument both = keyArgument(t, {i + 1, j});
                    // A branch that is no literal adds nothing, so with cond ? "a" : other only a
                    // is checked.
                    both.keys += keyArgument(t, {j + 1, e}).keys;
                    // Names in the branches are not followed; without this a name from the first
                    // branch alone would stand for the whole conditional.
                    both.name.clear();
                    return both;
                }
            }
            return {};
        }
    }
    // A wrapper around the key: QStringLiteral(...), QLatin1String(...), QString::fromLatin1(...), ...
    static const QStringList wrappers{QStringLiteral("QStringLiteral"),    QStringLiteral("QLatin1String"),
                                      QStringLiteral("QLatin1StringView"), QStringLiteral("QStringView"),
                                      QStringLiteral("QAnyStringView"),    QStringLiteral("QString"),
                                      QStringLiteral("QByteArrayLiteral"), QStringLiteral("fromLatin1"),
                                      QStringLiteral("fromUtf8"),          QStringLiteral("fromLocal8Bit")};
    // Steps over a leading QString:: so that the static makers such as fromLatin1 are found in the
    // same list as the plain wrappers.
    qsizetype head = b;
    if (isWord(t, b, "QString") && isPunct(t, b + 1, "::")) {
        head = b + 2;
    }
    // The bracket must close at the very end of the argument. QString("x").arg(y) therefore is not
    // taken for the plain key x.
    if (t[head].kind == Token::Identifier && wrappers.contains(t[head].text) && isPunct(t, head + 1, "(") &&
        closingBracket(t, head + 1) == e - 1) {
        return keyArgument(t, {head + 2, e - 1});
    }
    // The range is known not to be empty here, so all_of cannot hold for want of tokens. Adjacent
    // pieces are joined as the language does: "label_" "missing" is the key label_missing.
    if (std::all_of(t.begin() + b, t.begin() + e, [](const Token& k) { return k.kind == Token::Literal; })) {
        QString key;
        for (qsizetype i = b; i < e; ++i) {
            key += t[i].text;
        }
        return {{key}, {}};
    }
    // name, Class::name, ::name
    bool qualified = true;
    // Names and :: have to alternate, starting with a name. app::kGone passes and yields kGone,
    // while a . or an operator anywhere rules the argument out.
    for (qsizetype i = b; i < e; ++i) {
        const bool even = (i - b) % 2 == 0;
        if ((even && t[i].kind != Token::Identifier) || (!even && !isPunct(t, i, "::"))) {
            qualified = false;
        }
    }
    // An odd count means that the range ends with a name and not with a dangling ::.
    if (qualified && (e - b) % 2 == 1) {
        return {{}, t[e - 1].text};
    }
    return {};
}

// A translation function: its name and the position of the key among its arguments.
struct Translator {
    QString name;
    // Counted from 0. One name can stand in the map with several positions, one entry for each
    // parameter that is passed on as a key.
    int keyIndex = 0;
    // The order std::map needs for its keys. Both fields take part, so the same name with another
    // key position is a separate entry.
    bool operator<(const Translator& o) const {
        return std::tie(name, keyIndex) < std::tie(o.name, o.keyIndex);
    }
};

struct CallSite {
    Translator translator;
    // These point into the tokens of the file the call was found in and mean nothing with another
    // file's tokens.
    std::vector<Range> arguments;
    qsizetype offset = 0;
};

// The calls of name(...) between two token indices that can be free-function calls: not a member access, not
// qualified by another namespace or class than app or framework.
std::vector<CallSite> callsOf(const LexedFile& file, const QString& name, qsizetype from, qsizetype to) {
    // A declaration or definition of the name also turns up here when it lies in the range. That
    // does no harm: a parameter such as const char* key is neither a literal nor a single name, so
    // keyArgument gives nothing for it.
    std::vector<CallSite> out;
    const auto found = file.calls.find(name);
    if (found == file.calls.end()) {
        return out;
    }
    const std::vector<Token>& t = file.tokens;
    // The bounds let one index of the whole file serve both a single function body and the full
    // token list.
    for (auto it = std::lower_bound(found->second.begin(), found->second.end(), from);
         it != found->second.end() && *it < to; ++it) {
        const qsizetype i = *it;
        // painter.translate(...) and m_row->text(...) belong to other objects and merely share the
        // name.
        if (isPunct(t, i - 1, ".") || isPunct(t, i - 1, "->")) {
            continue;
        }
        if (isPunct(t, i - 1, "::") && !(isWord(t, i - 2, "app") || isWord(t, i - 2, "framework"))) {
            continue;
        }
        // The 0 is only a placeholder. Callers take the key position from the Translator whose
        // name they searched for.
        out.push_back({{name, 0}, callArguments(t, i + 1), t[i].offset});
    }
    return out;
}

struct Definition {
    QString name;
    // Holds an entry for each parameter, not just the texts, so that an index here is also the
    // index of the argument in a call.
    QStringList parameters; // names of the text parameters, by position; empty for the others
    // A range of tokens that leaves out both braces.
    Range body;             // inside the braces
    // A lambda is known in its own file only, even when a header happens to write the same name.
    bool lambda = false;
    // A qualified definition never hides a translation function of the same name; see hidden in
    // keysWithoutRows.
    bool qualified = false; // Class::name
};

// These are compared with the single identifiers of a parameter, so const char*, const QString&
// and QString all count through one word.
const QStringList& textTypes() {
    static const QStringList types{QStringLiteral("char"),          QStringLiteral("QString"),
                                   QStringLiteral("QLatin1String"), QStringLiteral("QLatin1StringView"),
                                   QStringLiteral("QStringView"),   QStringLiteral("QAnyStringView")};
    return types;
}

// The names of the parameters in the range of a parameter list, empty where it is not a text.
QStringList textParameters(const std::vector<Token>& t, Range list, bool& declaresSomething) {
    // For (int n = 0, const QString& key) the result is an empty string and then key.
    // callArguments wants the bracket itself, which is the token just before the range.
    QStringList out;
    declaresSomething = false;
    for (const Range& p : callArguments(t, list.first - 1)) {
        // A default value is cut off first, or the last token would be part of the value instead
        // of the parameter's name.
        qsizetype end = p.first;
        while (end < p.second && !isPunct(t, end, "=")) {
            ++end;
        }
        bool isText = false;
        int words = 0;
        for (qsizetype i = p.first; i < end; ++i) {
            if (t[i].kind == Token::Identifier) {
                ++words;
                isText |= textTypes().contains(t[i].text);
            }
        }
        // A name needs a type before it, hence at least two identifiers with one of them last. An
        // argument such as x or "agree" fails this, which is how definitionsIn tells a parameter
        // list from the arguments of a call.
        const bool named = end > p.first && t[end - 1].kind == Token::Identifier && words >= 2;
        // Set by a parameter of any type, because a function that takes no text is still a
        // definition.
        declaresSomething |= named;
        out.append(named && isText ? t[end - 1].text : QString());
    }
    return out;
}

std::vector<Definition> definitionsIn(const std::vector<Token>& t) {
    // if (const auto* p = find()) { has the same shape as a function with one named parameter, so
    // these words are excluded by name.
    static const QStringList notFunctions{QStringLiteral("if"),     QStringLiteral("for"),
                                          QStringLiteral("while"),  QStringLiteral("switch"),
                                          QStringLiteral("catch"),  QStringLiteral("return"),
                                          QStringLiteral("sizeof"), QStringLiteral("decltype")};
    std::vector<Definition> out;
    for (qsizetype i = 0; i + 1 < qsizetype(t.size()); ++i) {
        // name(params) [const] [noexcept] [override] [-> type] {
        if (t[i].kind == Token::Identifier && isPunct(t, i + 1, "(") && !notFunctions.contains(t[i].text)) {
            // The scan goes on inside each body it finds, so lambdas stored in a local variable
            // are picked up as definitions of their own.
            const qsizetype close = closingBracket(t, i + 1);
            qsizetype k = close + 1;
            while (k < qsizetype(t.size()) && (isWord(t, k, "const") || isWord(t, k, "noexcept") ||
                                               isWord(t, k, "override") || isWord(t, k, "final"))) {
                ++k;
            }
            // Skips a trailing return type. Stopping at ; as well keeps a mere declaration from
            // running on into the brace of the next function.
            if (isPunct(t, k, "->")) {
                while (k < qsizetype(t.size()) && !isPunct(t, k, "{") && !isPunct(t, k, ";")) {
                    ++k;
                }
            }
            if (!isPunct(t, k, "{")) {
                continue;
            }
            bool declares = false;
            // A function without parameters declares nothing and is dropped below, which loses
            // nothing: it has no text it could pass on.
            const QStringList parameters = textParameters(t, {i + 2, close}, declares);
            if (!declares) {
                continue; // a call followed by a block, a constructor's initialiser
            }
            out.push_back(
                {t[i].text, parameters, {k + 1, closingBracket(t, k)}, false, isPunct(t, i - 1, "::")});
        }
        // name = [captures](params) [mutable] [-> type] {
        if (isPunct(t, i, "[") && isPunct(t, i - 1, "=") && i >= 2 && t[i - 2].kind == Token::Identifier) {
            // The brackets of the capture list are skipped as a whole, whatever they hold. A
            // lambda without a parameter list cannot receive a key and is left out.
            const qsizetype captures = closingBracket(t, i);
            if (!isPunct(t, captures + 1, "(")) {
                continue;
            }
            const qsizetype close = closingBracket(t, captures + 1);
            qsizetype k = close + 1;
            // Passes over mutable, noexcept and a return type alike, up to the body.
            while (k < qsizetype(t.size()) && !isPunct(t, k, "{") && !isPunct(t, k, ";")) {
                ++k;
            }
            if (!isPunct(t, k, "{")) {
                continue;
            }
            bool declares = false;
            const QStringList parameters = textParameters(t, {captures + 2, close}, declares);
            // No check of declares is needed here, since "name = [...](...) {" cannot be mistaken
            // for a call.
            out.push_back({t[i - 2].text, parameters, {k + 1, closingBracket(t, k)}, true, false});
        }
    }
    return out;
}

// Names that a constant binds to literal keys: const char kKey[] = "...", const QString kKey =
// QStringLiteral(...).
std::map<QString, QStringList> constantsIn(const std::vector<Token>& t) {
    // Scopes are not tracked: a constant inside a function counts for the whole file, and of two
    // with the same name the later one stays.
    std::map<QString, QStringList> out;
    for (qsizetype i = 1; i + 1 < qsizetype(t.size()); ++i) {
        if (t[i].kind != Token::Identifier) {
            continue;
        }
        qsizetype eq = i + 1;
        if (isPunct(t, eq, "[") && isPunct(t, eq + 1, "]")) {
            eq += 2;
        }
        if (!isPunct(t, eq, "=")) {
            continue;
        }
        // The declaration runs back to the statement's start; a parameter's default value is no constant.
        bool constant = false;
        // For inline const QString kKey = ... the walk back passes QString and const and stops at
        // the ; or brace before inline. At the start of the file k ends at -1, where isPunct gives
        // false and the constant is accepted.
        qsizetype k = i - 1;
        for (; k >= 0 && !isPunct(t, k, ";") && !isPunct(t, k, "{") && !isPunct(t, k, "}") &&
               !isPunct(t, k, "(") && !isPunct(t, k, ",");
             --k) {
            constant |= isWord(t, k, "const") || isWord(t, k, "constexpr");
        }
        // Stopping at ( or , means that the name stands in a parameter list, or follows another
        // declarator in the same statement.
        if (!constant || isPunct(t, k, "(") || isPunct(t, k, ",")) {
            continue;
        }
        qsizetype end = eq + 1;
        // Round brackets are jumped over, so a comma inside a call in the value does not cut the
        // value short.
        while (end < qsizetype(t.size()) && !isPunct(t, end, ";") && !isPunct(t, end, ",")) {
            end = isPunct(t, end, "(") ? closingBracket(t, end) + 1 : end + 1;
        }
        const KeyArgument value = keyArgument(t, {eq + 1, end});
        // Names bound to anything but literals are left out, so a lookup that succeeds always
        // gives at least one key. A conditional between literals binds the name to both.
        if (!value.keys.isEmpty()) {
            out[t[i].text] = value.keys;
        }
    }
    return out;
}

struct Sources {
    // Keyed by the path from the project's root with forward slashes, the form that quoted
    // includes are compared with.
    std::map<QString, LexedFile> files;

    // The project headers a file reaches through its quoted includes, its own path included.
    const std::set<QString>& reached(const QString& path) {
        if (const auto known = m_reached.find(path); known != m_reached.end()) {
            return known->second;
        }
        // The entry is made before the includes are followed. If headers include each other, the
        // inner visit finds it, still empty, and returns instead of recursing without end.
        std::set<QString>& all = m_reached[path];
        std::set<QString> collected{path};
        const QString folder = path.section(QLatin1Char('/'), 0, -2);
        for (const QString& written : files.at(path).includes) {
            const QString beside = QDir::cleanPath(folder + QLatin1Char('/') + written);
            // The path as written is tried first, as seen from the root, and then beside the
            // including file: "labels.h" in app/b/page.cpp becomes app/b/labels.h. Headers that
            // are not among the files, such as a library's, are ignored.
            const QString header = files.count(written) ? written : files.count(beside) ? beside : QString();
            if (!header.isEmpty()) {
                const std::set<QString>& further = reached(header);
                collected.insert(further.begin(), further.end());
            }
        }
        all = std::move(collected);
        return all;
    }

private:
    std::map<QString, std::set<QString>> m_reached;
};

// Where a translation function applies: everywhere (the framework's and app::text), in the files that reach
// one of the headers declaring it, or in its own file alone.
struct TranslatorScope {
    bool everywhere = false;
    // Every header that writes "name(", so a header that only calls the function counts here as
    // well as one that declares it.
    std::set<QString> headers;
    QString file;
};

// key -> the tables that have a row for it, from every TextRowsRegistration of the sources.
std::map<QString, std::set<int>> tableRows(const Sources& sources) {
    // A key registered in several places collects the tables of all its rows.
    std::map<QString, std::set<int>> rows;
    for (const auto& [path, file] : sources.files) {
        const std::vector<Token>& t = file.tokens;
        for (qsizetype i = 0; i + 2 < qsizetype(t.size()); ++i) {
            // Asks for a variable name behind the type, which leaves out the type's own
            // declaration and its constructor.
            if (!isWord(t, i, "TextRowsRegistration") || t[i + 1].kind != Token::Identifier ||
                !(isPunct(t, i + 2, "{") || isPunct(t, i + 2, "("))) {
                continue;
            }
            qsizetype open = i + 2;
            const qsizetype close = closingBracket(t, open);
            // With the form name({ ... }) the rows lie one bracket deeper. close stays on the
            // outer bracket, which does no harm because only opening braces are acted upon.
            if (isPunct(t, open, "(") && isPunct(t, open + 1, "{")) {
                ++open;
            }
            for (qsizetype k = open + 1; k < close; ++k) {
                if (!isPunct(t, k, "{")) {
                    continue;
                }
                const qsizetype rowEnd = closingBracket(t, k);
                const std::vector<Range> fields = callArguments(t, k);
                if (!fields.empty()) {
                    const KeyArgument key = keyArgument(t, fields.front());
                    // The first field has to be one literal key; a row keyed by a constant or by a
                    // conditional is passed over.
                    if (key.keys.size() == 1) {
                        std::set<int>& present = rows[key.keys.front()];
                        // A short row fills only the tables it reaches. {"half_done", "Half", "半"}
                        // has three fields, so tables 0 and 1 are present and ru_RU and vi_VN will
                        // be reported.
                        for (int table = 0; table < kTableNames.size() && table + 1 < int(fields.size());
                             ++table) {
                            if (!keyArgument(t, fields[table + 1]).keys.isEmpty()) {
                                present.insert(table);
                            }
                        }
                    }
                }
                // Goes on behind the row, so braces nested within a row are not read as rows
                // themselves.
                k = rowEnd;
            }
        }
    }
    return rows;
}

// "file:line: key has no row ..." for each literal key of a translation function that lacks a row in one of
// the tables, and "file:line: ... tr ..." for each call of a tr.
QStringList keysWithoutRows(Sources& sources) {
    // The translation functions, found until no new one turns up: a function that hands one of its text
    // parameters (or a local copy of it) to a translation function as the key is one itself.
    std::map<Translator, std::vector<TranslatorScope>> translators{
        {{QStringLiteral("translate"), 0}, {{true, {}, {}}}},
        {{QStringLiteral("translateArgs"), 0}, {{true, {}, {}}}},
        {{QStringLiteral("translateParams"), 0}, {{true, {}, {}}}},
        {{QStringLiteral("text"), 0}, {{true, {}, {}}}},
    };
    std::map<QString, std::vector<Definition>> definitions;
    // A declaration in a header is in calls because it reads like a call, so this also tells which
    // headers make a function known to other files.
    std::map<QString, std::set<QString>> headersCalling; // name -> the headers that write "name("
    for (const auto& [path, file] : sources.files) {
        definitions[path] = definitionsIn(file.tokens);
        if (path.endsWith(QLatin1String(".h"))) {
            for (const auto& [name, at] : file.calls) {
                headersCalling[name].insert(path);
            }
        }
    }
    // (file, definition, parameter) found translating
    std::set<std::tuple<QString, size_t, int>> translating;
    // A wrapper may be read before the function it wraps is known, so the files are gone through
    // again until a pass adds nothing. Each pass that continues has put a new entry into
    // translating, of which there can be no more than there are parameters, so the loop ends.
    for (bool grew = true; grew;) {
        grew = false;
        for (const auto& [path, defs] : definitions) {
            const LexedFile& file = sources.files.at(path);
            const std::vector<Token>& t = file.tokens;
            for (size_t d = 0; d < defs.size(); ++d) {
                const Definition& def = defs[d];
                for (int p = 0; p < def.parameters.size(); ++p) {
                    if (def.parameters[p].isEmpty() || translating.count({path, d, p})) {
                        continue;
                    }
                    // The parameter and the local copies made of it: const QString name =
                    // QString::fromLatin1(key);
                    std::set<QString> names{def.parameters[p]};
                    // One pass in source order is enough for a copy of a copy made further down.
                    // In keyLabel the line name = QString::fromLatin1(key) resolves to key, so
                    // name joins the set and translate(name) then counts as passing key on.
                    for (qsizetype i = def.body.first; i + 1 < def.body.second; ++i) {
                        if (t[i].kind == Token::Identifier && isPunct(t, i + 1, "=")) {
                            qsizetype end = i + 2;
                            while (end < def.body.second && !isPunct(t, end, ";")) {
                                end = isPunct(t, end, "(") ? closingBracket(t, end) + 1 : end + 1;
                            }
                            // An argument that is not a plain name gives an empty name here, and
                            // the set never holds an empty string, so it cannot match by accident.
                            if (names.count(keyArgument(t, {i + 2, end}).name)) {
                                names.insert(t[i].text);
                            }
                        }
                    }
                    bool passesOn = false;
                    for (const auto& [known, scopes] : translators) {
                        for (const CallSite& call :
                             callsOf(file, known.name, def.body.first, def.body.second)) {
                            // A call with fewer arguments than the key position, such as one that
                            // relies on defaults, is skipped before it is indexed.
                            passesOn |= known.keyIndex < int(call.arguments.size()) &&
                                        names.count(keyArgument(t, call.arguments[known.keyIndex]).name) > 0;
                        }
                    }
                    if (!passesOn) {
                        continue;
                    }
                    translating.insert({path, d, p});
                    TranslatorScope scope;
                    scope.file = path;
                    // A function that no header mentions keeps an empty header set and applies in
                    // its own file only, as a helper in an unnamed namespace should.
                    if (!def.lambda && headersCalling.count(def.name)) {
                        scope.headers = headersCalling.at(def.name);
                    }
                    // Functions of the same name in different files share an entry and add a scope
                    // each. The insertion comes after the loop over translators has finished, so
                    // no iteration is under way in the map.
                    translators[{def.name, p}].push_back(scope);
                    grew = true;
                }
            }
        }
    }

    const std::map<QString, std::set<int>> rows = tableRows(sources);
    QStringList found;
    for (const auto& [path, file] : sources.files) {
        const std::vector<Token>& t = file.tokens;
        const std::set<QString>& reached = sources.reached(path);
        // A free function of this file that takes a text first and translates nothing hides a translation
        // function of its name here.
        std::set<QString> hidden;
        const std::vector<Definition>& defs = definitions.at(path);
        for (size_t d = 0; d < defs.size(); ++d) {
            // In the first test other.cpp has its own text(const QString& raw) that only trims. It
            // is hidden there, so text("a plain text") is not reported as a key.
            if (!defs[d].qualified && !defs[d].parameters.isEmpty() &&
                !defs[d].parameters.front().isEmpty() && !translating.count({path, d, 0})) {
                hidden.insert(defs[d].name);
            }
        }
        std::map<QString, QStringList> constants;
        // emplace keeps the first value met, so among the headers the one first in path order
        // decides when a name occurs twice.
        for (const QString& header : reached) {
            for (const auto& [name, keys] : constantsIn(sources.files.at(header).tokens)) {
                constants.emplace(name, keys);
            }
        }
        for (const auto& [name, keys] : constantsIn(t)) {
            constants[name] = keys; // the file's own first
        }
        std::set<std::pair<int, QString>> reported;
        for (const auto& [translator, scopes] : translators) {
            // hidden takes effect on the functions known everywhere only; a function found through
            // a header or in this very file applies regardless of it.
            const bool applies = std::any_of(scopes.begin(), scopes.end(), [&](const TranslatorScope& scope) {
                return (scope.everywhere && !hidden.count(translator.name)) || scope.file == path ||
                       std::any_of(scope.headers.begin(), scope.headers.end(),
                                   [&](const QString& header) { return reached.count(header) > 0; });
            });
            if (!applies) {
                continue;
            }
            for (const CallSite& call : callsOf(file, translator.name, 0, qsizetype(t.size()))) {
                if (translator.keyIndex >= int(call.arguments.size())) {
                    continue;
                }
                // Literals in the call come first; a name is looked up among the constants only
                // when there are none. A name that is no known constant, such as a parameter,
                // leaves the keys empty and the call unreported.
                KeyArgument argument = keyArgument(t, call.arguments[translator.keyIndex]);
                if (argument.keys.isEmpty() && constants.count(argument.name)) {
                    argument.keys = constants.at(argument.name);
                }
                // The line is that of the function's name. In a call spread over several lines the
                // key itself may stand further down.
                const int line = file.lineOf(call.offset);
                for (const QString& key : argument.keys) {
                    QStringList missing;
                    const auto row = rows.find(key);
                    for (int table = 0; table < kTableNames.size(); ++table) {
                        // A key without any row is missing from all four tables. The message then
                        // leaves out the list of tables, which is added only when some of them
                        // have the key.
                        if (row == rows.end() || !row->second.count(table)) {
                            missing.append(kTableNames[table]);
                        }
                    }
                    // The same line and key can come up under more than one translation function
                    // or twice in one line; the set lets it through once.
                    if (!missing.isEmpty() && reported.insert({line, key}).second) {
                        found.append(path + QLatin1Char(':') + QString::number(line) +
                                     QStringLiteral(": \"") + key + QStringLiteral("\" has no row") +
                                     (row == rows.end()
                                          ? QString()
                                          : QStringLiteral(" in ") + missing.join(QStringLiteral(", "))));
                    }
                }
            }
        }
        // Inside a Q_OBJECT class tr is QObject::tr, whatever the file defines under that name: it reads no
        // table.
        for (qsizetype i = 0; i + 2 < qsizetype(t.size()); ++i) {
            // obj->tr(...) and Other::tr(...) are left alone, while a bare tr and QObject::tr are
            // caught. Only a literal first argument counts, which also leaves out the declaration
            // of a helper named tr.
            const bool trCall = isWord(t, i, "tr") && !isPunct(t, i - 1, ".") && !isPunct(t, i - 1, "->") &&
                                (!isPunct(t, i - 1, "::") || isWord(t, i - 2, "QObject"));
            // callsOf skips these calls because of their qualifier, so they would go unnoticed
            // without this check.
            const bool qtTranslate =
                isWord(t, i, "translate") && isPunct(t, i - 1, "::") &&
                (isWord(t, i - 2, "QCoreApplication") || isWord(t, i - 2, "QApplication"));
            if ((trCall || qtTranslate) && isPunct(t, i + 1, "(") && t[i + 2].kind == Token::Literal) {
                found.append(
                    path + QLatin1Char(':') + QString::number(file.lineOf(t[i].offset)) +
                    QStringLiteral(": \"") + t[i + 2].text +
                    QStringLiteral("\" goes through a tr, which inside a Q_OBJECT class is Qt's and reads "
                                   "none of the tables: use app::text"));
            }
        }
    }
    found.sort();
    return found;
}

// Takes texts and not file names, so the first test can feed in small made-up sources and the
// second the real ones.
Sources sourcesOf(const std::map<QString, QString>& texts) {
    Sources sources;
    for (const auto& [path, text] : texts) {
        sources.files[path] = lexSource(text);
    }
    return sources;
}

TEST(TranslationKeys, AKeyWithoutARowInEveryTableIsNamedWithItsFileAndLine) {
    // Each piece covers a case. keyLabel has its key in second place and is known through
    // labels.h, toastCentred is local to page.cpp, and other.cpp includes neither, so its
    // "elsewhere" and "unreached" must stay unreported. The strings marked not_a_key check that
    // member calls and foreign qualifiers are ignored.
    const std::map<QString, QString> texts{
        {QStringLiteral("app/core/translation_service.h"),
         QStringLiteral(
             "namespace app {\nstruct TextRowsRegistration;\nQString text(const char* key);\n}\n")},
        {QStringLiteral("app/a/a_texts.cpp"),
         QStringLiteral("namespace {\nconst app::TextRowsRegistration aTexts{\n"
                        "    {\"agree\", \"Agree\", \"同意\", \"Согласен\", \"Đồng ý\"},\n"
                        "    {\"file\", \"File\", \"文件\",\n     \"Файл\", \"Tệp\"},\n"
                        "    {\"half_done\", \"Half\", \"半\"},\n"
                        "    {\"Edit \\\"Common\\\"\\nPhrases\", \"Edit\" \" phrases\", \"編輯\", "
                        "\"Изменить\", \"Sửa\"},\n"
                        "    {\"sure\", \"Sure\", \"確定\", \"Да\", \"Chắc\"},\n"
                        "    {\"cancel\", \"Cancel\", \"取消\", \"Отмена\", \"Hủy\"},\n"
                        "    {\"send_fail\", \"Sending failed\", \"發送失敗\", \"Ошибка\", \"Lỗi\"},\n"
                        "};\n}\n")},
        {QStringLiteral("app/ui_kit/labels.h"),
         QStringLiteral("#pragma once\nnamespace app {\nQLabel* keyLabel(QWidget* parent, const char* key);\n"
                        "inline const QString kSendFailed = QStringLiteral(\"send_fail\");\n}\n")},
        {QStringLiteral("app/ui_kit/labels.cpp"),
         QStringLiteral("#include \"app/ui_kit/labels.h\"\nnamespace app {\n"
                        "QLabel* keyLabel(QWidget* parent, const char* key)\n{\n"
                        "    const QString name = QString::fromLatin1(key);\n"
                        "    return new QLabel(framework::translate(name), parent);\n}\n}\n")},
        {QStringLiteral("app/b/page.cpp"),
         QStringLiteral(
             "#include \"app/ui_kit/labels.h\"\n#include \"app/core/translation_service.h\"\n"
             "namespace app {\nnamespace {\n"
             "void toastCentred(const char* key) { UserNotices::toastTextCenter(text(key)); }\n"
             "constexpr char kGone[] = \"gone_key\";\n} // namespace\n"
             "void Page::build() {\n"
             "    keyLabel(this, \"agree\");\n"
             "    keyLabel(this, \"label_\" \"missing\");\n"
             "    toastCentred(\"video_max_size\"); // text(\"in_a_comment\")\n"
             "    toast(framework::translate(QStringLiteral(\"file\")) + app::text(\"half_done\"));\n"
             "    toast(framework::translateArgs(QStringLiteral(\"args_missing\"), {name}));\n"
             "    toast(framework::translate(edited ? QStringLiteral(\"sure\") : "
             "QStringLiteral(\"edited\")));\n"
             "    toast(framework::translate(QStringLiteral(\"Edit \\\"Common\\\"\\nPhrases\")));\n"
             "    toast(framework::translate(kSendFailed) + framework::translate(kGone));\n"
             "    painter.translate(\"not_a_key\");\n"
             "    m_row->text(\"not_a_key\");\n"
             "    Other::text(\"not_a_key\");\n"
             "    framework::translate(entry.labelKey);\n"
             "    QString(\"x\").arg(tr(\"cancel\"));\n}\n}\n")},
        {QStringLiteral("app/c/other.cpp"),
         QStringLiteral(
             "namespace app {\nnamespace {\nQString text(const QString& raw) { return raw.trimmed(); }\n"
             "}\nvoid f() {\n    toastCentred(\"elsewhere\");\n    keyLabel(this, \"unreached\");\n"
             "    show(text(\"a plain text\"));\n"
             "    const auto say = [](const char* key) { return framework::translate(QLatin1String(key)); "
             "};\n"
             "    show(say(\"lambda_missing\"));\n}\n}\n")},
    };
    Sources sources = sourcesOf(texts);
    // The line numbers count the line breaks inside the sources above, so a line added to page.cpp
    // or other.cpp shifts them. The entries stand in the sorted order that keysWithoutRows
    // returns.
    const QString expected =
        QStringList{
            QStringLiteral("app/b/page.cpp:10: \"label_missing\" has no row"),
            QStringLiteral("app/b/page.cpp:11: \"video_max_size\" has no row"),
            QStringLiteral("app/b/page.cpp:12: \"half_done\" has no row in ru_RU, vi_VN"),
            QStringLiteral("app/b/page.cpp:13: \"args_missing\" has no row"),
            QStringLiteral("app/b/page.cpp:14: \"edited\" has no row"),
            QStringLiteral("app/b/page.cpp:16: \"gone_key\" has no row"),
            QStringLiteral(
                "app/b/page.cpp:21: \"cancel\" goes through a tr, which inside a Q_OBJECT class is Qt's and "
                "reads none of the tables: use app::text"),
            QStringLiteral("app/c/other.cpp:10: \"lambda_missing\" has no row"),
        }
            .join(QLatin1Char('\n'));
    EXPECT_EQ(keysWithoutRows(sources).join(QLatin1Char('\n')).toStdString(), expected.toStdString());
}

TEST(TranslationKeys, EveryLiteralKeyOfTheAppHasARowInEveryTable) {
    // If the variable is not set, the path is empty and QDir takes the working directory, so the
    // check for CMakeLists.txt below is what stops a run in the wrong place.
    const QDir root(qEnvironmentVariable("MURVEL_TEST_SOURCE_DIR"));
    ASSERT_TRUE(root.exists(QStringLiteral("CMakeLists.txt"))) << root.path().toStdString();
    // Every source file of the app folder, tracked or not: the build takes them all.
    std::map<QString, QString> texts;
    QDirIterator it(root.filePath(QStringLiteral("app")), {QStringLiteral("*.cpp"), QStringLiteral("*.h")},
                    QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        QFile file(it.next());
        if (file.open(QIODevice::ReadOnly)) {
            // The path relative to the root, such as app/b/page.cpp, is the form in which
            // Sources::reached looks up includes.
            texts[root.relativeFilePath(file.fileName())] = QString::fromUtf8(file.readAll());
        }
    }
    // Guards against an empty success: with no files read there would be no keys and nothing to
    // report.
    ASSERT_GT(texts.size(), 100u);
    Sources sources = sourcesOf(texts);
    // If the form of the registrations changed and tableRows no longer recognised them, every key
    // would be reported. This names the real cause first.
    ASSERT_GT(tableRows(sources).size(), 500u) << "the tables' rows were read";
    const QStringList found = keysWithoutRows(sources);
    EXPECT_TRUE(found.isEmpty()) << found.size() << " keys:\n" << found.join(QLatin1Char('\n')).toStdString();
}

} // namespace
