/*
 * Turns one question block read from a statistics file into a statistics record of the bank
 * question's style, or merges it into a record that already holds figures.
 * TStatsCombiner::AddBlock makes or takes the record and hands it to the routine for its type,
 * which copies the figures into a fresh record. Into an existing one it adds the counts, weights
 * the means by those counts, and marks figures that two groups cannot share as unknown, with NAN
 * or -1. Means are therefore weighted before the counts they depend on are raised. For multiple
 * true/false and extended matching the combiner keeps running state between blocks, so a
 * question's blocks must come one after another, with NewQuestion and LastBlock set in the
 * context.
 */
#include "exchange/statistics/StatsRecords.h"

#include "model/EMStats.h"
#include "model/EssayQuestion.h"
#include "model/MTFQuestion.h"
#include "model/OSCEStats.h"
#include "model/QuestionStyleFactory.h"
#include "model/SCAQuestion.h"
#include "model/STFQuestion.h"
#include "model/SWAQuestion.h"
#include "model/StyleVisitor.h"

namespace
{

// Figures from the file pass through this before they are stored or weighted. The running sum in
// AddEM is the exception: it tests QMean with StatMissing itself.
float V(float value)
{
    return StatValue(value);
}

// Must run before items are added, because ItemHeader copies number and version from the record.
// Mean and deviation start as unknown, so a style that has no such figures of its own can leave
// them alone.
void Header(TQnStats &s, const TStatsBlockContext &c, int noOfCands)
{
    s.SetBankName(c.BankName);
    s.SetNumber(c.Number);
    s.SetVersion(c.Version);
    s.SetTestNo(c.TestNo);
    s.SetTestDate(c.TestDate);
    s.SetTestName(c.TestName);
    s.SetSubject(c.Subject);
    s.SetFilter(c.Filter);
    s.SetNoOfCands(noOfCands);
    s.SetMean(NAN);
    s.SetStdDev(NAN);
}

// Number and version come from the parent, not the context, so an item appended to a record found
// earlier carries the same key as that record.
template <class T> void ItemHeader(T &item, const TQnStats &parent, const TStatsBlockContext &c, int itemNo)
{
    item.SetBankName(c.BankName);
    item.SetNumber(parent.Number());
    item.SetVersion(parent.Version());
    item.SetTestNo(c.TestNo);
    item.SetSubject(c.Subject);
    item.SetFilter(c.Filter);
    item.SetItemNo(itemNo);
}

// --- single correct answer ---

void FillSCAItem(TSCAItemStats &item, const TTLHVExportSCAItem &r, int candCount)
{
    item.SetCandCount(candCount);
    item.SetThisResp(r.NoOfCands);
    item.SetTopThird(r.TopThird);
    item.SetMidThird(r.MidThird);
    item.SetLowThird(r.LowThird);
    item.SetTestMean(V(r.MeanScore));
    item.SetTestPCMean(V(r.MeanPCScore));
    item.SetItemDisc(V(r.ItemDiscrimination));
}

// Options are matched with the stored ones by their position in the block, not by item number; an
// option beyond the stored ones is appended as new. A block without candidates leaves the
// question's own figures untouched.
void AddSCA(const TStatsQuestionBlock &b, const TStatsBlockContext &c, TSCAQnStats &stats, bool fresh)
{
    const TTLHVExportQuestion &q = b.Question;
    TSCAQnStats *s = &stats;
    if (fresh) {
        Header(*s, c, q.NoOfCands);
        s->SetTestQnNo(b.SCA.ExamQnNo);
        s->SetMean(V(q.QMean));
        s->SetStdDev(V(q.QStdDev));
        s->SetAnswer(b.SCA.CorrectAnswer);
        s->SetFacility(V(b.SCA.Facility));
        s->SetItemDisc(V(b.SCA.Discrimination));
        s->SetPointBiser(V(b.SCA.PointBiserial));
        // The record counts its pentiles from 1, the file's array from 0.
        for (int i = 1; i <= 5; ++i)
            s->SetPentiles(i, V(b.SCA.Pentiles[size_t(i - 1)]));
    } else if (q.NoOfCands > 0) {
        // Uses the old candidate count, so it must precede SetNoOfCands. With 30 candidates at 0.6
        // stored and 10 at 0.2 in the file, the mean becomes (18 + 2) / 40 = 0.5.
        s->SetMean(WeightedMean(s->Mean(), s->NoOfCands(), V(q.QMean), q.NoOfCands));
        s->SetStdDev(NAN);
        s->SetNoOfCands(s->NoOfCands() + q.NoOfCands);
        // The merged facility is the new weighted mean itself, so this has to follow SetMean.
        s->SetFacility(s->Mean());
        s->SetItemDisc(NAN);
        s->SetPointBiser(NAN);
        for (int i = 1; i <= 5; ++i)
            s->SetPentiles(i, NAN);
    }
    int responders = 0;
    for (size_t k = 0; k < b.SCAItems.size(); ++k) {
        const TTLHVExportSCAItem &r = b.SCAItems[k];
        responders += r.NoOfCands;
        TSCAItemStats *stored = s->SCAItem(int(k));
        if (!fresh && stored) {
            // The question's total was raised above, so an option nobody chose in this block still
            // gets the new number of candidates.
            stored->SetCandCount(s->NoOfCands());
            if (r.NoOfCands > 0) {
                // The thirds of two separately ranked groups do not add up to the thirds of the
                // joined group, so they become unknown (-1).
                stored->SetLowThird(-1);
                stored->SetMidThird(-1);
                stored->SetTopThird(-1);
                // Both means are weighted by those who chose this option, not by all candidates,
                // and before ThisResp goes up. 8 responders at 60 and 2 at 50 give (480 + 100) /
                // 10 = 58.
                stored->SetTestMean(WeightedMean(stored->TestMean(), stored->ThisResp(), V(r.MeanScore), r.NoOfCands));
                stored->SetTestPCMean(
                    WeightedMean(stored->TestPCMean(), stored->ThisResp(), V(r.MeanPCScore), r.NoOfCands));
                stored->SetThisResp(stored->ThisResp() + r.NoOfCands);
                stored->SetItemDisc(NAN);
            }
            continue;
        }
        auto item = std::make_unique<TSCAItemStats>(c.Table);
        ItemHeader(*item, *s, c, r.ItemNo);
        FillSCAItem(*item, r, q.NoOfCands);
        s->Items().push_back(std::move(item));
    }
    // When no candidate count is known, the responses to the block's options stand in for it:
    // options chosen by 12, 5 and 3 give 20.
    if (s->NoOfCands() == 0)
        s->SetNoOfCands(responders);
}

// --- true/false ---

void FillAnswerStats(TTrueFalseAnswerStats &s, const TTLHVExportTFDItem &r)
{
    s.SetAnswer(r.CorrectAnswer);
    s.SetCandsMulti(r.CandsMulti);
    s.SetCandsBlank(r.CandsBlank);
    s.SetCandsDontKnow(r.CandsDontKnow);
    s.SetCandsFalse(r.CandsFalse);
    s.SetCandsTrue(r.CandsTrue);
    s.SetLowThirdRight(r.LowThirdRight);
    s.SetMidThirdRight(r.MidThirdRight);
    s.SetTopThirdRight(r.TopThirdRight);
    s.SetLowThirdWrong(r.LowThirdWrong);
    s.SetMidThirdWrong(r.MidThirdWrong);
    s.SetTopThirdWrong(r.TopThirdWrong);
    s.SetLowThirdVoid(r.LowThirdVoid);
    s.SetMidThirdVoid(r.MidThirdVoid);
    s.SetTopThirdVoid(r.TopThirdVoid);
    s.SetTestMeanRight(V(r.MeanScoreRight));
    s.SetTestMeanWrong(V(r.MeanScoreWrong));
    s.SetTestMeanVoid(V(r.MeanScoreVoid));
    s.SetTestPCMeanDK(V(r.MeanPCScoreDK));
    s.SetTestPCMeanFalse(V(r.MeanPCScoreFalse));
    s.SetTestPCMeanTrue(V(r.MeanPCScoreTrue));
    s.SetFacility(V(r.Facility));
    s.SetItemDisc(V(r.Discrimination));
    s.SetItemDiscDK(V(r.ItemDiscDK));
    s.SetItemDiscFalse(V(r.ItemDiscFalse));
    s.SetItemDiscTrue(V(r.ItemDiscTrue));
    s.SetPointBiser(V(r.PointBiserial));
    for (int i = 1; i <= 5; ++i)
        s.SetPentile(i, V(r.Pentiles[size_t(i - 1)]));
}

// How many candidates were right, wrong or neither on one true/false item; these are the weights
// for the matching means.
struct TRightWrongVoid {
    int Right = 0, Wrong = 0, Void = 0;
};

// Derives the three groups from the raw answers and the key: 1 for true, 0 for false, -1 for no
// correct answer. With 5 true, 20 false, 1 multiple and 2 blank, key 0 gives 20 right, 5 wrong and
// 3 void; key -1 gives 28 void and nobody right or wrong.
TRightWrongVoid Counts(int answer, int cTrue, int cFalse, int multi, int blank, int dontKnow)
{
    TRightWrongVoid c;
    if (answer == 1) {
        c.Right = cTrue;
        c.Wrong = cFalse;
    } else if (answer == 0) {
        c.Right = cFalse;
        c.Wrong = cTrue;
    }
    c.Void = multi + blank + dontKnow;
    if (answer == -1)
        c.Void += cTrue + cFalse;
    return c;
}

// Merges a later delivery of a true/false item. The stored answer key stays as it is, and the
// caller raises the candidate count, which is not held among these answer counts.
void CombineAnswerStats(TTrueFalseAnswerStats &s, const TTLHVExportTFDItem &r)
{
    // Each side is sorted by its own key, and the stored side must be counted here, before the
    // answer counts are raised below.
    const TRightWrongVoid a =
        Counts(s.Answer(), s.CandsTrue(), s.CandsFalse(), s.CandsMulti(), s.CandsBlank(), s.CandsDontKnow());
    const TRightWrongVoid f =
        Counts(r.CorrectAnswer, r.CandsTrue, r.CandsFalse, r.CandsMulti, r.CandsBlank, r.CandsDontKnow);
    for (auto set : {&TTrueFalseAnswerStats::SetLowThirdRight, &TTrueFalseAnswerStats::SetMidThirdRight,
                     &TTrueFalseAnswerStats::SetTopThirdRight, &TTrueFalseAnswerStats::SetLowThirdWrong,
                     &TTrueFalseAnswerStats::SetMidThirdWrong, &TTrueFalseAnswerStats::SetTopThirdWrong,
                     &TTrueFalseAnswerStats::SetLowThirdVoid, &TTrueFalseAnswerStats::SetMidThirdVoid,
                     &TTrueFalseAnswerStats::SetTopThirdVoid})
        (s.*set)(-1);
    // Without a correct answer on either side nobody answered right or wrong, so those means are not known.
    const bool rightWrongKnown = s.Answer() != -1 && r.CorrectAnswer != -1;
    s.SetTestMeanRight(rightWrongKnown ? WeightedMean(s.TestMeanRight(), a.Right, V(r.MeanScoreRight), f.Right) : NAN);
    s.SetTestMeanWrong(rightWrongKnown ? WeightedMean(s.TestMeanWrong(), a.Wrong, V(r.MeanScoreWrong), f.Wrong) : NAN);
    // The void mean needs no correct answer: without one, Counts puts the true and false answers
    // among the void.
    s.SetTestMeanVoid(WeightedMean(s.TestMeanVoid(), a.Void, V(r.MeanScoreVoid), f.Void));
    s.SetTestPCMeanDK(WeightedMean(s.TestPCMeanDK(), s.CandsDontKnow(), V(r.MeanPCScoreDK), r.CandsDontKnow));
    s.SetTestPCMeanFalse(WeightedMean(s.TestPCMeanFalse(), s.CandsFalse(), V(r.MeanPCScoreFalse), r.CandsFalse));
    s.SetTestPCMeanTrue(WeightedMean(s.TestPCMeanTrue(), s.CandsTrue(), V(r.MeanPCScoreTrue), r.CandsTrue));
    // The answer counts go up only now, as the percentage means above were weighted with the old
    // ones.
    s.SetCandsMulti(s.CandsMulti() + r.CandsMulti);
    s.SetCandsBlank(s.CandsBlank() + r.CandsBlank);
    s.SetCandsDontKnow(s.CandsDontKnow() + r.CandsDontKnow);
    s.SetCandsFalse(s.CandsFalse() + r.CandsFalse);
    s.SetCandsTrue(s.CandsTrue() + r.CandsTrue);
    // Facility, discrimination and correlation are not rebuilt from the merged counts, so they
    // become unknown, as do the pentiles.
    for (auto set : {&TTrueFalseAnswerStats::SetFacility, &TTrueFalseAnswerStats::SetItemDisc,
                     &TTrueFalseAnswerStats::SetItemDiscDK, &TTrueFalseAnswerStats::SetItemDiscFalse,
                     &TTrueFalseAnswerStats::SetItemDiscTrue, &TTrueFalseAnswerStats::SetPointBiser})
        (s.*set)(NAN);
    for (int i = 1; i <= 5; ++i)
        s.SetPentile(i, NAN);
}

// Stands for an item without figures, so that an item's position in the list stays equal to its
// number. The candidate count of 0 is what tells AddMTF that it may still be filled whole.
std::unique_ptr<TMTFItemStats> MTFPlaceholder(const TQnStats &parent, const TStatsBlockContext &c, int itemNo)
{
    auto item = std::make_unique<TMTFItemStats>(c.Table);
    ItemHeader(*item, parent, c, itemNo);
    item->SetCandCount(0);
    item->SetTestQnNo(0);
    item->SetAnswer(-1);
    item->SetFacility(NAN);
    item->SetItemDisc(NAN);
    item->SetPointBiser(NAN);
    return item;
}

void FillMTFItem(TMTFItemStats &item, const TTLHVExportTFDItem &r)
{
    item.SetItemNo(r.ItemNo);
    item.SetCandCount(r.NoOfCands);
    item.SetTestQnNo(r.ExamQnNo);
    FillAnswerStats(item, r);
}

// --- stations and written answers ---

template <class S> void FillWrittenQuestion(S &s, const TStatsQuestionBlock &b)
{
    s.SetTestQnNo(b.OSCE.ExamQnNo);
    s.SetMean(V(b.Question.QMean));
    s.SetStdDev(V(b.Question.QStdDev));
    s.SetNoPassed(b.OSCE.NoPassed);
    s.SetFacility(V(b.OSCE.QnFacility));
    s.SetCorrCoeff(V(b.OSCE.QnCorrCoeff));
}

// Merges the question's own figures from a later delivery. 40 candidates with facility 0.75 and 10
// with 0.25 give (30 + 2.5) / 50 = 0.65.
template <class S> void CombineWrittenQuestion(S &s, const TStatsQuestionBlock &b)
{
    const int cands = b.OSCE.NoOfCands;
    // With no candidates there is nothing to add, and going on would only wipe the deviation and
    // correlation.
    if (cands <= 0)
        return;
    s.SetMean(WeightedMean(s.Mean(), s.NoOfCands(), V(b.Question.QMean), cands));
    s.SetStdDev(NAN);
    s.SetNoPassed(s.NoPassed() + b.OSCE.NoPassed);
    s.SetFacility(WeightedMean(s.Facility(), s.NoOfCands(), V(b.OSCE.QnFacility), cands));
    s.SetCorrCoeff(NAN);
    // Raised last, since the mean and the facility above are weighted with the old count.
    s.SetNoOfCands(s.NoOfCands() + cands);
}

template <class I> void FillWrittenItem(I &item, const TTLHVExportOSCEItem &r)
{
    item.SetCandCount(r.NoOfCands);
    item.SetNoPassed(r.NoPassed);
    item.SetMean(V(r.ItemMean));
    item.SetStdDev(V(r.ItemStdDev));
    item.SetFacility(V(r.ItemFacility));
    item.SetCorrCoeff(V(r.ItemCorrCoeff));
}

// Item, or response, figures of a second delivery; the count is CandCount.
template <class I> void CombineWrittenFigures(I &item, int cands, int passed, float mean, float facility)
{
    item.SetMean(WeightedMean(item.Mean(), item.CandCount(), V(mean), cands));
    item.SetFacility(WeightedMean(item.Facility(), item.CandCount(), V(facility), cands));
    item.SetNoPassed(item.NoPassed() + passed);
    item.SetStdDev(NAN);
    item.SetCorrCoeff(NAN);
    // Raised last for the same reason as in CombineWrittenQuestion: both means above need the old
    // count as their weight.
    item.SetCandCount(item.CandCount() + cands);
}

// Handles the question's own figures alone. It has to come before the parts or station items are
// added, because they take their key from the header set here.
template <class S> void AddWrittenQuestion(const TStatsQuestionBlock &b, const TStatsBlockContext &c, S &s, bool fresh)
{
    if (fresh) {
        Header(s, c, b.OSCE.NoOfCands);
        FillWrittenQuestion(s, b);
    } else
        CombineWrittenQuestion(s, b);
}

// Every item of the block's sheets in order, with its position k: a later delivery of the question combines with
// the item at the same position.
template <class F> void ForEachSheetItem(const TStatsQuestionBlock &b, F &&each)
{
    // The position runs on across the sheets and does not restart: with sheets of 3 and 2 items,
    // the first item of the second sheet has position 3.
    int k = 0;
    for (size_t sheetNo = 0; sheetNo < b.Sheets.size(); ++sheetNo)
        for (const TOSCEItemGroup &g : b.Sheets[sheetNo].Items)
            each(int(sheetNo), g, k++);
}

void AddEssayParts(const TStatsQuestionBlock &b, const TStatsBlockContext &c, TEssayQnStats &s, bool fresh)
{
    ForEachSheetItem(b, [&](int, const TOSCEItemGroup &g, int k) {
        const TTLHVExportOSCEItem &r = g.Item;
        // A later delivery merges by position while stored parts last. Beyond them each new part
        // is appended at position k, so the next one is past the end again and is appended too.
        if (!fresh && k < int(s.Items().size())) {
            if (TEssayItemStats *item = s.Part(k))
                CombineWrittenFigures(*item, r.NoOfCands, r.NoPassed, r.ItemMean, r.ItemFacility);
            return;
        }
        auto item = std::make_unique<TEssayItemStats>(c.Table);
        ItemHeader(*item, s, c, r.ItemNo);
        FillWrittenItem(*item, r);
        s.Items().push_back(std::move(item));
    });
}

// Works like AddEssayParts, with a second level: the responses within an item are merged by
// position as well.
void AddStationItems(const TStatsQuestionBlock &b, const TStatsBlockContext &c, TOSCEQnStats &s, bool fresh)
{
    ForEachSheetItem(b, [&](int sheetNo, const TOSCEItemGroup &g, int k) {
        const TTLHVExportOSCEItem &r = g.Item;
        if (!fresh && k < int(s.Items().size())) {
            if (TOSCEItemStats *item = s.OSCEItem(k)) {
                CombineWrittenFigures(*item, r.NoOfCands, r.NoPassed, r.ItemMean, r.ItemFacility);
                // Bounded by both lists, as the file and the stored item may hold different
                // numbers of responses.
                for (size_t j = 0; j < g.Resps.size() && j < item->Resps().size(); ++j) {
                    const TTLHVExportOSCEResponse &rr = g.Resps[j];
                    CombineWrittenFigures(*item->Resps()[j], rr.NoOfCands, rr.NoPassed, rr.RespMean, rr.RespFacility);
                }
            }
            return;
        }
        auto item = std::make_unique<TOSCEItemStats>(c.BankName, c.Table);
        ItemHeader(*item, s, c, r.ItemNo);
        FillWrittenItem(*item, r);
        // The sheet number, counted from 0, is set only where the context asks for it, on the item
        // and on its responses alike.
        if (c.SheetNumbers)
            item->SetSheetNo(sheetNo);
        for (const TTLHVExportOSCEResponse &rr : g.Resps) {
            auto resp = std::make_unique<TOSCERespStats>(c.Table);
            resp->SetBankName(c.BankName);
            resp->SetNumber(s.Number());
            resp->SetVersion(s.Version());
            // Item and response number both come from the response's own record in the file, which
            // is why ItemHeader is not used here.
            resp->SetItemNo(rr.ItemNo);
            resp->SetRespNo(rr.RespNo);
            resp->SetTestNo(c.TestNo);
            resp->SetSubject(c.Subject);
            resp->SetFilter(c.Filter);
            if (c.SheetNumbers)
                resp->SetSheetNo(sheetNo);
            resp->SetCandCount(rr.NoOfCands);
            resp->SetNoPassed(rr.NoPassed);
            resp->SetMean(V(rr.RespMean));
            resp->SetStdDev(V(rr.RespStdDev));
            resp->SetFacility(V(rr.RespFacility));
            resp->SetCorrCoeff(V(rr.RespCorrCoeff));
            item->Resps().push_back(std::move(resp));
        }
        s.Items().push_back(std::move(item));
    });
}

// A single true/false question has no item rows: the answer figures lie on the question record
// itself and are taken from the block's first item. A block without items brings just the
// question's count, mean and deviation.
void AddSTF(const TStatsQuestionBlock &b, const TStatsBlockContext &c, TSTFQnStats &s, bool fresh)
{
    const TTLHVExportQuestion &q = b.Question;
    if (fresh) {
        Header(s, c, q.NoOfCands);
        s.SetTestQnNo(b.TFD.ExamQnNo);
        s.SetMean(V(q.QMean));
        s.SetStdDev(V(q.QStdDev));
    } else if (q.NoOfCands > 0) {
        s.SetMean(WeightedMean(s.Mean(), s.NoOfCands(), V(q.QMean), q.NoOfCands));
        s.SetStdDev(NAN);
        s.SetNoOfCands(s.NoOfCands() + q.NoOfCands);
    }
    if (b.TFDItems.empty())
        return;
    const TTLHVExportTFDItem &r = b.TFDItems.front();
    if (fresh) {
        FillAnswerStats(s, r);
        // A count missing from the question's header is taken from its item.
        if (s.NoOfCands() == 0)
            s.SetNoOfCands(r.NoOfCands);
    } else
        CombineAnswerStats(s, r);
}

} // namespace

// Averages two means by the number of candidates behind each: 20 at 0.5 and 10 at 0.8 give 18 / 30
// = 0.6. An unknown mean (NAN) on either side makes the result unknown.
float WeightedMean(float stored, int storedCount, float file, int fileCount)
{
    const double total = double(storedCount) + double(fileCount);
    // With nobody on either side the stored value stays, which also avoids dividing by zero.
    if (total == 0)
        return stored;
    if (std::isnan(stored) || std::isnan(file))
        return NAN;
    return float((double(storedCount) * stored + double(fileCount) * file) / total);
}

// True when the file's style fits the bank question's and that style has a statistics record to
// make. AddBlock relies on the second part when it calls NewStats.
bool HasStatsMapping(TQuestionStyle style, int fileStyle)
{
    return StyleFitsExchangeStyle(fileStyle, style) && QuestionStyleTraits(style).NewStats;
}

// Returns a record only when it made one, and the caller then owns it and passes it as found for
// the question's further blocks. Null means either that the block was merged into found or that
// the styles do not fit and nothing was done.
std::unique_ptr<TQnStats> TStatsCombiner::AddBlock(const TStatsQuestionBlock &b, const TStatsBlockContext &c,
                                                   TQnStats *found)
{
    if (!HasStatsMapping(c.Style, b.Question.QnStyle))
        return nullptr;
    std::unique_ptr<TQnStats> made;
    TQnStats *s = found;
    if (!s) {
        made = QuestionStyleTraits(c.Style).NewStats(c.BankName, c.Table);
        s = made.get();
    }
    // Settled once here for all styles: a record just made is filled, one handed in is merged
    // with.
    const bool fresh = made != nullptr;
    VisitStyle(*s, TStyleCases{
                       [&](TSCAQnStats &sca) { AddSCA(b, c, sca, fresh); },
                       [&](TMTFQnStats &mtf) { AddMTF(b, c, mtf, fresh); },
                       [&](TSTFQnStats &stf) { AddSTF(b, c, stf, fresh); },
                       [&](TEMQnStats &em) { AddEM(b, c, em, fresh); },
                       [&](TEssayQnStats &essay) {
                           AddWrittenQuestion(b, c, essay, fresh);
                           AddEssayParts(b, c, essay, fresh);
                       },
                       [&](TSWAQnStats &swa) { AddWrittenQuestion(b, c, swa, fresh); },
                       [&](TOSCEQnStats &station) {
                           AddWrittenQuestion(b, c, station, fresh);
                           AddStationItems(b, c, station, fresh);
                       },
                   });
    return made;
}

// Items are found by their number, counted from 0, so the list is kept without gaps. The
// question's own figures are treated apart from the items, which are filled or merged one by one.
void TStatsCombiner::AddMTF(const TStatsQuestionBlock &b, const TStatsBlockContext &c, TMTFQnStats &stats, bool fresh)
{
    const TTLHVExportQuestion &q = b.Question;
    TMTFQnStats *s = &stats;
    // Set whole, the question has figures of its own; set item by item, only its items have.
    const bool ownStyle = !ItemsCountAsQuestions(c.Style, c.ExamStyle);
    if (fresh) {
        Header(*s, c, q.NoOfCands);
        s->SetTestQnNo(ownStyle ? b.TFD.ExamQnNo : 0);
        s->SetMean(ownStyle ? V(q.QMean) : NAN);
        s->SetStdDev(ownStyle ? V(q.QStdDev) : NAN);
        s->SetQnCorr(ownStyle ? V(b.TFD.QnCorr) : NAN);
        fLastItem = -1;
    } else if (c.NewQuestion) {
        // Reached only at the first block of a further delivery. Later blocks of the same question
        // skip this, so their candidates are not counted twice.
        if (q.NoOfCands > 0) {
            if (ownStyle) {
                s->SetMean(WeightedMean(s->Mean(), s->NoOfCands(), V(q.QMean), q.NoOfCands));
                s->SetStdDev(NAN);
                s->SetQnCorr(NAN);
            }
            s->SetNoOfCands(s->NoOfCands() + q.NoOfCands);
        }
        fLastItem = -1;
    }
    auto &items = s->Items();
    for (const TTLHVExportTFDItem &r : b.TFDItems) {
        const int itemNo = std::max(0, r.ItemNo);
        // Fills the gap before the item: with items 0 and 1 stored and item 4 in the file,
        // placeholders 2 and 3 are added, and item 4 then lands at index 4.
        while (int(items.size()) < itemNo)
            items.push_back(MTFPlaceholder(*s, c, int(items.size())));
        TMTFItemStats *stored = s->MTFItem(itemNo);
        if (!stored) {
            auto item = MTFPlaceholder(*s, c, itemNo);
            stored = item.get();
            items.push_back(std::move(item));
        }
        // No candidates means a placeholder or an item without data, so the file's figures are
        // taken whole. Merging with the placeholder's NAN facility and means would lose them.
        if (stored->CandCount() == 0)
            FillMTFItem(*stored, r);
        else {
            CombineAnswerStats(*stored, r);
            stored->SetCandCount(stored->CandCount() + r.NoOfCands);
        }
        fLastItem = std::max(fLastItem, itemNo);
        // Without a count of its own the question takes that of its first item that has
        // candidates.
        if (s->NoOfCands() == 0)
            s->SetNoOfCands(stored->CandCount());
    }
    // Gives a new record a row for the bank question's remaining items: if it has 5 and the file
    // brought items 0 and 2, placeholders 3 and 4 follow.
    if (fresh)
        while (int(items.size()) < c.Items)
            items.push_back(MTFPlaceholder(*s, c, int(items.size())));
}

// Each block brings one stem with its options, from an EMI or a single-answer record. The sum for
// the question's mean lives in the combiner from the first block to the last, so blocks of two
// questions must not be interleaved.
void TStatsCombiner::AddEM(const TStatsQuestionBlock &b, const TStatsBlockContext &c, TEMQnStats &stats, bool fresh)
{
    const TTLHVExportQuestion &q = b.Question;
    TEMQnStats *s = &stats;
    const bool fromEMI = q.QnStyle == xsEMI;
    if (c.NewQuestion || fresh) {
        if (fresh) {
            Header(*s, c, q.NoOfCands);
            s->SetTestQnNo(fromEMI ? b.EMI.ExamQnNo : b.SCA.ExamQnNo);
        } else
            s->SetNoOfCands(s->NoOfCands() + q.NoOfCands);
        s->SetMean(NAN);
        s->SetStdDev(NAN);
        fMeanSum = 0;
        fMeanCount = 0;
        fMeanMissing = false;
        fBlockCands = 0;
        fLastItem = -1;
    }
    // One block without a mean makes the whole question's mean unknown, rather than averaging over
    // the others.
    if (StatMissing(q.QMean))
        fMeanMissing = true;
    else
        fMeanSum += q.QMean;
    ++fMeanCount;
    auto &stems = s->Items();
    // Keeps a stem's index in step with its number. isPlaceholder tests for the values set here,
    // so the two must change together.
    auto placeholder = [&](int itemNo) {
        auto stem = std::make_unique<TEMItemStats>(c.Table);
        ItemHeader(*stem, *s, c, itemNo);
        stem->SetTestQnNo(0);
        stem->SetAnswer(-1);
        stem->SetFacility(NAN);
        stem->SetItemDisc(NAN);
        stem->SetPointBiser(NAN);
        return stem;
    };
    auto isPlaceholder = [](const TEMItemStats &stem) {
        // The answer alone would not do: a real EMI stem that allows one response is stored with
        // answer -1 as well.
        return stem.TestQnNo() == 0 && stem.CandCount() == 0 && stem.Answer() == -1;
    };
    // The examination question the block belongs to names its stem, from either kind of file: an examination that
    // sets stems 3 and 4 stores their figures there. Only a block with no such question (a file read without
    // its examination) takes the stems in turn, as an EMI file lists them.
    const int stemNo = c.BankItemNo > 0 ? c.BankItemNo - 1 : fromEMI ? int(stems.size()) : 0;
    // Runs up to and including stemNo, so for index 2 in an empty list it adds three placeholders,
    // and the last is filled below.
    while (int(stems.size()) <= stemNo)
        stems.push_back(placeholder(int(stems.size())));
    TEMItemStats *stem = s->Stem(stemNo);
    if (!stem)
        return;
    const bool fill = isPlaceholder(*stem);
    if (fill) {
        stem->SetCandCount(q.NoOfCands);
        stem->SetTestQnNo(fromEMI ? b.EMI.ExamQnNo : b.SCA.ExamQnNo);
        // The sign tells the two kinds apart: an EMI stem keeps its maximum number of responses as
        // a negative, 2 becoming -2, and a single-answer stem its correct option.
        stem->SetAnswer(fromEMI ? -b.EMI.MaxResponses : b.SCA.CorrectAnswer);
        stem->SetFacility(V(fromEMI ? b.EMI.Facility : b.SCA.Facility));
        stem->SetItemDisc(V(fromEMI ? b.EMI.Discrimination : b.SCA.Discrimination));
        stem->SetPointBiser(V(fromEMI ? b.EMI.Correlation : b.SCA.PointBiserial));
        for (int i = 1; i <= 5; ++i)
            stem->SetPentile(i, V((fromEMI ? b.EMI.Pentiles : b.SCA.Pentiles)[size_t(i - 1)]));
    } else {
        // Weighted with the stem's old count, which the next statement raises.
        stem->SetFacility(WeightedMean(stem->Facility(), stem->CandCount(),
                                       V(fromEMI ? b.EMI.Facility : b.SCA.Facility), q.NoOfCands));
        stem->SetCandCount(stem->CandCount() + q.NoOfCands);
        stem->SetItemDisc(NAN);
        stem->SetPointBiser(NAN);
        for (int i = 1; i <= 5; ++i)
            stem->SetPentile(i, NAN);
    }
    fLastItem = std::max(fLastItem, stemNo);
    int blockResponders = 0;
    // Finds the option by its number, adds it if the stem lacks it, then fills or merges it. It
    // also sums the block's responses and returns the option, so that the EMI branch can add its
    // scores.
    auto option = [&](int optionNo, int cands, int low, int mid, int top, float mean, float pcMean, float disc) {
        blockResponders += cands;
        TEMOptionStats *o = nullptr;
        for (auto &existing : stem->Options())
            if (existing->OptionNo() == optionNo)
                o = existing.get();
        if (!o) {
            auto added = std::make_unique<TEMOptionStats>(c.Table);
            o = added.get();
            ItemHeader(*o, *s, c, stem->ItemNo());
            o->SetOptionNo(optionNo);
            o->SetTestMean(NAN);
            stem->Options().push_back(std::move(added));
        }
        // True for an option just added, whose mean was set to NAN, and for one without responses
        // or a known mean. These are filled outright, since weighting with NAN would leave the
        // mean unknown.
        if (std::isnan(o->TestMean()) && o->ThisResp() == 0) {
            o->SetCandCount(q.NoOfCands);
            o->SetThisResp(cands);
            o->SetLowThird(low);
            o->SetMidThird(mid);
            o->SetTopThird(top);
            o->SetTestMean(V(mean));
            o->SetTestPCMean(V(pcMean));
            o->SetItemDisc(V(disc));
        } else {
            // The option came before in this file: counts add up, means are weighted, the rest is unknown.
            o->SetTestMean(WeightedMean(o->TestMean(), o->ThisResp(), V(mean), cands));
            o->SetTestPCMean(WeightedMean(o->TestPCMean(), o->ThisResp(), V(pcMean), cands));
            o->SetThisResp(o->ThisResp() + cands);
            o->SetCandCount(o->CandCount() + q.NoOfCands);
            o->SetLowThird(-1);
            o->SetMidThird(-1);
            o->SetTopThird(-1);
            o->SetItemDisc(NAN);
        }
        return o;
    };
    if (fromEMI)
        for (const TTLHVExportEMIItem &r : b.EMIItems) {
            TEMOptionStats *o = option(r.ItemNo, r.NoOfCands, r.LowThird, r.MidThird, r.TopThird, r.MeanScore,
                                       r.MeanPCScore, r.ItemDiscrimination);
            // Only EMI records carry these three; the values of the latest block replace earlier
            // ones.
            o->SetCorrect(r.CorrectResp);
            o->SetMarkedScore(r.ScoreIfMarked);
            o->SetNotMarkedScore(r.ScoreIfNotMarked);
        }
    else
        for (const TTLHVExportSCAItem &r : b.SCAItems)
            option(r.ItemNo, r.NoOfCands, r.LowThird, r.MidThird, r.TopThird, r.MeanScore, r.MeanPCScore,
                   r.ItemDiscrimination);
    // Not done for EMI files: without an item number their next block takes the stem at the end of
    // the list, and padding would push it behind the placeholders.
    if (fresh && !fromEMI)
        while (int(stems.size()) < c.Items)
            stems.push_back(placeholder(int(stems.size())));
    fBlockCands = blockResponders;
    if (c.LastBlock && fMeanCount >= 1) {
        // Without a candidate count, the responses to the last block's options stand in for it.
        if (s->NoOfCands() == 0)
            s->SetNoOfCands(fBlockCands);
        // The plain average over the blocks, each counting the same whatever its candidates: 0.5,
        // 0.6 and 0.7 give 0.6. It is set only at the last block, when the sum is complete.
        s->SetMean(fMeanMissing ? NAN : float(fMeanSum / fMeanCount));
    }
}
