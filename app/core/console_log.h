#pragma once

#include <QString>

#include <functional>

namespace app {

// Where console lines go: stderr by default; tests capture them. Every line passes the secret redaction
// first, so no console line holds a token, password, lock code or payment password.
class ConsoleLog final {
public:
    using Sink = std::function<void(const QString& line, bool isError)>;
    static void setSink(Sink sink); // an empty sink restores stderr
    static void write(const QString& line, bool isError = false);

    // Development builds are those without NDEBUG, or any build run with MURVEL_DEVELOPMENT=1.
    static bool isDevelopmentBuild();
    static void setDevelopmentBuild(bool development);
};

// The console logger of development builds: in production builds both print nothing.
class LogUtil final {
public:
    static void d(const QString& message);
    static void e(const QString& message);
};

// The app package's console logger: long error texts are printed in framed pieces of 128 characters.
class IMLogUtil final {
public:
    static constexpr char kTag[] = "MurvelIM";
    static void e(const QString& text);
    static void d(const QString& text);
};

// The log writer handed to the routing component.
void localLogWriter(const QString& text, bool isError = false);

} // namespace app
