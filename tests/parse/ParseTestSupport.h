#pragma once
// Small helpers of the template tool's tests: files in a private folder, and a parser over them.
#include "parse/Parser.h"

#include <QByteArray>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace parsetest
{

inline QString WriteFile(const QTemporaryDir &ADir, const QString &AName, const QByteArray &ABytes)
{
    const QString path = ADir.filePath(AName);
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
    f.write(ABytes);
    return path;
}

inline QByteArray ReadBytes(const QString &APath)
{
    QFile f(APath);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Substitutes the tags of one text.
inline QString Sub(TParser &AParser, const QString &AText)
{
    QString s = AText;
    AParser.ParseText(s);
    return s;
}

} // namespace parsetest
