// The mark-sheet layout of a station on the built-in plain sheet: where texts, boxes, tick boxes and shading go
// for each person, the stamps the sheet editing reads, and the page breaks. Page images are made at 100 pixels
// per inch, so that a pixel is a hundredth of an inch of the sheet; PDFs are read back with pdftotext -bbox.
#include "document/OvRichEdit.h"
#include "document/RichPaging.h"
#include "osce/OSCEStnPrint.h"
#include "tests/model/OSCEStationTestSupport.h"

#include <QDomDocument>
#include <QLocale>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace
{

// At 100 pixels per inch this comes to 827 by 1169 pixels, so x up to 780 and y up to 1090, the
// far edge of row 26, lie on the page.
constexpr QSizeF A4Inches(8.27, 11.69);

// The limit of 100 keeps silver shading (grey 192) and pale letter edges from counting as a line.
// The point must lie on the page, since QImage gives no defined value for one outside it.
bool Dark(const QImage &page, int x, int y)
{
    return qGray(page.pixel(x, y)) < 100;
}

bool Silver(const QImage &page, int x, int y)
{
    return page.pixelColor(x, y) == QColor(0xC0, 0xC0, 0xC0);
}

// Shaded runs: three silver pixels side by side (a lone one may be the edge of a letter).
int SilverPixels(const QImage &page)
{
    // Each starting point of a triple counts, so a run of n silver pixels adds n - 2: five in a
    // row add 3. The tests only ask whether the sum is zero.
    int n = 0;
    for (int y = 0; y < page.height(); ++y)
        for (int x = 0; x + 2 < page.width(); ++x)
            n += Silver(page, x, y) && Silver(page, x + 1, y) && Silver(page, x + 2, y);
    return n;
}

// Y grows downwards from the top of the page, as in the page images, so both can be checked
// against the same row numbers. Page counts from 1, like the page stamps of the items.
struct TWord {
    QString Text;
    double XMin, YMin, XMax, YMax; // hundredths of an inch
    int Page;
};

// The words of a PDF with their boxes, from pdftotext -bbox (points turned into hundredths of an inch).
std::vector<TWord> PdfWords(const QString &pdf)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), pdf, QStringLiteral("-")});
    // EXPECT rather than ASSERT, because ASSERT cannot be used in a function that returns a value.
    // If pdftotext is missing the failure is recorded here, and the empty list then makes Find
    // return null in the tests.
    EXPECT_TRUE(p.waitForFinished(30000));
    QDomDocument doc;
    doc.setContent(p.readAllStandardOutput());
    std::vector<TWord> words;
    const QDomNodeList pages = doc.elementsByTagName(QStringLiteral("page"));
    for (int i = 0; i < pages.count(); ++i) {
        // Words are looked up page by page, not in the whole document, because a word element does
        // not carry its page number; it comes from the loop index.
        const QDomNodeList ws = pages.at(i).toElement().elementsByTagName(QStringLiteral("word"));
        for (int k = 0; k < ws.count(); ++k) {
            const QDomElement w = ws.at(k).toElement();
            // A point is 1/72 inch, so an xMin of 43.2 becomes 43.2 * 100 / 72 = 60, the left edge
            // of the plain sheet's rows.
            const auto v = [&](const char *a) { return w.attribute(QString::fromLatin1(a)).toDouble() * 100 / 72; };
            words.push_back({w.text(), v("xMin"), v("yMin"), v("xMax"), v("yMax"), i + 1});
        }
    }
    return words;
}

// Compares whole words, so a text with blanks is never found: look for "history", not "Takes a
// history". The first match in page order wins. The pointer goes into the caller's vector and
// holds only while that vector lives unchanged.
const TWord *Find(const std::vector<TWord> &words, const QString &text)
{
    for (const TWord &w : words)
        if (w.Text == text)
            return &w;
    return nullptr;
}

// Holds a question with one sheet per person and the edit control and text that the engine borrows
// by pointer. A test fills the sheets with Add, then either calls Layout for an image or calls
// Prepare and draws on a target of its own. Drawing writes the page and area stamps into the
// station's own objects, where the tests read them.
class MarkSheetLayout : public ::testing::Test
{
protected:
    void SetUp() override
    {
        fQuestion = MakeStationQuestion(3);
        for (int k = 0; k < 3; ++k)
            Sheet(*fQuestion, k).SetText(Rtf(QStringLiteral("Introduction %1").arg(k)));
        // Matches the page images. A test that draws on a PDF sets this again from the target's
        // LogX and LogY, or the text would be measured at another resolution than it is drawn at.
        fEdit.SetPixelsPerInch(100, 100);
    }

    TOSCEStation &Station(int person) { return Sheet(*fQuestion, person); }

    // Adds an item with the given number of responses, each with the scores 0, 1, 2 and so on and
    // the texts m0, m1, m2. The reference stays usable after the call because the station owns the
    // item.
    TOSCEItem &Add(int person, const QString &text, int responses, int marks = 3)
    {
        TOSCEItem &item = AddItem(Station(person), text);
        for (int r = 0; r < responses; ++r) {
            auto resp = std::make_unique<TCustomOSCEResponse>();
            resp->CreateResponse(r);
            // Written without blanks so that pdftotext yields it as one word. The first response
            // of the second item reads Response1of2.
            resp->SetText(Rtf(QStringLiteral("Response%1of%2").arg(r + 1).arg(item.ItemNo() + 1)));
            for (int m = 0; m < marks; ++m) {
                resp->ScoreList().Add(QString::number(m));
                resp->TextList().Add(QStringLiteral("m%1").arg(m));
            }
            // The item takes ownership here, so resp is empty afterwards and everything must be
            // set on it before this line.
            item.Responses().push_back(std::move(resp));
        }
        return item;
    }

    // The engine set up as the question editor sets it, for the person's sheet.
    void Prepare(TfrmOSCEStnPrint &engine, int person, TPaintTarget &target)
    {
        engine.Person = TPersonType(person);
        engine.SetQuestionLabel(QStringLiteral("Question"));
        engine.SetItemLabel(QStringLiteral("Item"));
        engine.DefaultHeaderBorder = TBorder{bsLeft, bsRight, bsTop, bsBottom};
        engine.DefaultQuestionBorder = TBorder{bsLeft, bsRight, bsTop, bsBottom};
        engine.DefaultResponseBorderStyle = rbsAll;
        // Even with null set, the engine has a sheet of its own that SheetDef() returns. Tests
        // that change that sheet, or set another, must do so after Prepare, because this line sets
        // it back.
        engine.SetSheetDef(nullptr);
        engine.SetClientDef(nullptr);
        engine.SetRichEdit(&fEdit);
        // Only the address is kept, and Layout's target is gone when Layout returns. An engine
        // that is used again must therefore go through Prepare with a new target before it draws.
        engine.SetCanvas(&target);
        TOSCEStation &s = Station(person);
        // The detail comes from sheet 0 whoever the person is, while items, specials and text come
        // from the person's own sheet. Settings such as the tick boxes must therefore be made on
        // Station(0), even for the examiner.
        engine.StationDetail = Station(0).StationDetail();
        engine.StationItems = &s.Items();
        engine.StationSpecials = &s.Specials();
        // The engine gets a pointer to the text, so the copy lives in the fixture and outlasts
        // this call.
        fText = s.Text();
        engine.StationText = &fText;
        engine.ItemNumbering = s.ItemNumbering();
        engine.ItemSeparator = s.ItemSeparator();
    }

    // Returns the first page only, or a null image if none was made; pages, if given, receives the
    // count. The stamps from an earlier layout of the same person are overwritten.
    QImage Layout(TfrmOSCEStnPrint &engine, int person, int *pages = nullptr)
    {
        TImageTarget target(A4Inches, 100);
        Prepare(engine, person, target);
        engine.PrintToCanvas();
        target.End();
        if (pages)
            *pages = int(target.Pages().size());
        return target.Pages().value(0);
    }

    // Pages to look at by eye are kept when MARK_SHEET_PAGES names a folder.
    static void Keep(const QImage &page, const char *name)
    {
        const QString folder = qEnvironmentVariable("MARK_SHEET_PAGES");
        if (!folder.isEmpty())
            page.save(folder + '/' + QString::fromLatin1(name));
    }

    std::unique_ptr<TQuestion> fQuestion;
    TOvRichEdit fEdit;
    QByteArray fText;
    QTemporaryDir fDir;
};

// Needs no fixture: it calls the rule functions directly and lays out no page.
TEST(MarkSheetRules, MarksTextsAndResponseBordersFollowTheirTables)
{
    // NAN stands for a value that is not set. The word after the maximum is dropped when both
    // numbers take the same form, so 10 and 2 give "10 + 2 Bonus Marks", but 1 and 2 give "1 Mark
    // + 2 Bonus Marks".
    struct Marks {
        float Max, Bonus;
        const char *Text;
    };
    for (const Marks &m : {Marks{10, NAN, "10 Marks"}, Marks{1, NAN, "1 Mark"}, Marks{10, 2, "10 + 2 Bonus Marks"},
                           Marks{1, 2, "1 Mark + 2 Bonus Marks"}, Marks{10, 1, "10 Marks + 1 Bonus Mark"},
                           Marks{NAN, NAN, "0 Marks"}, Marks{1, 1, "1 + 1 Bonus Mark"}})
        EXPECT_EQ(MarkStr(m.Max, m.Bonus), QString::fromLatin1(m.Text));
    {
        // The decimal sign is the user's.
        const QLocale before;
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        EXPECT_EQ(MarkStr(2.5f, NAN), QStringLiteral("2,5 Marks"));
        EXPECT_EQ(MarkStr(2.5f, 0.5f), QStringLiteral("2,5 + 0,5 Bonus Marks"));
        // The default locale belongs to the whole process, so it is put back for the tests that
        // follow. The checks above are EXPECTs, which do not leave the function, so this line is
        // reached even when they fail.
        QLocale::setDefault(before);
    }

    const TBorder all{bsLeft, bsRight, bsTop, bsBottom};
    const TBorder open{bsLeft, bsRight};
    // The arguments are the style, the response's index from 0 and the number of responses. With
    // rbsAll the responses share one box: the first has the top, the last the bottom, and those
    // between only the sides.
    EXPECT_EQ(ResponseBorderSides(rbsAll, 0, 1), all);
    EXPECT_EQ(ResponseBorderSides(rbsAll, 0, 3), (TBorder{bsLeft, bsRight, bsTop}));
    EXPECT_EQ(ResponseBorderSides(rbsAll, 1, 3), open);
    EXPECT_EQ(ResponseBorderSides(rbsAll, 2, 3), (TBorder{bsLeft, bsRight, bsBottom}));
    EXPECT_EQ(ResponseBorderSides(rbsEach, 0, 3), all);
    // With rbsEach every response is boxed, but from the second on the top is left out, as the
    // bottom of the one above already draws that line.
    EXPECT_EQ(ResponseBorderSides(rbsEach, 1, 3), (TBorder{bsLeft, bsRight, bsBottom}));
    EXPECT_EQ(ResponseBorderSides(rbsBottom, 1, 3), (TBorder{bsBottom}));
    EXPECT_TRUE(ResponseBorderSides(rbsOverride, 0, 1).IsEmpty());

    // Unset sides, line and width go to the item, then the station, then the sheet's defaults.
    TOSCEStationDetail station;
    station.SetResponseBorder(rbsDefault);
    station.SetRespBorderLine(blDefault);
    station.SetRespBorderWidth(blwMedium);
    TCustomOSCEItem item(&station);
    item.SetRespBorderStyle(rbsDefault);
    item.SetRespBorderLine(blDefault);
    item.SetRespBorderWidth(blwDefault);
    TCustomOSCEResponse response;
    // A set holding bsDefault means that the response has no sides of its own, so the search goes
    // on to the item.
    response.SetBorderStyle(TBorder{bsDefault});
    response.SetBorderLine(blDefault);
    response.SetBorderWidth(blwDefault);
    // Third of three responses with nothing of its own: the sides come from the default rbsEach,
    // whose last response has no top, the dash from the defaults, and the medium width from the
    // station, which goes before the default thick.
    const TResolvedBorder b = ResolveResponseBorder(response, item, station, {rbsEach, blDash, blwThick}, 2, 3);
    EXPECT_EQ(b.Sides, (TBorder{bsLeft, bsRight, bsBottom}));
    EXPECT_EQ(b.Line, blDash);
    EXPECT_EQ(b.Width, blwMedium);
    response.SetBorderStyle(TBorder{bsTop});
    response.SetBorderLine(blDot);
    // Sides set on the response are taken as they are, without regard to its place: rbsEach would
    // give a single response all four sides, but only the top remains.
    const TResolvedBorder own = ResolveResponseBorder(response, item, station, {rbsEach, blDash, blwThick}, 0, 1);
    EXPECT_EQ(own.Sides, (TBorder{bsTop}));
    EXPECT_EQ(own.Line, blDot);
}

TEST_F(MarkSheetLayout, CandidateItemsAndResponsesFlowDownTheRowsAndAreStamped)
{
    TOSCEItem &item = Add(0, QStringLiteral("1. Takes a history"), 2);
    TfrmOSCEStnPrint engine;
    int pages = 0;
    const QImage page = Layout(engine, 0, &pages);
    // One introduction, one item and two responses take four areas of one row each, so areas 1 to
    // 4 are expected. Area n of the plain sheet starts at y = 50 + 40 * (n - 1).
    EXPECT_EQ(pages, 1);
    const TOSCEStationDetail &detail = *Station(0).StationDetail();
    EXPECT_EQ(detail.FirstArea(), 1);
    EXPECT_EQ(detail.LastArea(), 1);
    EXPECT_EQ(item.Page(), 1);
    EXPECT_EQ(item.FirstArea(), 2);
    EXPECT_EQ(item.LastArea(), 2);
    EXPECT_EQ(item.Responses()[0]->FirstArea(), 3);
    EXPECT_EQ(item.Responses()[0]->LastArea(), 3);
    EXPECT_EQ(item.Responses()[1]->FirstArea(), 4);
    EXPECT_EQ(item.Responses()[1]->Page(), 1);

    // The item's box over row 2 (y 90 to 130, x 60 to 780); the two responses' boxes open between them.
    EXPECT_TRUE(Dark(page, 400, 90));
    EXPECT_TRUE(Dark(page, 60, 110));
    EXPECT_TRUE(Dark(page, 779, 110));
    EXPECT_TRUE(Dark(page, 400, 129));
    EXPECT_TRUE(Dark(page, 400, 130)) << "the first response's top";
    EXPECT_FALSE(Dark(page, 400, 170)) << "no line between the responses";
    // The row ends at 210, and the line lies just above that, so it does not reach into the next
    // row.
    EXPECT_TRUE(Dark(page, 400, 208)) << "the last response's bottom, drawn inside its row";
    EXPECT_FALSE(Dark(page, 400, 240));
    // No response rectangles on the plain sheet: no mark cells and no shading.
    EXPECT_EQ(SilverPixels(page), 0);
    Keep(page, "candidate.png");
}

TEST_F(MarkSheetLayout, TheCandidateSheetAsPdfHasItsTextsInTheirRows)
{
    Add(0, QStringLiteral("1. Takes a history"), 2);
    Add(0, QStringLiteral("2. Examines"), 1);
    TfrmOSCEStnPrint engine;
    const QString pdf = fDir.filePath("candidate.pdf");
    {
        // The block ends the target before the file is read: pdftotext needs the finished PDF,
        // which End completes.
        TPdfTarget target(pdf, QPageSize(QPageSize::A4));
        Prepare(engine, 0, target);
        fEdit.SetPixelsPerInch(target.LogX(), target.LogY());
        engine.PrintToCanvas();
        ASSERT_TRUE(target.End()) << target.ErrorText().toStdString();
    }
    const std::vector<TWord> words = PdfWords(pdf);
    struct Where {
        const char *Text;
        int RowTop; // the area's top: 50 + 40 per row
    };
    // Item 1 with two responses fills rows 2 to 4, so item 2 starts in row 5 at 50 + 40 * 4 = 210
    // and its response at 250.
    for (const Where &w : {Where{"Introduction", 50}, Where{"history", 90}, Where{"Response1of1", 130},
                           Where{"Response2of1", 170}, Where{"Examines", 210}, Where{"Response1of2", 250}}) {
        SCOPED_TRACE(w.Text);
        const TWord *word = Find(words, QString::fromLatin1(w.Text));
        ASSERT_NE(word, nullptr);
        EXPECT_GE(word->YMin, w.RowTop - 1);
        EXPECT_LE(word->YMax, w.RowTop + 40);
        EXPECT_GE(word->XMin, 59);
        EXPECT_EQ(word->Page, 1);
    }
    // Find cannot give null here, because the loop above has already asserted that this word is
    // there.
    EXPECT_NEAR(Find(words, "Introduction")->XMin, 60, 2);
}

TEST_F(MarkSheetLayout, ExaminerTickBoxesNarrowTheTextAndStandInTheirColumns)
{
    // Set on sheet 0 although the examiner's sheet is drawn, because Prepare takes the station
    // detail from there.
    Station(0).SetTickBoxEx(true);
    Station(0).TickBoxHeadingsEx() = Lines({"Yes", "No"});
    Station(1).SetText(Rtf(QStringLiteral("Introduction")));
    // The text is long so that it would run past x = 580 if the tick columns did not narrow it.
    // Two marks go with the two columns.
    TOSCEItem &item = Add(1, QStringLiteral("1. Washes hands before touching the patient and after leaving"), 2, 2);
    TfrmOSCEStnPrint engine;
    const QImage page = Layout(engine, 1);
    Keep(page, "examiner.png");
    const auto &r = *item.Responses()[0];
    // Taken from the stamp and not fixed, because the item's text may wrap onto more than one row
    // and push the response down.
    const int top = 50 + 40 * (r.FirstArea() - 1);
    // Two square boxes on the response's first row: 0.2 inch, centred in the 1 inch columns from 580.
    for (int column = 0; column < 2; ++column) {
        SCOPED_TRACE(column);
        // The first column's centre is 580 + 50 = 630, so its box of 20 pixels runs from 620 to
        // 640, the second's from 720 to 740. In the row of 40 it stands from 10 to 30 below the
        // top.
        const int left = 580 + column * 100 + 50 - 10;
        EXPECT_TRUE(Dark(page, left, top + 20)) << "left side";
        EXPECT_TRUE(Dark(page, left + 20, top + 20)) << "right side";
        EXPECT_TRUE(Dark(page, left + 10, top + 10)) << "top side";
        EXPECT_TRUE(Dark(page, left + 10, top + 30)) << "bottom side";
        EXPECT_FALSE(Dark(page, left + 10, top + 4)) << "above the box";
    }
    EXPECT_EQ(SilverPixels(page), 0) << "tick-box sheets are not shaded";

    // Laid out again as a PDF, since the headings and the right ends of the words cannot be read
    // from pixels.
    const QString pdf = fDir.filePath("examiner.pdf");
    {
        TPdfTarget target(pdf, QPageSize(QPageSize::A4));
        Prepare(engine, 1, target);
        fEdit.SetPixelsPerInch(target.LogX(), target.LogY());
        engine.PrintToCanvas();
        ASSERT_TRUE(target.End());
    }
    const std::vector<TWord> words = PdfWords(pdf);
    const TWord *yes = Find(words, "Yes");
    const TWord *no = Find(words, "No");
    ASSERT_NE(yes, nullptr);
    ASSERT_NE(no, nullptr);
    EXPECT_GT(yes->XMin, 580);
    EXPECT_LT(yes->XMax, 680);
    EXPECT_GT(no->XMin, 680);
    EXPECT_LT(no->XMax, 780);
    for (const TWord &w : words) {
        // The headings and the mark texts are left out because they may stand in the columns;
        // every other word must end before 580, with a hundredth of an inch to spare.
        if (w.Text != "Yes" && w.Text != "No" && w.Text != "m0" && w.Text != "m1") {
            EXPECT_LT(w.XMax, 581) << w.Text.toStdString() << " runs into the tick columns";
        }
    }
}

TEST_F(MarkSheetLayout, RolePlayerSheetOfItsOwnItems)
{
    Station(2).SetText(Rtf(QStringLiteral("Role player brief")));
    TOSCEItem &item = Add(2, QStringLiteral("1. Shows concern"), 3);
    TfrmOSCEStnPrint engine;
    const QImage page = Layout(engine, 2);
    Keep(page, "roleplayer.png");
    EXPECT_EQ(item.FirstArea(), 2);
    // Introduction in area 1, item in area 2, and the three responses in areas 3, 4 and 5.
    EXPECT_EQ(item.Responses()[2]->FirstArea(), 5);
}

TEST_F(MarkSheetLayout, ABoxSizeReservesRowsAndItemsThatRunOutStartANewPage)
{
    TOSCEItem &first = Add(0, QStringLiteral("1. First"), 2);
    // Three rows are kept for this response though its text needs one: areas 3 to 5, which moves
    // the second response to area 6.
    first.Responses()[0]->SetBoxSize(3);
    TfrmOSCEStnPrint engine;
    Layout(engine, 0);
    EXPECT_EQ(first.Responses()[0]->FirstArea(), 3);
    EXPECT_EQ(first.Responses()[0]->LastArea(), 5);
    EXPECT_EQ(first.Responses()[1]->FirstArea(), 6);

    // Rows 1 (introduction) to 26: item 1 takes rows 2 to 6, items of one row and four responses 5 rows each.
    for (int i = 2; i <= 4; ++i)
        Add(0, QStringLiteral("%1. Item").arg(i), 4);
    // Items 2 to 4 fill rows 7 to 21. Item 5 then takes row 22 and its first four responses rows
    // 23 to 26, so the fifth has no row left on page 1.
    Add(0, QStringLiteral("5. Item"), 5);
    int pages = 0;
    Layout(engine, 0, &pages);
    EXPECT_EQ(pages, 2);
    // The index counts from 0, so this is item 5. The next layout stamps the same object again, so
    // the reference also shows the later results.
    TCustomOSCEItem &last = *engine.Item(4);
    // Item 5 starts in row 22 of page 1; without keeping together its fifth response goes to the second
    // question area of page 2.
    EXPECT_EQ(last.Page(), 1);
    EXPECT_EQ(last.FirstArea(), 22);
    EXPECT_EQ(last.Responses()[3]->Page(), 1);
    EXPECT_EQ(last.Responses()[3]->FirstArea(), 26);
    EXPECT_EQ(last.Responses()[4]->Page(), 2);
    // Area numbers start again on each page, so the stamp is only meaningful together with Page().
    EXPECT_EQ(last.Responses()[4]->FirstArea(), 2);

    // Prepare does not touch this setting, so it holds for the layout below. Item 5 needs six rows
    // and page 1 has only rows 22 to 26 left, so all of it goes to areas 1 to 6 of page 2.
    engine.KeepTogether = true;
    Layout(engine, 0, &pages);
    EXPECT_EQ(pages, 2);
    EXPECT_EQ(last.Page(), 2) << "kept together, the item moves to the next page";
    EXPECT_EQ(last.FirstArea(), 1);
    EXPECT_EQ(last.Responses()[0]->FirstArea(), 2);
    EXPECT_EQ(last.Responses()[4]->FirstArea(), 6);
    EXPECT_EQ(last.Responses()[4]->Page(), 2);
}

TEST_F(MarkSheetLayout, MarkCellsFillTheirColumnsRowByRowAndShadeWhatTakesNoMarks)
{
    // A sheet with a special area at the top right and twenty rows whose marks stand in three columns of 0.6 inch
    // from 600 to 780.
    TClientDef def({}, QStringLiteral("Question"));
    def.CreateDefault(0, 0);
    def.Clear(sloFields);
    def.ColumnWidth = 60;
    // Carried through both calls below, so areas are numbered in the order they are added: the
    // special area is 1 and the twenty rows are 2 to 21.
    int counter = 1;
    TSheetArea special = TSheetArea::CreateDefault();
    special.AreaKind = akSpecial;
    special.Question = false;
    special.Rect = {400, 50, 780, 90};
    special.RepeatCount = 1;
    def.AddAndExpand(special, counter);
    TSheetArea rows = TSheetArea::CreateDefault();
    rows.Rect = {60, 90, 590, 130};
    // 180 hundredths wide, which at a ColumnWidth of 60 makes three mark columns, starting at 600,
    // 660 and 720.
    rows.RespRect = {600, 90, 780, 130};
    rows.RepeatCount = 20;
    def.AddAndExpand(rows, counter);

    auto global = std::make_unique<TOSCEResponse>();
    global->CreateResponse(1);
    global->SetKind(rtSpecial);
    global->SetText(Rtf(QStringLiteral("Global rating")));
    // Taken before the move below: the station then owns the response, global is empty, and g
    // still refers to the same object.
    TOSCEResponse &g = *global;
    Station(0).Specials().push_back(std::move(global));
    // Five marks do not fit in three columns, so the response needs a second row.
    TOSCEItem &item = Add(0, QStringLiteral("1. Explains"), 1, 5);
    TCustomOSCEResponse &r = *item.Responses()[0];
    r.SetPrintText(true);

    TfrmOSCEStnPrint engine;
    const QString pdf = fDir.filePath("cells.pdf");
    QImage page;
    // The same layout is drawn twice, first as an image to look for shading, then as a PDF to look
    // for the words.
    for (int pass = 0; pass < 2; ++pass) {
        TImageTarget image(A4Inches, 100);
        TPdfTarget file(pdf, QPageSize(QPageSize::A4));
        // The two targets are of different types, so one is cast to the base class to give the
        // conditional expression a common type.
        TPaintTarget &target = pass == 0 ? static_cast<TPaintTarget &>(image) : file;
        Prepare(engine, 0, target);
        // Must follow Prepare, which sets both definitions to null.
        engine.SetSheetDef(&def);
        engine.SetClientDef(&def);
        fEdit.SetPixelsPerInch(target.LogX(), target.LogY());
        engine.PrintToCanvas();
        ASSERT_TRUE(target.End());
        if (pass == 0)
            page = image.Pages()[0];
    }
    Keep(page, "cells.png");
    EXPECT_EQ(g.FirstArea(), 1);
    EXPECT_EQ(g.Page(), 1);
    // Introduction in row 2 (area 2), the item in area 3, its response in areas 4 and 5: five marks in three columns.
    EXPECT_EQ(item.FirstArea(), 3);
    EXPECT_EQ(r.FirstArea(), 4);
    EXPECT_EQ(r.LastArea(), 5);
    // Area 2 starts at y = 90, so area 4 starts at 170 and area 5 at 210.
    const int row4 = 90 + 40 * 2, row5 = row4 + 40;
    EXPECT_FALSE(Silver(page, 700, row4 + 20)) << "the response's first row holds marks";
    EXPECT_FALSE(Silver(page, 690, row5 + 20)) << "the second row's two marks";
    // x = 750 is in the third column, from 720 to 780, which the marks m3 and m4 leave empty.
    EXPECT_TRUE(Silver(page, 750, row5 + 20)) << "the rest of the second row takes no marks";
    EXPECT_TRUE(Silver(page, 700, row4 - 20)) << "the item's own rows take no marks";
    EXPECT_TRUE(Silver(page, 700, row5 + 60)) << "below the last response";

    const std::vector<TWord> words = PdfWords(pdf);
    const TWord *rating = Find(words, "Global");
    ASSERT_NE(rating, nullptr);
    EXPECT_NEAR(rating->XMin, 400, 2);
    EXPECT_LT(rating->YMax, 90);
    for (int m = 0; m < 5; ++m) {
        SCOPED_TRACE(m);
        const TWord *mark = Find(words, QStringLiteral("m%1").arg(m));
        ASSERT_NE(mark, nullptr);
        // Mark 4 goes to column 4 % 3 = 1 of the second row, so its cell starts at x = 660, y =
        // 210 and its text must end between 680 and 691.
        const int left = 600 + (m % 3) * 60;
        const int top = m < 3 ? row4 : row5;
        // Right-justified in the left half of its cell.
        EXPECT_LE(mark->XMax, left + 31);
        EXPECT_GT(mark->XMax, left + 20);
        EXPECT_GE(mark->YMin, top - 1);
        EXPECT_LE(mark->YMax, top + 40);
    }
}

TEST_F(MarkSheetLayout, LineStylesDrawTheirStrokesWhereTheyBelong)
{
    TfrmOSCEStnPrint engine;
    TImageTarget target(A4Inches, 100);
    Prepare(engine, 0, target);
    // DrawBorder is called here without PrintToCanvas, so the test opens the page itself.
    target.Begin();
    // 2/100 inch lines: a 2 pixel pen at 100 pixels per inch.
    engine.DrawBorder(TRect{100, 100, 300, 200}, TBorder{bsTop}, blwThin, blDash);
    engine.DrawBorder(TRect{100, 300, 300, 400}, TBorder{bsTop}, blwThin, blDot);
    engine.DrawBorder(TRect{100, 500, 300, 600}, TBorder{bsTop, bsBottom, bsLeft}, blwThick, blContinuous);
    engine.DrawBorder(TRect{100, 700, 300, 800}, TBorder{bsTop}, blwThin, blDouble);
    target.End();
    const QImage page = target.Pages()[0];
    // Dashes one pen width long, one every three pen widths, while a dash starts more than a pen width before
    // the end (which is itself a pen width short of the right edge).
    for (int x = 100; x < 300; ++x) {
        const int offset = x - 100;
        // A dash fills the first 2 of every 6 pixels. The last one starts at offset 192, which is
        // below 194, and covers x = 292 and 293; the one due at offset 198 is left out.
        const bool dash = offset % 6 < 2 && offset - offset % 6 < 196 - 2;
        ASSERT_EQ(Dark(page, x, 100), dash) << "dash at " << x;
    }
    // Dots every two pen widths.
    EXPECT_TRUE(Dark(page, 100, 300));
    EXPECT_TRUE(Dark(page, 104, 300));
    // Looks for the gap between two dots and fails only when all four pixels are dark, so the
    // exact row of the pen does not matter.
    EXPECT_FALSE(Dark(page, 102, 299) && Dark(page, 102, 300) && Dark(page, 102, 301) && Dark(page, 103, 300));
    // A thick continuous box: 4 pixels; its bottom drawn inside the rectangle, the right side left out.
    EXPECT_TRUE(Dark(page, 200, 501));
    EXPECT_TRUE(Dark(page, 200, 595));
    EXPECT_FALSE(Dark(page, 200, 600));
    EXPECT_TRUE(Dark(page, 101, 550));
    EXPECT_FALSE(Dark(page, 299, 550));
    for (int x = 100; x < 300; ++x)
        ASSERT_FALSE(Dark(page, x, 700)) << "double lines draw nothing";
}

TEST_F(MarkSheetLayout, TheSheetsPictureIsPaintedBehindEveryNewPage)
{
    // The introduction and seven items of five rows need 36 rows, more than the 26 of one page, so
    // a second page is begun.
    for (int i = 1; i <= 7; ++i)
        Add(0, QStringLiteral("%1. Item").arg(i), 4);
    TfrmOSCEStnPrint engine;
    TImageTarget target(A4Inches, 100);
    Prepare(engine, 0, target);
    QImage picture(10, 10, QImage::Format_RGB32);
    picture.fill(QColor(0, 0, 255));
    // Set after Prepare, on the sheet the engine then uses. The one page definition serves both
    // pages.
    engine.SheetDef()->PageDefs()[0].Image = picture;
    engine.PrintImage = true;
    target.Begin();
    // Paints the first page, before the layout so that the picture lies behind it. The second page
    // is begun inside PrintToCanvas, where PrintImage makes the engine paint it.
    engine.PrintSheetImage();
    engine.PrintToCanvas();
    target.End();
    ASSERT_EQ(target.Pages().size(), 2);
    for (int p = 0; p < 2; ++p)
        EXPECT_EQ(target.Pages()[p].pixelColor(5, 5), QColor(0, 0, 255)) << "page " << p + 1;
}

TEST_F(MarkSheetLayout, APrePrintedSheetDrawsBoxesButNoTexts)
{
    Add(0, QStringLiteral("1. Takes a history"), 1);
    TfrmOSCEStnPrint engine;
    TImageTarget target(A4Inches, 100);
    Prepare(engine, 0, target);
    // Changes the engine's own sheet, so it has to come after Prepare.
    engine.SheetDef()->PrePrinted = true;
    engine.PrintToCanvas();
    target.End();
    const QImage page = target.Pages()[0];
    EXPECT_TRUE(Dark(page, 400, 90)) << "the item's box";
    // Inside the rows, where the texts would stand, nothing is drawn.
    for (int y = 55; y < 85; ++y) {
        for (int x = 70; x < 400; ++x)
            ASSERT_FALSE(Dark(page, x, y)) << x << "," << y;
    }
}

} // namespace
