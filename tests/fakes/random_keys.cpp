/*
 * Builds a new key set on each call: two prefixed random UUIDs and 16 random bytes as Base64 text.
 */
#include "tests/fakes/random_keys.h"

#include <QRandomGenerator>
#include <QUuid>

namespace fakes {

RandomKeys RandomKeys::make()
{
    QByteArray cipher(16, Qt::Uninitialized);
    // Four 32-bit numbers fill the 16 bytes exactly; both counts must change together.
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32*>(cipher.data()), 4);
    return RandomKeys{QStringLiteral("sub-c-") + QUuid::createUuid().toString(QUuid::WithoutBraces),
                      QStringLiteral("pub-c-") + QUuid::createUuid().toString(QUuid::WithoutBraces),
                      QString::fromLatin1(cipher.toBase64())};
}

} // namespace fakes
