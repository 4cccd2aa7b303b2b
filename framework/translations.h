#pragma once

#include <QHash>
#include <QMap>
#include <QObject>
#include <QString>
#include <QStringList>

#include <vector>

namespace framework {

// Translation tables by locale key ("en_US"), looked up when a text is displayed. A key that no table
// holds shows as itself.
class Translations : public QObject {
    Q_OBJECT
public:
    using Table = QHash<QString, QString>;

    static Translations& instance();

    // Adds a table, replacing one of the same key; tables added later win the language-prefix lookup.
    void addTable(const QString& key, Table table);
    void addTables(const std::vector<std::pair<QString, Table>>& tables);
    bool hasTable(const QString& key) const;
    // The keys of the tables held now, in the order they were (last) added.
    QStringList tableKeys() const { return m_order; }
    void clear();

    // The current locale (language, country); the fallback locale is the same one.
    void setLocale(const QString& language, const QString& country);
    QString language() const { return m_language; }
    QString country() const { return m_country; }
    QString localeName() const;

    QString translate(const QString& key) const;

signals:
    void localeChanged();

private:
    const Table* tableFor(const QString& key) const;
    const Table* lastWithPrefix(const QString& prefix) const;

    QHash<QString, Table> m_tables;
    QStringList m_order; // keys in the order they were (last) added
    QString m_language;
    QString m_country;
};

// The text of key in the current locale.
QString translate(const QString& key);
// The text with each "%s" replaced by the next argument, in order.
QString translateArgs(const QString& key, const QStringList& arguments);
// The text with each "@name" replaced by the parameter of that name.
QString translateParams(const QString& key, const QMap<QString, QString>& parameters);

} // namespace framework
