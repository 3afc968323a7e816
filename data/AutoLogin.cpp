/*
 * Reads a stored user name and password for logging on without a prompt, and seals or opens that
 * password with libsodium's secret-key encryption. Reading goes from the ini file through the
 * permission check to the opening of the sealed text, while sealing creates the key on first use.
 * Both directions share the key file, so text sealed under one key file opens only with that same
 * key.
 */
#include "data/AutoLogin.h"
#include "util/Exceptions.h"
#include "util/IniFiles.h"
#include "util/OvPaths.h"
#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <sodium.h>

namespace
{
// Despite the name, write access counts too: mode 0600 passes, while 0620 or 0644 fails.
constexpr QFileDevice::Permissions kOthersMayRead =
    QFileDevice::ReadGroup | QFileDevice::ReadOther | QFileDevice::WriteGroup | QFileDevice::WriteOther;

bool PrivateToOwner(const QString &fileName)
{
    const QFileInfo info(fileName);
    return info.exists() && !(info.permissions() & kOthersMayRead);
}

QByteArray ReadKey(const QString &keyFileName)
{
    if (!PrivateToOwner(keyFileName))
        return {};
    QFile file(keyFileName);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray key = QByteArray::fromBase64(file.readAll().trimmed());
    // The cipher reads a fixed 32 bytes and is given no length, so a key of another size is
    // treated as no key.
    return key.size() == int(crypto_secretbox_KEYBYTES) ? key : QByteArray();
}
} // namespace

QString AutoLoginFileName()
{
    return GetLocalAppDataFolder(true) + QStringLiteral("autologin.ini");
}

QString AutoLoginKeyFileName()
{
    return GetAppDataFolder(true) + QStringLiteral("autologin.key");
}

bool ReadAutoLogin(TAutoLogin &login)
{
    return ReadAutoLogin(login, AutoLoginFileName(), AutoLoginKeyFileName());
}

bool ReadAutoLogin(TAutoLogin &login, const QString &fileName, const QString &keyFileName)
{
    // Cleared first, so a false result never leaves an earlier caller's values in place.
    login = TAutoLogin{};
    if (!PrivateToOwner(fileName))
        return false;
    TIniFile ini(fileName);
    login.User = ini.ReadString("Login", "User", QString());
    const QString sealed = ini.ReadString("Login", "Password", QString());
    login.Password = sealed.isEmpty() ? QString() : OpenAutoLoginPassword(sealed, keyFileName);
    // A user name alone is enough for true, even when the password did not open.
    return !(login.User + login.Password).isEmpty();
}

QString SealAutoLoginPassword(const QString &password, const QString &keyFileName)
{
    if (sodium_init() < 0)
        throw EInOutError("The password library could not be initialised.");
    QByteArray key = ReadKey(keyFileName);
    if (key.isEmpty()) {
        // An existing key file is never replaced, since a new key would make every password sealed
        // under the old one unopenable.
        if (QFileInfo::exists(keyFileName))
            throw EInOutError("The key file " + keyFileName + " may be read by others.");
        key.resize(crypto_secretbox_KEYBYTES);
        randombytes_buf(key.data(), size_t(key.size()));
        // Created private from the start, so there is no moment at which others could read it.
        QFile file(keyFileName);
        if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly, QFileDevice::ReadOwner | QFileDevice::WriteOwner) ||
            file.write(key.toBase64()) < 0 || !file.flush())
            throw EInOutError("Cannot write the key file " + keyFileName + ".");
    }
    const QByteArray plain = password.toUtf8();
    // Layout is nonce (24 bytes), then tag (16), then ciphertext: a 10-byte password gives 50
    // bytes, or 68 base64 characters.
    QByteArray box(int(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES) + plain.size(), '\0');
    auto *nonce = reinterpret_cast<unsigned char *>(box.data());
    // A nonce must not repeat under one key, so each call draws a new one and the same password
    // seals to different text.
    randombytes_buf(nonce, crypto_secretbox_NONCEBYTES);
    crypto_secretbox_easy(nonce + crypto_secretbox_NONCEBYTES, reinterpret_cast<const unsigned char *>(plain.data()),
                          static_cast<unsigned long long>(plain.size()), nonce,
                          reinterpret_cast<const unsigned char *>(key.constData()));
    sodium_memzero(key.data(), size_t(key.size()));
    return QString::fromLatin1(box.toBase64());
}

QString OpenAutoLoginPassword(const QString &sealed, const QString &keyFileName)
{
    if (sodium_init() < 0)
        return {};
    QByteArray key = ReadKey(keyFileName);
    const QByteArray box = QByteArray::fromBase64(sealed.toLatin1());
    const int overhead = int(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES);
    // Also keeps the size below from going negative; exactly 40 bytes is a sealed empty password.
    if (key.isEmpty() || box.size() < overhead)
        return {};
    QByteArray plain(box.size() - overhead, '\0');
    const auto *nonce = reinterpret_cast<const unsigned char *>(box.constData());
    // The tag is checked here, so a wrong key or altered text fails instead of yielding garbage.
    const bool ok =
        crypto_secretbox_open_easy(reinterpret_cast<unsigned char *>(plain.data()), nonce + crypto_secretbox_NONCEBYTES,
                                   static_cast<unsigned long long>(box.size() - int(crypto_secretbox_NONCEBYTES)),
                                   nonce, reinterpret_cast<const unsigned char *>(key.constData())) == 0;
    sodium_memzero(key.data(), size_t(key.size()));
    const QString result = ok ? QString::fromUtf8(plain) : QString();
    sodium_memzero(plain.data(), size_t(plain.size()));
    return result;
}
