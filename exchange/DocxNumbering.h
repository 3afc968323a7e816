#pragma once
// The numbers and bullets of a Word document's lists, as Word shows them before each paragraph: a document keeps
// them apart from the text (word/numbering.xml, and list styles in word/styles.xml), so a question's numbered
// statements or bulleted points would otherwise come in without them.
#include "exchange/OfficePackage.h"

#include <QHash>
#include <QString>
#include <QVector>

class TDocxNumbering
{
public:
    // Reads the package's numbering and the paragraph styles that number; a document without them numbers nothing.
    explicit TDocxNumbering(const TOfficePackage &package);

    // The label of the next paragraph of list numId at level, with what follows it (a tab or a space), counting
    // that paragraph; empty when the list or level is not defined or shows nothing. A style without an own list
    // takes its list from the style it is based on.
    QString NextLabel(const QString &numId, int level);
    // The list and level a paragraph style numbers with; false when it numbers nothing.
    bool StyleList(const QString &styleId, QString &numId, int &level) const;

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
    struct TStyle {
        QString BasedOn;
        QString NumId;
        int Level = 0;
        bool HasNumId = false;
    };

    void ReadNumbering(const TOfficePackage &package, const QString &entry);
    void ReadStyles(const TOfficePackage &package, const QString &entry);
    static QString FormatNumber(int value, const QString &format);

    QHash<QString, QVector<TLevel>> fAbstracts;
    // Lists of one definition count on together, as Word numbers them.
    QHash<QString, QVector<int>> fCounters;
    QHash<QString, TList> fLists;
    QHash<QString, TStyle> fStyles;
};
