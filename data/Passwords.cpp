/*
 * Hashes and checks passwords with libsodium, judges new ones, works out their expiry and delays
 * log-on tries after failures. A stored password is either a libsodium hash or an older
 * byte-inverted text, and its prefix decides how a typed one is compared. The throttle keeps its
 * delay between calls, so the caller reports each result to it and waits on it before the next
 * try.
 */
#include "data/Passwords.h"
#include "util/Ansi.h"
#include "util/Exceptions.h"
#include "util/StringUtils.h"
#include <QByteArray>
#include <algorithm>
#include <sodium.h>
#include <thread>

namespace
{
void InitSodium()
{
    // Repeated calls are harmless: sodium_init returns 1 when the library is already set up, and
    // only a negative result is a failure.
    if (sodium_init() < 0)
        throw EDatabaseError("The password library could not be initialised.");
}

// Wipes the temporary copy of a clear password once it has been used.
struct TWipedBytes {
    // Keep this array unshared: data() detaches a shared one, and the destructor would then wipe
    // only the new copy.
    QByteArray Bytes;
    explicit TWipedBytes(const QString &text) : Bytes(text.toUtf8()) {}
    ~TWipedBytes()
    {
        if (!Bytes.isEmpty())
            sodium_memzero(Bytes.data(), size_t(Bytes.size()));
    }
};
} // namespace

QString HashPassword(const QString &password)
{
    InitSodium();
    const TWipedBytes utf8(password);
    char hash[crypto_pwhash_STRBYTES];
    // The result holds its own random salt and limits, so hashing one password twice gives
    // different texts; compare through VerifyPassword, not by equality.
    if (crypto_pwhash_str(hash, utf8.Bytes.constData(), static_cast<unsigned long long>(utf8.Bytes.size()),
                          crypto_pwhash_OPSLIMIT_INTERACTIVE, crypto_pwhash_MEMLIMIT_INTERACTIVE) != 0)
        throw EDatabaseError("Not enough memory to protect the password.");
    return QString::fromLatin1(hash);
}

bool IsPasswordHash(const QString &stored)
{
    return stored.startsWith(QLatin1String("$argon2"));
}

bool VerifyPassword(const QString &stored, const QString &typed)
{
    if (typed.isEmpty() || stored.isEmpty())
        return false;
    if (IsPasswordHash(stored)) {
        InitSodium();
        const QByteArray hash = stored.toLatin1();
        const TWipedBytes utf8(typed);
        return crypto_pwhash_str_verify(hash.constData(), utf8.Bytes.constData(),
                                        static_cast<unsigned long long>(utf8.Bytes.size())) == 0;
    }
    // The older form was read back trimmed and compared exactly.
    const QString clear = ScramblePassword(stored.trimmed());
    return clear == typed;
}

QString ScramblePassword(const QString &text)
{
    QByteArray bytes = UnicodeToAnsi(text);
    // The inversion undoes itself, 65 becoming 190 and 190 becoming 65, so the same function also
    // reads a scrambled password back.
    for (char &b : bytes)
        b = char(255 - static_cast<unsigned char>(b));
    return AnsiToUnicode(bytes);
}

TNewPasswordCheck CheckNewPassword(const QString &newPassword, const QString &confirm, const QString &oldPassword)
{
    if (newPassword != confirm)
        return TNewPasswordCheck::Mismatch;
    if (newPassword.size() < MinPasswordLength)
        return TNewPasswordCheck::TooShort;
    if (newPassword == oldPassword)
        return TNewPasswordCheck::SameAsOld;
    return TNewPasswordCheck::Ok;
}

bool IsAcceptablePasswordText(const QString &text)
{
    return text.size() <= MaxPasswordLength && IsAnsiText(text);
}

QString NewPasswordMessage(TNewPasswordCheck check)
{
    switch (check) {
    case TNewPasswordCheck::Ok:
        return {};
    case TNewPasswordCheck::Mismatch:
        return QStringLiteral("Your new passwords do not match.");
    case TNewPasswordCheck::TooShort:
        return QStringLiteral("Your password must be at least %1 characters.").arg(MinPasswordLength);
    case TNewPasswordCheck::SameAsOld:
        return QStringLiteral("Your new password is the same as the old one.");
    }
    return {};
}

TDateTime PasswordExpiryDate(TDateTime from, int cycle)
{
    return cycle > 0 ? DateOf(from) + cycle : 0;
}

bool PasswordExpired(int cycle, TDateTime expiryDate, TDateTime today)
{
    // The expiry day itself already counts as expired. A cycle of 0 never expires, whatever the
    // date.
    return cycle != 0 && DateOf(today) >= DateOf(expiryDate);
}

TLogonThrottle::TLogonThrottle() : TLogonThrottle([](std::chrono::milliseconds ms) { std::this_thread::sleep_for(ms); })
{
}

TLogonThrottle::TLogonThrottle(TSleep sleep) : fSleep(std::move(sleep)) {}

void TLogonThrottle::Failed()
{
    // After a success, failures in a row set delays of FirstDelay, twice that, four times that, up
    // to MaxDelay.
    fDelay = fNextFailure;
    fNextFailure = std::min(fNextFailure * 2, MaxDelay);
}

void TLogonThrottle::Succeeded()
{
    fDelay = std::chrono::milliseconds{0};
    fNextFailure = FirstDelay;
}

void TLogonThrottle::WaitBeforeTry()
{
    if (fDelay.count() > 0 && fSleep)
        fSleep(fDelay);
    // Each delay is served once, but fNextFailure stays, so another failure still waits longer.
    fDelay = std::chrono::milliseconds{0};
}
