#include "realtime/cryptor.h"

#include <QCryptographicHash>

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

#include <memory>
#include <stdexcept>

namespace realtime {

namespace {
struct CipherContextFree {
    void operator()(EVP_CIPHER_CTX* context) const { EVP_CIPHER_CTX_free(context); }
};
using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, CipherContextFree>;

void wipe(QByteArray& bytes)
{
    if (!bytes.isEmpty()) {
        OPENSSL_cleanse(bytes.data(), static_cast<size_t>(bytes.size()));
    }
    bytes.clear();
}

const unsigned char* bytesOf(const QByteArray& data) { return reinterpret_cast<const unsigned char*>(data.constData()); }
} // namespace

LegacyCryptor::LegacyCryptor(const QByteArray& cipherKey)
{
    QByteArray digestHex = QCryptographicHash::hash(cipherKey, QCryptographicHash::Sha256).toHex();
    m_aesKey = digestHex.left(32);
    wipe(digestHex);
}

LegacyCryptor::~LegacyCryptor() { wipe(m_aesKey); }

LegacyCryptor::LegacyCryptor(const LegacyCryptor& other)
    : m_aesKey(other.m_aesKey)
{
    m_aesKey.detach();
}

LegacyCryptor& LegacyCryptor::operator=(const LegacyCryptor& other)
{
    if (this != &other) {
        wipe(m_aesKey);
        m_aesKey = other.m_aesKey;
        m_aesKey.detach();
    }
    return *this;
}

QByteArray LegacyCryptor::encrypt(const QByteArray& plain) const
{
    QByteArray iv(kIvSize, Qt::Uninitialized);
    if (RAND_bytes(reinterpret_cast<unsigned char*>(iv.data()), kIvSize) != 1) {
        throw std::runtime_error("no random bytes for the initialization vector");
    }
    return encryptWithIv(plain, iv);
}

QByteArray LegacyCryptor::encryptWithIv(const QByteArray& plain, const QByteArray& iv) const
{
    if (iv.size() != kIvSize) {
        throw std::invalid_argument("the initialization vector must have 16 bytes");
    }
    CipherContext context(EVP_CIPHER_CTX_new());
    if (!context || EVP_EncryptInit_ex(context.get(), EVP_aes_256_cbc(), nullptr, bytesOf(m_aesKey), bytesOf(iv)) != 1) {
        throw std::runtime_error("cipher set-up failed");
    }
    QByteArray out = iv;
    out.resize(kIvSize + plain.size() + kIvSize);
    auto* cursor = reinterpret_cast<unsigned char*>(out.data()) + kIvSize;
    int written = 0;
    int total = 0;
    if (EVP_EncryptUpdate(context.get(), cursor, &written, bytesOf(plain), static_cast<int>(plain.size())) != 1) {
        throw std::runtime_error("encryption failed");
    }
    total += written;
    if (EVP_EncryptFinal_ex(context.get(), cursor + total, &written) != 1) {
        throw std::runtime_error("encryption failed");
    }
    total += written;
    out.resize(kIvSize + total);
    return out;
}

std::optional<QByteArray> LegacyCryptor::decrypt(const QByteArray& data) const
{
    if (data.size() < 2 * kIvSize || (data.size() - kIvSize) % kIvSize != 0) {
        return std::nullopt;
    }
    CipherContext context(EVP_CIPHER_CTX_new());
    if (!context ||
        EVP_DecryptInit_ex(context.get(), EVP_aes_256_cbc(), nullptr, bytesOf(m_aesKey), bytesOf(data)) != 1) {
        return std::nullopt;
    }
    const QByteArray cipherText = data.mid(kIvSize);
    QByteArray out(cipherText.size() + kIvSize, Qt::Uninitialized);
    auto* cursor = reinterpret_cast<unsigned char*>(out.data());
    int written = 0;
    int total = 0;
    if (EVP_DecryptUpdate(context.get(), cursor, &written, bytesOf(cipherText), static_cast<int>(cipherText.size())) != 1) {
        return std::nullopt;
    }
    total += written;
    if (EVP_DecryptFinal_ex(context.get(), cursor + total, &written) != 1) {
        return std::nullopt;
    }
    total += written;
    out.resize(total);
    return out;
}

QString LegacyCryptor::encryptText(const QString& text) const
{
    return QString::fromLatin1(encrypt(text.toUtf8()).toBase64());
}

std::optional<QString> LegacyCryptor::decryptText(const QString& base64) const
{
    auto decoded = QByteArray::fromBase64Encoding(base64.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded) {
        return std::nullopt;
    }
    auto plain = decrypt(*decoded);
    if (!plain) {
        return std::nullopt;
    }
    return QString::fromUtf8(*plain);
}

} // namespace realtime
