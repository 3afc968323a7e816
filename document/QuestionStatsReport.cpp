/*
 * Prints the statistics of one examination use of a question into a running report.
 * PrintStatistics first sorts the entry and the question text into typed pointers by visiting
 * their classes, and those pointers then decide which summary lines, tables and charts appear.
 * Multiple true/false and extended-matching entries are printed in one pass per item, the other
 * styles in a single pass. Text goes out through AddLines, with the tab stops set on the question
 * beforehand and cleared before the charts. The small helpers at the top turn counts and floats
 * into cells and put "n/a" where a value is unset.
 */
#include "document/QuestionStatsReport.h"

#include "data/Defaults.h"
#include "document/OvRichEdit.h"
#include "document/QuestionReport.h"
#include "document/StatsCharts.h"
#include "model/EMQuestion.h"
#include "model/EMStats.h"
#include "model/EssayQuestion.h"
#include "model/MTFQuestion.h"
#include "model/OSCEStation.h"
#include "model/OSCEStats.h"
#include "model/Question.h"
#include "model/QuestionStyleFactory.h"
#include "model/SCAQuestion.h"
#include "model/STFQuestion.h"
#include "model/SWAQuestion.h"
#include "model/StyleVisitor.h"
#include "richtext/THOSCETools.h"
#include "util/DateTime.h"
#include "util/SysUtils.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace
{

// Stands in for a NaN value, a negative count or a share without candidates, so an unset figure
// can be told from a real zero.
const QString NA = QStringLiteral("n/a");

// The entry's item records of one class, in list order.
template <class Record> std::vector<const Record *> RecordsOf(const TQnStats &stats)
{
    // The pointers are borrowed from the entry's own records, so the vector must not outlive
    // stats. Records of another class are passed over, which means an index here need not match
    // the index in Items().
    std::vector<const Record *> records;
    for (const auto &entry : stats.Items())
        VisitSomeStyles(*entry, [&](const Record &r) { records.push_back(&r); });
    return records;
}

QString Fixed(const char *format, double value)
{
    // The format must take exactly one floating-point value. The result is trimmed because callers
    // join it directly to tabs and labels.
    return Format(QString::fromLatin1(format), {value}).trimmed();
}

// A proportion line: the label and the value, or the label and "n/a" when it is unset.
QString Proportion(const QString &label, float value)
{
    // NaN is the mark for unset, so a true 0 still prints as "0.00".
    return label + QStringLiteral("\t") + (std::isnan(value) ? NA : Fixed("%.2f", value));
}

// Halves go to the even neighbour.
int RoundEven(double value)
{
    // With the default rounding mode 2.5 gives 2 and 3.5 gives 4. The value must fit an int, which
    // is why DiscriminationRow clamps R before it comes here.
    return int(std::nearbyint(value));
}

// Gives the fraction of the candidates as text: 13 of 50 with "%.3f" is "0.260".
QString Share(int count, int candidates, const char *format)
{
    // A count of 0 is a valid share and prints as zero; a negative count is treated as unset. The
    // candidates test also keeps the division below from dividing by zero.
    if (count < 0 || candidates < 1)
        return NA;
    return Fixed(format, double(count) / candidates);
}

// The same rule as Share, scaled to 100 with two decimals: 13 of 50 is "26.00".
QString Percent(int count, int candidates)
{
    if (count < 0 || candidates < 1)
        return NA;
    return Fixed("%.2f", double(count) * 100.0 / candidates);
}

// Takes the format from the caller because the columns differ in precision: R uses three decimals,
// M one and the mean score two.
QString Real(float value, const char *format)
{
    return std::isnan(value) ? NA : Fixed(format, value);
}

// Each set of stops belongs to one row layout. The analysis set has seven stops for a label and up
// to six value columns; the discrimination set has four for P, R, M and the bar. A column added to
// a row needs its stop here too.
const std::vector<int> kSummaryTabs = {100, 200};
const std::vector<int> kAnalysisTabs = {50, 80, 80, 80, 80, 80, 80};
const std::vector<int> kDiscriminationTabs = {50, 50, 50, 50};
const std::vector<int> kMeasureTabs = {100, 200, 200};

// The true/false answer counts of a single true/false entry, or else of a multiple true/false item's record.
const TTrueFalseAnswerStats *TrueFalseAnswers(const TSTFQnStats *single, const TMTFItemStats *item)
{
    // A single true/false entry holds the answer counts itself, while a multiple true/false entry
    // holds them per item. Both pointers may be null, and then so is the result, so callers test
    // it before use.
    if (single)
        return single;
    return item;
}

} // namespace

// For label "B", 13 of 50 candidates, R 0.35, M 62.5 and a correct answer, the row is B, 0.260,
// 0.350 and 62.5 between tabs, then 47 blanks and "| 26 *". The 47 comes from 20 times 0.35,
// rounded to 7, plus 40.
QString TQuestionStatsReport::DiscriminationRow(const QString &label, int count, int candidates, float itemDisc,
                                                float pcMean, bool correct, const QString &suffix)
{
    QString row = label + QStringLiteral("\t") + Share(count, candidates, "%.3f") + QStringLiteral("\t") +
                  Real(itemDisc, "%.3f") + QStringLiteral("\t") + Real(pcMean, "%.1f");
    // When nobody gave the answer, or R is unset, the row ends after M. The suffix and the star
    // are part of the bar, so they are left out as well, even for the correct answer.
    if (count > 0 && !std::isnan(itemDisc) && candidates >= 1) {
        // The chart spans R from -2 to 2: a value beyond it is marked at its end, not turned into an int it may not
        // fit.
        const int blanks = RoundEven(20.0 * std::clamp(double(itemDisc), -2.0, 2.0)) + 40;
        // The blanks run from 0 at R -2 through 40 at R 0 to 80 at R 2. The 40 must stay equal to
        // the blanks before the "0" in the table heading in PrintStatistics, and the table needs a
        // fixed-pitch font, or the bars no longer line up with that zero.
        row += QStringLiteral("\t") + QString(std::max(0, blanks), QLatin1Char(' ')) + QStringLiteral("| ") +
               QString::number(RoundEven(100.0 * count / candidates)) + suffix;
        if (correct)
            row += QStringLiteral(" *");
    }
    return row;
}

// The list named lines is one buffer filled across several steps and emptied whenever it is
// written. The steps depend on their order: what is still in the buffer when step 4 ends is
// printed under that pass's heading.
void TQuestionStatsReport::PrintStatistics(const QString &title, const TQnStats &stats)
{
    TQuestion &q = fReport.Question();
    const TReportOptions &o = fReport.Options();
    const TBaseQuestion *text = fReport.DefaultText();
    // Labels and item counts come from the default text, so without one nothing is printed, not
    // even the summary.
    if (!text)
        return;
    // This is the denominator for the shares and percentages below, except in the true/false pie,
    // which uses its own total. It may be 0, and the helpers and the pie allow for that.
    const int cands = stats.NoOfCands();
    const QString questLabel = Defaults->QuestionLabel;
    // The entry and the text as the classes of their style; each stays null unless the object is of that class.
    // An entry is always of its question's style, so what is printed follows from the entry's class.
    const TSCAQnStats *single = nullptr;
    const TMTFQnStats *multipleTF = nullptr;
    const TSTFQnStats *singleTF = nullptr;
    const TEMQnStats *extended = nullptr;
    const TOSCEQnStats *stationStats = nullptr;
    // Number passed, facility and correlation of the written styles and stations.
    bool isWritten = false;
    int writtenPassed = 0;
    float writtenFacility = NAN, writtenCorr = NAN;
    // Essay, SWA and station entries are separate classes with the same four getters, so a generic
    // lambda copies the values and step 4 needs one branch for all three. The correlation has
    // already gone through ShownCorrelation here and must not be converted again when printed.
    const auto written = [&](const auto &s) {
        isWritten = true;
        writtenPassed = s.NoPassed();
        writtenFacility = s.Facility();
        writtenCorr = ShownCorrelation(s.CorrCoeff());
    };
    VisitEveryStyle(
        stats, [&](const TSCAQnStats &s) { single = &s; }, [&](const TMTFQnStats &s) { multipleTF = &s; },
        [&](const TSTFQnStats &s) { singleTF = &s; }, [&](const TEMQnStats &s) { extended = &s; },
        [&](const TEssayQnStats &s) { written(s); }, [&](const TSWAQnStats &s) { written(s); },
        [&](const TOSCEQnStats &s) {
            // A station entry sets both the pointer and the written values: the values feed the
            // lines of step 4, the pointer selects the station tables of step 5.
            stationStats = &s;
            written(s);
        });
    // These two come from the text, not from the entry, and supply option labels and the response
    // numbering. The code below tests them separately from the statistics pointers.
    const TEMQuestion *em = nullptr;
    const TOSCEStation *station = nullptr;
    VisitEveryStyle(
        *text, [&](const TEMQuestion &t) { em = &t; }, [&](const TOSCEStation &t) { station = &t; },
        TNothingFor<TSCAQuestion, TMTFQuestion, TSTFQuestion, TEssayQuestion, TSWAQuestion>{});

    // 1. Summary lines.
    q.SetTabs(kSummaryTabs);
    QStringList lines;
    if (o.StatsDate)
        lines << questLabel + QStringLiteral(" Used:\t") + FormatDateTime(Defaults->DateFormat, stats.TestDate());
    if (o.StatsName) {
        // Numbers of 0 or below and blank names count as not given, so their lines are dropped
        // rather than printed empty.
        if (stats.TestNo() > 0)
            lines << Defaults->ExamLabel + QStringLiteral(" Number:\t") + QString::number(stats.TestNo());
        if (!stats.TestName().trimmed().isEmpty())
            lines << Defaults->ExamLabel + QStringLiteral(" Name:\t") + stats.TestName();
        if (stats.TestQnNo() > 0)
            lines << Defaults->ExamLabel + QStringLiteral(" ") + questLabel + QStringLiteral(" No.:\t") +
                         QString::number(stats.TestQnNo());
    }
    if (o.StatsCands)
        lines << QStringLiteral("Number of Candidates:\t") + QString::number(cands);
    // Subject and filter need three things: the report option, the matching switch in Defaults and
    // a value that is not blank.
    if (o.StatsSubject && Defaults->ShowStatsSubject && !stats.Subject().trimmed().isEmpty())
        lines << Defaults->StatsSubjectLabel + QStringLiteral(":\t") + stats.Subject();
    if (o.StatsFilter && Defaults->ShowStatsFilter && !stats.Filter().trimmed().isEmpty())
        lines << Defaults->StatsFilterLabel + QStringLiteral(":\t") + stats.Filter();
    if (o.StatsMean)
        lines << Proportion(QStringLiteral("Mean Score:"), stats.Mean());
    // Extended-matching entries get no standard deviation line, even when the option is on.
    if (o.StatsStdDev && !extended)
        lines << Proportion(QStringLiteral("Standard Deviation:"), stats.StdDev());
    // This is the correlation of the whole question. The same option also switches on the
    // discrimination line of each item in step 4.
    if (o.StatsDiscrim && multipleTF)
        lines << Proportion(QStringLiteral("Correlation Coefficient:"), multipleTF->QnCorr());

    // 2. Passes: one per item for the styles whose statistics are per item.
    const bool perItem = multipleTF || extended;
    int passes = 1;
    // Per-item styles write the summary now, under the main title, because each pass has a heading
    // of its own. For the other styles the lines stay in the buffer and come out in step 4, joined
    // with the style lines under that same title.
    if (perItem) {
        fReport.AddLines(title, lines);
        lines.clear();
        // The passes are counted from the items of the text, not from the records of the entry. A
        // text without items gives no pass at all.
        passes = int(text->Items().size());
    }
    // The option for the correct answer is not part of this test, since it adds a line in step 4
    // rather than a column to the analysis table.
    const bool anyTable = o.StatsThirds || o.StatsRespFreq || o.StatsPercent || o.StatsMeanResp;
    const bool anyChartOrTable = anyTable || o.StatsPentiles || o.StatsFreqPie || o.StatsItemDisc;

    // n counts from 1, as GetItemString expects, while the item records are indexed from 0.
    for (int n = 1; n <= passes; ++n) {
        // 3. Item filter of examination prints.
        if (multipleTF && !fReport.TakesMTFItem(n))
            continue;
        // The multiple true/false filter above is asked on every print, but this one only for an
        // examination print or a selection of items. In other prints each extended-matching item
        // is shown.
        if (extended && (o.ExamPrint || o.ItemsSelected) && !fReport.TakesEMItem(n))
            continue;
        // The entry may hold fewer records than the text has items, so the index is checked first.
        // With 5 items and 4 records the fifth pass has a null record, and its values and tables
        // are skipped.
        const TItemStats *itemStats =
            perItem && n - 1 < int(stats.Items().size()) ? stats.Items()[std::size_t(n - 1)].get() : nullptr;
        QString paraTitle = title;
        if (perItem)
            paraTitle =
                Defaults->ItemLabel + QStringLiteral(" ") + text->GetItemString(n) + QStringLiteral(" Statistics:");

        // 4. Style lines.
        q.SetTabs(kSummaryTabs);
        // Appends to the shared buffer, in a fixed order, those of the three values whose option
        // is on. The point biserial is passed in raw and goes through ShownCorrelation here.
        const auto proportions = [&](float facility, float disc, float biser) {
            if (o.StatsFacility)
                lines << Proportion(QStringLiteral("Facility:"), facility);
            if (o.StatsDiscrim)
                lines << Proportion(QStringLiteral("Discrimination:"), disc);
            if (o.StatsPointBiser)
                lines << Proportion(QStringLiteral("Point Biserial:"), ShownCorrelation(biser));
        };
        const QString correctLine = Defaults->CorrectLabel + QStringLiteral(":\t");
        // Both pointers are declared inside the loop so that each pass starts from null; a record
        // from the previous item can never be printed under the next heading. They also stay null
        // for styles that are not per item.
        const TMTFItemStats *tfItem = nullptr;
        const TEMItemStats *emItem = nullptr;
        if (itemStats)
            VisitEveryStyle(
                *itemStats, [&](const TMTFItemStats &s) { tfItem = &s; }, [&](const TEMItemStats &s) { emItem = &s; },
                TNothingFor<TSCAItemStats, TEssayItemStats, TOSCEItemStats>{});
        if (const TSCAQnStats *s = single) {
            proportions(s->Facility(), s->ItemDisc(), s->PointBiser());
            if (o.StatsCorrect)
                lines << correctLine + text->GetStatsAnswerString(s->Answer());
        } else if (multipleTF) {
            if (tfItem) {
                proportions(tfItem->Facility(), tfItem->ItemDisc(), tfItem->PointBiser());
                if (o.StatsCorrect)
                    lines << correctLine + StatsTrueFalseAnswer(tfItem->Answer());
                // The blank line sets the values apart from what follows, so it is added only when
                // a table or chart has been asked for.
                if (anyChartOrTable)
                    lines << QStringLiteral(" ");
            }
        } else if (singleTF) {
            proportions(singleTF->Facility(), singleTF->ItemDisc(), singleTF->PointBiser());
            if (o.StatsCorrect)
                lines << correctLine + StatsTrueFalseAnswer(singleTF->Answer());
        } else if (extended) {
            if (emItem && em) {
                proportions(emItem->Facility(), emItem->ItemDisc(), emItem->PointBiser());
                if (o.StatsCorrect) {
                    QString correct;
                    // An answer of -1 means there is no single correct option. The labels of the
                    // options recorded as correct are then joined without a separator, so two
                    // correct options labelled A and C would read "AC".
                    if (emItem->Answer() != -1)
                        correct = em->GetStatsAnswerOptionString(emItem->Answer());
                    else
                        for (std::size_t k = 0; k < emItem->Options().size(); ++k)
                            if (emItem->Options()[k]->Correct())
                                correct += em->GetOptionString(int(k) + 1);
                    lines << correctLine + correct;
                }
                if (anyChartOrTable)
                    lines << QStringLiteral(" ");
            }
        } else if (isWritten) {
            if (o.StatsNoPassed)
                lines << QStringLiteral("Number Passed:\t") + TQuestion::IntegerString(writtenPassed);
            if (o.StatsFacility)
                lines << QStringLiteral("Facility:\t") + TQuestion::FloatString(writtenFacility);
            if (o.StatsDiscrim)
                lines << QStringLiteral("Correlation Coeff.:\t") + TQuestion::FloatString(writtenCorr);
        }
        // For single-pass styles this also writes the summary lines still held from step 1. The
        // buffer is cleared next so that the following pass does not repeat them.
        fReport.AddLines(paraTitle, lines);
        lines.clear();

        // 5. Tables.
        const QString header = QStringLiteral("Response\t") +
                               (o.StatsThirds ? QStringLiteral("Top Third\tMid Third\tLow Third\t") : QString()) +
                               (o.StatsRespFreq ? QStringLiteral("Total\t") : QString()) +
                               (o.StatsPercent ? QStringLiteral("Percent\t") : QString()) +
                               (o.StatsMeanResp ? QStringLiteral("Mean Score") : QString());
        // The cells must follow the column order of the header above, and both test the same
        // options. With all columns on, thirds of 10, 5 and 2, a total of 17, 50 candidates and a
        // mean of 0.62 give 10, 5, 2, 17, 34.00 and 0.62 after the label.
        const auto analysisLine = [&](const QString &label, int top, int mid, int low, int total, float mean) {
            QString row = label;
            if (o.StatsThirds)
                row += QStringLiteral("\t") + QString::number(top) + QStringLiteral("\t") + QString::number(mid) +
                       QStringLiteral("\t") + QString::number(low);
            if (o.StatsRespFreq)
                row += QStringLiteral("\t") + QString::number(total);
            if (o.StatsPercent)
                row += QStringLiteral("\t") + Percent(total, cands);
            if (o.StatsMeanResp)
                row += QStringLiteral("\t") + Real(mean, "%.2f");
            return row;
        };
        // The "0" stands after 40 blanks, exactly where DiscriminationRow puts the bar for an R of
        // 0.
        const QString discHeader = QStringLiteral("\tP\tR\tM\t") + QString(40, QLatin1Char(' ')) + QStringLiteral("0");
        // The void row has a share but no R, M or bar, because it sums several kinds of unusable
        // answer.
        const auto voidLine = [&](int sum) { return QStringLiteral("Void\t") + Share(sum, cands, "%.3f"); };

        if (single) {
            const TSCAQnStats *s = single;
            // Item numbers in the records count from 0, with -2 and -1 kept for the two
            // pseudo-items, while GetItemString counts from 1: record 0 asks for item 1.
            const auto label = [&](int itemNo) {
                return itemNo == -2   ? QStringLiteral("Multi")
                       : itemNo == -1 ? QStringLiteral("Blank")
                                      : text->GetItemString(itemNo + 1);
            };
            if (s && !stats.Items().empty()) {
                if (anyTable) {
                    QStringList rows{header};
                    for (const TSCAItemStats *r : RecordsOf<TSCAItemStats>(stats))
                        rows << analysisLine(label(r->ItemNo()), r->TopThird(), r->MidThird(), r->LowThird(),
                                             r->ThisResp(), r->TestMean());
                    // The stops are set anew before each table because every layout has its own
                    // set.
                    q.SetTabs(kAnalysisTabs);
                    fReport.AddLines(QStringLiteral("Response Analysis:"), rows);
                }
                if (o.StatsItemDisc) {
                    QStringList rows{discHeader};
                    int voids = 0;
                    for (const TSCAItemStats *r : RecordsOf<TSCAItemStats>(stats)) {
                        // Multi and Blank get no row here; their counts are added up for the void
                        // line. With 2 multiple and 1 blank among 50 candidates that line shows
                        // 0.060.
                        if (r->ItemNo() < 0) {
                            voids += r->ThisResp();
                            continue;
                        }
                        rows << DiscriminationRow(label(r->ItemNo()), r->ThisResp(), cands, r->ItemDisc(),
                                                  r->TestPCMean(), r->ItemNo() == s->Answer());
                    }
                    rows << voidLine(voids);
                    q.SetTabs(kDiscriminationTabs);
                    fReport.AddLines(QStringLiteral("Item Discrimination:"), rows, apFixedPitch);
                }
            }
        } else if (multipleTF || singleTF) {
            // In a multiple true/false pass whose item has no record this is null, and both tables
            // are left out.
            const TTrueFalseAnswerStats *tf = TrueFalseAnswers(singleTF, tfItem);
            if (tf) {
                if (anyTable) {
                    // The total is not read from the record but is the sum of the three thirds, so
                    // it always agrees with the cells beside it.
                    const auto row = [&](const char *label, int top, int mid, int low, float mean) {
                        return analysisLine(QString::fromLatin1(label), top, mid, low, top + mid + low, mean);
                    };
                    q.SetTabs(kAnalysisTabs);
                    fReport.AddLines(
                        QStringLiteral("Response Analysis:"),
                        {header,
                         row("Right", tf->TopThirdRight(), tf->MidThirdRight(), tf->LowThirdRight(),
                             tf->TestMeanRight()),
                         row("Wrong", tf->TopThirdWrong(), tf->MidThirdWrong(), tf->LowThirdWrong(),
                             tf->TestMeanWrong()),
                         row("Void", tf->TopThirdVoid(), tf->MidThirdVoid(), tf->LowThirdVoid(), tf->TestMeanVoid())});
                }
                if (o.StatsItemDisc) {
                    // The recorded answer is -1, 0 or 1 for D, F and T, and the matching row gets
                    // the star. The suffix repeats the letter beside the bar, so a correct T
                    // marked by 35 of 50 ends in "| 70 T *".
                    q.SetTabs(kDiscriminationTabs);
                    fReport.AddLines(
                        QStringLiteral("Item Discrimination:"),
                        {discHeader,
                         DiscriminationRow(QStringLiteral("D"), tf->CandsDontKnow(), cands, tf->ItemDiscDK(),
                                           tf->TestPCMeanDK(), tf->Answer() == -1, QStringLiteral(" D")),
                         DiscriminationRow(QStringLiteral("F"), tf->CandsFalse(), cands, tf->ItemDiscFalse(),
                                           tf->TestPCMeanFalse(), tf->Answer() == 0, QStringLiteral(" F")),
                         DiscriminationRow(QStringLiteral("T"), tf->CandsTrue(), cands, tf->ItemDiscTrue(),
                                           tf->TestPCMeanTrue(), tf->Answer() == 1, QStringLiteral(" T")),
                         voidLine(tf->CandsMulti() + tf->CandsBlank())},
                        apFixedPitch);
                }
            }
        } else if (extended && emItem && em) {
            // The response tables mark correct options with a star on the label. The
            // discrimination table passes false because its rows place their own star after the
            // percentage.
            const auto label = [&](int optionNo, bool star) {
                return optionNo == -2   ? QStringLiteral("Multi")
                       : optionNo == -1 ? QStringLiteral("Blank")
                                        : em->GetOptionString(optionNo + 1) + (star ? QStringLiteral("*") : QString());
            };
            const auto &options = emItem->Options();
            if (anyTable && !options.empty()) {
                QStringList rows{header};
                for (const auto &r : options)
                    rows << analysisLine(label(r->OptionNo(), r->Correct()), r->TopThird(), r->MidThird(),
                                         r->LowThird(), r->ThisResp(), r->TestMean());
                q.SetTabs(kAnalysisTabs);
                fReport.AddLines(QStringLiteral("Response Analysis:"), rows);
            }
            // Scores per option are listed only when the item has no single answer. The
            // pseudo-options are skipped, as they have no label of their own in the question.
            if (o.StatsCorrect && emItem->Answer() < 0) {
                QStringList rows{QStringLiteral("Response\tScore if Marked\tScore if not Marked")};
                for (const auto &r : options)
                    if (r->OptionNo() >= 0)
                        rows << label(r->OptionNo(), r->Correct()) + QStringLiteral("\t") +
                                    Fixed("%.2f", r->MarkedScore()) + QStringLiteral("\t") +
                                    Fixed("%.2f", r->NotMarkedScore());
                q.SetTabs(kMeasureTabs);
                fReport.AddLines(QStringLiteral("Response Scores:"), rows, apFitTabsToWidth);
            }
            if (o.StatsItemDisc && !options.empty()) {
                QStringList rows{discHeader};
                int voids = 0;
                for (const auto &r : options) {
                    // As for single answers, negative option numbers are gathered into the void
                    // line. It is written even when the sum is 0.
                    if (r->OptionNo() < 0) {
                        voids += r->ThisResp();
                        continue;
                    }
                    rows << DiscriminationRow(label(r->OptionNo(), false), r->ThisResp(), cands, r->ItemDisc(),
                                              r->TestPCMean(), r->OptionNo() == emItem->Answer());
                }
                rows << voidLine(voids);
                q.SetTabs(kDiscriminationTabs);
                fReport.AddLines(QStringLiteral("Item Discrimination:"), rows, apFixedPitch);
            }
        } else if (QuestionStyleTraits(q.Style()).EssayParts && o.StatsItems &&
                   (o.StatsMean || o.StatsStdDev || o.StatsFacility || o.StatsDiscrim)) {
            // Each part gets a table of its own. The index i keeps counting over records that are
            // skipped, so the label still names the right item of the text.
            for (std::size_t i = 0; i < stats.Items().size(); ++i) {
                const TEssayItemStats *part = nullptr;
                VisitSomeStyles(*stats.Items()[i], [&](const TEssayItemStats &s) { part = &s; });
                if (!part)
                    continue;
                QStringList measures;
                if (o.StatsMean)
                    measures << QStringLiteral("Mean Score:\t") + TQuestion::FloatString(part->Mean());
                if (o.StatsFacility)
                    measures << QStringLiteral("Facility:\t") + TQuestion::FloatString(part->Facility());
                if (o.StatsStdDev)
                    measures << QStringLiteral("Standard Deviation:\t") + TQuestion::FloatString(part->StdDev());
                if (o.StatsDiscrim)
                    measures << QStringLiteral("Correlation Coeff.:\t") +
                                    TQuestion::FloatString(ShownCorrelation(part->CorrCoeff()));
                // Only the first measure carries the item label. The enclosing condition makes
                // sure that at least one measure is present.
                for (int k = 0; k < measures.size(); ++k)
                    measures[k] = (k == 0 ? QStringLiteral("\t") + Defaults->ItemLabel + QStringLiteral(" ") +
                                                text->GetItemString(int(i) + 1) + QStringLiteral(":\t")
                                          : QStringLiteral("\t")) +
                                  measures[k];
                q.SetTabs(kMeasureTabs);
                fReport.AddLines(QStringLiteral("Response Analysis:"), measures, apFitTabsToWidth);
            }
        } else if (stationStats && (o.StatsItems || o.StatsResponses) &&
                   (o.StatsMean || o.StatsStdDev || o.StatsFacility || o.StatsDiscrim)) {
            // Serves both the items and their responses. The number passed is shown beside other
            // measures but does not open this branch by itself: the condition above requires the
            // mean, deviation, facility or discrimination option. Correlations are passed in raw
            // and converted here.
            const auto measuresOf = [&](int passed, float mean, float facility, float stdDev, float corr) {
                QStringList m;
                if (o.StatsNoPassed)
                    m << QStringLiteral("Number Passed:\t") + TQuestion::IntegerString(passed);
                if (o.StatsMean)
                    m << QStringLiteral("Mean Score:\t") + TQuestion::FloatString(mean);
                if (o.StatsFacility)
                    m << QStringLiteral("Facility:\t") + TQuestion::FloatString(facility);
                if (o.StatsStdDev)
                    m << QStringLiteral("Standard Deviation:\t") + TQuestion::FloatString(stdDev);
                if (o.StatsDiscrim)
                    m << QStringLiteral("Correlation Coeff.:\t") + TQuestion::FloatString(ShownCorrelation(corr));
                return m;
            };
            for (std::size_t i = 0; i < stats.Items().size(); ++i) {
                const TOSCEItemStats *item = nullptr;
                VisitSomeStyles(*stats.Items()[i], [&](const TOSCEItemStats &s) { item = &s; });
                if (!item)
                    continue;
                // Ends in a tab so that the first measure can follow directly on the same line.
                const QString itemLine = QStringLiteral("\t") + Defaults->QuestLabel + QStringLiteral(" ") +
                                         text->GetItemString(int(i) + 1) + QStringLiteral(":\t");
                if (o.StatsItems) {
                    QStringList m =
                        measuresOf(item->NoPassed(), item->Mean(), item->Facility(), item->StdDev(), item->CorrCoeff());
                    for (int k = 0; k < m.size(); ++k)
                        m[k] = (k == 0 ? itemLine : QStringLiteral("\t")) + m[k];
                    q.SetTabs(kMeasureTabs);
                    fReport.AddLines(QStringLiteral("Item Analysis:"), m, apFitTabsToWidth);
                }
                if (!o.StatsResponses)
                    continue;
                for (std::size_t r = 0; r < item->Resps().size(); ++r) {
                    const TOSCERespStats &resp = *item->Resps()[r];
                    QStringList rows;
                    // When the item tables are off, nothing has named the item yet, so its label
                    // leads the table of the first response, followed by an empty line.
                    if (r == 0 && !o.StatsItems)
                        rows << itemLine << QString();
                    // Without a station text, or when it sets no numbering style, responses are
                    // numbered with plain digits from 1, so the third one is "3".
                    const TNumberStyle numbering = station ? station->ResponseNumbering() : nsNone;
                    const QString number =
                        numbering == nsNone ? QString::number(r + 1) : NumberString(numbering, int(r) + 1);
                    QStringList m =
                        measuresOf(resp.NoPassed(), resp.Mean(), resp.Facility(), resp.StdDev(), resp.CorrCoeff());
                    for (int k = 0; k < m.size(); ++k)
                        rows << (k == 0 ? QStringLiteral("\t") + Defaults->ItemLabel + QStringLiteral(" ") + number +
                                              QStringLiteral(":")
                                        : QString()) +
                                    QStringLiteral("\t") + m[k];
                    q.SetTabs(kMeasureTabs);
                    fReport.AddLines(QStringLiteral("Response Analysis:"), rows, apFitTabsToWidth);
                }
            }
        }
        // 6.
        q.ClearTabs();

        // 7. Charts.
        if (!single && !multipleTF && !singleTF && !extended)
            continue;
        // Passes without charts end here, so the empty line below is added only when a chart
        // option is on.
        if (!o.StatsPentiles && !o.StatsFreqPie)
            continue;
        fReport.AddEmptyLine();
        if (o.StatsPentiles) {
            // Pentile numbers run from 1 to 5 and the array from 0 to 4. An unset value is drawn
            // as 0, since a NaN has no height in a chart, and v also stays 0 when the pass has no
            // item record.
            std::array<float, 5> values{};
            for (int k = 1; k <= 5; ++k) {
                float v = 0;
                if (single)
                    v = single->Pentiles(k);
                else if (singleTF)
                    v = singleTF->Pentile(k);
                else if (tfItem)
                    v = tfItem->Pentile(k);
                else if (emItem)
                    v = emItem->Pentile(k);
                values[std::size_t(k - 1)] = std::isnan(v) ? 0.0f : v;
            }
            fReport.AddPicture(PentileChartImage(values));
            fReport.AddEmptyLine();
            fReport.AddEmptyLine();
        }
        if (o.StatsFreqPie) {
            QList<QPair<QString, double>> slices;
            // Works in percent of all candidates and gives 0 instead of dividing when there are
            // none.
            const auto share = [&](int count) { return cands >= 1 ? double(count) * 100.0 / cands : 0.0; };
            if (single) {
                for (const TSCAItemStats *r : RecordsOf<TSCAItemStats>(stats))
                    slices.append({r->ItemNo() == -2   ? QStringLiteral("Multi")
                                   : r->ItemNo() == -1 ? QStringLiteral("Blank")
                                                       : text->GetItemString(r->ItemNo() + 1),
                                   share(r->ThisResp())});
            } else if (extended) {
                if (emItem && em)
                    for (const auto &r : emItem->Options())
                        if (r->ThisResp() >= 0)
                            slices.append({r->OptionNo() == -2   ? QStringLiteral("Multi")
                                           : r->OptionNo() == -1 ? QStringLiteral("Blank")
                                                                 : em->GetOptionString(r->OptionNo() + 1),
                                           share(r->ThisResp())});
            } else {
                const TTrueFalseAnswerStats *tf = TrueFalseAnswers(singleTF, tfItem);
                if (tf) {
                    // The true/false slices are shares of the five counts together, not of the
                    // candidates, so they add up to 100. Counts of 2, 3, 5, 10 and 30 make a total
                    // of 50 and slices of 4, 6, 10, 20 and 60.
                    const int total =
                        tf->CandsMulti() + tf->CandsBlank() + tf->CandsDontKnow() + tf->CandsFalse() + tf->CandsTrue();
                    if (total > 0)
                        for (const auto &[name, count] :
                             {std::pair{"Multi", tf->CandsMulti()}, std::pair{"Blank", tf->CandsBlank()},
                              std::pair{"Don't Know", tf->CandsDontKnow()}, std::pair{"False", tf->CandsFalse()},
                              std::pair{"True", tf->CandsTrue()}})
                            slices.append({QString::fromLatin1(name), double(count) * 100.0 / total});
                }
            }
            // Without candidates every share is 0: a pie of nothing is left out like one without slices.
            const bool anyShare = std::any_of(slices.begin(), slices.end(), [](const auto &s) { return s.second > 0; });
            if (anyShare) {
                fReport.AddPicture(ResponseFrequencyChartImage(slices));
                fReport.AddEmptyLine();
                fReport.AddEmptyLine();
            }
        }
    }
}
