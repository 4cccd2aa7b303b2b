/*
 * Turns shortcut texts into sets of keys and back, and compares such sets. ShortcutKeySet keeps
 * insertion order for writing and refuses duplicates, and the order-free comparison relies on the
 * latter. Two kinds of comparison are built on it: one first maps left and right modifiers to the
 * generic key, the other, against the reserved table, takes the keys as they are. The tables are
 * built on first use and shared from then on.
 */
#include "app/core/shortcut_keys.h"

#include <QStringList>

#include <algorithm>

namespace app {

namespace {

using Kind = ShortcutKey::Kind;

// Neither set holds a key twice, so equal sizes and every key of b found in a prove the same
// members. Order does not matter here, unlike in operator==.
bool sameMembers(const ShortcutKeySet& a, const ShortcutKeySet& b)
{
    if (a.size() != b.size()) {
        return false;
    }
    return std::all_of(b.keys().begin(), b.keys().end(), [&](const ShortcutKey& key) { return a.contains(key); });
}

bool isAsciiLetterOrDigit(QChar c)
{
    // Plain ranges rather than QChar's letter test, which would also accept letters such as "É".
    return (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9');
}

} // namespace

ShortcutKey ShortcutKey::generic() const
{
    switch (kind) {
    case Kind::ControlLeft:
    case Kind::ControlRight:
        return modifier(Kind::Control);
    case Kind::AltLeft:
    case Kind::AltRight:
        return modifier(Kind::Alt);
    case Kind::ShiftLeft:
    case Kind::ShiftRight:
        return modifier(Kind::Shift);
    case Kind::MetaLeft:
    case Kind::MetaRight:
        return modifier(Kind::Meta);
    default:
        return *this;
    }
}

// Goes through add(), so a key listed twice is stored once.
ShortcutKeySet::ShortcutKeySet(std::initializer_list<ShortcutKey> keys)
{
    for (const ShortcutKey& key : keys) {
        add(key);
    }
}

// The only place that appends to m_keys, which is what keeps the set free of duplicates. The
// return value tells a new key from a repeated one.
bool ShortcutKeySet::add(const ShortcutKey& key)
{
    if (contains(key)) {
        return false;
    }
    m_keys.push_back(key);
    return true;
}

bool ShortcutKeySet::contains(const ShortcutKey& key) const
{
    return std::find(m_keys.begin(), m_keys.end(), key) != m_keys.end();
}

const std::vector<ShortcutKey>& ShortcutHandler::modifierKeys()
{
    static const std::vector<ShortcutKey> keys = {
        ShortcutKey::modifier(Kind::Control), ShortcutKey::modifier(Kind::ControlLeft),
        ShortcutKey::modifier(Kind::ControlRight), ShortcutKey::modifier(Kind::Alt),
        ShortcutKey::modifier(Kind::AltLeft), ShortcutKey::modifier(Kind::AltRight),
        ShortcutKey::modifier(Kind::Shift), ShortcutKey::modifier(Kind::ShiftLeft),
        ShortcutKey::modifier(Kind::ShiftRight), ShortcutKey::modifier(Kind::Meta),
        ShortcutKey::modifier(Kind::MetaLeft), ShortcutKey::modifier(Kind::MetaRight),
    };
    return keys;
}

const std::vector<ShortcutKeySet>& ShortcutHandler::windowsSystemShortcuts()
{
    static const std::vector<ShortcutKeySet> sets = [] {
        const QStringList letters = {"C", "V", "X", "Z", "Y", "A", "S", "P"};
        std::vector<ShortcutKeySet> result;
        // Called for the generic, the left and the right Control: 3 times 8 letters and the two
        // Alt sets make the 26 entries.
        const auto withControl = [&](Kind control) {
            for (const QString& letter : letters) {
                result.push_back({ShortcutKey::modifier(control), ShortcutKey::labelled(letter)});
            }
        };
        withControl(Kind::Control);
        result.push_back({ShortcutKey::modifier(Kind::Alt), ShortcutKey::labelled("F4")});
        result.push_back({ShortcutKey::modifier(Kind::Alt), ShortcutKey::labelled("Tab")});
        withControl(Kind::ControlLeft);
        withControl(Kind::ControlRight);
        return result;
    }();
    return sets;
}

// "Ctrl+Shift+K" gives Control, Shift and the label K in that order. An empty text splits into one
// empty part, which is skipped, so the result is an empty set. Parts are compared with their
// blanks: "Ctrl + K" names no key.
ShortcutKeySet ShortcutHandler::parseShortcutString(const QString& text)
{
    ShortcutKeySet keys;
    for (const QString& part : text.split(u'+')) {
        const QString lower = part.toLower();
        if (lower == u"ctrl") {
            keys.add(ShortcutKey::modifier(Kind::Control));
        } else if (lower == u"alt") {
            keys.add(ShortcutKey::modifier(Kind::Alt));
        } else if (lower == u"shift") {
            keys.add(ShortcutKey::modifier(Kind::Shift));
        } else if (lower == u"cmd" || lower == u"meta" || lower == u"win") {
            keys.add(ShortcutKey::modifier(Kind::Meta));
        } else {
            const QString upper = part.toUpper();
            // Measured after upper-casing, which can lengthen a text: "ß" becomes "SS" and is
            // skipped. "F4" has two characters as well, so "Alt+F4" yields Alt alone.
            if (upper.size() == 1) {
                const QChar c = upper.at(0);
                if ((c >= u'0' && c <= u'9') || (c >= u'A' && c <= u'Z')) {
                    // Stored in upper case, so that "k" and "K" are the same key when labels are
                    // compared.
                    keys.add(ShortcutKey::labelled(upper));
                }
            }
        }
    }
    return keys;
}

QString ShortcutHandler::shortcutText(const ShortcutKeySet& keys)
{
    QStringList parts;
    for (const ShortcutKey& key : keys.keys()) {
        // Switching on the generic kind covers both sides of a modifier with one case. Meta is
        // written as "Win", which parseShortcutString reads back as Meta; other keys show their
        // label unchanged.
        switch (key.generic().kind) {
        case Kind::Control:
            parts << QStringLiteral("Ctrl");
            break;
        case Kind::Alt:
            parts << QStringLiteral("Alt");
            break;
        case Kind::Shift:
            parts << QStringLiteral("Shift");
            break;
        case Kind::Meta:
            parts << QStringLiteral("Win");
            break;
        default:
            parts << key.label;
            break;
        }
    }
    return parts.join(u'+');
}

// False for an empty set and for modifiers alone. A label such as "F4" does not count, as it is
// longer than one character.
bool ShortcutHandler::hasLetterOrDigitKey(const ShortcutKeySet& keys)
{
    return std::any_of(keys.keys().begin(), keys.keys().end(), [](const ShortcutKey& key) {
        return !key.isModifier() && key.label.size() == 1 && isAsciiLetterOrDigit(key.label.at(0));
    });
}

ShortcutKeySet ShortcutHandler::normalizeKeys(const ShortcutKeySet& keys)
{
    ShortcutKeySet result;
    for (const ShortcutKey& key : keys.keys()) {
        // add() drops the repeat when both sides are present: Control Left, Control Right and K
        // become Control and K.
        result.add(key.generic());
    }
    return result;
}

// Control Left with K equals K with generic Control: the side is removed first and the order is
// ignored.
bool ShortcutHandler::areShortcutSetsEqual(const ShortcutKeySet& a, const ShortcutKeySet& b)
{
    return sameMembers(normalizeKeys(a), normalizeKeys(b));
}

// The keys are not normalised here, which is why the table lists Control in all three forms. A
// reserved set has to match completely: Control, Shift and C together do not collide with Control
// and C.
bool ShortcutHandler::hasSystemConflict(const ShortcutKeySet& keys)
{
    const auto& reserved = windowsSystemShortcuts();
    return std::any_of(reserved.begin(), reserved.end(),
                       [&](const ShortcutKeySet& set) { return sameMembers(set, keys); });
}

} // namespace app
