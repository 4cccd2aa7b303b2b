#pragma once

#include "engine/engine.h"

#include <QString>

#include <memory>

namespace engine {

// Creates the engine on the project's app code with a view of the given size. When the app code cannot be
// loaded, engine() is null and error() says why.
class ViewController {
public:
    ViewController(int width, int height, const Project& project);
    // For hosts that bring their own engine (tests).
    explicit ViewController(std::unique_ptr<Engine> engine);
    ~ViewController();

    Engine* engine() const { return m_engine.get(); }
    QWidget* view() const { return m_engine ? m_engine->view() : nullptr; }
    const QString& error() const { return m_error; }

private:
    QString m_error; // before m_engine: creating the engine writes it
    std::unique_ptr<Engine> m_engine;
};

} // namespace engine
