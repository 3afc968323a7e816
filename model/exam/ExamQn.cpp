/*
 * Carries a placed question between table rows, the fields of TExamQn and the bank question those
 * rows name. Loading reads the row under the table's cursor, so a caller positions the table
 * first; saving writes into a row already in append or edit state and adds whatever further rows
 * the question's style needs. In memory, position and version are separate numbers, and they are
 * joined into the stored examqnno when a row is written or looked up. Bank data is fetched on
 * demand: CurrentBank and LightQuestion keep what they loaded and load again when the bank name or
 * question number has changed.
 */
#include "model/exam/ExamQn.h"
#include "data/DbTransaction.h"
#include "data/Defaults.h"
#include "data/Recordset.h"
#include "data/SqlUtils.h"
#include "data/dmTHADOData.h"
#include "model/Bank.h"
#include "model/BaseQuestion.h"
#include "model/ModelError.h"
#include "model/OSCEStation.h"
#include "model/Question.h"
#include "model/QuestionStore.h"
#include "model/QuestionStyleFactory.h"
#include "model/StyleVisitor.h"
#include "model/exam/Exam.h"
#include "model/exam/ExamError.h"
#include "richtext/RichDocument.h"
#include "richtext/RichTextFieldHelpers.h"
#include "util/SysUtils.h"

namespace
{

// False is written as empty text, which ExamFlag reads back as false, so a flag survives saving
// and loading.
QString FlagText(bool value)
{
    return value ? QStringLiteral("T") : QString();
}

// Position and version share the one number examqnno, so a position past the last would leave the
// block of its version. SaveToFile calls this before it touches a row.
void CheckPosition(int position)
{
    if (position < 1 || position > ExamKey::LastPosition)
        throw EExamError(QStringLiteral("Position %1 lies outside the numbers 1 to %2 of a version.")
                             .arg(position)
                             .arg(ExamKey::LastPosition));
}

} // namespace

std::unique_ptr<TRecordset> BankQuestionRow(const QString &bankName, int number)
{
    return TQuestionStore::Row(bankName, number);
}

bool ExamFlag(const QString &stored)
{
    // Empty text has no first character for at(0) to read, and it is the stored form of false.
    if (stored.isEmpty())
        return false;
    const QChar c = stored.at(0);
    return c == u'T' || c == u't' || c == u'Y' || c == u'y';
}

TExamQn::TExamQn(TRecordset *examQnTable) : fTable(examQnTable)
{
    fSubTests.SetDuplicates(dupAccept);
}

// Defined here because the header only declares TCustomBank and TQuestion, and unique_ptr needs
// the complete types to delete them.
TExamQn::~TExamQn() = default;

// Passing nullptr detaches the examination but keeps the last examination number, which FindBankQn
// still uses as part of its key.
void TExamQn::SetCurrentExam(TExam *exam)
{
    fCurrentExam = exam;
    if (exam)
        fExamNo = exam->ExamNo();
}

// Replaces entry 0, the one SubTest() returns, and leaves later entries of the list as they are.
void TExamQn::SetSubTest(const QString &v)
{
    if (fSubTests.IsEmpty())
        fSubTests.Add(v);
    else
        fSubTests.Set(0, v);
}

// Copies what describes the placed question. The table, current examination, banks, question sets,
// item list and stem titles of this object stay its own, as does the run found by GetFirstAndLast.
void TExamQn::Assign(int, const TExamQn *other)
{
    if (!other || !fTable)
        return;
    fExamNo = other->fExamNo;
    fExamQnNo = other->fExamQnNo;
    fVersion = other->fVersion;
    fBankName = other->fBankName;
    fBankQnNo = other->fBankQnNo;
    fBankItemNo = other->fBankItemNo;
    fStyle = other->fStyle;
    fTitle = other->fTitle;
    fSynopsis = other->fSynopsis;
    fRowVersion = other->fRowVersion;
    fTestQn = other->fTestQn;
    fInSubTest = other->fInSubTest;
    fSubTests = other->fSubTests;
    fExamItems.clear();
    // The items are owned by their list, so each is cloned; the clone points to the same table as
    // its source.
    for (const auto &item : other->fExamItems) {
        auto copy = std::make_unique<TExamItem>(item->Table());
        copy->Assign(item.get());
        fExamItems.push_back(std::move(copy));
    }
}

// The sub-test flag and the row version take no part, so two questions that differ only in those
// count as equal. Items are compared pair by pair, so the same items in another order make the
// questions differ.
bool TExamQn::Compare(const TExamQn *other) const
{
    if (!other || fExamNo != other->fExamNo || fExamQnNo != other->fExamQnNo || fVersion != other->fVersion ||
        fBankName != other->fBankName || fBankQnNo != other->fBankQnNo || fBankItemNo != other->fBankItemNo ||
        fStyle != other->fStyle || fTitle != other->fTitle || fSynopsis != other->fSynopsis ||
        fTestQn != other->fTestQn || fSubTests.Text() != other->fSubTests.Text() ||
        fExamItems.size() != other->fExamItems.size())
        return false;
    for (size_t i = 0; i < fExamItems.size(); ++i)
        if (!fExamItems[i]->Compare(other->fExamItems[i].get()))
            return false;
    return true;
}

// A question without sub-tests leaves the present list untouched; a caller that wants it emptied
// clears it first, as AssignBankQn does.
void TExamQn::AssignSubTests(TQuestion *question)
{
    if (!question)
        return;
    const TStringList &list = question->GetSubTestList();
    if (list.Count() > 0)
        fSubTests = list;
}

void TExamQn::AssignBankQn(int position, const QString &bankName, TQuestion *question)
{
    if (!fTable || !question)
        return;
    if (fCurrentExam)
        fExamNo = fCurrentExam->ExamNo();
    fExamQnNo = position;
    fBankName = bankName;
    fBankQnNo = question->Number();
    fVersion = question->Version();
    fStyle = question->Style();
    fTitle = LeftWhole(question->Title(), 100);
    fSynopsis = question->Synopsis();
    fTestQn = false;
    fSubTests.Clear();
    AssignSubTests(question);
    // Emptied before the text is asked for, so a question with no text in the current language
    // ends with its key and title set but no items.
    fExamItems.clear();
    const TBaseQuestion *text = question->Text(Defaults->Language);
    if (!text)
        return;
    auto addItem = [this, position](int index) -> TExamItem * {
        auto item = std::make_unique<TExamItem>();
        item->SetExamNo(fExamNo);
        item->SetExamQnNo(position);
        // This version is provisional: ReplaceItemRows gives each item the question's own
        // examination, position and version when the rows are written.
        item->SetVersion(-1);
        item->SetItemNo(index);
        fExamItems.push_back(std::move(item));
        return fExamItems.back().get();
    };
    const int count = int(text->Items().size());
    // For these styles the choice is taken literally: with nothing selected, no item is added.
    if (ItemsChosenWithinQuestion(fStyle)) {
        for (int i = 0; i < count; ++i)
            if (auto *item = dynamic_cast<TItem *>(text->GetItem(i)); item && item->ExamStatus() == estSelected)
                addItem(i);
    } else if (QuestionStyleTraits(fStyle).ItemsAreExamQuestions) {
        // The selected items are counted first because a count of zero changes the rule to taking
        // all. Of five items with 1 and 3 selected, two are added, numbered 1 and 3; with none
        // selected, all five are added, numbered 0 to 4.
        int selected = 0;
        for (int i = 0; i < count; ++i)
            if (auto *item = dynamic_cast<TItem *>(text->GetItem(i)); item && item->ExamStatus() == estSelected)
                ++selected;
        const bool byCategory = Defaults->SubTestField.compare(QLatin1String("category"), Qt::CaseInsensitive) == 0;
        for (int i = 0; i < count; ++i) {
            auto *bankItem = dynamic_cast<TItem *>(text->GetItem(i));
            if (!bankItem || (selected > 0 && bankItem->ExamStatus() != estSelected))
                continue;
            TExamItem *item = addItem(i);
            TRichDocument rich;
            rich.LoadFromStream(bankItem->Text());
            // The 97 characters and the three dots together make 100, the length to which WriteRow
            // cuts a title.
            item->SetTitle(GetRichEditSummary(rich, 97, QStringLiteral("...")));
            if (byCategory)
                item->SubTests() = bankItem->SubTestList();
            // An item with no sub-test of its own falls back on the first sub-test of the whole
            // question, which AssignSubTests has set above. Unless sub-tests are categories, this
            // is the case for every item.
            if (item->SubTests().IsEmpty() || item->SubTest().isEmpty())
                item->SetSubTest(SubTest());
        }
    }
}

bool TExamQn::FindExamQn(int examNo, int number, int version)
{
    if (!fTable || number == 0)
        return false;
    // A look-up that fails raises: taken for "not there", it would end a walk through a version's questions as if
    // the last had been reached.
    const int stored = number < ExamKey::Block && version >= 0 ? TExamItem::StoredNumber(version, number) : number;
    // A table with an examno column may hold several examinations, so both numbers make the key;
    // without that column the question number has to do.
    if (fTable->FindField(QStringLiteral("examno")))
        return fTable->Locate(QStringLiteral("examno;examqnno"), {examNo, stored});
    return fTable->Locate(QStringLiteral("examqnno"), QVariantList{stored});
}

// The key holds no version, so a match may lie in any version whose rows the table holds. With an
// examno column the search is limited to fExamNo, which must be set beforehand.
bool TExamQn::FindBankQn(const QString &bankName, int bankQnNo)
{
    if (!fTable || bankName.trimmed().isEmpty() || bankQnNo < 1)
        return false;
    // A failed look-up raises: taken for "not there", it would let the same question in twice.
    if (fTable->FindField(QStringLiteral("examno")))
        return fTable->Locate(QStringLiteral("examno;bankname;bankqnno"), {fExamNo, bankName, bankQnNo},
                              loCaseInsensitive);
    return fTable->Locate(QStringLiteral("bankname;bankqnno"), {bankName, bankQnNo}, loCaseInsensitive);
}

// The columns insubtest and rowversion are looked up with FindField and tested for null in
// LoadColumns, so a table lacking them can still be read. The pointers refer to fields of the
// recordset and must not be used after it is gone.
TExamQn::TColumns::TColumns(const TRecordset &t)
    : ExamNo(t.FieldByName(QStringLiteral("examno"))), ExamQnNo(t.FieldByName(QStringLiteral("examqnno"))),
      Version(t.FieldByName(QStringLiteral("version"))), BankName(t.FieldByName(QStringLiteral("bankname"))),
      BankQnNo(t.FieldByName(QStringLiteral("bankqnno"))), BankItemNo(t.FieldByName(QStringLiteral("bankitemno"))),
      Style(t.FieldByName(QStringLiteral("style"))), Title(t.FieldByName(QStringLiteral("title"))),
      Synopsis(t.FieldByName(QStringLiteral("synopsis"))), TestQn(t.FieldByName(QStringLiteral("testqn"))),
      InSubTest(t.FindField(QStringLiteral("insubtest"))), RowVersion(t.FindField(QStringLiteral("rowversion")))
{
}

// Looks up the columns anew on each call, which suits a single row; TExamQnList builds TColumns
// once and calls LoadColumns for each row.
bool TExamQn::LoadFromFile(TExamQnOptions options)
{
    if (!fTable)
        return false;
    return LoadColumns(TColumns(*fTable), options);
}

bool TExamQn::LoadColumns(const TColumns &c, TExamQnOptions options)
{
    // False is kept for a row that holds no position; a read that fails raises, so that no count or print
    // passes over a question it could not read as if it were not there.
    const int stored = c.ExamQnNo->AsInteger();
    // A number outside its version's block names no position of that version.
    if (!ExamKey::HoldsPosition(stored, c.Version->IsNull() ? ExamKey::Version(stored) : c.Version->AsInteger()))
        return false;
    // Fields change only from here on, so a row refused above leaves the object as it was.
    fExamNo = c.ExamNo->AsInteger();
    fExamQnNo = ExamKey::Position(stored);
    fVersion = ExamKey::Version(stored);
    fBankName = c.BankName->AsString();
    fBankQnNo = c.BankQnNo->AsInteger();
    fBankItemNo = c.BankItemNo->AsInteger();
    fStyle = static_cast<TQuestionStyle>(c.Style->AsInteger());
    fTitle = c.Title->AsString();
    fSynopsis = c.Synopsis->AsString();
    fTestQn = ExamFlag(c.TestQn->AsString());
    // Without the column the flag keeps the value it had before the load.
    if (c.InSubTest)
        fInSubTest = ExamFlag(c.InSubTest->AsString());
    fRowVersion = c.RowVersion ? c.RowVersion->AsInteger() : -1;
    // The row carries no sub-tests, so those of a previously loaded row must go;
    // TExamQnList::FillBankQuestions sets them later from the bank question.
    fSubTests.Clear();
    fExamItems.clear();
    if (options & eqoItems) {
        TRecordset items;
        items.SetConnectionName(fTable->ConnectionName());
        items.SetCommandType(cmdText);
        // The item rows are keyed by the stored number, not the plain position, together with the
        // version.
        items.SetCommandText(QStringLiteral("SELECT * FROM [dbo].[examitem] WHERE [examno] = :e AND [examqnno] = :n "
                                            "AND [version] = :v ORDER BY [itemno]"));
        items.SetParams(
            {{QStringLiteral(":e"), fExamNo}, {QStringLiteral(":n"), stored}, {QStringLiteral(":v"), fVersion}});
        items.Open();
        for (items.First(); !items.Eof(); items.Next()) {
            auto item = std::make_unique<TExamItem>(&items);
            // A failure here comes after the question's own fields were set, so on false the
            // object may hold the new row with only part of its items.
            if (!item->LoadFromFile())
                return false;
            // The recordset is local to this block, so the item must let go of it before it is
            // destroyed.
            item->SetTable(nullptr);
            fExamItems.push_back(std::move(item));
        }
    }
    return true;
}

// The sort by item number gives each list the same order in which LoadFromFile would read the
// items. A question without item rows has no entry at all.
QHash<int, std::vector<int>> TExamQn::ReadItemNumbers(const QSqlDatabase &db, int examNo, int version)
{
    QHash<int, std::vector<int>> itemsOf;
    // Read whole and finished, so the connection keeps the statement for the next version.
    QSqlQuery q = ExecKeptSql(db,
                              QStringLiteral("SELECT [examqnno], [itemno] FROM [dbo].[examitem] WHERE [examno] = :e "
                                             "AND [version] = :v ORDER BY [examqnno], [itemno]"),
                              {{QStringLiteral(":e"), examNo}, {QStringLiteral(":v"), version}});
    while (q.next())
        itemsOf[q.value(0).toInt()].push_back(q.value(1).toInt());
    q.finish();
    return itemsOf;
}

// The key is built from the version and position, so the row must have been loaded first. The
// items made here carry only their numbers; nothing else of the item row is read.
void TExamQn::TakeItemNumbers(const QHash<int, std::vector<int>> &itemsOf)
{
    fExamItems.clear();
    const auto it = itemsOf.constFind(StoredNumber());
    if (it == itemsOf.constEnd())
        return;
    for (const int itemNo : it.value()) {
        auto item = std::make_unique<TExamItem>();
        item->SetExamNo(fExamNo);
        item->SetExamQnNo(fExamQnNo);
        item->SetVersion(fVersion);
        item->SetItemNo(itemNo);
        fExamItems.push_back(std::move(item));
    }
}

// Expects the table in append or edit state and ends that state with Post, so each further row
// needs its own Append or Edit. The parameters replace the object's own position, item number and
// title because an extended question writes several rows from one object.
void TExamQn::WriteRow(int position, int bankItemNo, const QString &title)
{
    TRecordset &t = *fTable;
    t.FieldByName(QStringLiteral("examno"))->SetAsInteger(fExamNo);
    t.FieldByName(QStringLiteral("examqnno"))->SetAsInteger(TExamItem::StoredNumber(fVersion, position));
    t.FieldByName(QStringLiteral("bankname"))->SetAsString(fBankName);
    t.FieldByName(QStringLiteral("bankqnno"))->SetAsInteger(fBankQnNo);
    t.FieldByName(QStringLiteral("bankitemno"))->SetAsInteger(bankItemNo);
    // The plain position is kept beside the combined number in examqnno.
    t.FieldByName(QStringLiteral("exqnno"))->SetAsInteger(ExamKey::Position(position));
    t.FieldByName(QStringLiteral("version"))->SetAsInteger(fVersion);
    t.FieldByName(QStringLiteral("style"))->SetAsInteger(fStyle);
    t.FieldByName(QStringLiteral("title"))->SetAsString(LeftWhole(title, 100));
    t.FieldByName(QStringLiteral("synopsis"))->SetAsString(fSynopsis);
    t.FieldByName(QStringLiteral("testqn"))->SetAsString(FlagText(fTestQn));
    if (TField *f = t.FindField(QStringLiteral("insubtest")))
        f->SetAsString(FlagText(fInSubTest));
    t.Post();
}

// Writes one of two shapes. An extended question with items becomes a run of examqn rows, one per
// item; anything else becomes a single row, followed by its examitem rows where the style has its
// items chosen within the question.
void TExamQn::SaveToFile()
{
    if (!fTable || !fCurrentExam)
        return;
    fExamNo = fCurrentExam->ExamNo();
    // An extended question with no items falls to the single-row branch and is written with its
    // own title and bank item number.
    const bool extended = QuestionStyleTraits(fStyle).ItemsAreExamQuestions && !fExamItems.empty();
    CheckPosition(fExamQnNo);
    // The whole run must fit: three items starting at 9998 would end at 9998 + 3 - 1 = 10000, past
    // the last position 9999, and are refused before the transaction starts.
    if (extended)
        CheckPosition(fExamQnNo + int(fExamItems.size()) - 1);
    // The value -1 is allowed, being what a question holds before any version is set.
    if (fVersion < -1)
        throw EExamError(QStringLiteral("Version %1 is no version of an examination.").arg(fVersion));

    QSqlDatabase db = fTable->Connection();
    // Remembered now because the first Post takes the table out of insert state, and the loop
    // needs to know how the save began.
    const bool appending = fTable->State() == dsInsert;
    TTransaction transaction(db);
    if (extended) {
        for (size_t i = 0; i < fExamItems.size(); ++i) {
            const int position = fExamQnNo + int(i);
            // The first item uses the row the caller has already put into append or edit state.
            if (i > 0) {
                // The following rows of the run: new ones when appending, the stored ones when editing.
                if (!appending && fTable->Locate(QStringLiteral("examno;examqnno"),
                                                 {fExamNo, TExamItem::StoredNumber(fVersion, position)}))
                    fTable->Edit();
                else
                    fTable->Append();
            }
            // Items are numbered from 0 in memory and from 1 in bankitemno. Items 0 and 2 of a
            // question at position 12 give rows 12 and 13 with bank item numbers 1 and 3.
            WriteRow(position, fExamItems[i]->ItemNo() + 1, fExamItems[i]->Title());
        }
    } else {
        WriteRow(fExamQnNo, fBankItemNo, fTitle);
        if (ItemsChosenWithinQuestion(fStyle))
            ReplaceItemRows();
    }
    // Reached only when every row has been posted, so an exception on the way never commits part
    // of a run.
    transaction.Commit();
}

// Deletes and writes anew instead of comparing, so items no longer chosen disappear. It opens no
// transaction of its own and relies on that of SaveToFile to keep the two steps together.
void TExamQn::ReplaceItemRows()
{
    QSqlDatabase db = fTable->Connection();
    // Comes before the test for an empty list, so that a question whose choice was cleared loses
    // its stored item rows too.
    ExecSqlValues(db, "DELETE FROM [dbo].[examitem] WHERE [examno] = ? AND [examqnno] = ? AND [version] = ?",
                  {fExamNo, StoredNumber(), fVersion});
    if (fExamItems.empty())
        return;
    TRecordset items;
    items.SetConnectionName(fTable->ConnectionName());
    items.SetCommandType(cmdTableDirect);
    items.SetCommandText(QStringLiteral("examitem"));
    items.OpenForAppend();
    for (const auto &item : fExamItems) {
        // The item rows belong to the question's own version, so a stored version keeps its choice.
        item->SetExamNo(fExamNo);
        item->SetExamQnNo(fExamQnNo);
        item->SetVersion(fVersion);
        items.Append();
        item->SetTable(&items);
        item->SaveToFile();
        // The items outlive this local recordset, so the pointer is taken back after each row.
        item->SetTable(nullptr);
    }
}

// A lent bank goes before the question's own. When its name does not match, it is reloaded in
// place, so the lender finds it holding this question's bank afterwards.
TCustomBank *TExamQn::CurrentBank()
{
    TCustomBank *bank = fCurrentBank ? fCurrentBank : fOwnBank.get();
    if (bank && bank->FileName().compare(fBankName, Qt::CaseInsensitive) == 0)
        return bank;
    if (!bank) {
        fOwnBank = std::make_unique<TCustomBank>();
        bank = fOwnBank.get();
    }
    try {
        if (bank->LoadFromDatabase(MainConnection(), fBankName))
            return bank;
    } catch (const std::exception &e) {
        // A failed read is reported and then looks to the caller like a missing bank; BankOrRaise
        // tells the two apart by the last error.
        Failed("TExamQn::CurrentBank", e);
    }
    // Without its name, a bank that was not loaded cannot pass for the one wanted on the next
    // call.
    bank->SetFileName(QString());
    return nullptr;
}

bool TExamQn::GetPartialQn(TQuestion *question, int level)
{
    if (!question)
        return false;
    TCustomBank *bank = CurrentBank();
    if (!bank)
        return false;
    // The item list is lent for the duration of the load only.
    if (fItemList.Count() > 0)
        question->SetItemList(&fItemList);
    // The question sets are asked first; the database is read when there are none or they do not
    // supply the question.
    const bool loaded = (fSets && fSets->Load(*question, fBankName, fBankQnNo, level)) ||
                        question->PartialLoadFromDatabase(fBankName, fBankQnNo, level, -1);
    // Done before the result is tested, so that after a failed load, too, the question keeps no
    // pointer into this object.
    question->SetItemList(nullptr);
    if (!loaded)
        return false;
    if (level == 6 || level == llAll)
        if (TBaseQuestion *text = question->Text(Defaults->Language))
            text->GetDefaultScores(QuestionBankDefaults(*bank));
    return true;
}

bool TExamQn::GetFullQn(TQuestion *question)
{
    return GetPartialQn(question, llAll);
}

namespace
{

// The bank of a question about to be written back or looked for: a bank that is gone gives none, but one that could
// not be read raises, so that what the caller means to keep is never dropped without a word, nor a question
// taken for missing.
TCustomBank *BankOrRaise(TExamQn &qn)
{
    // An error left by earlier work would otherwise be taken for a failure to read this bank.
    ClearLastError();
    TCustomBank *bank = qn.CurrentBank();
    if (!bank)
        if (const QString failure = LastError(); !failure.isEmpty())
            throw EDatabaseError(failure);
    return bank;
}

} // namespace

// Also does nothing when the bank exists but no longer has the question's row.
void TExamQn::SaveFullQn(TQuestion *question)
{
    if (!question || !BankOrRaise(*this))
        return;
    auto table = BankQuestionRow(fBankName, fBankQnNo);
    if (table->IsEmpty())
        return;
    table->Edit();
    question->SaveToFile(table.get(), fBankName);
    // The row set is destroyed on return while the question belongs to the caller, so the link is
    // cut here.
    question->SetTable(nullptr);
}

// The question's header and the statistics are written in one transaction, so neither is committed
// without the other.
void TExamQn::SaveLatestStats(TQuestion *question, TQnStats *stats)
{
    if (!question || !stats || !BankOrRaise(*this))
        return;
    auto table = BankQuestionRow(fBankName, fBankQnNo);
    if (table->IsEmpty())
        return;
    QSqlDatabase db = table->Connection();
    TTransaction transaction(db);
    table->Edit();
    question->PartialSaveToFile(table.get(), fBankName, llHeader);
    question->SetTable(nullptr);
    question->SaveLatestStats(stats);
    transaction.Commit();
}

bool TExamQn::FindQnInBank()
{
    if (!BankOrRaise(*this))
        return false;
    return !BankQuestionRow(fBankName, fBankQnNo)->IsEmpty();
}

// The result stays owned by this object and is valid until another question is loaded in its
// place. Since bank name and number are compared on each call, changing either leads to a new
// load.
TQuestion *TExamQn::LightQuestion()
{
    if (fLightQuestion && fLightQuestion->BankName().compare(fBankName, Qt::CaseInsensitive) == 0 &&
        fLightQuestion->Number() == fBankQnNo)
        return fLightQuestion.get();
    auto question = std::make_unique<TQuestion>(fBankName, -1, fBankQnNo);
    if (!question->PartialLoadFromDatabase(fBankName, fBankQnNo, llExamination, -1))
        return nullptr;
    // Kept only after a successful load; after a failed one the next call tries again.
    fLightQuestion = std::move(question);
    return fLightQuestion.get();
}

int TExamQn::GetItemCount()
{
    return ItemCountOf(LightQuestion());
}

int TExamQn::ItemCountOf(const TQuestion *question)
{
    const TBaseQuestion *text = question ? question->Text(Defaults->Language) : nullptr;
    // A light load counts the items without holding every one of them.
    return text ? std::max(int(text->Items().size()), text->ItemCount()) : 0;
}

TOSCEStnStyle TExamQn::StnStyleOf(const TQuestion *question)
{
    TOSCEStnStyle style = ossNone;
    // The callback runs only for a text that is a station, so other styles leave ossNone in place.
    if (const TBaseQuestion *text = question ? question->Text(Defaults->Language) : nullptr)
        VisitSomeStyles(*text, [&](const TOSCEStation &station) { style = station.StnStyle(); });
    return style;
}

// Uses a full load instead of the light question because GetPartialQn fills unset scores from the
// bank's defaults only at level 6 or llAll. Nothing is kept, so each call reads the question
// again. A question that cannot be loaded scores 0.
float TExamQn::MaxScore()
{
    TQuestion question(fBankName, -1, fBankQnNo);
    if (!GetFullQn(&question))
        return 0.0f;
    const TBaseQuestion *text = question.Text(Defaults->Language);
    return text ? text->GetMaxScore() : 0.0f;
}

TOSCEStnStyle TExamQn::OSCEStnStyle()
{
    // The style held in the row settles the matter for questions that are no stations, without
    // loading anything from the bank.
    if (!QuestionStyleTraits(fStyle).Station)
        return ossNone;
    return StnStyleOf(LightQuestion());
}

// Walks back and then forward from the current row while bank and number stay the same. With the
// cursor on the middle one of rows 4, 5 and 6 of one question, the results are 4, 6 and a count of
// 3. The numbers are taken from examqnno as stored, not reduced to positions. Without an open,
// filled table all three results are 0.
void TExamQn::GetFirstAndLast()
{
    fFirstExamQnNo = fLastExamQnNo = fNoOfItems = 0;
    if (!fTable || !fTable->Active() || fTable->IsEmpty())
        return;
    TRecordset &t = *fTable;
    const int start = t.RecNo();
    const QString bank = t.FieldByName(QStringLiteral("bankname"))->AsString();
    const int number = t.FieldByName(QStringLiteral("bankqnno"))->AsInteger();
    // Reads whatever row the table stands on, so the cursor must be moved before each call.
    auto same = [&] {
        return t.FieldByName(QStringLiteral("bankname"))->AsString().compare(bank, Qt::CaseInsensitive) == 0 &&
               t.FieldByName(QStringLiteral("bankqnno"))->AsInteger() == number;
    };
    int row = start;
    fFirstExamQnNo = t.FieldByName(QStringLiteral("examqnno"))->AsInteger();
    // Record numbers start at 0 here, so the walk back ends at row 0 and the walk forward at
    // RecordCount() - 1.
    while (row > 0) {
        t.SetRecNo(row - 1);
        if (!same())
            break;
        --row;
        fFirstExamQnNo = t.FieldByName(QStringLiteral("examqnno"))->AsInteger();
    }
    row = start;
    t.SetRecNo(start);
    fLastExamQnNo = t.FieldByName(QStringLiteral("examqnno"))->AsInteger();
    while (row + 1 < t.RecordCount()) {
        t.SetRecNo(row + 1);
        if (!same())
            break;
        ++row;
        fLastExamQnNo = t.FieldByName(QStringLiteral("examqnno"))->AsInteger();
    }
    // Puts the caller's cursor back where it was.
    t.SetRecNo(start);
    // Counted from the numbers, not the rows, which agrees as long as the run lies at consecutive
    // positions.
    fNoOfItems = fLastExamQnNo - fFirstExamQnNo + 1;
}
