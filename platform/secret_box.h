#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace platform {

// Protects small secrets (login tokens, the app-lock code) that are kept in a settings file.
//
// On Windows the values are sealed with the per-user data protection of the OS ("dpapi1:" prefix).
// Elsewhere they are sealed with AES-256-GCM under a random 32-byte key that is made once per OS user
// and kept in a file only that user can read (mode 0600); the stored form is
// "enc1:" + base64(12-byte nonce | cipher text | 16-byte tag).
//
// A caller may rely on: protect() never answers the clear text; unprotect() answers nothing for a value
// that was altered or sealed under another key, and never reveals anything about the value then.
class SecretBox final {
public:
    // keyFilePath: where the key file lives (ignored on Windows).
    explicit SecretBox(QString keyFilePath);
    ~SecretBox();
    SecretBox(const SecretBox&) = delete;
    SecretBox& operator=(const SecretBox&) = delete;

    // Whether a stored text carries one of the protected forms' prefixes.
    [[nodiscard]] static bool isProtected(const QString& stored);

    // The stored form of a secret; empty when it cannot be sealed (no key, no randomness).
    [[nodiscard]] QString protect(const QString& secret);
    // The secret of a stored form; nothing when the text is not a protected form or fails to open.
    [[nodiscard]] std::optional<QString> unprotect(const QString& stored);

    QString keyFilePath() const { return m_keyFilePath; }

private:
    bool ensureKey();

    QString m_keyFilePath;
    QByteArray m_key;
};

} // namespace platform
