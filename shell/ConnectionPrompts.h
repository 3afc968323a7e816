#pragma once
// The questions the data layer asks while it connects: a PostgreSQL password that no password file gave, and
// the warning of a permission check.
#include "data/ProgramServices.h"

class TConnectionPrompts : public IConnectionPrompts
{
public:
    // A small dialog with the edit's echo off. The password is handed to the connection and kept nowhere else.
    bool AskPassword(const QString &host, const QString &database, const QString &user, QString &password) override;
    void ShowSqlWarning(const QString &text) override;
};
