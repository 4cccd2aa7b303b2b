#pragma once

#include "realtime/cryptor.h"

#include <QString>

#include <memory>
#include <optional>

namespace realtime {

// The keys a request is made with. The keys are deployment settings and never reach a log: this type has
// no text form on purpose.
class Keyset {
public:
    Keyset() = default;
    Keyset(QString subscribeKey, QString publishKey, QString userId);

    // The same keyset with the message cipher on: the cipher key is 16 bytes written as standard base64.
    // Empty when the text is not such a key.
    [[nodiscard]] std::optional<Keyset> withCipherKey(const QString& cipherKeyBase64) const;
    [[nodiscard]] Keyset withCipherKeyBytes(const QByteArray& cipherKey) const;
    [[nodiscard]] Keyset withUserId(QString userId) const;

    const QString& subscribeKey() const { return m_subscribeKey; }
    const QString& publishKey() const { return m_publishKey; }
    const QString& userId() const { return m_userId; }
    // Null for a keyset without cipher key.
    const LegacyCryptor* cryptor() const { return m_cryptor.get(); }
    bool hasCipher() const { return m_cryptor != nullptr; }

    static constexpr int kCipherKeySize = 16;

private:
    QString m_subscribeKey;
    QString m_publishKey;
    QString m_userId;
    std::shared_ptr<const LegacyCryptor> m_cryptor;
};

} // namespace realtime
