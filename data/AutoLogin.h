#pragma once
// The automatic log-on file "autologin.ini" (section [Login], keys User and Password) in the product's local
// data folder shared by all versions. The password in it is sealed under a random key kept in a key file of the
// user's own configuration folder; only this account can open it. A file that others may read, or a password
// that does not open, counts as empty.
#include <QString>

struct TAutoLogin {
    QString User;
    QString Password;
};

QString AutoLoginFileName();
QString AutoLoginKeyFileName();

// True when the file exists and gives a user name or a password.
bool ReadAutoLogin(TAutoLogin &login);
bool ReadAutoLogin(TAutoLogin &login, const QString &fileName, const QString &keyFileName);

// The text to put under Password for this password: sealed with the key of the key file, which is made (mode
// 0600) when missing. For whoever writes the file; the program itself only reads it.
QString SealAutoLoginPassword(const QString &password, const QString &keyFileName);
// The password of a sealed text; empty when it does not open with the key.
QString OpenAutoLoginPassword(const QString &sealed, const QString &keyFileName);
