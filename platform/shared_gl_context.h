#pragma once

namespace platform {

// Web views want every OpenGL context to share with one global context (Qt::AA_ShareOpenGLContexts, set
// before the application object). Qt creates that context with the application object, which loads the
// system's OpenGL driver (with a software renderer, its whole compiler) at start-up, before any page needs
// it. Called after the attribute is set and before the application object is made, this leaves a global
// context in place that is made only when createSharedGlContext() is first called.
void deferSharedGlContext();

// Makes the global shared context when it was deferred and is not made yet; does nothing otherwise. Call it
// on the GUI thread before the first object that renders with OpenGL (a web view) exists. Answers whether a
// usable global shared context exists afterwards.
bool createSharedGlContext();

} // namespace platform
