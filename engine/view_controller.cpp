/*
 * Creates or adopts an engine; a failed creation leaves it null, so the resize is skipped and the
 * error text stays readable.
 */
#include "engine/view_controller.h"

namespace engine {

ViewController::ViewController(int width, int height, const Project& project)
    : m_engine(Engine::create(project, &m_error))
{
    if (m_engine && m_engine->view()) {
        m_engine->view()->resize(width, height);
    }
}

ViewController::ViewController(std::unique_ptr<Engine> engine)
    : m_engine(std::move(engine))
{
}

ViewController::~ViewController() = default;

} // namespace engine
