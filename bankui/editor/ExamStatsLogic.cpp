/*
 * Decides what the statistics window shows and stores, and exchanges it with the window as screens
 * and inputs keyed by control names. Start takes the question, the history rows and the mode, then
 * Opening gives the first screen; Start must come first because it makes the page of the
 * question's style that Opening uses. For a record on show, a visitor picks a page object that
 * fills in the part of the screen special to its class. Store writes the typed boxes into a new
 * record or a working copy and reports bad boxes in a check, and AddNewRecord or CommitEdit then
 * passes the result to the question or the history row.
 */
#include "bankui/editor/ExamStatsLogic.h"

#include "bankui/editor/StatsEntry.h"
#include "data/Defaults.h"
#include "model/Bank.h"
#include "model/EMQuestion.h"
#include "model/EssayQuestion.h"
#include "model/MTFQuestion.h"
#include "model/OSCEStation.h"
#include "model/OSCEStats.h"
#include "model/Question.h"
#include "model/QuestionStyleFactory.h"
#include "model/SCAQuestion.h"
#include "model/STFQuestion.h"
#include "model/SWAQuestion.h"
#include "model/StatsVisitor.h"
#include "model/StyleVisitor.h"
#include "util/SysUtils.h"

#include <algorithm>
#include <cmath>
#include <functional>

using namespace StatsEntry;

namespace
{

// Stands where a value does not exist or cannot be worked out, such as a share of zero candidates,
// so that it is not taken for a box left blank.
const QString kNA = QStringLiteral("n/a");

// Zero and negative numbers count as not set and give an empty text: 12 gives "12", 0 gives "".
QString IntText(int value)
{
    return value >= 1 ? QString::number(value) : QString();
}

// Swaps the three-letter prefix of the box's name, so "edtMean" becomes "lblMean". A box whose
// name has a prefix of another length would get the name of no label.
QString LabelName(const QString &box)
{
    return QStringLiteral("lbl") + box.mid(3);
}

// A box and its label together.
void ShowBox(TStatsScreen &s, const QString &box, bool visible)
{
    s.Visible[box] = visible;
    s.Visible[LabelName(box)] = visible;
}

// The records count pentiles from 1 and the array from 0, so values[0] is pentile(1) and values[4]
// is pentile(5).
std::array<float, 5> FivePentiles(const std::function<float(int)> &pentile)
{
    std::array<float, 5> values{};
    for (int i = 0; i < 5; ++i)
        values[size_t(i)] = pentile(i + 1);
    return values;
}

// A proportion, not a percentage: 30 of 120 gives 0.25, shown to three decimals. A count of zero
// or less gives "n/a" before the division is reached.
QString Share(int n, int count)
{
    return count <= 0 ? kNA : FloatText(float(double(n) / count), QStringLiteral("%6.3f"));
}

// The right/wrong tables and the response chart of a true/false answer over count responses.
void TrueFalseTables(TStatsScreen &s, const TTrueFalseAnswerStats &a, int count, const QString &thirds,
                     const QString &discrim, const QString &responses)
{
    // The fourth figure of a row is the total of its three thirds: 10, 8 and 5 right answers give
    // 23.
    auto sum = [](int x, int y, int z) { return CountText(x + y + z); };
    s.Rows[thirds] = {{QStringLiteral("Right"), CountText(a.TopThirdRight()), CountText(a.MidThirdRight()),
                       CountText(a.LowThirdRight()), sum(a.TopThirdRight(), a.MidThirdRight(), a.LowThirdRight()),
                       FloatText(a.TestMeanRight())},
                      {QStringLiteral("Wrong"), CountText(a.TopThirdWrong()), CountText(a.MidThirdWrong()),
                       CountText(a.LowThirdWrong()), sum(a.TopThirdWrong(), a.MidThirdWrong(), a.LowThirdWrong()),
                       FloatText(a.TestMeanWrong())},
                      {QStringLiteral("No Answer"), CountText(a.TopThirdVoid()), CountText(a.MidThirdVoid()),
                       CountText(a.LowThirdVoid()), sum(a.TopThirdVoid(), a.MidThirdVoid(), a.LowThirdVoid()),
                       FloatText(a.TestMeanVoid())}};
    // The order here is the order of the rows in the discrimination table; the Void row follows
    // them.
    const struct {
        const char *Caption;
        int Cands;
        float Disc, Mean;
    } answers[] = {{"D", a.CandsDontKnow(), a.ItemDiscDK(), a.TestPCMeanDK()},
                   {"F", a.CandsFalse(), a.ItemDiscFalse(), a.TestPCMeanFalse()},
                   {"T", a.CandsTrue(), a.ItemDiscTrue(), a.TestPCMeanTrue()}};
    std::vector<QStringList> &rows = s.Rows[discrim];
    rows.clear();
    for (const auto &answer : answers) {
        // Without responses there is nothing to take a share of, so the three figures read "n/a"
        // together, whatever discrimination or mean the record holds.
        if (count <= 0)
            rows.push_back({QString::fromLatin1(answer.Caption), kNA, kNA, kNA});
        else
            rows.push_back({QString::fromLatin1(answer.Caption), Share(answer.Cands, count),
                            FloatText(answer.Disc, QStringLiteral("%6.3f")),
                            FloatText(answer.Mean, QStringLiteral("%6.1f"))});
    }
    // Blank and multiple answers are pooled: 3 blank and 2 multiple of 50 responses give 0.1. The
    // row has no discrimination or mean, so it ends after the share.
    rows.push_back({QStringLiteral("Void"), Share(a.CandsBlank() + a.CandsMulti(), count)});
    // The chart is hidden and given no slices when nobody responded, which also keeps the
    // percentages below from dividing by zero. Slices are percentages, unlike the shares in the
    // table: 20 of 80 is a slice of 25.
    s.Visible[responses] = count >= 1;
    if (count >= 1)
        s.Slices[responses] = {{QStringLiteral("Multi"), a.CandsMulti() * 100.0 / count},
                               {QStringLiteral("Blank"), a.CandsBlank() * 100.0 / count},
                               {QStringLiteral("Don't Know"), a.CandsDontKnow() * 100.0 / count},
                               {QStringLiteral("False"), a.CandsFalse() * 100.0 / count},
                               {QStringLiteral("True"), a.CandsTrue() * 100.0 / count}};
}

// The description of the range a value falls in (lower bound excluded), if any.
void Describe(TStatsScreen &s, const QString &label, float value, int count,
              const std::function<const TFacilityRange *(int)> &range)
{
    // NaN marks a value that is not set. The label then keeps the text the caller gave it, which
    // ItemInto has made empty.
    if (std::isnan(value))
        return;
    // The loop runs on after a match, so where ranges overlap the last one wins. With ranges 0 to
    // 0.3 and 0.3 to 0.7, a value of 0.3 gets the first description and a value of 0 gets none.
    // The function must return a range for each index below count, as the result is used without a
    // test.
    for (int i = 0; i < count; ++i)
        if (const TFacilityRange *r = range(i); r->Lower < value && value <= r->Upper)
            s.Texts[label] = r->Description;
}

} // namespace

// ---------------------------------------------------------------------------------------------------------------
// The page of each kind of record

class TStatsPage
{
public:
    // A page keeps references to the logic and, in the derived classes, to its record, so both
    // must outlive it. PageOf makes a new page for each call; the one in fStylePage lives on
    // beside fStyleRecord.
    explicit TStatsPage(TExamStatsLogic &logic) : fLogic(logic) {}
    // Pages are owned and destroyed through pointers to this class, which needs the virtual
    // destructor.
    virtual ~TStatsPage() = default;

    // The page while a use is viewed or edited.
    virtual void ViewLayout(TStatsScreen &s) const = 0;
    // The page while a use is typed in; it may give the record its items.
    virtual void EntryLayout(TStatsScreen &s) { s.Pages[QStringLiteral("pgcStyle")] = QStringLiteral("tbsEssayStats"); }
    // The answers a typed use may give, and the boxes that take one letter.
    virtual void PrepareEntry(TStatsScreen &) {}
    // The style's part of a use.
    virtual void Show(TStatsScreen &s) = 0;
    // The tab bar over the record's items, and its captions.
    virtual QString ItemTabBar() const { return QString(); }
    // These defaults suit a page without item tabs: an empty bar name tells ItemTabs to leave tabs
    // alone, and showing or storing an item does nothing.
    virtual QStringList ItemTabs() const { return {}; }
    virtual void ShowItem(int, TStatsScreen &) {}
    virtual void StationItem(int, TStatsScreen &) const {}
    // Whether the item boxes take values for a typed correct response.
    virtual bool AnswerEnables(const QString &) const { return true; }
    virtual void StoreItem(int, const TStatsInput &, TStatsCheck &) {}
    // Called after the logic has stored the boxes common to all styles. A page that does not
    // override it adds nothing to them.
    virtual void Store(const TStatsInput &, TStatsCheck &) {}

protected:
    // The boxes of the essay page: parts passed, facility and correlation, and the parts' rows.
    void ShowParts(TStatsScreen &s, const TQnStats *record, int passed, float facility, float corr) const
    {
        s.Texts[QStringLiteral("edtEssayPassed")] = CountText(passed);
        s.Texts[QStringLiteral("edtEssayFacility")] = FloatText(facility);
        s.Texts[QStringLiteral("edtEssayCorr")] = FloatText(corr);
        const QString list = QStringLiteral("lvEssayStats");
        s.Headings[{list, 0}] = Defaults->ItemLabel;
        // Stations use column 2 of this list for the number passed. Part rows leave that cell
        // empty, so its heading is blanked as well.
        s.Headings[{list, 2}] = QString();
        std::vector<QStringList> &rows = s.Rows[list];
        rows.clear();
        // Without a record the list stays empty; the boxes above were filled from the arguments
        // alone.
        if (!record)
            return;
        int position = 0;
        for (const auto &item : record->Items()) {
            // Counted before the tests below, so a part keeps the label of its place in the
            // record: if the second item is skipped, the rows are labelled as items 1 and 3.
            ++position;
            const TEssayItemStats *part = nullptr;
            // The function runs just for an item of the class it names, so part stays null for
            // another kind of item and the item is skipped.
            VisitSomeStyles(*item, [&](const TEssayItemStats &stats) { part = &stats; });
            // A record can hold figures for several filters and subjects. Those that differ from
            // the record's own are left out, so that the rows agree with the boxes above them.
            if (!part || part->Filter() != record->Filter() || part->Subject() != record->Subject())
                continue;
            rows.push_back({fLogic.ItemLabel(position), CountText(part->CandCount()), QString(),
                            FloatText(part->Mean()), FloatText(part->Facility()), FloatText(part->StdDev()),
                            FloatText(ShownCorrelation(part->CorrCoeff()))});
        }
    }
    void PartsLayout(TStatsScreen &s, bool parts, bool station) const
    {
        // The essay page serves three kinds of layout: plain and short answer pages pass false for
        // both flags, essays list their parts, and stations add the item tabs, the item panel and
        // the pass mark.
        s.Pages[QStringLiteral("pgcStyle")] = QStringLiteral("tbsEssayStats");
        s.Visible[QStringLiteral("lvEssayStats")] = parts;
        s.Visible[QStringLiteral("tabOSCEItems")] = station;
        s.Visible[QStringLiteral("pnlOSCEItem")] = station;
        ShowBox(s, QStringLiteral("edtEssayPassMark"), station);
    }
    // The boxes every single-answer page reads: facility, discrimination and point biserial.
    struct TAnswerValues {
        float Facility, ItemDisc, PointBiser;
    };
    // The question's own values are read discrimination first, an item's point biserial first.
    TAnswerValues ReadAnswerValues(const TStatsInput &in, TStatsCheck &check, const QString &facility,
                                   const QString &disc, const QString &biser, bool discFirst) const
    {
        TAnswerValues v{};
        v.Facility = fLogic.ReadFloatBox(in, check, facility);
        // The order of reading decides which bad box gets the focus, because Invalid keeps the
        // first one it is told of, and it also sets the order of the messages.
        if (discFirst)
            v.ItemDisc = fLogic.ReadFloatBox(in, check, disc);
        v.PointBiser = fLogic.ReadFloatBox(in, check, biser);
        if (!discFirst)
            v.ItemDisc = fLogic.ReadFloatBox(in, check, disc);
        return v;
    }

    TExamStatsLogic &fLogic;
};

namespace
{

// The page while there is no record to show: the use's boxes and parts, empty.
class TPlainPage : public TStatsPage
{
public:
    using TStatsPage::TStatsPage;
    void ViewLayout(TStatsScreen &s) const override { PartsLayout(s, false, false); }
    void Show(TStatsScreen &s) override { ShowParts(s, nullptr, 0, NAN, NAN); }
};

// The single-answer page of single and multiple correct answer questions and of single true/false ones: the
// answer's boxes, its counts and discrimination tables and its charts.
class TSingleAnswerPage : public TStatsPage
{
public:
    using TStatsPage::TStatsPage;
    void ViewLayout(TStatsScreen &s) const override
    {
        s.Pages[QStringLiteral("pgcStyle")] = QStringLiteral("tbsSCAGraphs");
    }
    void EntryLayout(TStatsScreen &s) override
    {
        s.Pages[QStringLiteral("pgcStyle")] = QStringLiteral("tbsSCATables");
        // Entry shows the counts table, and the switches between tables and to the graphs are
        // hidden just below, so this choice stays in force while typing.
        s.SCACounts = true;
        // With the discrimination table hidden there is nothing for its switch to show.
        for (const char *name : {"btnSCAGraphs", "lvSCADiscrim", "btnSCACounts", "btnSCADiscrim"})
            s.Visible[QString::fromLatin1(name)] = false;
        ShowBox(s, QStringLiteral("edtExamQnNo"), true);
    }

protected:
    // The three values come as finished texts rather than numbers because the true/false page
    // passes "n/a" for them when no correct answer is recorded.
    void ShowValues(TStatsScreen &s, const QString &facility, const QString &disc, const QString &biser,
                    const QString &answer, const std::array<float, 5> &pentiles) const
    {
        s.Texts[QStringLiteral("edtSCAFacility")] = facility;
        s.Texts[QStringLiteral("edtSCADiscrimination")] = disc;
        s.Texts[QStringLiteral("edtSCAPointBiser")] = biser;
        // The logic keeps the correct answer as well as the screen, so it must be set whenever the
        // answer box is filled from a record.
        fLogic.SetCorrectAnswer(answer);
        s.Texts[QStringLiteral("edtSCAAnswer")] = answer;
        s.Pentiles[QStringLiteral("chtPentiles")] = pentiles;
        s.SCACounts = true;
    }
    // The question's facility, discrimination and point biserial.
    template <class T> void StoreValues(T &record, const TStatsInput &in, TStatsCheck &check) const
    {
        const TAnswerValues v =
            ReadAnswerValues(in, check, QStringLiteral("edtSCAFacility"), QStringLiteral("edtSCADiscrimination"),
                             QStringLiteral("edtSCAPointBiser"), true);
        // The values are stored even if a box was invalid. That does not touch the history, since
        // the target is the new record or the working copy and the check tells the caller of the
        // failure.
        record.SetFacility(v.Facility);
        record.SetItemDisc(v.ItemDisc);
        record.SetPointBiser(v.PointBiser);
    }
    // The typed correct response's place among the answers (as typed, or its first letter upper case), or -1.
    int ReadAnswer(const TStatsInput &in, TStatsCheck &check, bool firstLetter) const
    {
        const QString answer = in.Text(QStringLiteral("edtSCAAnswer")).trimmed();
        // An empty box gives -2, apart from the -1 of an invalid answer. Both leave the record's
        // answer as it was, but -1 comes with a message, and the true/false page reacts to it
        // alone.
        if (answer.isEmpty())
            return -2;
        // With firstLetter set, "true" is cut to "T" and matches. Without it the text must equal a
        // label exactly, including its case.
        const int position = int(fLogic.CorrectAnswers().indexOf(firstLetter ? answer.left(1).toUpper() : answer));
        if (position < 0)
            check.Invalid(QStringLiteral("edtSCAAnswer"), Defaults->CorrectLabel + QStringLiteral(" invalid"));
        return position;
    }
};

// Answers here are item labels and are stored by position from 0. The record holds one entry per
// possible response, where number -1 stands for a blank answer and -2 for several answers at once.
class TSCAPage : public TSingleAnswerPage
{
public:
    TSCAPage(TExamStatsLogic &logic, TSCAQnStats &record) : TSingleAnswerPage(logic), fRecord(record) {}
    void PrepareEntry(TStatsScreen &s) override
    {
        const TBaseQuestion *text = fLogic.Text();
        // Labels are asked for from 1 but land in the list from 0, which is the form SetAnswer
        // takes: the label of the second item is answer 1. The list is only appended to here, so
        // Opening empties it first.
        for (int i = 1; text && i <= int(text->Items().size()); ++i)
            fLogic.Answers() << text->GetItemString(i);
        // The stored flag is true for upper case and false for lower case. Other numberings make
        // no entry, since a label such as 10 needs more than one character.
        const TNumberStyle numbering = text ? text->ItemNumbering() : nsNone;
        if (numbering == nsUpperCase || numbering == nsLowerCase)
            s.OneLetter[QStringLiteral("edtSCAAnswer")] = numbering == nsUpperCase;
    }
    void Show(TStatsScreen &s) override
    {
        const TSCAQnStats &r = fRecord;
        ShowValues(s, FloatText(r.Facility()), FloatText(r.ItemDisc()), FloatText(r.PointBiser()),
                   r.Answer() >= 0 ? fLogic.ItemLabel(r.Answer() + 1) : QString(),
                   FivePentiles([&r](int i) { return r.Pentiles(i); }));
        // Both references stay in use while the other key is added, so the map behind Rows must
        // not move its values on insertion.
        std::vector<QStringList> &counts = s.Rows[QStringLiteral("lvItems")];
        std::vector<QStringList> &discrim = s.Rows[QStringLiteral("lvSCADiscrim")];
        counts.clear();
        discrim.clear();
        std::vector<std::pair<QString, double>> &slices = s.Slices[QStringLiteral("chtResponses")];
        slices.clear();
        int voidCount = 0;
        bool any = false;
        for (const auto &item : r.Items()) {
            const TSCAItemStats *response = nullptr;
            VisitSomeStyles(*item, [&](const TSCAItemStats &stats) { response = &stats; });
            // Responses counted for another subject or filter are skipped, as they would be added
            // to figures that belong to a different group of candidates.
            if (!response || response->Filter() != r.Filter() || response->Subject() != r.Subject())
                continue;
            any = true;
            // Response numbers start at 0 while labels start at 1, so number 2 gets the label of
            // item 3.
            const QString caption = response->ItemNo() == -2   ? QStringLiteral("Multi")
                                    : response->ItemNo() == -1 ? QStringLiteral("Blank")
                                                               : fLogic.ItemLabel(response->ItemNo() + 1);
            counts.push_back({caption, CountText(response->TopThird()), CountText(response->MidThird()),
                              CountText(response->LowThird()), CountText(response->ThisResp()),
                              FloatText(response->TestMean())});
            // The percentage is of the candidates in the use, not of the responses listed, so the
            // slices need not add up to 100.
            if (r.NoOfCands() > 0)
                slices.emplace_back(caption, response->ThisResp() * 100.0 / r.NoOfCands());
            if (response->ItemNo() < 0) {
                // A negative count means that it is not known, and it must not lower the sum: 4
                // blank and -1 multiple give 4.
                voidCount += std::max(0, response->ThisResp());
            } else {
                const QString p =
                    response->ThisResp() < 0 || r.NoOfCands() < 1 ? kNA : Share(response->ThisResp(), r.NoOfCands());
                discrim.push_back({caption, p, FloatText(response->ItemDisc(), QStringLiteral("%6.3f")),
                                   FloatText(response->TestPCMean(), QStringLiteral("%6.1f"))});
            }
        }
        // The Void row comes last and appears if at least one response matched; a record without
        // matching responses leaves the table empty.
        if (any)
            discrim.push_back({QStringLiteral("Void"), r.NoOfCands() < 1 ? kNA : Share(voidCount, r.NoOfCands())});
    }
    void Store(const TStatsInput &in, TStatsCheck &check) override
    {
        StoreValues(fRecord, in, check);
        // Positions -1 and -2 both leave the stored answer as it is; for -1, ReadAnswer has
        // already added the message.
        if (const int position = ReadAnswer(in, check, false); position >= 0)
            fRecord.SetAnswer(position);
    }

private:
    TSCAQnStats &fRecord;
};

// The answers of true/false questions: void, false, true.
void TrueFalseAnswers(TExamStatsLogic &logic, TStatsScreen &s)
{
    // The order matters: the stored answer is the position less one, so V is -1, F is 0 and T is
    // 1. Changing the list means changing the conversions in the Store and StoreItem methods too.
    logic.Answers() << QStringLiteral("V") << QStringLiteral("F") << QStringLiteral("T");
    for (const char *box : {"edtMTFAnswer", "edtSCAAnswer"})
        s.OneLetter[QString::fromLatin1(box)] = true;
}

// One true/false answer on the single-answer page. The answer is stored as -1 for void, 0 for
// false and 1 for true.
class TSTFPage : public TSingleAnswerPage
{
public:
    TSTFPage(TExamStatsLogic &logic, TSTFQnStats &record) : TSingleAnswerPage(logic), fRecord(record) {}
    void PrepareEntry(TStatsScreen &s) override { TrueFalseAnswers(fLogic, s); }
    void Show(TStatsScreen &s) override
    {
        const TSTFQnStats &r = fRecord;
        // A void answer has no facility or discrimination to speak of, so the three values read
        // "n/a" even if the record holds numbers.
        const bool answered = r.Answer() >= 0;
        ShowValues(s, answered ? FloatText(r.Facility()) : kNA, answered ? FloatText(r.ItemDisc()) : kNA,
                   answered ? FloatText(r.PointBiser()) : kNA, TrueFalseAnswerString(r.Answer()),
                   FivePentiles([&r](int i) { return r.Pentile(i); }));
        // The total is that of the five kinds of response, not the number of candidates in the
        // use, so the shares in the table add up to one whole.
        const int count = r.CandsMulti() + r.CandsBlank() + r.CandsDontKnow() + r.CandsFalse() + r.CandsTrue();
        TrueFalseTables(s, r, count, QStringLiteral("lvItems"), QStringLiteral("lvSCADiscrim"),
                        QStringLiteral("chtResponses"));
    }
    void Store(const TStatsInput &in, TStatsCheck &check) override
    {
        StoreValues(fRecord, in, check);
        const int position = ReadAnswer(in, check, true);
        // Turns the place in the V, F, T list into the stored answer: T is at position 2 and is
        // stored as 1. An invalid answer, but not an empty one, also turns to the tables page.
        if (position >= 0)
            fRecord.SetAnswer(position - 1);
        else if (position == -1)
            check.Screen.Pages[QStringLiteral("pgcStyle")] = QStringLiteral("tbsSCATables");
    }

private:
    TSTFQnStats &fRecord;
};

// The page of questions with items: a tab per item with the item's boxes, tables and charts.
class TItemsPage : public TStatsPage
{
public:
    // The flag tells extended matching questions from true/false ones: they have no question
    // correlation, number each item separately and take option labels as answers. The derived
    // class refers to the same record as fBase, by its own class.
    TItemsPage(TExamStatsLogic &logic, TQnStats &record, bool matching)
        : TStatsPage(logic), fBase(record), fMatching(matching)
    {
    }
    void ViewLayout(TStatsScreen &s) const override
    {
        s.Pages[QStringLiteral("pgcStyle")] = QStringLiteral("tbsMTFStats");
        s.MTFCharts = true;
        s.Visible[QStringLiteral("pnlMTFStats")] = true;
        ShowBox(s, QStringLiteral("edtMTFQnCorr"), !fMatching);
    }
    void EntryLayout(TStatsScreen &s) override
    {
        const TBaseQuestion *text = fLogic.Text();
        // This changes the question itself, not just the screen: it takes over the numbering set
        // for the bank.
        if (fMatching && fLogic.Matching() && fLogic.Bank())
            fLogic.Matching()->SetQnNumbering(fLogic.Bank()->QnNumbering());
        const int n = text ? int(text->Items().size()) : 0;
        // Gives the new record one unset item for each item of the question, so that there is a
        // tab and a place to store for each. The items are appended, so this must run once on a
        // fresh record, as Opening does; a question without text gets no tabs.
        for (int i = 1; i <= n; ++i)
            fBase.Items().push_back(NewItem());
        s.Pages[QStringLiteral("pgcStyle")] = QStringLiteral("tbsMTFStats");
        s.Pages[QStringLiteral("pgcMTFStats")] = QStringLiteral("tbsMTFTables");
        // Matching questions have a number for each item, typed in the item's own box, so the
        // number of the whole question is hidden.
        ShowBox(s, QStringLiteral("edtExamQnNo"), !fMatching);
        s.Visible[QStringLiteral("btnMTFCharts")] = false;
        s.Visible[QStringLiteral("lvMTFThirds")] = false;
        ShowBox(s, QStringLiteral("edtMTFQnCorr"), !fMatching);
    }
    QString ItemTabBar() const override { return QStringLiteral("tbsMTFItems"); }
    QStringList ItemTabs() const override
    {
        QStringList tabs;
        for (size_t i = 0; i < fBase.Items().size(); ++i)
            tabs << Defaults->ItemLabel + QLatin1Char(' ') + fLogic.ItemLabel(int(i) + 1);
        return tabs;
    }
    void StoreItem(int index, const TStatsInput &in, TStatsCheck &check) override
    {
        const TAnswerValues v =
            ReadAnswerValues(in, check, QStringLiteral("edtMTFFacility"), QStringLiteral("edtMTFDiscrimination"),
                             QStringLiteral("edtMTFPointBiser"), false);
        // Starts from the stored answer, so an empty or invalid answer box keeps what the item
        // already had.
        int answer = ItemAnswer(index);
        const QString text = in.Text(QStringLiteral("edtMTFAnswer")).trimmed();
        if (!text.isEmpty()) {
            // A matching answer must equal an option label as typed and is stored by its position.
            // A true/false answer counts by its first letter and is stored one lower: "false"
            // becomes F, at position 1, and is stored as 0.
            const int position = int(fLogic.CorrectAnswers().indexOf(fMatching ? text : text.left(1).toUpper()));
            if (position < 0)
                check.Invalid(QStringLiteral("edtMTFAnswer"),
                              Defaults->CorrectLabel + QStringLiteral(" invalid, please enter one of the following: ") +
                                  fLogic.CorrectAnswers().join(u','));
            else
                answer = fMatching ? position : position - 1;
        }
        int number = 0;
        if (!ReadInteger(in.Text(QStringLiteral("edtItemExamQnNo")), number))
            check.Invalid(QStringLiteral("edtItemExamQnNo"),
                          in.Caption(QStringLiteral("edtItemExamQnNo")) + QStringLiteral(" invalid"));
        // Runs even after a failed box, so the other values of the tab are kept in the record and
        // can be shown again.
        SetItemValues(index, v, answer, number);
    }

protected:
    // Shows an item's three values: as typed (blank while unset) or in the shown format, "n/a" when not shown.
    static void ShowValues(TStatsScreen &s, float facility, float disc, float biser, bool shown, bool typed)
    {
        auto text = [typed](float v) {
            return typed ? (std::isnan(v) ? QString() : TQuestion::FloatString(v)) : FloatText(v);
        };
        s.Texts[QStringLiteral("edtMTFFacility")] = shown ? text(facility) : kNA;
        s.Texts[QStringLiteral("edtMTFDiscrimination")] = shown ? text(disc) : kNA;
        s.Texts[QStringLiteral("edtMTFPointBiser")] = shown ? text(biser) : kNA;
    }
    // These three functions let the base class create, read and fill items without knowing their
    // class; TItemsPageOf and the two item pages supply them.
    virtual std::unique_ptr<TItemStats> NewItem() const = 0;
    virtual int ItemAnswer(int index) const = 0;
    virtual void SetItemValues(int index, const TAnswerValues &v, int answer, int number) = 0;

    TQnStats &fBase;
    bool fMatching;
};

// The items page over records of one class whose items are of one class.
template <class TRecordClass, class TItemClass> class TItemsPageOf : public TItemsPage
{
public:
    TItemsPageOf(TExamStatsLogic &logic, TRecordClass &record, bool matching)
        : TItemsPage(logic, record, matching), fRecord(record)
    {
    }

protected:
    // Null for an index out of range and for an item of another class, so callers must test the
    // result. Tab -1 is covered as well.
    TItemClass *Item(int index) const
    {
        return index >= 0 && index < int(fRecord.Items().size())
                   ? dynamic_cast<TItemClass *>(fRecord.Items()[size_t(index)].get())
                   : nullptr;
    }
    // The boxes of the current tab go into its item.
    void StoreCurrentItem(const TStatsInput &in, TStatsCheck &check)
    {
        // Stores just the tab on show. The boxes are shared by all tabs, so the values of the
        // others must have been stored by LeaveItem when each was left.
        const int index = fLogic.ItemTab();
        if (index >= 0 && index < int(fRecord.Items().size()))
            StoreItem(index, in, check);
    }

    TRecordClass &fRecord;

private:
    int ItemAnswer(int index) const override { return Item(index) ? Item(index)->Answer() : -1; }
    void SetItemValues(int index, const TAnswerValues &v, int answer, int number) override
    {
        if (TItemClass *item = Item(index)) {
            item->SetFacility(v.Facility);
            item->SetPointBiser(v.PointBiser);
            item->SetItemDisc(v.ItemDisc);
            item->SetAnswer(answer);
            item->SetTestQnNo(number);
        }
    }
};

class TMTFPage : public TItemsPageOf<TMTFQnStats, TMTFItemStats>
{
public:
    TMTFPage(TExamStatsLogic &logic, TMTFQnStats &record) : TItemsPageOf(logic, record, false) {}
    void PrepareEntry(TStatsScreen &s) override { TrueFalseAnswers(fLogic, s); }
    void Show(TStatsScreen &s) override
    {
        s.Texts[QStringLiteral("edtMTFQnCorr")] = FloatText(fRecord.QnCorr());
        // Goes through the logic rather than calling ShowItem directly, because the logic knows
        // the current tab and first empties the two descriptions.
        fLogic.ItemInto(s);
    }
    void ShowItem(int index, TStatsScreen &s) override
    {
        TMTFItemStats *m = Item(index);
        if (fLogic.IsEntry()) {
            // Typing in: the boxes show what was typed for the tab so far.
            if (m) {
                ShowValues(s, m->Facility(), m->ItemDisc(), m->PointBiser(), true, true);
                s.Texts[QStringLiteral("edtMTFAnswer")] =
                    m->Answer() >= -1 && m->Answer() <= 1 ? TrueFalseAnswerString(m->Answer()) : QString();
                s.Texts[QStringLiteral("edtItemExamQnNo")] =
                    m->TestQnNo() > 0 ? QString::number(m->TestQnNo()) : QString();
                // A number of the item's own replaces the one typed for the whole question, so
                // that box is emptied.
                if (m->TestQnNo() > 0)
                    s.Texts[QStringLiteral("edtExamQnNo")] = QString();
            }
            s.RecheckAnswer = true;
            return;
        }
        if (!m) {
            ShowValues(s, NAN, NAN, NAN, false, false);
            return;
        }
        // True for answers 0 and 1. A void item shows "n/a" for its values and gets no
        // descriptions.
        const bool shown = m->Answer() >= 0;
        ShowValues(s, m->Facility(), m->ItemDisc(), m->PointBiser(), shown, false);
        if (shown) {
            Describe(s, QStringLiteral("lblFacilityDesc"), m->Facility(), Defaults->FacilityDescCount(),
                     [](int i) { return Defaults->FacilityDesc(i); });
            Describe(s, QStringLiteral("lblDiscrimDesc"), m->PointBiser(), Defaults->DiscrimDescCount(),
                     [](int i) { return Defaults->DiscrimDesc(i); });
        }
        const QString answer = TrueFalseAnswerString(m->Answer());
        s.Texts[QStringLiteral("edtMTFAnswer")] = answer;
        // Cut to one letter, the form in which the V, F, T list holds the answers.
        fLogic.SetCorrectAnswer(answer.left(1));
        s.Texts[QStringLiteral("edtItemExamQnNo")] = IntText(m->TestQnNo());
        s.Pentiles[QStringLiteral("chtMTFPentiles")] = FivePentiles([m](int i) { return m->Pentile(i); });
        const int count = m->CandsMulti() + m->CandsBlank() + m->CandsDontKnow() + m->CandsFalse() + m->CandsTrue();
        // Showing an item keeps its count of candidates up to date with its response counts.
        m->SetCandCount(count);
        TrueFalseTables(s, *m, count, QStringLiteral("lvMTFThirds"), QStringLiteral("lvMTFDiscrim"),
                        QStringLiteral("chtMTFResponses"));
        s.RecheckAnswer = true;
    }
    bool AnswerEnables(const QString &answer) const override
    {
        // Positions 1 and 2 are F and T, so "false" enables the value boxes, while V, an empty box
        // and an unknown letter disable them.
        const int position = answer.isEmpty() ? -1 : int(fLogic.CorrectAnswers().indexOf(answer.left(1).toUpper()));
        return position == 1 || position == 2;
    }
    void Store(const TStatsInput &in, TStatsCheck &check) override
    {
        StoreCurrentItem(in, check);
        fRecord.SetQnCorr(fLogic.ReadFloatBox(in, check, QStringLiteral("edtMTFQnCorr")));
    }

private:
    std::unique_ptr<TItemStats> NewItem() const override
    {
        // These values mean not set: ShowItem leaves boxes blank for NaN and for number 0. Without
        // them an untouched tab would show figures that nobody typed.
        auto item = std::make_unique<TMTFItemStats>();
        item->SetBankName(fRecord.BankName());
        item->SetAnswer(-1);
        item->SetTestQnNo(0);
        item->SetFacility(NAN);
        item->SetItemDisc(NAN);
        item->SetPointBiser(NAN);
        return item;
    }
};

// Extended matching questions: the items share one list of options, and an item's record has
// figures for each option, with the same -1 and -2 for blank and multiple answers as single-answer
// responses.
class TEMPage : public TItemsPageOf<TEMQnStats, TEMItemStats>
{
public:
    TEMPage(TExamStatsLogic &logic, TEMQnStats &record) : TItemsPageOf(logic, record, true) {}
    void PrepareEntry(TStatsScreen &s) override
    {
        // Options are labelled from 1 and stored from 0, so the third label typed is stored as
        // answer 2.
        for (int i = 1; i <= fLogic.OptionCount(); ++i)
            fLogic.Answers() << fLogic.OptionLabel(i);
        const TBaseQuestion *text = fLogic.Text();
        const TNumberStyle numbering = text ? text->ItemNumbering() : nsNone;
        if (numbering == nsUpperCase || numbering == nsLowerCase)
            s.OneLetter[QStringLiteral("edtMTFAnswer")] = numbering == nsUpperCase;
    }
    void Show(TStatsScreen &s) override
    {
        ShowBox(s, QStringLiteral("edtExamQnNo"), false);
        fLogic.ItemInto(s);
    }
    void ShowItem(int index, TStatsScreen &s) override
    {
        TEMItemStats *e = Item(index);
        if (fLogic.IsEntry()) {
            if (e) {
                ShowValues(s, e->Facility(), e->ItemDisc(), e->PointBiser(), true, true);
                const QString answer = e->Answer() >= 0 ? fLogic.OptionLabel(e->Answer() + 1) : QString();
                s.Texts[QStringLiteral("edtMTFAnswer")] = answer;
                if (e->Answer() >= 0)
                    fLogic.SetCorrectAnswer(answer);
                s.Texts[QStringLiteral("edtItemExamQnNo")] = IntText(e->TestQnNo());
            }
            s.RecheckAnswer = true;
            return;
        }
        std::vector<QStringList> &thirds = s.Rows[QStringLiteral("lvMTFThirds")];
        std::vector<QStringList> &discrim = s.Rows[QStringLiteral("lvMTFDiscrim")];
        // Emptied before the test for an item, so a tab without one has its tables cleared too.
        thirds.clear();
        discrim.clear();
        const QString responses = QStringLiteral("chtMTFResponses");
        if (!e) {
            ShowValues(s, NAN, NAN, NAN, false, false);
            s.Texts[QStringLiteral("edtMTFAnswer")] = QString();
            s.Texts[QStringLiteral("edtItemExamQnNo")] = QString();
            s.Slices[responses] = {};
            s.Visible[responses] = false;
            return;
        }
        ShowValues(s, e->Facility(), e->ItemDisc(), e->PointBiser(), true, false);
        fLogic.SetCorrectAnswer(e->Answer() >= 0 ? fLogic.OptionLabel(e->Answer() + 1) : QString());
        // The text starts with the recorded answer, and options marked correct are added to it
        // below. With no recorded answer and the options in places 1 and 3 marked, under letter
        // labels, it becomes "AC".
        QString answer = fLogic.CorrectAnswer();
        s.Texts[QStringLiteral("edtItemExamQnNo")] = IntText(e->TestQnNo());
        s.Pentiles[QStringLiteral("chtMTFPentiles")] = FivePentiles([e](int i) { return e->Pentile(i); });
        std::vector<std::pair<QString, double>> &slices = s.Slices[responses];
        slices.clear();
        int voidCount = 0;
        // Shares and slices are taken of the candidates of the whole use, not of those counted for
        // the item.
        const int cands = fRecord.NoOfCands();
        for (size_t i = 0; i < e->Options().size(); ++i) {
            const TEMOptionStats *o = e->Options()[i].get();
            if (o->Subject() != e->Subject() || o->Filter() != e->Filter())
                continue;
            if (o->Correct())
                answer += fLogic.OptionLabel(int(i) + 1);
            QString caption = o->OptionNo() == -2   ? QStringLiteral("Multi")
                              : o->OptionNo() == -1 ? QStringLiteral("Blank")
                                                    : fLogic.OptionLabel(o->OptionNo() + 1);
            // The star marks a correct option in both tables and in the chart, whether it is known
            // from its own mark or from the item's answer.
            if (o->Correct() || o->OptionNo() == e->Answer())
                caption += QLatin1Char('*');
            thirds.push_back({caption, CountText(o->TopThird()), CountText(o->MidThird()), CountText(o->LowThird()),
                              CountText(o->ThisResp()), FloatText(o->TestMean())});
            if (o->ThisResp() >= 0 && cands > 0)
                slices.emplace_back(caption, o->ThisResp() * 100.0 / cands);
            if (o->OptionNo() < 0) {
                // As with single answers, an unknown negative count adds nothing to the void
                // total.
                voidCount += std::max(0, o->ThisResp());
            } else {
                const QString p = o->ThisResp() < 0 || cands < 1 ? kNA : Share(o->ThisResp(), cands);
                discrim.push_back({caption, p, FloatText(o->ItemDisc(), QStringLiteral("%6.3f")),
                                   FloatText(o->TestPCMean(), QStringLiteral("%6.1f"))});
            }
        }
        if (!e->Options().empty())
            discrim.push_back({QStringLiteral("Void"), cands < 1 ? kNA : Share(voidCount, cands)});
        s.Texts[QStringLiteral("edtMTFAnswer")] = answer;
        // The pie is shown for an answer of at most one character; for a text such as "AC" it is
        // hidden, as it is when no option gave a slice.
        s.Visible[responses] = answer.size() <= 1 && !slices.empty();
        s.RecheckAnswer = true;
    }
    // The whole text must equal an option label. Unlike on the true/false page, there is no
    // cutting to the first letter and no change of case.
    bool AnswerEnables(const QString &answer) const override { return fLogic.CorrectAnswers().contains(answer); }
    void Store(const TStatsInput &in, TStatsCheck &check) override { StoreCurrentItem(in, check); }

private:
    std::unique_ptr<TItemStats> NewItem() const override
    {
        auto item = std::make_unique<TEMItemStats>();
        item->SetBankName(fRecord.BankName());
        item->SetAnswer(-1);
        item->SetTestQnNo(0);
        return item;
    }
};

// Short written answers: passed, facility and correlation; essays and patient management problems also list
// their parts.
class TWrittenPage : public TStatsPage
{
public:
    // The parts flag decides whether the list is visible. Show fills its rows in either case,
    // which does no more than fill a hidden list.
    TWrittenPage(TExamStatsLogic &logic, TSWAQnStats &record, bool parts)
        : TStatsPage(logic), fRecord(record), fParts(parts)
    {
    }
    void ViewLayout(TStatsScreen &s) const override { PartsLayout(s, fParts, false); }
    void Show(TStatsScreen &s) override
    {
        ShowParts(s, &fRecord, fRecord.NoPassed(), fRecord.Facility(), fRecord.CorrCoeff());
    }

private:
    TSWAQnStats &fRecord;
    bool fParts;
};

// Stations: the station's values and a tab per station item with the item's values and its responses' rows.
class TStationPage : public TStatsPage
{
public:
    TStationPage(TExamStatsLogic &logic, TOSCEQnStats &record) : TStatsPage(logic), fRecord(record) {}
    void ViewLayout(TStatsScreen &s) const override { PartsLayout(s, true, true); }
    void Show(TStatsScreen &s) override
    {
        s.Texts[QStringLiteral("edtEssayPassed")] = CountText(fRecord.NoPassed());
        s.Texts[QStringLiteral("edtEssayFacility")] = FloatText(fRecord.Facility());
        s.Texts[QStringLiteral("edtEssayCorr")] = FloatText(fRecord.CorrCoeff());
        s.Texts[QStringLiteral("edtEssayPassMark")] = FloatText(fRecord.PassMark());
        // Must follow ItemTabs, which UseInto calls first, so that the tab number fits the items
        // of this record.
        StationItem(fLogic.ItemTab(), s);
    }
    QString ItemTabBar() const override { return QStringLiteral("tabOSCEItems"); }
    QStringList ItemTabs() const override
    {
        // In the order of the sheet numbers, which start at 1.
        static const QStringList sheets = {QStringLiteral("Candidate"), QStringLiteral("Examiner"),
                                           QStringLiteral("Role Player"), QStringLiteral("Other"),
                                           QStringLiteral("All")};
        QStringList tabs;
        for (size_t i = 0; i < fRecord.Items().size(); ++i) {
            const TOSCEItemStats *item = Item(int(i));
            QString caption =
                Defaults->QuestLabel + QLatin1Char(' ') + fLogic.ItemLabel(item ? item->ItemNo() : int(i) + 1);
            // Items of sheet 1 carry no mark. Others get the first letter of their sheet, so sheet
            // 2 puts an E before the caption. A number beyond the list gives an empty text, hence
            // no mark.
            if (item && item->SheetNo() > 1)
                caption = sheets.value(item->SheetNo() - 1).left(1) + caption;
            tabs << caption;
        }
        return tabs;
    }
    void StationItem(int index, TStatsScreen &s) const override
    {
        const TOSCEItemStats *item = Item(index);
        const QString list = QStringLiteral("lvEssayStats");
        std::vector<QStringList> &rows = s.Rows[list];
        rows.clear();
        s.Headings[{list, 0}] = Defaults->ItemLabel;
        // Names and values are matched by position, so a box added here needs its value at the
        // same place in the array below.
        const char *boxes[] = {"edtOSCECands",    "edtOSCEPassed", "edtOSCEMean",
                               "edtOSCEFacility", "edtOSCEStdDev", "edtOSCECorr"};
        if (!item) {
            for (const char *box : boxes)
                s.Texts[QString::fromLatin1(box)] = kNA;
            return;
        }
        const QString values[] = {CountText(item->CandCount()), CountText(item->NoPassed()),
                                  FloatText(item->Mean()),      FloatText(item->Facility()),
                                  FloatText(item->StdDev()),    FloatText(item->CorrCoeff())};
        for (size_t i = 0; i < std::size(boxes); ++i)
            s.Texts[QString::fromLatin1(boxes[i])] = values[i];
        const TNumberStyle numbering = fLogic.ResponseNumbering();
        int position = 0;
        for (const auto &resp : item->Resps()) {
            ++position;
            // Responses are numbered even when the station gives no style: 1, 2, 3 then serve as
            // labels.
            rows.push_back({NumberToText(position, numbering == nsNone ? nsNumeric : numbering),
                            CountText(resp->CandCount()), CountText(resp->NoPassed()), FloatText(resp->Mean()),
                            FloatText(resp->Facility()), FloatText(resp->StdDev()),
                            FloatText(ShownCorrelation(resp->CorrCoeff()))});
        }
    }

private:
    // Null for an index out of range or an item that is not a station item; ItemTabs and
    // StationItem both cope with that.
    const TOSCEItemStats *Item(int index) const
    {
        const TOSCEItemStats *item = nullptr;
        if (index >= 0 && index < int(fRecord.Items().size()))
            VisitSomeStyles(*fRecord.Items()[size_t(index)], [&](const TOSCEItemStats &s) { item = &s; });
        return item;
    }

    TOSCEQnStats &fRecord;
};

// Makes the page of the record it is handed.
class TPageMaker : public TStatsWindowVisitor
{
public:
    // The record calls the Visit for its own class, which spares the logic a switch over styles. A
    // new class of record needs a Visit here that sets Page.
    explicit TPageMaker(TExamStatsLogic &logic) : fLogic(logic) {}
    void Visit(TSCAQnStats &r) override { Page = std::make_unique<TSCAPage>(fLogic, r); }
    void Visit(TSTFQnStats &r) override { Page = std::make_unique<TSTFPage>(fLogic, r); }
    void Visit(TMTFQnStats &r) override { Page = std::make_unique<TMTFPage>(fLogic, r); }
    void Visit(TEMQnStats &r) override { Page = std::make_unique<TEMPage>(fLogic, r); }
    // Short answers and essays share one page class and differ in the last argument, which shows
    // the list of parts.
    void Visit(TSWAQnStats &r) override { Page = std::make_unique<TWrittenPage>(fLogic, r, false); }
    void Visit(TEssayQnStats &r) override { Page = std::make_unique<TWrittenPage>(fLogic, r, true); }
    void Visit(TOSCEQnStats &r) override { Page = std::make_unique<TStationPage>(fLogic, r); }

    std::unique_ptr<TStatsPage> Page;

private:
    TExamStatsLogic &fLogic;
};

} // namespace

// ---------------------------------------------------------------------------------------------------------------

QString TStatsInput::Text(const QString &box) const
{
    // A box that is not in the input reads as empty, so a page can ask for a box without checking
    // that the window sent it.
    const auto found = Texts.find(box);
    return found == Texts.end() ? QString() : found->second;
}

QString TStatsInput::Caption(const QString &box) const
{
    const auto found = Captions.find(box);
    return found == Captions.end() ? QString() : found->second;
}

void TStatsCheck::Invalid(const QString &box, const QString &message)
{
    // Messages pile up, but the focus stays with the first box reported. If the mean and then the
    // standard deviation are bad, both are listed and the mean gets the focus.
    Messages << message;
    if (Screen.Focus.isEmpty())
        Screen.Focus = box;
}

// Null when the style has no function to make a record, so callers must test the result. The style
// is first mapped by OldRowsStyleOf, so the record's class need not be that of the style passed
// in.
std::unique_ptr<TQnStats> NewStatsRecordOfStyle(TQuestionStyle style, const QString &bankName)
{
    const auto make = QuestionStyleTraits(OldRowsStyleOf(style)).NewStats;
    return make ? make(bankName, nullptr) : nullptr;
}

// Defined here, where TStatsPage is a complete class, because destroying the logic also destroys
// the page it owns.
TExamStatsLogic::TExamStatsLogic() = default;
TExamStatsLogic::~TExamStatsLogic() = default;

void TExamStatsLogic::Start(TQuestion *question, TBank *bank, std::vector<TQnStats *> rows, int exam, bool editing)
{
    fQuestion = question;
    fBank = bank;
    fRows = std::move(rows);
    fExam = exam;
    fEditing = editing;
    // Cleared first, since the function below runs only for an extended matching text and would
    // otherwise leave the pointer of an earlier question.
    fMatching = nullptr;
    if (TBaseQuestion *text = Text())
        VisitSomeStyles(*text, [&](TEMQuestion &em) { fMatching = &em; });
    // An empty record of the question's style gives a page even when no use is on show. Layout,
    // the list of valid answers and the enabling of boxes come from it. The record must be made
    // before the page, which refers to it.
    fStyleRecord = NewStatsRecordOfStyle(Style(), QString());
    fStylePage = fStyleRecord ? PageOf(*fStyleRecord) : std::make_unique<TPlainPage>(*this);
    fWork.reset();
    // Editing works on a copy, so cancelling leaves the row untouched. If the row does not exist
    // there is no copy, and CanSave then returns false.
    if (fEditing && !IsEntry())
        if (const TQnStats *row = Row(fExam)) {
            fWork = NewStatsRecordOfStyle(Style(), row->BankName());
            if (fWork) {
                fWork->Assign(row);
                // Set again after Assign, so the copy has the row's bank name whatever Assign does
                // with it.
                fWork->SetBankName(row->BankName());
            }
        }
}

TQuestionStyle TExamStatsLogic::Style() const
{
    return fQuestion ? fQuestion->Style() : qsNone;
}

TBaseQuestion *TExamStatsLogic::Text() const
{
    return fQuestion ? fQuestion->Text(Defaults->Language) : nullptr;
}

// Null for a row out of range, which includes the -1 of entry mode, and for a row that has no
// record.
TQnStats *TExamStatsLogic::Row(int row) const
{
    return row >= 0 && row < RowCount() ? fRows[size_t(row)] : nullptr;
}

// Picks the record the window works on: the new one in entry, the copy while editing, else the
// history row. In entry it is null before Opening has made the record and after AddNewRecord has
// given it away.
TQnStats *TExamStatsLogic::Shown() const
{
    if (IsEntry())
        return fNew.get();
    if (fEditing && fWork)
        return fWork.get();
    return Row(fExam);
}

std::unique_ptr<TStatsPage> TExamStatsLogic::PageOf(TQnStats &record)
{
    TPageMaker maker(*this);
    // The record chooses the page by calling back the Visit for its class. Several callers use the
    // result without a test, so each class of record must lead to a page.
    record.AcceptStatsWindow(maker);
    return std::move(maker.Page);
}

std::unique_ptr<TStatsPage> TExamStatsLogic::ShownPage()
{
    TQnStats *r = Shown();
    return r ? PageOf(*r) : nullptr;
}

QString TExamStatsLogic::ItemLabel(int number) const
{
    const TBaseQuestion *text = Text();
    // Falls back to plain numbers, so items have a label even when the text sets no numbering or
    // there is no text.
    const TNumberStyle style = text && text->ItemNumbering() != nsNone ? text->ItemNumbering() : nsNumeric;
    return NumberToText(number, style);
}

QString TExamStatsLogic::OptionLabel(int number) const
{
    // Outside matching questions there are no options, and the label of the item is used instead.
    return fMatching ? fMatching->GetOptionString(number) : ItemLabel(number);
}

int TExamStatsLogic::OptionCount() const
{
    return fMatching ? int(fMatching->Options().size()) : 0;
}

TNumberStyle TExamStatsLogic::ResponseNumbering() const
{
    // Stays nsNone unless the text is a station; StationItem then numbers the responses 1, 2, 3.
    TNumberStyle numbering = nsNone;
    if (const TBaseQuestion *text = Text())
        VisitSomeStyles(*text, [&](const TOSCEStation &station) { numbering = station.ResponseNumbering(); });
    return numbering;
}

QString TExamStatsLogic::WindowTitle() const
{
    return Defaults->QuestionLabel + QStringLiteral(" Statistics");
}

float TExamStatsLogic::ReadFloatBox(const TStatsInput &in, TStatsCheck &check, const QString &box) const
{
    float value = NAN;
    // A failure shows only in the check. Callers store the returned value regardless, so they must
    // look at the messages before saving.
    if (!ReadFloat(in.Text(box), value))
        check.Invalid(box, in.Caption(box) + QStringLiteral(" invalid"));
    return value;
}

TStatsScreen TExamStatsLogic::Opening()
{
    const TDefaults &d = *Defaults;
    const bool view = !IsEditable();
    TStatsScreen s;
    // Saving and moving between uses exclude each other: with navigation hidden while editing, the
    // row that CommitEdit writes to stays the one that was copied.
    s.Visible[QStringLiteral("btnSave")] = !view;
    s.Visible[QStringLiteral("pnlNavigation")] = view;
    const std::pair<const char *, QString> captions[] = {
        {"lblNumber", QStringLiteral("Number")},
        {"lblName", QStringLiteral("Name")},
        {"lblDate", QStringLiteral("Date")},
        {"lblExamQnNo", d.QuestionLabel + QStringLiteral(" No.")},
        {"lblItemExamQnNo", d.QuestionLabel + QStringLiteral(" No.")},
        {"lblSCAAnswer", d.CorrectLabel},
        {"lblMTFAnswer", d.CorrectLabel},
        {"lblMTFQnCorr", d.QuestionLabel + QStringLiteral(" Correlation Coefficient")},
        {"lblSubject", d.StatsSubjectLabel},
        {"lblFilter", d.StatsFilterLabel}};
    for (const auto &[label, caption] : captions)
        s.Texts[QString::fromLatin1(label)] = caption;
    ShowBox(s, QStringLiteral("edtSubject"), d.ShowStatsSubject);
    ShowBox(s, QStringLiteral("edtFilter"), d.ShowStatsFilter);
    if (IsEditable()) {
        s.Texts[QStringLiteral("btnSave")] = QStringLiteral("&OK");
        s.Texts[QStringLiteral("btnCancel")] = QStringLiteral("&Cancel");
        // PrepareEntry appends to this list, so without the clearing a second opening would list
        // the answers twice.
        fCorrectAnswers.clear();
        fStylePage->PrepareEntry(s);
    }
    if (IsEntry()) {
        s.Visible[QStringLiteral("lblUse")] = false;
        // The order matters: the record must exist before its page, EntryLayout gives it its
        // items, and only then can ItemTabs count them and ItemInto show the first.
        fNew = NewStatsRecordOfStyle(Style(), fQuestion ? fQuestion->BankName() : QString());
        std::unique_ptr<TStatsPage> page = fNew ? PageOf(*fNew) : std::make_unique<TPlainPage>(*this);
        page->EntryLayout(s);
        if (fNew)
            ItemTabs(*fNew, s);
        if (!page->ItemTabBar().isEmpty()) {
            s.Texts[QStringLiteral("lblFacilityDesc")] = QString();
            s.Texts[QStringLiteral("lblDiscrimDesc")] = QString();
            ItemInto(s);
        }
        s.Focus = QStringLiteral("edtNumber");
        return s;
    }
    UseInto(s);
    fStylePage->ViewLayout(s);
    if (fEditing)
        s.RecheckAnswer = true;
    return s;
}

void TExamStatsLogic::ItemTabs(TQnStats &record, TStatsScreen &s)
{
    std::unique_ptr<TStatsPage> page = PageOf(record);
    const QString bar = page->ItemTabBar();
    // Tabs are rebuilt only when the number of items changes, so moving between two uses with 5
    // items each keeps the current tab. Going from 5 to 4 builds new tabs and returns to the
    // first, which keeps the tab number within range.
    if (bar.isEmpty() || fTabCount == int(record.Items().size()))
        return;
    s.Tabs[bar] = page->ItemTabs();
    fTabCount = int(record.Items().size());
    fItemTab = 0;
}

TStatsScreen TExamStatsLogic::Use()
{
    TStatsScreen s;
    UseInto(s);
    return s;
}

void TExamStatsLogic::UseInto(TStatsScreen &s)
{
    s.Pages[QStringLiteral("pgcMain")] = QStringLiteral("tbsExams");
    // In entry the boxes hold what the user is typing, and filling them from the unsaved record
    // would wipe it out.
    if (IsEntry())
        return;
    TQnStats *r = Shown();
    if (!r)
        return;
    const TDefaults &d = *Defaults;
    s.Texts[QStringLiteral("edtNumber")] = IntText(r->TestNo());
    s.Texts[QStringLiteral("edtName")] = r->TestName();
    // A date of zero means that none is recorded, and the box is left blank.
    s.Texts[QStringLiteral("edtDate")] = r->TestDate() > 0 ? FormatDateTime(d.DateFormat, r->TestDate()) : QString();
    s.Texts[QStringLiteral("edtExamQnNo")] = IntText(r->TestQnNo());
    s.Texts[QStringLiteral("edtCandidates")] = r->NoOfCands() <= 0 ? kNA : QString::number(r->NoOfCands());
    s.Texts[QStringLiteral("edtMean")] = FloatText(r->Mean());
    s.Texts[QStringLiteral("edtStdDev")] = FloatText(r->StdDev());
    if (d.ShowStatsSubject)
        s.Texts[QStringLiteral("edtSubject")] = r->Subject();
    if (d.ShowStatsFilter)
        s.Texts[QStringLiteral("edtFilter")] = r->Filter();
    // Comes before Show, which reads the current tab; this call may have set it back to the first.
    ItemTabs(*r, s);
    PageOf(*r)->Show(s);
    const int count = RowCount();
    // Row 0 is the latest use, so the count runs backwards: of 5 rows, row 0 reads "Use 5 of 5"
    // and row 4 reads "Use 1 of 5".
    s.Texts[QStringLiteral("lblUse")] = QStringLiteral("Use %1 of %2").arg(count - fExam).arg(count);
    // First and prior lead to older uses, which have higher row numbers, so both are off on the
    // last row. Next and last are off on row 0.
    s.Enabled[QStringLiteral("btnFirst")] = fExam < count - 1;
    s.Enabled[QStringLiteral("btnPrior")] = fExam < count - 1;
    s.Enabled[QStringLiteral("btnNext")] = fExam > 0;
    s.Enabled[QStringLiteral("btnLast")] = fExam > 0;
    s.Enabled[QStringLiteral("btnSummary")] = count > 1;
}

TStatsScreen TExamStatsLogic::Navigate(int exam)
{
    // A row out of range is ignored, and the caller gets the screen of the use already on show.
    if (exam >= 0 && exam < RowCount())
        fExam = exam;
    return Use();
}

TStatsScreen TExamStatsLogic::Summary() const
{
    std::vector<const TQnStats *> records;
    // Rows without a record are skipped. The current row is not changed, so the window can return
    // to the use it came from.
    for (TQnStats *r : fRows)
        if (r)
            records.push_back(r);
    const TSummary summary = Summarise(records, Defaults->DateFormat);
    TStatsScreen s;
    s.Texts[QStringLiteral("lblUse")] = QStringLiteral("Summary");
    s.Texts[QStringLiteral("edtTimesUsed")] = summary.TimesUsed;
    s.Texts[QStringLiteral("edtLastUsed")] = summary.LastUsed;
    s.Texts[QStringLiteral("edtTotalCands")] = summary.TotalCands;
    s.Texts[QStringLiteral("lblSumFacility")] = summary.Label;
    s.Texts[QStringLiteral("edtSumFacility")] = summary.Value;
    return s;
}

void TExamStatsLogic::ItemInto(TStatsScreen &s)
{
    // Emptied first because the pages write a description only when a value falls in a range; the
    // text of the previous tab would otherwise remain.
    s.Texts[QStringLiteral("lblFacilityDesc")] = QString();
    s.Texts[QStringLiteral("lblDiscrimDesc")] = QString();
    if (std::unique_ptr<TStatsPage> page = ShownPage())
        page->ShowItem(fItemTab, s);
    else if (IsEntry())
        s.RecheckAnswer = true;
}

TStatsScreen TExamStatsLogic::Item()
{
    TStatsScreen s;
    ItemInto(s);
    return s;
}

TStatsScreen TExamStatsLogic::StationItem()
{
    TStatsScreen s;
    if (std::unique_ptr<TStatsPage> page = ShownPage())
        page->StationItem(fItemTab, s);
    return s;
}

TStatsScreen TExamStatsLogic::AnswerChanged(const QString &answer) const
{
    TStatsScreen s;
    // An empty screen changes nothing, so while viewing, the answer has no effect on the boxes.
    if (!IsEditable())
        return s;
    // Asks the page of the question's style, not that of the record, so it works even when no
    // record exists.
    const bool enabled = fStylePage->AnswerEnables(answer);
    for (const char *box : {"edtMTFFacility", "edtMTFDiscrimination", "edtMTFPointBiser"})
        s.Enabled[QString::fromLatin1(box)] = enabled;
    return s;
}

TStatsCheck TExamStatsLogic::LeaveItem(const TStatsInput &input)
{
    TStatsCheck check;
    // Must run while fItemTab still names the tab being left, or the boxes would go into the wrong
    // item. The caller gets bad boxes back in the check and can keep the user on the tab.
    TQnStats *r = Shown();
    if (!r || fItemTab < 0 || fItemTab >= int(r->Items().size()))
        return check;
    PageOf(*r)->StoreItem(fItemTab, input, check);
    return check;
}

TStatsCheck TExamStatsLogic::Store(const TStatsInput &in)
{
    TStatsCheck check;
    TQnStats *target = IsEntry() ? fNew.get() : fWork.get();
    // Without a target the check comes back with no messages, which looks like success, so CanSave
    // has to be asked as well.
    if (!target)
        return check;
    TQnStats &t = *target;
    const TDefaults &d = *Defaults;
    auto readInt = [&](const QString &box) {
        int value = 0;
        if (!ReadInteger(in.Text(box), value))
            check.Invalid(box, in.Caption(box) + QStringLiteral(" invalid"));
        return value;
    };
    t.SetTestNo(readInt(QStringLiteral("edtNumber")));
    // An empty name keeps the one the record had, as do empty boxes for the question number and
    // the candidates below.
    if (const QString name = in.Text(QStringLiteral("edtName")); !name.isEmpty())
        t.SetTestName(name);
    TDateTime date = 0;
    if (!ReadDate(in.Text(QStringLiteral("edtDate")), date))
        check.Invalid(QStringLiteral("edtDate"), in.Caption(QStringLiteral("edtDate")) + QStringLiteral(" invalid"));
    t.SetTestDate(date);
    if (!in.Text(QStringLiteral("edtExamQnNo")).trimmed().isEmpty())
        t.SetTestQnNo(readInt(QStringLiteral("edtExamQnNo")));
    if (!in.Text(QStringLiteral("edtCandidates")).trimmed().isEmpty())
        t.SetNoOfCands(readInt(QStringLiteral("edtCandidates")));
    t.SetMean(ReadFloatBox(in, check, QStringLiteral("edtMean")));
    t.SetStdDev(ReadFloatBox(in, check, QStringLiteral("edtStdDev")));
    if (d.ShowStatsSubject)
        t.SetSubject(in.Text(QStringLiteral("edtSubject")).trimmed());
    if (d.ShowStatsFilter)
        t.SetFilter(in.Text(QStringLiteral("edtFilter")).trimmed());
    // Runs after the common boxes, so a bad box among those gets the focus before one on the
    // style's page.
    PageOf(t)->Store(in, check);
    std::vector<const TQnStats *> rows;
    for (TQnStats *r : fRows)
        if (r)
            rows.push_back(r);
    // The row being edited is still in the list with its old number and date. Leaving it out lets
    // a use be saved again under the same ones.
    const TQnStats *editedRow = IsEntry() ? nullptr : Row(fExam);
    // Without both a number and a date a use cannot be told from another, so a zero in either
    // skips the test.
    if (t.TestNo() != 0 && t.TestDate() != 0 && IsDuplicateUse(rows, t.TestNo(), t.TestDate(), editedRow)) {
        check.Messages << QStringLiteral("Statistics already entered for ") + d.ExamLabel + QStringLiteral(" number ") +
                              QString::number(t.TestNo()) + QStringLiteral(" on ") + ShortDate(t.TestDate());
        // Set directly rather than through Invalid, so a duplicate takes the focus even from a bad
        // box found earlier.
        check.Screen.Focus = QStringLiteral("edtNumber");
    }
    // Done after the duplicate test, and outside it, so a use typed without a number gets a free
    // one instead of being compared as number 0.
    if (t.TestNo() == 0)
        t.SetTestNo(NextFreeTestNo(rows));
    return check;
}

bool TExamStatsLogic::CanSave() const
{
    return IsEntry() ? fNew != nullptr : fWork != nullptr;
}

TQnStats *TExamStatsLogic::AddNewRecord()
{
    TBaseQuestion *text = Text();
    if (!text || !fNew)
        return nullptr;
    // The plain pointer is taken before the move, which leaves fNew empty. From then on the
    // question's list owns the record and fRows just refers to it; a second call returns null and
    // adds nothing.
    TQnStats *record = fNew.get();
    text->Stats().push_back(std::move(fNew));
    fRows.push_back(record);
    return record;
}

TQnStats *TExamStatsLogic::CommitEdit()
{
    TQnStats *record = Row(fExam);
    // Copies the values into the existing record instead of replacing it, so pointers to it held
    // by the history rows and the question's list stay valid.
    if (record && fWork)
        record->Assign(fWork.get());
    return record;
}

QStringList TExamStatsLogic::RowCells(const TQnStats &r)
{
    const TDefaults &d = *Defaults;
    // Date, number and name come first, and subject and filter follow only if they are switched
    // on, so a row has 3 to 5 cells. The columns of the history list must follow the same two
    // settings.
    QStringList cells{r.TestDate() > 0 ? FormatDateTime(d.DateFormat, r.TestDate()) : QString(),
                      r.TestNo() >= 1 ? QString::number(r.TestNo()) : QString(), r.TestName()};
    if (d.ShowStatsSubject)
        cells << r.Subject();
    if (d.ShowStatsFilter)
        cells << r.Filter();
    return cells;
}
