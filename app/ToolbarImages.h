#pragma once
// The toolbar and menu pictures of the program, drawn in code at 32 x 32. One QIcon per picture carries the
// normal, disabled and hot forms, so a button shows each state without separate lists.
#include <QIcon>
#include <QString>
#include <QStringList>

// The picture names in list order.
const QStringList &ToolbarImageNames();
// The picture of a name of ToolbarImageNames(); a null icon for any other name.
QIcon ToolbarImage(const QString &name);
// The picture name that a shared action shows; empty for an action without a picture.
QString ActionImageName(const QString &actionName);
