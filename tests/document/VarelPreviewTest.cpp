// The delivery-layout preview: the templates filled from the question, "preview.html" written with the
// template's files, and the page handed to the desktop's opener (recorded here instead).
#include "document/VarelPreview.h"
#include "shell/PleaseWait.h"
#include "shell/ScriptedDialogService.h"
#include "shell/ShellLauncher.h"
#include "tests/common/TestSupport.h"
#include "tests/dbsupport/DbTestEnv.h"
#include "tests/document/ExportTestSupport.h"

#include <QDir>
#include <QFile>

using namespace exporttest;

namespace
{

// Stands in for the desktop's opener: it keeps the paths it is given and reports success, so no
// browser starts during a test.
class RecordingLauncher : public IShellLauncher
{
public:
    bool OpenDocument(const QString &fileName) override
    {
        Opened << fileName;
        return true;
    }
    QStringList Opened;
};

// The work folder, the opener and the dialogs of one preview test.
class PreviewEnvironment
{
public:
    // SetShellLauncher returns the launcher that was set before, which the destructor puts back.
    // Members are initialised in the order of their declaration, so Launcher already exists when
    // its address is passed on; fOldLauncher has to stay declared after it.
    explicit PreviewEnvironment(const QString &tempFolder) : fOldLauncher(SetShellLauncher(&Launcher))
    {
        TVarelPreview::SetWorkFolder(tempFolder + "/varel");
    }
    ~PreviewEnvironment()
    {
        SetShellLauncher(fOldLauncher);
        // The folders are static settings of TVarelPreview and would otherwise carry over into the
        // next test.
        TVarelPreview::SetTemplateFolder(QString());
        TVarelPreview::SetWorkFolder(QString());
    }
    // Templates of the test's own, in a folder of their own.
    void UseTemplates(const QString &folder, const QByteArray &page, const QByteArray &item)
    {
        QDir().mkpath(folder);
        testsupport::WriteFileBytes(folder + "/template.html", page);
        // An empty item template writes no file, for pages that do not use {Item Template}.
        if (!item.isEmpty())
            testsupport::WriteFileBytes(folder + "/item template.html", item);
        TVarelPreview::SetTemplateFolder(folder);
    }
    QStringList Page() const
    {
        // WorkFolder() ends with a separator, so the file name is appended directly.
        const QByteArray bytes = testsupport::ReadFileBytes(TVarelPreview::WorkFolder() + "preview.html");
        EXPECT_TRUE(bytes.startsWith("\xEF\xBB\xBF"));
        QStringList lines = QString::fromUtf8(bytes.mid(3)).split("\r\n");
        // Splitting "a\r\nb\r\n" gives "a", "b" and an empty piece. Taking the last piece off
        // checks the final line end and leaves only the real lines.
        EXPECT_EQ(lines.takeLast(), QString()) << "every line ends with CR LF";
        return lines;
    }

    RecordingLauncher Launcher;
    TScriptedDialogService Dialogs;

private:
    IShellLauncher *fOldLauncher;
};

class VarelPreviewTest : public ExportTest
{
protected:
    void SetUp() override
    {
        ExportTest::SetUp();
        // Built after the base class has set up, and released before it tears down, so the
        // launcher and folders are restored while the base environment still stands.
        fEnv = std::make_unique<PreviewEnvironment>(fTemp.path());
    }
    void TearDown() override
    {
        fEnv.reset();
        ExportTest::TearDown();
    }
    void Preview(TQuestion &q)
    {
        TReportOptions o;
        // The angle brackets are there to show whether the bank name is escaped on the page.
        o.BankName = "Anatomy <1>";
        q.VarelPreview(o);
    }
    QString Templates() const { return fTemp.filePath("templates"); }

    std::unique_ptr<PreviewEnvironment> fEnv;
};

TEST_F(VarelPreviewTest, TheInstalledTemplatesGiveAPageWithEveryPlainValueEscaped)
{
    // Uses the templates from the source tree, so this test also fails when a template there
    // contains a placeholder that the code does not fill.
    TVarelPreview::SetTemplateFolder(QStringLiteral(TH_SOURCE_DIR "/document/varel"));
    auto q = MakeQuestion(qsSingleCA, 2);
    q->SetTitle("Bones & <joints>");
    q->Text(0)->SetText(Rtf("Which bone?"));
    Preview(*q);
    const QString page = TVarelPreview::WorkFolder() + "preview.html";
    // Comparing the whole list shows that the page was opened exactly once and by its full path.
    EXPECT_EQ(fEnv->Launcher.Opened, QStringList{page});
    const QString html = fEnv->Page().join('\n');
    EXPECT_TRUE(html.contains("<h1>Bones &amp; &lt;joints&gt;</h1>"));
    EXPECT_TRUE(html.contains("Anatomy &lt;1&gt;"));
    EXPECT_FALSE(html.contains("<joints>"));
    EXPECT_TRUE(html.contains("Which bone?"));
    EXPECT_EQ(html.count("type=\"radio\""), 2);
    EXPECT_TRUE(html.contains("value=\"B\""));
    EXPECT_FALSE(html.contains('{')) << "no placeholder is left";
    // The template's companion files have to be beside the page, because it is opened from the
    // work folder.
    for (const char *file : {"varel.css", "correct.html", "incorrect.html", "template.html"})
        EXPECT_TRUE(QFile::exists(TVarelPreview::WorkFolder() + file)) << file;
    // The files of the RTF conversion are temporary and must be gone once the page is written.
    EXPECT_TRUE(QDir(TVarelPreview::WorkFolder()).entryList({"convert*.rtf", "convert*.html"}).isEmpty());
    EXPECT_TRUE(fEnv->Dialogs.Problems().isEmpty()) << fEnv->Dialogs.Problems().join('\n').toStdString();
}

TEST_F(VarelPreviewTest, MissingTemplatesAreReportedAndNothingIsOpened)
{
    TVarelPreview::SetTemplateFolder(fTemp.filePath("nowhere"));
    // The answer is queued before the call, as the message is shown while the preview runs.
    fEnv->Dialogs.AnswerMessage(mrOK);
    auto q = MakeQuestion(qsSingleCA, 2);
    Preview(*q);
    const auto messages = fEnv->Dialogs.RequestsOf(TScriptedDialogService::TKind::Message);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].Text, "HTML Preview templates are not installed");
    EXPECT_TRUE(fEnv->Launcher.Opened.isEmpty());
    EXPECT_FALSE(QFile::exists(TVarelPreview::WorkFolder() + "preview.html"));
}

TEST_F(VarelPreviewTest, EachPlaceholderOfALineGivesALineOfItsOwn)
{
    // The heading has two placeholders and so gives two lines. Each has one placeholder filled and
    // the other left as it stands in the template.
    fEnv->UseTemplates(Templates(), "<p>\r\n<h1>{Question Title} - {Bank Name}</h1>\r\n<i>{Category Name}</i>\r\n",
                       QByteArray());
    auto q = MakeQuestion(qsShortEssay, 0);
    Preview(*q);
    // Without categories the category line is dropped.
    EXPECT_EQ(fEnv->Page(),
              (QStringList{"<p>", "<h1>Hand - {Bank Name}</h1>", "<h1>{Question Title} - Anatomy &lt;1&gt;</h1>"}));
}

TEST_F(VarelPreviewTest, RowBreaksFollowTheColumnsOfTheText)
{
    fEnv->UseTemplates(Templates(), "{Item Template}\r\n", "<td>{Item ID}</td>\r\n");
    struct Case {
        int Columns;
        QStringList Expected;
    };
    const QStringList rowBreak{"</tr>", "<tr class=\"a\">"};
    // With two columns the four items break once, after B, and no break follows the last item. A
    // column count of 0 acts like one column, with a break between every two items.
    const Case cases[] = {
        {2, QStringList{"<td>A</td>", "<td>B</td>"} + rowBreak + QStringList{"<td>C</td>", "<td>D</td>"}},
        {0, QStringList{"<td>A</td>"} + rowBreak + QStringList{"<td>B</td>"} + rowBreak + QStringList{"<td>C</td>"} +
                rowBreak + QStringList{"<td>D</td>"}},
    };
    for (const Case &c : cases) {
        auto q = MakeQuestion(qsSingleCA, 4);
        // The column count belongs to the class of the question style, hence the cast from the
        // general text object.
        dynamic_cast<TSCAQuestion *>(q->Text(0))->SetColumns(c.Columns);
        Preview(*q);
        EXPECT_EQ(fEnv->Page(), c.Expected) << c.Columns;
    }
}

TEST_F(VarelPreviewTest, HotspotsGiveAnImageMapThatLinksTheCorrectItem)
{
    fEnv->UseTemplates(Templates(), "{Question Text}\r\n", QByteArray());
    auto q = MakeQuestion(qsSingleCA, 3);
    auto *t = dynamic_cast<TSCAQuestion *>(q->Text(0));
    t->SetHotspots(true);
    // Answers count from 1 and GetItem counts from 0, so answer 2 is the item at index 1, which is
    // B.
    t->SetAnswer(2);
    // The rectangles are given by two corners, both included. For i = 1 they are (10, 5) and (18,
    // 20), which must appear unchanged as "10,5,18,20".
    for (int i = 0; i < 3; ++i)
        dynamic_cast<TSCAItem *>(t->GetItem(i))->SetHotspot(QRect(QPoint(10 * i, 5), QPoint(10 * i + 8, 20)));
    Preview(*q);
    const QStringList page = fEnv->Page();
    ASSERT_GE(page.size(), 5);
    // Only the map is compared. The lines of the question text may follow it.
    EXPECT_EQ(
        page.mid(0, 5),
        (QStringList{"<map name=\"map00\">",
                     "<area shape=\"rect\" coords=\"0,5,8,20\" alt = \"A\" href=\"incorrect.html\" />",
                     "<area shape=\"rect\" coords=\"10,5,18,20\" alt = \"B\" href=\"correct.html\" />",
                     "<area shape=\"rect\" coords=\"20,5,28,20\" alt = \"C\" href=\"incorrect.html\" />", "</map>"}));
}

TEST_F(VarelPreviewTest, SingleTrueFalseOffersTrueAndFalse)
{
    // The question is made with no items, yet the item template is filled twice, for True and
    // False. These have no letter, so the id stays empty, and the line with the unknown
    // placeholder is dropped. One column puts a row break between the two.
    fEnv->UseTemplates(Templates(), "{Item Template}\r\n",
                       "<input type=\"{Item Style}\" id=\"{Item ID}\">\r\n{Item Text}\r\n{Unknown}\r\n");
    auto q = MakeQuestion(qsSingleTF, 0);
    dynamic_cast<TSTFQuestion *>(q->Text(0))->SetColumns(1);
    Preview(*q);
    EXPECT_EQ(fEnv->Page(), (QStringList{"<input type=\"radio\" id=\"\">", "True", "</tr>", "<tr class=\"a\">",
                                         "<input type=\"radio\" id=\"\">", "False"}));
}

TEST_F(VarelPreviewTest, PicturesStayUntilTheNextPreviewAndMakeTheAnswersCell)
{
    fEnv->UseTemplates(Templates(), "{Question Text}\r\n{Item Template}\r\n", "<td>{Item ID}</td>\r\n");
    fDefaults->ExportImageStyle = 1; // PNG
    auto q = MakeQuestion(qsSingleCA, 1);
    q->Text(0)->SetText(testsupport::ReadFileBytes(testsupport::FixturePath("rtf/png.rtf")));
    Preview(*q);
    // The pictures must outlast the call, since the browser loads them only after the page has
    // been opened.
    const QStringList pictures = QDir(TVarelPreview::WorkFolder()).entryList({"img*"}, QDir::Files);
    ASSERT_FALSE(pictures.isEmpty()) << "kept for the browser";
    const QStringList page = fEnv->Page();
    // Searches for a complete line. The result is -1 when there is none, so the position is
    // checked before it is used as an index.
    const int cell = int(page.indexOf("<td rowspan = \"1\">"));
    ASSERT_GE(cell, 0);
    EXPECT_EQ(page[cell + 1], "<div class = \"answers\">");
    EXPECT_TRUE(page[cell + 2].startsWith("<img"));
    // Compares everything after the picture to the end of the page, so the item's cell has to
    // follow the answers cell directly.
    EXPECT_EQ(page.mid(cell + 3), (QStringList{"</div>", "</td>", "<td>A</td>"}));

    // The next preview clears the old pictures first.
    testsupport::WriteFileBytes(TVarelPreview::WorkFolder() + "img_old.png", "x");
    q->Text(0)->SetText(Rtf("No picture"));
    Preview(*q);
    EXPECT_TRUE(QDir(TVarelPreview::WorkFolder()).entryList({"img*"}, QDir::Files).isEmpty());
    EXPECT_EQ(fEnv->Page().indexOf("<td rowspan = \"1\">"), -1) << "no picture, no answers cell";
}

// A dialog service under which the user presses Cancel in the please-wait window as soon as it is up.
class CancellingDialogs : public IDialogService
{
public:
    // Installs itself over the service in place at the time and puts that one back on destruction,
    // so it has to be destroyed before the service it covers.
    CancellingDialogs() : fPrevious(SetDialogService(this)) {}
    ~CancellingDialogs() override { SetDialogService(fPrevious); }
    int MessageDlg(const TMessageRequest &) override { return mrOK; }
    bool InputQuery(const TInputRequest &, QString &) override { return false; }
    TFileAnswer ChooseFile(const TFileRequest &) override { return {}; }
    int ExecDialog(QDialog &) override { return mrCancel; }
    // The cast gives null for any other window, so only the please-wait window is ever cancelled.
    void ShowModeless(QWidget &window) override { fWindow = qobject_cast<TfrmPleaseWait *>(&window); }
    // Cancel is pressed while the running code lets events through, as a real click would be.
    // Before the window is shown this does nothing.
    void ProcessEvents() override
    {
        if (fWindow)
            fWindow->SetCancelled(true);
    }

private:
    IDialogService *fPrevious;
    TfrmPleaseWait *fWindow = nullptr;
};

TEST_F(VarelPreviewTest, CancellingStopsThePageAndNothingIsWrittenOrOpened)
{
    TVarelPreview::SetTemplateFolder(QStringLiteral(TH_SOURCE_DIR "/document/varel"));
    auto q = MakeQuestion(qsSingleCA, 2);
    {
        // The block ends before the checks, so the scripted dialogs of the environment are back in
        // place by then.
        CancellingDialogs cancelling;
        Preview(*q);
    }
    EXPECT_TRUE(fEnv->Launcher.Opened.isEmpty());
    EXPECT_FALSE(QFile::exists(TVarelPreview::WorkFolder() + "preview.html"));
}

// The category of the page comes from the bank's categories.
class VarelPreviewDb : public SchemaDbTest
{
protected:
    void SetUp() override
    {
        SchemaDbTest::SetUp();
        // A skip or a fatal failure in the base class only returns from its own SetUp, so it has
        // to be tested here before going on. The pointers below then stay null.
        if (IsSkipped() || HasFatalFailure())
            return;
        fDefaults = std::make_unique<TDefaults>();
        fDefaults->Languages = 1;
        // Puts the test's own defaults in place of the shared ones and keeps the former pointer
        // for TearDown.
        fPrevious = Defaults.Replace(fDefaults.get());
        InstallQuestionExport();
        fEnv = std::make_unique<PreviewEnvironment>(fTemp.path());
        fEnv->UseTemplates(fTemp.filePath("templates"), "<i>{Category Name}</i>\r\n", QByteArray());
    }
    void TearDown() override
    {
        fEnv.reset();
        // Null when SetUp returned early. Nothing was replaced then, and fPrevious must not be
        // installed.
        if (fDefaults)
            Defaults.Replace(fPrevious);
        SchemaDbTest::TearDown();
    }
    QTemporaryDir fTemp;
    std::unique_ptr<TDefaults> fDefaults;
    TDefaults *fPrevious = nullptr;
    std::unique_ptr<PreviewEnvironment> fEnv;
};

TEST_P(VarelPreviewDb, TheFirstCategoryByItsDescriptionOrANewCategory)
{
    Exec("INSERT INTO [dbo].[banks] ([filename], [name]) VALUES ('BANKA', 'Bank')");
    // Category 4 is the only one in the table; the 9 used below has no row.
    Exec("INSERT INTO [dbo].[cat] ([bank], [catnumber], [catlevel], [parent], [description], [status]) VALUES "
         "('BANKA', 4, 0, -1, 'Hand & wrist', 1)");
    TQuestion q;
    q.SetBankName("BANKA");
    q.SetStyle(qsShortEssay);
    // The cast names the pointer type, so that the call picks the CreateQuestion that takes bank
    // defaults.
    q.CreateQuestion(static_cast<const TQuestionBankDefaults *>(nullptr));
    q.Categories().Add("4");
    q.Categories().Add("9");
    q.VarelPreview(TReportOptions());
    // Of the categories 4 and 9 the page shows only the first, by its description and with the
    // ampersand escaped.
    EXPECT_EQ(fEnv->Page(), QStringList{"<i>Hand &amp; wrist</i>"});

    q.Categories().Clear();
    // Now the first category is one without a row in the table, and the page falls back to "New
    // Category".
    q.Categories().Add("9");
    q.VarelPreview(TReportOptions());
    EXPECT_EQ(fEnv->Page(), QStringList{"<i>New Category</i>"});
}

// Tests written with TEST_P run only once the suite has been instantiated.
TH_INSTANTIATE_DB_TEST(VarelPreviewDb);

} // namespace
