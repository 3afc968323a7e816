#pragma once
// The comma-text lists the rows of a mark-sheet definition hold (its rows reach their tables through
// TSheetStore).

#include <QString>
#include <QStringList>

QString SheetListText(const QStringList &list);
QStringList SheetListFromText(const QString &text);
