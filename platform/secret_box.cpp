/*
 * Seals secrets into text that can be stored, and opens them again. On Windows the system's DPAPI
 * does the work and no key is kept here. Elsewhere values are sealed with AES-256-GCM under a
 * random key from the key file, which ensureKey() loads or creates at first need and keeps in
 * m_key for later calls. A prefix on the sealed text names the scheme, and unprotect() accepts
 * only its own platform's. Failure shows as an empty string from protect() and as no value from
 * unprotect().
 */
#include "platform/secret_box.h"

#include "platform/private_files.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#ifdef _WIN32
#include <windows.h>
#include <dpapi.h>
#else
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>
#endif

namespace platform {

namespace {
// These prefixes are part of the stored values: after a change, unprotect() refuses everything
// sealed before.
constexpr char kAesPrefix[] = "enc1:";
constexpr char kDpapiPrefix[] = "dpapi1:";
#ifndef _WIN32
// 32 bytes are the 256 bits that AES-256 takes. Nonce and tag add 28 bytes to every sealed value.
constexpr int kKeySize = 32;
constexpr int kNonceSize = 12;
constexpr int kTagSize = 16;

void wipe(QByteArray& bytes)
{
    if (!bytes.isEmpty()) {
        // Unlike a plain memset() before a release, this clearing is not optimized away.
        OPENSSL_cleanse(bytes.data(), static_cast<size_t>(bytes.size()));
    }
    bytes.clear();
}

// Writes a fresh key readable only by its owner; an existing file is never overwritten here.
bool writeKeyFile(const QString& path, const QByteArray& key)
{
    makePrivateFolder(QFileInfo(path).absolutePath());
    const QByteArray native = QFile::encodeName(path);
    // O_EXCL makes creation fail if the file exists, so of two processes starting together only
    // one writes its key and the other gets false.
    const int fd = ::open(native.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        return false;
    }
    qsizetype written = 0;
    while (written < key.size()) {
        const ssize_t n = ::write(fd, key.constData() + written, static_cast<size_t>(key.size() - written));
        // A signal may interrupt the write before any byte is taken; it is simply tried again.
        // Short writes continue from the count so far, and any other failure removes the file, so
        // that no partial key stays behind.
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            ::close(fd);
            ::unlink(native.constData());
            return false;
        }
        written += n;
    }
    // The key should be on disk before anything is sealed under it, since losing it makes those
    // values unreadable.
    const bool synced = ::fsync(fd) == 0;
    ::close(fd);
    return synced;
}
#endif
} // namespace

SecretBox::SecretBox(QString keyFilePath)
    : m_keyFilePath(std::move(keyFilePath))
{
}

SecretBox::~SecretBox()
{
#ifndef _WIN32
    wipe(m_key);
#endif
}

// Looks at the prefix alone, and at both schemes on every platform; a true answer doesn't mean
// that the value can be opened here.
bool SecretBox::isProtected(const QString& stored)
{
    return stored.startsWith(QLatin1String(kAesPrefix)) || stored.startsWith(QLatin1String(kDpapiPrefix));
}

#ifdef _WIN32

// DPAPI manages its own keys, so there is nothing to prepare.
bool SecretBox::ensureKey() { return true; }

QString SecretBox::protect(const QString& secret)
{
    QByteArray plain = secret.toUtf8();
    // The blob only points into plain, which must stay alive and unchanged until the call is done.
    DATA_BLOB in{static_cast<DWORD>(plain.size()), reinterpret_cast<BYTE*>(plain.data())};
    DATA_BLOB out{};
    QString stored;
    // With CRYPTPROTECT_UI_FORBIDDEN the call fails instead of showing a prompt.
    if (CryptProtectData(&in, nullptr, nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &out)) {
        stored = QLatin1String(kDpapiPrefix) +
                 QString::fromLatin1(QByteArray(reinterpret_cast<const char*>(out.pbData), out.cbData).toBase64());
        LocalFree(out.pbData);
    }
    SecureZeroMemory(plain.data(), plain.size());
    return stored;
}

std::optional<QString> SecretBox::unprotect(const QString& stored)
{
    if (!stored.startsWith(QLatin1String(kDpapiPrefix))) {
        return std::nullopt;
    }
    // sizeof counts the terminating zero, so the 1 taken off leaves the 7 characters of "dpapi1:".
    QByteArray sealed = QByteArray::fromBase64(stored.mid(int(sizeof(kDpapiPrefix) - 1)).toLatin1());
    DATA_BLOB in{static_cast<DWORD>(sealed.size()), reinterpret_cast<BYTE*>(sealed.data())};
    DATA_BLOB out{};
    if (!CryptUnprotectData(&in, nullptr, nullptr, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &out)) {
        return std::nullopt;
    }
    QString secret = QString::fromUtf8(reinterpret_cast<const char*>(out.pbData), int(out.cbData));
    // The system allocated this buffer and it holds the plain secret: it is cleared first, then
    // freed.
    SecureZeroMemory(out.pbData, out.cbData);
    LocalFree(out.pbData);
    return secret;
}

#else

bool SecretBox::ensureKey()
{
    if (m_key.size() == kKeySize) {
        return true;
    }
    QFile file(m_keyFilePath);
    if (file.exists()) {
        // Tighten a key file that someone made readable to others before trusting it.
        const auto ownerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
        // Qt reports the current user's access in the User bits besides the Owner bits, so those
        // are no excess. A file with mode 0640 still has ReadGroup left and is narrowed to 0600.
        if ((file.permissions() & ~(ownerOnly | QFileDevice::ReadUser | QFileDevice::WriteUser)) != 0) {
            file.setPermissions(ownerOnly);
        }
        if (file.open(QIODevice::ReadOnly)) {
            // One byte more than needed is asked for, so an overlong file shows: one of 40 bytes
            // yields 33 and is refused rather than cut to a key.
            QByteArray key = file.read(kKeySize + 1);
            file.close();
            if (key.size() == kKeySize) {
                // m_key shares the buffer with key at first, but wipe() detaches key before
                // clearing, so m_key keeps its bytes.
                m_key = key;
                wipe(key);
                return true;
            }
            wipe(key);
        }
        // A damaged key cannot open anything sealed under it; a new one at least protects new values.
        qWarning().noquote() << "secret key file unusable, making a new one";
        // The old file has to go first, because writeKeyFile() never replaces one.
        QFile::remove(m_keyFilePath);
    }
    QByteArray key(kKeySize, '\0');
    if (RAND_bytes(reinterpret_cast<unsigned char*>(key.data()), kKeySize) != 1) {
        wipe(key);
        return false;
    }
    if (!writeKeyFile(m_keyFilePath, key)) {
        // Another process may have made the key in the meantime: use that one.
        wipe(key);
        QFile again(m_keyFilePath);
        if (again.open(QIODevice::ReadOnly)) {
            QByteArray existing = again.read(kKeySize + 1);
            if (existing.size() == kKeySize) {
                m_key = existing;
            }
            wipe(existing);
        }
        return m_key.size() == kKeySize;
    }
    m_key = key;
    wipe(key);
    return true;
}

QString SecretBox::protect(const QString& secret)
{
    if (!ensureKey()) {
        return {};
    }
    QByteArray plain = secret.toUtf8();
    // Each call draws a new nonce, as GCM loses its protection when one repeats under the same
    // key. The same secret therefore seals to a different text each time.
    QByteArray nonce(kNonceSize, '\0');
    if (RAND_bytes(reinterpret_cast<unsigned char*>(nonce.data()), kNonceSize) != 1) {
        wipe(plain);
        return {};
    }
    QByteArray cipher(plain.size() + kTagSize, '\0');
    QByteArray tag(kTagSize, '\0');
    EVP_CIPHER_CTX* context = EVP_CIPHER_CTX_new();
    int length = 0;
    int total = 0;
    // The order matters: cipher first, then the nonce length, and only then the key and the nonce
    // itself.
    bool ok = context && EVP_EncryptInit_ex(context, EVP_aes_256_gcm(), nullptr, nullptr, nullptr) == 1 &&
              EVP_CIPHER_CTX_ctrl(context, EVP_CTRL_GCM_SET_IVLEN, kNonceSize, nullptr) == 1 &&
              EVP_EncryptInit_ex(context, nullptr, nullptr, reinterpret_cast<const unsigned char*>(m_key.constData()),
                                 reinterpret_cast<const unsigned char*>(nonce.constData())) == 1;
    if (ok && !plain.isEmpty()) {
        ok = EVP_EncryptUpdate(context, reinterpret_cast<unsigned char*>(cipher.data()), &length,
                               reinterpret_cast<const unsigned char*>(plain.constData()), int(plain.size())) == 1;
        total = length;
    }
    ok = ok && EVP_EncryptFinal_ex(context, reinterpret_cast<unsigned char*>(cipher.data()) + total, &length) == 1;
    total += length;
    // The tag exists only once EVP_EncryptFinal_ex() has finished.
    ok = ok && EVP_CIPHER_CTX_ctrl(context, EVP_CTRL_GCM_GET_TAG, kTagSize, tag.data()) == 1;
    EVP_CIPHER_CTX_free(context);
    wipe(plain);
    if (!ok) {
        return {};
    }
    cipher.truncate(total);
    // The layout is nonce, cipher text, tag. A 5-byte secret gives 12 + 5 + 16 = 33 bytes, which
    // is 44 Base64 characters after the prefix.
    return QLatin1String(kAesPrefix) + QString::fromLatin1((nonce + cipher + tag).toBase64());
}

std::optional<QString> SecretBox::unprotect(const QString& stored)
{
    if (!stored.startsWith(QLatin1String(kAesPrefix))) {
        return std::nullopt;
    }
    const auto decoded = QByteArray::fromBase64Encoding(stored.mid(int(sizeof(kAesPrefix) - 1)).toLatin1(),
                                                        QByteArray::AbortOnBase64DecodingErrors);
    // Exactly 28 bytes is valid: that is a sealed empty secret.
    if (!decoded || decoded.decoded.size() < kNonceSize + kTagSize) {
        return std::nullopt;
    }
    // Opening never makes a key: a missing key means nothing sealed before can be read.
    if (m_key.size() != kKeySize && (!QFile::exists(m_keyFilePath) || !ensureKey())) {
        return std::nullopt;
    }
    const QByteArray& sealed = decoded.decoded;
    const QByteArray nonce = sealed.left(kNonceSize);
    const QByteArray cipher = sealed.mid(kNonceSize, sealed.size() - kNonceSize - kTagSize);
    QByteArray tag = sealed.right(kTagSize);
    // The extra byte gives even an empty secret a buffer to point at.
    QByteArray plain(cipher.size() + 1, '\0');
    EVP_CIPHER_CTX* context = EVP_CIPHER_CTX_new();
    int length = 0;
    int total = 0;
    bool ok = context && EVP_DecryptInit_ex(context, EVP_aes_256_gcm(), nullptr, nullptr, nullptr) == 1 &&
              EVP_CIPHER_CTX_ctrl(context, EVP_CTRL_GCM_SET_IVLEN, kNonceSize, nullptr) == 1 &&
              EVP_DecryptInit_ex(context, nullptr, nullptr, reinterpret_cast<const unsigned char*>(m_key.constData()),
                                 reinterpret_cast<const unsigned char*>(nonce.constData())) == 1;
    if (ok && !cipher.isEmpty()) {
        ok = EVP_DecryptUpdate(context, reinterpret_cast<unsigned char*>(plain.data()), &length,
                               reinterpret_cast<const unsigned char*>(cipher.constData()), int(cipher.size())) == 1;
        total = length;
    }
    // The expected tag must be set before EVP_DecryptFinal_ex(), which checks it. Until that
    // succeeds the decrypted bytes are unverified, so the result is built only afterwards; a wrong
    // key or a changed byte gives no value.
    ok = ok && EVP_CIPHER_CTX_ctrl(context, EVP_CTRL_GCM_SET_TAG, kTagSize, tag.data()) == 1;
    ok = ok && EVP_DecryptFinal_ex(context, reinterpret_cast<unsigned char*>(plain.data()) + total, &length) == 1;
    total += length;
    EVP_CIPHER_CTX_free(context);
    std::optional<QString> result;
    if (ok) {
        result = QString::fromUtf8(plain.constData(), total);
    }
    wipe(plain);
    return result;
}

#endif

} // namespace platform
