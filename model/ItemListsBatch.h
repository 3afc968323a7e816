#pragma once
// The categories, keywords and links of one question version, its own and those of every option, read in one
// statement for all of them when the first one asks, instead of one statement per list, option and language.
#include <QHash>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <map>
#include <memory>
#include <utility>

class TCategory;

class TItemListsBatch
{
public:
    TItemListsBatch(const QString &bank, int number, int version);
    ~TItemListsBatch();
    // Every list stays empty and nothing is read: for a load that keys on answers alone.
    void LeaveUnread() { fRead = true; }
    // Whether an option or question with this key belongs to the version the batch reads.
    bool Covers(const QString &bank, int number, int version) const;
    // In stored order; empty for none. Item number -1 is the question's own list.
    const QStringList &Categories(int itemNo);
    const QStringList &Keywords(int itemNo);
    // The question's links in stored order: the other question's number and the kind of link.
    const QList<QPair<int, int>> &Links();

    const QString &Bank() const { return fBank; }
    // A category as the first of the version's lists to name it read it (its path and the category with its
    // hierarchy), kept for the others of the same load; nullptr before.
    const std::pair<QString, std::unique_ptr<TCategory>> *KeptCategory(int number) const;
    void KeepCategory(int number, const QString &path, std::unique_ptr<TCategory> category);

private:
    void Read();

    QString fBank;
    int fNumber;
    int fVersion;
    bool fRead = false;
    QHash<int, QStringList> fCategories;
    QHash<int, QStringList> fKeywords;
    QList<QPair<int, int>> fLinks;
    std::map<int, std::pair<QString, std::unique_ptr<TCategory>>> fKeptCategories;
};
