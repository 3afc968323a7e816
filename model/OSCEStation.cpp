/*
 * Implements one person sheet of a clinical station: loading, saving, copying, comparing, default
 * scores and the score report, plus the free functions that share a station total among importance
 * groups. Sheets are told apart by the language number, and sheet 0 also holds the statistics and
 * supplies the settings that the other sheets save. Loading and saving follow the same order:
 * text, settings, items with their responses, special responses under item number -1, then
 * statistics. Group scores are worked out again after a load or a copy and before a save or a
 * report, so the response scales follow the current weights.
 */
#include "model/OSCEStation.h"
#include "model/StyleRows.h"

#include "data/Defaults.h"
#include "data/Recordset.h"
#include "data/ovDataset.h"
#include "model/Bank.h"
#include "model/BankRowsBatch.h"
#include "model/Question.h"
#include "model/QuestionStyleFactory.h"
#include "richtext/THOSCETools.h"
#include "util/ScopeGuard.h"
#include "util/StringUtils.h"
#include "util/SysUtils.h"

#include <QScopeGuard>
#include <map>
#include <vector>

using namespace stylerows;

// Ties qsOSCE to a factory that builds the sheet for its owning question, and to the traits other
// code asks about. Traits not named in the list keep their default values.
void RegisterOSCEStyle()
{
    // A clinical examination goes to its own delivery product, not to the exchange file.
    RegisterQuestionStyle(
        qsOSCE,
        [](TQuestion *owner) -> std::unique_ptr<TBaseQuestion> { return std::make_unique<TOSCEStation>(owner); },
        {.QTI = false,
         .ExchangeStyle = kExchangeOSCE,
         .ExchangeFile = false,
         .FitsExchangeStyles = ExchangeStyleBit(kExchangeOSCE),
         .ReadFromExchangeStyle = true,
         .HasItems = true,
         .ClinicalPackage = true,
         .ClinicalExport = true,
         .Station = true,
         .PrintsFeedback = true,
         .PersonSheets = true,
         .ExaminerMarked = true,
         .NewStats = &NewStatsOf<TOSCEQnStats>});
}

namespace
{

// The responses that importance groups score: normal responses in a group that are scored at all.
bool IsGrouped(const TCustomOSCEResponse &r)
{
    return r.Kind() == rtNormal && r.Importance() > 0 && r.ScoringEnabled();
}

// Visits the checklist responses in item order and skips entries of other item types. The list is
// const, but that does not reach the objects it points to, so the callback may change the
// responses. Special responses are held in a separate list and are not visited.
template <typename F> void ForEachResponse(const TCustomItemList &items, F &&f)
{
    for (const auto &entry : items)
        if (auto *item = dynamic_cast<TCustomOSCEItem *>(entry.get()))
            for (auto &r : item->Responses())
                f(*r);
}

// The format pads to six characters and the trim takes the padding off again, so 7.5 gives "7.50".
QString ScoreText(float value)
{
    return Format(QStringLiteral("%6.2f"), {value}).trimmed();
}

// Opens the matching rows of one table on the same connection as the recordset given in like.
// Values travel in params under the names used in the condition, while table, where and order
// become part of the statement text. The update table is set too, because the save appends rows
// through a recordset opened here.
void OpenRows(TRecordset &rs, const TRecordset *like, const QString &table, const QString &where,
              const TSqlParams &params, const QString &order = QString())
{
    rs.SetConnectionName(like->ConnectionName());
    rs.SetCommandType(cmdText);
    rs.SetCommandText(QStringLiteral("SELECT * FROM [dbo].[%1] WHERE %2%3")
                          .arg(table, where, order.isEmpty() ? QString() : QStringLiteral(" ORDER BY ") + order));
    rs.SetParams(params);
    rs.SetUpdateTable(table);
    rs.Open();
}

// The parent links of the settings only hold while a temporary bank lives.
void DropParents(TOSCEStationDetail &detail)
{
    detail.BorderDetail()->SetParent(nullptr);
    detail.ScoreDetail()->SetParent(nullptr);
}

} // namespace

// A maximum that is NaN, zero or negative counts as not set. The total is then the sum over
// grouped responses, where a highest score of NaN adds nothing: highest scores of 2, 3 and NaN
// give 5.
float GetStationTotal(const TOSCEStationDetail &detail, const TCustomItemList &items)
{
    const float max = detail.MaxScore();
    if (!std::isnan(max) && max > 0)
        return max;
    double total = 0;
    ForEachResponse(items, [&total](TCustomOSCEResponse &r) {
        if (!IsGrouped(r))
            return;
        const float highest = r.HighestScore();
        if (!std::isnan(highest))
            total += highest;
    });
    return static_cast<float>(total);
}

// Each group gets total * weight / sum of weights, and each of its responses gets an equal part of
// that. With weights 1 and 3 and a total of 20 the shares are 5 and 15, and three responses in the
// second group get 5 each. The weights need not add up to 100 or to the total.
void CalculateResponseScores(TOSCEStationDetail &detail, TCustomItemList &items)
{
    if (!detail.UseGroups())
        return;
    const TStringList &names = detail.ImportanceText();
    const TStringList &weights = detail.ImportanceScore();
    std::vector<TResponseGroup> groups;
    double sum = 0;
    for (int i = 0; i < names.Count(); ++i) {
        double weight = 0;
        const QString &line = weights[i];
        if (!ReadScaleNumber(line, weight))
            throw EConvertError(QStringLiteral("'%1' is not a valid floating point value").arg(line));
        groups.push_back({names[i], static_cast<float>(weight), 0});
        sum += weight;
    }
    // Without a usable total weight there is no share to give out; the stored scales stay as they are.
    if (sum == 0 || !std::isfinite(sum))
        return;
    // Read before any response is rescaled: without a set maximum the total is summed from the
    // highest scores of the same responses that the last step changes.
    const double total = GetStationTotal(detail, items);
    for (TResponseGroup &g : groups)
        g.Score = static_cast<float>(total * g.Score / sum);
    // A stored group number beyond the groups (a group deleted in another program, a damaged row) puts the
    // response in no group for the calculation; its stored value and scale are kept.
    const int groupCount = int(groups.size());
    // Group numbers start at 1, and IsGrouped has already ruled out 0 and below, so the
    // subtraction cannot run below the first group.
    ForEachResponse(items, [&](TCustomOSCEResponse &r) {
        if (IsGrouped(r) && r.Importance() <= groupCount)
            ++groups[std::size_t(r.Importance() - 1)].Count;
    });
    // This needs its own pass, since a share can only be divided once the whole group has been
    // counted. Both passes use the same condition, so a response that gets here was counted and
    // Count is at least 1. The share of a group without responses is given to nobody.
    ForEachResponse(items, [&](TCustomOSCEResponse &r) {
        if (IsGrouped(r) && r.Importance() <= groupCount) {
            const TResponseGroup &g = groups[std::size_t(r.Importance() - 1)];
            r.SetScores(g.Score / float(g.Count));
        }
    });
}

// Each pair runs over all the responses before the next one starts, so the order of the pairs
// matters: 1 to 2 followed by 2 to 3 takes a response of group 1 to group 3. A response moved to 0
// leaves the groups, and later pairs pass it by. Scores are not touched here; they follow at the
// next CalculateResponseScores.
void ApplyImportanceChanges(const TOvTupleList &pairs, TCustomItemList &items)
{
    for (int p = 0; p < pairs.Count(); ++p) {
        const int from = pairs.Items(p);
        const int to = pairs.Values(p);
        ForEachResponse(items, [from, to](TCustomOSCEResponse &r) {
            if (IsGrouped(r) && r.Importance() == from)
                r.SetImportance(to);
        });
    }
}

int StationSheetCount(TOSCEStnStyle style)
{
    switch (style) {
    case ossWritten:
    case ossInteractive:
        return 2;
    case ossRolePlay:
        return 3;
    default:
        return 1;
    }
}

bool StationIsSat(TOSCEStnStyle style)
{
    return style == ossWritten || style == ossInteractive || style == ossRolePlay;
}

// --- TOSCEStation ---

TOSCEStation::TOSCEStation(TQuestion *owner)
    : TBaseQuestion(owner), fOwner(owner), fStationDetail(std::make_unique<TOSCEStationDetail>())
{
    fQuestionStyle = qsOSCE;
}

TOSCEStation::~TOSCEStation() = default;

// Returns nullptr for an index outside the list and also for an entry of another type, so callers
// must test the result.
TOSCEResponse *TOSCEStation::Special(int index) const
{
    if (index < 0 || index >= int(fSpecials.size()))
        return nullptr;
    return dynamic_cast<TOSCEResponse *>(fSpecials[std::size_t(index)].get());
}

// The item is tied to this sheet's own settings object, which the sheet keeps owning.
std::unique_ptr<TCustomItem> TOSCEStation::NewItem() const
{
    return std::make_unique<TOSCEItem>(fStationDetail.get());
}

// Reports an unset maximum as 0. Code that must tell unset from zero has to ask the settings, as
// GetStationTotal does.
float TOSCEStation::GetMaxScore() const
{
    const float max = fStationDetail->MaxScore();
    return std::isnan(max) ? 0.0f : max;
}

// Only the low 16 bits hold the level, the same cut the save makes. Levels 7 to 9 count as
// complete because from 7 on PartialLoadFromFile reads the statistics as well as the items and
// responses; level 6 still lacks the statistics.
bool TOSCEStation::LoadLevelIsComplete(int level) const
{
    const unsigned lvl = static_cast<std::uint16_t>(level);
    return lvl == llAll || (lvl >= 7 && lvl <= 9);
}

void TOSCEStation::CalculateResponseScores()
{
    ::CalculateResponseScores(*fStationDetail, fItems);
}

void TOSCEStation::ApplyImportanceChanges(const TOvTupleList &pairs)
{
    ::ApplyImportanceChanges(pairs, fItems);
}

// Copying from a question of another style takes over only what the base class copies. The
// settings are copied before the items, and the last step needs both, because it reads the weights
// from the settings and rescales the copied responses.
void TOSCEStation::Assign(const TCustomBaseQuestion *other)
{
    if (!other || other == this)
        return;
    TBaseQuestion::Assign(other);
    const auto *o = dynamic_cast<const TOSCEStation *>(other);
    if (!o)
        return;
    fStationDetail->Assign(o->fStationDetail.get());
    // The copies are made with this sheet's settings, not the source's, so they do not depend on
    // the source staying alive.
    AppendCopies(fItems, o->fItems, [this] { return std::make_unique<TOSCEItem>(fStationDetail.get()); });
    fSpecials.clear();
    AppendCopiesAs<TCustomOSCEResponse>(fSpecials, o->fSpecials, [] { return std::make_unique<TOSCEResponse>(); });
    AppendCopies<TOSCEQnStats>(fStats, o->fStats);
    CalculateResponseScores();
}

// The sizes are compared first, so the loops below can use one index for both lists. Order counts,
// and an entry that is not of the expected type makes the sheets differ.
bool TOSCEStation::Compare(const TCustomBaseQuestion *other) const
{
    const auto *o = dynamic_cast<const TOSCEStation *>(other);
    if (!o || !TBaseQuestion::Compare(other) || !fStationDetail->Compare(o->fStationDetail.get()) ||
        fItems.size() != o->fItems.size() || fSpecials.size() != o->fSpecials.size())
        return false;
    for (std::size_t i = 0; i < fItems.size(); ++i) {
        const auto *a = dynamic_cast<const TCustomItem *>(fItems[i].get());
        if (!a || !a->Compare(dynamic_cast<const TCustomItem *>(o->fItems[i].get())))
            return false;
    }
    for (std::size_t i = 0; i < fSpecials.size(); ++i) {
        const auto *a = dynamic_cast<const TCustomOSCEResponse *>(fSpecials[i].get());
        if (!a || !a->Compare(dynamic_cast<const TCustomOSCEResponse *>(o->fSpecials[i].get())))
            return false;
    }
    return true;
}

void TOSCEStation::FindReplace(const QString &findText, const QString &replaceText, bool &found,
                               TFindReplaceOptions options)
{
    TBaseQuestion::FindReplace(findText, replaceText, found, options);
    // The specials are not part of the item list, so they need a pass of their own. It reports
    // into the same found flag as the base class.
    for (auto &entry : fSpecials)
        if (auto *r = dynamic_cast<TCustomOSCEResponse *>(entry.get()))
            r->FindReplace(findText, replaceText, found, options);
}

void TOSCEStation::CreateQuestion(const TQuestionBankDefaults *bank, int language)
{
    TBaseQuestion::CreateQuestion(bank, language);
    if (bank) {
        // The bank's numbering moves down a level here: the items of the station take the bank's
        // question numbering, and the responses take its item numbering further down.
        fItemNumbering = bank->QnNumbering;
        fItemSeparator = bank->QnSeparator;
        GetDefaultScores(*bank);
    }
    fStationDetail->CreateQuestion();
    if (!bank)
        return;
    // Set after the settings' own CreateQuestion, so that the bank's values have the last word.
    fStationDetail->SetResponseNumbering(bank->ItemNumbering);
    fStationDetail->SetResponseSeparator(bank->ItemSeparator);
    if (bank->Bank) {
        fStationDetail->ScoreDetail()->Assign(bank->Bank->ScoreDetail());
        fStationDetail->BorderDetail()->Assign(bank->Bank->BorderDetail());
    }
}

// NaN marks a score as not set, and only such scores are filled in from the bank. The maximum
// score is left unset on purpose of the total: GetStationTotal then adds up the responses instead.
void TOSCEStation::GetDefaultScores(const TQuestionBankDefaults &bank)
{
    if (std::isnan(fStationDetail->WeightedScore()))
        fStationDetail->SetWeightedScore(bank.CorrectScore);
    if (std::isnan(fStationDetail->PassMark()))
        fStationDetail->SetPassMark(bank.VoidScore);
    for (auto &entry : fItems)
        if (auto *item = dynamic_cast<TOSCEItem *>(entry.get()))
            item->GetDefaultScores(bank.Bank, *this);
}

// Works the other way round from GetDefaultScores: a score equal to the bank's default goes back
// to NaN, so it is filled from the bank again next time. The maximum is compared through
// GetMaxScore, where unset reads as 0; setting NaN again then changes nothing.
void TOSCEStation::SetDefaultScores(const TQuestionBankDefaults &bank)
{
    if (SameFloat(fStationDetail->WeightedScore(), bank.CorrectScore))
        fStationDetail->SetWeightedScore(NAN);
    if (SameFloat(GetMaxScore(), bank.IncorrectScore))
        fStationDetail->SetMaxScore(NAN);
    if (SameFloat(fStationDetail->PassMark(), bank.VoidScore))
        fStationDetail->SetPassMark(NAN);
    for (auto &entry : fItems)
        if (auto *item = dynamic_cast<TOSCEItem *>(entry.get()))
            item->SetDefaultScores(bank.Bank, *this);
}

// The level decides how much is read. Below 4 it is the text and the settings; 4 and 5 add the
// specials and one unfilled item per stored row, so the number of items is right; 6 also fills the
// items and their responses; 7 to 9 add the statistics. The value llAll reads everything.
bool TOSCEStation::PartialLoadFromFile(TRecordset *table, const QString &bankName, int level)
{
    return LoadText(table, bankName, level, [&](unsigned lvl) {
        const TSqlParams key{{QStringLiteral(":n"), fNumber},
                             {QStringLiteral(":v"), fVersion},
                             {QStringLiteral(":b"), fBankName.trimmed()}};
        const QString stationWhere =
            QStringLiteral("[qnnumber] = :n AND [version] = :v AND [bank] = :b AND ") + BankRowsOnly();
        // A load of many questions has read these tables' bank rows for all of them, a statement each.
        TBankRowsBatch *batch = fLoadRows ? fLoadRows->Batch : nullptr;
        {
            // Every sheet takes the settings of the candidate's sheet, the first row in sheet order: the question's
            // load read every sheet's row in that order already.
            static const QString stationTable = QStringLiteral("osce");
            const bool read =
                fLoadRows && fLoadRows->Texts && fLoadRows->TextTable.compare(stationTable, Qt::CaseInsensitive) == 0;
            TRecordset own;
            if (!read)
                OpenRows(own, table, stationTable, stationWhere, key, QStringLiteral("[language]"));
            TRecordset &rows = read ? *fLoadRows->Texts : own;
            const int at = rows.RecNo();
            // Shared rows belong to the question's load, which has its own place in them. The
            // guard puts that place back on every way out, the early return included.
            const auto back = qScopeGuard([&] {
                if (read)
                    rows.SetRecNo(at);
            });
            TCustomBank ownBank;
            TCustomBank *bank = nullptr;
            if (!rows.IsEmpty())
                bank = batch                                                   ? batch->Bank()
                       : ownBank.LoadFromDatabase(rows.Connection(), bankName) ? &ownBank
                                                                               : nullptr;
            // Without rows, or when the bank cannot be loaded, the settings stay as they are and
            // the load goes on with the items.
            if (bank) {
                rows.First();
                TovDataset facade(dtADO);
                facade.SetADODataset(&rows);
                const bool ok = fStationDetail->LoadFromFile(&facade, bank->BorderDetail(), bank->ScoreDetail());
                // Done before the result is looked at, so that a failed load leaves no link to
                // ownBank either, which ends with this block.
                DropParents(*fStationDetail);
                if (!ok)
                    return false;
            }
        }
        // Emptied at every level, so a load below 4 leaves the sheet without items and specials
        // instead of with old ones.
        fItems.clear();
        fItemsRead = 0;
        fSpecials.clear();
        const TSqlParams sheetKey = key + TSqlParams{{QStringLiteral(":l"), fLanguage}};
        const QString sheetWhere =
            QStringLiteral("[qnnumber] = :n AND [version] = :v AND [language] = :l AND [bank] = :b AND ") +
            BankRowsOnly();
        if ((lvl >= 4 && lvl <= 9) || lvl == llAll) {
            // The sheet's responses, its items' and its specials' (item -1), read together and handed to each
            // by item number, in response order.
            QStringList responseColumns;
            std::map<int, QVector<QVector<QVariant>>> responses;
            {
                TRecordset own;
                if (!batch)
                    OpenRows(own, table, QStringLiteral("osceresp"), sheetWhere, sheetKey,
                             QStringLiteral("[itemnumber], [responseno]"));
                TRecordset &rows = batch
                                       ? batch->Rows(QStringLiteral("osceresp"), BankRowsOnly(),
                                                     QStringLiteral("[language], [itemnumber], [responseno]"), fNumber)
                                       : own;
                responseColumns = rows.FieldNames();
                const TField *language = rows.FieldByName(QStringLiteral("language"));
                const TField *itemNumber = rows.FieldByName(QStringLiteral("itemnumber"));
                for (rows.First(); !rows.Eof(); rows.Next()) {
                    // The sheet's own query already asks for one language, but the batch holds the
                    // rows of the other sheets too, so those are passed over here. The item loop
                    // below does the same.
                    if (batch && language->AsInteger() != fLanguage)
                        continue;
                    QVector<QVariant> row(responseColumns.size());
                    for (int c = 0; c < responseColumns.size(); ++c)
                        row[c] = rows.FieldValue(c);
                    // The rows arrive sorted by response number, so appending keeps each item's
                    // responses in order.
                    responses[itemNumber->AsInteger()].push_back(std::move(row));
                }
            }
            // An item without stored responses still gets an open recordset with all the columns
            // and no rows, so its load can look up fields as usual.
            const auto responsesOf = [&](TRecordset &into, int itemNumber) {
                const auto found = responses.find(itemNumber);
                into.SetUpdateTable(QStringLiteral("osceresp"));
                into.OpenRows(responseColumns, found == responses.end() ? QVector<QVector<QVariant>>() : found->second);
            };
            TRecordset own;
            if (!batch)
                OpenRows(own, table, QStringLiteral("osceit"), sheetWhere, sheetKey, QStringLiteral("[itemnumber]"));
            TRecordset &rows = batch ? batch->Rows(QStringLiteral("osceit"), BankRowsOnly(),
                                                   QStringLiteral("[language], [itemnumber]"), fNumber)
                                     : own;
            const TField *language = rows.FieldByName(QStringLiteral("language"));
            const TField *itemNumber = rows.FieldByName(QStringLiteral("itemnumber"));
            for (rows.First(); !rows.Eof(); rows.Next()) {
                if (batch && language->AsInteger() != fLanguage)
                    continue;
                auto item = std::make_unique<TOSCEItem>(fStationDetail.get());
                item->SetBankName(bankName);
                if (lvl > 5) {
                    TRecordset itemResponses;
                    responsesOf(itemResponses, itemNumber->AsInteger());
                    const bool ok = item->LoadFromTables(&rows, &itemResponses);
                    // Unhooks the item from the recordsets of this load, whether it worked or not;
                    // itemResponses ends with this block.
                    item->SetTable(nullptr);
                    if (!ok)
                        return false;
                }
                fItems.push_back(std::move(item));
                ++fItemsRead;
            }
            TRecordset specials;
            responsesOf(specials, -1);
            for (specials.First(); !specials.Eof(); specials.Next()) {
                auto r = std::make_unique<TOSCEResponse>();
                r->LoadFromFile(&specials);
                r->ReleaseTable();
                fSpecials.push_back(std::move(r));
            }
        }
        // Statistics belong to the candidate's sheet. They are cleared at every level, so a load
        // below 7 does not keep those of an earlier load.
        if (fLanguage == 0) {
            fStats.clear();
            if (lvl > 6 &&
                !LoadStatsRows(QStringLiteral("oscest"), VersionRows(table->ConnectionName()),
                               [&bankName](TRecordset *rs) { return std::make_unique<TOSCEQnStats>(bankName, rs); }))
                return false;
        }
        // The stored scales may be older than the stored weights, so they are brought into line
        // here. A weight that cannot be read as a number raises its error at this point, after the
        // rows have been read.
        CalculateResponseScores();
        return true;
    });
}

// Falls back to the sheet's own settings when there is no owner or the owner's first text is no
// station. The result stays owned by its sheet, which may be another one than this.
TOSCEStationDetail *TOSCEStation::SettingsToSave() const
{
    if (fLanguage > 0 && fOwner)
        if (auto *first = dynamic_cast<TOSCEStation *>(fOwner->Text(0)); first && first != this)
            return first->fStationDetail.get();
    return fStationDetail.get();
}

// Levels below llAll write only the text and the settings. A full save then clears the sheet's
// items and responses and writes them anew, so they must have been loaded completely beforehand.
// Without a table or a bank name nothing is written and nothing is reported.
void TOSCEStation::PartialSaveToFile(TRecordset *table, const QString &bankName, int level)
{
    if (!table || bankName.isEmpty())
        return;
    const unsigned lvl = static_cast<std::uint16_t>(level);
    // Checked before the first write, so a refused save leaves the stored rows as they were.
    if (lvl >= llAll)
        CheckCanSave();
    TBaseQuestion::SaveToFile(table, bankName);
    CalculateResponseScores();
    {
        TCustomBank bank;
        if (bank.LoadFromDatabase(table->Connection(), bankName)) {
            TOSCEStationDetail &settings = *SettingsToSave();
            TovDataset facade(dtADO);
            facade.SetADODataset(table);
            // The settings may be those of the candidate's sheet and outlive this bank, so the
            // links are dropped even when saving raises an error. The guard is declared after the
            // bank and therefore runs before the bank is destroyed.
            const TScopeExit dropParents([&] { DropParents(settings); });
            settings.SaveToFile(&facade, bank.BorderDetail(), bank.ScoreDetail());
        }
    }
    if (lvl < llAll)
        return;
    // Examination copies of the station share its keys; only the bank's own rows are replaced.
    TRowScope sheet = TextRows(table->ConnectionName());
    sheet.Where += QStringLiteral(" AND ") + BankRowsOnly();
    ClearRows({QStringLiteral("osceresp"), QStringLiteral("osceit")}, sheet);
    if (fLanguage == 0 && fOwner) {
        // A station style with fewer person sheets drops the others, with their items and responses.
        TRowScope dropped = VersionRows(table->ConnectionName());
        dropped.Where += QStringLiteral(" AND [language] >= :l AND ") + BankRowsOnly();
        // Sheets count from 0, so the number of texts is the first sheet number no longer in use:
        // with two texts left, rows of language 2 and above go.
        dropped.Params.append({QStringLiteral(":l"), int(fOwner->Texts().size())});
        ClearRows({QStringLiteral("osceresp"), QStringLiteral("osceit"), QStringLiteral("osce")}, dropped);
    }
    AppendItemRows(QStringLiteral("osceit"), sheet);
    if (!fSpecials.empty()) {
        TRecordset rows;
        // The sheet's responses have just been cleared, so this recordset serves for appending,
        // not for reading.
        OpenRows(rows, table, QStringLiteral("osceresp"), sheet.Where + QStringLiteral(" AND [itemnumber] = -1"),
                 sheet.Params);
        for (std::size_t i = 0; i < fSpecials.size(); ++i) {
            auto *r = dynamic_cast<TCustomOSCEResponse *>(fSpecials[i].get());
            if (!r)
                continue;
            rows.Append();
            r->SetBankName(fBankName);
            r->SetNumber(fNumber);
            r->SetVersion(fVersion);
            r->SetLanguage(fLanguage);
            r->SetItemNo(-1);
            // The position becomes the response number, and loading sorts by it, which brings the
            // specials back in the same order.
            r->SetResponseNo(int(i));
            {
                // If writing the fields raises an error, the response lets go of the recordset
                // first and the half-filled row is then cancelled. The guard ends before Post, so
                // it does not cover an error raised there.
                const TScopeFail undo([&] {
                    r->ReleaseTable();
                    rows.Cancel();
                });
                r->SaveToFile(&rows);
            }
            r->ReleaseTable();
            rows.Post();
        }
    }
    ReplaceStatsRows(QStringLiteral("oscest"), {QStringLiteral("osceitst"), QStringLiteral("oscerespst")},
                     table->ConnectionName());
}

bool TOSCEStation::ItemHasText(int index) const
{
    const auto *item = dynamic_cast<const TCustomOSCEItem *>(GetItem(index));
    return item && !item->IsBlank(ItemSeparator(), ResponseSeparator());
}

// Scores are recalculated first, so the report shows the shares that follow from the current
// weights. The station's own scores and its groups are printed once, with sheet 0; each sheet then
// prints its heading, its specials and its items.
void TOSCEStation::PrintScores(TQuestion *question)
{
    if (!question)
        return;
    CalculateResponseScores();
    const QString stationLabel = Defaults->StationLabel;
    const QString itemLabel = Defaults->ItemLabel;
    const QString passLabel = Defaults->PassMarkLabel;
    if (fLanguage == 0) {
        QStringList lines;
        lines << QStringLiteral("Maximum Score:\t") + ScoreText(GetMaxScore());
        lines << QStringLiteral("Weighted Score:\t") + ScoreText(WeightedScore());
        lines << passLabel + QStringLiteral(":") + QStringLiteral("\t") + ScoreText(PassMark());
        lines << QStringLiteral("Ebel Score:\t") + ScoreText(EbelScore());
        lines << Defaults->CCTScoreLabel + QStringLiteral(":") + QStringLiteral("\t") + ScoreText(CCTScore());
        if (PassMarkUsesGrade())
            lines << passLabel + QStringLiteral(" uses ") + stationLabel + QStringLiteral(" Grade Score");
        lines << QStringLiteral("Double ") + stationLabel + QStringLiteral(":") + QStringLiteral("\t") +
                     (DoubleStn() ? QStringLiteral("Yes") : QStringLiteral("No"));
        question->SetTabs({150, 150, 100});
        question->AddParagraph(stationLabel + QStringLiteral(" Scores:"), lines.join(QStringLiteral("\r\n")), 0);
        const TStringList &names = ImportanceText();
        if (names.Count() > 0) {
            const TStringList &weights = ImportanceScore();
            QStringList groups;
            // A group without a weight line is still listed, with nothing after the tab.
            for (int i = 0; i < names.Count(); ++i)
                groups << names[i] + QStringLiteral("\t") + (i < weights.Count() ? weights[i] : QString());
            question->SetTabs({150, 150, 100});
            question->AddParagraph(itemLabel + QStringLiteral(" Groups:"), groups.join(QStringLiteral("\r\n")), 0);
            const int def = ImportanceDefault();
            // The default group counts from 1, so 2 prints the second name. Zero, or a number
            // beyond the groups, prints no default line.
            if (def > 0 && def <= names.Count())
                question->AddParagraph(QStringLiteral("Default Group:"), names[def - 1], 0);
        }
    }
    // The language number picks the name directly, so it must be one of the sheet numbers the name
    // list covers.
    question->AddParagraph(QStringLiteral("Sheet:"), PersonTypeNames[fLanguage] + QStringLiteral(" Sheet"), 0);
    for (auto &entry : fSpecials)
        if (auto *r = dynamic_cast<TCustomOSCEResponse *>(entry.get()))
            r->PrintScores(question);
    // Items without text are left out but keep their number: if the second of three is blank, the
    // headings are made for 1 and 3.
    for (std::size_t n = 0; n < fItems.size(); ++n)
        if (auto *item = dynamic_cast<TOSCEItem *>(fItems[n].get()); item && ItemHasText(int(n)))
            item->PrintScores(question, Defaults->QuestLabel + QStringLiteral(" ") + GetItemString(int(n) + 1));
}

TOSCEStation *StationSheet(TQuestion &question, int language)
{
    return dynamic_cast<TOSCEStation *>(question.Text(language));
}
