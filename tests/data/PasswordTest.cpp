// Password storage, the rules of a new password, expiry and the delay after wrong passwords.
#include "data/Passwords.h"
#include "util/Ansi.h"
#include <gtest/gtest.h>
#include <vector>

namespace
{

// Exercises the password functions and the logon throttle directly, with no database or dialog.
// The hash tests feed stored forms, new and older, to VerifyPassword, which has to accept both
// kinds. The rule and expiry tests pass fixed inputs, dates included, so no result depends on the
// clock. The throttle test records the waits it is asked for instead of sleeping.
TEST(PasswordHash, StoresNoClearTextAndVerifiesOnlyTheSamePassword)
{
    const QString hash = HashPassword("Secret1");
    EXPECT_TRUE(IsPasswordHash(hash));
    EXPECT_FALSE(hash.contains("Secret1"));
    EXPECT_NE(hash, HashPassword("Secret1")) << "every hash has its own salt";
    EXPECT_TRUE(VerifyPassword(hash, "Secret1"));
    EXPECT_FALSE(VerifyPassword(hash, "secret1")) << "passwords compare with regard to case";
    EXPECT_FALSE(VerifyPassword(hash, "Secret1 "));
    EXPECT_FALSE(VerifyPassword(hash, ""));
    // An empty stored value matches no typed password, so it does not act as a wildcard.
    EXPECT_FALSE(VerifyPassword("", "anything"));
}

TEST(PasswordHash, TheOlderScrambledFormStillVerifies)
{
    // What older databases hold: each Windows-1252 byte complemented.
    QByteArray bytes = UnicodeToAnsi("Müller9");
    // Complementing is its own inverse: M is 77 and becomes 178, and 255 - 178 gives 77 again.
    // That is why ScramblePassword below turns the stored text back into the clear one.
    for (char &b : bytes)
        b = char(255 - static_cast<unsigned char>(b));
    const QString stored = AnsiToUnicode(bytes);
    EXPECT_FALSE(IsPasswordHash(stored));
    EXPECT_EQ(ScramblePassword(stored), "Müller9");
    EXPECT_TRUE(VerifyPassword(stored, "Müller9"));
    EXPECT_FALSE(VerifyPassword(stored, "müller9"));
    EXPECT_FALSE(VerifyPassword(stored, ""));
}

TEST(PasswordRules, AreCheckedInTheDialogsOrder)
{
    // The last row breaks two rules at once, too short and same as old, and so pins that length is
    // reported first.
    struct Case {
        const char *newPw, *confirm, *old;
        TNewPasswordCheck expected;
    };
    const std::vector<Case> cases = {
        {"abcdef", "abcdeg", "", TNewPasswordCheck::Mismatch},
        {"abc", "abd", "abc", TNewPasswordCheck::Mismatch}, // a mismatch is reported before the length
        {"abcde", "abcde", "", TNewPasswordCheck::TooShort},
        {"abcdef", "abcdef", "", TNewPasswordCheck::Ok}, // exactly six
        {"abcdef", "abcdef", "abcdef", TNewPasswordCheck::SameAsOld},
        {"Abcdef", "Abcdef", "abcdef", TNewPasswordCheck::Ok}, // differs only in case: a different password
        {"abc", "abc", "abc", TNewPasswordCheck::TooShort},
    };
    for (const Case &c : cases)
        EXPECT_EQ(CheckNewPassword(c.newPw, c.confirm, c.old), c.expected) << c.newPw << "/" << c.confirm;
    EXPECT_EQ(NewPasswordMessage(TNewPasswordCheck::TooShort), "Your password must be at least 6 characters.");
    EXPECT_EQ(NewPasswordMessage(TNewPasswordCheck::Mismatch), "Your new passwords do not match.");
    EXPECT_EQ(NewPasswordMessage(TNewPasswordCheck::SameAsOld), "Your new password is the same as the old one.");
    EXPECT_TRUE(NewPasswordMessage(TNewPasswordCheck::Ok).isEmpty());
}

TEST(PasswordRules, OnlyWindows1252TextOfAtMostTwentyCharacters)
{
    EXPECT_TRUE(IsAcceptablePasswordText("Café€123"));
    EXPECT_TRUE(IsAcceptablePasswordText(QString(20, 'x')));
    EXPECT_FALSE(IsAcceptablePasswordText(QString(21, 'x')));
    // Only eight characters long, so it is the Cyrillic letters that are refused, not the length.
    EXPECT_FALSE(IsAcceptablePasswordText(QString::fromUtf8("пароль12")));
}

TEST(PasswordExpiry, FollowsTheLifetime)
{
    const TDateTime day = EncodeDate(2026, 3, 10);
    // The time of day is dropped: 18:00 on 10 March plus 30 days gives 9 April at midnight.
    EXPECT_EQ(PasswordExpiryDate(day + 0.75, 30), EncodeDate(2026, 4, 9));
    EXPECT_EQ(PasswordExpiryDate(day, 0), 0.0);
    // The arguments are the lifetime in days, the expiry date and the present moment.
    EXPECT_TRUE(PasswordExpired(30, day, day + 0.5)) << "expires on the day itself";
    EXPECT_FALSE(PasswordExpired(30, day, day - 1));
    EXPECT_FALSE(PasswordExpired(0, day - 100, day)) << "without a lifetime nothing expires";
    EXPECT_TRUE(PasswordExpired(30, 0, day)) << "a lifetime without a date is overdue";
}

TEST(LoginThrottle, DoublesFromOneSecondToThirtyAndResetsOnSuccess)
{
    std::vector<long long> slept;
    TLogonThrottle throttle([&](std::chrono::milliseconds ms) { slept.push_back(ms.count()); });
    throttle.WaitBeforeTry();
    EXPECT_TRUE(slept.empty()) << "no wait before the first try";
    for (int i = 0; i < 7; ++i) {
        throttle.Failed();
        throttle.WaitBeforeTry();
    }
    // The sixth wait would double to 32000 ms and is held at 30000.
    EXPECT_EQ(slept, (std::vector<long long>{1000, 2000, 4000, 8000, 16000, 30000, 30000}));
    throttle.Succeeded();
    throttle.WaitBeforeTry();
    throttle.Failed();
    throttle.WaitBeforeTry();
    EXPECT_EQ(slept.back(), 1000);
    // Seven waits from the loop and one after the new failure; the try right after the success
    // added none.
    EXPECT_EQ(slept.size(), 8u);
}

} // namespace
