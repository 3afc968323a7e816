/*
 * Fills a bank with generated questions, texts and sitting statistics that come out the same in
 * each run. GenerateBank opens one transaction and drives a TBankWriter, which writes the
 * categories and objectives and then, question by question, the general rows, the texts of the
 * question's style and the figures of its sittings. Choices follow from the question number by
 * remainders or from the hash in Unit, so texts and statistics agree on items and right answers
 * without passing them along. Rows gather in one TBulkInsert per table, and the writer must be
 * flushed before the commit.
 */
#include "bench/common/GeneratedBank.h"

#include "bench/common/BulkInsert.h"

#include "data/SqlUtils.h"
#include "model/QuestionStyleFactory.h"
#include "model/StyleVisitor.h"
#include "richtext/RichDocument.h"
#include "util/TLHVDefs.h"

#include <QColor>
#include <QDateTime>
#include <QElapsedTimer>
#include <QImage>
#include <QPainter>
#include <QSqlError>
#include <QSqlQuery>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextImageFormat>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <iostream>
#include <map>
#include <memory>
#include <vector>

namespace
{

// One question in twenty of each slot's style: seven single answer, four multiple true/false, two single
// true/false, two extended matching, two essays, one short answer, one station, one patient management problem.
const TQuestionStyle StylePattern[20] = {qsSingleCA,   qsMultipleTF, qsSingleCA, qsSingleTF, qsSingleCA,
                                         qsExtended,   qsMultipleTF, qsSingleCA, qsEssay,    qsSingleCA,
                                         qsMultipleTF, qsShortEssay, qsSingleCA, qsSingleTF, qsExtended,
                                         qsMultipleTF, qsSingleCA,   qsOSCE,     qsEssay,    qsPMP};

// A number in [0, 1) that stands for one question, sitting, item and quantity alike in every run.
double Unit(int a, int b, int c, int quantity)
{
    // Each argument gets its own offset and multiplier, so that the same number in another
    // position gives another result. The unsigned casts make negative arguments such as item -1
    // wrap in a defined way. The quantity keeps several draws for one question apart; a new kind
    // of draw needs a number not yet used.
    std::uint64_t x = std::uint64_t(std::uint32_t(a)) * 0x9E3779B97F4A7C15ull ^
                      std::uint64_t(std::uint32_t(b) + 1) * 0xC2B2AE3D27D4EB4Full ^
                      std::uint64_t(std::uint32_t(c) + 7) * 0x165667B19E3779F9ull ^
                      std::uint64_t(std::uint32_t(quantity) + 3) * 0x27D4EB2F165667C5ull;
    // The shifts and multiplications spread each input bit over the whole word; without them
    // neighbouring questions would get related figures.
    x ^= x >> 30;
    x *= 0xBF58476D1CE4E5B9ull;
    x ^= x >> 27;
    x *= 0x94D049BB133111EBull;
    x ^= x >> 31;
    // The upper 53 bits fill a double's precision exactly, and the largest result is just below 1.
    // GeneratedSittings relies on 1 never being reached.
    return double(x >> 11) / double(1ull << 53);
}

double Clamp(double v, double low, double high)
{
    return std::min(high, std::max(low, v));
}

// Rounded as a statistics file gives them.
double Round(double v, int places)
{
    // Halves go away from zero: Round(0.6125, 1) is 0.6 and Round(2.5, 0) is 3.
    const double scale = std::pow(10.0, places);
    return std::round(v * scale) / scale;
}

// The candidates of sitting t: every question of a sitting was answered by the same number of candidates.
int SittingCandidates(int t)
{
    // Depends on the sitting alone and stays within 120 to 299: sitting 1 has 173 candidates,
    // sitting 2 has 226, and sitting 4 wraps round to 152.
    return 120 + (t * 53) % 180;
}

// The counts of `total` shared out by the weights (what rounding leaves goes to the largest share).
std::vector<int> Share(int total, const std::vector<double> &weights)
{
    // Weights need not add up to 1 but must not be negative. Ten shared by three equal weights
    // gives 3 each by rounding down, and the one left goes to the first: 4, 3, 3. If all weights
    // are 0, the first count gets the whole total.
    double sum = 0;
    for (double w : weights)
        sum += w;
    std::vector<int> counts(weights.size());
    int given = 0;
    size_t largest = 0;
    for (size_t i = 0; i < weights.size(); ++i) {
        counts[i] = sum > 0 ? int(std::floor(total * weights[i] / sum)) : 0;
        given += counts[i];
        if (weights[i] > weights[largest])
            largest = i;
    }
    // This keeps the counts adding up to total exactly, which the statistics rows depend on. No
    // weights give an empty result.
    if (!counts.empty())
        counts[largest] += total - given;
    return counts;
}

// Stored rich texts made by the program's own RTF writer, with a marker where each question's words go.
class TTexts
{
public:
    // Runs the RTF writer once per template, so that a question's text costs a byte replacement
    // and not a document of its own.
    TTexts();
    QByteArray Plain(const QString &text) const { return Put(fPlain, text); }
    // The stem with picture k (of a few drawn once) after its text.
    QByteArray WithPicture(const QString &text, int k) const
    {
        // Picture numbers wrap round: with eight templates, k = 11 takes the one at index 3. k
        // must not be negative.
        return Put(fPictures[size_t(k) % fPictures.size()], text);
    }

private:
    // The text goes into finished RTF as raw Latin-1 bytes, so it must hold no backslash or brace,
    // which RTF would read as control characters, and nothing outside Latin-1.
    static QByteArray Put(const QByteArray &rtf, const QString &text)
    {
        QByteArray bytes = rtf;
        return bytes.replace(kMarker, text.toLatin1());
    }
    // Plain capital letters need no escaping in RTF, so the marker can be found again in the saved
    // bytes. It must not occur in the generated texts.
    static constexpr char kMarker[] = "GENERATEDTEXTMARKER";
    QByteArray fPlain;
    std::vector<QByteArray> fPictures;
};

TTexts::TTexts()
{
    TRichDocument plain;
    plain.SetText(QString::fromLatin1(kMarker));
    fPlain = plain.SaveRtf();
    for (int k = 0; k < 8; ++k) {
        // A small drawing, as a scanned figure or an ECG strip sits under a stem.
        QImage image(160 + 20 * k, 100, QImage::Format_RGB32);
        image.fill(Qt::white);
        {
            // The painter lives in its own block because it has to finish before the image is used
            // elsewhere.
            QPainter p(&image);
            p.setRenderHint(QPainter::Antialiasing);
            p.setPen(QPen(QColor(30 * k, 90, 160), 2));
            // Joins points ten pixels apart into a sine curve between heights 20 and 80; a higher
            // k gives more waves, so the pictures differ in content as well as in width.
            for (int x = 0; x + 10 < image.width(); x += 10)
                p.drawLine(x, 50 + int(30 * std::sin(x * (k + 1) / 40.0)), x + 10,
                           50 + int(30 * std::sin((x + 10) * (k + 1) / 40.0)));
            p.drawRect(image.rect().adjusted(1, 1, -2, -2));
        }
        TRichDocument doc;
        doc.SetText(QString::fromLatin1(kMarker));
        const QString name = QStringLiteral("generated:%1").arg(k);
        // The image is registered under the same name that the image format uses below; that name
        // is the link between the text and the pixels when the document is saved.
        doc.Document().addResource(QTextDocument::ImageResource, QUrl(name), image);
        QTextCursor c(&doc.Document());
        // Moves behind the marker first, so that the picture gets a paragraph of its own after the
        // words.
        c.movePosition(QTextCursor::End);
        c.insertBlock();
        QTextImageFormat f;
        f.setName(name);
        f.setWidth(image.width());
        f.setHeight(image.height());
        c.insertImage(f);
        fPictures.push_back(doc.SaveRtf());
    }
}

// Turns question numbers into rows. It holds the bank's name, the shape and the texts that are
// built once, and gathers rows for each table until a statement is full. Destroying it writes
// nothing, so Flush has to come last.
class TBankWriter
{
public:
    TBankWriter(QSqlDatabase &db, const QString &bank, int questions, const TGeneratedBankShape &shape);
    void Categories();
    void Objectives();
    void Question(int n, int version, TQuestionStatus status);
    // Writes the rows still gathered.
    void Flush();

private:
    // The table's insert of these columns (the same columns at every use), rows gathered many to a statement.
    TBulkInsert &Table(const QString &table, const char *columns);
    void Row(const QString &table, const char *columns, const QVariantList &values);

    void Texts(TQuestionStyle s, int n, int version, int items);
    void Statistics(TQuestionStyle s, int n, int version, int items);

    // Kept as a reference, and the bulk inserts refer to the same object, so the connection must
    // outlive the writer.
    QSqlDatabase &fDb;
    const QString fBank;
    // The bank's size, needed to let the last question's link wrap round to the first.
    const int fQuestions;
    const TGeneratedBankShape fShape;
    const QByteArray fFeedback;
    const TTexts fTexts;
    // Keyed by table name alone: the column list of the first use fixes the statement for the
    // writer's lifetime.
    std::map<QString, std::unique_ptr<TBulkInsert>> fTables;
};

QByteArray Feedback()
{
    TRichDocument doc;
    doc.SetText(QStringLiteral("See the chapter on valve disease."));
    return doc.SaveRtf();
}

TBankWriter::TBankWriter(QSqlDatabase &db, const QString &bank, int questions, const TGeneratedBankShape &shape)
    : fDb(db), fBank(bank), fQuestions(questions), fShape(shape), fFeedback(Feedback())
{
}

TBulkInsert &TBankWriter::Table(const QString &table, const char *columns)
{
    // The lookup itself creates an empty slot, which is filled on first use. Table "kwd" with
    // columns "bank, keyword" would give INSERT INTO [dbo].[kwd] ([bank], [keyword]) VALUES (?,
    // ?). Later calls reuse it without looking at columns, so they must give the same names in the
    // same order.
    auto &insert = fTables[table];
    if (!insert) {
        const QStringList names = QString::fromLatin1(columns).split(QLatin1Char(','), Qt::SkipEmptyParts);
        QStringList quoted, marks;
        for (const QString &name : names) {
            quoted << QStringLiteral("[%1]").arg(name.trimmed());
            marks << QStringLiteral("?");
        }
        insert = std::make_unique<TBulkInsert>(
            fDb, QStringLiteral("INSERT INTO [dbo].[%1] (%2) VALUES (%3)")
                     .arg(table, quoted.join(QStringLiteral(", ")), marks.join(QStringLiteral(", "))));
    }
    return *insert;
}

void TBankWriter::Row(const QString &table, const char *columns, const QVariantList &values)
{
    // Values are matched to columns by position. A wrong number of them throws in
    // TBulkInsert::Run, but a wrong order goes unnoticed there.
    Table(table, columns).Run(values);
}

// Ten areas of ten topics under the root.
void TBankWriter::Categories()
{
    const char *columns = "bank, catnumber, catlevel, catorder, parent, description, status";
    Row("cat", columns, {fBank, 1, 0, 1, 0, "Root", 1});
    for (int top = 0; top < 10; ++top) {
        // Areas stand eleven numbers apart to leave room for their ten topics: area 0 is number 2
        // with topics 3 to 12, area 9 is 101 with topics 102 to 111. Question computes its
        // category links from this numbering.
        const int topNo = 2 + top * 11;
        Row("cat", columns, {fBank, topNo, 1, topNo, 1, QStringLiteral("Area %1").arg(top), 1});
        for (int sub = 1; sub <= 10; ++sub)
            Row("cat", columns,
                {fBank, topNo + sub, 2, topNo + sub, topNo, QStringLiteral("Topic %1.%2").arg(top).arg(sub), 1});
    }
    // Puts the category rows into the database before any objective or question row is gathered.
    Table("cat", columns).Flush();
}

// Ten outcomes of ten objectives each.
void TBankWriter::Objectives()
{
    const char *columns = "bank, number, description, objlevel, parent, percent, weight";
    for (int top = 1; top <= 10; ++top) {
        Row("objective", columns, {fBank, top, QStringLiteral("Outcome %1").arg(top), 1, 0, 10.0, 1});
        for (int sub = 1; sub <= 10; ++sub) {
            // Outcomes and objectives are numbered separately, so number 4 occurs at both levels
            // and the level is needed to tell them apart. Objective 4 of outcome 3 gets number 24.
            const int number = (top - 1) * 10 + sub;
            Row("objective", columns,
                {fBank, number, QStringLiteral("Objective %1.%2").arg(top).arg(sub), 2, top, 1.0, 1});
        }
    }
}

void TBankWriter::Question(int n, int version, TQuestionStatus status)
{
    // The number alone decides the style, so an earlier version of a question has the same style
    // as its current one.
    const TQuestionStyle s = StylePattern[n % 20];
    const QString title = version == -1 ? QStringLiteral("Question %1 on valve disease").arg(n)
                                        : QStringLiteral("Question %1 on valve disease (draft)").arg(n);
    Row("qn", "bank, number, version, style, status, title, synopsis, created, createdby, userst, flags, course, skill",
        {fBank, n, version, int(s), int(status), title, QStringLiteral("Synopsis %1").arg(n),
         SqlBindValue(QDateTime(QDate(2020, 1, 1), QTime(9, 0))), "writer", 1, 0, "Medicine", "Diagnosis"});
    const char *qncat = "bank, qnnumber, qnversion, catnumber, itemnumber";
    // Always hits a topic, never an area: question 37 gives 3 + 33 + 7 = 43, the eighth topic of
    // the area numbered 35. Item number -1 marks a link of the question as a whole.
    Row("qncat", qncat, {fBank, n, version, 3 + (n % 110) / 11 * 11 + n % 10, -1});
    // A second link goes to an area and is tied to one item: question 37 gets area 79 and item 1.
    Row("qncat", qncat, {fBank, n, version, 2 + (n % 10) * 11, n % 4});
    const char *kwd = "bank, qnnumber, qnversion, keyword, itemnumber";
    Row("kwd", kwd, {fBank, n, version, "valve", -1});
    // One keyword is common to all questions and the other is shared by one in 500, which gives
    // searches both a broad and a narrow term.
    Row("kwd", kwd, {fBank, n, version, QStringLiteral("kw%1").arg(n % 500), -1});
    // Links each question to the next and the last one back to question 1, so the target number
    // always lies within the bank.
    Row("qnqn", "bank, qnnumber1, qnversion1, qnnumber2, link", {fBank, n, version, n % fQuestions + 1, 1 + n % 2});
    // The two links are worked out separately: question 37 gets outcome 8 and objective 38,
    // although objective 38 belongs to outcome 4.
    if (fShape.Objectives) {
        const char *objective = "bank, qnnumber, qnversion, itemnumber, courseref, objlevel, objnumber";
        Row("qnobjective", objective, {fBank, n, version, -1, 1, 1, 1 + n % 10});
        Row("qnobjective", objective, {fBank, n, version, -1, 1, 2, 1 + n % 100});
    }
    const bool hasItems = !StyleItemTableNames[s].isEmpty();
    // Varies the count by one either way: a shape of 5 items gives 4, 5 or 6. The lower bound of 1
    // also keeps the divisions by items valid for styles that have them; styles without an item
    // table get 0.
    const int items = hasItems ? std::max(1, fShape.ItemsPerQuestion - 1 + n % 3) : 0;
    Texts(s, n, version, items);
    Statistics(s, n, version, items);
}

// The stem, items, options and answers of each language.
void TBankWriter::Texts(TQuestionStyle s, int n, int version, int items)
{
    const int options = 5 + n % 4;             // of an extended-matching question
    // Question 42 with 4 items has its right option at 2. Statistics repeats this formula and the
    // one for options, so a change here must be made there too.
    const int answer = n % std::max(1, items); // the right option of a single-answer question, from 0
    for (int language = 0; language < fShape.Languages; ++language) {
        // Language 0 is English and any further one gets the German text. Ages run from 20 to 79.
        const QString lead = language == 0 ? QStringLiteral("Question %1: a %2-year-old patient presents with chest "
                                                            "pain and breathlessness on exertion. ")
                                                 .arg(n)
                                                 .arg(20 + n % 60)
                                           : QStringLiteral("Frage %1: ein Patient von %2 Jahren kommt mit "
                                                            "Brustschmerz und Atemnot bei Belastung. ")
                                                 .arg(n)
                                                 .arg(20 + n % 60);
        // Stations are examined, written answers described, the others answered from their items.
        const TQuestionStyleTraits &traits = QuestionStyleTraits(s);
        const QString ask = traits.Station ? QStringLiteral("Examine the praecordium and present your findings.")
                            : traits.ExaminerMarked
                                ? QStringLiteral("Describe the findings you would expect and explain them.")
                                : QStringLiteral("Which of the following best explains the findings?");
        // With a picture every 10 questions, numbers 3, 13 and 23 get one, and the division picks
        // the templates in turn. A setting of 3 or less never leaves a remainder of 3 and so gives
        // no pictures.
        const QByteArray stem = fShape.PictureEvery > 0 && n % fShape.PictureEvery == 3
                                    ? fTexts.WithPicture(lead + ask, n / fShape.PictureEvery)
                                    : fTexts.Plain(lead + ask);
        const QString table = StyleTableNames[s], itemTable = StyleItemTableNames[s];
        const auto itemText = [&](int i) {
            return fTexts.Plain(
                QStringLiteral(
                    "Finding %1 of question %2: a murmur heard best at the apex with radiation to the axilla")
                    .arg(i + 1)
                    .arg(n));
        };
        // Shared by multiple true/false and extended-matching items: answer holds 0 or 1 for the
        // first and an option number for the second.
        const char *keyedItemColumns =
            "bank, qnnumber, version, language, itemnumber, text, answer, correct, incorrect, "
            "void, status";
        VisitEveryStyleClass(
            s,
            [&](TStyleClass<TSCAQuestion>) {
                // The question row counts the right option from 1 while the item rows count from
                // 0: for option 2 the answer is stored as 3 and item 2 carries the score.
                Row(table, "bank, qnnumber, version, language, text, answer, correct, incorrect, void, feedback",
                    {fBank, n, version, language, stem, answer + 1, 1.0, 0.0, 0.0, fFeedback});
                for (int i = 0; i < items; ++i)
                    Row(itemTable, "bank, qnnumber, version, language, itemnumber, text, score, status",
                        {fBank, n, version, language, i, itemText(i), i == answer ? 1.0 : 0.0, 0});
            },
            [&](TStyleClass<TMTFQuestion>) {
                Row(table, "bank, qnnumber, version, language, text, correct, incorrect, void, feedback",
                    {fBank, n, version, language, stem, 1.0, 0.0, 0.0, fFeedback});
                // The key alternates from item to item, starting with the parity of n, so a
                // question of two or more items has both true and false ones.
                for (int i = 0; i < items; ++i)
                    Row(itemTable, keyedItemColumns,
                        {fBank, n, version, language, i, itemText(i), (n + i) % 2, 1.0, 0.0, 0.0, 0});
            },
            [&](TStyleClass<TSTFQuestion>) {
                Row(table, "bank, qnnumber, version, language, text, answer, correct, incorrect, void, feedback",
                    {fBank, n, version, language, stem, n % 2, 1.0, 0.0, 0.0, fFeedback});
            },
            [&](TStyleClass<TEMQuestion>) {
                Row(table, "bank, qnnumber, version, language, text, feedback",
                    {fBank, n, version, language, stem, fFeedback});
                // There are 5 to 8 options, lettered A to H and numbered from 0.
                for (int o = 0; o < options; ++o)
                    Row("emop", "bank, qnnumber, version, language, optnumber, text",
                        {fBank, n, version, language, o,
                         fTexts.Plain(QStringLiteral("Diagnosis %1 of %2").arg(QChar('A' + o)).arg(n))});
                // The right option moves on by one with each item: question 45 has 6 options, so
                // item 0 takes option 3, item 1 option 4, and after option 5 it starts again at 0.
                for (int i = 0; i < items; ++i) {
                    Row(itemTable, keyedItemColumns,
                        {fBank, n, version, language, i, itemText(i), (n + i) % options, 1.0, 0.0, 0.0, 0});
                    // Stores a row for each pairing of item and option, with correct set to 1 on
                    // exactly one row per item.
                    for (int o = 0; o < options; ++o)
                        Row("emresp", "bank, qnnumber, version, language, itemnumber, responseno, correct",
                            {fBank, n, version, language, i, o, o == (n + i) % options ? 1 : 0});
                }
            },
            [&](TStyleClass<TSWAQuestion>) {
                Row(table, "bank, qnnumber, version, language, text, maxscore, passmark, feedback, answer",
                    {fBank, n, version, language, stem, 2.0, 1.0, fFeedback,
                     fTexts.Plain(QStringLiteral("Aortic stenosis, from the ejection murmur."))});
            },
            [&](TStyleClass<TOSCEStation>) {
                // The maximum of 20 and the pass mark of 12 come back in the station's statistics
                // and must stay equal there.
                Row(table, "bank, qnnumber, version, language, text, maxscore, passmark",
                    {fBank, n, version, language, stem, 20.0, 12.0});
                for (int i = 0; i < items; ++i)
                    Row(itemTable, "bank, qnnumber, version, language, itemnumber, text, score, maxscore, status",
                        {fBank, n, version, language, i, itemText(i), 5.0, 5.0, 0});
            },
            [&](TStyleClass<TEssayQuestion>) { // essays and patient management problems
                Row(table, "bank, qnnumber, version, language, text, maxscore, passmark, feedback",
                    {fBank, n, version, language, stem, 10.0, 5.0, fFeedback});
                // The items share the essay's 10 marks evenly. A style without an item table has
                // items 0, so the loop does not run and nothing is divided by 0.
                for (int i = 0; i < items; ++i)
                    Row(itemTable, "bank, qnnumber, version, language, itemnumber, text, score, status",
                        {fBank, n, version, language, i, itemText(i), 10.0 / items, 0});
            });
    }
}

// The records of each sitting the question was in, their figures drawn for the question and the sitting: the
// pentiles rise with the question's discrimination from a level its facility sets, the responses spread over the
// options, and the thirds of the candidates answer as well as their third does.
void TBankWriter::Statistics(TQuestionStyle s, int n, int version, int items)
{
    const int sittings = GeneratedSittings(n, fShape);
    // Between 0.3 and 0.9 and the same in all sittings of a question. A higher value means more
    // right answers, as the facility is drawn around it.
    const double difficulty = 0.3 + 0.6 * Unit(n, 0, 0, 1);
    const int options = 5 + n % 4;
    const QString st = StyleStatsTableNames[s], ist = StyleItemStatsTableNames[s];
    for (int t = 1; t <= sittings; ++t) {
        // Taken from the sitting alone, so that questions with the same sitting number report the
        // same candidates.
        const int cands = SittingCandidates(t);
        // Sittings fall on the tenth of successive months of 2021; the thirteenth is in January
        // again, as the year does not move on.
        const QVariant date = SqlBindValue(QDateTime(QDate(2021, 1 + (t - 1) % 12, 10), QTime(9, 0)));
        const QString name = QStringLiteral("Sitting %1").arg(t);
        const int place = 1 + (n * 7 + t) % 200; // the question's number in the sitting's paper
        // One answer's figures: its facility, discrimination and pentiles.
        struct TFigures {
            double Facility, Disc, Biserial;
            std::array<double, 5> Pentiles;
        };
        // Item -1 stands for the question as a whole. Facility strays at most 0.125 from the
        // question's level, discrimination lies between 0.05 and 0.5, and the biserial is 70 to
        // 100 per cent of that, so the figures of an answer fit each other.
        const auto figures = [&](int item) {
            TFigures f;
            f.Facility = Round(Clamp(difficulty + 0.25 * (Unit(n, t, item, 2) - 0.5), 0.05, 0.98), 3);
            f.Disc = Round(0.05 + 0.45 * Unit(n, t, item, 3), 3);
            f.Biserial = Round(f.Disc * (0.7 + 0.3 * Unit(n, t, item, 4)), 3);
            // The middle pentile sits at the facility and the others step by half the
            // discrimination: 0.6 and 0.4 give 20, 40, 60, 80 and 100 before a stray of up to 3
            // points. item * 8 + k keeps the five draws of one item apart from the next item's.
            for (int k = 0; k < 5; ++k)
                f.Pentiles[size_t(k)] = Round(
                    100 * Clamp(f.Facility + f.Disc * (k - 2) * 0.5 + 0.06 * (Unit(n, t, item * 8 + k, 5) - 0.5), 0, 1),
                    1);
            return f;
        };
        // The candidates that answered right in the top, middle and low thirds, for `right` right answers.
        const auto thirds = [&](int right, double disc) {
            // A positive disc favours the top third, a negative one the low third: 90 answers at
            // 0.5 split into 45, 30 and 15. The floor of 0.05 keeps the last weight above zero for
            // a disc near 1.
            const std::vector<int> split = Share(right, {1.0 + disc, 1.0, std::max(0.05, 1.0 - disc)});
            return std::array<int, 3>{split[0], split[1], split[2]};
        };
        // Drawn once and used for all question-level columns, so that they describe the same
        // result.
        const TFigures q = figures(-1);
        // The spread of a mark that is either 0 or 1: a facility of 0.8 gives 0.4. Larger marks
        // scale it below.
        const double sd = Round(std::sqrt(q.Facility * (1 - q.Facility)), 3);
        // One answer's true/false record: the question's own for single true/false, each item's for multiple.
        const auto tfColumns = "cands, correct, candsmulti, candsblank, candsdontknow, candsfalse, candstrue, "
                               "topthirdright, midthirdright, lowthirdright, topthirdwrong, midthirdwrong, "
                               "lowthirdwrong, topthirdvoid, midthirdvoid, lowthirdvoid, testmeanright, "
                               "testmeanwrong, testmeanvoid, itemdisc, pointbiser, facility, pentile1, pentile2, "
                               "pentile3, pentile4, pentile5";
        // The values stand in the order of tfColumns, and the two must be changed together. A
        // negative item takes the question's own figures.
        const auto tfValues = [&](int item, int answerTrue) {
            const TFigures f = item < 0 ? q : figures(item);
            const std::vector<int> c = Share(
                cands, {0.004, 0.02 * Unit(n, t, item, 9), 0.04 * Unit(n, t, item, 10), f.Facility, 1 - f.Facility});
            // c: multi, blank, don't know, right, wrong
            const int right = c[3], wrong = c[4], voids = c[0] + c[1] + c[2];
            // Wrong answers get the discrimination with its sign turned, so they gather in the low
            // third; void ones are spread evenly.
            const auto r = thirds(right, f.Disc), w = thirds(wrong, -f.Disc), v = thirds(voids, 0);
            // Right answers count as "true" only where the key is true: with 100 right and 40
            // wrong, a true key gives 40 false and 100 true, a false key the reverse.
            return QVariantList{cands,
                                answerTrue,
                                c[0],
                                c[1],
                                c[2],
                                answerTrue ? wrong : right,
                                answerTrue ? right : wrong,
                                r[0],
                                r[1],
                                r[2],
                                w[0],
                                w[1],
                                w[2],
                                v[0],
                                v[1],
                                v[2],
                                Round(62 + 8 * f.Disc, 2),
                                Round(48 - 8 * f.Disc, 2),
                                50.0,
                                f.Disc,
                                f.Biserial,
                                f.Facility,
                                f.Pentiles[0],
                                f.Pentiles[1],
                                f.Pentiles[2],
                                f.Pentiles[3],
                                f.Pentiles[4]};
        };
        // Written answers and patient management problems: the question's marks out of max, and their parts'.
        const auto written = [&](double max) {
            // max must match the maxscore that Texts stores for the style, 10 for essays and 2 for
            // short answers. A facility of 0.6 out of 10 gives a mean of 6, and the number passed
            // is rounded down.
            Row(st,
                "bank, qnnumber, version, testno, testdate, testname, cands, mean, passed, facility, stddev, "
                "corrcoeff, testqnno",
                {fBank, n, version, t, date, name, cands, Round(q.Facility * max, 2), int(cands * q.Facility),
                 q.Facility, Round(sd * max / 2, 3), q.Biserial, place});
            // The name check leaves the part records out for a style that has no item statistics
            // table.
            for (int i = 0; i < items && !ist.isEmpty(); ++i) {
                const TFigures f = figures(i);
                Row(ist,
                    "bank, qnnumber, version, testno, itemnumber, cands, facility, mean, stddev, corrcoeff, testqnno",
                    {fBank, n, version, t, i, cands, f.Facility, Round(f.Facility * max / items, 2),
                     Round(std::sqrt(f.Facility * (1 - f.Facility)), 3), f.Biserial, place});
            }
        };
        VisitEveryStyleClass(
            s,
            [&](TStyleClass<TSCAQuestion>) {
                // The same formula as in Texts, but stored from 0 here, in line with the item
                // numbers of the option records.
                const int answer = n % std::max(1, items);
                Row(st,
                    "bank, qnnumber, version, testno, testdate, testname, correct, cands, mean, stddev, testpcmean, "
                    "itemdisc, pointbiser, facility, pentile1, pentile2, pentile3, pentile4, pentile5, testqnno",
                    {fBank,
                     n,
                     version,
                     t,
                     date,
                     name,
                     answer,
                     cands,
                     q.Facility,
                     sd,
                     Round(55 + 10 * Unit(t, 0, 0, 6), 2),
                     q.Disc,
                     q.Biserial,
                     q.Facility,
                     q.Pentiles[0],
                     q.Pentiles[1],
                     q.Pentiles[2],
                     q.Pentiles[3],
                     q.Pentiles[4],
                     place});
                // Multi, blank, then each option: the right one as the facility says, the others by their pull.
                std::vector<double> weights = {0.005 + 0.01 * Unit(n, t, -2, 7), 0.01 + 0.03 * Unit(n, t, -1, 7)};
                // The right option pulls with three times the facility. At 0.6 that is 1.8,
                // against 0.08 to 0.48 for a wrong option, so the wrong ones differ in how many
                // they attract.
                for (int i = 0; i < items; ++i)
                    weights.push_back(i == answer ? q.Facility * 3 : (1 - q.Facility) * (0.2 + Unit(n, t, i, 7)));
                const std::vector<int> counts = Share(cands, weights);
                for (int k = 0; k < int(counts.size()); ++k) {
                    // The first two counts become items -2 (several marked) and -1 (left blank);
                    // the options follow from 0. Since Share keeps the total, the records of one
                    // sitting add up to its candidates.
                    const int itemNo = k - 2;
                    const bool right = itemNo == answer;
                    // Candidates who chose a wrong option, several or none come mostly from the
                    // low third, hence the negative sign.
                    const auto th = thirds(counts[size_t(k)], right ? q.Disc : -q.Disc);
                    Row(ist,
                        "bank, qnnumber, version, testno, itemnumber, cands, thisresp, topthird, midthird, lowthird, "
                        "testmean, testpcmean, itemdisc, testqnno",
                        {fBank, n, version, t, itemNo, cands, counts[size_t(k)], th[0], th[1], th[2],
                         Round(right ? 62 + 8 * q.Disc : 48 - 8 * q.Disc, 2), Round(right ? 64.0 : 51.0, 2),
                         Round(right ? q.Disc : -q.Disc * Unit(n, t, k, 8), 3), place});
                }
            },
            [&](TStyleClass<TMTFQuestion>) {
                // The question's mean is in items answered right: a facility of 0.6 over 5 items
                // gives 3.
                Row(st, "bank, qnnumber, version, testno, testdate, testname, cands, mean, stddev, qncorr, testqnno",
                    {fBank, n, version, t, date, name, cands, Round(q.Facility * items, 3), Round(sd * items / 2, 3),
                     q.Biserial, place});
                // The true/false columns come last in the list because their values are appended
                // last. The parity of n + i is the key that Texts stored for the item.
                for (int i = 0; i < items; ++i)
                    Row(ist,
                        QStringLiteral("bank, qnnumber, version, testno, itemnumber, testqnno, %1")
                            .arg(QLatin1String(tfColumns))
                            .toLatin1()
                            .constData(),
                        QVariantList{fBank, n, version, t, i, place} + tfValues(i, (n + i) % 2));
            },
            [&](TStyleClass<TSTFQuestion>) {
                // The question is its own single answer here, so tfValues gets -1 and supplies
                // cands as well, which is why the list in front does not name it.
                Row(st,
                    QStringLiteral("bank, qnnumber, version, testno, testdate, testname, mean, stddev, testqnno, %1")
                        .arg(QLatin1String(tfColumns))
                        .toLatin1()
                        .constData(),
                    QVariantList{fBank, n, version, t, date, name, q.Facility, sd, place} + tfValues(-1, n % 2));
            },
            [&](TStyleClass<TEMQuestion>) {
                Row(st, "bank, qnnumber, version, testno, testdate, testname, cands, mean, stddev, testqnno",
                    {fBank, n, version, t, date, name, cands, Round(q.Facility * items, 3), Round(sd * items / 2, 3),
                     place});
                for (int i = 0; i < items; ++i) {
                    const TFigures f = figures(i);
                    // Must agree with the option that Texts marks as right for this item.
                    const int answer = (n + i) % options;
                    Row(ist,
                        "bank, qnnumber, version, testno, itemnumber, cands, correct, itemdisc, pointbiser, facility, "
                        "pentile1, pentile2, pentile3, pentile4, pentile5, testqnno",
                        {fBank, n, version, t, i, cands, answer, f.Disc, f.Biserial, f.Facility, f.Pentiles[0],
                         f.Pentiles[1], f.Pentiles[2], f.Pentiles[3], f.Pentiles[4], place});
                    std::vector<double> weights = {0.004, 0.02 * Unit(n, t, i, 11)};
                    // There are at most 8 options, so i * 16 + o never gives two options of a
                    // question the same draw.
                    for (int o = 0; o < options; ++o)
                        weights.push_back(o == answer ? f.Facility * 3 : (1 - f.Facility) * Unit(n, t, i * 16 + o, 12));
                    const std::vector<int> counts = Share(cands, weights);
                    for (int k = 0; k < int(counts.size()); ++k) {
                        // As with single-answer questions, -2 stands for several marks and -1 for
                        // a blank, ahead of the options from 0.
                        const int option = k - 2;
                        const auto th = thirds(counts[size_t(k)], option == answer ? f.Disc : -f.Disc);
                        Row("emopst",
                            "bank, qnnumber, version, testno, itemnumber, optnumber, cands, thisresp, topthird, "
                            "midthird, lowthird, testmean, testpcmean, itemdisc, testqnno",
                            {fBank, n, version, t, i, option, cands, counts[size_t(k)], th[0], th[1], th[2],
                             Round(option == answer ? 60.0 : 49.0, 2), Round(option == answer ? 63.0 : 50.0, 2),
                             Round(option == answer ? f.Disc : -f.Disc / 2, 3), place});
                    }
                }
            },
            [&](TStyleClass<TOSCEStation>) {
                const double max = 20.0;
                Row(st,
                    "bank, qnnumber, version, testno, testdate, testname, cands, passed, mean, facility, stddev, "
                    "corrcoeff, testqnno, passmark",
                    {fBank, n, version, t, date, name, cands, int(cands * q.Facility), Round(q.Facility * max, 2),
                     q.Facility, Round(sd * max / 2, 3), q.Biserial, place, 12.0});
                for (int i = 0; i < items; ++i) {
                    const TFigures f = figures(i);
                    // An item is marked out of 5, as Texts stores it: a facility of 0.6 gives a
                    // mean of 3, and the 2.5 is half that maximum, like the halved maximum of the
                    // station's own spread.
                    Row(ist,
                        "bank, qnnumber, version, testno, itemnumber, cands, passed, mean, facility, stddev, "
                        "corrcoeff, "
                        "testqnno",
                        {fBank, n, version, t, i, cands, int(cands * f.Facility), Round(f.Facility * 5, 2), f.Facility,
                         Round(2.5 * std::sqrt(f.Facility * (1 - f.Facility)), 3), f.Biserial, place});
                }
            },
            [&](TStyleClass<TEssayQuestion>) { written(10.0); }, [&](TStyleClass<TSWAQuestion>) { written(2.0); });
    }
}

void TBankWriter::Flush()
{
    // Most tables end with a statement that is only partly full; without this step those rows
    // would be missing from the bank.
    for (auto &[name, table] : fTables)
        table->Flush();
}

} // namespace

int GeneratedStyle(int number)
{
    // The remainder is looked up directly, so number must not be negative.
    return StylePattern[number % 20];
}

// Most questions were sat in one to all of the sittings, one in eight not yet.
int GeneratedSittings(int number, const TGeneratedBankShape &shape)
{
    // The remainder 5 picks the unsat questions, such as 5, 13 and 21; their statistics loop then
    // runs zero times.
    if (shape.Uses <= 0 || number % 8 == 5)
        return 0;
    // Unit stays below 1, so the result runs from 1 to Uses: with 4 uses, a draw of 0.7 gives 1 +
    // 2 = 3.
    return 1 + int(Unit(number, 0, 0, 13) * shape.Uses);
}

void GenerateBank(QSqlDatabase &db, const QString &bank, int questions, const TGeneratedBankShape &shape)
{
    QElapsedTimer clock;
    clock.start();
    // One transaction covers the whole bank, so a failure on the way leaves no half-filled one,
    // and the database is spared a commit per statement.
    if (!db.transaction())
        throw EDatabaseError(db.lastError().text());
    try {
        // The bank's own row goes in first, ahead of the rows that carry its name.
        ExecSql(db, "INSERT INTO [dbo].[banks] ([filename], [name], [status]) VALUES (:b, :n, 2)",
                {{":b", bank}, {":n", "Generated " + bank}});
        TBankWriter writer(db, bank, questions, shape);
        writer.Categories();
        if (shape.Objectives)
            writer.Objectives();
        for (int n = 1; n <= questions; ++n) {
            writer.Question(n, -1, qstActive);
            // Adds version 1 beside the current version -1: with a setting of 10, questions 10, 20
            // and so on get a second set of texts and statistics, and 0 turns this off.
            if (shape.EarlierVersionEvery > 0 && n % shape.EarlierVersionEvery == 0)
                writer.Question(n, 1, qstOldVersion);
        }
        // Has to come before the commit, since the writer's destructor does not write the gathered
        // rows.
        writer.Flush();
    } catch (...) {
        // Catches any kind of exception, undoes the rows written so far and passes the same
        // exception on.
        db.rollback();
        throw;
    }
    if (!db.commit())
        throw EDatabaseError(db.lastError().text());
    // Goes to standard error, which keeps it out of results that the benchmark library prints to
    // standard output. The time includes the commit.
    std::cerr << "generated bank " << bank.toStdString() << " (" << questions << " questions, "
              << db.driverName().toStdString() << ") in " << clock.elapsed() / 1000.0 << " s\n";
}
