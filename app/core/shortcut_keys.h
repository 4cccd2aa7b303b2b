#pragma once

#include <QString>

#include <vector>

namespace app {

// A logical keyboard key as the toolkit reports it. The four modifiers exist as a generic key and as a
// left and a right key; every other key is known by its label (the upper-case letter, the digit).
struct ShortcutKey {
    enum class Kind {
        Control, ControlLeft, ControlRight,
        Alt, AltLeft, AltRight,
        Shift, ShiftLeft, ShiftRight,
        Meta, MetaLeft, MetaRight,
        Labelled
    };

    Kind kind = Kind::Labelled;
    QString label;

    static ShortcutKey modifier(Kind kind) { return ShortcutKey{kind, {}}; }
    static ShortcutKey labelled(const QString& label) { return ShortcutKey{Kind::Labelled, label}; }

    [[nodiscard]] bool isModifier() const { return kind != Kind::Labelled; }
    // The same modifier without its keyboard side; other keys unchanged.
    [[nodiscard]] ShortcutKey generic() const;

    friend bool operator==(const ShortcutKey& a, const ShortcutKey& b)
    {
        return a.kind == b.kind && (a.kind != Kind::Labelled || a.label == b.label);
    }
};

// A set of keys that keeps the order in which they were added; one shortcut.
class ShortcutKeySet {
public:
    ShortcutKeySet() = default;
    ShortcutKeySet(std::initializer_list<ShortcutKey> keys);

    // Adds the key unless it is in the set already; answers whether it was added.
    bool add(const ShortcutKey& key);
    [[nodiscard]] bool contains(const ShortcutKey& key) const;
    [[nodiscard]] qsizetype size() const { return static_cast<qsizetype>(m_keys.size()); }
    [[nodiscard]] bool isEmpty() const { return m_keys.empty(); }
    [[nodiscard]] const std::vector<ShortcutKey>& keys() const { return m_keys; }

    // Same keys in the same order.
    friend bool operator==(const ShortcutKeySet& a, const ShortcutKeySet& b) { return a.m_keys == b.m_keys; }

private:
    std::vector<ShortcutKey> m_keys;
};

// The pure functions behind the shortcuts of saved phrases, which travel to and from the server as text
// ("Ctrl+Shift+K"): parsing, writing, comparing regardless of a modifier's side, and refusing shortcuts
// that collide with the reserved system shortcuts.
class ShortcutHandler {
public:
    // The 12 modifier keys: generic, left and right of Control, Alt, Shift and Meta.
    static const std::vector<ShortcutKey>& modifierKeys();
    // The 26 reserved key sets: generic Control with C, V, X, Z, Y, A, S, P; generic Alt with F4 and Tab;
    // Control Left and Control Right each with C, V, X, Z, Y, A, S, P.
    static const std::vector<ShortcutKeySet>& windowsSystemShortcuts();

    // Parts between "+" name keys case-insensitively ("ctrl", "alt", "shift", "cmd"/"meta"/"win", one
    // letter or digit); any other part is skipped and a key named twice counts once.
    [[nodiscard]] static ShortcutKeySet parseShortcutString(const QString& text);
    // Keys in set order joined with "+"; modifiers of either side as "Ctrl", "Alt", "Shift", "Win".
    [[nodiscard]] static QString shortcutText(const ShortcutKeySet& keys);
    [[nodiscard]] static bool hasLetterOrDigitKey(const ShortcutKeySet& keys);
    // Left and right modifiers replaced by the generic ones; a left and a right one collapse into one key.
    [[nodiscard]] static ShortcutKeySet normalizeKeys(const ShortcutKeySet& keys);
    // Equal as sets after normalisation.
    [[nodiscard]] static bool areShortcutSetsEqual(const ShortcutKeySet& a, const ShortcutKeySet& b);
    // Equal as sets to a reserved set, comparing the keys exactly as they are.
    [[nodiscard]] static bool hasSystemConflict(const ShortcutKeySet& keys);
};

} // namespace app
