/*
 * Turns one question into rows of comma text, added to the list kept for its style, with one
 * heading row on top. Run writes each wanted language in turn: question columns, scores, summary,
 * statistics, then options, items and answers. The cells collect in Row and the column names in
 * Headings; NewRow stores the row and starts the next with blank cells, so that values stay under
 * their headings. Scores and statistics come from the text of the default language whichever
 * language is written. Cell counts noted along the way say how many blanks a later row needs, so
 * the order of the steps matters.
 */
#include "document/QuestionExport.h"

#include "data/Defaults.h"
#include "document/ItemExportLayout.h"
#include "document/OvRichEdit.h"
#include "document/QuestionStatsColumns.h"
#include "document/QuestionStyleList.h"
#include "document/VarelPreview.h"
#include "model/Bank.h"
#include "model/EMQuestion.h"
#include "model/EssayQuestion.h"
#include "model/OSCEStation.h"
#include "model/Question.h"
#include "model/QuestionStyleFactory.h"
#include "model/ReportBuilder.h"
#include "model/SCAQuestion.h"
#include "model/STFQuestion.h"
#include "model/SWAQuestion.h"
#include "model/StyleVisitor.h"
#include "richtext/RichTextFieldHelpers.h"
#include "util/DateTime.h"
#include "util/SysUtils.h"

#include <algorithm>
#include <cmath>

TQuestionExport::TQuestionExport(TQuestion &question, TOvRichEdit &richEdit, TQuestionStyleList &strings,
                                 const TReportOptions &options)
    : Question(question), RichEdit(richEdit), List(strings[question.Style()]), Options(options), Style(question.Style())
{
}

// ---------------------------------------------------------------------------------------------------------------
// Helpers

QString TQuestionExport::Heading(const QString &shortHeading, const QString &longHeading) const
{
    return Options.ShortNames ? shortHeading : longHeading;
}

void TQuestionExport::AddHeading(const QString &shortHeading, const QString &longHeading)
{
    Headings.Add(Heading(shortHeading, longHeading));
}

// Without a heading only the value is added, which is right when an earlier row has already given
// this column its name. Otherwise the heading list and the cells would drift apart.
void TQuestionExport::AddColumn(bool withHeading, const QString &shortHeading, const QString &longHeading,
                                const QString &value)
{
    if (withHeading)
        AddHeading(shortHeading, longHeading);
    Row.Add(value);
}

// Stores the cells collected so far and begins a row with leadIn empty ones. With a leadIn of 3
// the next value added lands in the fourth column.
void TQuestionExport::NewRow(int leadIn)
{
    List.Add(Row.CommaText());
    Row.Clear();
    for (int i = 0; i < leadIn; ++i)
        Row.Add(QString());
}

// Loads the rich text into the one editor that the whole export shares, replacing what it held,
// and reads it back as trimmed plain text.
QString TQuestionExport::Plain(const QByteArray &rich)
{
    LoadRichEditFromStream(RichEdit.RichDocument(), rich);
    return RichEdit.TrimText();
}

// The first letter is used only in short headings. An empty label is therefore an error when short
// names are on, and harmless with long names, where the short heading is not written.
QString TQuestionExport::Initial(const QString &label) const
{
    if (label.isEmpty() && Options.ShortNames)
        throw ERangeError(QStringLiteral("A vocabulary label needed for a heading is empty."));
    return label.left(1);
}

QString TQuestionExport::Score(float value)
{
    return Format(QStringLiteral("%.2f"), {double(value)}, LocalFormatSettings()).trimmed();
}

// The number of decimals is passed to the format as an argument, and a value that was never worked
// out (NaN) is written as "n/a".
QString TQuestionExport::Real(float value, int decimals)
{
    if (std::isnan(value))
        return QStringLiteral("n/a");
    return Format(QStringLiteral("%.*f"), {decimals, double(value)}, LocalFormatSettings());
}

QString TQuestionExport::Correlation(float value, int decimals)
{
    return Real(ShownCorrelation(value), decimals);
}

// A negative count stands for one that is not known; 0 is a real count and is written as such.
QString TQuestionExport::Count(int value)
{
    return value < 0 ? QStringLiteral("n/a") : QString::number(value);
}

QString TQuestionExport::Date(double testDate)
{
    return FormatDateTime(Defaults->DateFormat, testDate);
}

// 3 of 8 candidates gives 37.50 here and 0.375 in Fraction. An unknown count or no candidates
// gives "n/a", which also avoids dividing by zero.
QString TQuestionExport::Percent(int count, int candidates)
{
    if (count < 0 || candidates < 1)
        return QStringLiteral("n/a");
    return Format(QStringLiteral("%.2f"), {double(count) * 100.0 / double(candidates)}, LocalFormatSettings());
}

QString TQuestionExport::Fraction(int count, int candidates)
{
    if (count < 0 || candidates < 1)
        return QStringLiteral("n/a");
    return Format(QStringLiteral("%.3f"), {double(count) / double(candidates)}, LocalFormatSettings());
}

QString TQuestionExport::Field(const QString &text)
{
    return TrimRight(text);
}

namespace
{

// The names n levels below the top of an objectives tree, in tree order, joined by CR LF.
void CollectLevel(const TStringListOf<TCourse> &list, int level, QStringList &names)
{
    for (int i = 0; i < list.Count(); ++i) {
        if (level == 0) {
            if (!list[i].isEmpty())
                names << list[i];
        } else if (const TCourse *node = list.Items(i)) {
            CollectLevel(node->Items(), level - 1, names);
        }
    }
}

QString ObjectiveLevel(const TQuestion &question, int level)
{
    QStringList names;
    CollectLevel(question.Objectives(), level, names);
    return names.join(QStringLiteral("\r\n"));
}

QString StyleCaption(TQuestionStyle style)
{
    return QuestionStyleNames[style];
}

// The history lines, each followed by CR LF, then trailing blanks and line breaks removed.
QString HistoryText(const TStringList &changes)
{
    return TrimRight(changes.Text());
}

} // namespace

// ---------------------------------------------------------------------------------------------------------------
// The export

void TQuestionExport::Run()
{
    // Set before any text is read, as every later Plain call goes through this editor.
    RichEdit.SetStripSpaces(true);
    // The scores a text leaves unset are the bank's, as the report shows them.
    TCustomBank bank;
    // The default scores are settled before StatsText is fetched and its scores are written. A
    // bank row shared through the options is used when there is one; otherwise the question gets
    // the defaults itself.
    if (TCustomBank *shared = SharedBankRow(Options, Question))
        Question.TakeBankDefaultScores(QuestionBankDefaults(*shared));
    else
        Question.GetBankDefaultScores(bank);
    StatsText = Question.Text(Defaults->Language);
    try {
        if (Options.PVUE) {
            BuildItemExportLayout(*this);
        } else {
            // All texts by index, or just the one the options name. An index without a text is
            // passed over in ExportLanguage.
            std::vector<int> languages;
            if (Options.AllLanguages)
                for (int k = 0; k < int(Question.Texts().size()); ++k)
                    languages.push_back(k);
            else
                languages.push_back(Options.Language);
            for (int language : languages) {
                ExportLanguage(language);
                if (languages.size() > 1 && !Options.OneLine)
                    NewRow(0);
            }
        }
    } catch (...) {
        // A failure halfway still leaves the headings and the unfinished row in the list, so what
        // was exported up to then is kept. The exception goes on to the caller.
        MergeHeadings();
        List.Add(Row.CommaText());
        throw;
    }
    MergeHeadings();
    List.Add(Row.CommaText());
}

void TQuestionExport::ExportLanguage(int language)
{
    TBaseQuestion *text = Question.Text(language);
    if (!text)
        return;
    QuestionColumns(*text);
    ScoreColumns();
    SummaryColumns();
    // Taken once the question, score and summary cells are in the row: the rows of further
    // statistics entries start with this many blanks.
    fQuestionLeadIn = Row.Count();
    QuestionStatistics();
    // Taken after the statistics, for the option rows, which must start to the right of the
    // statistics columns.
    fStatsLeadIn = Row.Count();
    OptionsItemsAndAnswers(*text);
    // The "Multi" and "Blank" rows of single correct answer statistics, whether or not items were exported.
    if (QuestionStyleTraits(Style).MultiAndBlankRecords && HaveDatedStats() && ItemStatsSwitchesOn(Options, Style)) {
        AddItemStatsRows(*this, MultiPseudoItem, true);
        AddItemStatsRows(*this, BlankPseudoItem, true);
    }
}

void TQuestionExport::QuestionColumns(TBaseQuestion &text)
{
    const TReportOptions &o = Options;
    const TDefaults &d = *Defaults;
    TQuestion &q = Question;
    // The arguments of a call are worked out even when the column is off; only the writing is
    // skipped. Values that need Plain therefore stand inside their own if blocks, so that no text
    // is loaded into the editor for nothing.
    auto col = [this](bool on, const QString &shortHeading, const QString &longHeading, const QString &value) {
        if (on)
            AddColumn(true, shortHeading, longHeading, value);
    };
    // Asked for only when a heading below uses it, so that an empty label does not stop an export
    // that has no such column.
    const QString qInitial = o.BankQnNo || o.QuestionText || o.ShowFeedback ? Initial(d.QuestionLabel) : QString();
    col(o.BankQnNo, Cut(d.BankLabel, 8), d.BankLabel, q.BankName());
    col(o.BankQnNo, qInitial + QStringLiteral(" No."), d.QuestionLabel + QStringLiteral(" Number"),
        QString::number(q.Number()));
    col(o.Title, QStringLiteral("Title"), QStringLiteral("Title"), Field(q.Title()));
    if (o.Category) {
        // A question can have several categories; their paths are joined as comma text into a
        // single cell.
        TStringList paths;
        for (int i = 0; i < q.FullCategories().Count(); ++i)
            paths.Add(q.FullCategories()[i]);
        col(true, Cut(d.CategoryLabel, 8), d.CategoryLabel, paths.CommaText());
    }
    if (o.QuestionText) {
        col(true, qInitial + QStringLiteral(" Text"), d.QuestionLabel + QStringLiteral(" Text"), Plain(text.Text()));
        if (o.EssayModel) {
            // Only a TSWAQuestion has its model answer here. Other styles get "n/a", so that the
            // column is there for all of them; those with essay parts write their model answers
            // with the items.
            QString model = QStringLiteral("n/a");
            VisitSomeStyles(text, [&](const TSWAQuestion &swa) { model = Plain(swa.Answer()); });
            col(true, qInitial + QStringLiteral(" Model"), d.QuestionLabel + QStringLiteral(" Model Answer"), model);
        }
    }
    if (o.ShowFeedback) {
        // A style that prints no feedback still gets both cells, so the columns after them stay in
        // place.
        const bool has = QuestionStyleTraits(Style).PrintsFeedback;
        col(true, qInitial + QStringLiteral(" +Feed"), d.QuestionLabel + QLatin1Char(' ') + d.PosFeedbackLabel,
            has ? Plain(text.Feedback()) : QStringLiteral("n/a"));
        col(true, qInitial + QStringLiteral(" -Feed"), d.QuestionLabel + QLatin1Char(' ') + d.NegFeedbacklabel,
            has ? Plain(text.NegFeedback()) : QStringLiteral("n/a"));
    }
    col(o.Synopsis, Cut(d.SynopsisLabel, 8), d.SynopsisLabel, Field(q.Synopsis()));
    // With the objectives table in use the four columns come from levels 1 to 4 of the question's
    // tree, and one cell may hold several names on separate lines. Otherwise they come from the
    // question's own plain fields.
    const bool tree = d.ObjectivesTable;
    col(o.Course, Cut(d.CourseLabel, 8), d.CourseLabel, tree ? ObjectiveLevel(q, 1) : Field(q.Course()));
    col(o.Skill, Cut(d.SkillLabel, 8), d.SkillLabel, tree ? ObjectiveLevel(q, 2) : Field(q.Skill()));
    col(o.Subject, Cut(d.SubjectLabel, 8), d.SubjectLabel, tree ? ObjectiveLevel(q, 3) : Field(q.Subject()));
    col(o.Objective, Cut(d.ObjectiveLabel, 8), d.ObjectiveLabel, tree ? ObjectiveLevel(q, 4) : Field(q.Objective()));
    col(o.Personnel, Cut(d.PersonnelLabel, 8), d.PersonnelLabel, Field(q.Personnel()));
    col(o.Equipment, Cut(d.EquipmentLabel, 8), d.EquipmentLabel, Field(q.Equipment()));
    col(o.Status, QStringLiteral("Status"), d.QuestionLabel + QStringLiteral(" Status"), q.GetUserStatusString());
    col(o.Style, QStringLiteral("Style"), d.QuestionLabel + QStringLiteral(" Style"), StyleCaption(Style));
    col(o.Time, QStringLiteral("Time"), QStringLiteral("Time for Completion"), QString::number(q.QnTime()));
    col(o.Comment, QStringLiteral("Comments"), QStringLiteral("Comments"), Field(q.Comments()));
    col(o.Documents, QStringLiteral("Docs"), QStringLiteral("Associated Documents"), Field(q.Documents()));
    col(o.CrossRef, Cut(d.CrossRefLabel, 8), d.CrossRefLabel, Field(q.CrossRef()));
    col(o.Keywords, QStringLiteral("Keywords"), QStringLiteral("Keywords"), q.Keywords().Text());
    col(o.Linked, QStringLiteral("Linked"), QStringLiteral("Linked ") + d.QuestionLabel + QLatin1Char('s'),
        q.Linked().CommaText());
    col(o.Related, QStringLiteral("Related"), QStringLiteral("Related ") + d.QuestionLabel + QLatin1Char('s'),
        q.Related().CommaText());
    col(o.History, QStringLiteral("History"), d.QuestionLabel + QStringLiteral(" History"),
        HistoryText(q.GetChanges()));
    if (o.Review) {
        // The members are references, so nothing is copied. A temporary bound to one in this
        // braced list lives as long as the array, which covers the loop below.
        const struct {
            bool Show;
            const QString &Label;
            const QString &Value;
        } review[] = {{d.ShowWriterCode, d.WriterCodeLabel, q.WriterCode()},
                      {d.ShowAccessNo, d.AccessNoLabel, q.AccessNo()},
                      {d.ShowStage2Ref, d.Stage2RefLabel, q.Stage2Ref()},
                      {d.ShowProofReadingQA, d.ProofReadingQALabel, q.ProofReadingQA()},
                      {d.ShowSyllabusQA, d.SyllabusQALabel, q.SyllabusQA()},
                      {d.ShowStructuralQA, d.StructuralQALabel, q.StructuralQA()}};
        for (const auto &field : review)
            col(field.Show, Cut(field.Label, 8), field.Label, Field(field.Value));
    }
    // The position in the list of all flags is also the number GetFlag takes. Hidden flags are
    // skipped without closing the gap, so j must not be replaced by a count of the visible ones.
    if (o.Flags)
        for (int j = 0; j < d.Flags.Count(); ++j)
            if (const TFlagType *flag = d.Flags.Items(j); flag && flag->Visible())
                col(true, Cut(flag->Description(), 8), flag->Description(),
                    q.GetFlag(j) ? QStringLiteral("True") : QStringLiteral("False"));
}

// Adds the scores of the question as a whole, read from StatsText; without that text there are no
// score columns. The right answer is added here only for the styles that have a single one.
void TQuestionExport::ScoreColumns()
{
    const TReportOptions &o = Options;
    const TDefaults &d = *Defaults;
    if (!StatsText)
        return;
    auto six = [&](float correct, float incorrect, float voidScore, float passMark, float ebel, float cct) {
        if (!o.ShowScores)
            return;
        AddColumn(true, QStringLiteral("Correct"), QStringLiteral("Correct Score"), Score(correct));
        AddColumn(true, QStringLiteral("Incorr"), QStringLiteral("Incorrect Score"), Score(incorrect));
        AddColumn(true, QStringLiteral("Void"), QStringLiteral("Void Score"), Score(voidScore));
        AddColumn(true, Cut(d.PassMarkLabel, 8), d.PassMarkLabel, Score(passMark));
        AddColumn(true, QStringLiteral("Ebel"), QStringLiteral("Ebel Score"), Score(ebel));
        AddColumn(true, Cut(d.CCTScoreLabel, 8), d.CCTScoreLabel, Score(cct));
    };
    auto essayLike = [&](float maxScore, float passMark, float ebel, float cct) {
        if (!o.ShowScores)
            return;
        // The two headings and then the two values are added in the same order, which comes to the
        // same as two AddColumn calls.
        AddHeading(QStringLiteral("MaxScore"), QStringLiteral("Maximum Score"));
        AddHeading(Cut(d.PassMarkLabel, 8), d.PassMarkLabel);
        Row.Add(Score(maxScore));
        Row.Add(Score(passMark));
        AddColumn(true, QStringLiteral("Ebel"), QStringLiteral("Ebel Score"), Score(ebel));
        AddColumn(true, Cut(d.CCTScoreLabel, 8), d.CCTScoreLabel, Score(cct));
    };
    const auto sixOf = [&](const auto &t) {
        six(t.Correct(), t.Incorrect(), t.Void(), t.PassMark(), t.EbelScore(), t.CCTScore());
    };
    // A question's texts are always of its style's class (a change of style drops them), so each case is the
    // question's own style.
    VisitStyle(
        *StatsText,
        TStyleCases{[&](const TSCAQuestion &sca) {
                        if (o.ShowCorrect)
                            AddColumn(true, Cut(d.CorrectLabel, 8), d.CorrectLabel, sca.GetItemString(sca.Answer()));
                        sixOf(sca);
                    },
                    [&](const TMTFQuestion &mtf) { sixOf(mtf); },
                    [&](const TSTFQuestion &stf) {
                        if (o.ShowCorrect)
                            AddColumn(true, Cut(d.CorrectLabel, 8), d.CorrectLabel,
                                      TSTFQuestion::AnswerString(stf.Answer()));
                        sixOf(stf);
                    },
                    [&](const TEssayQuestion &essay) {
                        essayLike(essay.MaxScore(), essay.PassMark(), essay.EbelScore(), essay.CCTScore());
                    },
                    [&](const TSWAQuestion &swa) {
                        if (o.ShowScores)
                            AddColumn(true, QStringLiteral("Score"), QStringLiteral("Score"), Score(swa.MaxScore()));
                    },
                    [](const TEMQuestion &) {}, [](const TOSCEStation &) {}});
}

void TQuestionExport::SummaryColumns()
{
    const TReportOptions &o = Options;
    if (!(o.StatsTimesUsed || o.StatsLastUsed || o.StatsTotalCands || o.StatsMeanFacility))
        return;
    // Holds every entry in stored order, so the index GetLatestStats gives for the text's own list
    // fits this one too.
    std::vector<TQnStats *> entries;
    if (StatsText)
        for (const auto &s : StatsText->Stats())
            entries.push_back(s.get());
    int totalCands = 0;
    bool someWithoutCands = false;
    // One entry without candidates is enough to change how the mean is worked out below, as it
    // cannot be weighted.
    for (const TQnStats *s : entries) {
        if (s->NoOfCands() >= 1)
            totalCands += s->NoOfCands();
        else
            someWithoutCands = true;
    }
    if (o.StatsTimesUsed)
        AddColumn(true, QStringLiteral("TimeUsed"), QStringLiteral("Times Used"), QString::number(entries.size()));
    if (o.StatsLastUsed) {
        const int latest = StatsText ? StatsText->GetLatestStats() : -1;
        AddColumn(true, QStringLiteral("LastUsed"), QStringLiteral("Last Used"),
                  latest < 0 ? QStringLiteral("n/a") : Date(entries[std::size_t(latest)]->TestDate()));
    }
    if (o.StatsTotalCands)
        AddColumn(true, QStringLiteral("TotCands"), QStringLiteral("Total Candidates"),
                  totalCands < 1 ? QStringLiteral("n/a") : QString::number(totalCands));
    if (o.StatsMeanFacility) {
        // With 10 candidates at 0.5 and 30 at 0.7, the weighted mean is (5 + 21) / 40 = 0.65. If
        // any entry lacks candidates, each mean counts once instead, which would give 0.60 for the
        // same two.
        double sum = 0, divisor = 0;
        if (someWithoutCands) {
            for (const TQnStats *s : entries)
                if (!std::isnan(s->Mean())) {
                    sum += s->Mean();
                    divisor += 1;
                }
        } else {
            // Weighted by the candidates of the entries that have a mean, so that an entry without one does not
            // pull the mean down.
            for (const TQnStats *s : entries)
                if (!std::isnan(s->Mean())) {
                    sum += double(s->NoOfCands()) * s->Mean();
                    divisor += s->NoOfCands();
                }
        }
        // The divisor stays 0 when no entry has a mean, or when there are no entries, and the
        // division is then left out.
        const float mean = std::fabs(divisor) < 0.0001 ? NAN : float(sum / divisor);
        // The heading tells which of the two means it is. Questions of one style can differ here,
        // and MergeHeadings then puts both names in the one heading cell.
        if (someWithoutCands)
            AddColumn(true, QStringLiteral("MeanFac"), QStringLiteral("Mean Facility"), Score(mean));
        else
            AddColumn(true, QStringLiteral("TotMean"), QStringLiteral("Overall Mean"), Score(mean));
    }
}

void TQuestionExport::QuestionStatistics()
{
    // Emptied for each language, or the entries of the one before would be written again. When
    // statistics are off or missing it stays empty, which the later steps take as no statistics.
    DatedStats.clear();
    if (!StatsOn() || !StatsText || StatsText->Stats().empty())
        return;
    const TDefaults &d = *Defaults;
    if (Options.AllStats) {
        std::vector<std::pair<QString, TQnStats *>> keyed;
        for (const auto &s : StatsText->Stats()) {
            // The date comes first, as year, month, day, so sorting the keys as text sorts by
            // date: 20230105 comes before 20240210. Subject and filter settle the order within a
            // day, and only when they are shown.
            QString key = FormatDateTime(QStringLiteral("yyyymmdd"), s->TestDate());
            if (d.ShowStatsSubject)
                key += s->Subject();
            if (d.ShowStatsFilter)
                key += s->Filter();
            keyed.emplace_back(key, s.get());
        }
        // Stable, so that entries with equal keys keep their stored order from run to run.
        std::stable_sort(keyed.begin(), keyed.end(),
                         [](const auto &a, const auto &b) { return CompareText(a.first, b.first) < 0; });
        for (const auto &entry : keyed)
            DatedStats.push_back(entry.second);
        // Runs from the last entry to the first, so the newest is written first, while DatedStats
        // itself stays oldest first. Entries with equal keys come out in the reverse of their
        // stored order.
        for (int k = int(DatedStats.size()) - 1; k >= 0; --k) {
            // On separate rows only the first entry written names the columns; on one line each
            // entry has columns of its own and names them again.
            HeadingsWanted = k == int(DatedStats.size()) - 1 || Options.OneLine;
            const int before = Row.Count();
            AddQuestionStatsColumns(*this, *DatedStats[std::size_t(k)]);
            // An entry that wrote no question columns needs no row of its own.
            if (!Options.OneLine && k > 0 && Row.Count() > before)
                NewRow(fQuestionLeadIn);
        }
    } else {
        const int latest = StatsText->GetLatestStats();
        DatedStats.push_back(StatsText->Stats()[std::size_t(latest)].get());
        HeadingsWanted = true;
        AddQuestionStatsColumns(*this, *DatedStats.front());
    }
}

// Question text, feedback or item statistics open the item section. Correct answers and scores
// alone do not; they only add cells once it is open.
bool TQuestionExport::ItemSectionWanted() const
{
    if (Options.QuestionText || Options.ShowFeedback)
        return true;
    return HaveDatedStats() && ItemStatsSwitchesOn(Options, Style);
}

// Decides whether an item gets a place in the export. Outside an examination print or a choice of
// items, and for styles whose items are not chosen one by one, every item passes but the blank
// ones of a station. A missing item counts as not selected.
bool TQuestionExport::ItemExported(const TBaseQuestion &text, int index) const
{
    // A station's item holding nothing but its number (a new item left blank) has no place on the mark sheet,
    // so it has none in the file either.
    if (QuestionStyleTraits(Style).Station && !text.ItemHasText(index))
        return false;
    const TQuestionStyleTraits &style = QuestionStyleTraits(Style);
    if (!(Options.ExamPrint || Options.ItemsSelected) || !style.ItemsChosenPerExam)
        return true;
    const TCustomItem *item = text.GetItem(index);
    const bool selected = item && item->ExamStatus() == estSelected;
    // An item chosen within the question is set; a stem that is a question of the examination is set when it is
    // the one printed (or the whole question is).
    if (!style.ItemsAreExamQuestions && selected)
        return true;
    // A CurrentItem below 0 means the whole question is printed and every stem passes. With
    // CurrentItem 2 only index 2 passes here; another stem needs to be selected, with
    // ItemsSelected on.
    if (style.ItemsAreExamQuestions && Options.ExamPrint &&
        (Question.CurrentItem() < 0 || Question.CurrentItem() == index))
        return true;
    return Options.ItemsSelected && selected;
}

void TQuestionExport::OptionsItemsAndAnswers(TBaseQuestion &text)
{
    const TReportOptions &o = Options;
    const TDefaults &d = *Defaults;
    // -1 means that no stem of that kind has had its headings written yet, which has to start over
    // for each language.
    fSingleBlockStart = -1;
    fMultipleBlockStart = -1;
    if (o.QuestionText)
        VisitSomeStyles(text, [&](const TEMQuestion &em) {
            const int count = int(em.Options().size());
            for (int i = 0; i < count; ++i) {
                // Option numbers count from 1, the list from 0. Each option has a row of its own
                // unless all goes on one line, and only the first row names the columns.
                const bool headings = i == 0 || o.OneLine;
                AddColumn(headings, Initial(d.OptionLabel) + QStringLiteral(" No."),
                          d.OptionLabel + QStringLiteral(" Number"), em.GetOptionString(i + 1));
                AddColumn(headings, Initial(d.OptionLabel) + QStringLiteral(" Text"),
                          d.OptionLabel + QStringLiteral(" Text"), Plain(em.Options()[std::size_t(i)]->Text()));
                if (!o.OneLine) {
                    if (i < count - 1)
                        NewRow(fStatsLeadIn);
                    else
                        fStatsLeadIn = Row.Count();
                }
            }
        });
    if (!ItemSectionWanted() || text.Items().empty())
        return;
    // The items start on the row still open from the options or statistics, and every later item
    // starts under the first one.
    const int itemLeadIn = Row.Count();
    FirstItem = true;
    for (int i = 0; i < int(text.Items().size()); ++i) {
        // Tested before the row is started, so an item left out makes no empty row and does not
        // use up the headings due to the first one written.
        if (!ItemExported(text, i))
            continue;
        if (!FirstItem && !o.OneLine)
            NewRow(itemLeadIn);
        ItemColumns(text, i);
        if (HaveDatedStats())
            AddItemStatsRows(*this, i, false);
        VisitSomeStyles(text, [&](TEMQuestion &em) { EMAnswerBlock(em, i); });
        // Also tells ItemColumns whether to write headings: once for separate rows, for every item
        // on one line.
        FirstItem = o.OneLine;
    }
}

void TQuestionExport::ItemColumns(TBaseQuestion &text, int index)
{
    const TReportOptions &o = Options;
    const TDefaults &d = *Defaults;
    TCustomItem *item = text.GetItem(index);
    if (!item)
        return;
    const bool h = FirstItem;
    const QString initial = Initial(d.ItemLabel);
    // The number is the item's place in the question, so leaving items out makes gaps in the
    // numbers and does not change them.
    AddColumn(h, initial + QStringLiteral(" No."), d.ItemLabel + QStringLiteral(" Number"), QString::number(index + 1));
    if (o.QuestionText)
        AddColumn(h, initial + QStringLiteral(" Text"), d.ItemLabel + QStringLiteral(" Text"), Plain(item->Text()));
    if (QuestionStyleTraits(Style).EssayParts && o.EssayModel) {
        // Stays empty when the part is missing; the cell is added all the same, to keep the
        // following columns in place.
        QString model;
        VisitSomeStyles(text, [&](const TEssayQuestion &essay) {
            if (const TEssayItem *part = essay.Part(index))
                model = Plain(part->Answer());
        });
        AddColumn(h, initial + QStringLiteral(" Model"), d.ItemLabel + QStringLiteral(" Model Answer"), model);
    }
    // Single true/false has no items, so every style that prints feedback has it on its items too.
    if (o.ShowFeedback && QuestionStyleTraits(Style).PrintsFeedback) {
        AddColumn(h, initial + QStringLiteral(" +Feed"), d.ItemLabel + QLatin1Char(' ') + d.PosFeedbackLabel,
                  Plain(item->Feedback()));
        AddColumn(h, initial + QStringLiteral(" -Feed"), d.ItemLabel + QLatin1Char(' ') + d.NegFeedbacklabel,
                  Plain(item->NegFeedback()));
    }
    if (o.ShowCorrect)
        VisitSomeStyles(text, [&](const TMTFQuestion &mtf) {
            if (const TMTFItem *tf = mtf.MTFItem(index))
                AddColumn(h, QStringLiteral("Correct"), QStringLiteral("Correct"),
                          TMTFItem::AnswerString(tf->Answer()));
        });
    VisitSomeStyles(text, [&](TEMQuestion &em) {
        TEMItem *stem = em.Stem(index);
        if (!stem)
            return;
        // A stem has categories and keywords of its own, apart from the question's, and they are
        // written under the same headings further right.
        if (o.Category) {
            TStringList paths;
            for (int c = 0; c < stem->FullCategories().Count(); ++c)
                paths.Add(stem->FullCategories()[c]);
            AddColumn(h, Cut(d.CategoryLabel, 8), d.CategoryLabel, paths.CommaText());
        }
        if (o.Keywords)
            AddColumn(h, QStringLiteral("Keywords"), QStringLiteral("Keywords"), stem->Keywords().Text());
    });
    if (QuestionStyleTraits(Style).EssayParts && o.ShowScores)
        AddColumn(h, initial + QStringLiteral(" Score"), d.ItemLabel + QStringLiteral(" Score"), Score(item->Score()));
}

// Writes the answer, scores and response statistics of one stem. A stem with a single answer takes
// one run of cells, and one with several answers takes a set of cells for each response. The two
// kinds have different columns, so each kind has its own block of headings, started by the first
// stem of that kind.
void TQuestionExport::EMAnswerBlock(TEMQuestion &em, int index)
{
    const TReportOptions &o = Options;
    const TDefaults &d = *Defaults;
    TEMItem *stem = em.Stem(index);
    if (!stem || !(o.ShowCorrect || o.ShowScores || HaveDatedStats()))
        return;
    const bool responseStats = HaveDatedStats() && ResponseStatsSwitchesOn(o);
    // On one line every item repeats its block's headings, so that the headings stay over their values; on
    // separate rows each block's headings come once and the values are padded to stand under them.
    const bool oneLine = o.OneLine;
    if (!stem->Multiple()) {
        const bool headings = oneLine || fSingleBlockStart < 0;
        // Noted before the block's headings are added, so it is the position of the block's first
        // column.
        if (!oneLine && fSingleBlockStart < 0)
            fSingleBlockStart = Headings.Count();
        if (headings) {
            if (o.ShowCorrect)
                AddHeading(Cut(d.CorrectLabel, 8), d.CorrectLabel);
            if (o.ShowScores) {
                AddHeading(QStringLiteral("Correct"), QStringLiteral("Correct Score"));
                AddHeading(QStringLiteral("Incorr"), QStringLiteral("Incorrect Score"));
                AddHeading(QStringLiteral("Void"), QStringLiteral("Void Score"));
                AddHeading(Cut(d.PassMarkLabel, 8), d.PassMarkLabel);
                AddHeading(QStringLiteral("Ebel"), QStringLiteral("Ebel Score"));
                AddHeading(Cut(d.CCTScoreLabel, 8), d.CCTScoreLabel);
            }
        }
        if (!oneLine && fMultipleBlockStart >= 1 && fMultipleBlockStart < fSingleBlockStart)
            for (int k = 0; k < fSingleBlockStart - fMultipleBlockStart + 1; ++k)
                Row.Add(QString());
        if (o.ShowCorrect)
            Row.Add(em.GetOptionString(stem->Answer()));
        // The same order as the six headings above; a score added to one list has to be added to
        // the other.
        if (o.ShowScores)
            for (float score : {stem->Correct(), stem->Incorrect(), stem->Void(), stem->PassMark(), stem->EbelScore(),
                                stem->CCTScore()})
                Row.Add(Score(score));
        if (responseStats)
            for (int r = 0; r < int(stem->Responses().size()); ++r)
                AddResponseStatsRows(*this, index, r, r > 0);
        return;
    }
    const bool headings = oneLine || fMultipleBlockStart < 0;
    if (!oneLine && fMultipleBlockStart < 0)
        fMultipleBlockStart = Headings.Count();
    if (headings && o.ShowCorrect)
        AddHeading(QStringLiteral("Max."), QStringLiteral("Max. Answers"));
    // Called once for the block on separate rows, but before each response on one line. The
    // headings must match the cells written in the loop below in number and order.
    auto responseHeadings = [&] {
        AddHeading(Initial(d.OptionLabel) + QStringLiteral(" No."), d.OptionLabel + QStringLiteral(" No."));
        if (o.ShowCorrect)
            AddHeading(QStringLiteral("Correct"), QStringLiteral("Correct"));
        if (o.ShowScores) {
            AddHeading(QStringLiteral("Marked"), QStringLiteral("Score if marked"));
            AddHeading(QStringLiteral("Unmarked"), QStringLiteral("Score if not marked"));
        }
    };
    if (headings && !oneLine)
        responseHeadings();
    if (!oneLine && fSingleBlockStart >= 1 && fSingleBlockStart < fMultipleBlockStart)
        for (int k = 0; k < fMultipleBlockStart - fSingleBlockStart; ++k)
            Row.Add(QString());
    if (o.ShowCorrect)
        Row.Add(QString::number(stem->MaxAnswers()));
    // Now counts the cells up to and including the "Max." one, which is not repeated. With 10
    // cells before it the value is 11, and each later response's row starts with 11 blanks, under
    // the first response's number.
    if (!oneLine)
        fMultipleBlockStart = Row.Count();
    for (int j = 0; j < int(stem->Responses().size()); ++j) {
        const TEMResponse &response = *stem->Responses()[std::size_t(j)];
        if (j > 0 && !oneLine)
            NewRow(fMultipleBlockStart);
        if (oneLine)
            responseHeadings();
        Row.Add(em.GetOptionString(j + 1));
        if (o.ShowCorrect)
            Row.Add(response.Correct() ? QStringLiteral("Yes") : QStringLiteral("No"));
        if (o.ShowScores) {
            Row.Add(Score(response.MarkedScore()));
            Row.Add(Score(response.NotMarkedScore()));
        }
        if (responseStats)
            AddResponseStatsRows(*this, index, j, false);
    }
}

// The rows of all questions in a list share the heading row at index 0. The first question puts
// its headings there, marked as such; later ones are merged in column by column. Columns the row
// does not reach yet are appended, and headings beyond this question's own are left as they are.
void TQuestionExport::MergeHeadings()
{
    if (!Options.HeaderLine)
        return;
    const QString headingText = Headings.CommaText();
    if (!TQuestionStyleList::IsHeadingRow(List)) {
        List.InsertObject(0, headingText, TQuestionStyleList::HeadingMarker());
        return;
    }
    TStringList existing;
    existing.SetCommaText(List[0]);
    for (int p = 0; p < Headings.Count(); ++p) {
        if (existing.Count() < p + 1) {
            existing.Add(Headings[p]);
            continue;
        }
        // A heading cell can hold several names, one to a line. If it says "TotMean" and this
        // question has "MeanFac" there, both are kept; a name already present, in whatever case,
        // is not added again.
        TStringList lines;
        lines.SetText(existing[p]);
        bool found = false;
        for (int k = 0; k < lines.Count() && !found; ++k)
            found = SameText(lines[k], Headings[p]);
        if (!found)
            lines.Add(Headings[p]);
        QStringList joined = lines.ToQStringList();
        // Trimmed so that no empty line is left at either end of the cell.
        existing.Set(p, Trim(joined.join(QStringLiteral("\r\n"))));
    }
    List.Set(0, existing.CommaText());
    // The marker goes with the row's new text, so that the next question finds a heading row here
    // and does not insert a second.
    List.SetObject(0, TQuestionStyleList::HeadingMarker());
}

// ---------------------------------------------------------------------------------------------------------------
// The model's exporter

namespace
{

class TDocumentQuestionExporter : public IQuestionExporter
{
public:
    // Despite its name it writes no file: the rows end up in the lists of strings, for the caller
    // to use. One exporter object serves for one question and is gone after Run.
    void ExportToFile(TQuestion &question, TOvRichEdit &richEdit, TQuestionStyleList &strings,
                      const TReportOptions &options) override
    {
        TQuestionExport(question, richEdit, strings, options).Run();
    }
    void VarelPreview(TQuestion &question, const TReportOptions &options) override
    {
        TVarelPreview(question, options).Run();
    }
};

} // namespace

void InstallQuestionExport()
{
    // Static, because its address is handed over and has to stay good after this function returns.
    static TDocumentQuestionExporter exporter;
    SetQuestionExporter(&exporter);
}
