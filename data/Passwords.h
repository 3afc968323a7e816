#pragma once
// Passwords are kept only as one-way hashes (Argon2id through libsodium). A stored value that is not such a hash
// is the scrambled form older databases hold: it is checked once and replaced by a hash at that log-on.
#include "util/DateTime.h"
#include <QString>
#include <chrono>
#include <functional>

constexpr int MinPasswordLength = 6;
// The length of the edit fields and of the older column.
constexpr int MaxPasswordLength = 20;

// A new hash of the password (its UTF-8 bytes); raises EDatabaseError when the library cannot run.
QString HashPassword(const QString &password);
// Whether a stored value is a hash of ours (anything else is the older scrambled form or empty).
bool IsPasswordHash(const QString &stored);
// Whether the typed password is the one the stored value stands for. An empty typed password never is; an
// empty stored value matches nothing.
bool VerifyPassword(const QString &stored, const QString &typed);

// The older stored form: each Windows-1252 byte replaced by its complement. It is its own inverse and is used
// only to read what older databases hold.
QString ScramblePassword(const QString &text);

// The rules a new password must meet, checked in the order the password dialog reports them.
enum class TNewPasswordCheck { Ok, Mismatch, TooShort, SameAsOld };
TNewPasswordCheck CheckNewPassword(const QString &newPassword, const QString &confirm, const QString &oldPassword);
// Text the edits may hold and OK may take: at most 20 characters, Windows-1252 only.
bool IsAcceptablePasswordText(const QString &text);
// The message of a failed check ("Your new passwords do not match." ...); empty for Ok.
QString NewPasswordMessage(TNewPasswordCheck check);

// The day a password set on `from` expires with a lifetime of `cycle` days; 0 (no date) without a lifetime.
TDateTime PasswordExpiryDate(TDateTime from, int cycle);
// Whether a password with this lifetime and expiry date must be changed on `today`.
bool PasswordExpired(int cycle, TDateTime expiryDate, TDateTime today);

// Slows guessing without ever locking an account: after each wrong password the next try waits 1 s, then
// 2 s, 4 s ... at most 30 s; a correct one resets the wait.
class TLogonThrottle
{
public:
    using TSleep = std::function<void(std::chrono::milliseconds)>;
    TLogonThrottle();
    explicit TLogonThrottle(TSleep sleep);

    // The wait owed before the next try, then zero until the next failure.
    void Failed();
    void Succeeded();
    void SetSleep(TSleep sleep) { fSleep = std::move(sleep); }
    // Waits out what is owed.
    void WaitBeforeTry();

    static constexpr std::chrono::milliseconds FirstDelay{1000};
    static constexpr std::chrono::milliseconds MaxDelay{30000};

private:
    TSleep fSleep;
    std::chrono::milliseconds fDelay{0};
    std::chrono::milliseconds fNextFailure{FirstDelay};
};
