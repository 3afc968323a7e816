// Questions imported through the questions view's Import, from Word documents and workbooks made here by the
// program's own writers, read back through the model; the rules of the Word parts and the workbook cells.
#include "bankui/HigherWindows.h"
#include "bankui/QuestionViewPrint.h"
#include "data/Lock.h"
#include "data/dmTHADOData.h"
#include "document/OvRichEdit.h"
#include "document/QuestionExport.h"
#include "document/QuestionReport.h"
#include "document/RichEditPreview.h"
#include "exchange/QLMImport.h"
#include "exchange/office/DocxWriter.h"
#include "exchange/office/ExcelImport.h"
#include "exchange/office/ExcelImportForm.h"
#include "exchange/office/WordImport.h"
#include "exchange/qti/Importer.h"
#include "model/EMQuestion.h"
#include "model/MTFQuestion.h"
#include "model/Question.h"
#include "model/SCAQuestion.h"
#include "model/STFQuestion.h"
#include "model/ScriptedPrompts.h"
#include "richtext/RichDocument.h"
#include "shell/Errors.h"
#include "shell/OvdButtons.h"
#include "shell/ScriptedDialogService.h"
#include "shell/YesNoToAll.h"
#include "tests/bankui/QuestionViewTestSupport.h"
#include "tests/common/TestSupport.h"
#include "tests/dbsupport/DbTestEnv.h"
#include "tests/exchange/PackageTestSupport.h"
#include "tests/model/BankTestSettings.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QThread>
#include <QUrl>
#include <csignal>
#include <cstdio>
#include <xlsxwriter.h>

namespace
{

// The program's import window, as the program installs it.
class TImportWindow : public THigherWindows
{
public:
    // Answers true for the import window alone, so a view that asks about another kind of window
    // is told it is not there.
    bool Available(THigherWindow window) const override { return window == hwImport; }
    // Passes the view straight to ImportQuestionsInto and hands its result back. The dialogs that
    // a test scripts are therefore the ones that function opens, in the order in which it opens
    // them.
    bool ImportQuestions(TfrmQuestionChild &view) override { return ImportQuestionsInto(view); }
};

// A window as the user saw it, for looking at: saved when TH_SHOTS names a folder.
void Shot(QWidget &window, const QString &name)
{
    // With TH_SHOTS unset the string is empty and nothing is grabbed, so an ordinary run writes no
    // pictures. The result of the save is not looked at: a folder that does not exist costs the
    // picture, not the test.
    const QString folder = qEnvironmentVariable("TH_SHOTS");
    if (!folder.isEmpty())
        window.grab().save(QDir(folder).filePath(name + QStringLiteral(".png")));
}

// Makes a part from its name and plain lines: Part("ItemA", {"Mitral"}) is named ItemA, carries
// the text "ItemA:" and holds one paragraph of one run. An empty list gives a part with no
// paragraph, while {""} gives one paragraph without text; the tests use both, as both are ways for
// a part to be blank.
TDocxWriterPart Part(const QString &name, const QStringList &paragraphs)
{
    TDocxWriterPart part{name, name + QLatin1Char(':'), {}};
    for (const QString &p : paragraphs)
        part.Paragraphs.push_back({TDocxWriterRun(p)});
    return part;
}

// Writes the parts in the order of the list, which matters to the tests where a part stands before
// the style marker. A failed save is recorded without leaving the function, and the path comes
// back either way, so calls can stand inside a list of files; the import that follows then fails
// on the file as well.
QString WriteDocument(const QString &file, const std::vector<TDocxWriterPart> &parts)
{
    TDocxWriter writer;
    for (const TDocxWriterPart &p : parts)
        writer.AddPart(p);
    QString why;
    EXPECT_TRUE(writer.Save(file, why)) << why.toStdString();
    return file;
}

// Reads rich text back through TRichDocument and gives its bare words. Spaces and line ends at
// both ends are trimmed away, so a comparison made with this cannot notice blank paragraphs before
// or after the text; Paragraphs shares that limit.
QString Plain(const QByteArray &rich)
{
    TRichDocument doc;
    doc.LoadFromStream(rich);
    return doc.Text().trimmed();
}

// Options for a QTI import into category 2 of BANK1 with the bank's own question defaults. Flags
// keeps the value the type gives it, unlike in the test of the shipped example, which sets it to
// have the title put into the text.
TQTIImportOptions QtiOptions(TBank &bank)
{
    TQTIImportOptions options;
    options.Bank = QStringLiteral("BANK1");
    options.Category = 2;
    options.BankDefaults = QuestionBankDefaults(bank);
    return options;
}

// Splits the plain text at its line ends. The pair \r\n stands first in the pattern so that it
// counts as one break: "a\r\nb" gives a and b, where trying \r first would put an empty line
// between them. Empty paragraphs inside the text are kept, and an empty text gives a list of one
// empty string, not an empty list.
QStringList Paragraphs(const QByteArray &rich)
{
    return Plain(rich).split(QRegularExpression(QStringLiteral("\r\n|\r|\n")));
}

// A small picture of one colour, enough for a test to ask whether a picture came through at all.
// It has to be filled, because a new QImage starts with undefined pixels.
QImage RedSquare()
{
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(Qt::red);
    return image;
}

// What the LibreOffice fixtures were filled with (tests/fixtures/exchange/README), and the same filled into the
// template's parts by the program's own writer.
const QStringList kFilledItems = {"Mitral", "Aortic", "Tricuspid", "Pulmonary", "None of them"};
// The stems of the extended matching template, index 0 belonging to ItemA. Filled gives them the
// answers A, B and D, which ExpectFilledTemplate reads back as 1, 2 and 4.
const QStringList kFilledStems = {"Chest pain", "Deep vein thrombosis", "Atrial fibrillation"};
// Four options, so that D is a valid answer. No stem answers C: an import that merely numbered the
// answers in the order of the stems would give the third stem 3 instead of 4 and be noticed.
const QStringList kFilledOptions = {"Aspirin", "Heparin", "Warfarin", "Digoxin"};

// Chooses the paragraphs of one template part by its name: whole names first, then Item, Correct
// and Feedback with a letter behind them. A name that matches nothing, such as a style marker or
// NegFeedbackA, gets no paragraphs and so stays blank. ExpectFilledTemplate holds the same values
// from the reading side, so a text changed here has to be changed there too.
std::vector<TDocxWriterParagraph> Filled(TQuestionStyle style, const QString &name)
{
    const auto lines = [](const QStringList &texts) {
        std::vector<TDocxWriterParagraph> paragraphs;
        for (const QString &t : texts)
            paragraphs.push_back({TDocxWriterRun(t)});
        return paragraphs;
    };
    // The place of the part's letter in the alphabet: ItemC gives 2. For a name that ends in a
    // small letter the number means nothing, which is why the branches that use it test lettered
    // first. An empty name is caught beforehand, as back() may not be called on an empty string.
    const int letter = name.isEmpty() ? -1 : name.back().unicode() - 'A';
    // A lettered part ends in a capital that follows a small letter. ItemA does; Stem ends in a
    // small letter, and SCA has a capital before its last, so neither is taken for one. The size
    // test comes first because the last condition looks at the character before the end.
    const bool lettered = name.size() > 1 && name.back().isUpper() && name.at(name.size() - 2).isLower();
    // Two paragraphs, the first made of three runs with the middle one bold. The spaces belong to
    // the runs, so joined they must read "Which valve is stenosed?", and the check of the bold
    // word has something to find in the middle of a line.
    if (name == QLatin1String("Stem"))
        return {{TDocxWriterRun("Which valve is "), TDocxWriterRun("stenosed", true), TDocxWriterRun("?")},
                {TDocxWriterRun("Second paragraph of the stem")}};
    if (name == QLatin1String("Title"))
        return lines({"Heart sounds"});
    if (name == QLatin1String("Author"))
        return lines({"Ann Smith"});
    // One path starts below the bank's root and the other names the root too. They are categories
    // 2 and 4, neither of which is the category 3 that the importing helper selects, so the result
    // shows that the document's own lines were used.
    if (name == QLatin1String("Category"))
        return lines({"Cardiology", "First bank\\Renal"});
    if (name == QLatin1String("Keywords"))
        return lines({"murmur", "valve"});
    if (name == QLatin1String("Reference"))
        return lines({"Chapter 4"});
    if (name == QLatin1String("Feedback"))
        return lines({"Well heard."});
    if (name == QLatin1String("NegFeedback"))
        return lines({"Listen again."});
    if (name == QLatin1String("Comments"))
        return lines({"Written in LibreOffice"});
    if (name == QLatin1String("Options"))
        return lines(kFilledOptions);
    // A true/false question is answered F, which is stored as 0, and the others B, stored as 2.
    // Since B is not the first item, an import that fell back on the first one would not pass.
    if (name == QLatin1String("Correct"))
        return lines({style == qsSingleTF ? "F" : "B"});
    // value() gives an empty string for an index past the end of the list, so an ItemD of an
    // extended matching template would come out blank: kFilledStems ends with ItemC.
    if (lettered && name.startsWith(QLatin1String("Item")))
        return lines({style == qsExtended ? kFilledStems.value(letter) : kFilledItems.value(letter)});
    // The letter picks one character of the string. CorrectC is index 2: D in an extended matching
    // question, where an answer names an option, and T in the other styles, where it says whether
    // the item is true.
    if (lettered && name.startsWith(QLatin1String("Correct")))
        return lines({style == qsExtended ? QString(QChar(u"ABD"[letter])) : QString(QChar(u"TFTFT"[letter]))});
    if (lettered && name.startsWith(QLatin1String("Feedback")))
        return lines({QStringLiteral("Feedback ") + name.back()});
    return {};
}

// A template of the style filled in as above and written by the program.
QString WriteFilledTemplate(TQuestionStyle style, const QString &file)
{
    // Starts from the parts that the program's template of this style has, so their names and
    // their order are the template's own. Their paragraphs are replaced outright by what Filled
    // gives, which blanks the parts it has no text for.
    std::vector<TDocxWriterPart> parts = WordTemplateParts(style);
    for (TDocxWriterPart &part : parts)
        part.Paragraphs = Filled(style, part.Name);
    return WriteDocument(file, parts);
}

// Every part of a filled template, as the question saved from it holds it.
void ExpectFilledTemplate(TQuestion &q, TQuestionStyle style)
{
    // The checks that follow are shared by the documents written here and by the LibreOffice
    // fixtures, whichever route they came by. The question must be loaded in full, since its
    // categories, texts, items and feedback are read.
    EXPECT_EQ(q.Style(), style);
    EXPECT_EQ(q.Title(), QStringLiteral("Heart sounds"));
    EXPECT_EQ(q.Creator(), QStringLiteral("Ann Smith"));
    EXPECT_EQ(q.Categories().CommaText(), QStringLiteral("2,4")) << "a path below the bank's root and a whole one";
    EXPECT_EQ(q.Keywords().Text().trimmed(), QStringLiteral("murmur\r\nvalve"));
    EXPECT_EQ(q.CrossRef(), QStringLiteral("Chapter 4"));
    EXPECT_TRUE(q.Comments().contains(QStringLiteral("Written in LibreOffice"))) << q.Comments().toStdString();
    TBaseQuestion *text = q.Text(0);
    ASSERT_TRUE(text);
    // Splitting at runs of line ends makes a blank line between the two paragraphs of no account;
    // their words and their order are what is compared.
    EXPECT_EQ(Plain(text->Text()).split(QRegularExpression("[\r\n]+")),
              QStringList({"Which valve is stenosed?", "Second paragraph of the stem"}));
    // In RTF the control word for bold ends at a space or at the backslash of the next control.
    // Looking for these two forms keeps other words that begin with the same letter, and \b0,
    // which ends bold, from counting as a bold word.
    EXPECT_TRUE(text->Text().contains("\\b ") || text->Text().contains("\\b\\")) << "the bold word stays bold";
    EXPECT_EQ(Plain(text->Feedback()), QStringLiteral("Well heard."));
    EXPECT_EQ(Plain(text->NegFeedback()), QStringLiteral("Listen again."));
    // What the items of each style are: the stems for extended matching, nothing for a single
    // true/false question, and the five items for the other two styles.
    const QStringList expected = style == qsExtended   ? kFilledStems
                                 : style == qsSingleTF ? QStringList()
                                                       : kFilledItems;
    // A fatal check, because the loop below asks for items by index and must not go past the end
    // when some are missing.
    ASSERT_EQ(int(text->Items().size()), int(expected.size()));
    for (int i = 0; i < int(expected.size()); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(Plain(text->GetItem(i)->Text()), expected[i]);
        EXPECT_EQ(Plain(text->GetItem(i)->Feedback()), QStringLiteral("Feedback ") + QChar(u'A' + i));
    }
    // The cast fits the text of one style and gives null for the rest, so of these four blocks
    // only the one for the question's own kind does its checks. The style itself was compared
    // above.
    if (auto *sca = dynamic_cast<TSCAQuestion *>(text)) {
        EXPECT_EQ(sca->Answer(), 2);
    }
    if (auto *stf = dynamic_cast<TSTFQuestion *>(text)) {
        EXPECT_EQ(stf->Answer(), 0);
    }
    if (auto *mtf = dynamic_cast<TMTFQuestion *>(text)) {
        // The answers were filled in as T F T F T, so items 0, 2 and 4 are stored as 1, and items
        // 1 and 3 as 0.
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ(mtf->MTFItem(i)->Answer(), i % 2 == 0 ? 1 : 0) << i;
    }
    if (auto *em = dynamic_cast<TEMQuestion *>(text)) {
        ASSERT_EQ(em->Options().size(), 4u);
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(Plain(em->Options()[size_t(i)]->Text()), kFilledOptions[i]);
        // Stems are answered with the number of an option counted from 1: A is 1, B is 2, and the
        // third stem's D is 4.
        EXPECT_EQ(em->Stem(0)->Answer(), 1);
        EXPECT_EQ(em->Stem(1)->Answer(), 2);
        EXPECT_EQ(em->Stem(2)->Answer(), 4);
        EXPECT_EQ(em->Layout() & 2, 0);
    }
}

// The styles with the short names of their files. The names lead both to the stored fixtures, such
// as sca-libreoffice.docx, and to the documents made in the temporary folder, so a style added
// here needs fixtures of that name.
const std::vector<std::pair<TQuestionStyle, QString>> kStyleFiles = {
    {qsSingleCA, "sca"}, {qsMultipleTF, "mtf"}, {qsSingleTF, "stf"}, {qsExtended, "emq"}};

// Runs LibreOffice once on the files, converting them into folder out in that format; false with its output.
bool Office(const QStringList &files, const QString &format, const QString &out, const QString &profile, QString &why)
{
    // The caller makes sure that OfficeProgram is not empty. On return why holds LibreOffice's
    // output even when the run went well, and a result of true means just that the program ended
    // with exit code 0: whether the converted files are there shows when they are imported.
    QProcess office;
    // Error output is merged into the ordinary output, so that the one readAll below brings back
    // both.
    office.setProcessChannelMode(QProcess::MergedChannels);
    // A profile folder of its own keeps this run apart from a LibreOffice that is open already;
    // with a shared profile the command would be handed to that one. The files stand last, after
    // the output folder, and are converted together in one start.
    office.start(TWordImport::OfficeProgram(),
                 QStringList{QStringLiteral("-env:UserInstallation=") + QUrl::fromLocalFile(profile).toString(),
                             QStringLiteral("--headless"), QStringLiteral("--norestore"),
                             QStringLiteral("--convert-to"), format, QStringLiteral("--outdir"), out} +
                     files);
    // Gives up after 50 seconds. The second wait lets the killed process end before the QProcess
    // is destroyed. The wait also comes back false when the program could not be started, which is
    // then reported in the same words.
    if (!office.waitForFinished(50000)) {
        office.kill();
        office.waitForFinished();
        why = QStringLiteral("LibreOffice did not finish");
        return false;
    }
    why = QString::fromLocal8Bit(office.readAll());
    return office.exitCode() == 0;
}

// Another program importing Word documents into the first bank's category 2, one multiple true/false question
// each. Arguments after the database: a folder for the documents. It writes them, says "ready", imports on the
// line "go" until it is killed; a failure goes to standard error and ends it with 1.
TH_TEST_CHILD(WordImporter)
{
    // An exception must not leave the child, so what goes wrong from here on becomes a line on
    // standard error and exit code 1.
    try {
        // The database is attached first because the lines below already work on MainConnection.
        // Its arguments take up places 0 and 1, which is why the folder for the documents is read
        // from place 2.
        AttachChildDatabase(arguments);
        TScopedTestSettings settings(MainConnection().connectionName());
        // The same two language settings as the test fixture uses. The child is a process of its
        // own and shares no settings object with the test that starts it.
        Defaults->Languages = 1;
        Defaults->Language = 0;
        TBank bank;
        if (!bank.LoadFromDatabase(MainConnection(), QStringLiteral("BANK1")))
            throw Exception(QStringLiteral("the bank did not load"));
        QStringList files;
        // The documents are written before "ready", so that the kill falls into the importing and
        // not into the writing. Two thousand are far more than the ten questions the test waits
        // for, which leaves the child busy when it is killed. Each makes one question with two
        // items and one category, and the test counts the rows on exactly that.
        for (int i = 0; i < 2000; ++i)
            files << WriteDocument(QDir(arguments.value(2)).filePath(QStringLiteral("q%1.docx").arg(i)),
                                   {Part("MTF", {}), Part("Stem", {QStringLiteral("Killed import %1").arg(i)}),
                                    Part("ItemA", {"It filters"}), Part("CorrectA", {"T"}), Part("ItemB", {"It pumps"}),
                                    Part("CorrectB", {"F"}), Part("Category", {"First bank\\Imported"})});
        std::printf("ready\n");
        // Output into a pipe is held back in a buffer. Without the flush the test would wait for a
        // line that has not left this process.
        std::fflush(stdout);
        char go[8];
        // Stands still until the test has seen "ready" and sends its line. If the input ends
        // instead, because the test is gone, the child ends with 2 and imports nothing.
        if (!std::fgets(go, sizeof go, stdin))
            return 2;
        for (const QString &file : files) {
            // New prompts and a new run for each document, so the problems put into the exception
            // belong to the document that failed.
            TScriptedPrompts prompts;
            TWordImport run(bank, 2, prompts);
            if (!run.ImportFile(file))
                throw Exception(run.Problems().join(QLatin1Char('|')));
        }
        return 0;
    } catch (const std::exception &e) {
        std::fprintf(stderr, "word importer: %s\n", e.what());
        return 1;
    }
}

} // namespace

// The fixture adds the import to the view tests: a temporary folder for the documents, fixed
// settings, and the import window installed as long as the test lives. A test writes or picks a
// file, brings it in through ImportThroughTheView or directly with an importer on fBank, and reads
// the stored question back with Load or StoredText. The bank starts with questions 1 to 4 and
// categories 1 to 4, so the first question that comes in has the number 5.
class QuestionImport : public QuestionViewTest
{
protected:
    void SetUp() override
    {
        QuestionViewTest::SetUp();
        // A skip in the base class's SetUp ends that function alone. Without this return the rest
        // would go on setting up a test that is not going to run.
        if (IsSkipped())
            return;
        ASSERT_TRUE(fDir.isValid());
        // The messages that the tests compare word for word contain these labels, as in "The
        // Correct Answer "D" is not valid." A label changed here has to be changed in the expected
        // texts as well.
        fSettings.BankLabel = QStringLiteral("Bank");
        fSettings.CorrectLabel = QStringLiteral("Correct Answer");
        fSettings.ItemLabel = QStringLiteral("Item");
        fSettings.Languages = 1;
        fSettings.Language = 0;
    }

    // Reads the question from the database anew, so a test sees what was stored and not what the
    // importer still holds. A failed load is recorded with the number, and the object is returned
    // all the same, never null; callers therefore check the pointer they get from Text(0) before
    // they use it.
    std::unique_ptr<TQuestion> Load(int number)
    {
        auto q = std::make_unique<TQuestion>();
        EXPECT_TRUE(q->PartialLoadFromDatabase(QStringLiteral("BANK1"), number, llAll, -1)) << number;
        return q;
    }
    // The text of the stored question of that number, loaded for the rest of the test.
    TBaseQuestion *StoredText(int number)
    {
        // The text is reached through its question, so the question has to stay alive while a test
        // works with the pointer. The list holds pointers, not the questions themselves: when it
        // grows the questions stay where they are, and pointers handed out earlier remain good.
        fLoaded.push_back(Load(number));
        return fLoaded.back()->Text(0);
    }
    // The number of questions in the bank, 4 at the start. Tests compare it before and after an
    // import to show that a refused document or row left nothing behind.
    int Questions() { return Count("SELECT COUNT(*) FROM [dbo].[qn] WHERE [bank] = 'BANK1'"); }
    // Finds the category by its own name, without the path above it, so it suits names that occur
    // once in the bank, such as Drugs or Chambers.
    int CategoryNumber(const QString &description)
    {
        return Count("SELECT [catnumber] FROM [dbo].[cat] WHERE [bank] = 'BANK1' AND [description] = ?", {description});
    }
    // Opens the view with the import window installed and runs its Import command.
    void ImportThroughTheView(TScriptedDialogService &dialogs, int category, const std::function<void()> &before = {})
    {
        // The dialogs have to be scripted before this is called, because the command runs through
        // to its end here. The category is set before the caller's own step, which may then still
        // change the tree, for example close some branches, and have the import find it that way.
        Open();
        fView->SetCurrentCategory(category);
        if (before)
            before();
        fView->Printing().Register();
        QAction *importAction = fView->SharedAction(QStringLiteral("actImportQuestion"));
        // A failed check leaves this helper and not the test that called it, so the test goes on
        // to its own checks, which then fail too.
        ASSERT_TRUE(importAction && importAction->isEnabled());
        // trigger() calls the import directly and comes back when it is finished, with the
        // scripted dialogs answered on the way. After it a test can look at the database at once.
        importAction->trigger();
        EXPECT_TRUE(dialogs.Problems().isEmpty()) << dialogs.Problems().join(QLatin1Char('|')).toStdString();
    }

    // The document imports without a word, and holds every part of the filled template.
    void ExpectFilledTemplateImports(const QString &file, TQuestionStyle style)
    {
        TScriptedPrompts prompts;
        // Category 3 is the selected one, but the filled template names categories 2 and 4. That
        // the question ends up in 2,4 and not in 3 shows that the document's categories replace
        // the selected one.
        TWordImport run(*fBank, 3, prompts);
        ASSERT_TRUE(run.ImportFile(file)) << run.Problems().join(QLatin1Char('|')).toStdString();
        EXPECT_TRUE(prompts.Problems().isEmpty()) << prompts.Problems().join(QLatin1Char('|')).toStdString();
        EXPECT_TRUE(prompts.Texts(TScriptedPrompts::TKind::Note).isEmpty()) << "imports without a word";
        EXPECT_TRUE(run.Problems().isEmpty()) << run.Problems().join(QLatin1Char('|')).toStdString();
        // The loaded question is a temporary that lives until the end of this statement, so it
        // outlasts the whole check.
        ExpectFilledTemplate(*Load(run.Imported().first()), style);
    }

    // The folder and the files in it are removed together with the fixture. SetUp checks that it
    // could be made, since every path built from it would otherwise lead elsewhere.
    QTemporaryDir fDir;
    std::vector<std::unique_ptr<TQuestion>> fLoaded;
    TImportWindow fWindow;
    // Declared after fWindow, to which it holds a reference. Members are destroyed in the reverse
    // order, so the scope ends while the window it installed still exists.
    THigherWindowsScope fScope{fWindow};
};

// Four documents go through one run of the view's command. Three become questions 5, 6 and 7 in
// the order of the file list; the one refused between them neither stops the run nor uses up a
// number.
TEST_P(QuestionImport, WordDocumentsOfSeveralStylesComeInThroughTheViewIntoTheChosenCategory)
{
    // A single correct answer question with formats and a picture, a multiple true/false one and an extended
    // matching one that makes a category of its own.
    TDocxWriterPart stem{QStringLiteral("Stem"), QStringLiteral("Stem"), {}};
    stem.Paragraphs.push_back({TDocxWriterRun(QStringLiteral("Which valve is ")),
                               TDocxWriterRun(QStringLiteral("stenosed"), true), TDocxWriterRun(QStringLiteral("?"))});
    // The picture stands in a paragraph of its own below the line of text. It shows as \pict in
    // the rich text, while the plain text compared further down holds the words alone.
    stem.Paragraphs.push_back({TDocxWriterRun(RedSquare())});
    // Small irregularities are put in on purpose: the answer is a small letter, the keywords have
    // spaces around them and an empty line between them, and the feedback of the second item is
    // empty. The keywords must come out as murmur and valve, without the spaces and the gap.
    const QString sca =
        WriteDocument(fDir.filePath("sca.docx"),
                      {Part("SCA", {}), Part("Title", {"Valve disease"}), Part("Author", {"Ann Smith"}), stem,
                       Part("ItemA", {"Mitral"}), Part("ItemB", {"Aortic"}), Part("ItemC", {"Tricuspid"}),
                       Part("Correct", {"b"}), Part("FeedbackA", {"Listen at the apex."}), Part("FeedbackB", {""}),
                       Part("Keywords", {" murmur ", "", "valve"}), Part("Time", {"90"}), Part("Ebel", {"0.75"})});
    const QString mtf =
        WriteDocument(fDir.filePath("mtf.docx"),
                      {Part("MTF", {}), Part("Stem", {"About the kidney:"}), Part("ItemA", {"It filters"}),
                       Part("CorrectA", {"True"}), Part("ItemB", {"It pumps blood"}), Part("CorrectB", {"f"})});
    // The option "x" comes out empty but keeps its place. The answer C is therefore still Heparin,
    // number 3; if the option were dropped, C would name nothing.
    const QString emq = WriteDocument(fDir.filePath("emq.docx"),
                                      {Part("EMQ", {}), Part("Stem", {"Choose the drug for each patient."}),
                                       Part("Options", {"Aspirin", "x", "Heparin"}), Part("ItemA", {"Chest pain"}),
                                       Part("CorrectA", {"C"}), Part("Category", {"First bank\\Cardiology\\Drugs"})});

    TScriptedDialogService dialogs;
    // Scripted dialogs are met in the order in which they are added here: the choice of the kind
    // of import, then the file dialog, then the errors window. The order must be that of the
    // program, because the later callbacks cast the dialog to the window they expect.
    dialogs.DriveDialog([](QDialog &d) {
        Shot(d, QStringLiteral("question-import-dialog"));
        EXPECT_EQ(d.windowTitle(), QStringLiteral("Import Questions"));
        d.findChild<QRadioButton *>(QStringLiteral("rbWord"))->setChecked(true);
        d.findChild<TfraButtons *>()->btnOK->click();
    });
    // One that lost an item's text is left out, and the errors window says which document it was.
    const QString gap =
        WriteDocument(fDir.filePath("gap.docx"), {Part("SCA", {}), Part("Stem", {"Which one?"}), Part("ItemA", {"One"}),
                                                  Part("ItemB", {""}), Part("ItemC", {"Three"})});
    // The faulty document stands second, so that the two after it prove the run goes on.
    dialogs.AnswerFile({sca, gap, mtf, emq});
    QStringList listed;
    // The list is copied out while the window is open and compared after the import, when the
    // window may be gone. It is captured by reference and so must be declared before the import
    // runs.
    dialogs.DriveDialog([&listed](QDialog &d) {
        listed = static_cast<TfrmErrors &>(d).Errors();
        Shot(d, QStringLiteral("word-import-errors"));
    });
    ImportThroughTheView(dialogs, 3);
    EXPECT_EQ(listed, QStringList{"gap.docx: The part \"ItemB\" read empty; the Question has not been imported."});

    EXPECT_EQ(fSettings.ImportMethod, imWord);
    // Four questions were there and three came in; gap.docx added none.
    ASSERT_EQ(Questions(), 7);
    const auto q5 = Load(5);
    EXPECT_EQ(q5->Style(), qsSingleCA);
    EXPECT_EQ(q5->Title(), QStringLiteral("Valve disease"));
    EXPECT_EQ(q5->Creator(), QStringLiteral("Ann Smith"));
    EXPECT_EQ(q5->QnTime(), 90);
    EXPECT_EQ(q5->Keywords().Text().trimmed(), QStringLiteral("murmur\r\nvalve"));
    // The document has no Category part, so the question stays in the category selected in the
    // view.
    EXPECT_EQ(q5->Categories().Text().trimmed(), QStringLiteral("3"));
    EXPECT_TRUE(q5->Documents().startsWith(sca));
    auto *scaText = dynamic_cast<TSCAQuestion *>(q5->Text(0));
    ASSERT_TRUE(scaText);
    EXPECT_EQ(scaText->Answer(), 2) << "a lower-case letter names the item as the capital does";
    EXPECT_FLOAT_EQ(scaText->EbelScore(), 0.75f);
    EXPECT_EQ(Plain(scaText->Text()), QStringLiteral("Which valve is stenosed?"));
    EXPECT_TRUE(scaText->Text().contains("\\b ") || scaText->Text().contains("\\b\\"));
    EXPECT_TRUE(scaText->Text().contains("\\pict")) << "the picture comes with the text";
    // Fatal, because items 0 to 2 are asked for by index below.
    ASSERT_EQ(scaText->Items().size(), 3u);
    EXPECT_EQ(Plain(scaText->GetItem(2)->Text()), QStringLiteral("Tricuspid"));
    EXPECT_EQ(Plain(scaText->GetItem(0)->Feedback()), QStringLiteral("Listen at the apex."));
    EXPECT_EQ(Plain(scaText->GetItem(1)->Feedback()), QStringLiteral("Listen at the apex."))
        << "an empty item feedback repeats the one before";
    EXPECT_TRUE(q5->GetChanges().Text().contains(QStringLiteral("Question imported from Word document.")));

    const auto q6 = Load(6);
    EXPECT_EQ(q6->Style(), qsMultipleTF);
    EXPECT_EQ(q6->Title(), QStringLiteral("About the kidney:"))
        << "the stem's first line names a question left untitled";
    auto *mtfText = dynamic_cast<TMTFQuestion *>(q6->Text(0));
    ASSERT_TRUE(mtfText);
    ASSERT_EQ(mtfText->Items().size(), 2u);
    // "True" written out and a small "f" are both understood: 1 stands for true and 0 for false.
    EXPECT_EQ(mtfText->MTFItem(0)->Answer(), 1);
    EXPECT_EQ(mtfText->MTFItem(1)->Answer(), 0);

    const auto q7 = Load(7);
    EXPECT_EQ(q7->Style(), qsExtended);
    auto *emText = dynamic_cast<TEMQuestion *>(q7->Text(0));
    ASSERT_TRUE(emText);
    ASSERT_EQ(emText->Options().size(), 3u) << "a short paragraph of the options leaves its option empty";
    EXPECT_EQ(Plain(emText->Options()[0]->Text()), QStringLiteral("Aspirin"));
    EXPECT_EQ(Plain(emText->Options()[1]->Text()), QString());
    EXPECT_EQ(Plain(emText->Options()[2]->Text()), QStringLiteral("Heparin"));
    // The answer C is the third option, counted with the empty one between Aspirin and Heparin.
    EXPECT_EQ(emText->Stem(0)->Answer(), 3);
    EXPECT_EQ(emText->Layout() & 2, 0);
    // The bank's own categories end at 4, so a higher number means that the category is new. The
    // question stands in it alone: the path in the document took the place of the selected
    // category 3.
    const int drugs = CategoryNumber(QStringLiteral("Drugs"));
    ASSERT_GT(drugs, 4) << "the document's category was made under its path";
    EXPECT_EQ(q7->Categories().Text().trimmed(), QString::number(drugs));

    // The view shows the category it imported into, opened out, with the new questions in it.
    EXPECT_EQ(fView->CurrentCategory(), 3);
    EXPECT_TRUE(Node(QStringLiteral("Drugs"))) << "the pane was read again";
    // Questions 5 and 6 named no category and so are in the one selected. Question 7 went to Drugs
    // and is left out of this check.
    EXPECT_TRUE(Listed().contains(5) && Listed().contains(6));
    Shot(*fHost, QStringLiteral("questions-view-after-word-import"));
}

// Each case writes one document and compares three things: the message shown, the line added to
// the problems, and whether a question was stored. Some faults stop the document with a message,
// some with a line in the list, and others cost just the part concerned while the question still
// comes in.
TEST_P(QuestionImport, WordDocumentsThatDoNotFitAreReportedAndImportNothing)
{
    struct TCase {
        const char *name;
        std::vector<TDocxWriterPart> parts;
        QString message; // the box shown after the document's name, empty when none
        QString problem; // the line listed, empty when none
        // 1 when the question comes in in spite of the line listed, otherwise 0. It serves both as
        // the expected result of ImportFile and as the number of questions added.
        int imported;
    };
    // The cases mark borders. With two items the answer D would be the fourth and is refused.
    // Item1 is dropped with a line, and the question comes in without it. In the case of the empty
    // stem, ItemB is named because it has an answer, while ItemC, whose feedback is empty too,
    // counts as left blank and is not mentioned.
    const std::vector<TCase> cases = {
        {"no style marker",
         {Part("Stem", {"A question without its style"})},
         "The Question is the wrong style for this Bank\nand has not been imported.",
         "The part \"Stem\" comes before the style marker and was not read.",
         0},
        {"an answer beyond the items",
         {Part("SCA", {}), Part("Stem", {"Two items only"}), Part("ItemA", {"One"}), Part("ItemB", {"Two"}),
          Part("Correct", {"D"})},
         "The Correct Answer \"D\" is not valid.\nThe Question has not been imported.",
         "",
         0},
        {"an answer that is no letter",
         {Part("SCA", {}), Part("Stem", {"Which one?"}), Part("ItemA", {"One"}), Part("Correct", {"1"})},
         "The Correct Answer \"1\" is not valid.\nThe Question has not been imported.",
         "",
         0},
        {"a suffix that is not one letter",
         {Part("SCA", {}), Part("Stem", {"Which one?"}), Part("ItemA", {"One"}), Part("Item1", {"Lost"}),
          Part("Correct", {"A"})},
         "",
         "The part \"Item1\" is not understood: \"Item\" must be followed by one letter A to Z.",
         1},
        {"an empty item between two",
         {Part("SCA", {}), Part("Stem", {"Which one?"}), Part("ItemA", {"One"}), Part("ItemB", {""}),
          Part("ItemC", {"Three"}), Part("Correct", {"A"})},
         "",
         "The part \"ItemB\" read empty; the Question has not been imported.",
         0},
        {"an empty stem and an item with its answer but no text",
         {Part("MTF", {}), Part("Stem", {""}), Part("ItemA", {"It filters"}), Part("CorrectA", {"T"}),
          Part("ItemB", {""}), Part("CorrectB", {"F"}), Part("ItemC", {""}), Part("FeedbackC", {""})},
         "",
         "The parts \"Stem\", \"ItemB\" read empty; the Question has not been imported.",
         0},
        {"a category path with an empty level",
         {Part("SCA", {}), Part("Stem", {"Which one?"}), Part("ItemA", {"One"}), Part("Category", {"Renal\\"}),
          Part("Correct", {"A"})},
         "",
         "The category \"Renal\\\" names no category of the bank; it was left out.",
         1},
        // Rejected for its writer code although it is marked for review: no status is added and no category
        // is asked for.
        {"a rejected review",
         {Part("SCA", {}), Part("Stem", {"Reviewed question"}), Part("ItemA", {"One"}), Part("Month", {"03/2024"}),
          Part("Writer", {"12A"}), Part("SyllabusFlag", {"OK"}), Part("StructuralFlag", {"Review"})},
         "The Item Writer code \"12A\" is not valid.\nThe Question has not been imported.",
         "",
         0},
    };
    // Moves along with the loop, since two of the cases do store a question and the next one has
    // to be measured from there.
    int before = Questions();
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.name);
        // The document is named after its case, so the name before each message and each problem
        // line can be worked out from the case alone.
        const QString file = WriteDocument(fDir.filePath(QString::fromLatin1(c.name) + ".docx"), c.parts);
        TScriptedPrompts prompts;
        TWordImport run(*fBank, 2, prompts);
        // The result says whether a question was stored. A line in the problems does not by itself
        // make it false, as the cases with imported 1 show.
        EXPECT_EQ(run.ImportFile(file), c.imported == 1);
        const auto messages = prompts.RecordsOf(TScriptedPrompts::TKind::Note);
        if (c.message.isEmpty())
            EXPECT_TRUE(messages.empty());
        else
            EXPECT_TRUE(!messages.empty() &&
                        messages.front().Text == QString::fromLatin1(c.name) + ".docx: " + c.message)
                << (messages.empty() ? std::string("no message") : messages.front().Text.toStdString());
        // Joined with a bar, a second line that nobody expected would show up in the comparison,
        // and an empty text stands for no problem at all.
        EXPECT_EQ(run.Problems().join(QLatin1Char('|')),
                  c.problem.isEmpty() ? QString() : QString::fromLatin1(c.name) + ".docx: " + c.problem)
            << "each line names the document it is about";
        // No case here may ask for a category, not even the one flagged for review: its writer
        // code is refused before that question would come.
        EXPECT_TRUE(prompts.RecordsOf(TScriptedPrompts::TKind::Category).empty());
        EXPECT_TRUE(prompts.Problems().isEmpty()) << prompts.Problems().join(QLatin1Char('|')).toStdString();
        EXPECT_EQ(Questions(), before + c.imported);
        before = Questions();
    }
    // The status number 0 stands for a status that the settings do not know. The one document that
    // asks for Review was refused, so the name must not have been added.
    EXPECT_EQ(fSettings.GetUserStatusNo(QStringLiteral("Review")), 0) << "a rejected document adds no status";

    // A file that is no Word document at all, and one that is a zip without a document, name the file.
    QFile junk(fDir.filePath("junk.docx"));
    ASSERT_TRUE(junk.open(QIODevice::WriteOnly));
    junk.write("not a zip");
    // Closed before the import, so that the bytes written are in the file and not still in the
    // buffer.
    junk.close();
    TScriptedPrompts prompts;
    TWordImport run(*fBank, 2, prompts);
    EXPECT_FALSE(run.ImportFile(junk.fileName()));
    ASSERT_EQ(run.Problems().size(), 1);
    EXPECT_TRUE(run.Problems().first().contains(QStringLiteral("junk.docx"))) << run.Problems().first().toStdString();
    EXPECT_EQ(Questions(), before);
}

// The three lines lead to two categories. "Renal" is 4, "cardiology\Rhythm" is 3 although its
// first letter is small, and "First bank\Renal" is 4 once more and is not added twice.
TEST_P(QuestionImport, CategoryLinesMayLeaveOutTheBanksRoot)
{
    const QString file =
        WriteDocument(fDir.filePath("categories.docx"),
                      {Part("SCA", {}), Part("Stem", {"Where is the lesion?"}), Part("ItemA", {"One"}),
                       Part("Correct", {"A"}), Part("Category", {"Renal", "cardiology\\Rhythm", "First bank\\Renal"})});
    TScriptedPrompts prompts;
    TWordImport run(*fBank, 2, prompts);
    ASSERT_TRUE(run.ImportFile(file)) << run.Problems().join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(run.Problems().isEmpty()) << run.Problems().join(QLatin1Char('|')).toStdString();
    // The order is that of the lines in the document, not that of the numbers.
    EXPECT_EQ(Load(run.Imported().first())->Categories().CommaText(), QStringLiteral("4,3"))
        << "found below the root, none made and the selected one replaced";
    // The count is the same as before the import: the paths were found and nothing was made beside
    // them.
    EXPECT_EQ(Count("SELECT COUNT(*) FROM [dbo].[cat] WHERE [bank] = 'BANK1'"), 4);
}

// Four styles with three fixtures each make twelve documents. They are stored files, so this test
// runs without LibreOffice; the next one puts the templates through a LibreOffice found on the
// machine.
TEST_P(QuestionImport, TheTemplatesFilledInLibreOfficeImportWithEveryPart)
{
    // Each template as the program installs it, opened and saved by LibreOffice Writer, filled in, and saved
    // again as .docx, as .doc and back (what the .doc import reads), and the same from the templates of before.
    for (const auto &[style, name] : kStyleFiles)
        for (const QString &made : {QStringLiteral("-libreoffice"), QStringLiteral("-libreoffice-doc"),
                                    QStringLiteral("-old-template-libreoffice")}) {
            // The name is put together from the style and the way the file was made, for example
            // sca-libreoffice-doc.docx.
            const QString file = testsupport::FixturePath(QStringLiteral("exchange/word/") + name + made + ".docx");
            SCOPED_TRACE(file.toStdString());
            ExpectFilledTemplateImports(file, style);
        }
}

// Checks that the templates as the program writes them now keep their parts on the way through
// LibreOffice, which stored fixtures cannot show once a template has been changed.
TEST_P(QuestionImport, TheTemplatesSurviveLibreOfficeHere)
{
    if (TWordImport::OfficeProgram().isEmpty())
        GTEST_SKIP() << "soffice is not installed: the templates cannot be put through LibreOffice here";
    // The installed templates themselves go through LibreOffice, and documents filled in from them go through
    // it as .docx and as .doc.
    QTemporaryDir work;
    // Blank templates and filled documents are kept apart because they are treated differently:
    // both go through LibreOffice as .docx, but only the filled ones are also saved as .doc.
    QStringList templates, filled;
    for (const auto &[style, name] : kStyleFiles) {
        QString why;
        templates << work.filePath(name + "-template.docx");
        ASSERT_TRUE(WriteWordTemplate(style, templates.last(), why)) << why.toStdString();
        filled << WriteFilledTemplate(style, work.filePath(name + ".docx"));
    }
    // One profile for both runs, which follow one another. It lies in the temporary folder and
    // goes with it.
    const QString profile = work.filePath("profile");
    QString why;
    // The results get folders of their own. A filled sca.docx converted to .docx keeps its name,
    // and in the folder it came from it would land on the source, which the second run still
    // reads.
    QDir(work.path()).mkpath("docx");
    QDir(work.path()).mkpath("doc");
    ASSERT_TRUE(Office(templates + filled, "docx:MS Word 2007 XML", work.filePath("docx"), profile, why))
        << why.toStdString();
    ASSERT_TRUE(Office(filled, "doc:MS Word 97", work.filePath("doc"), profile, why)) << why.toStdString();
    for (const auto &[style, name] : kStyleFiles) {
        SCOPED_TRACE(name.toStdString());
        // The empty template makes no question, and says which parts it lacks.
        TScriptedPrompts prompts;
        // The blank template is a correct document without a question: it is refused with a single
        // line, and the missing stem is among the parts named there.
        TWordImport blank(*fBank, 3, prompts);
        EXPECT_FALSE(blank.ImportFile(work.filePath("docx/" + name + "-template.docx")));
        ASSERT_EQ(blank.Problems().size(), 1);
        EXPECT_TRUE(blank.Problems().first().contains(QStringLiteral("\"Stem\"")))
            << blank.Problems().first().toStdString();
        for (const QString &file : {work.filePath("docx/" + name + ".docx"), work.filePath("doc/" + name + ".doc")}) {
            SCOPED_TRACE(file.toStdString());
            ExpectFilledTemplateImports(file, style);
        }
    }
}

// The template's parts for items D and E left blank (their feedback parts too) make no item.
TEST_P(QuestionImport, BlankPartsOfTheTemplateMakeNoItem)
{
    // Blank parts of several kinds: without a paragraph, and with a paragraph holding one space.
    // Items D and E come after the last filled item and are simply left out. A blank item between
    // two filled ones is another matter: it would move the letters of the items after it, and that
    // document is refused.
    const QString file = WriteDocument(fDir.filePath("blank.docx"),
                                       {Part("SCA", {}), Part("Stem", {"Which one?"}), Part("ItemA", {"One"}),
                                        Part("FeedbackA", {"Right"}), Part("ItemB", {"Two"}), Part("FeedbackB", {}),
                                        Part("ItemC", {"Three"}), Part("ItemD", {" "}), Part("FeedbackD", {}),
                                        Part("ItemE", {}), Part("NegFeedbackE", {}), Part("Correct", {"B"})});
    TScriptedPrompts prompts;
    TWordImport run(*fBank, 2, prompts);
    ASSERT_TRUE(run.ImportFile(file));
    ASSERT_EQ(run.Imported().size(), 1);
    const auto q = Load(run.Imported().first());
    const TBaseQuestion *text = q->Text(0);
    ASSERT_TRUE(text);
    // A, B and C remain, and the answer B still names the second of them.
    ASSERT_EQ(text->Items().size(), 3u);
    EXPECT_EQ(Plain(text->GetItem(2)->Text()), QStringLiteral("Three"));
}

// The counterpart of the rejected review above: here the writer code is valid, so the message, the
// status and the choice of a category do follow.
TEST_P(QuestionImport, AReviewFlagGivesTheStatusAndTheChosenCategoryToAnAcceptedQuestion)
{
    const QString file =
        WriteDocument(fDir.filePath("review.docx"),
                      {Part("SCA", {}), Part("Stem", {"Reviewed question"}), Part("ItemA", {"One"}),
                       Part("ItemB", {"Two"}), Part("Correct", {"B"}), Part("Month", {"03/2024"}),
                       Part("Writer", {"123"}), Part("SyllabusFlag", {"OK"}), Part("StructuralFlag", {"Review"})});
    TScriptedPrompts prompts;
    // The answer waiting for the question about the category. The run starts with category 2, so a
    // question that ends up in 4 can have got there through this answer alone.
    prompts.ChooseCategoryAnswer(4);
    TWordImport run(*fBank, 2, prompts);
    ASSERT_TRUE(run.ImportFile(file));
    const auto notes = prompts.RecordsOf(TScriptedPrompts::TKind::Note);
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(notes[0].Text, QStringLiteral("This Question has been marked with review status.\nPlease place this "
                                            "Question within the REVIEW Category."));
    EXPECT_EQ(notes[0].PromptKind, TPromptKind::Information);
    // Told first, then asked for the category, which the question then stands in.
    QList<TScriptedPrompts::TKind> order;
    // Progress reports are passed over, since their number says nothing about the order in which
    // the user is told and asked.
    for (const auto &r : prompts.Records())
        if (r.Kind != TScriptedPrompts::TKind::Progress)
            order << r.Kind;
    EXPECT_EQ(order,
              (QList<TScriptedPrompts::TKind>{TScriptedPrompts::TKind::Note, TScriptedPrompts::TKind::Category}));
    EXPECT_EQ(prompts.Texts(TScriptedPrompts::TKind::Category), QStringList{QStringLiteral("Choose Category")});
    // Nothing left in the script means that the category was really asked for.
    EXPECT_EQ(prompts.Remaining(), 0);
    const auto q = Load(run.Imported().first());
    EXPECT_EQ(q->GetUserStatusString(), QStringLiteral("Review"));
    EXPECT_EQ(q->Categories().Text().trimmed(), QStringLiteral("4"));
    EXPECT_EQ(q->WriterCode(), QStringLiteral("123"));
    // The month and the remark before it are put at the start of the question's comments.
    EXPECT_TRUE(q->Comments().startsWith(QStringLiteral("Initially Submitted: 03/2024")));
}

// A .doc and an .odt (which a LibreOffice user may type into the open dialog) are read through LibreOffice.
TEST_P(QuestionImport, AWordDocumentOfTheOlderKindOrAnOpenDocumentTextIsReadThroughLibreOffice)
{
    if (TWordImport::OfficeProgram().isEmpty())
        GTEST_SKIP() << "soffice is not installed: the .doc conversion cannot be tried";
    // The text after the colon names LibreOffice's filter, and what stands before it is the ending
    // of the file: "doc:MS Word 97" makes old.doc and "odt" makes old.odt.
    for (const char *kind : {"doc:MS Word 97", "odt"}) {
        SCOPED_TRACE(kind);
        QTemporaryDir folder;
        const QString docx = WriteDocument(folder.filePath("old.docx"),
                                           {Part("SCA", {}), Part("Stem", {"From a doc file"}), Part("ItemA", {"One"}),
                                            Part("ItemB", {"Two"}), Part("Correct", {"B"})});
        // The profile for this conversion, kept out of the folder with the document because the
        // files in that folder are counted at the end.
        QTemporaryDir work;
        QProcess office;
        office.start(TWordImport::OfficeProgram(),
                     {QStringLiteral("-env:UserInstallation=file://") + work.path(), QStringLiteral("--headless"),
                      QStringLiteral("--convert-to"), QString::fromLatin1(kind), QStringLiteral("--outdir"),
                      folder.path(), docx});
        ASSERT_TRUE(office.waitForFinished(120000));
        const QString doc = folder.filePath(QStringLiteral("old.") + QString::fromLatin1(kind).section(u':', 0, 0));
        ASSERT_TRUE(QFileInfo::exists(doc));
        // Without the .docx beside it the import can take the text from the converted file alone,
        // and the folder holds a single file for the check at the end.
        QFile::remove(docx);
        // The bytes are taken before the import, to be compared with the file afterwards. The
        // lambda closes the file again before the import opens it.
        const QByteArray original = [&] {
            QFile f(doc);
            f.open(QIODevice::ReadOnly);
            return f.readAll();
        }();
        TScriptedPrompts prompts;
        TWordImport run(*fBank, 2, prompts);
        ASSERT_TRUE(run.ImportFile(doc)) << run.Problems().join(QLatin1Char('|')).toStdString();
        const auto q = Load(run.Imported().first());
        auto *text = dynamic_cast<TSCAQuestion *>(q->Text(0));
        ASSERT_TRUE(text);
        EXPECT_EQ(Plain(text->Text()), QStringLiteral("From a doc file"));
        EXPECT_EQ(text->Answer(), 2);
        QFile f(doc);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), original) << "the user's file is not changed";
        EXPECT_EQ(QDir(folder.path()).entryList(QDir::Files).size(), 1) << "nothing is left beside it";
    }
}

// Takes a workbook through the whole path in the view: choice of Excel, file, mapping of the
// columns, question about overwriting, list of errors. Of its four rows one comes in, two are
// refused, each for one cell, and one is skipped by the user.
TEST_P(QuestionImport, AWorkbookComesInThroughTheViewAndItsColumnMapping)
{
    // Written by the same library as the program's own workbooks.
    const QString file = fDir.filePath("questions.xlsx");
    // libxlsxwriter gathers the cells in memory and writes the file when the workbook is closed;
    // before that there is nothing to import. A sheet without a name gets the library's default
    // one.
    lxw_workbook *book = workbook_new(file.toLocal8Bit().constData());
    lxw_worksheet *sheet = workbook_add_worksheet(book, nullptr);
    // The headings run from column A to column I. The error lines further down name columns by
    // these letters: the answer is in G and the score in H.
    const char *head[] = {"Question Number", "Question Text",  "Category",      "Item A Text", "Item B Text",
                          "Item C Text",     "Correct Answer", "Correct Score", "Omit"};
    for (int c = 0; c < 9; ++c)
        worksheet_write_string(sheet, 0, lxw_col_t(c), head[c], nullptr);
    struct TRow {
        const char *number, *text, *category, *a, *b, *c, *answer;
        double score;
        const char *omit;
    };
    // With the headings in row 1 of the sheet these are rows 2 to 5, the numbers used in the error
    // lines. Row 4 has the answer Z, which names no item, and row 5 carries the number of a
    // question that exists.
    const TRow rows[] = {{"", "Which chamber pumps to the body?", "First bank\\Cardiology\\Chambers", "Left ventricle",
                          "Right atrium", "Left atrium", "A", 2, ""},
                         {"", "Where does urine collect?", "", "Bladder", "Ureter", "", "A", 1, "TRUE"},
                         {"", "A wrong answer letter", "", "One", "Two", "", "Z", 1, ""},
                         {"1", "Overwrites question 1?", "", "Yes", "No", "", "B", 1, ""}};
    for (int r = 0; r < 4; ++r) {
        const TRow &row = rows[r];
        const lxw_row_t at = lxw_row_t(r + 1);
        // A row without a number gets the word "new" and not an empty cell, because the import
        // ends at the first row with nothing in column A. The word is no number, so such a row is
        // stored under a new one.
        if (*row.number)
            worksheet_write_number(sheet, at, 0, QByteArray(row.number).toDouble(), nullptr);
        else
            worksheet_write_string(sheet, at, 0, "new", nullptr);
        worksheet_write_string(sheet, at, 1, row.text, nullptr);
        // These five values go into columns C to G, which is why 2 is added to the index. An empty
        // value leaves its cell unwritten, as an untouched cell in a spreadsheet is.
        const char *cells[] = {row.category, row.a, row.b, row.c, row.answer};
        for (int c = 0; c < 5; ++c)
            if (*cells[c])
                worksheet_write_string(sheet, at, lxw_col_t(c + 2), cells[c], nullptr);
        worksheet_write_number(sheet, at, 7, row.score, nullptr);
        if (*row.omit)
            worksheet_write_string(sheet, at, 8, row.omit, nullptr);
    }
    // Written after the loop, so it replaces the score 1 in the same cell. Counted from 0, row 2
    // and column 7 are row 3 and column H of the sheet.
    worksheet_write_string(sheet, 2, 7, "two", nullptr); // text in the second row's score
    // Closing writes the file and frees the workbook, so book and sheet must not be used after
    // this line.
    ASSERT_EQ(workbook_close(book), LXW_NO_ERROR);
    // Numbering by capital letters goes with the headings "Item A Text" to "Item C Text", and
    // three items with the "A to C" of the error line. Both are set before the view opens the
    // mapping window.
    fBank->SetItemNumbering(nsUpperCase);
    fBank->SetDefaultNoItems(3);

    TScriptedDialogService dialogs;
    // The script follows the program from one dialog to the next: kind of import, file, column
    // mapping, overwriting, errors. Each callback casts its dialog to the window due at that
    // point, so the order must not be changed.
    dialogs.DriveDialog([](QDialog &d) {
        d.findChild<QRadioButton *>(QStringLiteral("rbExcel"))->setChecked(true);
        d.findChild<TfraButtons *>()->btnOK->click();
    });
    dialogs.AnswerFile({file});
    dialogs.DriveDialog([](QDialog &d) {
        auto &window = static_cast<TfrmExcelImport &>(d);
        // The columns named after the fields are chosen already.
        EXPECT_EQ(window.Combo(QStringLiteral("cbxQuestionText"))->currentText(), QStringLiteral("Question Text"));
        EXPECT_EQ(window.Combo(QStringLiteral("cbxCategory"))->currentText(), QStringLiteral("Category"));
        EXPECT_EQ(window.Combo(QStringLiteral("cbxCorrectAnswer"))->currentText(), QStringLiteral("Correct Answer"));
        EXPECT_EQ(window.Combo(QStringLiteral("cbxCorrectScore"))->currentText(), QStringLiteral("Correct Score"));
        Shot(d, QStringLiteral("excel-import-question-page"));
        // Three tabs that belong to no item stand before those of the items, so index 3 is the
        // first item and index 4 the second.
        window.tbcItem->setCurrentIndex(4); // the second item's tab
        EXPECT_EQ(window.Combo(QStringLiteral("cbxItemText"))->currentText(), QStringLiteral("Item B Text"));
        Shot(d, QStringLiteral("excel-import-item-page"));
        window.fraButtons->btnOK->click();
    });
    // Question 1 exists: the row is skipped, as the user answers.
    dialogs.DriveDialog([](QDialog &d) {
        auto &ask = static_cast<TfrmYesNoToAll &>(d);
        EXPECT_EQ(ask.Text(), QStringLiteral("Question number 1 already exists in this Bank.\nOverwrite it?"));
        ask.btnSkip->click();
    });
    QStringList listed;
    dialogs.DriveDialog([&listed](QDialog &d) {
        listed = static_cast<TfrmErrors &>(d).Errors();
        Shot(d, QStringLiteral("excel-import-errors"));
    });
    // Cardiology closed before the import stays closed after it, though a category was made under it: the tree
    // is not opened out whole, which would move its rows under the pointer.
    ImportThroughTheView(dialogs, 2, [this] {
        // Runs after category 2 has been selected and before the import starts, so these branches
        // are closed at the moment the pane is read again.
        Node(QStringLiteral("Cardiology"))->setExpanded(false);
        Node(QStringLiteral("Renal"))->setExpanded(false);
    });
    // The nodes are looked up again here and not kept from before the import, as reading the pane
    // anew may replace them.
    ASSERT_TRUE(Node(QStringLiteral("Chambers"))) << "the pane was read again";
    EXPECT_FALSE(Node(QStringLiteral("Cardiology"))->isExpanded());
    EXPECT_TRUE(Node(QStringLiteral("First bank"))->isExpanded()) << "the path to the category shown is open";
    EXPECT_EQ(fPane->tvwCategories->currentItem(), Node(QStringLiteral("Cardiology")));

    EXPECT_EQ(fSettings.ImportMethod, imExcel);
    // A bad cell gives two lines, the reason and the fact that its row stayed out. The row skipped
    // at the user's wish is not an error and is not listed.
    EXPECT_EQ(listed, (QStringList{"Row 3, column H: \"two\" is not a score", "Row 3 was not imported.",
                                   "Row 4, column G: the correct answer \"Z\" is not one of the 3 items (A to C)",
                                   "Row 4 was not imported."}));
    ASSERT_EQ(Questions(), 5) << "one row came in; the bad ones and the skipped one did not";
    const auto q = Load(5);
    EXPECT_EQ(q->Title(), QStringLiteral("Which chamber pumps to the body?"));
    auto *text = dynamic_cast<TSCAQuestion *>(q->Text(0));
    ASSERT_TRUE(text);
    EXPECT_EQ(text->Answer(), 1);
    // The first data row has the score 2, which is stored as the mark for the right answer.
    EXPECT_FLOAT_EQ(text->Correct(), 2.0f);
    EXPECT_EQ(Plain(text->GetItem(0)->Text()), QStringLiteral("Left ventricle"));
    EXPECT_EQ(q->Categories().Text().trimmed(), QString::number(CategoryNumber(QStringLiteral("Chambers"))));
    EXPECT_EQ(Load(1)->Title(), QStringLiteral("Atrial flutter")) << "the skipped question is as it was";
}

TEST_P(QuestionImport, AWorkbookSavedByASpreadsheetProgramImportsAndAHeldQuestionIsNotOverwritten)
{
    // Columns are numbered from 1 in a mapping, so 1 is column A, and one left at its starting
    // value counts as not mapped. The two items get no text column here; that there are two is
    // still needed, because the answer has to name one of them.
    TExcelMapping mapping;
    mapping.Columns[efQuestionText] = 1; // Stem
    mapping.Columns[efCorrectAnswer] = 2;
    mapping.Columns[efCorrectScore] = 3;
    mapping.Items.resize(2);
    const QString xls = testsupport::FixturePath(QStringLiteral("exchange/questions.xls"));
    const TSheetCells cells = TSheetReader::ForFile(xls)->ReadFirstSheet(xls);
    TExcelImport run(*fBank, 3);
    ASSERT_TRUE(run.Import(cells, mapping, Now())) << run.Problems().join(QLatin1Char('|')).toStdString();
    // Both rows come in under the next free numbers. The blocks below rely on 5 and 6 being taken.
    ASSERT_EQ(run.Imported(), (QList<int>{5, 6}));
    const auto q5 = Load(5);
    auto *first = dynamic_cast<TSCAQuestion *>(q5->Text(0));
    ASSERT_TRUE(first);
    EXPECT_EQ(Plain(first->Text()), QStringLiteral("Which organ, first?"));
    EXPECT_EQ(first->Answer(), 2);
    EXPECT_FLOAT_EQ(first->Correct(), 2.5f);
    EXPECT_EQ(Load(6)->Title(), QStringLiteral("Ärztliche Frage"));

    // Cancel stops the run after the row in hand.
    TExcelImport cancelled(*fBank, 3);
    // The script cancels after one row. The run then returns false although that row is stored:
    // cancelling does not take back what came in before.
    TScriptedPrompts cancelAfterOne;
    cancelAfterOne.CancelAfter(1);
    cancelled.Prompts = &cancelAfterOne;
    EXPECT_FALSE(cancelled.Import(cells, mapping, Now()));
    EXPECT_EQ(cancelled.Imported().size(), 1);

    // A mapping without the question text imports nothing and says why.
    TExcelMapping empty;
    TExcelImport none(*fBank, 3);
    EXPECT_FALSE(none.Import(cells, empty, Now()));
    EXPECT_EQ(none.Problems(), QStringList{"Question Text is not mapped to a column: there is nothing to import."});

    // Overwriting a question somebody has open is refused for that row.
    TSheetCells one;
    one.Set(0, 0, QStringLiteral("Number"));
    one.Set(0, 1, QStringLiteral("Text"));
    one.Set(1, 0, 3.0);
    one.Set(1, 1, QStringLiteral("New text for 3"));
    TExcelMapping byNumber;
    byNumber.Columns[efQuestionNo] = 1;
    byNumber.Columns[efQuestionText] = 2;
    // No column holds the answer, so a fixed one stands in for it in the row.
    byNumber.FixedAnswer = QStringLiteral("A");
    byNumber.Items.resize(2);
    // Takes the lock on question 3's own lock object in the name of another user, which is what
    // the import finds when somebody is editing the question.
    TLock lock(MainConnection(), QStringLiteral("Question"), 0, QStringLiteral("editor"), Load(3)->LockObject(),
               QStringLiteral("qn"));
    ASSERT_TRUE(lock.Obtain());
    TExcelImport held(*fBank, 3);
    TScriptedPrompts overwrite;
    // The user agrees to overwrite, so the refusal that follows can come only from the lock.
    overwrite.Answer(TPromptAnswer::Yes);
    held.Prompts = &overwrite;
    // True although nothing came in: the run got to its end, and a row refused on the way is
    // reported in Problems. The cancelled run above, which did not get to its end, gave false.
    ASSERT_TRUE(held.Import(one, byNumber, Now()));
    const auto asked = overwrite.RecordsOf(TScriptedPrompts::TKind::Question);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].Text, QStringLiteral("Question number 3 already exists in this Bank.\nOverwrite it?"));
    EXPECT_TRUE(asked[0].ToAll && asked[0].Skip) << "a row may be skipped, for this row or all the rest";
    EXPECT_TRUE(held.Imported().isEmpty());
    EXPECT_EQ(held.Problems(), QStringList{"Row 2: Question 3 is in use by another user and was not overwritten."});
    EXPECT_EQ(Load(3)->Title(), QStringLiteral("Kidney stones"));

    // Kept beside the question of its number, the row is saved under a new one, and the progress says so.
    lock.Release();
    TExcelImport beside(*fBank, 3);
    TScriptedPrompts keep;
    // The answer No keeps the stored question and brings the row in beside it under a new number.
    keep.Answer(TPromptAnswer::No);
    beside.Prompts = &keep;
    ASSERT_TRUE(beside.Import(one, byNumber, Now()));
    const QStringList steps = keep.Texts(TScriptedPrompts::TKind::Progress);
    EXPECT_TRUE(keep.Problems().isEmpty()) << keep.Problems().join(QLatin1Char('|')).toStdString();
    ASSERT_EQ(beside.Imported().size(), 1);
    // 5 and 6 were given out by the first run, so the new number must lie above them.
    EXPECT_GT(beside.Imported().first(), 6);
    // One row makes one step that says Saving, and it must name the number really given. 0 would
    // mean that the text was put together before the number was known.
    EXPECT_TRUE(steps.filter(QStringLiteral("Saving")).size() == 1 &&
                !steps.contains(QStringLiteral("Saving Question 0")))
        << steps.join(QLatin1Char('|')).toStdString();
}

// A workbook saved by LibreOffice with a hidden row and a question text merged down over two rows: the import
// reads down to the merged cell's empty lower half, as it always ends at an empty first column, and says which rows
// it did not read.
TEST_P(QuestionImport, RowsAfterAnEmptyFirstColumnAreNamedAsNotImported)
{
    // The answer is in the fourth column, after the text and the two items. The same mapping
    // serves the small sheet made further down.
    TExcelMapping mapping;
    mapping.Columns[efQuestionText] = 1;
    mapping.Columns[efCorrectAnswer] = 4;
    mapping.Items.resize(2);
    mapping.Items[0].Text = 2;
    mapping.Items[1].Text = 3;
    const QString file = testsupport::FixturePath(QStringLiteral("exchange/merged-libreoffice.xlsx"));
    const TSheetCells cells = TSheetReader::ForFile(file)->ReadFirstSheet(file);
    TExcelImport run(*fBank, 3);
    ASSERT_TRUE(run.Import(cells, mapping, Now())) << run.Problems().join(QLatin1Char('|')).toStdString();
    // Rows 2 to 4 come in, the hidden one among them. Row 5 is the lower half of the merged cell:
    // a merged cell keeps its text in the upper one, so column A is empty there.
    ASSERT_EQ(run.Imported().size(), 3);
    EXPECT_EQ(Load(run.Imported()[1])->Title(), QStringLiteral("A hidden row"));
    EXPECT_EQ(Load(run.Imported()[2])->Title(), QStringLiteral("Merged down over two rows"));
    EXPECT_EQ(run.Problems(), QStringList{"Row 5 has nothing in column A, where the import ends: it and the rows below "
                                          "it were not imported."});

    // Blank rows at the end of a sheet are nothing left out.
    TSheetCells tail;
    // One question in row 2, whose answer is the number 1 in the fourth column. Row 3 is missing
    // altogether, and row 4 holds a single space in column B, which must not be reported as
    // content left out.
    tail.Set(0, 0, QStringLiteral("Stem"));
    tail.Set(1, 0, QStringLiteral("Only question"));
    tail.Set(1, 3, 1.0);
    tail.Set(3, 1, QStringLiteral(" "));
    TExcelImport whole(*fBank, 3);
    ASSERT_TRUE(whole.Import(tail, mapping, Now()));
    EXPECT_EQ(whole.Imported().size(), 1);
    EXPECT_TRUE(whole.Problems().isEmpty()) << whole.Problems().join(QLatin1Char('|')).toStdString();
}

TEST_P(QuestionImport, TheShippedQtiExampleAndTheQtiOptionsImport)
{
    // The options are filled in here instead of by QtiOptions because this test also sets Flags.
    TQTIImportOptions options;
    options.Bank = QStringLiteral("BANK1");
    options.Category = 2;
    options.BankDefaults = QuestionBankDefaults(*fBank);
    options.Flags = 1; // the title as the first line of the text
    TQTIImporter importer(options);
    ASSERT_TRUE(importer.ImportQTI(QStringLiteral(TH_SOURCE_DIR "/exchange/templates/QTI/Question Example.xml")))
        << importer.Errors().join(QLatin1Char('|')).toStdString();
    ASSERT_EQ(importer.Imported().size(), 2);
    const auto first = Load(importer.Imported()[0]);
    auto *sca = dynamic_cast<TSCAQuestion *>(first->Text(0));
    ASSERT_TRUE(sca);
    EXPECT_EQ(sca->Answer(), 2);
    // The title has become the first paragraph, followed by the question's own text, as the flag
    // asks.
    EXPECT_EQ(Plain(sca->Text()), QStringLiteral("Capital of France\r\nWhich city is the capital of France?"));
    const auto second = Load(importer.Imported()[1]);
    auto *mtf = dynamic_cast<TMTFQuestion *>(second->Text(0));
    ASSERT_TRUE(mtf);
    EXPECT_EQ(mtf->MTFItem(0)->Answer(), 1);
    EXPECT_EQ(mtf->MTFItem(1)->Answer(), 0);
    EXPECT_EQ(mtf->MTFItem(2)->Answer(), 1);

    // Labels inside flow_label elements; one that holds none is asked about.
    const QByteArray flow = R"(<questestinterop><item ident="F1" title="Flow">
<presentation><flow><material><mattext>Pick one</mattext></material>
<response_lid ident="R" rcardinality="Single"><render_choice>
<flow_label><response_label ident="A"><material><mattext>First</mattext></material></response_label></flow_label>
<flow_label/>
<flow_label><response_label ident="B"><material><mattext>Second</mattext></material></response_label></flow_label>
</render_choice></response_lid></flow></presentation>
<resprocessing><respcondition><conditionvar><varequal respident="R">B</varequal></conditionvar>
<setvar varname="Score" action="Set">1</setvar></respcondition></resprocessing></item></questestinterop>)";
    // The same document is imported twice, once for each answer to the question about the empty
    // element. No leaves the item out; Yes brings it in with the two choices that are there.
    for (const bool goOn : {false, true}) {
        TQTIImporter asked(options);
        TScriptedPrompts prompts;
        prompts.Answer(goOn ? TPromptAnswer::Yes : TPromptAnswer::No);
        asked.Prompts = &prompts;
        asked.ImportDocument(flow, QStringLiteral("flow.xml"), fDir.path());
        // The empty element is the second of three, and the message counts it as flow item 2.
        EXPECT_EQ(prompts.Texts(TScriptedPrompts::TKind::Question),
                  QStringList{"Question does not contain flow item 2: Flow\nDo you still want to import it?"});
        EXPECT_TRUE(prompts.Problems().isEmpty()) << prompts.Problems().join(QLatin1Char('|')).toStdString();
        ASSERT_EQ(asked.Imported().size(), goOn ? 1 : 0);
        if (goOn) {
            const auto q = Load(asked.Imported()[0]);
            auto *text = dynamic_cast<TSCAQuestion *>(q->Text(0));
            ASSERT_TRUE(text);
            ASSERT_EQ(text->Items().size(), 2u);
            // B was the third element in the file, but the empty one makes no item. B is therefore
            // the second item, and the answer has to follow it there.
            EXPECT_EQ(text->Answer(), 2);
        }
    }
}

// Files as other programs write them (tests/fixtures/exchange/README): QTI written by hand as another tool
// writes it, workbooks from openpyxl and LibreOffice, a Word template filled by python-docx alone.

TEST_P(QuestionImport, QtiWrittenByAnotherToolImportsWithItsKeysFeedbackAndText)
{
    // The same three items, bare in UTF-8 and inside an assessment and section in ISO-8859-1.
    struct TCase {
        // The file, and the stem of its multiple response item, which is the one text expected to
        // differ between the two.
        const char *file;
        QString pairsStem;
    };
    // The stem of the second case ends in a letter that ISO-8859-1 stores as a single byte. Read
    // as UTF-8 that byte would be lost, so the comparison shows that the declared encoding was
    // used.
    const TCase cases[] = {{"bare-items.xml", QStringLiteral("Which organs come in pairs?")},
                           {"wrapped-latin1.xml", QStringLiteral("Quels organes vont par paires ? (rein, coeur) é")}};
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.file);
        TQTIImporter importer(QtiOptions(*fBank));
        ASSERT_TRUE(importer.ImportQTI(testsupport::FixturePath(QStringLiteral("exchange/qti/") + c.file)))
            << importer.Errors().join(QLatin1Char('|')).toStdString();
        // Liver gains nothing ticked and loses nothing left, where a false statement of ours costs when ticked.
        EXPECT_EQ(importer.Errors(),
                  QStringList{"Question Paired organs: its choices do not weigh alike (ticking k adds 1, h adds -1, l "
                              "adds 1 and v adds 0); each statement now scores 0.5 right and -0.25 wrong, which "
                              "keeps its totals for all right and all wrong but not for every other answer."})
            << importer.Errors().join(QLatin1Char('|')).toStdString();
        ASSERT_EQ(importer.Imported().size(), 3);

        // Multiple choice: HTML in CDATA, the key and the score set by the right condition, its feedback.
        const auto choice = Load(importer.Imported()[0]);
        EXPECT_EQ(choice->Title(), QStringLiteral("Largest organ"));
        auto *sca = dynamic_cast<TSCAQuestion *>(choice->Text(0));
        ASSERT_TRUE(sca);
        EXPECT_EQ(Plain(sca->Text()), QStringLiteral("Which is the largest organ?"));
        EXPECT_TRUE(sca->Text().contains("\\b")) << "the HTML's bold word stays bold";
        ASSERT_EQ(sca->Items().size(), 3u);
        EXPECT_EQ(Plain(sca->GetItem(1)->Text()), QStringLiteral("Skin"));
        EXPECT_EQ(sca->Answer(), 2);
        // The score set by the condition for the right choice becomes the question's mark.
        EXPECT_FLOAT_EQ(sca->Correct(), 2.0f);
        EXPECT_EQ(Plain(sca->GetItem(1)->Feedback()), QStringLiteral("By area, yes."));

        // Multiple response scored by Add per choice, a wrong choice costing a mark or gaining nothing: False.
        const auto pairs = Load(importer.Imported()[1]);
        auto *mtf = dynamic_cast<TMTFQuestion *>(pairs->Text(0));
        ASSERT_TRUE(mtf);
        EXPECT_EQ(Plain(mtf->Text()), c.pairsStem);
        ASSERT_EQ(mtf->Items().size(), 4u);
        // The items stand in the order k, h, l, v. Adding 1 makes k and l true; taking 1 away
        // makes h false, and adding nothing makes v false.
        EXPECT_EQ(mtf->MTFItem(0)->Answer(), 1);
        EXPECT_EQ(mtf->MTFItem(1)->Answer(), 0);
        EXPECT_EQ(mtf->MTFItem(2)->Answer(), 1);
        EXPECT_EQ(mtf->MTFItem(3)->Answer(), 0);

        // True/false by its two labels, scored on a variable of the default name.
        const auto statement = Load(importer.Imported()[2]);
        auto *stf = dynamic_cast<TSTFQuestion *>(statement->Text(0));
        ASSERT_TRUE(stf);
        EXPECT_EQ(Plain(stf->Text()), QStringLiteral("The heart has four chambers."));
        EXPECT_EQ(stf->Answer(), 1);
    }

    // An encoding nobody knows is said, not read as UTF-8 into replacement characters.
    TQTIImporter unknown(QtiOptions(*fBank));
    // The document is empty apart from its declaration, so the failure can come from nothing but
    // the encoding. The line names the file by the title passed in here.
    EXPECT_FALSE(unknown.ImportDocument(QByteArray("<?xml version=\"1.0\" encoding=\"x-nonesuch\"?><questestinterop/>"),
                                        QStringLiteral("odd.xml"), QString()));
    EXPECT_EQ(unknown.Errors(), QStringList{"odd.xml: the encoding \"x-nonesuch\" is not known."});
    EXPECT_TRUE(unknown.Imported().isEmpty());
}

TEST_P(QuestionImport, WorkbooksOfOpenpyxlAndLibreOfficeComeInThroughTheColumnMappingByTheirHeaders)
{
    // openpyxl writes inline strings and leaves formulas without their values: such a formula is said, in any
    // column, and a row that follows it still comes in. LibreOffice, saving the same workbook, writes shared
    // strings and the formulas' values, in .xlsx and in .xls.
    const auto unsaved = [](int row, char column, const char *formula) {
        // Builds the two lines that one formula without a value leaves in the list: the cell with
        // its formula, and the row that stayed out. The formula is passed without its equals sign,
        // which the text supplies.
        return QStringList{QStringLiteral("Row %1, column %2: the formula \"=%3\" was saved without its value (open "
                                          "and save the workbook in a spreadsheet program)")
                               .arg(row)
                               .arg(QChar(column))
                               .arg(QLatin1String(formula)),
                           QStringLiteral("Row %1 was not imported.").arg(row)};
    };
    struct TCase {
        const char *file;
        QStringList errors;
        // The rows that came in, from the second.
        QList<int> rows;
    };
    // In the openpyxl file rows 4 to 6 each have such a formula, one in each of columns A to C,
    // and rows 2, 3 and 7 come in. After LibreOffice has saved the values, the same workbook gives
    // all six rows, in both formats.
    const TCase cases[] = {
        {"questions-openpyxl.xlsx",
         unsaved(4, 'B', "1+2") + unsaved(5, 'C', "1/2") + unsaved(6, 'A', "\"The text by a formula\""),
         {2, 3, 7}},
        {"questions-openpyxl-libreoffice.xlsx", {}, {2, 3, 4, 5, 6, 7}},
        {"questions-openpyxl-libreoffice.xls", {}, {2, 3, 4, 5, 6, 7}},
    };
    fBank->SetDefaultNoItems(3);
    // Numbering by figures goes with headings such as "Item 2 Text" and with answers typed as
    // numbers.
    fBank->SetItemNumbering(nsNumeric);
    // The number that the first question of the coming case will get. It starts at 5 and moves on
    // by the rows that came in: 8 after the first file, 14 after the second.
    int next = 5;
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.file);
        TScriptedDialogService dialogs;
        dialogs.DriveDialog([](QDialog &d) {
            d.findChild<QRadioButton *>(QStringLiteral("rbExcel"))->setChecked(true);
            d.findChild<TfraButtons *>()->btnOK->click();
        });
        dialogs.AnswerFile({testsupport::FixturePath(QStringLiteral("exchange/") + c.file)});
        dialogs.DriveDialog([](QDialog &d) {
            auto &window = static_cast<TfrmExcelImport &>(d);
            // Headers typed in other cases still name their fields.
            EXPECT_EQ(window.Combo(QStringLiteral("cbxQuestionText"))->currentText(), QStringLiteral("QUESTION TEXT"));
            EXPECT_EQ(window.Combo(QStringLiteral("cbxCorrectAnswer"))->currentText(),
                      QStringLiteral("correct answer"));
            EXPECT_EQ(window.Combo(QStringLiteral("cbxCorrectScore"))->currentText(), QStringLiteral("Correct SCORE"));
            const QStringList items{"item 1 text", "Item 2 Text", "ITEM 3 TEXT"};
            // Three general tabs and one for each item. The check is fatal because tabs are
            // selected by index below; it leaves the callback, not the test.
            ASSERT_EQ(window.tbcItem->count(), 3 + items.size());
            for (int i = 0; i < items.size(); ++i) {
                window.tbcItem->setCurrentIndex(3 + i);
                EXPECT_EQ(window.Combo(QStringLiteral("cbxItemText"))->currentText(), items[i]);
            }
            window.fraButtons->btnOK->click();
        });
        QStringList listed;
        // A run with problems ends in the errors window, a clean one in a message box. Just the
        // one that is due is scripted, so the other turning up would be noticed.
        if (!c.errors.isEmpty())
            dialogs.DriveDialog([&listed](QDialog &d) { listed = static_cast<TfrmErrors &>(d).Errors(); });
        else
            dialogs.AnswerMessage(mrOK);
        ImportThroughTheView(dialogs, 2);
        EXPECT_EQ(listed, c.errors) << listed.join(QLatin1Char('|')).toStdString();
        // A clean run says how many came in; one with problems lists them instead.
        const auto said = dialogs.RequestsOf(TScriptedDialogService::TKind::Message);
        if (c.errors.isEmpty()) {
            ASSERT_EQ(said.size(), 1u);
            EXPECT_EQ(said[0].Text, QStringLiteral("%1 Questions imported.").arg(c.rows.size()));
        } else {
            EXPECT_TRUE(said.empty());
        }
        // next - 1 questions were there before this file: 4 + 3 = 7 after the first one.
        EXPECT_EQ(Questions(), next - 1 + c.rows.size());

        // A number typed as a float is the item's number, a cell's new line a paragraph of the text.
        const auto first = Load(next);
        auto *sca = dynamic_cast<TSCAQuestion *>(first->Text(0));
        ASSERT_TRUE(sca);
        EXPECT_EQ(Paragraphs(sca->Text()), (QStringList{"Which organ", "filters blood?"}));
        EXPECT_EQ(first->Title(), QStringLiteral("Which organ"));
        // Spreadsheets keep numbers as floating point, so the answer 2 arrives as 2.0 and still
        // has to name item 2.
        EXPECT_EQ(sca->Answer(), 2);
        EXPECT_FLOAT_EQ(sca->Correct(), 1.5f);
        ASSERT_EQ(sca->Items().size(), 3u);
        EXPECT_EQ(Plain(sca->GetItem(2)->Text()), QStringLiteral("Heart"));

        // The empty cell between two items leaves that item blank and the next one in its place.
        auto second = Load(next + 1);
        sca = dynamic_cast<TSCAQuestion *>(second->Text(0));
        ASSERT_TRUE(sca);
        ASSERT_EQ(sca->Items().size(), 3u);
        EXPECT_EQ(Plain(sca->GetItem(1)->Text()), QString());
        EXPECT_EQ(Plain(sca->GetItem(2)->Text()), QStringLiteral("Three"));
        EXPECT_EQ(sca->Answer(), 1);
        // The formulas' values, where they were saved; and the row after them.
        QStringList titles;
        // The first two rows were looked at above, so the titles start at the third: a single one
        // for the openpyxl file, four for the two saved by LibreOffice.
        for (int i = 2; i < c.rows.size(); ++i)
            titles << Load(next + i)->Title();
        if (c.rows.size() == 6) {
            // Casting to a reference throws if the question has another style, which fails the
            // test instead of passing null on. The loaded question lives until the end of the
            // statement.
            EXPECT_EQ(dynamic_cast<TSCAQuestion &>(*Load(next + 2)->Text(0)).Answer(), 3);
            EXPECT_FLOAT_EQ(dynamic_cast<TSCAQuestion &>(*Load(next + 3)->Text(0)).Correct(), 0.5f);
            EXPECT_EQ(titles, (QStringList{"The answer by a formula", "The score by a formula", "The text by a formula",
                                           "After the formulas"}));
        } else {
            EXPECT_EQ(titles, QStringList{"After the formulas"});
        }
        next += c.rows.size();
        // Lets go of the window that holds this pass's view, since the next pass opens one of its
        // own.
        fHost.reset();
    }
}

TEST_P(QuestionImport, AWordTemplateFilledByPythonDocxImportsWithFormatsPictureTableAndOtherScripts)
{
    TScriptedPrompts prompts;
    TWordImport run(*fBank, 3, prompts);
    ASSERT_TRUE(run.ImportFile(testsupport::FixturePath(QStringLiteral("exchange/word/python-docx-sca.docx"))))
        << run.Problems().join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(run.Problems().isEmpty()) << run.Problems().join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(prompts.Problems().isEmpty()) << prompts.Problems().join(QLatin1Char('|')).toStdString();
    ASSERT_EQ(run.Imported().size(), 1);
    const auto q = Load(run.Imported().first());
    EXPECT_EQ(q->Title(), QStringLiteral("Organs ΑΒΓ"));
    auto *sca = dynamic_cast<TSCAQuestion *>(q->Text(0));
    ASSERT_TRUE(sca);
    const QStringList stem = Paragraphs(sca->Text());
    // Fatal, because the first two paragraphs are read by index. The rest is left open here, as
    // the table's cells follow; they are checked by themselves.
    ASSERT_GE(stem.size(), 3);
    EXPECT_EQ(stem[0], QStringLiteral("Which bold and italic organ?"));
    EXPECT_EQ(stem[1], QStringLiteral("Ποιο όργανο; Какой орган? 哪个器官"));
    // The cells are taken out of the rich text and not out of the plain one, where a table could
    // not be told from lines of text.
    const std::vector<QStringList> table = packagetest::FirstTableCells(sca->Text());
    EXPECT_TRUE(table.size() == 2 && table[0].size() == 2 && table[1].contains(QStringLiteral("1.5 kg")))
        << "the table stays a table";
    const QByteArray rtf = sca->Text();
    EXPECT_TRUE(rtf.contains("\\pict")) << "the picture";
    EXPECT_TRUE(rtf.contains("\\i ") || rtf.contains("\\i\\")) << "the italic word";
    ASSERT_EQ(sca->Items().size(), 3u) << "the empty paragraphs under each item make no item";
    EXPECT_EQ(Plain(sca->GetItem(0)->Text()), QStringLiteral("Liver"));
    EXPECT_EQ(Plain(sca->GetItem(1)->Text()), QStringLiteral("Сердце"));
    EXPECT_EQ(Plain(sca->GetItem(2)->Text()), QStringLiteral("AF")) << "a two-letter item";
    EXPECT_EQ(sca->Answer(), 2);
}

// A document saved by LibreOffice names no font in its runs: its text comes in in the bank's normal font and size,
// as the editor writes typed text, and prints so; the printed PDF's text holds the words as they were written.
TEST_P(QuestionImport, AWordDocumentWithoutFontsOfItsOwnComesInAndPrintsInTheBanksFont)
{
    // Report, export and rich text printing have to be installed before the view prints. They are
    // needed for the second half of the test, not for the import.
    InstallQuestionReport();
    InstallQuestionExport();
    InstallRichEditPrinting();
    QTemporaryDir previews;
    // The preview writes its files into a folder of this test, which is removed with them at the
    // end.
    TOvRichEditPreview::SetTempFolder(previews.path());
    // Set before the import, because the font is written into the rich text as the question comes
    // in.
    fSettings.Font = TFont(QStringLiteral("Arial"), 12);
    TScriptedDialogService dialogs;
    dialogs.DriveDialog([](QDialog &d) {
        d.findChild<QRadioButton *>(QStringLiteral("rbWord"))->setChecked(true);
        d.findChild<TfraButtons *>()->btnOK->click();
    });
    dialogs.AnswerFile({testsupport::FixturePath(QStringLiteral("exchange/word/emq-libreoffice.docx"))});
    dialogs.AnswerMessage(mrOK);
    ImportThroughTheView(dialogs, 3);
    ASSERT_EQ(Questions(), 5);
    const auto q = Load(5);
    auto *em = dynamic_cast<TEMQuestion *>(q->Text(0));
    ASSERT_TRUE(em);
    // Looks at the question text, the last stem and the first option, which are three separate
    // rich texts, each with a font table of its own.
    for (const QByteArray &rtf : {em->Text(), em->Stem(2)->Text(), em->Options()[0]->Text()}) {
        EXPECT_TRUE(rtf.contains("\\fcharset0 Arial;")) << rtf.left(300).toStdString();
        EXPECT_FALSE(rtf.contains("Sans Serif")) << rtf.left(300).toStdString();
        // RTF gives sizes in half points: 12 points are \fs24. The \fs18 that must not appear
        // would be 9 points.
        EXPECT_TRUE(rtf.contains("\\fs24")) << "12 points: " << rtf.left(300).toStdString();
        EXPECT_FALSE(rtf.contains("\\fs18")) << rtf.left(300).toStdString();
    }

    // Printed to PDF through the view's print and its preview.
    const QString pdf = fDir.filePath(QStringLiteral("imported.pdf"));
    // The script for printing: the options with the preview chosen, then the preview, whose PDF
    // button asks for a file name and gets the path from AnswerFile.
    dialogs
        .DriveDialog([](QDialog &options) {
            options.findChild<QRadioButton *>(QStringLiteral("rbPreview"))->click();
            options.findChild<QPushButton *>(QStringLiteral("btnOK"))->click();
        })
        .DriveDialog([](QDialog &window) {
            Shot(window, QStringLiteral("imported-question-preview"));
            static_cast<TOvRichEditPreview &>(window).SavePdfClick();
        })
        .AnswerFile({pdf});
    fView->SetCurrentQuestion(5);
    fView->Printing().PrintQuestion(0);
    EXPECT_TRUE(dialogs.Problems().isEmpty()) << dialogs.Problems().join(QLatin1Char('|')).toStdString();
    // Every scripted step was used, so the printing really went through the preview and on to the
    // PDF.
    EXPECT_EQ(dialogs.Remaining(), 0);
    ASSERT_TRUE(QFileInfo::exists(pdf));
    // Skipped as late as this, so the import, the fonts and the writing of the PDF are checked
    // even where pdftotext is missing.
    if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
        GTEST_SKIP() << "pdftotext is not installed: the PDF's text is not read here";
    QProcess text;
    // The dash makes pdftotext write to standard output, so there is no second file to read and
    // remove.
    text.start(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
    ASSERT_TRUE(text.waitForFinished(30000));
    const QString printed = QString::fromUtf8(text.readAllStandardOutput());
    EXPECT_TRUE(printed.contains(QStringLiteral("Atrial fibrillation"))) << printed.toStdString();
}

// Word keeps a list's numbers and bullets apart from the text: they show in the rich parts, not in the lines of a
// header part, and a numbered paragraph left empty is an empty part.
TEST_P(QuestionImport, PartsWrittenInListsShowTheirNumbersAndLeaveThemOutOfTheirLines)
{
    TScriptedPrompts prompts;
    TWordImport run(*fBank, 3, prompts);
    ASSERT_TRUE(run.ImportFile(testsupport::FixturePath(QStringLiteral("exchange/word/listed-parts-python-docx.docx"))))
        << run.Problems().join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(run.Problems().isEmpty()) << run.Problems().join(QLatin1Char('|')).toStdString();
    ASSERT_EQ(run.Imported().size(), 1);
    const auto q = Load(run.Imported().first());
    // Keywords are a header part, whose lines are plain values: the list's numbers stay out of
    // them.
    EXPECT_EQ(q->Keywords().Text().trimmed(), QStringLiteral("heart\r\nlung"));
    auto *sca = dynamic_cast<TSCAQuestion *>(q->Text(0));
    ASSERT_TRUE(sca);
    // In the question text the numbers belong to what the reader sees, so they come in as text,
    // each with a tab behind it.
    EXPECT_EQ(Paragraphs(sca->Text()), QStringList({"Which comes second?", "1.\tthe valve", "2.\tthe vessel"}));
    ASSERT_EQ(sca->Items().size(), 2u) << "the empty numbered item makes none";
    EXPECT_EQ(Plain(sca->GetItem(1)->Text()), QStringLiteral("2.\tVessel"));
    EXPECT_EQ(sca->Answer(), 2);
}

// A program killed as it imports Word documents leaves whole questions behind, each with its items and its
// category, a whole database file, and nothing that stops the next import.
// Documents filled in LibreOffice Writer as users type (type-in-libreoffice.py): text typed on a heading's own
// line, after the heading, is the part's, for a header part, the question text, an item, a feedback and the answer.
TEST_P(QuestionImport, TextTypedOnAHeadingsOwnLineIsThePartsText)
{
    TScriptedPrompts prompts;
    // One run takes several documents here. Imported and Problems go on growing from file to file,
    // which is why the questions are picked by index, and the later document by last().
    TWordImport run(*fBank, 3, prompts);
    for (const char *name : {"sca", "stf"})
        ASSERT_TRUE(run.ImportFile(testsupport::FixturePath(
            QStringLiteral("exchange/word/%1-typed-on-heading-lines-libreoffice.docx").arg(name))))
            << run.Problems().join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(run.Problems().isEmpty()) << run.Problems().join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(prompts.RecordsOf(TScriptedPrompts::TKind::Note).empty());
    ASSERT_EQ(run.Imported().size(), 2);

    const auto q = Load(run.Imported()[0]);
    EXPECT_EQ(q->Title(), QStringLiteral("Murmurs")) << "the colon after the heading is no part of the title";
    EXPECT_EQ(q->Creator(), QStringLiteral("Ann Smith"));
    auto *sca = dynamic_cast<TSCAQuestion *>(q->Text(0));
    ASSERT_TRUE(sca);
    EXPECT_EQ(Paragraphs(sca->Text()), QStringList({"Which valve is stenosed?", "Listen at the apex first."}))
        << "the line typed beside the heading, then the one under it";
    // Fatal, since the three items are read by index in the loop.
    ASSERT_EQ(sca->Items().size(), 3u);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(Plain(sca->GetItem(i)->Text()), QStringList({"Mitral", "Aortic", "Tricuspid"})[i]) << i;
    EXPECT_EQ(Plain(sca->GetItem(0)->Feedback()), QStringLiteral("Heard best at the apex")) << "after a dash";
    EXPECT_EQ(sca->Answer(), 2);

    auto *stf = dynamic_cast<TSTFQuestion *>(StoredText(run.Imported()[1]));
    ASSERT_TRUE(stf);
    // The F typed on the heading's line was read: 0 is false, while an answer that was missed
    // would be stored as -1.
    EXPECT_EQ(stf->Answer(), 0);

    // A template of before, whose bookmarks cover nothing of their headings (saved by LibreOffice once more): the
    // heading's own words end where the template's heading does.
    ASSERT_TRUE(run.ImportFile(
        testsupport::FixturePath(QStringLiteral("exchange/word/sca-old-template-typed-libreoffice.docx"))))
        << run.Problems().join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(run.Problems().isEmpty()) << run.Problems().join(QLatin1Char('|')).toStdString();
    const auto old = Load(run.Imported().last());
    // Keywords from the heading's own line and from the lines below it are put together in the
    // order in which they stand in the document.
    EXPECT_EQ(old->Keywords().Text().trimmed(), QStringLiteral("tachycardia\r\nmurmur\r\nvalve"));
    EXPECT_EQ(old->Categories().CommaText(), QStringLiteral("2,4"));
    EXPECT_EQ(old->Title(), QStringLiteral("Heart sounds"));
}

// An answer part left empty (type-in-libreoffice.py) is never stored as some answer: the document is named, and
// the question comes in without its answer only as the editor would save it so, with its checks off.
TEST_P(QuestionImport, AnAnswerLeftEmptyIsNamedAndNeverMadeUp)
{
    struct TCase {
        const char *file;
        const char *parts;
        std::function<void(TBaseQuestion &)> saved; // the answers of the question come in without one
    };
    // No answer is stored differently by style. Where answers count from 1, as for an item or an
    // option, it is 0. In the true/false styles 0 already means false, so there it is -1.
    const std::vector<TCase> cases = {
        {"sca-no-answer", "The part \"Correct\" gives",
         [](TBaseQuestion &t) { EXPECT_EQ(dynamic_cast<TSCAQuestion &>(t).Answer(), 0) << "not the first item"; }},
        {"stf-no-answer", "The part \"Correct\" gives",
         [](TBaseQuestion &t) { EXPECT_EQ(dynamic_cast<TSTFQuestion &>(t).Answer(), -1); }},
        {"mtf-no-answer", "The part \"CorrectB\" gives",
         [](TBaseQuestion &t) {
             auto &mtf = dynamic_cast<TMTFQuestion &>(t);
             ASSERT_EQ(mtf.Items().size(), 3u);
             EXPECT_EQ(mtf.MTFItem(0)->Answer(), 1) << "Yes";
             EXPECT_EQ(mtf.MTFItem(1)->Answer(), -1);
             EXPECT_EQ(mtf.MTFItem(2)->Answer(), 0) << "no";
         }},
        {"emq-no-answer", "The part \"CorrectB\" gives",
         [](TBaseQuestion &t) {
             auto &em = dynamic_cast<TEMQuestion &>(t);
             ASSERT_EQ(em.Items().size(), 2u);
             EXPECT_EQ(em.Stem(0)->Answer(), 1);
             EXPECT_EQ(em.Stem(1)->Answer(), 0);
         }},
    };
    // Goes through the documents twice. With the checks on, a missing answer keeps the question
    // out; with them off, the question comes in and the line says that it has no answer.
    for (const bool checked : {true, false}) {
        fSettings.QuestionValidate = checked;
        for (const TCase &c : cases) {
            SCOPED_TRACE(std::string(c.file) + (checked ? " checked" : " not checked"));
            const QString file = QString::fromLatin1(c.file) + QStringLiteral("-libreoffice.docx");
            TScriptedPrompts prompts;
            TWordImport run(*fBank, 3, prompts);
            const int before = Questions();
            // Expected to succeed exactly when the checks are off. The problem line is there in
            // both cases and differs just in its ending.
            EXPECT_EQ(run.ImportFile(testsupport::FixturePath(QStringLiteral("exchange/word/") + file)), !checked);
            EXPECT_EQ(run.Problems(), QStringList{file + QStringLiteral(": ") + QString::fromLatin1(c.parts) +
                                                  QStringLiteral(" no Correct Answer; the Question ") +
                                                  (checked ? QStringLiteral("has not been imported.")
                                                           : QStringLiteral("was imported without it."))});
            EXPECT_TRUE(prompts.RecordsOf(TScriptedPrompts::TKind::Note).empty());
            EXPECT_EQ(Questions(), before + (checked ? 0 : 1));
            // The checks above do not stop the test, so the list may be empty here after a
            // failure, and first() must not be called on an empty list.
            if (!checked && !run.Imported().isEmpty())
                c.saved(*StoredText(run.Imported().first()));
        }
    }
    // An answer that names none is refused whatever the checks, as one that names no item is.
    TScriptedPrompts prompts;
    // The loop's last pass left the checks off, so this refusal does not depend on them: "Maybe"
    // is an answer that cannot be read, not one that is missing.
    TWordImport run(*fBank, 3, prompts);
    EXPECT_FALSE(run.ImportFile(
        testsupport::FixturePath(QStringLiteral("exchange/word/stf-unreadable-answer-libreoffice.docx"))));
    const auto notes = prompts.RecordsOf(TScriptedPrompts::TKind::Note);
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_TRUE(notes[0].Text.startsWith(
        QStringLiteral("stf-unreadable-answer-libreoffice.docx: The Correct Answer \"Maybe\" is not valid.")))
        << notes[0].Text.toStdString();
}

// Two letters where the part takes one answer name two answers, not the first: refused as a letter beyond the items
// is, for the question's answer and for a stem's alike.
TEST_P(QuestionImport, TwoLettersForOneAnswerAreRefused)
{
    // The first file has the two letters in the question's answer, the second in that of a stem.
    // The value is quoted whole in the message, not cut to its first letter.
    for (const auto &[file, value] :
         {std::pair{"sca-two-letters-libreoffice.docx", "AC"}, std::pair{"emq-two-letters-libreoffice.docx", "BC"}}) {
        SCOPED_TRACE(file);
        TScriptedPrompts prompts;
        TWordImport run(*fBank, 3, prompts);
        const int before = Questions();
        EXPECT_FALSE(run.ImportFile(testsupport::FixturePath(QStringLiteral("exchange/word/") + file)));
        const auto notes = prompts.RecordsOf(TScriptedPrompts::TKind::Note);
        ASSERT_EQ(notes.size(), 1u);
        EXPECT_TRUE(notes[0].Text.startsWith(QString::fromLatin1(file) + QStringLiteral(": The Correct Answer \"") +
                                             QString::fromLatin1(value) + QStringLiteral("\" is not valid.")))
            << notes[0].Text.toStdString();
        EXPECT_EQ(Questions(), before);
    }
}

// Three filled templates put into one document in Writer (Insert > Text from File) are three questions, which one
// document cannot bring in: the run names the document and the count, and stores nothing, where the parts used to
// fold into one question and two were lost.
TEST_P(QuestionImport, ADocumentOfSeveralQuestionsIsRefused)
{
    TScriptedPrompts prompts;
    TWordImport run(*fBank, 3, prompts);
    const int before = Questions();
    const QString file = QStringLiteral("several-questions-libreoffice.docx");
    // The count is taken before anything is stored, so the whole document is refused and not even
    // the first of its questions comes in.
    EXPECT_FALSE(run.ImportFile(testsupport::FixturePath(QStringLiteral("exchange/word/") + file)));
    EXPECT_EQ(run.Problems(),
              QStringList{file + QStringLiteral(": The document holds 3 Questions; a Word document is imported as one "
                                                "Question. Save each Question in a document of its own. The Question "
                                                "has not been imported.")});
    EXPECT_TRUE(run.Imported().isEmpty());
    EXPECT_EQ(Questions(), before);
}

// The filled template names "Cardiology" (category 2) and "First bank\Renal" (4), and the questions view stands on
// Cardiology: the question is filed under both.
TEST_P(QuestionImport, ADocumentsFirstCategoryStaysWhenTheViewStandsOnIt)
{
    TScriptedDialogService dialogs;
    dialogs.DriveDialog([](QDialog &d) {
        d.findChild<QRadioButton *>(QStringLiteral("rbWord"))->setChecked(true);
        d.findChild<TfraButtons *>()->btnOK->click();
    });
    dialogs.AnswerFile({testsupport::FixturePath(QStringLiteral("exchange/word/sca-libreoffice.docx"))});
    dialogs.AnswerMessage(mrOK);
    // The selected category gives way when a document names its own. Here category 2 is both
    // selected and named, and it must not be dropped along with the selection: the result is 2,4
    // and not 4 alone.
    ImportThroughTheView(dialogs, 2);
    ASSERT_EQ(Questions(), 5);
    EXPECT_EQ(Load(5)->Categories().CommaText(), QStringLiteral("2,4"));
    ASSERT_EQ(dialogs.RequestsOf(TScriptedDialogService::TKind::Message).size(), 1u);
    EXPECT_EQ(dialogs.RequestsOf(TScriptedDialogService::TKind::Message)[0].Text,
              QStringLiteral("1 Question imported."))
        << "a clean run says how many came in";
}

// A table typed into the question text in LibreOffice Writer (type-in-libreoffice.py) stays a table of the rich
// text, between the paragraphs around it.
TEST_P(QuestionImport, ATableInTheQuestionTextStaysATable)
{
    TScriptedPrompts prompts;
    TWordImport run(*fBank, 3, prompts);
    ASSERT_TRUE(
        run.ImportFile(testsupport::FixturePath(QStringLiteral("exchange/word/sca-table-in-stem-libreoffice.docx"))))
        << run.Problems().join(QLatin1Char('|')).toStdString();
    auto *sca = dynamic_cast<TSCAQuestion *>(StoredText(run.Imported().first()));
    ASSERT_TRUE(sca);
    // Three rows of two cells, read from the rich text. A table flattened into paragraphs would
    // give no cells here.
    EXPECT_EQ(packagetest::FirstTableCells(sca->Text()),
              (std::vector<QStringList>{{"Drug", "Dose"}, {"Aspirin", "75 mg"}, {"Heparin", "5000 units"}}));
    const QStringList lines = Paragraphs(sca->Text());
    // Just the first and the last line are compared, because the words of the table stand between
    // them.
    EXPECT_EQ(lines.first(), QStringLiteral("Which drug is given at the lower dose?"));
    EXPECT_EQ(lines.last(), QStringLiteral("Choose one."));
    EXPECT_EQ(sca->Answer(), 1);
    if (!qEnvironmentVariable("TH_SHOTS").isEmpty()) {
        QTextEdit shown;
        TRichDocument doc;
        doc.LoadFromStream(sca->Text());
        shown.setDocument(&doc.Document());
        shown.resize(500, 260);
        Shot(shown, QStringLiteral("word-import-table-in-stem"));
        // The editor does not own the document it was given. doc is declared later and so
        // destroyed first, and the editor must have let go of its document by then.
        shown.setDocument(nullptr);
    }
}

// Workbooks typed into LibreOffice Calc (make-calc-libreoffice.py), as .xlsx and .xls: yes and no are true and
// false; an answer left empty comes in as none only as the editor would save it so; one that is neither is
// refused, named by its row and column.
TEST_P(QuestionImport, WorkbookAnswersAreReadAsTypedAndAMissingOneIsNamed)
{
    TExcelMapping mapping;
    // Says what the rows are to become. In this style each item has an answer column of its own,
    // and there is no common one for the question.
    mapping.Style = qsMultipleTF;
    mapping.Columns[efQuestionText] = 1;
    mapping.Items.resize(3);
    for (int i = 0; i < 3; ++i) {
        // Text and answer take turns: item A has columns 2 and 3, item B 4 and 5, item C 6 and 7.
        // The 5 of item B is the column E in the expected lines.
        mapping.Items[size_t(i)].Text = 2 + 2 * i;
        mapping.Items[size_t(i)].Answer = 3 + 2 * i;
    }
    // A bank that makes four items by default: the three item columns still give three items.
    fBank->SetDefaultNoItems(4);
    for (const char *kind : {"xlsx", "xls"})
        for (const bool checked : {true, false}) {
            SCOPED_TRACE(std::string(kind) + (checked ? " checked" : " not checked"));
            fSettings.QuestionValidate = checked;
            const QString file = testsupport::FixturePath(QStringLiteral("exchange/answers-libreoffice.") + kind);
            TExcelImport run(*fBank, 3);
            // True in both passes: refused rows do not make the run fail, they are listed.
            ASSERT_TRUE(run.Import(TSheetReader::ForFile(file)->ReadFirstSheet(file), mapping, Now()));
            const QString unreadable = QStringLiteral("Row 4, column E: \"maybe\" is neither true nor false");
            if (checked) {
                // With the checks on, a missing answer and one that cannot be read are treated
                // alike, and row 2 alone comes in. With them off, row 3 comes in as well, while
                // row 4 stays out: "maybe" is not an empty answer.
                EXPECT_EQ(run.Problems(),
                          (QStringList{"Row 3, column E: item B has no correct answer", "Row 3 was not imported.",
                                       unreadable, "Row 4 was not imported."}));
                ASSERT_EQ(run.Imported().size(), 1);
            } else {
                EXPECT_EQ(run.Problems(),
                          (QStringList{"Row 3, column E: item B has no correct answer; the Question was imported "
                                       "without it.",
                                       unreadable, "Row 4 was not imported."}));
                ASSERT_EQ(run.Imported().size(), 2);
                // Index 1 is row 3, the one without an answer for item B. The -1 keeps that apart
                // from false, which is 0.
                auto *blank = dynamic_cast<TMTFQuestion *>(StoredText(run.Imported()[1]));
                ASSERT_TRUE(blank);
                EXPECT_EQ(blank->MTFItem(1)->Answer(), -1);
            }
            auto *yesNo = dynamic_cast<TMTFQuestion *>(StoredText(run.Imported()[0]));
            ASSERT_TRUE(yesNo);
            ASSERT_EQ(yesNo->Items().size(), 3u);
            EXPECT_EQ(yesNo->MTFItem(0)->Answer(), 1) << "Yes";
            EXPECT_EQ(yesNo->MTFItem(1)->Answer(), 0) << "no";
            EXPECT_EQ(yesNo->MTFItem(2)->Answer(), 1) << "Y";
        }
}

// Cells shown as percentages, currencies, a date made by a formula, thousands and scientific notation, in a
// workbook typed into LibreOffice Calc (make-calc-libreoffice.py): the items read as the user sees them, and a
// score shown as a percentage is still its number.
TEST_P(QuestionImport, WorkbookCellsComeInAsTheSpreadsheetShowsThem)
{
    TExcelMapping mapping;
    mapping.Columns[efQuestionText] = 1;
    // Columns 2 to 4 hold the items, 5 is column E with the answer and 6 is column F with the
    // score.
    mapping.Columns[efCorrectAnswer] = 5;
    mapping.Columns[efCorrectScore] = 6;
    mapping.Items.resize(3);
    for (int i = 0; i < 3; ++i)
        mapping.Items[size_t(i)].Text = 2 + i;
    fSettings.QuestionValidate = true;
    for (const char *kind : {"xlsx", "xls"}) {
        SCOPED_TRACE(kind);
        const QString file = testsupport::FixturePath(QStringLiteral("exchange/formats-libreoffice.") + kind);
        TExcelImport run(*fBank, 3);
        ASSERT_TRUE(run.Import(TSheetReader::ForFile(file)->ReadFirstSheet(file), mapping, Now()));
        EXPECT_EQ(run.Problems(),
                  (QStringList{"Row 5, column E: the correct answer is missing", "Row 5 was not imported."}));
        // Rows 2 to 4. Row 5, which has no answer, is refused because the checks are on.
        ASSERT_EQ(run.Imported().size(), 3);
        // The texts as the cells show them, one list for each question. The stored numbers look
        // different: 50.00% is 0.5 in the cell. An item takes the shown form, while the score
        // below takes the number.
        const std::vector<QStringList> items{
            {"50.00%", "25%", "12.5%"}, {"£12.50", "1,234.50 €", "($7.00)"}, {"2024-03-01", "12,723", "1.23E-04"}};
        for (int r = 0; r < 3; ++r) {
            auto *sca = dynamic_cast<TSCAQuestion *>(StoredText(run.Imported()[r]));
            ASSERT_TRUE(sca);
            ASSERT_EQ(sca->Items().size(), 3u);
            for (int i = 0; i < 3; ++i)
                EXPECT_EQ(Plain(sca->GetItem(i)->Text()), items[size_t(r)][i]) << r << " " << i;
        }
        auto *first = dynamic_cast<TSCAQuestion *>(StoredText(run.Imported()[0]));
        EXPECT_FLOAT_EQ(first->Correct(), 0.5f) << "a score shown as 50% is 0.5";
    }
}

// A damaged .xls from which freexl reads only a part without an error (a byte changed in large-libreoffice.xls,
// where a record's length is kept): the window says so when it opens it, and the import's list says so too.
TEST_P(QuestionImport, AWorkbookReadInPartIsSaidToBeDamaged)
{
    QByteArray bytes =
        testsupport::ReadFileBytes(testsupport::FixturePath(QStringLiteral("exchange/large-libreoffice.xls")));
    // Size and byte are checked before the change. If the fixture were ever made anew, the place
    // could hold something else, and the test would damage another part of the file without saying
    // so.
    ASSERT_EQ(bytes.size(), 79872);
    ASSERT_EQ(bytes[0xdfdc], char(0x0a));
    bytes[0xdfdc] = char(0x80);
    const QString file = fDir.filePath(QStringLiteral("damaged.xls"));
    ASSERT_TRUE(testsupport::WriteFileBytes(file, bytes));
    // The window and the import describe the damage in the same words, so the text stands here
    // once and is put into both expected messages.
    const QString damage = QStringLiteral("its first sheet breaks off after row 101 of its 200");

    // Opened through the view, the column window says so before anything is chosen.
    TScriptedDialogService dialogs;
    dialogs.DriveDialog([](QDialog &d) {
        d.findChild<QRadioButton *>(QStringLiteral("rbExcel"))->setChecked(true);
        d.findChild<TfraButtons *>()->btnOK->click();
    });
    dialogs.AnswerFile({file});
    // The column window is closed without a choice. Nothing is imported in this part, and the
    // message about the damage must have come all the same.
    dialogs.DriveDialog([](QDialog &d) { d.reject(); });
    dialogs.AnswerMessage(mrOK);
    ImportThroughTheView(dialogs, 2);
    const auto messages = dialogs.RequestsOf(TScriptedDialogService::TKind::Message);
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages.front().Text, QStringLiteral("The workbook \"damaged.xls\" is damaged: ") + damage +
                                         QStringLiteral(".\nOnly what could be read of it can be imported."));

    // The import's list says so above the rows it names.
    TExcelMapping mapping;
    // A fixed answer spares the mapping an answer column: the test is about the rows that can be
    // read, not about their answers.
    mapping.Columns[efQuestionText] = 1;
    mapping.FixedAnswer = QStringLiteral("A");
    mapping.Items.resize(2);
    mapping.Items[0].Text = 2;
    mapping.Items[1].Text = 3;
    TExcelImport run(*fBank, 3);
    ASSERT_TRUE(run.Import(TSheetReader::ForFile(file)->ReadFirstSheet(file), mapping, Now()));
    EXPECT_EQ(run.Problems(), QStringList{QStringLiteral("The workbook is damaged: ") + damage +
                                          QStringLiteral("; only the rows that could be read were imported.")});
    // Reading breaks off after row 101, and row 1 holds the headings: 101 - 1 = 100 questions.
    EXPECT_EQ(run.Imported().size(), 100) << "the rows that were read";
}

// The refusal is said once, whole: no question offers its details, which would say the same again.
TEST_P(QuestionImport, AWorkbookThatCannotBeOpenedIsNamedAndOpensNoColumnWindow)
{
    // The ending decides which reader gets the file, so the same useless bytes are tried as .xlsx
    // and as .xls.
    for (const char *name : {"broken.xlsx", "broken.xls"}) {
        SCOPED_TRACE(name);
        const QString file = fDir.filePath(QString::fromLatin1(name));
        ASSERT_TRUE(testsupport::WriteFileBytes(file, QByteArray("not a workbook")));
        TScriptedDialogService dialogs;
        dialogs.DriveDialog([](QDialog &d) {
            d.findChild<QRadioButton *>(QStringLiteral("rbExcel"))->setChecked(true);
            d.findChild<TfraButtons *>()->btnOK->click();
        });
        dialogs.AnswerFile({file});
        dialogs.AnswerMessage(mrOK);
        ImportThroughTheView(dialogs, 2);
        const auto messages = dialogs.RequestsOf(TScriptedDialogService::TKind::Message);
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_TRUE(messages.front().Text.startsWith(
            QStringLiteral("Error occurred while opening document \"%1\": ").arg(QString::fromLatin1(name))))
            << messages.front().Text.toStdString();
        EXPECT_FALSE(messages.front().Text.contains(QStringLiteral("details"))) << messages.front().Text.toStdString();
        // The column window would be a second dialog. With one dialog in the records, the import
        // stopped at the file.
        EXPECT_EQ(dialogs.RequestsOf(TScriptedDialogService::TKind::Dialog).size(), 1u) << "only the import choice";
        EXPECT_EQ(dialogs.Remaining(), 0);
    }
}

TEST_P(QuestionImport, AnImportKilledHalfWayLeavesWholeQuestionsAndTheNextImportGoesThrough)
{
    // The bank's questions are numbered from 1 without gaps at the start, so this count is also
    // the highest number in use. The queries below rely on that to find the imported ones.
    const int before = Questions();
    const auto importer = testsupport::StartTestChild("WordImporter", ChildDatabaseArguments() << fDir.path());
    ASSERT_TRUE(importer);
    // Waits until the documents are written, so that the time allowed below counts for the import
    // alone.
    ASSERT_EQ(testsupport::WaitForLine(*importer, {QStringLiteral("ready")}), QStringLiteral("ready"));
    importer->write("go\n");
    importer->waitForBytesWritten(10000);
    // Up to 600 waits of 50 milliseconds, 30 seconds in all. It ends as soon as ten questions are
    // stored, while the child still has most of its 2000 documents before it.
    for (int wait = 0; wait < 600 && Questions() < before + 10; ++wait)
        QThread::msleep(50);
    ASSERT_GE(Questions(), before + 10) << "the other program is importing";
    ::kill(pid_t(importer->processId()), SIGKILL);
    // The counting starts when the process has ended; before that another question could come in
    // between two of the counts.
    ASSERT_TRUE(importer->waitForFinished(10000));
    // An end by a signal counts as a crash for QProcess. A normal exit would mean that the child
    // had finished or failed by itself, and the test would have shown nothing about being killed.
    EXPECT_EQ(importer->exitStatus(), QProcess::CrashExit);

    const int imported = Questions() - before;
    const QString of = QStringLiteral(" WHERE [bank] = 'BANK1' AND [qnnumber] > %1").arg(before);
    // Each imported question has one row here, two rows in the table of items and one in that of
    // its categories. A question stored halfway would upset one of these sums.
    EXPECT_EQ(Count("SELECT COUNT(*) FROM [dbo].[mtf]" + of), imported);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM [dbo].[mtfit]" + of), 2 * imported) << "no question without its items";
    EXPECT_EQ(Count("SELECT COUNT(*) FROM [dbo].[qncat]" + of), imported) << "each in its category";
    // The check of the whole file is a command of SQLite; the other kind of database does not know
    // it.
    if (IsSQLite()) {
        QSqlQuery check = Sql("PRAGMA integrity_check");
        ASSERT_TRUE(check.next());
        EXPECT_EQ(check.value(0).toString(), "ok");
    }
    TScriptedPrompts prompts;
    TWordImport next(*fBank, 2, prompts);
    // The child's first document is imported once more from this process. It comes in as a further
    // question, which shows that the killed program left nothing behind that holds up the next
    // import.
    EXPECT_TRUE(next.ImportFile(fDir.filePath("q0.docx"))) << next.Problems().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(Questions(), before + imported + 1);
}

TH_INSTANTIATE_DB_TEST(QuestionImport);
