#pragma once
// The numbers and bullets of a Word document's lists, as Word shows them before each paragraph: a document keeps
// them apart from the text (word/numbering.xml; a paragraph names its list, or its style does, TDocxStyles), so a
// question's numbered statements or bulleted points would otherwise come in without them.
#include "exchange/office/OfficePackage.h"

#include <QHash>
#include <QString>
#include <QVector>

class TDocxNumbering
{
public:
    // Reads the package's numbering; a document without it numbers nothing.
    explicit TDocxNumbering(const TOfficePackage &package);

    // The label of the next paragraph of list numId at level, with what follows it (a tab or a space), counting
    // that paragraph; empty when the list or level is not defined or shows nothing.
    QString NextLabel(const QString &numId, int level);

private:
    struct TLevel {
        int Start = 1;
        QString Format = QStringLiteral("decimal");
        QString Text;
        QString Suffix = QStringLiteral("\t");
        bool Defined = false;
    };
    static constexpr int kLevels = 9;
    struct TList {
        QString Abstract;
        // Restarts a level where this list is first used, as Word's "restart numbering" writes it.
        QHash<int, int> StartOverrides;
        bool Used = false;
    };
    void ReadNumbering(const TOfficePackage &package, const QString &entry);
    static QString FormatNumber(int value, const QString &format);

    QHash<QString, QVector<TLevel>> fAbstracts;
    // Lists of one definition count on together, as Word numbers them.
    QHash<QString, QVector<int>> fCounters;
    QHash<QString, TList> fLists;
};
