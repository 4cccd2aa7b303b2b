#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

namespace realtime {

// The service's legacy message cipher with a random initialization vector: AES-256-CBC with PKCS#7
// padding; the AES key is the first 32 characters of the lower-case hex SHA-256 digest of the cipher-key
// bytes, taken as ASCII; the wire form is the vector followed by the cipher text. Peers read the same form,
// so none of it may change. The derived key is wiped when the cryptor goes.
class LegacyCryptor final {
public:
    explicit LegacyCryptor(const QByteArray& cipherKey);
    ~LegacyCryptor();
    LegacyCryptor(const LegacyCryptor& other);
    LegacyCryptor& operator=(const LegacyCryptor& other);

    // Vector followed by cipher text, with a fresh vector from the system's cryptographic generator. An
    // empty input gives the vector and one block of padding.
    [[nodiscard]] QByteArray encrypt(const QByteArray& plain) const;
    // The same with a given 16-byte vector (known-answer checks).
    [[nodiscard]] QByteArray encryptWithIv(const QByteArray& plain, const QByteArray& iv) const;
    // Empty when the data is shorter than a vector plus one block, or the padding does not check out.
    [[nodiscard]] std::optional<QByteArray> decrypt(const QByteArray& data) const;

    // Text to standard base64 of the encrypted UTF-8, and back.
    [[nodiscard]] QString encryptText(const QString& text) const;
    [[nodiscard]] std::optional<QString> decryptText(const QString& base64) const;

    static constexpr int kIvSize = 16;

private:
    QByteArray m_aesKey;
};

} // namespace realtime
