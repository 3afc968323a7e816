#pragma once
// The categories and keywords of every option of one question version, read in one statement each for all of
// them when the first option asks, instead of two statements per option and language.
#include <QHash>
#include <QString>
#include <QStringList>

class TItemListsBatch
{
public:
    TItemListsBatch(const QString &bank, int number, int version);
    // Whether an option with this key belongs to the version the batch reads.
    bool Covers(const QString &bank, int number, int version) const;
    // In stored order; empty for an option with none.
    const QStringList &Categories(int itemNo);
    const QStringList &Keywords(int itemNo);

private:
    void Read();

    QString fBank;
    int fNumber;
    int fVersion;
    bool fRead = false;
    QHash<int, QStringList> fCategories;
    QHash<int, QStringList> fKeywords;
};
