#pragma once

#include "framework/controller.h"

#include <QString>

#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <type_traits>
#include <typeinfo>

namespace framework {

class RegistryError : public std::runtime_error {
public:
    explicit RegistryError(const QString& message)
        : std::runtime_error(message.toStdString())
    {
    }
};

// Process-wide registry of controllers and services by type and tag.
//
// Lifetime rules: an instance is linked to the route created last when it starts (at registration, or at
// its first lookup when registered lazily). When that route leaves the stack its instances are deleted
// after the current frame, controllers with their close hook. Registering a type and tag that is already
// registered keeps the registered instance and drops the new one unstarted, unless the registered one is
// waiting for deletion. Permanent registrations outlive every route.
class Registry {
public:
    using RouteId = quint64;

    static Registry& instance();

    template <typename T> T& put(std::unique_ptr<T> object, const QString& tag = {}, bool permanent = false)
    {
        const QString key = keyFor<T>(tag);
        if (Entry* existing = live(key)) {
            if (existing->object || existing->builder) {
                return *static_cast<T*>(resolve(key, *existing));
            }
        }
        Entry entry = makeEntry<T>(permanent);
        entry.object = wrap(std::move(object), entry.controller);
        T* raw = static_cast<T*>(entry.object.get());
        insert(key, std::move(entry));
        started(key);
        return *raw;
    }

    // The live instance, or the one make() builds, registered now. Views that may be built before or after
    // their controller find it through here: an instance whose route has left is deleted after the current
    // frame, so it is replaced, not handed out again (tryFind would answer it).
    template <typename T, typename Make> T& findOrPut(Make make, const QString& tag = {})
    {
        if (Entry* existing = live(keyFor<T>(tag))) {
            if (existing->object || existing->builder) {
                return *static_cast<T*>(resolve(keyFor<T>(tag), *existing));
            }
        }
        return put<T>(make(), tag);
    }

    // Registers a builder; the instance is made and started at its first lookup. fenix keeps the builder
    // after the instance is deleted, so a later lookup makes a new one.
    template <typename T>
    void lazyPut(std::function<std::unique_ptr<T>()> builder, const QString& tag = {}, bool fenix = false)
    {
        const QString key = keyFor<T>(tag);
        if (live(key)) {
            return;
        }
        Entry entry = makeEntry<T>(false);
        entry.fenix = fenix;
        entry.builder = [builder = std::move(builder)](Controller*& controller) {
            return wrap(builder(), controller);
        };
        insert(key, std::move(entry));
    }

    // The registered instance; a lazy one is made and started now. Throws RegistryError when none is.
    template <typename T> T& find(const QString& tag = {})
    {
        const QString key = keyFor<T>(tag);
        Entry* entry = findEntry(key);
        if (!entry) {
            throw RegistryError(notFoundMessage(typeName<T>(), tag));
        }
        return *static_cast<T*>(resolve(key, *entry));
    }

    template <typename T> T* tryFind(const QString& tag = {})
    {
        const QString key = keyFor<T>(tag);
        Entry* entry = findEntry(key);
        return entry ? static_cast<T*>(resolve(key, *entry)) : nullptr;
    }

    template <typename T> bool isRegistered(const QString& tag = {}) const { return contains(keyFor<T>(tag)); }
    // Registered lazily and not made yet.
    template <typename T> bool isPrepared(const QString& tag = {}) const { return prepared(keyFor<T>(tag)); }

    // Deletes the registration now (a controller's close hook runs). A permanent one only with force.
    template <typename T> bool remove(const QString& tag = {}, bool force = false)
    {
        return removeKey(keyFor<T>(tag), force);
    }

    // The navigator reports the route it has just created and the routes that left the stack.
    void setCurrentRoute(RouteId route) { m_currentRoute = route; }
    RouteId currentRoute() const { return m_currentRoute; }
    void routeRemoved(RouteId route);

    // Deletes every registration, permanent ones too (sign-out of the whole app, tests).
    void clear();

private:
    struct Entry {
        std::shared_ptr<void> object;
        Controller* controller = nullptr;
        std::function<std::shared_ptr<void>(Controller*&)> builder;
        bool permanent = false;
        bool fenix = false;
        bool awaitingDeletion = false;
        RouteId route = 0;
        quint64 generation = 0;
    };

    template <typename T> static QString keyFor(const QString& tag)
    {
        return QString::fromLatin1(typeid(T).name()) + QLatin1Char('#') + tag;
    }
    template <typename T> static QString typeName() { return demangle(typeid(T).name()); }
    static QString demangle(const char* mangled);
    static QString notFoundMessage(const QString& type, const QString& tag);

    template <typename T> static Entry makeEntry(bool permanent)
    {
        Entry entry;
        entry.permanent = permanent;
        return entry;
    }

    // Keeps the object alive as type-erased shared state; QObjects are deleted on a later turn of the event
    // loop, since deletion may be asked from inside one of their own slots.
    template <typename T> static std::shared_ptr<void> wrap(std::unique_ptr<T> object, Controller*& controller)
    {
        if constexpr (std::is_base_of_v<Controller, T>) {
            controller = object.get();
        } else {
            controller = nullptr;
        }
        if constexpr (std::is_base_of_v<QObject, T>) {
            return std::shared_ptr<T>(object.release(), [](T* raw) { raw->deleteLater(); });
        } else {
            return std::shared_ptr<T>(std::move(object));
        }
    }

    Entry* findEntry(const QString& key);
    Entry* live(const QString& key);
    bool contains(const QString& key) const;
    bool prepared(const QString& key) const;
    void insert(const QString& key, Entry entry);
    void* resolve(const QString& key, Entry& entry);
    void started(const QString& key);
    bool removeKey(const QString& key, bool force);

    std::map<QString, Entry> m_entries;
    RouteId m_currentRoute = 0;
    quint64 m_generation = 0;
};

// Shorthands for the process-wide registry.
template <typename T> T& find(const QString& tag = {}) { return Registry::instance().find<T>(tag); }

} // namespace framework
