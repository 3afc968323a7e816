#pragma once
// The categories, keywords and links of one question version, its own and those of every option, read in one
// statement for all of them when the first one asks, instead of one statement per list, option and language.
#include <QHash>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <map>
#include <memory>
#include <utility>

class TBankTrees;
class TCategory;

class TItemListsBatch
{
public:
    TItemListsBatch(const QString &bank, int number, int version);
    ~TItemListsBatch();
    // The lists of many questions of one bank and version, read in one statement for all of them, each question's
    // as its own batch would read them; a question with no rows gets empty lists. Their categories are looked up
    // in trees, which outlives them.
    static std::map<int, std::unique_ptr<TItemListsBatch>> ReadMany(const QString &bank, int version,
                                                                    const QList<int> &numbers, TBankTrees *trees);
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
    // The bank's trees that answer the category look-ups of a load of many questions; nullptr for a question read
    // on its own.
    TBankTrees *Trees() const { return fTrees; }

private:
    void Read();
    void Add(int kind, int n1, const QVariant &n2, const QString &word);

    QString fBank;
    int fNumber;
    int fVersion;
    bool fRead = false;
    TBankTrees *fTrees = nullptr;
    QHash<int, QStringList> fCategories;
    QHash<int, QStringList> fKeywords;
    QList<QPair<int, int>> fLinks;
    std::map<int, std::pair<QString, std::unique_ptr<TCategory>>> fKeptCategories;
};
