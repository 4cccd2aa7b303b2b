/*
 * Looks texts up by locale in tables keyed by names such as "pt_BR" or "pt". m_tables holds the
 * tables and m_order the order they were added, which decides between countries of one language.
 * The free functions translate through the shared instance and then fill in placeholders. A key
 * without a translation comes back unchanged.
 */
#include "framework/translations.h"

namespace framework {

Translations& Translations::instance()
{
    static Translations translations;
    return translations;
}

void Translations::addTable(const QString& key, Table table)
{
    m_tables.insert(key, std::move(table));
    // Adding a key again replaces its whole table, without merging, and makes it the newest for
    // lastWithPrefix.
    m_order.removeAll(key);
    m_order.append(key);
}

void Translations::addTables(const std::vector<std::pair<QString, Table>>& tables)
{
    for (const auto& [key, table] : tables) {
        addTable(key, table);
    }
}

bool Translations::hasTable(const QString& key) const { return m_tables.contains(key); }

void Translations::clear()
{
    m_tables.clear();
    m_order.clear();
}

void Translations::setLocale(const QString& language, const QString& country)
{
    // Setting the same locale again sends no signal.
    if (language == m_language && country == m_country) {
        return;
    }
    m_language = language;
    m_country = country;
    emit localeChanged();
}

QString Translations::localeName() const
{
    return m_country.isEmpty() ? m_language : m_language + QLatin1Char('_') + m_country;
}

const Translations::Table* Translations::tableFor(const QString& key) const
{
    auto it = m_tables.constFind(key);
    return it == m_tables.constEnd() ? nullptr : &it.value();
}

const Translations::Table* Translations::lastWithPrefix(const QString& prefix) const
{
    // Walks from the newest table to the oldest.
    for (auto it = m_order.crbegin(); it != m_order.crend(); ++it) {
        if (it->startsWith(prefix)) {
            return tableFor(*it);
        }
    }
    return nullptr;
}

QString Translations::translate(const QString& key) const
{
    if (m_language.isEmpty()) {
        return key;
    }
    const QString full = m_language + QLatin1Char('_') + m_country;
    // The current locale and the fallback are one locale here, so one pass covers both.
    if (const Table* table = tableFor(full); table && table->contains(key)) {
        return table->value(key);
    }
    // For pt_BR the order is "pt_BR", the newest table starting with "pt_", then "pt". Only that
    // one sibling is tried, even if an older one has the key.
    if (const Table* table = lastWithPrefix(m_language + QLatin1Char('_')); table && table->contains(key)) {
        return table->value(key);
    }
    if (const Table* table = tableFor(m_language); table && table->contains(key)) {
        return table->value(key);
    }
    return key;
}

QString translate(const QString& key) { return Translations::instance().translate(key); }

QString translateArgs(const QString& key, const QStringList& arguments)
{
    QString text = translate(key);
    qsizetype from = 0;
    for (const QString& argument : arguments) {
        const qsizetype at = text.indexOf(QLatin1String("%s"), from);
        if (at < 0) {
            break;
        }
        text.replace(at, 2, argument);
        // Searching goes on behind the inserted text, so a "%s" inside an argument stays: "%s and
        // %s" with "100%s" and "b" gives "100%s and b". Surplus arguments are ignored and surplus
        // placeholders remain.
        from = at + argument.size();
    }
    return text;
}

QString translateParams(const QString& key, const QMap<QString, QString>& parameters)
{
    QString text = translate(key);
    for (auto it = parameters.cbegin(); it != parameters.cend(); ++it) {
        // Replaces every occurrence: "Hi @name" with name set to Ann gives "Hi Ann".
        text.replace(QLatin1Char('@') + it.key(), it.value());
    }
    return text;
}

} // namespace framework
