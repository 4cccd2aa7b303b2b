#include "realtime/keyset.h"

#include <openssl/crypto.h>

namespace realtime {

Keyset::Keyset(QString subscribeKey, QString publishKey, QString userId)
    : m_subscribeKey(std::move(subscribeKey))
    , m_publishKey(std::move(publishKey))
    , m_userId(std::move(userId))
{
}

std::optional<Keyset> Keyset::withCipherKey(const QString& cipherKeyBase64) const
{
    auto decoded = QByteArray::fromBase64Encoding(cipherKeyBase64.trimmed().toLatin1(),
                                                  QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded || decoded.decoded.size() != kCipherKeySize) {
        return std::nullopt;
    }
    Keyset copy = withCipherKeyBytes(decoded.decoded);
    OPENSSL_cleanse(decoded.decoded.data(), static_cast<size_t>(decoded.decoded.size()));
    return copy;
}

Keyset Keyset::withCipherKeyBytes(const QByteArray& cipherKey) const
{
    Keyset copy = *this;
    copy.m_cryptor = std::make_shared<const LegacyCryptor>(cipherKey);
    return copy;
}

Keyset Keyset::withUserId(QString userId) const
{
    Keyset copy = *this;
    copy.m_userId = std::move(userId);
    return copy;
}

} // namespace realtime
