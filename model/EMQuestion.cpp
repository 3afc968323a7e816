/*
 * Loads, edits, compares and saves a question whose stems share one list of options, with the
 * statistics kept for each stem. A load goes from the question's own row to the stems in emit,
 * each stem reading its responses from emresp, then to the options in emop and the statistics in
 * emst; the level asked for decides how far it goes. A save clears the stem, response and option
 * rows and writes them again, numbered by their place in memory. A score of NaN means that the
 * bank's default applies: GetDefaultScores fills such scores in and SetDefaultScores turns them
 * back. Options are held from place 0, but a stem's answer counts them from 1, with 0 for no
 * answer.
 */
#include "model/EMQuestion.h"
#include "model/ModelError.h"

#include "data/dmTHADOData.h"
#include "model/Question.h"
#include "model/QuestionStyleFactory.h"
#include "model/StatsRowsBatch.h"
#include "model/StyleRows.h"
#include "richtext/RichDocument.h"
#include "richtext/RichTextFieldHelpers.h"
#include "util/StringUtils.h"

using namespace stylerows;

void RegisterEMStyle()
{
    // In an exchange file of the ordinary kind each stem is written as a single-answer record.
    RegisterQuestionStyle(
        qsExtended,
        [](TQuestion *owner) -> std::unique_ptr<TBaseQuestion> { return std::make_unique<TEMQuestion>(owner); },
        {.QTI = true,
         .ExchangeStyle = kExchangeEMI,
         .ExchangeFile = true,
         .FitsExchangeStyles = ExchangeStyleBit(kExchangeSCA) | ExchangeStyleBit(kExchangeEMI),
         .ReadFromExchangeStyle = true,
         .HasItems = true,
         .HasOptions = true,
         .ItemsChosenPerExam = true,
         .ItemsAreExamQuestions = true,
         .SameStyleAs = qsSingleCA,
         .PrintsFeedback = true,
         .KeyedAnswer = true,
         .WordMarker = "EMQ",
         .NewStats = &NewStatsOf<TEMQnStats>,
         .ItemStatsFigures = isfFacility | isfDiscrimination | isfPointBiserial | isfCorrect | isfPentiles});
}

// --- TEMOption ---

void TEMOption::Assign(const TEMOption *other)
{
    if (!other)
        return;
    // fTable is left out of the copy, so this option stays tied to the recordset it had before.
    fNumber = other->fNumber;
    fVersion = other->fVersion;
    fLanguage = other->fLanguage;
    fBankName = other->fBankName;
    fOptionNo = other->fOptionNo;
    fText = other->fText;
}

void TEMOption::FindReplace(const QString &findText, const QString &replaceText, bool &found,
                            TFindReplaceOptions options)
{
    // Bit 12 of the options is what admits the option texts to a search; without it the text and
    // found stay as they are.
    if (options & (1u << 12))
        FindReplaceStream(fText, findText, replaceText, found, options);
}

// The key counts as well as the text, so the same wording under another question number, version,
// language or place is a difference. A null other is unequal.
bool TEMOption::Compare(const TEMOption *other) const
{
    return other && fNumber == other->fNumber && fVersion == other->fVersion && fLanguage == other->fLanguage &&
           fBankName == other->fBankName && fOptionNo == other->fOptionNo && RichStreamsEqual(fText, other->fText);
}

// Only moves the recordset to the row; the fields are read by a later LoadFromFile on the same
// table. An exception during the search is handed to Failed, whose result is returned.
bool TEMOption::FindOption(TRecordset *table, int questionNo, int version, int language, int optionNo)
{
    try {
        fTable = table;
        if (!table)
            return false;
        return table->Locate(QStringLiteral("qnnumber;version;language;optnumber"),
                             {questionNo, version, language, optionNo});
    } catch (const std::exception &e) {
        return Failed("TEMOption::FindOption", e);
    }
}

// One list of columns serves both directions: LoadFromFile passes it to ReadColumnsOrFail and
// SaveToFile to WriteColumns. A column added here is therefore both read and written, and the two
// cannot drift apart.
void TEMOption::Columns(TStyleColumns &c)
{
    c.Int("qnnumber", fNumber);
    c.Int("version", fVersion);
    c.Int("language", fLanguage);
    c.Text("bank", fBankName, TStyleColumns::trimOnWrite);
    c.Int("optnumber", fOptionNo);
    c.Blob("text", fText);
}

bool TEMOption::LoadFromFile(TRecordset *table)
{
    if (!table)
        return false;
    fTable = table;
    return ReadColumnsOrFail(*table, [this](TStyleColumns &c) { Columns(c); });
}

void TEMOption::SaveToFile(TRecordset *table)
{
    if (!table)
        return;
    fTable = table;
    WriteColumns(*table, [this](TStyleColumns &c) { Columns(c); });
}

// --- TEMResponse ---

void TEMResponse::Assign(const TEMResponse *other)
{
    if (!other)
        return;
    // The whole-object copy below would also take over the other's recordset pointer, so this
    // object's own is put aside first and restored afterwards.
    TRecordset *table = fTable;
    *this = *other;
    fTable = table;
}

bool TEMResponse::FindResponse(TRecordset *responseTable, int questionNo, int version, int language, int itemNo,
                               int respNo)
{
    try {
        fTable = responseTable;
        if (!responseTable)
            return false;
        return responseTable->Locate(QStringLiteral("qnnumber;version;language;itemnumber;responseno"),
                                     {questionNo, version, language, itemNo, respNo});
    } catch (const std::exception &e) {
        return Failed("TEMResponse::FindResponse", e);
    }
}

void TEMResponse::Columns(TStyleColumns &c)
{
    c.Text("bank", fBankName, TStyleColumns::trimOnWrite);
    c.Int("qnnumber", fNumber);
    c.Int("version", fVersion);
    c.Int("language", fLanguage);
    c.Int("itemnumber", fItemNo);
    c.Int("responseno", fResponseNo);
    // The flag passes through an integer because the same lines read and write. On a read c.Int
    // replaces the value and the line after it sets fCorrect; on a write the flag comes back
    // unchanged. Only a stored 1 counts as correct, so a 2 or a -1 reads as false.
    std::int32_t correct = fCorrect ? 1 : 0;
    c.Int("correct", correct);
    fCorrect = correct == 1;
    c.Stat("marked", fMarkedScore);
    c.Stat("notmarked", fNotMarkedScore);
}

bool TEMResponse::LoadFromFile(TRecordset *responseTable)
{
    if (!responseTable)
        return false;
    fTable = responseTable;
    return ReadColumnsOrFail(*responseTable, [this](TStyleColumns &c) { Columns(c); });
}

void TEMResponse::SaveToFile(TRecordset *responseTable)
{
    if (!responseTable)
        return;
    fTable = responseTable;
    WriteColumns(*responseTable, [this](TStyleColumns &c) { Columns(c); });
}

bool TEMResponse::Compare(const TEMResponse *other) const
{
    return other && fNumber == other->fNumber && fBankName == other->fBankName && fVersion == other->fVersion &&
           fLanguage == other->fLanguage && fItemNo == other->fItemNo && fResponseNo == other->fResponseNo &&
           fCorrect == other->fCorrect && SameFloat(fMarkedScore, other->fMarkedScore) &&
           SameFloat(fNotMarkedScore, other->fNotMarkedScore);
}

void TEMResponse::CreateResponse(int)
{
    // The response number is given when the stem is saved.
    fCorrect = false;
    // NaN rather than 0, because 0 is a valid score and would stop the bank's default from being
    // used.
    fMarkedScore = NAN;
    fNotMarkedScore = NAN;
}

void TEMResponse::GetDefaultScores(const TQuestionBankDefaults &bank)
{
    // Which default applies depends on fCorrect, so the flag must be set before this runs. With
    // bank scores of 1 and 0, an unset score becomes 1 for a correct response and 0 for another,
    // while a score of 0.5 already given stays.
    if (std::isnan(fMarkedScore))
        fMarkedScore = fCorrect ? bank.CorrectScore : bank.IncorrectScore;
    InheritBankScore(fNotMarkedScore, bank.VoidScore);
}

void TEMResponse::SetDefaultScores(const TQuestionBankDefaults &bank)
{
    // The reverse of GetDefaultScores: a score equal to the bank's default becomes NaN and follows
    // the bank from then on. A score typed in by hand that happens to equal the default cannot be
    // told apart from an inherited one and is unset too.
    if (SameFloat(fMarkedScore, fCorrect ? bank.CorrectScore : bank.IncorrectScore))
        fMarkedScore = NAN;
    UnsetBankScore(fNotMarkedScore, bank.VoidScore);
}

// --- TEMItem ---

void TEMItem::Assign(const TCustomItem *other)
{
    TItem::Assign(other);
    const auto *o = dynamic_cast<const TEMItem *>(other);
    // An item of another kind gives only the part that TItem copies; the fields below keep their
    // values.
    if (!o)
        return;
    fAnswer = o->fAnswer;
    TThreeScores::operator=(*o);
    fPassMark = o->fPassMark;
    fEbelScore = o->fEbelScore;
    fCCTScore = o->fCCTScore;
    fExamStatus = o->fExamStatus;
    fMultiple = o->fMultiple;
    fMaxAnswers = o->fMaxAnswers;
    // AppendCopies adds to the end of the list, so the old responses must go first or they would
    // stay in front of the copies.
    fResponses.clear();
    AppendCopies<TEMResponse>(fResponses, o->fResponses);
    fResponsesRead = o->fResponsesRead;
}

bool TEMItem::Compare(const TCustomItem *other) const
{
    const auto *o = dynamic_cast<const TEMItem *>(other);
    if (!o || !TItem::Compare(other))
        return false;
    if (fAnswer != o->fAnswer || !SameScores(*o) || !SameFloat(fPassMark, o->fPassMark) ||
        !SameFloat(fEbelScore, o->fEbelScore) || !SameFloat(fCCTScore, o->fCCTScore) || fExamStatus != o->fExamStatus ||
        fMultiple != o->fMultiple || fMaxAnswers != o->fMaxAnswers || fResponses.size() != o->fResponses.size())
        return false;
    // Responses are compared by place, so the same responses in another order make the stems
    // unequal. The sizes were found equal above, which keeps the index within both lists.
    for (std::size_t i = 0; i < fResponses.size(); ++i)
        if (!fResponses[i]->Compare(o->fResponses[i].get()))
            return false;
    return true;
}

bool TEMItem::PartialLoadFromFile(TRecordset *table, int level)
{
    if (!table)
        return false;
    // The base part comes first because the selection of the responses below uses the number,
    // version, language, bank and item number that it reads.
    if (!TItem::PartialLoadFromFile(table, level))
        return false;
    try {
        const TRecordset &t = *table;
        const int answer = t.FieldByName(QStringLiteral("answer"))->AsInteger();
        fPassMark = ReadStatFloat(t, QStringLiteral("passmark"));
        fEbelScore = ReadStatFloat(t, QStringLiteral("ebelscore"));
        fCCTScore = ReadStatFloat(t, QStringLiteral("cctscore"));
        // The sign of the answer column tells the two kinds of stem apart: -3 is a stem with
        // several answers, at most 3 of them, and 4 is a single answer, option 4. A 0 is a
        // single-answer stem with no answer set.
        if (answer < 0) {
            // The scores of a multi-answer stem live in its responses; the stem's own are not stored.
            fMultiple = true;
            fMaxAnswers = -answer;
            fAnswer = 0;
        } else {
            fAnswer = answer;
            ReadScores(t);
            fMultiple = false;
            fMaxAnswers = 1;
        }
        fResponses.clear();
        fResponsesRead = 0;
        TRecordset rs;
        // With rows already read for the whole version, the stem picks its own out of them;
        // otherwise it runs a query for itself. Both ways order by responseno, which matters
        // because a response's place in the list stands for the option in the same place.
        if (fVersionRows)
            fVersionRows->Select(rs, QStringLiteral("emresp"), QStringLiteral("[language], [itemnumber], [responseno]"),
                                 {{QStringLiteral("language"), fLanguage}, {QStringLiteral("itemnumber"), fItemNo}});
        else
            OpenSelection(rs, QStringLiteral("emresp"), LanguageWhere() + QStringLiteral(" AND [itemnumber] = :i"),
                          LanguageKey(fNumber, fVersion, fLanguage, fBankName) +
                              TSqlParams{{QStringLiteral(":i"), fItemNo}},
                          QStringLiteral("[responseno]"));
        const bool ok = LoadEachRow(rs, fResponses, [] { return std::make_unique<TEMResponse>(); });
        fResponsesRead = int(fResponses.size());
        return ok;
    } catch (const std::exception &e) {
        return Failed("TEMItem::PartialLoadFromFile", e);
    }
}

void TEMItem::CreateItem(int itemNo)
{
    TItem::CreateItem(itemNo);
    ClearScores();
    fPassMark = NAN;
    fEbelScore = NAN;
    fCCTScore = NAN;
    fMultiple = false;
    fMaxAnswers = 1;
}

void TEMItem::FindReplace(const QString &findText, const QString &replaceText, bool &found, TFindReplaceOptions options)
{
    TItem::FindReplace(findText, replaceText, found, options);
    // Bit 15 of the options admits the keywords to the search.
    if (!(options & (1u << 15)))
        return;
    for (int i = 0; i < fKeywords.Count(); ++i) {
        // A plain search ends at the first hit, including one that the base class has already made
        // in the stem's texts. A replacement goes on through all the keywords.
        if (found && !(options & froReplace))
            return;
        // A flag of its own for each keyword: found may already be true from an earlier hit, and
        // testing it would rewrite keywords that did not match.
        bool hit = false;
        const QString result = TRichDocument::FindOrReplaceText(fKeywords[i], findText, replaceText, options, hit);
        if (hit) {
            found = true;
            if (options & froReplace)
                fKeywords.Set(i, result);
        }
    }
}

void TEMItem::SaveToFile(TRecordset *table)
{
    if (!table)
        return;
    TItem::SaveToFile(table);
    TRecordset &t = *table;
    // The counterpart of the sign test in PartialLoadFromFile: up to 3 answers are stored as -3. A
    // multiple stem needs fMaxAnswers of at least 1, since a stored 0 would be read back as a
    // single-answer stem.
    t.FieldByName(QStringLiteral("answer"))->SetAsInteger(fMultiple ? -fMaxAnswers : fAnswer);
    WriteScores(t);
    WriteStatFloat(t, QStringLiteral("passmark"), fPassMark);
    WriteStatFloat(t, QStringLiteral("ebelscore"), fEbelScore);
    WriteStatFloat(t, QStringLiteral("cctscore"), fCCTScore);
    const QString where = LanguageWhere() + QStringLiteral(" AND [itemnumber] = :i");
    const TSqlParams key =
        LanguageKey(fNumber, fVersion, fLanguage, fBankName) + TSqlParams{{QStringLiteral(":i"), fItemNo}};
    // The delete comes before the early return below, so a stem whose responses have all been
    // removed also loses its stored rows.
    ExecSql(MainConnection(), QStringLiteral("DELETE FROM [dbo].[emresp] WHERE ") + where, key);
    if (fResponsesRead <= 0 && fResponses.empty())
        return;
    TRecordset rs;
    rs.SetUpdateTable(QStringLiteral("emresp"));
    rs.OpenForAppend();
    // Each response takes the stem's key and its place in the list just before it is written, so
    // responses that were moved, copied or newly created need no valid key beforehand.
    AppendEachRow(rs, fResponses, [this](TEMResponse &response, int index) {
        response.SetBankName(fBankName);
        response.SetNumber(fNumber);
        response.SetVersion(fVersion);
        response.SetLanguage(fLanguage);
        response.SetItemNo(fItemNo);
        response.SetResponseNo(index);
    });
}

void TEMItem::GetDefaultScores(const TQuestionBankDefaults &bank)
{
    // The responses of a multiple stem and the stem's own three scores are filled in separately;
    // neither is worked out from the other.
    for (auto &response : fResponses)
        response->GetDefaultScores(bank);
    InheritScores(bank);
}

void TEMItem::SetDefaultScores(const TQuestionBankDefaults &bank)
{
    for (auto &response : fResponses)
        response->SetDefaultScores(bank);
    UnsetScores(bank);
}

// --- TEMQuestion ---

TEMQuestion::TEMQuestion(TQuestion *owner) : TBaseQuestion(owner)
{
    fQuestionStyle = qsExtended;
    // The owner's item list, when it has entries, limits a load to the stems it names, and it is
    // handed on to the statistics records as well.
    if (owner)
        fItemList = owner->ItemList();
}

// Counts from 0, unlike a stem's answer: answer 3 is Option(2), and answer 0 gives index -1 and so
// null. The question keeps ownership of the option returned.
TEMOption *TEMQuestion::Option(int index) const
{
    if (index < 0 || index >= int(fOptions.size()))
        return nullptr;
    return fOptions[std::size_t(index)].get();
}

void TEMQuestion::StyleColumns(TStyleColumns &c)
{
    c.Int("columns", fColumns);
    c.Int("layout", fLayout);
}

bool TEMQuestion::LoadLevelIsComplete(int level) const
{
    // Only a text holding every stem, option and statistics record may rewrite them; a text read through an
    // item list holds a selection of stems.
    const unsigned lvl = static_cast<std::uint16_t>(level);
    // An empty item list counts as no list, just as in PartialLoadFromFile, where it makes the
    // load read every stem.
    return (lvl == 7 || lvl == 8 || lvl == llAll) && (!fItemList || fItemList->Count() == 0);
}

void TEMQuestion::Assign(const TCustomBaseQuestion *other)
{
    if (!other)
        return;
    TBaseQuestion::Assign(other);
    const auto *o = dynamic_cast<const TEMQuestion *>(other);
    if (!o)
        return;
    AppendCopies<TEMItem>(fItems, o->fItems);
    fOptions.clear();
    AppendCopies<TEMOption>(fOptions, o->fOptions);
    AppendCopies<TEMQnStats>(fStats, o->fStats);
}

bool TEMQuestion::PartialLoadFromFile(TRecordset *table, const QString &bankName, int level)
{
    return LoadText(table, bankName, level, [&](unsigned lvl) {
        const QString tableName = FBaseTableName.isEmpty() ? QStringLiteral("em") : FBaseTableName;
        // These two levels are after the number of stems, so the style's own columns are not read
        // for them.
        if (lvl != llItemCount && lvl != llExamination)
            ReadStyleColumns(tableName, true);
        if ((lvl >= 4 && lvl <= 8) || lvl == llItemCount || lvl == 20 || lvl == llExamination || lvl == llAll) {
            TRecordset rs;
            SelectTextRows(rs, QStringLiteral("emit"), QStringLiteral("[itemnumber]"));
            TStatsRowsBatch *shared = SharedVersionRows(VersionRows());
            // Adds one stem, or only counts it at llExamination. At levels 4 and 5 without an item
            // list the stem gets nothing but its bank name, so such a list is good for its length
            // and not for its contents. A false result means that reading the stem failed, and it
            // ends the whole load.
            const auto addStem = [&](bool full) {
                ++fItemsRead;
                if (lvl == llExamination)
                    return true;
                auto stem = std::make_unique<TEMItem>();
                stem->SetBankName(bankName);
                if (full || lvl >= 6) {
                    stem->SetVersionRows(shared);
                    // The stems' lists come with the question's, read once for all of them.
                    stem->SetListsBatch(fLoadRows ? fLoadRows->Lists : nullptr);
                    const bool ok = full ? stem->LoadFromFile(&rs) : stem->PartialLoadFromFile(&rs, level);
                    // The batches are lent for this one read and rs ends with the enclosing block,
                    // while the stem lives on in fItems. The pointers are cleared before the
                    // result is tested so that a kept stem does not point at rows that are gone.
                    stem->SetListsBatch(nullptr);
                    stem->SetVersionRows(nullptr);
                    stem->SetTable(nullptr);
                    if (!ok)
                        return false;
                }
                fItems.push_back(std::move(stem));
                return true;
            };
            // With an item list the stems come in the order of the list and are loaded in full
            // whatever the level, except at llExamination. Entries that are not numbers or have no
            // row are passed over: "3", "x", "1" gives stem 3 and then stem 1. A number listed
            // twice is added twice.
            if (fItemList && fItemList->Count() > 0) {
                for (int i = 0; i < fItemList->Count(); ++i) {
                    bool isNumber = false;
                    const int stemNo = (*fItemList)[i].trimmed().toInt(&isNumber);
                    if (isNumber &&
                        rs.Locate(QStringLiteral("qnnumber;version;language;itemnumber"),
                                  {fNumber, fVersion, fLanguage, stemNo}) &&
                        !addStem(true))
                        return false;
                }
            } else {
                for (rs.First(); !rs.Eof(); rs.Next())
                    if (!addStem(false))
                        return false;
            }
        }
        // Cleared at every level, also at those that read no options, so a lighter load does not
        // leave options from an earlier one behind.
        fOptions.clear();
        fOptionsRead = 0;
        if ((lvl >= 6 && lvl <= 9) || lvl == llAll) {
            TRecordset rs;
            SelectTextRows(rs, QStringLiteral("emop"), QStringLiteral("[optnumber]"));
            const bool ok = LoadEachRow(rs, fOptions, [] { return std::make_unique<TEMOption>(); });
            fOptionsRead = int(fOptions.size());
            if (!ok)
                return false;
        }
        // Levels below 7 and llExamination are finished here and succeed without touching the
        // statistics; for the others the result of reading emst is the result of the load.
        return !(lvl >= 7 && lvl != llExamination) ||
               LoadStatsRows(QStringLiteral("emst"), VersionRows(), [this, &bankName](TRecordset *rs) {
                   auto stats = std::make_unique<TEMQnStats>(bankName, rs);
                   stats->SetItemList(fItemList);
                   return stats;
               });
    });
}

void TEMQuestion::SaveToFile(TRecordset *table, const QString &bankName)
{
    // Nothing is deleted until the question's own row has been saved; a failure there leaves the
    // stored stems, responses and options untouched.
    if (!SaveText(table, bankName))
        return;

    const TRowScope text = TextRows();
    // Each stem rewrites its own responses; those of stems that no longer exist would stay behind.
    ClearRows({QStringLiteral("emit"), QStringLiteral("emresp"), QStringLiteral("emop")}, text);
    AppendItemRows(QStringLiteral("emit"), text);
    if (!fOptions.empty()) {
        TRecordset rs;
        rs.SetUpdateTable(QStringLiteral("emop"));
        rs.OpenForAppend();
        // The option number written is the place in fOptions, so the order in memory becomes the
        // stored order, which the load restores by sorting on optnumber.
        AppendEachRow(rs, fOptions, [this](TEMOption &option, int index) {
            option.SetBankName(fBankName);
            option.SetNumber(fNumber);
            option.SetVersion(fVersion);
            option.SetLanguage(fLanguage);
            option.SetOptionNo(index);
        });
    }

    ReplaceStatsRows(QStringLiteral("emst"), {QStringLiteral("emitst"), QStringLiteral("emopst")});
}

float TEMQuestion::GetMaxScore() const
{
    float sum = 0;
    // Stems with an unset score add nothing, so the scores 1, NaN and 2 give 3. For a total that
    // includes inherited scores, GetDefaultScores has to run first.
    for (int i = 0; i < int(fItems.size()); ++i)
        if (const TEMItem *stem = Stem(i); stem && !std::isnan(stem->Correct()))
            sum += stem->Correct();
    return sum;
}

int TEMQuestion::GetAvailableCount() const
{
    int count = 0;
    // Available stems are those not marked estSelected, the mark that the CheckMean methods below
    // set.
    for (int i = 0; i < int(fItems.size()); ++i)
        if (const TEMItem *stem = Stem(i); stem && stem->ExamStatus() != estSelected)
            ++count;
    return count;
}

bool TEMQuestion::Compare(const TCustomBaseQuestion *other) const
{
    const auto *o = dynamic_cast<const TEMQuestion *>(other);
    // The base comparison runs first, and the equal sizes checked here let the loop below use one
    // index for both lists.
    if (!o || !TBaseQuestion::Compare(other) || fOptions.size() != o->fOptions.size())
        return false;
    for (std::size_t i = 0; i < fOptions.size(); ++i)
        if (!fOptions[i]->Compare(o->fOptions[i].get()))
            return false;
    return true;
}

void TEMQuestion::FindReplace(const QString &findText, const QString &replaceText, bool &found,
                              TFindReplaceOptions options)
{
    TBaseQuestion::FindReplace(findText, replaceText, found, options);
    // The options share found with the base search before them, and each checks for itself whether
    // option texts are to be searched.
    for (auto &option : fOptions)
        option->FindReplace(findText, replaceText, found, options);
}

QString TEMQuestion::GetItemString(int itemNo) const
{
    // Stems are numbered in the question's numbering, fQnNumbering, since each of them stands as a
    // question in an exam. Number 0 has no label.
    return itemNo == 0 ? QString() : NumberToText(itemNo, fQnNumbering);
}

QString TEMQuestion::GetFullItemString(int itemNo) const
{
    return FormatItemNumber(fQnNumbering, itemNo, fQnSeparator);
}

QString TEMQuestion::GetOptionString(int optionNo) const
{
    // The numbering that the base class gives to items serves the options here, because this class
    // overrides the item methods to number stems.
    return TBaseQuestion::GetItemString(optionNo);
}

QString TEMQuestion::GetStatsAnswerOptionString(int answer) const
{
    return StatsAnswerLabel(answer, int(fOptions.size()), [this](int number) { return GetOptionString(number); });
}

QString TEMQuestion::GetFullOptionString(int optionNo) const
{
    return TBaseQuestion::GetFullItemString(optionNo);
}

void TEMQuestion::CreateQuestion(const TQuestionBankDefaults *bank, int language)
{
    TBaseQuestion::CreateQuestion(bank, language);
    fColumns = 1;
    fLayout = 0;
}

void TEMQuestion::GetDefaultScores(const TQuestionBankDefaults &bank)
{
    for (int i = 0; i < int(fItems.size()); ++i)
        if (TEMItem *stem = Stem(i))
            stem->GetDefaultScores(bank);
    // The label methods for stems depend on these two, so stem labels follow the bank only after
    // this call.
    fQnNumbering = bank.QnNumbering;
    fQnSeparator = bank.QnSeparator;
}

void TEMQuestion::SetDefaultScores(const TQuestionBankDefaults &bank)
{
    for (int i = 0; i < int(fItems.size()); ++i)
        if (TEMItem *stem = Stem(i))
            stem->SetDefaultScores(bank);
}

// Removes the option and keeps everything that refers to options by place in step. Removing index
// 1 turns the answers 1, 2 and 3 into 1, 0 and 2: the first is unaffected, the second loses its
// option and the third moves down.
void TEMQuestion::DeleteOption(int index)
{
    if (index < 0 || index >= int(fOptions.size()))
        return;
    fOptions.erase(fOptions.begin() + index);
    for (std::size_t o = 0; o < fOptions.size(); ++o)
        fOptions[o]->SetOptionNo(int(o));
    const int removed = index + 1; // answers count options from 1
    for (int i = 0; i < int(fItems.size()); ++i) {
        TEMItem *stem = Stem(i);
        if (!stem)
            continue;
        if (stem->Multiple()) {
            // A multiple stem's responses run parallel to the options, so the one in the same
            // place goes too. A stem with fewer responses than that loses none.
            TEMResponseList &responses = stem->Responses();
            if (index < int(responses.size()))
                responses.erase(responses.begin() + index);
            for (std::size_t r = 0; r < responses.size(); ++r)
                responses[r]->SetResponseNo(int(r));
        }
        if (stem->Answer() == removed)
            stem->SetAnswer(0);
        else if (stem->Answer() > removed)
            stem->SetAnswer(stem->Answer() - 1);
    }
}

float TEMQuestion::StemMean(int stem, TStemMean kind)
{
    if (fStats.empty())
        return NAN;
    // The entries that hold a record of this stem, and of those the records of the searched subject and filter.
    std::vector<std::pair<TQnStats *, TEMItemStats *>> entries;
    // With fMostRecentOnly only the last entry is looked at. The return on an empty list above
    // keeps size() - 1 from wrapping round.
    for (std::size_t i = fMostRecentOnly ? fStats.size() - 1 : 0; i < fStats.size(); ++i) {
        auto *entry = dynamic_cast<TEMQnStats *>(fStats[i].get());
        if (TEMItemStats *record = entry ? entry->Stem(stem) : nullptr)
            entries.emplace_back(entry, record);
    }
    // Both flags are settled over all the records before any is averaged, including those that the
    // subject and filter searches leave out below. One record without candidates makes the
    // facility mean unweighted, and one without a point-biserial makes the discrimination stand in
    // for it in every record, so that the two measures are not mixed in one mean.
    bool weighted = true;
    bool pointBiserMissing = false;
    for (const auto &[entry, record] : entries) {
        if (record->CandCount() <= 0)
            weighted = false;
        if (std::isnan(record->PointBiser()))
            pointBiserMissing = true;
    }
    double sum = 0;
    double count = 0;
    for (const auto &[entry, record] : entries) {
        if ((!fStatsSubjectSearch.isEmpty() && record->Subject() != fStatsSubjectSearch) ||
            (!fStatsFilterSearch.isEmpty() && record->Filter() != fStatsFilterSearch))
            continue;
        float value = NAN;
        switch (kind) {
        case TStemMean::Facility:
            value = record->Facility();
            // A facility above 1 is taken as a percentage: 65 becomes 0.65. The fraction is
            // written back to the record, so this call changes the statistics in memory.
            if (value > 1) {
                value /= 100.0f;
                record->SetFacility(value);
            }
            break;
        case TStemMean::Discrimination:
            value = record->ItemDisc();
            break;
        case TStemMean::PointBiserial:
            value = pointBiserMissing ? record->ItemDisc() : record->PointBiser();
            break;
        }
        if (std::isnan(value))
            continue;
        // Facilities of 0.5 from 100 candidates and 0.8 from 50 give (50 + 40) / 150 = 0.6 when
        // weighted, against 0.65 as a plain mean. The other two measures are averaged plainly.
        if (kind == TStemMean::Facility && weighted) {
            sum += double(entry->NoOfCands()) * value;
            count += entry->NoOfCands();
        } else {
            sum += value;
            count += 1;
        }
    }
    // No usable value gives NaN instead of a division by zero, and the callers take NaN as no
    // match.
    if (count == 0)
        return NAN;
    double mean = sum / count;
    if (kind == TStemMean::Facility && mean > 1)
        mean /= 100;
    return static_cast<float>(mean);
}

// Marks the stems whose mean lies within the bounds, both included and given as fractions. Stems
// outside keep the status they had, so marks from earlier checks remain and several checks add up
// instead of narrowing the choice.
bool TEMQuestion::CheckMeanFacility(float low, float high)
{
    bool any = false;
    for (int i = 0; i < int(fItems.size()); ++i) {
        const float mean = StemMean(i, TStemMean::Facility);
        if (!std::isnan(mean) && low <= mean && mean <= high) {
            Stem(i)->SetExamStatus(estSelected);
            any = true;
        }
    }
    return any;
}

bool TEMQuestion::CheckMeanDiscrimination(float low)
{
    bool any = false;
    for (int i = 0; i < int(fItems.size()); ++i) {
        const float mean = StemMean(i, TStemMean::Discrimination);
        if (!std::isnan(mean) && low <= mean) {
            Stem(i)->SetExamStatus(estSelected);
            any = true;
        }
    }
    return any;
}

bool TEMQuestion::CheckMeanPointBiserial(float low)
{
    bool any = false;
    for (int i = 0; i < int(fItems.size()); ++i) {
        // This may be the mean discrimination, as StemMean falls back to it when a record lacks a
        // point-biserial.
        const float mean = StemMean(i, TStemMean::PointBiserial);
        if (!std::isnan(mean) && low <= mean) {
            Stem(i)->SetExamStatus(estSelected);
            any = true;
        }
    }
    return any;
}

std::optional<TAnswerScores> TEMQuestion::AnswerScores(int stem) const
{
    const TEMItem *s = Stem(stem);
    if (!s)
        return std::nullopt;
    // The scores are passed on as held, so a NaN here is a score left to the bank's default.
    return TAnswerScores{s->Correct(), s->Incorrect(), s->Void()};
}

bool TEMQuestion::SetAnswerScores(int stem, const TAnswerScores &scores)
{
    TEMItem *s = Stem(stem);
    if (!s)
        return false;
    // Sets the stem's own scores only; the scores in the responses of a multiple stem are not
    // changed.
    s->SetCorrect(scores.Correct);
    s->SetIncorrect(scores.Incorrect);
    s->SetVoid(scores.Void);
    return true;
}
