// The automatic log-on file: a sealed password that only this account's key opens.
#include "data/AutoLogin.h"
#include "tests/common/TestSupport.h"
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace
{

// Seals a password with a key file, puts it into an ini file and reads both back, to see which
// combinations give a user and a password, a user alone or nothing. Sealing comes first in each
// test, because it also makes the key file that reading needs. A password that cannot be opened
// still lets the read succeed with the user's name, while a missing ini file or one that others
// may read makes it fail.
class LoginAutoFile : public ::testing::Test
{
protected:
    // A fatal failure here keeps the test body from running without a folder.
    void SetUp() override { ASSERT_TRUE(fDir.isValid()); }
    QString Ini() const { return fDir.filePath("autologin.ini"); }
    QString Key() const { return fDir.filePath("autologin.key"); }
    // The permissions are set after writing, so they do not depend on the process's umask. A
    // failed ASSERT leaves only this helper, not the test that called it.
    void WriteIni(const QString &user, const QString &password,
                  QFileDevice::Permissions perms = QFileDevice::ReadOwner | QFileDevice::WriteOwner)
    {
        ASSERT_TRUE(testsupport::WriteFileBytes(
            Ini(), ("[Login]\r\nUser=" + user + "\r\nPassword=" + password + "\r\n").toUtf8()));
        ASSERT_TRUE(QFile::setPermissions(Ini(), perms));
    }
    QTemporaryDir fDir;
};

TEST_F(LoginAutoFile, ASealedPasswordOpensWithTheOwnersKey)
{
    const QString sealed = SealAutoLoginPassword("Secret1", Key());
    EXPECT_FALSE(sealed.contains("Secret1"));
    // The mask keeps just the read bits of group and others, so 0 means that neither may read the
    // key.
    EXPECT_EQ(QFile::permissions(Key()) & (QFileDevice::ReadGroup | QFileDevice::ReadOther), 0);
    WriteIni("Jane", sealed);
    TAutoLogin login;
    ASSERT_TRUE(ReadAutoLogin(login, Ini(), Key()));
    EXPECT_EQ(login.User, "Jane");
    EXPECT_EQ(login.Password, "Secret1");
}

TEST_F(LoginAutoFile, WhatCannotBeTrustedCountsAsEmpty)
{
    const QString sealed = SealAutoLoginPassword("Secret1", Key());
    TAutoLogin login;

    // A clear password is never taken.
    WriteIni("Jane", "Secret1");
    EXPECT_TRUE(ReadAutoLogin(login, Ini(), Key())) << "the user name alone still fills the edit";
    EXPECT_EQ(login.User, "Jane");
    EXPECT_TRUE(login.Password.isEmpty());

    // A file others may read.
    WriteIni("Jane", sealed, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadOther);
    EXPECT_FALSE(ReadAutoLogin(login, Ini(), Key()));
    // The read before this one left "Jane" in the same object, so an empty name shows that a
    // refused read clears it.
    EXPECT_TRUE(login.User.isEmpty());

    // A key others may read.
    WriteIni("Jane", sealed);
    ASSERT_TRUE(
        QFile::setPermissions(Key(), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ReadGroup));
    ASSERT_TRUE(ReadAutoLogin(login, Ini(), Key()));
    EXPECT_TRUE(login.Password.isEmpty());

    // Another key.
    const QString otherKey = fDir.filePath("other.key");
    // Called only to make a second, well-formed key file; the sealed text it returns is not used.
    SealAutoLoginPassword("x", otherKey);
    ASSERT_TRUE(ReadAutoLogin(login, Ini(), otherKey));
    EXPECT_TRUE(login.Password.isEmpty());

    // No file at all.
    EXPECT_FALSE(ReadAutoLogin(login, fDir.filePath("missing.ini"), Key()));
}

} // namespace
