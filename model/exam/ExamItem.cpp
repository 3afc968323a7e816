#include "model/exam/ExamItem.h"
#include "data/Recordset.h"

TExamItem::TExamItem(TRecordset *table) : fTable(table)
{
    fSubTests.SetDuplicates(dupAccept);
}

void TExamItem::Assign(const TExamItem *other)
{
    if (!other)
        return;
    fExamNo = other->fExamNo;
    fExamQnNo = other->fExamQnNo;
    fItemNo = other->fItemNo;
    fVersion = other->fVersion;
    fTitle = other->fTitle;
    fSubTests = other->fSubTests;
}

bool TExamItem::Compare(const TExamItem *other) const
{
    if (!other || fExamNo != other->fExamNo || fExamQnNo != other->fExamQnNo || fItemNo != other->fItemNo ||
        fVersion != other->fVersion || fTitle != other->fTitle || fSubTests.Count() != other->fSubTests.Count())
        return false;
    for (int i = 0; i < fSubTests.Count(); ++i)
        if (fSubTests[i] != other->fSubTests[i])
            return false;
    return true;
}

void TExamItem::SetSubTest(const QString &v)
{
    if (fSubTests.IsEmpty())
        fSubTests.Add(v);
    else
        fSubTests.Set(0, v);
}

bool TExamItem::FindItem(int examNo, int position, int itemNo, int version)
{
    if (!fTable)
        return false;
    // A look-up that fails raises: taken for "not there", it would have the item written a second time.
    const int stored = StoredNumber(version, position);
    if (fTable->FindField(QStringLiteral("examno")))
        return fTable->Locate(QStringLiteral("examno;examqnno;itemno"), {examNo, stored, itemNo});
    return fTable->Locate(QStringLiteral("examqnno;itemno"), {stored, itemNo});
}

bool TExamItem::LoadFromFile()
{
    if (!fTable)
        return false;
    // False is kept for a row that holds no position of its version; a read that fails raises, so that a
    // question's chosen items are never taken as fewer than are stored.
    const int stored = fTable->FieldByName(QStringLiteral("examqnno"))->AsInteger();
    TField *version = fTable->FieldByName(QStringLiteral("version"));
    const int position = ExamKey::Position(stored);
    const int blockVersion = ExamKey::Version(stored);
    // A row outside its version's block belongs to no question of that version.
    if (stored < 1 || position == 0 || (!version->IsNull() && version->AsInteger() != blockVersion))
        return false;
    fExamNo = fTable->FieldByName(QStringLiteral("examno"))->AsInteger();
    fExamQnNo = position;
    fVersion = blockVersion;
    fItemNo = fTable->FieldByName(QStringLiteral("itemno"))->AsInteger();
    fTitle.clear();
    fSubTests.Clear();
    return true;
}

void TExamItem::SaveToFile()
{
    if (!fTable)
        return;
    fTable->FieldByName(QStringLiteral("examno"))->SetAsInteger(fExamNo);
    fTable->FieldByName(QStringLiteral("examqnno"))->SetAsInteger(StoredNumber(fVersion, fExamQnNo));
    fTable->FieldByName(QStringLiteral("version"))->SetAsInteger(fVersion);
    fTable->FieldByName(QStringLiteral("itemno"))->SetAsInteger(fItemNo);
    fTable->Post();
}
