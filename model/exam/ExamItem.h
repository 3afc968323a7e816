#pragma once
// One chosen item of an examination question: a row of table examitem. In memory the item holds the plain
// position of its question; the stored examqnno is the same number its examqn row carries (data/ExamKey.h), so
// the working copy's rows hold the bare position and a stored version's rows lie in its block.
#include "data/ExamKey.h"
#include "util/StringList.h"
#include "util/SysUtils.h"
#include <QString>
#include <cstdint>

class TRecordset;

class TExamItem
{
public:
    explicit TExamItem(TRecordset *table = nullptr);

    void Assign(const TExamItem *other);
    bool Compare(const TExamItem *other) const;
    // Locates the row of the item in its table by examination number, the stored number of the position in that
    // version's block, and item number; false when no such row is there. A look-up that fails raises
    // EDatabaseError with the reason.
    bool FindItem(int examNo, int position, int itemNo, int version);
    // Reads the current row; false without a table or when the row does not hold a position of its version. A
    // read that fails raises EDatabaseError with the reason.
    bool LoadFromFile();
    // Writes the current row (the caller has put the table into edit or append state) and posts it.
    void SaveToFile();

    // The number stored in examqnno for a position of a version.
    static int StoredNumber(int version, int position) { return ExamKey::StoredNumber(version, position); }

    TRecordset *Table() const { return fTable; }
    void SetTable(TRecordset *table) { fTable = table; }
    int ExamNo() const { return fExamNo; }
    void SetExamNo(int v) { fExamNo = v; }
    int ExamQnNo() const { return fExamQnNo; }
    void SetExamQnNo(int v) { fExamQnNo = v; }
    int ItemNo() const { return fItemNo; }
    void SetItemNo(int v) { fItemNo = v; }
    int Version() const { return fVersion; }
    void SetVersion(int v) { fVersion = v; }
    const QString &Title() const { return fTitle; }
    void SetTitle(const QString &v) { fTitle = LeftWhole(v, 100); }
    TStringList &SubTests() { return fSubTests; }
    const TStringList &SubTests() const { return fSubTests; }
    QString SubTest() const { return fSubTests.IsEmpty() ? QString() : fSubTests[0]; }
    void SetSubTest(const QString &v);

private:
    TRecordset *fTable = nullptr;
    std::int32_t fExamNo = 0;
    std::int32_t fExamQnNo = 0;
    std::int32_t fItemNo = 0;
    std::int32_t fVersion = -1;
    QString fTitle;
    TStringList fSubTests;
};
