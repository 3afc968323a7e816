/*
 * Loads a question, its lists and its texts in each language from the bank's tables, and saves
 * them back inside one transaction. Both directions are steered by a numeric level: a load records
 * what it read in fLoadedLevel and fLoadFailed, and CheckCanSave compares the save against that,
 * so a partial load cannot wipe rows it never saw. PartialLoadFromDatabase opens the row and hands
 * it to PartialLoadFromFile, which fills the lists and then creates the texts. PartialSaveToFile
 * settles the number, posts the main row, then rewrites lists, links and texts. Copies of the
 * links as last stored tell SaveLinks what to remove.
 */
#include "model/Question.h"
#include "model/ModelError.h"

#include "data/DbTransaction.h"
#include "data/Maintenance.h"
#include "data/Recordset.h"
#include "data/RowVersion.h"
#include "data/SqlUtils.h"
#include "data/StoredProcs.h"
#include "data/dmTHADOData.h"
#include "model/BankRows.h"
#include "model/BankRowsBatch.h"
#include "model/BankTrees.h"
#include "model/CategoryStore.h"
#include "model/ItemListsBatch.h"
#include "model/Objective.h"
#include "model/QuestionStyleFactory.h"
#include "model/StatsRowsBatch.h"
#include "model/StyleRows.h"
#include "util/SysUtils.h"

#include <QScopeGuard>
#include <QSqlQuery>
#include <map>
#include <set>
#include <utility>

namespace
{

// Load levels at which the question reads its categories, keywords and links, and its texts.
bool LevelReadsCategories(unsigned level)
{
    // Levels are not simply cumulative: 8, 10, 11 and the examination and answer key levels skip
    // the categories even where they are the larger number. CheckCanSave uses the same test, so a
    // new level that skips them must be excluded here too.
    return level >= llCategories && level != 8 && level != 10 && level != 11 && level != llExamination &&
           level != llAnswerKeys;
}
bool LevelReadsLinks(unsigned level)
{
    // A load at level 3 reads no links, while a save at level 3 rewrites them, so CheckCanSave
    // refuses that pair.
    return level >= 4 && LevelReadsCategories(level);
}
bool LevelReadsTexts(unsigned level)
{
    // Levels 8, 10 and 11 pass here although they fail LevelReadsCategories: they read the texts
    // without the question's own lists.
    return level >= 4;
}

// The text rows of a station are read and written only among the bank's own, never its examination copies.
QString OwnRowsOnly(TQuestionStyle style)
{
    // The fragment brings its own leading AND, so it can be put straight after a WHERE condition,
    // and is empty for a style that is no station.
    return QuestionStyleTraits(style).Station ? QStringLiteral(" AND ") + BankRowsOnly() : QString();
}

// The statements that use this key must name their parameters :b, :n and :v.
TSqlParams QuestionKey(const QString &bank, int number, int version)
{
    return {{QStringLiteral(":b"), bank}, {QStringLiteral(":n"), number}, {QStringLiteral(":v"), version}};
}

} // namespace

TQuestion::TQuestion()
{
    // The label comes from the settings and may have any length, so the title is held to 100
    // characters.
    fTitle = LeftWhole(QStringLiteral("New ") + Defaults->QuestionLabel, 100);
    ClearTabs();
}

TQuestion::TQuestion(const QString &bankName, int version, int number) : TQuestion()
{
    fBankName = bankName;
    fVersion = version;
    fNumber = number;
    // The bank number starts out equal to the number; a save that has to take a new number sets
    // both again.
    fBankNumber = number;
}

// Takes only the index from the other question and reads the rest from the database, so edits to
// the other's texts that were never saved are not copied. The key for the read is what AssignIndex
// leaves in this object, so it must run first.
TQuestion::TQuestion(const TQuestion *other) : TQuestion()
{
    AssignIndex(other);
    PartialLoadFromDatabase(fBankName, fNumber, llAll, fVersion);
}

TQuestion::~TQuestion()
{
    ClearCategories();
    fTexts.clear();
}

TBaseQuestion *TQuestion::Text(int language) const
{
    // The language is the position in fTexts. An index outside the list gives nullptr, as does a
    // text of a class not derived from TBaseQuestion, so callers must test the result.
    if (language < 0 || language >= int(fTexts.size()))
        return nullptr;
    return dynamic_cast<TBaseQuestion *>(fTexts[std::size_t(language)].get());
}

TBaseQuestion *TQuestion::CurrentText() const
{
    return Text(Defaults->Language);
}

void TQuestion::SetStyle(TQuestionStyle v)
{
    // The class of the text objects depends on the style, so texts of the old style cannot be
    // kept. Setting the same style again leaves them alone.
    if (v != fStyle)
        fTexts.clear();
    fStyle = v;
}

void TQuestion::SetFlag(int bit, bool value)
{
    // The bit number wraps at 32, which keeps the shift defined: 33 addresses bit 1, and -1
    // becomes bit 31.
    const std::uint32_t mask = 1u << (unsigned(bit) % 32u);
    fFlags = value ? (fFlags | mask) : (fFlags & ~mask);
}

// The full categories are derived from the plain ones, so the two are emptied together.
// fOldCategories stays as it is.
void TQuestion::ClearCategories()
{
    fCategories.Clear();
    fFullCategories.Clear();
}

QString TQuestion::GetUserStatusString() const
{
    return Defaults->GetUserStatusText(fUserStatus);
}

void TQuestion::SetUserStatusString(const QString &value)
{
    fUserStatus = Defaults->GetUserStatusNo(value);
}

void TQuestion::ClearList(TStringListOf<TCourse> &list)
{
    list.Clear();
}

// --- loading ---

TItemListsBatch &TQuestion::ListsBatch(std::unique_ptr<TItemListsBatch> &own, TItemListsBatch *lists) const
{
    // The reference returned points either into the caller's batch or into own, so own has to
    // outlive its use. The loaders therefore declare it outside their loops.
    if (lists)
        return *lists;
    own = std::make_unique<TItemListsBatch>(fBankName.trimmed(), fNumber, fVersion);
    return *own;
}

bool TQuestion::LoadCategories(TItemListsBatch *lists)
{
    try {
        ClearCategories();
        std::unique_ptr<TItemListsBatch> own;
        for (const QString &category : ListsBatch(own, lists).Categories(-1))
            fCategories.Add(category);
        RemoveNoCategory(fCategories);
        // Copied after the clean-up above, so the old list is the one the question really starts
        // with.
        fOldCategories = fCategories;
        // The list holds category numbers as text; each is turned back into a number to look up
        // its full entry.
        for (int i = 0; i < fCategories.Count(); ++i)
            AddFullCategory(fFullCategories, fBankName, fCategories[i].toInt(), lists);
        return true;
    } catch (const std::exception &e) {
        return Failed("TQuestion::LoadCategories", e);
    }
}

bool TQuestion::LoadKeywords(TItemListsBatch *lists)
{
    try {
        fKeywords.Clear();
        std::unique_ptr<TItemListsBatch> own;
        for (const QString &keyword : ListsBatch(own, lists).Keywords(-1))
            fKeywords.Add(keyword);
        return true;
    } catch (const std::exception &e) {
        return Failed("TQuestion::LoadKeywords", e);
    }
}

bool TQuestion::LoadLinks(TItemListsBatch *lists)
{
    try {
        fLinked.Clear();
        fRelated.Clear();
        std::unique_ptr<TItemListsBatch> own;
        for (const auto &[number, link] : ListsBatch(own, lists).Links()) {
            const QString other = QString::number(number);
            // Kind 1 goes to the linked list and kind 2 to the related one; a row with another
            // kind is passed over, and a number already listed is not added twice.
            TStringList *list = link == 1 ? &fLinked : link == 2 ? &fRelated : nullptr;
            if (list && list->IndexOf(other) < 0)
                list->Add(other);
        }
        // SaveLinks deletes the pairs made from these copies, so they must match what is stored
        // and not what the user edits afterwards.
        fOldLinked = fLinked;
        fOldRelated = fRelated;
        return true;
    } catch (const std::exception &e) {
        return Failed("TQuestion::LoadLinks", e);
    }
}

bool TQuestion::LoadObjectives(TBankRowsBatch *batch)
{
    // An installation without the objectives table counts as loaded, since there is nothing to
    // read; the save and ClearLists test the same setting.
    if (!Defaults->ObjectivesTable)
        return true;
    try {
        ClearList(fObjectives);
        QSqlDatabase &db = MainConnection();
        std::vector<TBankRowsBatch::TObjectiveLink> rows;
        if (batch) {
            const auto &links = batch->Objectives(fNumber);
            rows.assign(links.begin(), links.end());
        } else {
            // Item number -1 marks rows of the question itself rather than of one of its items.
            // The order by course reference and then level matters: a parent must be in the tree
            // before its child is placed under it.
            QSqlQuery q = ExecKeptSql(db,
                                      QStringLiteral("SELECT [courseref], [objlevel], [objnumber] FROM "
                                                     "[dbo].[qnobjective] WHERE [qnnumber] = :n AND [qnversion] = :v "
                                                     "AND [bank] = :b AND [itemnumber] = -1 ORDER BY [qnnumber], "
                                                     "[qnversion], [courseref], [objlevel]"),
                                      QuestionKey(fBankName, fNumber, fVersion));
            // Read to the end first: the server connection holds one result at a time.
            while (q.next())
                rows.push_back({q.value(0).toInt(), q.value(1).toInt(), q.value(2).toInt()});
            q.finish();
        }
        for (const auto &[courseRef, level, objNumber] : rows) {
            TBankTrees::TObjectiveNode found;
            if (batch) {
                const TBankTrees::TObjectiveNode *node = batch->Trees().Objective(level, objNumber);
                // A link to an objective that is not in the tree is left out and the load goes on.
                if (!node)
                    continue;
                found = *node;
            } else {
                QSqlQuery node = ExecKeptSql(db,
                                             QStringLiteral("SELECT [description], [parent], [percent], [deleted] FROM "
                                                            "[dbo].[objective] WHERE [bank] = :b AND [objlevel] = :l "
                                                            "AND [number] = :o"),
                                             {{QStringLiteral(":b"), fBankName},
                                              {QStringLiteral(":l"), level},
                                              {QStringLiteral(":o"), objNumber}});
                if (!node.next()) {
                    node.finish();
                    continue;
                }
                found = {node.value(0).toString(), node.value(1).toInt(), node.value(2).toFloat(),
                         node.value(3).toString()};
                // The statement is kept prepared, so its result is released here before the next
                // row runs it again.
                node.finish();
            }
            auto course = std::make_unique<TCourse>();
            course->SetBankName(fBankName);
            course->SetLevel(level);
            course->SetNumber(objNumber);
            course->SetName(found.Description);
            course->SetParent(found.Parent);
            course->SetPercent(found.Percent);
            course->SetDeleted(CharColumnIsTrue(found.Deleted));
            // Level 0 is the root of a branch and goes into the list itself; deeper levels are
            // hung below a root.
            if (level == 0) {
                // The name is copied first because the order in which arguments are evaluated is
                // not fixed, and the course might already have been moved away when its name was
                // asked for.
                const QString name = course->Name();
                fObjectives.AddObject(name, std::move(course));
                continue;
            }
            // The course reference is the position of the root in fObjectives, as SaveObjectives
            // writes it, so one outside the list has no branch to join.
            if (courseRef < 0 || courseRef >= fObjectives.Count())
                continue;
            TCourse *at = fObjectives.Items(courseRef);
            // Follows the first child down to the level just above the new node. With levels 0, 1
            // and 2 in one branch, the level 1 row stops at the root at once; the level 2 row
            // steps from the root (0 < 1) to its child, stops there (1 < 1 fails) and is added
            // below it.
            while (at && at->Level() < level - 1 && at->Items().Count() > 0 && at->Items().Items(0))
                at = at->Items().Items(0);
            const QString name = course->Name();
            at->Items().AddObject(name, std::move(course));
        }
        return true;
    } catch (const std::exception &e) {
        return Failed("TQuestion::LoadObjectives", e);
    }
}

bool TQuestion::PartialLoadFromFile(TRecordset *table, int level, TBankRowsBatch *batch)
{
    ClearLastError();
    if (!table)
        return false;
    // Read as unsigned, so a negative level compares as a very high one: -1 becomes 65535. The
    // save reads its level as a signed 16-bit number instead.
    const unsigned lvl = static_cast<std::uint16_t>(level);
    bool result = false;
    TDamagedFieldRecorder damaged(fDamagedFields);
    try {
        fCopying = true;
        fSubTestList.Clear();
        result = TCustomQuestion::PartialLoadFromFile(table, int(lvl));
        fTollhaven = fBankName;
        // Level 0 stops at what the base class reads; the style is not read and no list or text is
        // touched.
        if (result && lvl != 0) {
            const TRecordset &t = *table;
            const TField *style = t.FieldByName(QStringLiteral("style"));
            const int number = style->AsInteger();
            // A style that is null, not above qsNone or past the last known one counts as damaged.
            // The question is then held as qsNone, and CheckCanSave refuses to save it, so the
            // stored value is not overwritten with qsNone.
            fStyleDamaged = style->IsNull() || number <= qsNone || number >= QuestionStyleCount;
            fStyle = fStyleDamaged ? qsNone : static_cast<TQuestionStyle>(number);
            // An examination load leaves these fields at the values they had.
            if (lvl != llExamination) {
                fChanges.SetText(t.FieldByName(QStringLiteral("changes"))->AsString());
                fUserStatus = t.FieldByName(QStringLiteral("userst"))->AsInteger();
                fExportStatus = static_cast<TExportStatus>(t.FieldByName(QStringLiteral("export"))->AsInteger());
                fExamStatus = static_cast<TQnExamStatus>(t.FieldByName(QStringLiteral("exam"))->AsInteger());
                fCrossRef = t.FieldByName(QStringLiteral("crossref"))->AsString();
                fWriterCode = t.FieldByName(QStringLiteral("writercode"))->AsString();
                fAccessNo = t.FieldByName(QStringLiteral("accessno"))->AsString();
                fStage2Ref = t.FieldByName(QStringLiteral("stage2ref"))->AsString();
                fProofReadingQA = t.FieldByName(QStringLiteral("proofreadingqa"))->AsString();
                fSyllabusQA = t.FieldByName(QStringLiteral("syllabusqa"))->AsString();
                fStructuralQA = t.FieldByName(QStringLiteral("structuralqa"))->AsString();
                // The 32 flag bits are stored as a two's-complement integer, so flag 31 reads back as a
                // negative value.
                fFlags = static_cast<std::uint32_t>(t.FieldByName(QStringLiteral("flags"))->AsInteger());
            }
            // The rows of a load of many are this question's only when they cover it.
            if (batch && !batch->Covers(fBankName, fNumber, fVersion))
                batch = nullptr;
            // A list that fails marks the whole load as failed but does not stop it, so what can
            // be read is still shown while saving is blocked.
            if (lvl >= llTitle && lvl != llExamination && lvl != llAnswerKeys && !LoadObjectives(batch))
                result = false;
            if (lvl >= llCategories) {
                // The question's lists and its options' are read together, once (with those of every question of
                // a load of many).
                TItemListsBatch own(fBankName.trimmed(), fNumber, fVersion);
                // An answer key load uses its own lists even within a load of many, because it
                // marks them as left unread, and that must not touch lists shared through the
                // batch.
                TItemListsBatch &lists = batch && lvl != llAnswerKeys ? batch->Lists(fNumber) : own;
                if (lvl == llAnswerKeys)
                    lists.LeaveUnread();
                if (LevelReadsCategories(lvl) && !LoadCategories(&lists))
                    result = false;
                if (LevelReadsLinks(lvl)) {
                    if (!LoadKeywords(&lists))
                        result = false;
                    if (!LoadLinks(&lists))
                        result = false;
                }
                fTexts.clear();
                fDamagedFields.Clear();
                fHotspots = false;
                // A style without texts ends here with an empty list, which is a complete load and
                // no failure.
                if (LevelReadsTexts(lvl) && QuestionStyleHasTexts(fStyle)) {
                    const QString baseTable = StyleTableNames[fStyle];
                    // A level that reads the texts' protocol columns reads every column of every language's row
                    // here, once; the others only the keys.
                    const bool wholeRows = stylerows::LevelReadsProtocolTexts(lvl);
                    TRecordset ownRows;
                    // Ordered by language, because the list index is the language the text is saved under.
                    static const QString byLanguage = QStringLiteral("[language]");
                    TRecordset &rows =
                        batch ? batch->Rows(baseTable, QuestionStyleTraits(fStyle).Station ? BankRowsOnly() : QString(),
                                            byLanguage, fNumber)
                              : ownRows;
                    if (!batch) {
                        ownRows.SetCommandType(cmdText);
                        // Levels that need no protocol columns fetch just the key columns, which
                        // is enough to learn which languages exist.
                        ownRows.SetCommandText(QStringLiteral("SELECT %1 FROM [dbo].[%2] WHERE [bank] = :b AND "
                                                              "[qnnumber] = :n AND [version] = :v%3 ORDER BY %4")
                                                   .arg(wholeRows ? QStringLiteral("*")
                                                                  : QStringLiteral("[qnnumber], [version], [language], "
                                                                                   "[bank]"),
                                                        baseTable, OwnRowsOnly(fStyle), byLanguage));
                        ownRows.SetParams(QuestionKey(fBankName, fNumber, fVersion));
                        ownRows.SetUpdateTable(baseTable);
                        ownRows.Open();
                    }
                    // What every text reads of the version (items, statistics) is read once for all of them.
                    TStatsRowsBatch version(QString(), stylerows::VersionWhere(),
                                            stylerows::VersionKey(fNumber, fVersion, fBankName));
                    // In a load of many, the version's rows come from the batch instead of from
                    // queries for this one question.
                    if (batch)
                        version.ReadFrom(batch, fNumber);
                    // The texts are given the rows only when these hold every column. With key
                    // columns alone the pointer is null, so no text can take a short row for a
                    // whole one.
                    const TQuestionLoadRows shared{wholeRows || batch ? &rows : nullptr, baseTable, &version, &lists,
                                                   batch};
                    for (rows.First(); !rows.Eof(); rows.Next()) {
                        // Without a text object for the style the remaining rows cannot be read
                        // either, so the loop ends and the load counts as failed.
                        std::unique_ptr<TBaseQuestion> text = CreateQuestionText(fStyle, this);
                        if (!text) {
                            result = false;
                            break;
                        }
                        text->SetBaseTableName(baseTable);
                        text->SetLoadRows(&shared);
                        {
                            // The shared rows are local to this block while the text lives on in
                            // fTexts, so the pointer is taken back even when the text's load
                            // throws.
                            const auto lent = qScopeGuard([&] { text->SetLoadRows(nullptr); });
                            if (!text->PartialLoadFromFile(&rows, fBankName, int(lvl)))
                                result = false;
                        }
                        // The row set may be the local one, so the text must not keep a pointer to
                        // it after the loop.
                        text->SetBaseTable(nullptr);
                        // One language with hotspot options is enough to set this for the whole
                        // question.
                        fHotspots = fHotspots || text->OptionsAreHotspots(false);
                        fTexts.push_back(std::move(text));
                    }
                }
            }
        }
    } catch (const std::exception &e) {
        result = Failed("TQuestion::PartialLoadFromFile", e);
    }
    // Reached after an exception too, so the three fields agree. After a failure the level is 0
    // and fLoadFailed blocks any save until a later load succeeds.
    fIsLoaded = result;
    fLoadFailed = !result;
    fLoadedLevel = result ? static_cast<std::int16_t>(lvl) : 0;
    return result;
}

bool TQuestion::PartialLoadFromDatabase(const QString &bankName, int number, int level, int version)
{
    // A question already loaded in full from its own table is not read again if bank, number and
    // version match. Edits in memory therefore survive the call, and changes another user has
    // saved since are not picked up.
    if (fOwnsTable && fTable && fLoadedLevel == llAll && fTable->Active() && !fTable->IsEmpty()) {
        const TRecordset &t = *fTable;
        if (t.FieldByName(QStringLiteral("bank"))->AsString() == bankName &&
            t.FieldByName(QStringLiteral("number"))->AsInteger() == number &&
            t.FieldByName(QStringLiteral("version"))->AsInteger() == version)
            return true;
    }
    // Set to 0 before anything can fail, so an error on the way does not leave the level of the
    // earlier load standing.
    fLoadedLevel = 0;
    // The question's rows are read as one state of the database.
    TReadTransaction reads(MainConnection());
    auto table = std::make_unique<TRecordset>();
    table->SetCommandType(cmdText);
    table->SetCommandText(QStringLiteral("SELECT * FROM [dbo].[qn] WHERE [bank] = :b AND [number] = :n AND "
                                         "[version] = :v"));
    table->SetParams(QuestionKey(bankName, number, version));
    table->SetUpdateTable(QStringLiteral("qn"));
    // Ownership passes to the question in the next step, which empties the unique pointer; this
    // plain pointer is what the rest of the method works with.
    TRecordset *raw = table.get();
    SetOwnedTable(std::move(table));
    try {
        raw->Open();
    } catch (const std::exception &e) {
        return Failed("TQuestion::PartialLoadFromDatabase", e);
    }
    // No such row: the result is false and nothing has been read into the fields.
    if (raw->IsEmpty())
        return false;
    return PartialLoadFromFile(raw, level);
}

bool TQuestion::Undelete()
{
    if (fStatus != qstDeleted)
        return false;
    fStatus = qstActive;
    if (!fTable)
        return false;
    try {
        // The table may hold many questions and stand on another one, so the row is looked up
        // before it is edited.
        if (!fTable->Locate(QStringLiteral("number;version"), {fNumber, fVersion}))
            return false;
        fTable->Edit();
        fTable->FieldByName(QStringLiteral("status"))->SetAsInteger(fStatus);
        fTable->Post();
        return true;
    } catch (const std::exception &e) {
        // Leaves the table browsing again; otherwise it would stay in the middle of an edit and
        // the next user of the table would find it so.
        if (fTable->State() == dsEdit)
            fTable->Cancel();
        return Failed("TQuestion::Undelete", e);
    }
}

// --- saving ---

void TQuestion::CheckCanSave(int level) const
{
    // Narrowed the same way as in PartialSaveToFile, so check and save judge the same number.
    const int lvl = static_cast<std::int16_t>(level);
    // The load replaced the style by qsNone, and a save would write that over the stored one.
    if (fStyleDamaged)
        throw EDatabaseError(QStringLiteral("%1 %2 has no valid style in its record and cannot be saved.")
                                 .arg(Defaults->QuestionLabel)
                                 .arg(fNumber));
    if (fLoadFailed)
        throw EDatabaseError(QStringLiteral("%1 %2 could not be read completely and cannot be saved.")
                                 .arg(Defaults->QuestionLabel)
                                 .arg(fNumber));
    // A question that was read rather than created only rewrites what its load read.
    if (fLoadedLevel > 0) {
        // A question created in memory has level 0 and skips this test, since there are no stored
        // lists it could lose.
        const unsigned loaded = static_cast<std::uint16_t>(fLoadedLevel);
        // These limits mirror the save, which rewrites categories above level 1 and links above
        // level 2. A question loaded at level 8 can pass at level 1, but at level 2 it is refused
        // because its categories were never read.
        const bool categories = lvl > 1, links = lvl > 2;
        if ((categories && !LevelReadsCategories(loaded)) || (links && !LevelReadsLinks(loaded)))
            throw EDatabaseError(QStringLiteral("%1 %2 was not fully loaded (level %3) and cannot be saved at "
                                                "level %4 without losing its links.")
                                     .arg(Defaults->QuestionLabel)
                                     .arg(fNumber)
                                     .arg(fLoadedLevel)
                                     .arg(lvl));
    }
    // The texts are asked only at the levels that also write them.
    if (lvl < 0 || lvl > 3)
        for (const auto &text : fTexts)
            text->CheckCanSave();
}

void TQuestion::RefuseDeletedCategories() const
{
    QSqlDatabase &db = MainConnection();
    const QString bank = fBankName.trimmed();
    // A category the question is filed under already cannot be deleted (the delete counts what is filed there),
    // and an old filing under one that went before that rule is kept rather than made to block the save.
    QList<int> filed;
    QSqlQuery q = ExecSql(db,
                          QStringLiteral("SELECT [catnumber] FROM [dbo].[qncat] WHERE [bank] = :b AND [qnnumber] = :n "
                                         "AND [qnversion] = :v AND [itemnumber] = -1"),
                          QuestionKey(bank, fNumber, fVersion));
    // The result is read to the end before the store uses the same connection.
    while (q.next())
        filed << q.value(0).toInt();
    const TCategoryStore store(db);
    for (int i = 0; i < fCategories.Count(); ++i) {
        const int number = fCategories[i].toInt();
        // The question's present filings are tested first, so the store is asked only about
        // categories that are new to it.
        if (filed.contains(number) || store.Exists(bank, number))
            continue;
        const QString category =
            Defaults->CategoryLabel.isEmpty() ? QStringLiteral("Category") : Defaults->CategoryLabel;
        // The arg call with three strings fills %3, %4 and %5 together, which leaves %6 for the
        // question's number. Changing the text means keeping that numbering.
        throw ECategoryGone(number, QStringLiteral("%1 %2 is no longer in %3 '%4' (another user has deleted it), so "
                                                   "%5 %6 cannot be filed in it and was not saved. File the %5 in "
                                                   "another %1.")
                                        .arg(category)
                                        .arg(number)
                                        .arg(Defaults->BankLabel, bank, Defaults->QuestionLabel)
                                        .arg(fNumber));
    }
}

void TQuestion::SaveCategories()
{
    QList<QVariantList> rows;
    // The values stand in the order of the column list below. The rows are only added, never
    // compared with stored ones, so ClearLists has to run first or each save would store the
    // categories again.
    for (int i = 0; i < fCategories.Count(); ++i)
        rows.append({fNumber, fVersion, fCategories[i].toInt(), fBankName.trimmed(), -1});
    stylerows::AppendRows(QStringLiteral("qncat"),
                          {QStringLiteral("qnnumber"), QStringLiteral("qnversion"), QStringLiteral("catnumber"),
                           QStringLiteral("bank"), QStringLiteral("itemnumber")},
                          rows);
}

void TQuestion::SaveKeywords()
{
    QList<QVariantList> rows;
    // A keyword longer than 50 characters is shortened for the row only; the list in memory keeps
    // it whole.
    for (int i = 0; i < fKeywords.Count(); ++i)
        rows.append({fNumber, fVersion, LeftWhole(fKeywords[i], 50), -1, fBankName.trimmed()});
    stylerows::AppendRows(QStringLiteral("kwd"),
                          {QStringLiteral("qnnumber"), QStringLiteral("qnversion"), QStringLiteral("keyword"),
                           QStringLiteral("itemnumber"), QStringLiteral("bank")},
                          rows);
}

void TQuestion::ClearLists(int level)
{
    // Only the question's own rows: the items rewrite theirs when the texts are saved, and a save that does not
    // write the texts must leave them alone.
    const QString own = QStringLiteral("[qnnumber] = :n AND [qnversion] = :v AND [bank] = :b AND [itemnumber] = -1");
    // At level 2 only the categories are removed, since the save writes only those back. Links are
    // absent here because SaveLinks removes its own pairs.
    QList<QPair<QString, QString>> deletes{{QStringLiteral("qncat"), own}};
    if (level > 2) {
        deletes.append({QStringLiteral("kwd"), own});
        if (Defaults->ObjectivesTable)
            deletes.append({QStringLiteral("qnobjective"), own});
    }
    DeleteRows(MainConnection(), deletes, QuestionKey(fBankName.trimmed(), fNumber, fVersion));
}

void TQuestion::SaveLinks()
{
    QSqlDatabase &db = MainConnection();
    const QString bank = fBankName.trimmed();
    const QString self = QString::number(fNumber);
    using TPair = std::pair<int, int>;
    // Visits each ordered pair of different members, with this question added to the group. For
    // question 5 linked to 7 and 9 the group is 7, 9, 5 and gives six pairs, so 7 and 9 are linked
    // to each other as well. An empty list leaves only the question itself and gives no pair.
    const auto pairs = [&](const TStringList &members, const std::function<void(const TPair &)> &visit) {
        QStringList group;
        for (int i = 0; i < members.Count(); ++i)
            if (!group.contains(members[i]))
                group << members[i];
        if (!group.contains(self))
            group << self;
        for (const QString &a : group)
            for (const QString &b : group)
                if (a != b)
                    visit({a.toInt(), b.toInt()});
    };
    // What this save removes (the links it read) and writes (a related link replaces a linked one), by pair.
    std::set<TPair> stored;
    std::map<TPair, int> wanted;
    // If the link was to 7 and is now to 9, the stored pairs are (7,5) and (5,7) and the wanted
    // ones (9,5) and (5,9). The first two are deleted and the others written; a link of 7 to some
    // third question is in neither set and stays.
    pairs(fOldLinked, [&](const TPair &p) { stored.insert(p); });
    pairs(fOldRelated, [&](const TPair &p) { stored.insert(p); });
    pairs(fLinked, [&](const TPair &p) { wanted[p] = 1; });
    // Must come after the linked pairs: a pair found in both lists ends with kind 2.
    pairs(fRelated, [&](const TPair &p) { wanted[p] = 2; });
    std::set<TPair> touched = stored;
    std::set<int> numbers;
    for (const auto &entry : wanted)
        touched.insert(entry.first);
    // The braces make a list of two numbers, so both ends of the pair are added. The set sorts
    // them and drops repeats, which gives the ascending lock order.
    for (const TPair &p : touched)
        numbers.insert({p.first, p.second});
    // Two saves of questions linked to each other change the same rows, each starting from its own question. So
    // every save first takes the links of each question it touches, by ascending number, and only then its rows.
    for (const int number : numbers)
        LockQuestionLinks(db, bank, number);
    for (const TPair &p : touched) {
        const TSqlParams key{{QStringLiteral(":b"), bank},
                             {QStringLiteral(":a"), p.first},
                             {QStringLiteral(":v"), fVersion},
                             {QStringLiteral(":o"), p.second}};
        // A pair that was stored is deleted even when it is wanted again; it then comes back
        // through the insert below.
        if (stored.count(p))
            ExecSql(db,
                    QStringLiteral("DELETE FROM [dbo].[qnqn] WHERE [bank] = :b AND [qnnumber1] = :a AND "
                                   "[qnversion1] = :v AND [qnnumber2] = :o"),
                    key);
        const auto kind = wanted.find(p);
        // A pair that was stored but is no longer wanted ends with its deletion.
        if (kind == wanted.end())
            continue;
        TSqlParams row = key;
        row.append({QStringLiteral(":k"), kind->second});
        QSqlQuery q = ExecSql(db,
                              QStringLiteral("UPDATE [dbo].[qnqn] SET [link] = :k WHERE [bank] = :b AND "
                                             "[qnnumber1] = :a AND [qnversion1] = :v AND [qnnumber2] = :o"),
                              row);
        // The update finds a row only when someone else has stored this pair meanwhile; it then
        // changes the kind instead of adding the pair a second time. In the usual case nothing was
        // changed and the row is inserted.
        if (q.numRowsAffected() <= 0)
            ExecSql(db,
                    QStringLiteral("INSERT INTO [dbo].[qnqn] ([qnnumber1], [qnversion1], [qnnumber2], [link], "
                                   "[bank]) VALUES (:a, :v, :o, :k, :b)"),
                    row);
    }
}

void TQuestion::SaveObjectives()
{
    QList<QVariantList> rows;
    // Each root is followed down through its first child, and the root's position is written as
    // the course reference of the whole chain. A chain of levels 0, 1 and 2 at position 1 gives
    // three rows with reference 1, from which LoadObjectives rebuilds it. Siblings after the first
    // child are not written.
    for (int k = 0; k < fObjectives.Count(); ++k)
        for (const TCourse *node = fObjectives.Items(k); node;
             node = node->Items().Count() > 0 ? node->Items().Items(0) : nullptr)
            rows.append({fNumber, fVersion, -1, k, node->Level(), node->Number(), fBankName.trimmed()});
    stylerows::AppendRows(QStringLiteral("qnobjective"),
                          {QStringLiteral("qnnumber"), QStringLiteral("qnversion"), QStringLiteral("itemnumber"),
                           QStringLiteral("courseref"), QStringLiteral("objlevel"), QStringLiteral("objnumber"),
                           QStringLiteral("bank")},
                          rows);
}

void TQuestion::PartialSaveToFile(TRecordset *table, int level)
{
    const int lvl = static_cast<std::int16_t>(level);
    // Level 0 writes nothing, not even the main row.
    if (lvl == 0)
        return;
    if (table)
        SetTable(table);
    if (!fTable)
        return;
    // Checked before the transaction starts and before any field is changed, so a refusal leaves
    // the database and the table as they were.
    CheckCanSave(lvl);
    TDamagedFieldKeeper keepDamaged(fDamagedFields);
    QSqlDatabase &db = MainConnection();
    bool committed = false;
    // Runs after the transaction below has ended, whichever way it ended.
    const auto endStats = qScopeGuard([&] {
        // Committed inside another transaction, the save may still be undone with it.
        const bool durable = committed && TransDepth(db) == 0;
        // Each text learns how the save ended, also when an exception is on its way out.
        for (const auto &text : fTexts)
            if (auto *base = dynamic_cast<TBaseQuestion *>(text.get()))
                base->EndStatsSave(durable);
    });
    // Declared after endStats because locals are destroyed in reverse order: the transaction has
    // to end before the guard looks at its depth.
    TTransaction transaction(db);
    TRecordset &t = *fTable;
    // A table left browsing (the question's own, from its load) is edited on its row, or gets a new one.
    if (t.State() == dsBrowse) {
        // An empty table means the question has no row yet; from here on the table's state decides
        // between adding and editing.
        if (t.IsEmpty())
            t.Append();
        else
            t.Edit();
    }
    // A bank another user deleted while this one had it open still has its rows; a question written there now
    // would be out of everyone's sight until the bank is restored. The header marks that examinations and
    // exports set on questions they already hold still go in.
    if ((t.State() == dsInsert || lvl != llHeader) && BankRows::StoredStatus(fBankName.trimmed()) == bsDeleted)
        throw EDatabaseError(QStringLiteral("%1 '%2' has been deleted, so %3 %4 cannot be saved in it. A user who "
                                            "may delete %1s can restore it in the %1s view.")
                                 .arg(Defaults->BankLabel, fBankName.trimmed(), Defaults->QuestionLabel)
                                 .arg(fNumber));
    // A new row takes its number inside this transaction, so two users saving new questions at the same time
    // never share one; a number another user has taken since it was shown is replaced the same way. The check
    // and the new number are made under the number lock, which stays held until the row is written.
    if (t.State() == dsInsert) {
        LockNumbers();
        // A number below 1 is no number yet, so it is replaced without asking the database.
        bool taken = fNumber < 1;
        if (!taken) {
            // Finished at once, so the statement stays prepared for the next new question.
            QSqlQuery q = ExecKeptSql(db,
                                      QStringLiteral("SELECT COUNT(*) FROM [dbo].[qn] WHERE [bank] = :b AND [number] = "
                                                     ":n AND [version] = :v"),
                                      QuestionKey(fBankName.trimmed(), fNumber, fVersion));
            taken = q.next() && q.value(0).toInt() > 0;
            q.finish();
        }
        if (taken) {
            // The number may change here, so whatever carries it (main row, lists, links, texts)
            // must be written after this point.
            fNumber = GetNextNumber();
            fBankNumber = fNumber;
        }
    }
    TCustomQuestion::PartialSaveToFile(nullptr, lvl);
    t.FieldByName(QStringLiteral("style"))->SetAsInteger(fStyle);
    t.FieldByName(QStringLiteral("changes"))->SetAsString(fChanges.Text());
    t.FieldByName(QStringLiteral("userst"))->SetAsInteger(fUserStatus);
    t.FieldByName(QStringLiteral("export"))->SetAsInteger(fExportStatus);
    t.FieldByName(QStringLiteral("exam"))->SetAsInteger(fExamStatus);
    t.FieldByName(QStringLiteral("crossref"))->SetAsString(fCrossRef);
    t.FieldByName(QStringLiteral("writercode"))->SetAsString(fWriterCode);
    t.FieldByName(QStringLiteral("accessno"))->SetAsString(fAccessNo);
    t.FieldByName(QStringLiteral("stage2ref"))->SetAsString(fStage2Ref);
    t.FieldByName(QStringLiteral("proofreadingqa"))->SetAsString(fProofReadingQA);
    t.FieldByName(QStringLiteral("syllabusqa"))->SetAsString(fSyllabusQA);
    t.FieldByName(QStringLiteral("structuralqa"))->SetAsString(fStructuralQA);
    // The counterpart of the cast in the load: all 32 bits pass through the signed column
    // unchanged, and flag 31 alone is stored as -2147483648.
    t.FieldByName(QStringLiteral("flags"))->SetAsInteger(static_cast<std::int32_t>(fFlags));
    // An edit names the row's count as this question read it: a row someone saved since is not replaced, and
    // nothing of this save is kept.
    const TField *counter = t.FindField(kRowVersionColumn);
    const bool adding = t.State() == dsInsert;
    // A new row has no earlier count to compare with, and a negative fRowVersion means none is
    // known; in both cases the post is not tied to a version.
    if (!adding && counter && fRowVersion >= 0)
        t.SetExpectedVersion(fRowVersion);
    t.Post();
    // A new row starts at 0, an edited one takes the count its field holds after the post, and -1
    // stands for a table without the counter column. The value is kept aside until the commit.
    const qint64 savedVersion = adding ? 0 : counter ? counter->AsInteger() : -1;
    // The main row is posted first, so a version conflict is found before any list is deleted.
    // Clearing and adding again happen in the same transaction, so a failure between them does not
    // lose the lists.
    if (lvl > 1) {
        ClearLists(lvl);
        SaveCategories();
    }
    if (lvl > 2) {
        SaveKeywords();
        SaveLinks();
        if (Defaults->ObjectivesTable)
            SaveObjectives();
    }
    // Texts are written above level 3 and for negative levels, the same condition under which
    // CheckCanSave asks them.
    if ((lvl < 0 || lvl > 3) && QuestionStyleHasTexts(fStyle)) {
        const QString baseTable = StyleTableNames[fStyle];
        const QString bank = fBankName.trimmed();
        TRecordset rows;
        rows.SetCommandType(cmdText);
        // Only this version's rows are ever written here.
        rows.SetCommandText(QStringLiteral("SELECT * FROM [dbo].[%1] WHERE [bank] = :b AND [qnnumber] = :n AND "
                                           "[version] = :v%2")
                                .arg(baseTable, OwnRowsOnly(fStyle)));
        rows.SetParams(
            {{QStringLiteral(":b"), bank}, {QStringLiteral(":n"), fNumber}, {QStringLiteral(":v"), fVersion}});
        rows.SetUpdateTable(baseTable);
        rows.Open();
        for (int i = 0; i < int(fTexts.size()); ++i) {
            TCustomBaseQuestion *text = fTexts[std::size_t(i)].get();
            // The position in fTexts is the language. A stored row for it is edited, and a
            // language without one gets a new row.
            if (rows.Locate(QStringLiteral("qnnumber;version;language"), {fNumber, fVersion, i}))
                rows.Edit();
            else
                rows.Append();
            // The texts may still carry an older key, as the question's number can have been
            // replaced above and its bank name set by the caller, so the key is handed down before
            // they write.
            text->SetBankName(fBankName);
            text->SetNumber(fNumber);
            text->SetVersion(fVersion);
            text->SetLanguage(i);
            text->SaveToFile(&rows, fBankName);
            // The row set ends with this block, so the text must not go on pointing to it.
            text->SetBaseTable(nullptr);
            rows.Post();
        }
    }
    transaction.Commit();
    // Set only once the commit has returned. If it throws, the guard above tells the texts that
    // their save did not last.
    committed = true;
    // Saved inside a caller's transaction, the row keeps the new count only if that commits too.
    const qint64 loadedVersion = std::exchange(fRowVersion, savedVersion);
    // The call may come long after this method, when an outer transaction ends. The weak pointer
    // shows whether the question still exists, and the comparison leaves the count of a later save
    // alone. Loaded at 4 and saved as 5, an undone save goes back to 4, but not if the field holds
    // 6 by then.
    WhenTransactionEnds(db, [alive = std::weak_ptr<int>(fAlive), this, loadedVersion, savedVersion](bool kept) {
        if (!kept && alive.lock() && fRowVersion == savedVersion)
            fRowVersion = loadedVersion;
    });
    // The stored links are now these; the next save removes exactly what this one wrote.
    fOldCategories = fCategories;
    fOldLinked = fLinked;
    fOldRelated = fRelated;
}

void TQuestion::SaveToFile(TRecordset *table, const QString &bankName)
{
    // The bank name is part of the key of every row written, so it is set before the save starts;
    // the question stays in that bank afterwards.
    fBankName = bankName;
    PartialSaveToFile(table, llAll);
}

void TQuestion::PartialSaveToFile(TRecordset *table, const QString &bankName, int level)
{
    fBankName = bankName;
    PartialSaveToFile(table, level);
}

void LockQuestionLinks(QSqlDatabase &db, const QString &bank, int number)
{
    LockQuestionLinkRows(db, bank, number);
}
