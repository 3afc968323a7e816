/*
 * Reads, writes, copies and compares the settings row of a question bank, opens the question
 * tables filtered to that bank, and builds its objective tree and pick lists. A load goes from
 * LoadFromDatabase or a caller's dataset through SetDataset, which opens it, into LoadFromFile;
 * SaveBank goes the other way, positioning the row before SaveToFile fills and posts it. TBank
 * adds to TCustomBank the per-bank settings in Defaults, which need the file name and question
 * style loaded first. The tables in dmTHData and dmObjective are shared, so opening them for one
 * bank points them away from another. AddQuestions files numbers into the tree that
 * BuildObjectiveList made, so the tree has to be built first.
 */
#include "model/Bank.h"
#include "data/Defaults.h"
#include "data/SqlUtils.h"
#include "data/dmObjective.h"
#include "data/dmTHADOData.h"
#include "data/dmTHData.h"
#include "data/ovDataset.h"
#include "model/Course.h"
#include "model/ModelError.h"
#include "model/Objective.h"
#include "model/QuestionStyleFactory.h"
#include "util/DateTime.h"
#include "util/Exceptions.h"
#include "util/ScopeGuard.h"
#include "util/StringUtils.h"

#include <QMap>

#include <array>

#include <cmath>
#include <vector>

namespace
{

// A NULL score column is carried in memory as NaN, which keeps "no score set" apart from a score
// of 0. WriteScore turns NaN back into NULL, so the two must change together.
float ReadScore(const TField &field)
{
    return field.IsNull() ? std::numeric_limits<float>::quiet_NaN() : SingleOrNaN(field.AsFloat());
}

void WriteScore(TField &field, float value)
{
    // NaN is unequal even to itself, so it has to be detected with isnan and not with a comparison
    // as WriteDate does for 0.
    if (std::isnan(value))
        field.Clear();
    else
        field.SetAsFloat(static_cast<double>(value));
}

// 0 is "no date" and is stored as NULL, which reads back as 0.
void WriteDate(TField &field, double value)
{
    if (value == 0)
        field.Clear();
    else
        field.SetAsDateTime(value);
}

// Dates are stored to the millisecond, so two that agree to within half of one are the same date.
bool SameDate(double a, double b)
{
    // Dates count in days, so half a millisecond is 0.5 / 86,400,000, about 0.0000000058. An exact
    // comparison would report a change for a date that merely went through the database and back.
    return std::fabs(a - b) < 0.5 / MSecsPerDay;
}

// Only the first character decides: "T", "true" and "Yes" are true, while "F", "1" and text with a
// leading blank are false. SaveToFile writes "T" or "F".
bool CharIsTrue(const QString &text)
{
    if (text.isEmpty())
        return false;
    const QChar c = text.at(0);
    return c == 'T' || c == 't' || c == 'Y' || c == 'y';
}

// The connection a bank reads its questions through: the one of its own dataset, else the main one.
QSqlDatabase BankConnection(TovDataset *dataset)
{
    if (dataset && dataset->Dataset())
        return dataset->Dataset()->Connection();
    // Reached for a bank without a dataset, or whose facade has no dataset behind it.
    return MainConnection();
}

} // namespace

// ---- TCustomBank ----

TCustomBank::TCustomBank(TovDataset *dataset)
    : fName(QStringLiteral("New Bank")), fDescription(QStringLiteral("New Bank")), fQnSeparator(QStringLiteral(".")),
      fItemSeparator(QStringLiteral(".")), fBorderDetail(std::make_unique<TOSCEBorderDetail>()),
      fScoreDetail(std::make_unique<TOSCEScoreDetail>()), fDatabaseType(dtMSDE), fFileName(QStringLiteral("new"))
{
    // The dataset is opened here if it is not active yet, but no settings are read; the bank keeps
    // its defaults until LoadFromFile.
    SetDataset(dataset);
}

TCustomBank::~TCustomBank() = default;

// Makes value the bank's current dataset and opens it if needed. The bank does not take ownership
// of value; only the pair made by LoadFromDatabase is owned, and it is released as soon as another
// dataset, or nullptr, takes its place.
void TCustomBank::SetDataset(TovDataset *value)
{
    // Passing the owned facade itself must not free it, since SaveToFile and SaveBank may be
    // handed the dataset the bank already uses.
    if (OwnsDataset() && value != fOwnDataset.get()) {
        if (fDataset == fOwnDataset.get())
            fDataset = nullptr;
        // The facade goes before the recordset because it refers to it; the other order would
        // leave it holding a dead pointer for a moment.
        fOwnDataset.reset();
        fOwnRecordset.reset();
    }
    fDataset = value;
    // With nullptr the directory of the last dataset stays, and OpenQuestionTable goes on using
    // it.
    if (value)
        fDirectory = value->DatabaseName();
    if (fDataset && fDataset->Dataset() && !fDataset->Active())
        fDataset->Open();
}

// Loads the bank from its row in the banks table through a recordset of its own, which stays with
// the bank for later saves. Returns false when there is no such row; by then fFileName already
// holds the new name, while the other settings and the current dataset are unchanged.
bool TCustomBank::LoadFromDatabase(const QSqlDatabase &connection, const QString &fileName)
{
    fFileName = fileName;
    auto recordset = std::make_unique<TRecordset>();
    // The main connection is given as an empty name, any other connection by its own name.
    recordset->SetConnectionName(
        connection.connectionName() == TdmTHADOData::MainConnectionName() ? QString() : connection.connectionName());
    recordset->SetCommandType(cmdText);
    recordset->SetCommandText(QStringLiteral("SELECT * FROM [dbo].[banks] WHERE [filename] = :filename"));
    recordset->SetParams({{":filename", fileName}});
    // The command is free SQL text, so the table that edits are written to is named separately.
    recordset->SetUpdateTable(QStringLiteral("banks"));
    recordset->Open();
    recordset->First();
    if (recordset->IsEmpty())
        return false;
    // Declared after the recordset, so that when an exception unwinds this function the facade is
    // destroyed first.
    auto facade = std::make_unique<TovDataset>(dtADO);
    facade->SetADODataset(recordset.get());
    // A failed load leaves no pointer to the facade that goes with it.
    const TScopeFail forget([this] { fDataset = nullptr; });
    // This call makes the local facade the current dataset and drops a pair owned from an earlier
    // load. Ownership moves to the members only after it succeeds; moving a unique_ptr keeps the
    // object's address, so fDataset stays valid.
    const bool result = LoadFromFile(facade.get());
    fOwnRecordset = std::move(recordset);
    fOwnDataset = std::move(facade);
    return result;
}

// Reads the settings from the row the dataset stands on; finding that row is the caller's job.
// Without a dataset it returns false and changes nothing.
bool TCustomBank::LoadFromFile(TovDataset *dataset)
{
    if (!dataset)
        return false;
    // Has to come before the first column is read, as this is what opens a closed dataset.
    SetDataset(dataset);
    // Text is trimmed on reading but saved as it stands, so a name with blanks around it comes
    // back without them.
    fFileName = Column(dataset, "filename").AsString().trimmed();
    fName = Column(dataset, "name").AsString().trimmed();
    fDescription = Column(dataset, "description").AsString().trimmed();
    // The stored integer is cast without a range check, here and for the status and the two
    // numbering styles, so a number outside the enumeration reaches the field as it is.
    fDefaultQnStyle = static_cast<TQuestionStyle>(Column(dataset, "qnstyle").AsInteger());
    fStatus = static_cast<TBankStatus>(Column(dataset, "status").AsInteger());
    fCreateDate = Column(dataset, "created").AsDateTime();
    fCreator = Column(dataset, "createdby").AsString().trimmed();
    fChangedDate = Column(dataset, "changed").AsDateTime();
    fChanger = Column(dataset, "changedby").AsString().trimmed();
    fQnNumbering = static_cast<TNumberStyle>(Column(dataset, "qnnumbering").AsInteger());
    fItemNumbering = static_cast<TNumberStyle>(Column(dataset, "itemnumbering").AsInteger());
    fQnSeparator = Column(dataset, "qnsep").AsString().trimmed();
    fItemSeparator = Column(dataset, "itemsep").AsString().trimmed();
    fDefaultNoItems = Column(dataset, "numitems").AsInteger();
    fDefaultNoOptions = Column(dataset, "numoptions").AsInteger();
    fKeepOldVersions = CharIsTrue(Column(dataset, "keepold").AsString());
    fCorrectScore = ReadScore(Column(dataset, "correct"));
    fIncorrectScore = ReadScore(Column(dataset, "incorrect"));
    fVoidScore = ReadScore(Column(dataset, "void"));
    fBorderDetail->LoadFromFile(dataset);
    fScoreDetail->LoadFromFile(dataset);
    return true;
}

// Writes the settings to the current row and posts it. The dataset must already be in edit or
// append state, which SaveBank sees to. Without a dataset or a file name nothing is written. A new
// setting needs its line here as well as in LoadFromFile, Assign and Compare.
void TCustomBank::SaveToFile(TovDataset *dataset)
{
    if (!dataset || fFileName.isEmpty())
        return;
    SetDataset(dataset);
    Column(dataset, "filename").SetAsString(fFileName);
    Column(dataset, "name").SetAsString(fName);
    Column(dataset, "description").SetAsString(fDescription);
    // Enumerations are stored by their numeric value, so renumbering one would change the meaning
    // of rows already saved.
    Column(dataset, "qnstyle").SetAsInteger(fDefaultQnStyle);
    Column(dataset, "status").SetAsInteger(fStatus);
    WriteDate(Column(dataset, "created"), fCreateDate);
    Column(dataset, "createdby").SetAsString(fCreator);
    WriteDate(Column(dataset, "changed"), fChangedDate);
    Column(dataset, "changedby").SetAsString(fChanger);
    Column(dataset, "qnnumbering").SetAsInteger(fQnNumbering);
    Column(dataset, "itemnumbering").SetAsInteger(fItemNumbering);
    Column(dataset, "qnsep").SetAsString(fQnSeparator);
    Column(dataset, "itemsep").SetAsString(fItemSeparator);
    Column(dataset, "numitems").SetAsInteger(fDefaultNoItems);
    Column(dataset, "numoptions").SetAsInteger(fDefaultNoOptions);
    Column(dataset, "keepold").SetAsString(fKeepOldVersions ? QStringLiteral("T") : QStringLiteral("F"));
    WriteScore(Column(dataset, "correct"), fCorrectScore);
    WriteScore(Column(dataset, "incorrect"), fIncorrectScore);
    WriteScore(Column(dataset, "void"), fVoidScore);
    fBorderDetail->SaveToFile(dataset);
    fScoreDetail->SaveToFile(dataset);
    // Comes last, after the border and score details have put their columns into the same row, so
    // that everything is stored in one post.
    dataset->Post();
}

// Copies the settings, the directory and the file name, but not the dataset: the target keeps the
// one it has, and ownership of a recordset is not shared. A null source or the bank itself changes
// nothing.
void TCustomBank::Assign(const TCustomBank *source)
{
    if (!source || source == this)
        return;
    fName = source->fName;
    fDescription = source->fDescription;
    fDefaultQnStyle = source->fDefaultQnStyle;
    fStatus = source->fStatus;
    fCreateDate = source->fCreateDate;
    fCreator = source->fCreator;
    fChangedDate = source->fChangedDate;
    fChanger = source->fChanger;
    fQnNumbering = source->fQnNumbering;
    fItemNumbering = source->fItemNumbering;
    fQnSeparator = source->fQnSeparator;
    fItemSeparator = source->fItemSeparator;
    fDefaultNoItems = source->fDefaultNoItems;
    fDefaultNoOptions = source->fDefaultNoOptions;
    fKeepOldVersions = source->fKeepOldVersions;
    fCorrectScore = source->fCorrectScore;
    fIncorrectScore = source->fIncorrectScore;
    fVoidScore = source->fVoidScore;
    // The details are copied by value into the objects this bank already owns; taking over the
    // pointers would give them two owners.
    fBorderDetail->Assign(source->fBorderDetail.get());
    fScoreDetail->Assign(source->fScoreDetail.get());
    fDatabaseType = source->fDatabaseType;
    fDirectory = source->fDirectory;
    fFileName = source->fFileName;
}

// True when the settings, directory and file name agree; a null bank is never equal. Dates and
// scores go through SameDate and SameFloat, not ==. The database type and the dataset are left
// out, so banks that differ only in those count as equal.
bool TCustomBank::Compare(const TCustomBank *other) const
{
    return other && fFileName == other->fFileName && fName == other->fName && fDescription == other->fDescription &&
           fDirectory == other->fDirectory && fDefaultQnStyle == other->fDefaultQnStyle && fStatus == other->fStatus &&
           SameDate(fCreateDate, other->fCreateDate) && fCreator == other->fCreator &&
           SameDate(fChangedDate, other->fChangedDate) && fChanger == other->fChanger &&
           fQnNumbering == other->fQnNumbering && fItemNumbering == other->fItemNumbering &&
           fQnSeparator == other->fQnSeparator && fItemSeparator == other->fItemSeparator &&
           fDefaultNoItems == other->fDefaultNoItems && fDefaultNoOptions == other->fDefaultNoOptions &&
           fKeepOldVersions == other->fKeepOldVersions && SameFloat(fCorrectScore, other->fCorrectScore) &&
           SameFloat(fIncorrectScore, other->fIncorrectScore) && SameFloat(fVoidScore, other->fVoidScore) &&
           fBorderDetail->Compare(other->fBorderDetail.get()) && fScoreDetail->Compare(other->fScoreDetail.get());
}

void TCustomBank::PackQuestionTable(TovDataset * /*table*/, const QString & /*suffix*/) {}

void TCustomBank::PackQuestionTables() {}

QString TCustomBank::GetSkillName(int /*index*/)
{
    return {};
}

// Points a table at this bank's rows and opens it. The tables hold the questions of many banks, so
// the filter on the bank column is what keeps the others out. A null table counts as success
// because there is nothing to open; a dataset that is not a TovTable gives false.
bool TCustomBank::OpenQuestionTable(TovDataset *table, const QString &name)
{
    if (!table)
        return true;
    auto *facade = dynamic_cast<TovTable *>(table);
    if (!facade)
        return false;
    // Closed first, since directory, table name and filter are about to change and may still
    // belong to another bank.
    facade->Close();
    facade->SetDatabaseName(fDirectory);
    facade->SetTableName(name);
    facade->SetFilter(QStringLiteral("[bank] = :bank"), {{":bank", fFileName}});
    facade->Open();
    return true;
}

void TCustomBank::CloseQuestionTable(TovDataset *table)
{
    if (table && table->Active())
        table->Close();
}

// Opens the five question tables, then the objective tables. It stops at the first that fails and
// leaves those before it open; CloseQuestionTables can still be called then, as it closes just the
// active ones.
bool TCustomBank::OpenQuestionTables()
{
    if (!dmTHData)
        return false;
    const std::pair<TovTable *, const char *> tables[] = {{dmTHData->dsQuestion.get(), "qn"},
                                                          {dmTHData->dsQuestionCat.get(), "cat"},
                                                          {dmTHData->dsQnCatLink.get(), "qncat"},
                                                          {dmTHData->dsQnQnLink.get(), "qnqn"},
                                                          {dmTHData->dsQnKeyword.get(), "kwd"}};
    // The null test is needed here because OpenQuestionTable reports success for a null table.
    for (const auto &[table, name] : tables)
        if (!table || !OpenQuestionTable(table, QString::fromLatin1(name)))
            return false;
    // Set once all five tables are open, so a failure among them does not change the question
    // table in use.
    fQuestionTable = dmTHData->dsQuestion.get();
    return OpenObjectiveTables();
}

void TCustomBank::CloseQuestionTables()
{
    if (dmTHData) {
        for (TovTable *table : {dmTHData->dsQuestion.get(), dmTHData->dsQuestionCat.get(), dmTHData->dsQnCatLink.get(),
                                dmTHData->dsQnQnLink.get(), dmTHData->dsQnKeyword.get()})
            CloseQuestionTable(table);
    }
    CloseObjectiveTables();
}

// ---- TBank ----

TBank::TBank(TovDataset *dataset)
    : TCustomBank(dataset), fDomainList(std::make_unique<TStringListOf<TDomain>>(true)),
      fObjectiveList(std::make_unique<TStringListOf<TCourse>>(true))
{
}

TBank::~TBank() = default;

void TBank::Assign(const TCustomBank *source)
{
    if (!source || source == this)
        return;
    TCustomBank::Assign(source);
    // A source that is not a TBank has only the common settings to give, and those are copied by
    // now.
    const auto *bank = dynamic_cast<const TBank *>(source);
    if (!bank)
        return;
    fSkillList.Assign(bank->fSkillList);
    fSubjectList.Assign(bank->fSubjectList);
    fExamList.Assign(bank->fExamList);
    for (int i = 0; i < bank->fDomainList->Count(); ++i) {
        const TDomain *from = bank->fDomainList->Items(i);
        if (!from)
            continue;
        // The list owns its domains, so each is copied into a new object; with shared pointers
        // both banks would free the same domain.
        auto copy = std::make_unique<TDomain>();
        copy->Assign(from);
        fDomainList->AddObject(bank->fDomainList->Strings(i), std::move(copy));
    }
}

bool TBank::Compare(const TCustomBank *other) const
{
    return TCustomBank::Compare(other);
}

bool TBank::LoadFromFile(TovDataset *dataset)
{
    // The settings in Defaults are looked up by file name and question style, so they can be
    // fetched only after the row has been read.
    const bool result = TCustomBank::LoadFromFile(dataset);
    if (result)
        GetBankDefaults();
    return result;
}

void TBank::SaveToFile(TovDataset *dataset)
{
    TCustomBank::SaveToFile(dataset);
}

bool TBank::OpenQuestionTables()
{
    const bool result = TCustomBank::OpenQuestionTables();
    if (result)
        GetBankDefaults();
    return result;
}

// Saves the settings in Defaults before closing the tables. Clearing fSaveDefaults skips that for
// one close only, because the flag is set again right after the test.
void TBank::CloseQuestionTables()
{
    if (fSaveDefaults)
        Defaults->SaveSettings();
    fSaveDefaults = true;
    TCustomBank::CloseQuestionTables();
}

// With the objectives table switched off there is nothing to open, and that counts as success.
// Otherwise both the objective table and its link table to the questions must open.
bool TBank::OpenObjectiveTables()
{
    if (!Defaults->ObjectivesTable)
        return true;
    if (!dmObjective || !dmObjective->dsCourse)
        return false;
    // The two results are kept apart and combined at the end, so a failure on the first table does
    // not stop the second from being opened.
    const bool course = OpenQuestionTable(dmObjective->dsCourse.get(), QStringLiteral("objective"));
    const bool links =
        dmObjective->dsQnCourse && OpenQuestionTable(dmObjective->dsQnCourse.get(), QStringLiteral("qnobjective"));
    return course && links;
}

void TBank::CloseObjectiveTables()
{
    if (Defaults->ObjectivesTable && dmObjective && dmObjective->dsCourse)
        CloseQuestionTable(dmObjective->dsCourse.get());
}

// Skill numbers start at 1, and 0 or less means no skill. With two skills in the list, index 2
// gives Strings(1) and index 3 an empty string.
QString TBank::GetSkillName(int index)
{
    if (index <= 0)
        return {};
    // The lists are built on first use, and force is passed so that they are filled even when
    // drop-down lists are switched off.
    if (fObjectiveList->Count() == 0)
        BuildObjectiveList(true);
    return fSkillList.Count() >= index ? fSkillList.Strings(index - 1) : QString();
}

// Besides answering whether the bank has a row, this makes dataset the current one and leaves it
// standing on the row found, which SaveBank relies on for its edit.
bool TBank::FindBank(TovDataset *dataset, const QString &fileName)
{
    if (!dataset || fileName.isEmpty())
        return false;
    SetDataset(dataset);
    if (!dataset->Active())
        dataset->Open();
    dataset->First();
    if (dataset->RecordCount() == 0)
        return false;
    return dataset->Locate(QStringLiteral("filename"), fileName.toUpper());
}

// Updates the bank's row if there is one and adds it otherwise. The state set here, edit or
// append, is what SaveToFile needs to fill the columns, and its post ends it.
void TBank::SaveBank(TovDataset *dataset)
{
    SetDataset(dataset);
    if (!fDataset)
        return;
    if (FindBank(fDataset, fFileName))
        fDataset->Edit();
    else
        fDataset->Append();
    SaveToFile(fDataset);
}

// The dataset is not used, here or in SaveConfiguration: the configuration goes through Defaults,
// chosen by the bank's file name and question style.
bool TBank::LoadConfiguration(TovDataset * /*dataset*/)
{
    GetBankDefaults();
    return true;
}

void TBank::SaveConfiguration(TovDataset * /*dataset*/)
{
    Defaults->SaveSettings();
}

void TBank::GetBankDefaults()
{
    Defaults->SetBank(fFileName, QuestionNamingOf(fDefaultQnStyle));
}

// ---- objective bookkeeping ----

namespace
{

// The node at the given level with the given number, searched depth first below the list's nodes. The tree is
// built here from rows placed one by one under nodes already in it, so it cannot hold a cycle.
TCourse *FindNode(const TStringListOf<TCourse> &roots, int level, int number)
{
    // Two stacks run in step: the lists on the way down, and for each the index of the next entry
    // to look at. A node is tested before its children, and a list that is used up returns the
    // search to the one above.
    std::vector<const TStringListOf<TCourse> *> stack{&roots};
    std::vector<int> next{0};
    while (!stack.empty()) {
        const TStringListOf<TCourse> *list = stack.back();
        // A reference into next, which push_back below may move in memory, so i must not be used
        // after that.
        int &i = next.back();
        if (i >= list->Count()) {
            stack.pop_back();
            next.pop_back();
            continue;
        }
        TCourse *node = list->Items(i++);
        if (!node)
            continue;
        if (node->Level() == level && node->Number() == number)
            return node;
        stack.push_back(&node->Items());
        next.push_back(0);
    }
    return nullptr;
}

// Looks at direct children only. Question numbers filed at a node sit in the same list without an
// object, so null entries are passed over.
TCourse *FindChild(TCourse *node, int number)
{
    for (int i = 0; i < node->Items().Count(); ++i)
        if (TCourse *child = node->Items().Items(i); child && child->Number() == number)
            return child;
    return nullptr;
}

// Active questions are listed, omitted ones only if Defaults->ShowOmit is set, and those of other
// states not at all.
bool Listed(int status)
{
    return status == qstActive || (status == qstOmit && Defaults->ShowOmit);
}

} // namespace

// Works in one of two ways. With the objectives table it rebuilds fObjectiveList as a tree of
// TCourse nodes, whatever force says. Without it, it collects the distinct texts found in the
// questions into four flat lists, whose entries carry no object; that happens only if forced or if
// drop-down lists are on, and otherwise the lists stay as they are.
void TBank::BuildObjectiveList(bool force)
{
    if (Defaults->ObjectivesTable) {
        fObjectiveList->Clear();
        TovTable *courses = dmObjective ? dmObjective->dsCourse.get() : nullptr;
        if (!courses)
            return;
        // Remembered so that the table is left open or closed as it was found.
        const bool wasOpen = courses->Active();
        // An open table may be filtered for another bank or stand on some row, so it is closed and
        // opened anew for this one.
        if (wasOpen)
            CloseObjectiveTables();
        if (OpenObjectiveTables()) {
            // Parents first, whatever order the backend returns the rows in, so every node finds its parent.
            const QString order = courses->IndexFieldNames();
            courses->SetIndexFieldNames(QStringLiteral("objlevel;number"));
            for (courses->First(); !courses->Eof(); courses->Next()) {
                // A row whose parent is not in the tree is not added anywhere and is freed at the
                // end of its turn, and its own children then find no parent either.
                auto node = std::make_unique<TCourse>();
                node->LoadFromFile(courses);
                if (node->Level() == 0) {
                    // The name is taken out first: with both in one call, the node could be moved
                    // away before its name is read.
                    const QString name = node->Name();
                    fObjectiveList->AddObject(name, std::move(node));
                } else if (TCourse *parent = FindNode(*fObjectiveList, node->Level() - 1, node->Parent())) {
                    const QString name = node->Name();
                    parent->Items().AddObject(name, std::move(node));
                }
            }
            courses->SetIndexFieldNames(order);
        }
        if (!wasOpen)
            courses->Close();
        return;
    }
    if (!force && !Defaults->DropDownLists)
        return;
    fCourseList.Clear();
    fSkillList.Clear();
    fSubjectList.Clear();
    fObjectiveList->Clear();
    // The fixed order by number and version makes the texts arrive in the same order on every
    // build, which matters because GetSkillName finds a skill by its position.
    QSqlQuery q = ExecSql(BankConnection(fDataset),
                          "SELECT [status], [course], [skill], [subject_memo], [objective] FROM [dbo].[qn] "
                          "WHERE [bank] = :bank ORDER BY [number], [version]",
                          {{":bank", fFileName}});
    // In the order of the selected columns after the status: lists[i] takes column i + 1, so
    // lists[1] gets the skill from column 2. A change to the SELECT has to be made here too.
    TStringList *lists[] = {&fCourseList, &fSkillList, &fSubjectList, fObjectiveList.get()};
    while (q.next()) {
        if (!Listed(q.value(0).toInt()))
            continue;
        for (int i = 0; i < 4; ++i) {
            const QString text = q.value(i + 1).toString();
            if (!text.trimmed().isEmpty() && lists[i]->IndexOf(text) < 0)
                lists[i]->Add(text);
        }
    }
}

// Files the question at the deepest node its path names, one number per level from the root, with
// 0 ending the path. {2, 5, 0, 0, 0} goes to child 5 of root 2. If a named node is missing, as
// with {2, 5, 7, 0, 0} and no child 7, the question is not filed at all, not even higher up.
void TBank::FileQuestion(int number, const int path[5])
{
    if (path[0] <= 0)
        return;
    TCourse *node = nullptr;
    for (int i = 0; i < fObjectiveList->Count() && !node; ++i)
        if (TCourse *root = fObjectiveList->Items(i); root && root->Level() == 0 && root->Number() == path[0])
            node = root;
    for (int level = 1; node && level < 5 && path[level] != 0; ++level)
        node = FindChild(node, path[level]);
    if (!node)
        return;
    // A question filed twice at one node is listed there once; a child of the same name is no reason to skip it.
    const QString entry = QString::number(number);
    TStringList &items = node->Items();
    // A question entry has no object while a child node has one. Equal text with an object is
    // therefore a child named like the number, and the walk goes on to the next equal entry.
    for (int i = items.IndexOf(entry); i >= 0 && i < items.Count() && items[i] == entry; ++i)
        if (!items.Objects(i))
            return;
    items.Add(entry);
}

// Files the listed questions in the objective tree, taking the paths from the link table or from
// the question's own five number columns, as Defaults->ObjectivesTable says. Several versions of a
// question come by one after another under the same number; FileQuestion lists it once per node.
void TBank::AddQuestions()
{
    QSqlDatabase db = BankConnection(fDataset);
    // The question's stored objective chains: one path per tree, the node numbers by level.
    QMap<QPair<int, int>, QMap<int, std::array<int, 5>>> chains;
    if (Defaults->ObjectivesTable) {
        QSqlQuery c = ExecSql(db,
                              "SELECT [qnnumber], [qnversion], [courseref], [objlevel], [objnumber] "
                              "FROM [dbo].[qnobjective] WHERE [bank] = :bank AND [itemnumber] = -1 "
                              "ORDER BY [qnnumber], [qnversion], [courseref], [objlevel]",
                              {{":bank", fFileName}});
        while (c.next()) {
            const int level = c.value(3).toInt();
            // The level is used as an index into the five path entries, so a row outside 0 to 4
            // has to be skipped.
            if (level < 0 || level > 4)
                continue;
            auto &paths = chains[{c.value(0).toInt(), c.value(1).toInt()}];
            auto it = paths.find(c.value(2).toInt());
            // Starts as all zeros, so levels without a row end the path in FileQuestion. Rows with
            // level 0, number 2 and level 1, number 5 under one courseref give {2, 5, 0, 0, 0}.
            if (it == paths.end())
                it = paths.insert(c.value(2).toInt(), std::array<int, 5>{0, 0, 0, 0, 0});
            (*it)[level] = c.value(4).toInt();
        }
    }
    // Read after the chains: one statement's rows are read to the end before the next runs on the connection.
    QSqlQuery q = ExecSql(db,
                          "SELECT [number], [version], [status], [domain_no], [course_no], [skill_no], [subject_no], "
                          "[objective_no] FROM [dbo].[qn] WHERE [bank] = :bank ORDER BY [number], [version]",
                          {{":bank", fFileName}});
    while (q.next()) {
        if (!Listed(q.value(2).toInt()))
            continue;
        const int number = q.value(0).toInt();
        // The try covers one question: an exception ends the filing of that question's remaining
        // paths, and the loop goes on with the next.
        try {
            if (Defaults->ObjectivesTable) {
                // value() gives an empty map for a question without chains, which then is not
                // filed, and adds no entry to chains as operator[] would.
                for (const auto &path : chains.value({number, q.value(1).toInt()}))
                    FileQuestion(number, path.data());
            } else {
                // The columns follow the levels of the tree, from domain at 0 to objective at 4.
                const int path[5] = {q.value(3).toInt(), q.value(4).toInt(), q.value(5).toInt(), q.value(6).toInt(),
                                     q.value(7).toInt()};
                FileQuestion(number, path);
            }
        } catch (const std::exception &e) {
            // One path that cannot be filed does not stop the others.
            Failed("TBank::AddQuestions", e);
        }
    }
}

// Empties the domain and exam lists and starts the four numberings again at 1; no domain is added
// here.
void TBank::BuildDomainList()
{
    fDomainList->Clear();
    // The list owns its domains, so a pointer to one of them would not survive the Clear above.
    fDomain = nullptr;
    fExamList.Clear();
    fNextDomainNo = fNextSubjectNo = fNextExamNo = fNextObjectiveNo = 1;
}

// Fills fSubjectList with the names of the objectives below each subject that has the element's
// number, across all domains and exams. A null element leaves the list empty. BuildObjectiveList
// fills the same list from the question texts, so whichever ran last decides what it holds.
void TBank::BuildSubjectList(const TObjectiveElement *element)
{
    fSubjectList.Clear();
    if (!element)
        return;
    for (int d = 0; d < fDomainList->Count(); ++d) {
        const TDomain *domain = fDomainList->Items(d);
        if (!domain)
            continue;
        for (int s = 0; s < domain->Subjects().Count(); ++s) {
            const TSubject *subject = domain->Subjects().Items(s);
            if (!subject || subject->Number() != element->Number())
                continue;
            for (int e = 0; e < subject->Exams().Count(); ++e)
                if (const Objective::TExamType *exam = subject->Exams().Items(e))
                    for (int o = 0; o < exam->Objectives().Count(); ++o)
                        if (const TObjective *objective = exam->Objectives().Items(o))
                            fSubjectList.Add(objective->Name());
        }
    }
}

// The skill is compared with the names of the subjects and the subject with the names of the
// objectives, one level further down than the parameter names suggest. The search does not stop at
// a match: the number is added to every matching objective in all domains and exams, and to none
// if nothing matches.
void TBank::AddQuestionToObjective(int number, const QString &skill, const QString &subject)
{
    for (int d = 0; d < fDomainList->Count(); ++d) {
        TDomain *domain = fDomainList->Items(d);
        if (!domain)
            continue;
        for (int s = 0; s < domain->Subjects().Count(); ++s) {
            TSubject *sub = domain->Subjects().Items(s);
            if (!sub || sub->Name() != skill)
                continue;
            for (int e = 0; e < sub->Exams().Count(); ++e)
                if (Objective::TExamType *exam = sub->Exams().Items(e))
                    for (int o = 0; o < exam->Objectives().Count(); ++o)
                        if (TObjective *objective = exam->Objectives().Items(o);
                            objective && objective->Name() == subject)
                            objective->Questions().Add(QString::number(number));
        }
    }
}
