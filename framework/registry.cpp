/*
 * Keeps controllers and services in one map, each entry tied to a route id and stamped with a
 * generation number. Registration inserts the entry first and starts the controller afterwards, so
 * start() can already look itself up. Lazy entries are built in resolve(). When a route leaves,
 * its entries are marked and removed after the frame, and the generation tells whether an entry is
 * still the one that was marked.
 */
#include "framework/registry.h"

#include "framework/frame.h"

#include <cxxabi.h>

#include <cstdlib>
#include <vector>

namespace framework {

Registry& Registry::instance()
{
    static Registry registry;
    return registry;
}

QString Registry::demangle(const char* mangled)
{
    int status = 0;
    char* readable = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
    // A name that cannot be demangled is used as it is. The demangler's buffer comes from malloc,
    // hence the free, which accepts null.
    QString name = QString::fromLatin1(status == 0 && readable ? readable : mangled);
    std::free(readable);
    return name;
}

QString Registry::notFoundMessage(const QString& type, const QString& tag)
{
    return tag.isEmpty() ? QStringLiteral("\"%1\" is not registered").arg(type)
                         : QStringLiteral("\"%1\" with tag \"%2\" is not registered").arg(type, tag);
}

Registry::Entry* Registry::findEntry(const QString& key)
{
    auto it = m_entries.find(key);
    return it == m_entries.end() ? nullptr : &it->second;
}

// The lookup for registering: put, findOrPut and lazyPut use it, while find and tryFind still
// answer an entry that awaits deletion.
Registry::Entry* Registry::live(const QString& key)
{
    Entry* entry = findEntry(key);
    if (!entry) {
        return nullptr;
    }
    if (entry->awaitingDeletion) {
        // The newcomer takes the place of an instance that is already on its way out.
        removeKey(key, true);
        return nullptr;
    }
    return entry;
}

bool Registry::contains(const QString& key) const { return m_entries.contains(key); }

bool Registry::prepared(const QString& key) const
{
    auto it = m_entries.find(key);
    return it != m_entries.end() && !it->second.object && it->second.builder;
}

void Registry::insert(const QString& key, Entry entry)
{
    // Route 0 means no route, and routeRemoved ignores it, so permanent entries are never doomed.
    entry.route = entry.permanent ? 0 : m_currentRoute;
    entry.generation = ++m_generation;
    m_entries[key] = std::move(entry);
}

void* Registry::resolve(const QString& key, Entry& entry)
{
    if (!entry.object) {
        entry.object = entry.builder(entry.controller);
        // A lazy instance belongs to the route created last when it is first looked up.
        if (!entry.permanent && m_currentRoute != 0) {
            entry.route = m_currentRoute;
        }
        // Taken before start() runs, because that hook may change the registry and the entry with
        // it.
        void* raw = entry.object.get();
        started(key);
        return raw;
    }
    return entry.object.get();
}

void Registry::started(const QString& key)
{
    Entry* entry = findEntry(key);
    if (entry && entry->controller) {
        entry->controller->start();
    }
}

bool Registry::removeKey(const QString& key, bool force)
{
    auto it = m_entries.find(key);
    if (it == m_entries.end()) {
        return false;
    }
    if (it->second.permanent && !force) {
        return false;
    }
    // Moved out of the map before close() runs, so the hook finds the key gone or, with fenix,
    // ready to build anew. The local entry keeps the object alive until the hook has returned.
    Entry entry = std::move(it->second);
    if (entry.fenix && entry.builder) {
        it->second = Entry{};
        it->second.builder = entry.builder;
        it->second.fenix = true;
        it->second.generation = ++m_generation;
    } else {
        m_entries.erase(it);
    }
    if (entry.controller) {
        entry.controller->close();
    }
    return true;
}

void Registry::routeRemoved(RouteId route)
{
    if (route == 0) {
        return;
    }
    // If generation 7 is doomed and a newcomer takes the key as 8 before the frame ends, the
    // callback finds 8 and leaves it. Lazy entries not built yet are doomed as well.
    std::vector<std::pair<QString, quint64>> doomed;
    for (auto& [key, entry] : m_entries) {
        if (entry.route == route && !entry.permanent) {
            entry.awaitingDeletion = true;
            doomed.emplace_back(key, entry.generation);
        }
    }
    if (doomed.empty()) {
        return;
    }
    afterFrame([this, doomed = std::move(doomed)] {
        for (const auto& [key, generation] : doomed) {
            // Only the instance that was doomed: a newcomer registered meanwhile stays.
            Entry* entry = findEntry(key);
            if (entry && entry->generation == generation && entry->awaitingDeletion) {
                removeKey(key, true);
            }
        }
    });
}

void Registry::clear()
{
    // The map is emptied first, so close hooks see an empty registry. m_generation keeps counting,
    // so a removal still pending cannot match a later registration.
    auto entries = std::exchange(m_entries, {});
    for (auto& [key, entry] : entries) {
        if (entry.controller) {
            entry.controller->close();
        }
    }
    m_currentRoute = 0;
}

} // namespace framework
