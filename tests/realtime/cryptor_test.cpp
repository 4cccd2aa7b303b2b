#include "realtime/cryptor.h"
#include "realtime/keyset.h"
#include "realtime/retry_policy.h"

#include <QCryptographicHash>
#include <QProcess>
#include <QRandomGenerator>
#include <QStandardPaths>

#include <gtest/gtest.h>

namespace {

QByteArray randomBytes(int size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    for (char& byte : bytes) {
        byte = char(QRandomGenerator::global()->bounded(256));
    }
    return bytes;
}

// The same computation by the openssl program: SHA-256 of the key bytes, then AES-256-CBC with the
// ASCII of the first 32 hex digits as key.
QByteArray opensslCipherText(const QByteArray& cipherKey, const QByteArray& iv, const QByteArray& plain)
{
    QProcess digest;
    digest.start(QStringLiteral("openssl"), {QStringLiteral("dgst"), QStringLiteral("-sha256"), QStringLiteral("-hex")});
    digest.write(cipherKey);
    digest.closeWriteChannel();
    digest.waitForFinished();
    const QByteArray digestLine = digest.readAllStandardOutput().trimmed();
    const QByteArray hex = digestLine.mid(digestLine.lastIndexOf(' ') + 1);

    QProcess cipher;
    cipher.start(QStringLiteral("openssl"),
                 {QStringLiteral("enc"), QStringLiteral("-aes-256-cbc"), QStringLiteral("-K"),
                  QString::fromLatin1(hex.left(32).toHex()), QStringLiteral("-iv"), QString::fromLatin1(iv.toHex())});
    cipher.write(plain);
    cipher.closeWriteChannel();
    cipher.waitForFinished();
    return cipher.readAllStandardOutput();
}

const char* const kTexts[] = {"", "a", "hello", "exactly sixteen!", "{\"mType\":\"text\",\"text\":\"hi\"}",
                              "你好，世界 — naïve café 🎉", "0123456789abcdef0123456789abcdef0123"};

TEST(LegacyCryptor, MatchesOpensslOnTheSameKeyAndVector)
{
    if (QStandardPaths::findExecutable(QStringLiteral("openssl")).isEmpty()) {
        GTEST_SKIP() << "the openssl program is not installed";
    }
    const QByteArray cipherKey = randomBytes(16);
    const QByteArray iv = randomBytes(16);
    const realtime::LegacyCryptor cryptor(cipherKey);
    for (const char* text : kTexts) {
        const QByteArray plain = QByteArray(text);
        const QByteArray ours = cryptor.encryptWithIv(plain, iv);
        SCOPED_TRACE(text);
        EXPECT_EQ(ours.left(16), iv);
        EXPECT_EQ(ours.mid(16).toHex(), opensslCipherText(cipherKey, iv, plain).toHex());
    }
}

TEST(LegacyCryptor, RoundTripsTextsWithAFreshVectorEachTime)
{
    const realtime::LegacyCryptor cryptor(randomBytes(16));
    for (const char* text : kTexts) {
        const QString original = QString::fromUtf8(text);
        SCOPED_TRACE(text);
        const QString first = cryptor.encryptText(original);
        const QString second = cryptor.encryptText(original);
        EXPECT_NE(first, second) << "the vector must be random";
        const QByteArray raw = QByteArray::fromBase64(first.toLatin1());
        EXPECT_EQ(raw.size(), 16 + (original.toUtf8().size() / 16 + 1) * 16);
        EXPECT_EQ(cryptor.decryptText(first), original);
        EXPECT_EQ(cryptor.decryptText(second), original);
    }
}

TEST(LegacyCryptor, RefusesDataItCannotHaveMade)
{
    const realtime::LegacyCryptor cryptor(randomBytes(16));
    const QByteArray good = cryptor.encrypt("payload");
    struct Case {
        const char* name;
        QByteArray data;
    };
    const Case cases[] = {
        {"empty", QByteArray()},
        {"vector only", good.left(16)},
        {"not whole blocks", good.left(good.size() - 3)},
    };
    for (const Case& item : cases) {
        SCOPED_TRACE(item.name);
        EXPECT_FALSE(cryptor.decrypt(item.data).has_value());
    }
    EXPECT_FALSE(cryptor.decryptText(QStringLiteral("not base64 at all!")).has_value());

    // Another key either fails the padding or gives something else, never the text.
    const realtime::LegacyCryptor other(randomBytes(16));
    EXPECT_NE(other.decrypt(good).value_or(QByteArray()), QByteArray("payload"));
}

TEST(Keyset, TakesOnlySixteenByteBase64CipherKeys)
{
    const realtime::Keyset keyset(QStringLiteral("sub"), QStringLiteral("pub"), QStringLiteral("user"));
    EXPECT_FALSE(keyset.hasCipher());
    const QString good = QString::fromLatin1(randomBytes(16).toBase64());
    ASSERT_TRUE(keyset.withCipherKey(good).has_value());
    EXPECT_TRUE(keyset.withCipherKey(good)->hasCipher());
    for (const QString& bad : {QString::fromLatin1(randomBytes(15).toBase64()),
                               QString::fromLatin1(randomBytes(32).toBase64()), QStringLiteral("%%%%"), QString()}) {
        SCOPED_TRACE(bad.toStdString());
        EXPECT_FALSE(keyset.withCipherKey(bad).has_value());
    }
}

TEST(RetryPolicy, DoublesUpToTheCeiling)
{
    realtime::RetryPolicy policy;
    const std::pair<int, long long> expected[] = {{1, 2000}, {2, 4000}, {3, 8000}, {4, 16000}, {5, 20000}, {9, 20000}};
    for (const auto& [retry, delay] : expected) {
        EXPECT_EQ(policy.delayFor(retry, 0.0).count(), delay) << "retry " << retry;
        EXPECT_LE(policy.delayFor(retry, 0.999).count(), 20000) << "retry " << retry;
    }
    EXPECT_EQ(policy.delayFor(1, 0.5).count(), 2500);
    EXPECT_EQ(policy.clamp(std::chrono::seconds(60)).count(), 20000);
}

} // namespace
