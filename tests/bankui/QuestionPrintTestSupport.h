#pragma once
// Small helpers of the printing tests of the bank windows: clicking a dialog's button by name, and the text of
// an RTF file as the program's RTF reader reads it.
#include "richtext/RichDocument.h"

#include <QAbstractButton>
#include <QFile>
#include <QString>
#include <QWidget>
#include <gtest/gtest.h>

namespace printui
{

inline void Click(QWidget &form, const char *name)
{
    auto *button = form.findChild<QAbstractButton *>(QString::fromLatin1(name));
    ASSERT_TRUE(button) << name;
    button->click();
}

inline QString RtfText(const QString &file)
{
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly))
        return QString();
    TRichDocument doc;
    doc.LoadFromStream(f.readAll());
    return doc.Text();
}

} // namespace printui
