#pragma once

#include <QObject>

#include <memory>

namespace framework {

// Tells a coroutine whether its controller is still open. Take one before the first co_await and test it
// after every resumption: a closed controller must not be touched.
class LifeGuard {
public:
    LifeGuard() = default;
    explicit LifeGuard(std::shared_ptr<const bool> open)
        : m_open(std::move(open))
    {
    }
    explicit operator bool() const { return m_open && *m_open; }

private:
    std::shared_ptr<const bool> m_open;
};

// Base of the app's controllers. The registry starts and closes them: onInit when started, onReady after
// the next frame, onClose when deleted.
class Controller : public QObject {
    Q_OBJECT
public:
    Controller();
    ~Controller() override;

    bool isInitialized() const { return m_initialized; }
    bool isClosed() const { return !*m_open; }
    LifeGuard guard() const { return LifeGuard(m_open); }

    // Called by the registry; each runs at most once.
    void start();
    void close();

signals:
    void closed();

protected:
    virtual void onInit() {}
    virtual void onReady() {}
    virtual void onClose() {}

private:
    std::shared_ptr<bool> m_open = std::make_shared<bool>(true);
    bool m_initialized = false;
};

} // namespace framework
