/*
 * Turns the statistics entries of a question into columns of an export row, at three depths: the
 * question itself, one item, and one response of an item. Each value is added together with a
 * short and a long heading and a flag saying whether headings are wanted now, while the report
 * options decide which columns appear and the style classes decide which exist. The question
 * columns take one entry from the caller, whereas the item and response functions walk the
 * export's dated entries through ForEachEntry. That walk shares state on the export object: the
 * current row, the HeadingsWanted flag and one lead-in width per kind of row. The column functions
 * read HeadingsWanted but do not set it, so it has to be right before they run.
 */
#include "document/QuestionStatsColumns.h"

#include "data/Defaults.h"
#include "document/QuestionExport.h"
#include "model/EMQuestion.h"
#include "model/EssayQuestion.h"
#include "model/OSCEStats.h"
#include "model/Question.h"
#include "model/QuestionStyleFactory.h"
#include "model/SCAQuestion.h"
#include "model/STFQuestion.h"
#include "model/SWAQuestion.h"
#include "model/StyleVisitor.h"

#include <utility>

namespace
{

using E = TQuestionExport;

// The two forms differ only in the blank before the number: 3 gives "Pentile3" as the short
// heading and "Pentile 3" as the long one.
QString Pentile(int n, bool shortForm)
{
    return (shortForm ? QStringLiteral("Pentile") : QStringLiteral("Pentile ")) + QString::number(n);
}

// The pentiles are read at indexes 1 to 5, so the number in the heading is also the index; index 0
// is not used.
void AddPentiles(E &e, bool headings, const TPentiles &pentiles)
{
    for (int n = 1; n <= 5; ++n)
        e.AddColumn(headings, Pentile(n, true), Pentile(n, false), E::Real(pentiles[n]));
}

// "Exam Subject" and "Exam Filter" columns, where the settings show them.
void AddSubjectAndFilter(E &e, bool headings, const QString &subject, const QString &filter)
{
    const TDefaults &d = *Defaults;
    // Both the report option and the program setting must be on. The setting also supplies the
    // label, so the heading follows whatever name the user's settings give the field.
    if (e.Options.StatsSubject && d.ShowStatsSubject)
        e.AddColumn(headings, e.Initial(d.ExamLabel) + QLatin1Char(' ') + E::Cut(d.StatsSubjectLabel, 6),
                    d.StatsSubjectLabel, subject);
    if (e.Options.StatsFilter && d.ShowStatsFilter)
        e.AddColumn(headings, e.Initial(d.ExamLabel) + QLatin1Char(' ') + E::Cut(d.StatsFilterLabel, 6),
                    d.StatsFilterLabel, filter);
}

// Facility, discrimination and point biserial, in that order, where the options ask for them.
void AddFacilityColumns(E &e, bool h, float facility, float discrimination, float pointBiserial)
{
    // The three switches are independent, so a row may hold anything from none to three of these
    // columns. The styles that call this rely on it for the same order and headings.
    const TReportOptions &o = e.Options;
    if (o.StatsFacility)
        e.AddColumn(h, QStringLiteral("Facility"), QStringLiteral("Facility"), E::Real(facility));
    if (o.StatsDiscrim)
        e.AddColumn(h, QStringLiteral("Discrim"), QStringLiteral("Discrimination"), E::Real(discrimination));
    if (o.StatsPointBiser)
        e.AddColumn(h, QStringLiteral("PointBi"), QStringLiteral("Point Biserial"), E::Correlation(pointBiserial));
}

// The answer of a statistics entry under the examination's correct-answer heading.
void AddStatsCorrect(E &e, bool h, const QString &value)
{
    const TDefaults &d = *Defaults;
    if (e.Options.StatsCorrect)
        e.AddColumn(h, e.Initial(d.ExamLabel) + QLatin1Char(' ') + E::Cut(d.CorrectLabel, 6), d.CorrectLabel, value);
}

// A sum of counts, "n/a" when it is negative.
int Sum3(int a, int b, int c)
{
    // A negative count means the figure is not known, and it must not be added in. Thirds of 12,
    // -1 and 5 give -1, not 16, so the unknown state reaches the formatting instead of a plausible
    // but false total.
    return a < 0 || b < 0 || c < 0 ? -1 : a + b + c;
}

// Serves two depths: the question columns of TSTFQnStats and the item columns of TMTFItemStats,
// both through their common base. A column added or moved here therefore changes both kinds of
// row. The caller passes the number of candidates because the statistics object is not asked for
// it.
void AddTrueFalseBlock(E &e, bool h, const TTrueFalseAnswerStats &s, int candidates)
{
    const TReportOptions &o = e.Options;
    const TDefaults &d = *Defaults;
    AddFacilityColumns(e, h, s.Facility(), s.ItemDisc(), s.PointBiser());
    // The option is tested here as well as inside AddStatsCorrect, which spares working out the
    // answer text when the column is off.
    if (o.StatsCorrect)
        AddStatsCorrect(e, h, StatsTrueFalseAnswer(s.Answer()));
    // The initial is needed only by the total, percent and mean columns below, so the condition
    // names exactly those three options. A new column that uses it must be added to the condition,
    // or its heading starts with an empty string.
    const QString item = o.StatsRespFreq || o.StatsPercent || o.StatsMeanResp ? e.Initial(d.ItemLabel) : QString();
    struct TGroup {
        const char *Word;
        const char *Letter;
        int Top, Mid, Low;
        float Mean;
    };
    // The order of this table is the order of the columns: all the figures for right answers, then
    // wrong, then void.
    const TGroup groups[] = {
        {"Right", "R", s.TopThirdRight(), s.MidThirdRight(), s.LowThirdRight(), s.TestMeanRight()},
        {"Wrong", "W", s.TopThirdWrong(), s.MidThirdWrong(), s.LowThirdWrong(), s.TestMeanWrong()},
        {"Void", "V", s.TopThirdVoid(), s.MidThirdVoid(), s.LowThirdVoid(), s.TestMeanVoid()},
    };
    for (const TGroup &g : groups) {
        const QString word = QLatin1String(g.Word);
        const QString letter = QLatin1String(g.Letter);
        if (o.StatsThirds) {
            e.AddColumn(h, word + QStringLiteral("Top"), word + QStringLiteral(" - Top Third"), E::Count(g.Top));
            e.AddColumn(h, word + QStringLiteral("Mid"), word + QStringLiteral(" - Mid Third"), E::Count(g.Mid));
            e.AddColumn(h, word + QStringLiteral("Low"), word + QStringLiteral(" - Low Third"), E::Count(g.Low));
        }
        // Worked out whether or not the thirds are shown, since the total and the percentage both
        // rest on it. Thirds of 20, 15 and 5 make a total of 40, which is then set against the
        // number of candidates; if one third is unknown, the total is -1 and both columns receive
        // that.
        const int total = Sum3(g.Top, g.Mid, g.Low);
        if (o.StatsRespFreq)
            e.AddColumn(h, item + QStringLiteral(" ") + letter + QStringLiteral("Total"),
                        word + QStringLiteral(" - Total"), E::Count(total));
        if (o.StatsPercent)
            e.AddColumn(h, item + QStringLiteral(" ") + letter + QStringLiteral("%"),
                        word + QStringLiteral(" - Percent"), E::Percent(total, candidates));
        if (o.StatsMeanResp)
            e.AddColumn(h, item + QStringLiteral(" ") + letter + QStringLiteral("Mean"),
                        word + QStringLiteral(" - Mean Score"), E::Real(g.Mean));
    }
    if (o.StatsItemDisc) {
        struct TAnswer {
            const char *Short;
            const char *Long;
            int Cands;
            float Disc, PCMean;
        };
        // These groups go by the answer given, not by whether it was right, so they complement the
        // table above. Each gives a P, R and M column: the share of candidates, the discrimination
        // and the mean.
        const TAnswer answers[] = {
            {"DK", "Don't Know", s.CandsDontKnow(), s.ItemDiscDK(), s.TestPCMeanDK()},
            {"False", "False", s.CandsFalse(), s.ItemDiscFalse(), s.TestPCMeanFalse()},
            {"True", "True", s.CandsTrue(), s.ItemDiscTrue(), s.TestPCMeanTrue()},
        };
        for (const TAnswer &a : answers) {
            const QString sh = QLatin1String(a.Short), lo = QLatin1String(a.Long);
            e.AddColumn(h, QStringLiteral("P-") + sh, QStringLiteral("P - ") + lo, E::Fraction(a.Cands, candidates));
            e.AddColumn(h, QStringLiteral("R-") + sh, QStringLiteral("R - ") + lo, E::Real(a.Disc, 3));
            e.AddColumn(h, QStringLiteral("M-") + sh, QStringLiteral("M - ") + lo, E::Real(a.PCMean, 1));
        }
        // Void joins the answers with several marks and those left blank: 3 and 4 make 7. If
        // either count is negative the sum is -1, by the same rule as Sum3. Only a P column
        // follows, without R and M.
        const int voided = s.CandsMulti() < 0 || s.CandsBlank() < 0 ? -1 : s.CandsMulti() + s.CandsBlank();
        e.AddColumn(h, QStringLiteral("P-Void"), QStringLiteral("P - Void"), E::Fraction(voided, candidates));
    }
    if (o.StatsPentiles)
        AddPentiles(e, h, s.Pentiles());
}

// An option's label in the export's extended-matching text; empty for a text of another style.
QString OptionString(const E &e, int number)
{
    QString label;
    // The text may be missing as well as of another style; in both cases the label stays empty and
    // the caller still adds its column, which keeps the later cells in their places.
    if (e.StatsText)
        VisitSomeStyles(*e.StatsText, [&](const TEMQuestion &em) { label = em.GetOptionString(number); });
    return label;
}

// An entry's answer among the options of the export's extended-matching text.
QString OptionAnswer(const E &e, int answer)
{
    QString label;
    // The same rule as in OptionString holds for a missing text or one of another style, but the
    // number is handed over as the entry stores it, without a shift.
    if (e.StatsText)
        VisitSomeStyles(*e.StatsText, [&](const TEMQuestion &em) { label = em.GetStatsAnswerOptionString(answer); });
    return label;
}

// NoPassed, Facility and CorrCoeff of the written styles and stations, which share no base class.
struct TWrittenStats {
    // Tells a written entry from the others. The figures below must not be used for that, because
    // 0 passed is a proper result.
    bool Found = false;
    int NoPassed = 0;
    float Facility = NAN, CorrCoeff = NAN;
};

TWrittenStats WrittenStats(const TQnStats &entry)
{
    TWrittenStats w;
    // Generic because the three classes offer the same three methods without a common base; each
    // visitor below calls it with its own class.
    const auto written = [&](const auto &s) { w = {true, s.NoPassed(), s.Facility(), s.CorrCoeff()}; };
    VisitEveryStyle(
        entry, [&](const TEssayQnStats &s) { written(s); }, [&](const TSWAQnStats &s) { written(s); },
        [&](const TOSCEQnStats &s) { written(s); }, TNothingFor<TSCAQnStats, TMTFQnStats, TSTFQnStats, TEMQnStats>{});
    return w;
}

// Among an entry's item statistics: the last one of the item, else the first; none without any.
const TItemStats *ItemStatsOf(const TQnStats &entry, int item)
{
    // The search runs from the back, so among duplicates the later record wins. With item numbers
    // 0, 1, 1, asking for 1 gives the third record, and asking for 4 gives the first. The pointer
    // belongs to the entry and is valid only as long as the entry keeps its items.
    const auto &items = entry.Items();
    if (items.empty())
        return nullptr;
    for (auto it = items.rbegin(); it != items.rend(); ++it)
        if ((*it)->ItemNo() == item)
            return it->get();
    return items.front().get();
}

// Runs the columns of every dated entry (or the one latest) with the lead-in rows between entries.
template <typename Columns> void ForEachEntry(E &e, int &leadIn, bool newRow, bool onlyNonEmptyRows, Columns columns)
{
    // The new row must be started before the lead-in is measured again: it uses the width from the
    // previous call, and the line after it then takes the row as it stands. With OneLine no row is
    // started and everything continues to the right.
    if (newRow && !e.Options.OneLine)
        e.NewRow(leadIn);
    // What the row holds now is the part that the rows of further entries leave blank. With 4
    // cells present and three entries on separate rows, the second and third entries start after 4
    // empty cells. The value goes back to the caller through the reference, for the next call.
    leadIn = e.Row.Count();
    // Without entries no columns are added, but a row asked for has been started by now and the
    // lead-in has been updated.
    if (e.DatedStats.empty())
        return;
    if (e.Options.AllStats) {
        e.HeadingsWanted = true;
        // Runs from the last entry to the front one, so the entry that the other branch prints
        // alone comes at the end here.
        for (int k = int(e.DatedStats.size()) - 1; k >= 0; --k) {
            columns(*e.DatedStats[std::size_t(k)]);
            // On separate rows the headings come with the first entry only, as later rows stand
            // under the same columns. On one line the columns of each entry lie side by side and
            // need headings of their own.
            e.HeadingsWanted = e.Options.OneLine;
            // No row is started after the last entry; its row stays open, so the caller can go on
            // adding to it or ask for a new row in the next call.
            if (k > 0 && !e.Options.OneLine) {
                bool hasValue = false;
                // The whole row is looked at, lead-in cells included. A row whose lead-in holds
                // text therefore counts as filled even if the entry added only empty cells.
                for (int c = 0; c < e.Row.Count() && !hasValue; ++c)
                    hasValue = !e.Row[c].isEmpty();
                if (onlyNonEmptyRows && !hasValue) {
                    // A row without values is used again for the next entry instead of being kept:
                    // it is emptied and given its blank lead-in back, so the next columns start at
                    // the same place.
                    e.Row.Clear();
                    for (int c = 0; c < leadIn; ++c)
                        e.Row.Add(QString());
                } else {
                    e.NewRow(leadIn);
                }
            }
        }
    } else if (e.Options.MostRecentStats >= 1) {
        // Set anew on each call, because an earlier walk over all entries may have left it off.
        // With MostRecentStats below 1, and not all entries wanted, nothing is added.
        e.HeadingsWanted = true;
        columns(*e.DatedStats.front());
    }
}

} // namespace

// Tells whether at least one option is on that the style also has a figure for. With only
// StatsPentiles on, a style whose traits lack isfPentiles gives false. ItemStatsColumns uses this
// to decide on the item label column, so a new item figure needs both a flag in the traits and a
// pair in this list.
bool ItemStatsSwitchesOn(const TReportOptions &o, TQuestionStyle style)
{
    const unsigned figures = QuestionStyleTraits(style).ItemStatsFigures;
    const std::pair<bool, unsigned> options[] = {
        {o.StatsFacility, isfFacility}, {o.StatsDiscrim, isfDiscrimination}, {o.StatsPointBiser, isfPointBiserial},
        {o.StatsCorrect, isfCorrect},   {o.StatsThirds, isfThirds},          {o.StatsRespFreq, isfResponseFrequency},
        {o.StatsPercent, isfPercent},   {o.StatsMeanResp, isfMeanResponse},  {o.StatsItemDisc, isfItemDiscrimination},
        {o.StatsPentiles, isfPentiles}, {o.StatsNoPassed, isfNumberPassed},  {o.StatsMean, isfMean},
        {o.StatsStdDev, isfStdDev}};
    for (const auto &[on, figure] : options)
        if (on && (figures & figure) != 0)
            return true;
    return false;
}

// Unlike ItemStatsSwitchesOn this asks for no style. StatsCorrect is not among the options, so
// that option alone gives false.
bool ResponseStatsSwitchesOn(const TReportOptions &o)
{
    return o.StatsDate || o.StatsName || o.StatsSubject || o.StatsFilter || o.StatsCands || o.StatsThirds ||
           o.StatsRespFreq || o.StatsPercent || o.StatsMeanResp || o.StatsItemDisc;
}

// Adds the columns of one entry to the current row: first those common to the styles, then those
// of the entry's own class. It neither starts rows nor changes HeadingsWanted; the caller sets
// that beforehand.
void AddQuestionStatsColumns(E &e, const TQnStats &entry)
{
    const TReportOptions &o = e.Options;
    const TDefaults &d = *Defaults;
    const bool h = e.HeadingsWanted;
    if (o.StatsDate)
        e.AddColumn(h, e.Initial(d.QuestionLabel) + QStringLiteral(" Used"), d.QuestionLabel + QStringLiteral(" Used"),
                    E::Date(entry.TestDate()));
    if (o.StatsName) {
        const QString exam = e.Initial(d.ExamLabel);
        // Numbers count from 1, so 0 or less stands for none and is shown as "n/a", while 12 is
        // shown as "12". The question number below follows the same rule.
        e.AddColumn(h, exam + QStringLiteral(" No."), d.ExamLabel + QStringLiteral(" Number"),
                    entry.TestNo() < 1 ? QStringLiteral("n/a") : QString::number(entry.TestNo()));
        e.AddColumn(h, exam + QStringLiteral(" Name"), d.ExamLabel + QStringLiteral(" Name"), entry.TestName());
        e.AddColumn(h, exam + e.Initial(d.QuestionLabel) + QStringLiteral(" No."),
                    d.ExamLabel + QLatin1Char(' ') + d.QuestionLabel + QStringLiteral(" Number"),
                    entry.TestQnNo() < 1 ? QStringLiteral("n/a") : QString::number(entry.TestQnNo()));
    }
    AddSubjectAndFilter(e, h, entry.Subject(), entry.Filter());
    if (o.StatsCands)
        e.AddColumn(h, e.Initial(d.ExamLabel) + QStringLiteral(" Cands"), QStringLiteral("No. of Candidates"),
                    QString::number(entry.NoOfCands()));
    if (o.StatsMean)
        e.AddColumn(h, e.Initial(d.ExamLabel) + QStringLiteral(" Mean"), QStringLiteral("Mean Score"),
                    E::Real(entry.Mean()));
    if (o.StatsStdDev)
        e.AddColumn(h, e.Initial(d.ExamLabel) + QStringLiteral(" StdDev"), QStringLiteral("Standard Deviation"),
                    E::Real(entry.StdDev()));
    // An entry is always of its question's style: its class says which columns it has.
    VisitEveryStyle(
        entry,
        [&](const TSCAQnStats &s) {
            // Without a text the answer is an empty string, yet the column is still added, so
            // headings and values stay in step. For this class the answer comes before the
            // facility columns; in the true/false block it comes after them.
            AddStatsCorrect(e, h, e.StatsText ? e.StatsText->GetStatsAnswerString(s.Answer()) : QString());
            AddFacilityColumns(e, h, s.Facility(), s.ItemDisc(), s.PointBiser());
            // This class gives its pentiles one by one through a method instead of as a TPentiles,
            // so AddPentiles cannot take them. Headings and range must be kept the same as there.
            if (o.StatsPentiles)
                for (int n = 1; n <= 5; ++n)
                    e.AddColumn(h, Pentile(n, true), Pentile(n, false), E::Real(s.Pentiles(n)));
        },
        [&](const TMTFQnStats &s) {
            // The correlation is the only figure of its own at this level; the right, wrong and
            // void figures of this style are added per item, in ItemStatsColumns.
            if (o.StatsDiscrim)
                e.AddColumn(h, e.Initial(d.ExamLabel) + QStringLiteral(" Corr"),
                            QStringLiteral("Correlation Coefficient"), E::Real(s.QnCorr()));
        },
        [&](const TSTFQnStats &s) { AddTrueFalseBlock(e, h, s, entry.NoOfCands()); },
        TNothingFor<TEMQnStats, TEssayQnStats, TSWAQnStats, TOSCEQnStats>{});
    // Handles the three classes that the visit above passes over as one case. For other styles
    // Found is false and nothing is added.
    if (const TWrittenStats w = WrittenStats(entry); w.Found) {
        if (o.StatsNoPassed)
            e.AddColumn(h, QStringLiteral("NoPassed"), QStringLiteral("Number Passed"), E::Count(w.NoPassed));
        if (o.StatsFacility)
            e.AddColumn(h, e.Initial(d.QuestionLabel) + QStringLiteral(" Facil"), QStringLiteral("Facility"),
                        E::Real(w.Facility));
        if (o.StatsDiscrim)
            e.AddColumn(h, e.Initial(d.QuestionLabel) + QStringLiteral(" Corr"),
                        QStringLiteral("Correlation Coefficient"), E::Real(w.CorrCoeff));
    }
}

namespace
{

void ItemStatsColumns(E &e, int item, const TQnStats &entry)
{
    const TReportOptions &o = e.Options;
    const TDefaults &d = *Defaults;
    // On top of the walk's own flag, headings come only while the export says it is at the first
    // item; otherwise they would be repeated for every item.
    const bool h = e.HeadingsWanted && e.FirstItem;
    if (o.StatsDate)
        e.AddColumn(h, e.Initial(d.QuestionLabel) + QStringLiteral(" Used"), d.QuestionLabel + QStringLiteral(" Used"),
                    E::Date(entry.TestDate()));
    if (o.StatsName) {
        e.AddColumn(h, e.Initial(d.ExamLabel) + QStringLiteral(" No."), d.ExamLabel + QStringLiteral(" Number"),
                    entry.TestNo() < 1 ? QStringLiteral("n/a") : QString::number(entry.TestNo()));
        e.AddColumn(h, e.Initial(d.ExamLabel) + QStringLiteral(" Name"), d.ExamLabel + QStringLiteral(" Name"),
                    entry.TestName());
    }
    AddSubjectAndFilter(e, h, entry.Subject(), entry.Filter());
    // The label is left out when the style has no figure for the chosen options, since it would
    // then name an item with nothing beside it.
    if (ItemStatsSwitchesOn(o, e.Style)) {
        QString label;
        // The two pseudo items must be recognised before the text is asked, as they stand for no
        // item of the question. Real items count from 0 here and from 1 in the text, so item 0
        // asks for string 1.
        if (item == MultiPseudoItem)
            label = QStringLiteral("Multi");
        else if (item == BlankPseudoItem)
            label = QStringLiteral("Blank");
        else if (e.StatsText)
            label = e.StatsText->GetItemString(item + 1);
        e.AddColumn(h, E::Cut(d.ItemLabel, 8), d.ItemLabel, label);
    }
    // An entry without item records ends its row after the label, with neither values nor headings
    // for the figures.
    const TItemStats *stats = ItemStatsOf(entry, item);
    if (!stats)
        return;
    const int candidates = entry.NoOfCands();
    // The record is of the entry's class, so of the question's style.
    VisitEveryStyle(
        *stats,
        [&](const TSCAItemStats &s) {
            if (o.StatsThirds) {
                e.AddColumn(h, QStringLiteral("Top"), QStringLiteral("Top Third"), E::Count(s.TopThird()));
                e.AddColumn(h, QStringLiteral("Mid"), QStringLiteral("Mid Third"), E::Count(s.MidThird()));
                e.AddColumn(h, QStringLiteral("Low"), QStringLiteral("Low Third"), E::Count(s.LowThird()));
            }
            if (o.StatsRespFreq)
                e.AddColumn(h, e.Initial(d.ItemLabel) + QStringLiteral(" Total"),
                            d.ItemLabel + QStringLiteral(" Total"), E::Count(s.ThisResp()));
            if (o.StatsPercent)
                e.AddColumn(h, e.Initial(d.ItemLabel) + QStringLiteral(" %"), d.ItemLabel + QStringLiteral(" Percent"),
                            E::Percent(s.ThisResp(), candidates));
            if (o.StatsMeanResp)
                e.AddColumn(h, e.Initial(d.ItemLabel) + QStringLiteral(" Mean"), QStringLiteral("Mean Score"),
                            E::Real(s.TestMean()));
            if (o.StatsItemDisc) {
                // The same response count feeds the total, the percentage and this fraction: 30
                // responses among 120 candidates appear as 30, as a percentage of 120 and as a
                // fraction of 120.
                e.AddColumn(h, QStringLiteral("P"), QStringLiteral("P"), E::Fraction(s.ThisResp(), candidates));
                e.AddColumn(h, QStringLiteral("R"), QStringLiteral("R"), E::Real(s.ItemDisc(), 3));
                e.AddColumn(h, QStringLiteral("M"), QStringLiteral("M"), E::Real(s.TestPCMean(), 1));
            }
        },
        [&](const TMTFItemStats &s) { AddTrueFalseBlock(e, h, s, candidates); },
        [&](const TEMItemStats &s) {
            AddFacilityColumns(e, h, s.Facility(), s.ItemDisc(), s.PointBiser());
            AddStatsCorrect(e, h, OptionAnswer(e, s.Answer()));
            if (o.StatsPentiles)
                AddPentiles(e, h, s.Pentiles());
        },
        [&](const TEssayItemStats &s) {
            // Holds back only the figures of this class; the date, name and label columns have
            // been added by this point.
            if (!o.StatsItems)
                return;
            const QString initial =
                o.StatsFacility || o.StatsMean || o.StatsStdDev ? e.Initial(d.ItemLabel) : QString();
            if (o.StatsNoPassed)
                e.AddColumn(h, QStringLiteral("NoPassed"), QStringLiteral("Number Passed"), E::Count(s.NoPassed()));
            if (o.StatsFacility)
                e.AddColumn(h, initial + QStringLiteral(" Facil"), d.ItemLabel + QStringLiteral(" Facility"),
                            E::Real(s.Facility()));
            if (o.StatsMean)
                e.AddColumn(h, initial + QStringLiteral(" Mean"), d.ItemLabel + QStringLiteral(" Mean"),
                            E::Real(s.Mean()));
            if (o.StatsStdDev)
                e.AddColumn(h, initial + QStringLiteral(" SD"), d.ItemLabel + QStringLiteral("Standard Deviation"),
                            E::Real(s.StdDev()));
            if (o.StatsDiscrim)
                e.AddColumn(h, e.Initial(d.QuestionLabel) + QStringLiteral(" Corr"),
                            QStringLiteral("Correlation Coefficient"), E::Correlation(s.CorrCoeff()));
        },
        TNothingFor<TOSCEItemStats>{});
}

void ResponseStatsColumns(E &e, int item, int response, const TQnStats &entry)
{
    const TReportOptions &o = e.Options;
    const TDefaults &d = *Defaults;
    // On separate rows the headings come with the first response of the first item; on one line every
    // response carries its own, so that they stay over their values.
    const bool h = e.HeadingsWanted && (o.OneLine || (item == 0 && response == 0));
    const auto &items = entry.Items();
    const TEMItemStats *stem = nullptr;
    // The record is found by its position in the list, not by its item number as in ItemStatsOf. A
    // position out of range or a record of another class leaves the pointer null, which is dealt
    // with after the option label.
    if (item >= 0 && item < int(items.size()))
        VisitSomeStyles(*items[std::size_t(item)], [&](const TEMItemStats &s) { stem = &s; });
    if (o.StatsDate)
        e.AddColumn(h, e.Initial(d.ItemLabel) + QStringLiteral(" Used"), d.ItemLabel + QStringLiteral(" Used"),
                    E::Date(entry.TestDate()));
    if (o.StatsName) {
        const int testNo = stem ? stem->TestNo() : entry.TestNo();
        e.AddColumn(h, e.Initial(d.ExamLabel) + QStringLiteral(" No."), d.ExamLabel + QStringLiteral(" Number"),
                    QString::number(testNo));
        e.AddColumn(h, e.Initial(d.ExamLabel) + QStringLiteral(" Name"), d.ExamLabel + QStringLiteral(" Name"),
                    entry.TestName());
    }
    AddSubjectAndFilter(e, h, entry.Subject(), entry.Filter());
    // Added without asking an option, so every response row says which response it is about.
    // Responses count from 0 and the labels from 1: response 2 asks for option 3.
    e.AddColumn(h, E::Cut(d.OptionLabel, 8), d.OptionLabel, OptionString(e, response + 1));
    // An entry that holds no statistics for this item has nothing more to show for its responses.
    if (!stem || stem->Options().empty())
        return;
    // The check for an empty list above is what permits front() here. The choice matches
    // ItemStatsOf: the last record with this option number, or the first record if none has it.
    const TEMOptionStats *option = stem->Options().front().get();
    for (auto it = stem->Options().rbegin(); it != stem->Options().rend(); ++it)
        if ((*it)->OptionNo() == response) {
            option = it->get();
            break;
        }
    const QString initial = o.StatsRespFreq || o.StatsPercent || o.StatsMeanResp ? e.Initial(d.OptionLabel) : QString();
    if (o.StatsCands)
        e.AddColumn(h, QStringLiteral("NoCands"), QStringLiteral("No. of Candidates"), E::Count(option->ThisResp()));
    if (o.StatsThirds) {
        e.AddColumn(h, QStringLiteral("Top"), QStringLiteral("Top Third"), E::Count(option->TopThird()));
        e.AddColumn(h, QStringLiteral("Mid"), QStringLiteral("Mid Third"), E::Count(option->MidThird()));
        e.AddColumn(h, QStringLiteral("Low"), QStringLiteral("Low Third"), E::Count(option->LowThird()));
    }
    if (o.StatsRespFreq)
        e.AddColumn(h, initial + QStringLiteral(" Total"), d.OptionLabel + QStringLiteral(" Total"),
                    E::Count(option->ThisResp()));
    if (o.StatsPercent)
        e.AddColumn(h, initial + QStringLiteral(" %"), d.OptionLabel + QStringLiteral(" Percent"),
                    E::Percent(option->ThisResp(), entry.NoOfCands()));
    if (o.StatsMeanResp)
        e.AddColumn(h, initial + QStringLiteral(" Mean"), QStringLiteral("Mean Score"), E::Real(option->TestMean()));
    if (o.StatsItemDisc) {
        // The fraction is taken of the option's own candidate count, whereas the percentage above
        // is taken of the entry's number of candidates, so the two may rest on different totals.
        e.AddColumn(h, QStringLiteral("P"), QStringLiteral("P"), E::Fraction(option->ThisResp(), option->CandCount()));
        e.AddColumn(h, QStringLiteral("R"), QStringLiteral("R"), E::Real(option->ItemDisc(), 3));
        e.AddColumn(h, QStringLiteral("M"), QStringLiteral("M"), E::Real(option->TestPCMean(), 1));
    }
    // Looks at all options of the item, not just this one. If none is marked correct, a "No" for
    // each would mislead, so the three columns are dropped; if one is, it gets "Yes" and the
    // others "No". As the test does not depend on the response, the responses of an item agree in
    // their columns.
    bool someCorrect = false;
    for (const auto &opt : stem->Options())
        someCorrect = someCorrect || opt->Correct();
    if (o.StatsCorrect && someCorrect) {
        e.AddColumn(h, QStringLiteral("Correct"), QStringLiteral("Correct"),
                    option->Correct() ? QStringLiteral("Yes") : QStringLiteral("No"));
        e.AddColumn(h, QStringLiteral("Marked"), QStringLiteral("Score if marked"), E::Score(option->MarkedScore()));
        e.AddColumn(h, QStringLiteral("Unmarked"), QStringLiteral("Score if not marked"),
                    E::Score(option->NotMarkedScore()));
    }
}

} // namespace

void AddItemStatsRows(E &e, int item, bool newRow)
{
    // Short written answers and stations show no item statistics.
    if (QuestionStyleTraits(e.Style).ItemStatsFigures == 0)
        return;
    // Item rows keep a lead-in of their own, apart from that of the response rows, so the two
    // kinds can start at different columns. Rows without values are kept here.
    ForEachEntry(e, e.ItemStatsLeadIn, newRow, false, [&](const TQnStats &entry) { ItemStatsColumns(e, item, entry); });
}

// Adds one response of one item, both counted from 0, for the dated entries. Unlike item rows, a
// row left wholly empty is used again for the next entry. The style is not checked: for other
// styles than the extended-matching one only the general columns and an empty option label result.
void AddResponseStatsRows(E &e, int item, int response, bool newRow)
{
    ForEachEntry(e, e.RespStatsLeadIn, newRow, true,
                 [&](const TQnStats &entry) { ResponseStatsColumns(e, item, response, entry); });
}
