// Questions of every QTI style exported as a package and read back by our importer, on both backends; the files
// checked from outside with xmllint and unzip; hostile packages and other systems' files read safely.
#include "data/Defaults.h"
#include "data/Lock.h"
#include "data/User.h"
#include "document/RtfToHtml.h"
#include "exchange/qti/Importer.h"
#include "exchange/qti/PackageWriter.h"
#include "exchange/qti/Text.h"
#include "exchange/qti/XmlWriter.h"
#include "model/EMQuestion.h"
#include "model/MTFQuestion.h"
#include "model/SCAQuestion.h"
#include "model/STFQuestion.h"
#include "model/ScriptedPrompts.h"
#include "model/StyleVisitor.h"
#include "tests/common/TestSupport.h"
#include "tests/model/QuestionTestSupport.h"
#include "util/ScopeGuard.h"

#include <QBuffer>
#include <QDir>
#include <QDomDocument>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextImageFormat>
#include <future>
#include <gtest/gtest.h>
#include <libxml/parser.h>
#include <libxml/xmlerror.h>
#include <zip.h>

namespace
{
// Gives RTF of the text with a 6 by 4 picture of one colour at its end, so that a question needs
// both a text and a picture to survive the trip. The picture is registered in the document under a
// made-up name, the image format refers to it by that name, and SaveRtf turns the document into
// the bytes a question stores.
QByteArray RtfWithPicture(const QString &text, QColor colour)
{
    TRichDocument doc;
    doc.SetText(text);
    QImage image(6, 4, QImage::Format_RGB32);
    image.fill(colour);
    // The resource goes in under the same name the format uses below; with a different one the
    // document would hold a reference to a picture without pixels behind it.
    doc.Document().addResource(QTextDocument::ImageResource, QUrl("new:1"), image);
    QTextCursor c(&doc.Document());
    // A new cursor stands at the start of the document, so without this move the picture would
    // come before the text.
    c.movePosition(QTextCursor::End);
    QTextImageFormat f;
    f.setName("new:1");
    f.setWidth(6);
    f.setHeight(4);
    c.insertImage(f);
    return doc.SaveRtf();
}

// A rich text of plain words, a bold and an italic one, and with picture a small picture at its end.
QByteArray RichText(const QString &head, bool picture = false)
{
    TRichDocument doc;
    QTextCursor c(&doc.Document());
    // Each run is inserted with a format of its own. Without one, insertText goes on in the format
    // at the cursor, and the words between would turn bold with the word before them. The head
    // "Why" gives "Why bold and leaning".
    QTextCharFormat plain, bold, italic;
    bold.setFontWeight(QFont::Bold);
    italic.setFontItalic(true);
    c.insertText(head + QStringLiteral(" "), plain);
    c.insertText(QStringLiteral("bold"), bold);
    c.insertText(QStringLiteral(" and "), plain);
    c.insertText(QStringLiteral("leaning"), italic);
    if (picture) {
        QImage image(5, 3, QImage::Format_RGB32);
        image.fill(Qt::darkGreen);
        doc.Document().addResource(QTextDocument::ImageResource, QUrl("new:2"), image);
        QTextImageFormat f;
        f.setName("new:2");
        f.setWidth(5);
        f.setHeight(3);
        c.insertImage(f);
    }
    return doc.SaveRtf();
}

// What a reader sees of a rich text: its paragraphs, each a run of characters marked *bold*, /italic/, _underlined_,
// and [pic] for a picture; fonts and sizes aside, since each text style carries those its own way.
QString Shape(const QByteArray &stream)
{
    // A field that holds nothing is kept apart from a text that loads as empty, so a feedback lost
    // on the way shows as a difference.
    if (stream.isEmpty())
        return QStringLiteral("<none>");
    TRichDocument doc;
    doc.LoadFromStream(stream);
    QStringList paragraphs;
    for (QTextBlock b = doc.Document().begin(); b.isValid(); b = b.next()) {
        QString out;
        // The marker state starts anew in each paragraph, so a plain beginning has no marker and a
        // bold one starts with {1}. What RichText makes of "Stem 71" with a picture gives "Stem 71
        // {1}bold{0} and {2}leaning[pic]".
        int open = 0;
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextFragment f = it.fragment();
            const QTextCharFormat cf = f.charFormat();
            // Pictures are taken out first: the fragment's own text is only a placeholder
            // character, and its format must not change the marker state of the words around it.
            if (cf.isImageFormat()) {
                out += QStringLiteral("[pic]");
                continue;
            }
            // Bold counts 1, italic 2 and underline 4, so bold italic is {3}. A marker is written
            // only where the sum changes, so neighbouring fragments that differ in font or size
            // alone leave no trace.
            const int flags =
                (cf.fontWeight() >= QFont::Bold ? 1 : 0) | (cf.fontItalic() ? 2 : 0) | (cf.fontUnderline() ? 4 : 0);
            if (flags != open) {
                out += QStringLiteral("{%1}").arg(flags);
                open = flags;
            }
            out += f.text();
        }
        paragraphs << out;
    }
    return paragraphs.join(QLatin1Char('|'));
}

// Declared ahead because MakeQuestion, which stores what this builds, stands before its body.
std::unique_ptr<TQuestion> BuildQuestion(TQuestionStyle style, int number);

// Stored and loaded back, as the export takes questions from a bank.
std::unique_ptr<TQuestion> MakeQuestion(TQuestionStyle style, int number)
{
    auto q = BuildQuestion(style, number);
    InsertQuestion(*q);
    return LoadQuestion(QStringLiteral("MY_BANK"), number);
}

// Fills a question in memory only; callers store it at once, as MakeQuestion does, or change it
// first. All styles share the title, reference, skill, category 1 and a stem with a picture, and
// the cast of the text object then picks what the style needs: a key, scores and plain texts for
// items or options. The same style and number give the same content, so tests can name the texts
// and scores they expect.
std::unique_ptr<TQuestion> BuildQuestion(TQuestionStyle style, int number)
{
    auto q = std::make_unique<TQuestion>();
    q->SetBankName(QStringLiteral("MY_BANK"));
    q->SetStyle(style);
    TQuestionBankDefaults defaults;
    // The loops below set items 0 to 2 without asking how many there are, so this count must not
    // fall below 3. With four options, the three stems of extended matching can take the keys 1, 2
    // and 3.
    defaults.DefaultNoItems = 3;
    defaults.DefaultNoOptions = 4;
    q->CreateQuestion(&defaults);
    q->SetNumber(number);
    // The ampersand and the opening bracket have to be escaped where the title becomes an XML
    // attribute, while the closing bracket may stand; the test of question 21 looks for exactly
    // that.
    q->SetTitle(QStringLiteral("Title & <%1>").arg(number));
    q->SetCrossRef(QStringLiteral("ref %1").arg(number));
    q->SetSkill(QStringLiteral("Recall"));
    q->Categories().Add(QStringLiteral("1"));
    TBaseQuestion *t = q->Text(0);
    // A backslash and braces are RTF's own control characters, so the stem also tests that they
    // are escaped on the way into RTF and come back as plain characters.
    t->SetText(RtfWithPicture(QStringLiteral("Stem of %1 \\ {braces}").arg(number), Qt::red));
    if (auto *sca = dynamic_cast<TSCAQuestion *>(t)) {
        // Keys count from 1 while items count from 0, so 2 is the item with the text "Option 1".
        sca->SetAnswer(2);
        sca->SetCorrect(2.5f);
        sca->SetIncorrect(-0.5f);
        for (int i = 0; i < 3; ++i)
            t->GetItem(i)->SetText(Rtf(QStringLiteral("Option %1").arg(i)));
    } else if (auto *mtf = dynamic_cast<TMTFQuestion *>(t)) {
        mtf->SetCorrect(1.5f);
        mtf->SetIncorrect(-1.0f);
        for (int i = 0; i < 3; ++i) {
            t->GetItem(i)->SetText(Rtf(QStringLiteral("Statement %1").arg(i)));
            // 1 is true and 0 is false, which gives the key true, false, true. The third value,
            // -1, marks a void statement and is set by other tests.
            mtf->MTFItem(i)->SetAnswer(i == 1 ? 0 : 1);
        }
    } else if (auto *stf = dynamic_cast<TSTFQuestion *>(t)) {
        stf->SetAnswer(0);
        stf->SetCorrect(3.0f);
        stf->SetIncorrect(-1.0f);
    } else if (auto *em = dynamic_cast<TEMQuestion *>(t)) {
        // The stems take different options as keys, stem 0 the first, stem 1 the second and stem 2
        // the third, so a mix-up of stems on the way back shows in the answers.
        for (size_t i = 0; i < em->Options().size(); ++i)
            em->Options()[i]->SetText(Rtf(QStringLiteral("Choice %1").arg(i)));
        for (int s = 0; s < int(em->Items().size()); ++s) {
            em->Stem(s)->SetText(Rtf(QStringLiteral("Stem %1").arg(s)));
            em->Stem(s)->SetAnswer(s + 1);
            em->Stem(s)->SetCorrect(2.0f);
            em->Stem(s)->SetIncorrect(-1.0f);
        }
    }
    return q;
}

// Lists the entry names in the order of the archive. A zip that cannot be opened gives an empty
// list, so the caller's check on its content fails there and shows what was found.
QStringList ZipEntries(const QString &path)
{
    QStringList names;
    int error = 0;
    zip_t *z = zip_open(path.toLocal8Bit().constData(), ZIP_RDONLY, &error);
    if (!z)
        return names;
    for (zip_int64_t i = 0; i < zip_get_num_entries(z, 0); ++i)
        names.append(QString::fromUtf8(zip_get_name(z, zip_uint64_t(i), 0)));
    zip_close(z);
    return names;
}

// A zip written by hand, its entries named as given (for names the adapter would refuse to write).
void WriteZip(const QString &path, const QList<QPair<QString, QByteArray>> &entries)
{
    int error = 0;
    zip_t *z = zip_open(path.toLocal8Bit().constData(), ZIP_CREATE | ZIP_TRUNCATE, &error);
    // A failed assertion in this helper ends the helper only; the test that called it goes on and
    // fails at its own checks.
    ASSERT_NE(z, nullptr);
    // libzip reads the buffers when the archive is closed.
    for (const auto &e : entries) {
        // The pointer refers to the caller's list, which outlives the closing of the archive. A
        // copy made inside the loop would be destroyed before libzip gets to read it, and the last
        // argument 0 below tells libzip not to free the bytes itself.
        const QByteArray *data = &e.second;
        zip_source_t *src = zip_source_buffer(z, data->constData(), zip_uint64_t(data->size()), 0);
        ASSERT_GE(zip_file_add(z, e.first.toUtf8().constData(), src, ZIP_FL_OVERWRITE), 0);
    }
    ASSERT_EQ(zip_close(z), 0);
}

// Why a strict reader (libxml2, no network) refuses the file's bytes; empty when it reads them.
QString StrictReaderRefuses(const QByteArray &bytes)
{
    // libxml2 keeps its last error until another takes its place, so one left by an earlier
    // document is cleared before it could be reported for this one.
    xmlResetLastError();
    // The parser prints nothing itself: the reason is fetched from the stored error below and ends
    // up in the message of the test.
    xmlDocPtr doc = xmlReadMemory(bytes.constData(), int(bytes.size()), "file.xml", nullptr,
                                  XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
    if (doc) {
        xmlFreeDoc(doc);
        return QString();
    }
    // The fallback keeps the result non-empty where no error is stored, since callers take an
    // empty string to mean that the bytes were read.
    const xmlError *e = xmlGetLastError();
    return e ? QStringLiteral("line %1: %2").arg(e->line).arg(QString::fromUtf8(e->message).trimmed())
             : QStringLiteral("refused");
}

// A text as the package writes its question files: UTF-16 little-endian with a byte-order mark.
QByteArray Utf16File(const QString &text)
{
    // The mark has to be asked for; the encoder leaves it out by default. It tells a reader the
    // byte order, which the name UTF-16 in a declaration leaves open.
    return QStringEncoder(QStringEncoder::Utf16LE, QStringEncoder::Flag::WriteBom).encode(text);
}

// Every character XML 1.0 does not allow that a text field can hold (NUL aside, which no field keeps), a lone
// high and a lone low surrogate among them, between letters.
QString ForbiddenCharacters()
{
    // The loop gives the 28 control characters below U+0020 that remain without tab, line feed and
    // carriage return; with the two noncharacters and the two surrogates that makes 32. The letter
    // between U+D800 and U+DC00 keeps them from forming a valid pair, and a test can later pick
    // out the forbidden ones as those that are no letters.
    QString s = QStringLiteral("a");
    for (char16_t c = 1; c < 0x20; ++c)
        if (c != 0x9 && c != 0xA && c != 0xD)
            s += QChar(c);
    s += QChar(0xFFFE);
    s += QChar(0xFFFF);
    s += QStringLiteral("b");
    s += QChar(0xD800);
    s += QStringLiteral("c");
    s += QChar(0xDC00);
    s += QStringLiteral("d");
    return s;
}

// What a reader sees of them as we write them: U+000B a line break, each other one U+FFFD.
QString AsRead(const QString &text, const QString &lineBreak = QStringLiteral("\n"))
{
    // U+000B is tested first, since it also lies below U+0020 and would otherwise become U+FFFD.
    // Surrogates are replaced one by one without a look for a partner, so a valid pair must not be
    // passed through here; callers append it afterwards. Where a break is a tag instead, as in
    // HTML, lineBreak supplies it.
    QString out;
    for (const QChar c : text)
        out += c == QChar(0xB) ? lineBreak
               : (c.unicode() < 0x20 && c != QChar(0x9) && c != QChar(0xA) && c != QChar(0xD)) || c.isSurrogate() ||
                       c.unicode() >= 0xFFFE
                   ? QString(QChar(0xFFFD))
                   : QString(c);
    return out;
}

// Runs xmllint on a file and gives its exit code, 0 for a file it could read, with its messages in
// output. If the program does not start or takes longer than 30 seconds the result is -2 and
// output stays as it was, so a missing xmllint fails a test and cannot pass for a well-formed
// file.
int Xmllint(const QString &file, QString *output)
{
    QProcess p;
    p.start(QStringLiteral("xmllint"), {QStringLiteral("--noout"), QStringLiteral("--nonet"), file});
    if (!p.waitForFinished(30000))
        return -2;
    *output = QString::fromUtf8(p.readAllStandardError());
    return p.exitCode();
}

// Base of the package tests, run for each database backend. SetUp readies the bank MY_BANK and the
// words used in messages, Export writes questions to out.zip in a temporary folder, and Importer
// reads them into the same bank. Between the two a test calls Purge when it wants the old numbers
// back, since a question whose number is still taken is asked about and may get a new one.
class QTIPackage : public QuestionDbTest
{
protected:
    // A skip in the base set-up returns from that function only, so it has to be asked about here
    // before the database is touched.
    void SetUp() override
    {
        QuestionDbTest::SetUp();
        if (IsSkipped())
            return;
        InstallRtfToHtml();
        Exec(QStringLiteral("INSERT INTO [dbo].[banks] ([filename], [name]) VALUES ('MY_BANK', 'Mine')"));
        Defaults->SetCurrentUser(QStringLiteral("tester"), true);
        // The labels are set to fixed words because the messages expected below spell them out, as
        // in "Category 5 of Bank 'MY_BANK'" or "Question 52 was not locked for export".
        Defaults->QuestionLabel = QStringLiteral("Question");
        Defaults->OptionLabel = QStringLiteral("Option");
        Defaults->CategoryLabel = QStringLiteral("Category");
        Defaults->SkillLabel = QStringLiteral("Skill");
        Defaults->BankLabel = QStringLiteral("Bank");
        // A fatal failure in SetUp keeps the test body from running, so the tests can rely on the
        // folder being there.
        ASSERT_TRUE(fDir.isValid());
    }

    // Writes the questions to out.zip, in place of an earlier one, and gives back the writer's
    // result. Category paths and user cards come from two callbacks, so nothing of them has to be
    // in the database. The entries hold plain pointers into questions, which therefore must live
    // until SaveToXML returns. A heldBytes below 0 leaves the writer's own bound in place, while 0
    // is a real bound, under which no file is held in memory.
    TQTIExportResult Export(const std::vector<std::unique_ptr<TQuestion>> &questions, TTextStyle style,
                            bool manifest = true, bool feedback = true, qint64 heldBytes = -1)
    {
        TQTIExportOptions o;
        if (heldBytes >= 0)
            o.HeldBytes = heldBytes;
        o.ZipFileName = fDir.filePath(QStringLiteral("out.zip"));
        o.Manifest = manifest;
        o.TextStyle = style;
        o.ImageStyle = 1;
        o.ShowFeedback = feedback;
        o.PackageName = QStringLiteral("MY_BANK");
        TQTIPackageWriter writer(o);
        // Category 1, which BuildQuestion gives its questions, becomes the path A, B, C with the
        // backslash as separator; other numbers have no path. The check of the nested taxa relies
        // on this path.
        writer.CategoryPath = [](const QString &, int n) { return n == 1 ? QStringLiteral("A\\B\\C") : QString(); };
        writer.VCardOf = [](const QString &) { return QStringList(); };
        std::vector<TQTIExportEntry> entries;
        for (const auto &q : questions)
            entries.push_back({q.get(), QStringLiteral("MY_BANK")});
        return writer.SaveToXML(entries);
    }

    // A fixture of other systems' items imported, its document kept to score them as the standard does.
    static void ImportFixture(TQTIImporter &importer, const QString &name, QDomDocument &doc)
    {
        // Assertions here leave this function only, so a caller has to ask HasFatalFailure before
        // it uses doc or the importer. The same file is parsed twice, as a plain DOM for
        // StandardScore and by the importer, so that the two ways of scoring stay independent of
        // each other.
        const QString file = testsupport::FixturePath("exchange/qti/" + name);
        ASSERT_TRUE(doc.setContent(testsupport::ReadFileBytes(file))) << name.toStdString();
        ASSERT_TRUE(importer.ImportQTI(file)) << importer.Errors().join('\n').toStdString();
    }

    // Imports go to the bank the exports come from. No prompts are set; a test that expects the
    // user to be asked sets importer.Prompts itself. Tests make a new importer for each import, as
    // they compare its whole lists of errors and imported numbers.
    TQTIImporter Importer()
    {
        TQTIImportOptions o;
        o.Bank = QStringLiteral("MY_BANK");
        o.Category = 1;
        return TQTIImporter(o);
    }

    // One question of every style a package holds, numbered from first.
    static std::vector<std::unique_ptr<TQuestion>>
    EveryStyle(const std::function<std::unique_ptr<TQuestion>(TQuestionStyle, int)> &make, int first)
    {
        // The order is fixed, since tests compare lists of numbers and name fields by number: a
        // start at 91 gives single choice 91, multiple true/false 92, single true/false 93 and
        // extended matching 94.
        std::vector<std::unique_ptr<TQuestion>> qs;
        for (TQuestionStyle style : {qsSingleCA, qsMultipleTF, qsSingleTF, qsExtended})
            qs.push_back(make(style, first++));
        return qs;
    }

    // The questions taken out of the bank, so that an import brings them back under their own numbers.
    static void Purge(const std::vector<std::unique_ptr<TQuestion>> &qs)
    {
        // Only the stored questions go; the objects in qs stay in memory as the originals to
        // compare with. Style and number are read from them, so a second call also removes an
        // imported copy that came back under the same number.
        for (const auto &q : qs) {
            TQuestion gone;
            auto table = QuestionTable("MY_BANK", q->Number());
            gone.Delete(table.get(), "MY_BANK", q->Style(), q->Number());
        }
    }

    // One folder per test, removed with all it holds when the test ends.
    QTemporaryDir fDir;
};

// Sends one question per style through an RTF package and compares what the bank holds afterwards
// with the originals. The originals were stored and loaded before the export, so both sides of the
// comparison have been through the database and can differ only by the trip through the package.
TEST_P(QTIPackage, EveryStyleComesBackEqualUnderItsNumber)
{
    const auto qs = EveryStyle(MakeQuestion, 11);
    const TQTIExportResult r = Export(qs, tsRTF);
    ASSERT_TRUE(r.Ok) << r.Error.toStdString();
    const QStringList entries = ZipEntries(fDir.filePath("out.zip"));
    for (const char *name : {"MY_BANK11.xml", "MY_BANK12.xml", "MY_BANK13.xml", "MY_BANK14.xml", "imsmanifest.xml"})
        EXPECT_TRUE(entries.contains(QLatin1String(name))) << name << " in " << entries.join(' ').toStdString();
    // ImageStyle 1 writes PNG files, and the four stems hold one picture each.
    EXPECT_GE(entries.filter(QStringLiteral(".png")).size(), 4) << entries.join(' ').toStdString();
    // Hidden entries are listed too, so a temporary file with a leading dot would also be found.
    EXPECT_EQ(QDir(fDir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
              QStringList{QStringLiteral("out.zip")})
        << "nothing but the zip is left in the user's folder";

    // The bank is emptied, so the questions come back under their own numbers.
    Purge(qs);
    // Were a row left, its question would count as existing and could get another number, and the
    // list of numbers below would fail for a reason that has nothing to do with the package.
    ASSERT_EQ(CountRows(Db(), "SELECT COUNT(*) FROM [dbo].[qn] WHERE [bank] = 'MY_BANK'"), 0);
    TQTIImporter importer = Importer();
    ASSERT_TRUE(importer.ImportQTI(fDir.filePath("out.zip")));
    EXPECT_TRUE(importer.Errors().isEmpty()) << importer.Errors().join('\n').toStdString();
    // The numbers are not handed to the importer; it has to find them in the package.
    EXPECT_EQ(importer.Imported(), (QList<int>{11, 12, 13, 14}));
    for (const auto &q : qs) {
        SCOPED_TRACE(q->Number());
        auto back = LoadQuestion(QStringLiteral("MY_BANK"), q->Number());
        ASSERT_TRUE(back->IsLoaded());
        EXPECT_EQ(back->Style(), q->Style());
        EXPECT_EQ(back->Title(), q->Title());
        EXPECT_EQ(back->CrossRef(), q->CrossRef());
        EXPECT_EQ(back->Skill(), q->Skill());
        EXPECT_TRUE(back->Text(0)->Compare(q->Text(0))) << "texts, pictures, items, answers and scores";
    }
}

// Every style with bold and italic words, a picture in the stem and feedback everywhere it can be, in both rich
// text styles: what comes back reads the same, field by field, and every question file is well-formed.
TEST_P(QTIPackage, RichTextAndHtmlRoundTripsKeepEveryFieldOfEveryStyle)
{
    // Starts from BuildQuestion and replaces its texts, so scores and most keys stay while texts
    // and feedback gain formats. The texts carry different words and numbers, which makes a swap
    // of two fields visible.
    auto build = [](TQuestionStyle style, int number) {
        auto q = BuildQuestion(style, number);
        TBaseQuestion *t = q->Text(0);
        t->SetText(RichText(QStringLiteral("Stem %1").arg(number), true));
        t->SetFeedback(RichText(QStringLiteral("Because")));
        for (int i = 0; i < int(t->Items().size()); ++i) {
            t->GetItem(i)->SetText(RichText(QStringLiteral("Item %1").arg(i)));
            t->GetItem(i)->SetFeedback(RichText(QStringLiteral("Item feedback %1").arg(i)));
        }
        if (auto *mtf = dynamic_cast<TMTFQuestion *>(t))
            mtf->MTFItem(2)->SetAnswer(-1); // a void statement
        if (auto *em = dynamic_cast<TEMQuestion *>(t)) {
            for (size_t i = 0; i < em->Options().size(); ++i)
                em->Options()[i]->SetText(RichText(QStringLiteral("Choice %1").arg(i)));
            for (int s = 0; s < int(em->Items().size()); ++s) {
                em->Stem(s)->SetFeedback(RichText(QStringLiteral("Right %1").arg(s)));
                em->Stem(s)->SetNegFeedback(RichText(QStringLiteral("Wrong %1").arg(s)));
            }
        }
        InsertQuestion(*q);
        return LoadQuestion(QStringLiteral("MY_BANK"), number);
    };
    // Compared by Shape and not byte for byte, because an HTML text has to be turned back into RTF
    // on import and need not give the same stream as before.
    auto expectSame = [](const QString &field, const QByteArray &was, const QByteArray &back) {
        EXPECT_EQ(Shape(back).toStdString(), Shape(was).toStdString()) << field.toStdString();
    };
    // Both passes use the numbers 71 to 74, so the second can build its questions only because the
    // bank was cleared when the first ended.
    for (TTextStyle style : {tsRTF, tsHTML}) {
        SCOPED_TRACE(style == tsRTF ? "RTF" : "HTML");
        const auto qs = EveryStyle(build, 71);
        const TQTIExportResult r = Export(qs, style);
        ASSERT_TRUE(r.Ok) << r.Error.toStdString();
        QTemporaryDir out;
        // An outside program unpacks the zip, so the check does not rest on the library that wrote
        // it.
        ASSERT_EQ(QProcess::execute("unzip", {"-q", "-o", fDir.filePath("out.zip"), "-d", out.path()}), 0);
        for (const QString &file : QDir(out.path()).entryList({"*.xml"})) {
            QString lint;
            EXPECT_EQ(Xmllint(out.filePath(file), &lint), 0) << file.toStdString() << ": " << lint.toStdString();
            // The texts of the other style are RTF, so there is no markup inside them to parse.
            if (style != tsHTML)
                continue;
            // Every HTML text is a well-formed XHTML fragment on its own.
            QDomDocument doc;
            ASSERT_TRUE(doc.setContent(DecodeXmlBytes(testsupport::ReadFileBytes(out.filePath(file)))));
            const QDomNodeList texts = doc.elementsByTagName("mattext");
            for (int i = 0; i < texts.size(); ++i) {
                const QDomElement e = texts.at(i).toElement();
                if (e.attribute("texttype") != "text/html")
                    continue;
                QDomDocument fragment;
                QString error;
                // An XML document has a single root, while a text may hold several paragraphs side
                // by side; the div gives them a common parent.
                EXPECT_TRUE(fragment.setContent("<div>" + e.text() + "</div>", &error))
                    << file.toStdString() << ": " << error.toStdString() << "\n"
                    << e.text().toStdString();
            }
        }
        // The stored originals make room for the imported copies; the loaded objects in qs remain
        // for the comparison.
        Purge(qs);
        TQTIImporter importer = Importer();
        ASSERT_TRUE(importer.ImportQTI(fDir.filePath("out.zip")));
        EXPECT_TRUE(importer.Errors().isEmpty()) << importer.Errors().join('\n').toStdString();
        ASSERT_EQ(importer.Imported(), (QList<int>{71, 72, 73, 74}));
        // Runs when the pass ends, also when an assertion returns early, and removes the imported
        // copies, which have the same numbers and styles as the originals.
        TScopeExit cleared([&qs] { Purge(qs); });
        for (const auto &q : qs) {
            SCOPED_TRACE(q->Number());
            auto back = LoadQuestion(QStringLiteral("MY_BANK"), q->Number());
            ASSERT_EQ(back->Style(), q->Style());
            const TBaseQuestion *was = q->Text(0), *now = back->Text(0);
            expectSame("text", was->Text(), now->Text());
            expectSame("feedback", was->Feedback(), now->Feedback());
            ASSERT_EQ(now->Items().size(), was->Items().size());
            // The styles were asserted equal above, so the cast of now gives the same class as the
            // cast of was, and b needs no check of its own. Scores are compared without tolerance:
            // whole and half points are exact in float and in the two decimals of the file.
            if (auto *sca = dynamic_cast<const TSCAQuestion *>(was)) {
                auto *b = dynamic_cast<const TSCAQuestion *>(now);
                EXPECT_EQ(b->Answer(), sca->Answer());
                EXPECT_EQ(b->Correct(), sca->Correct());
                EXPECT_EQ(b->Incorrect(), sca->Incorrect());
            } else if (auto *mtf = dynamic_cast<const TMTFQuestion *>(was)) {
                auto *b = dynamic_cast<const TMTFQuestion *>(now);
                EXPECT_EQ(b->Correct(), mtf->Correct());
                EXPECT_EQ(b->Incorrect(), mtf->Incorrect());
                for (int i = 0; i < int(was->Items().size()); ++i)
                    EXPECT_EQ(b->MTFItem(i)->Answer(), mtf->MTFItem(i)->Answer()) << "statement " << i;
            } else if (auto *stf = dynamic_cast<const TSTFQuestion *>(was)) {
                auto *b = dynamic_cast<const TSTFQuestion *>(now);
                EXPECT_EQ(b->Answer(), stf->Answer());
                EXPECT_EQ(b->Correct(), stf->Correct());
                EXPECT_EQ(b->Incorrect(), stf->Incorrect());
            } else if (auto *em = dynamic_cast<const TEMQuestion *>(was)) {
                auto *b = dynamic_cast<const TEMQuestion *>(now);
                ASSERT_EQ(b->Options().size(), em->Options().size());
                for (size_t i = 0; i < em->Options().size(); ++i)
                    expectSame(QStringLiteral("option %1").arg(i), em->Options()[i]->Text(), b->Options()[i]->Text());
                for (int s = 0; s < int(em->Items().size()); ++s) {
                    EXPECT_EQ(b->Stem(s)->Answer(), em->Stem(s)->Answer());
                    EXPECT_EQ(b->Stem(s)->Correct(), em->Stem(s)->Correct());
                    EXPECT_EQ(b->Stem(s)->Incorrect(), em->Stem(s)->Incorrect());
                    expectSame(QStringLiteral("stem %1 right").arg(s), em->Stem(s)->Feedback(), b->Stem(s)->Feedback());
                    expectSame(QStringLiteral("stem %1 wrong").arg(s), em->Stem(s)->NegFeedback(),
                               b->Stem(s)->NegFeedback());
                }
            }
            for (int i = 0; i < int(was->Items().size()); ++i) {
                expectSame(QStringLiteral("item %1").arg(i), was->GetItem(i)->Text(), now->GetItem(i)->Text());
                // The feedback of an extended-matching stem is split into right and wrong, and
                // both were compared above.
                if (q->Style() != qsExtended)
                    expectSame(QStringLiteral("item feedback %1").arg(i), was->GetItem(i)->Feedback(),
                               now->GetItem(i)->Feedback());
            }
        }
    }
}

// Without a manifest the questions go into one document. Two extended-matching questions in a row
// and a single choice after them check that the reader keeps the sections apart and does not take
// the item after a section for one of its stems.
TEST_P(QTIPackage, TheSingleFileFormComesBackWholeWithEveryItemAndSection)
{
    auto qs = EveryStyle(MakeQuestion, 91);
    qs.push_back(MakeQuestion(qsExtended, 95));
    qs.push_back(MakeQuestion(qsSingleCA, 96));
    ASSERT_TRUE(Export(qs, tsRTF, false).Ok);
    Purge(qs);
    TQTIImporter importer = Importer();
    ASSERT_TRUE(importer.ImportQTI(fDir.filePath("out.zip")));
    EXPECT_TRUE(importer.Errors().isEmpty()) << importer.Errors().join('\n').toStdString();
    EXPECT_EQ(importer.Imported(), (QList<int>{91, 92, 93, 94, 95, 96}));
    for (const auto &q : qs)
        EXPECT_TRUE(LoadQuestion("MY_BANK", q->Number())->Text(0)->Compare(q->Text(0))) << q->Number();
}

// The question's own feedback of the styles whose conditions name items or options is linked from a condition,
// so a reader finds it also when no item or stem has feedback of its own.
TEST_P(QTIPackage, QuestionFeedbackWithoutItemFeedbackComesBack)
{
    std::vector<std::unique_ptr<TQuestion>> qs;
    for (auto [style, number] : {std::pair{qsMultipleTF, 101}, std::pair{qsExtended, 102}}) {
        auto q = BuildQuestion(style, number);
        q->Text(0)->SetFeedback(RichText(QStringLiteral("Why")));
        InsertQuestion(*q);
        qs.push_back(LoadQuestion("MY_BANK", number));
    }
    for (TTextStyle style : {tsPlain, tsRTF, tsHTML}) {
        SCOPED_TRACE(int(style));
        ASSERT_TRUE(Export(qs, style).Ok);
        // The first purge removes the stored originals, the later ones the copies that the pass
        // before has imported. The objects in qs are exported each time, so losses do not add up
        // from pass to pass.
        Purge(qs);
        TQTIImporter importer = Importer();
        ASSERT_TRUE(importer.ImportQTI(fDir.filePath("out.zip")));
        // RichText joins its four runs, so the head "Why" comes back as this sentence. The plain
        // style has no bold or italic to give back, so only the words are compared.
        for (const auto &q : qs)
            EXPECT_EQ(PlainText(LoadQuestion("MY_BANK", q->Number())->Text(0)->Feedback()).trimmed(),
                      "Why bold and leaning")
                << q->Number();
    }
}

// Categories 5 and 6 name each other as parent, so a climb from 5 reaches 6 and then 5 again. The
// export has to stop there, still succeed and say so. CategoryPath is left unset so that the
// writer takes the path from the table; with the callback the other tests use, the loop would not
// be met.
TEST_P(QTIPackage, ACategoryAmongItsOwnParentsEndsItsPathWithAMessage)
{
    Exec("INSERT INTO [dbo].[cat] ([bank], [catnumber], [catlevel], [catorder], [parent], [description], [status]) "
         "VALUES ('MY_BANK', 5, 1, 5, 6, 'Loop A', 1), ('MY_BANK', 6, 1, 6, 5, 'Loop B', 1)");
    auto q = BuildQuestion(qsSingleCA, 111);
    // BuildQuestion gave the question category 1; left in, it would stand beside the looping one
    // and could change the count of taxa below.
    q->Categories().Clear();
    q->Categories().Add("5");
    InsertQuestion(*q);
    auto stored = LoadQuestion("MY_BANK", 111);
    TQTIExportOptions o;
    o.ZipFileName = fDir.filePath("out.zip");
    TQTIPackageWriter writer(o);
    writer.VCardOf = [](const QString &) { return QStringList(); };
    const TQTIExportResult r = writer.SaveToXML({{stored.get(), "MY_BANK"}});
    ASSERT_TRUE(r.Ok) << r.Error.toStdString();
    EXPECT_TRUE(r.Messages.join('\n').contains("Category 5 of Bank 'MY_BANK' is among its own parents"))
        << r.Messages.join('\n').toStdString();
    QTemporaryDir out;
    ASSERT_EQ(QProcess::execute("unzip", {"-q", "-o", fDir.filePath("out.zip"), "-d", out.path()}), 0);
    const QString manifest = QString::fromUtf8(testsupport::ReadFileBytes(out.filePath("imsmanifest.xml")));
    // Each category of the path is written once, 6 above 5, and the skill has a taxon of its own,
    // which makes three. A higher count would mean that the loop was walked again.
    EXPECT_EQ(manifest.count("<imsmd:taxon>"), 2 + 1) << "Loop B, Loop A, then the skill" << manifest.toStdString();
}

// Looks into the files themselves: question files in UTF-16, a manifest in UTF-8, and in them the
// elements and idents that other readers go by. Two styles are enough here, as extended matching
// is the one that becomes a section with an item for each stem.
TEST_P(QTIPackage, QuestionFileIsUtf16WithEveryElementAndReadsInXmllint)
{
    std::vector<std::unique_ptr<TQuestion>> qs;
    qs.push_back(MakeQuestion(qsSingleCA, 21));
    qs.push_back(MakeQuestion(qsExtended, 22));
    const TQTIExportResult r = Export(qs, tsHTML);
    ASSERT_TRUE(r.Ok) << r.Error.toStdString();
    QTemporaryDir out;
    ASSERT_EQ(QProcess::execute("unzip", {"-q", "-o", fDir.filePath("out.zip"), "-d", out.path()}), 0);
    const QByteArray bytes = testsupport::ReadFileBytes(out.filePath("MY_BANK21.xml"));
    ASSERT_TRUE(bytes.startsWith("\xFF\xFE<\0?\0x\0m\0l\0")) << "UTF-16 LE with BOM";
    const QString xml = DecodeXmlBytes(bytes);
    // The scores stand with two decimals, so 2.5f is looked for as 2.50 and -0.5f as -0.50.
    for (const char *tag :
         {"<questestinterop", "<item ", "<itemmetadata>", "<qtimetadatafield>", "<presentation>", "<response_lid ",
          "rcardinality=\"Single\"", "<render_choice shuffle=\"No\"", "<response_label ident=\"A\"", "<resprocessing>",
          "vartype=\"Decimal\"", "<setvar varname=\"Score\">2.50</setvar>", "<setvar varname=\"Score\">-0.50</setvar>",
          "texttype=\"text/html\"", "<![CDATA[", "<matimage ", "imagtype=\"image/png\"",
          "title=\"Title &amp; &lt;21>\""})
        EXPECT_TRUE(xml.contains(QLatin1String(tag))) << tag;
    const QString em = DecodeXmlBytes(testsupport::ReadFileBytes(out.filePath("MY_BANK22.xml")));
    // The section carries the question's number, and its items add the stem to it, counted from 1:
    // stem 0 of question 22 is I_MY_BANK_22_1, and the three stems end at _3.
    EXPECT_TRUE(em.contains(QLatin1String(":qtiasiv1p2:S_MY_BANK_22\""))) << "section ident";
    for (const char *suffix : {"I_MY_BANK_22_1\"", "I_MY_BANK_22_2\"", "I_MY_BANK_22_3\""})
        EXPECT_TRUE(em.contains(QLatin1String(suffix))) << suffix;
    const QString manifest = QString::fromUtf8(testsupport::ReadFileBytes(out.filePath("imsmanifest.xml")));
    EXPECT_TRUE(manifest.contains(QLatin1String(":imsmd_v1p2:S_MY_BANK_22\""))) << "EM manifest identifier";
    EXPECT_TRUE(manifest.contains(QLatin1String(":imsmd_v1p2:I_MY_BANK_22<"))) << "catalog entry is I_";
    EXPECT_TRUE(manifest.contains(QLatin1String("<imsmd:catalog>Orvendel Tollhaven</imsmd:catalog>")));
    // The path A, B, C of the callback is written as taxa inside each other, so after the entry A
    // the next taxon opens before the first one closes. The pattern allows blanks between the
    // elements, so it does not depend on the indentation.
    EXPECT_TRUE(manifest.contains(QRegularExpression("<imsmd:taxon>\\s*<imsmd:entry>\\s*<imsmd:langstring "
                                                     "xml:lang=\"en-GB\">A</imsmd:langstring>\\s*</imsmd:entry>\\s*"
                                                     "<imsmd:taxon>")))
        << "nested taxon path" << manifest.toStdString();
    for (const char *file : {"MY_BANK21.xml", "MY_BANK22.xml", "imsmanifest.xml"}) {
        QString lint;
        EXPECT_EQ(Xmllint(out.filePath(file), &lint), 0) << file << ": " << lint.toStdString();
    }
}

TEST_P(QTIPackage, SingleFileFormHoldsItemsAndPicturesAndFeedbackCanBeHidden)
{
    std::vector<std::unique_ptr<TQuestion>> qs;
    qs.push_back(MakeQuestion(qsSingleCA, 31));
    // The feedback is there to be hidden: without one, the absence of feedback elements below
    // would prove nothing.
    qs.back()->Text(0)->SetFeedback(Rtf("Because"));
    const TQTIExportResult r = Export(qs, tsPlain, false, false);
    ASSERT_TRUE(r.Ok) << r.Error.toStdString();
    const QStringList entries = ZipEntries(fDir.filePath("out.zip"));
    EXPECT_TRUE(entries.contains("items.xml"));
    EXPECT_FALSE(entries.contains("imsmanifest.xml"));
    EXPECT_EQ(entries.filter(".png").size(), 1) << "the single file carries its pictures";
    QTemporaryDir out;
    ASSERT_EQ(QProcess::execute("unzip", {"-q", "-o", fDir.filePath("out.zip"), "-d", out.path()}), 0);
    const QString xml = DecodeXmlBytes(testsupport::ReadFileBytes(out.filePath("items.xml")));
    EXPECT_FALSE(xml.contains("displayfeedback"));
    EXPECT_FALSE(xml.contains("itemfeedback"));
    EXPECT_TRUE(xml.contains("<fieldentry>No</fieldentry>"));
}

// In this mode the zip holds nothing but pictures. The question has one, in its stem, which is
// therefore the only entry, and ImageStyle 0 makes it a JPEG.
TEST_P(QTIPackage, VendorModeZipsOnlyTheJpegPictures)
{
    std::vector<std::unique_ptr<TQuestion>> qs;
    qs.push_back(MakeQuestion(qsSingleCA, 35));
    TQTIExportOptions o;
    o.ZipFileName = fDir.filePath("vue.zip");
    o.VUE = true;
    o.ImageStyle = 0;
    o.TextStyle = tsHTML;
    TQTIPackageWriter writer(o);
    writer.CategoryPath = [](const QString &, int) { return QString(); };
    writer.VCardOf = [](const QString &) { return QStringList(); };
    ASSERT_TRUE(writer.SaveToXML({{qs[0].get(), "MY_BANK"}}).Ok);
    const QStringList entries = ZipEntries(fDir.filePath("vue.zip"));
    ASSERT_EQ(entries.size(), 1) << entries.join(' ').toStdString();
    EXPECT_TRUE(entries.first().endsWith(".jpg")) << entries.first().toStdString();
}

// The entries of a zip in their order, each with its bytes; in the XML files the time of writing is masked.
// firstSize: the stored size of the first entry.
// asWritten: the XML files too as they were written.
QList<QPair<QString, QByteArray>> ZipContents(const QString &path, qint64 *firstSize = nullptr, bool asWritten = false)
{
    QList<QPair<QString, QByteArray>> entries;
    int error = 0;
    zip_t *z = zip_open(path.toLocal8Bit().constData(), ZIP_RDONLY, &error);
    if (!z)
        return entries;
    // Two forms of the writing time are masked: a date with a time, and an underscore with twelve
    // digits before a quotation mark. The second takes the quotation mark with it, which does not
    // matter, as both sides of a comparison are masked alike.
    static const QRegularExpression kTime(QStringLiteral("\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d|_\\d{12}\""));
    for (zip_int64_t i = 0; i < zip_get_num_entries(z, 0); ++i) {
        const QString name = QString::fromUtf8(zip_get_name(z, zip_uint64_t(i), 0));
        zip_stat_t st;
        zip_stat_index(z, zip_uint64_t(i), 0, &st);
        // The size libzip reports is that of the unpacked data, so the buffer fits the whole
        // entry. An entry that cannot be opened keeps the zero bytes set here.
        QByteArray bytes(qsizetype(st.size), '\0');
        if (i == 0 && firstSize)
            *firstSize = qint64(st.size);
        zip_file_t *f = zip_fopen_index(z, zip_uint64_t(i), 0);
        if (f) {
            zip_fread(f, bytes.data(), st.size);
            zip_fclose(f);
        }
        // Masking needs the text, so XML is decoded and given back as UTF-8. A test that looks at
        // the encoding has to pass asWritten, else it would see bytes that are not in the file.
        if (name.endsWith(QLatin1String(".xml")) && !asWritten)
            bytes = DecodeXmlBytes(bytes).replace(kTime, QStringLiteral("<time>")).toUtf8();
        entries.append({name, bytes});
    }
    zip_close(z);
    return entries;
}

// The package's own files are packed from memory up to a bound and through the temporary folder past it: the
// package is the same whichever way each file went, in both forms.
TEST_P(QTIPackage, APackageIsTheSameWhicheverOfItsFilesWereHeldInMemory)
{
    std::vector<std::unique_ptr<TQuestion>> qs;
    qs.push_back(MakeQuestion(qsSingleCA, 41));
    qs.push_back(MakeQuestion(qsExtended, 42));
    qs.push_back(MakeQuestion(qsMultipleTF, 43));
    for (const bool manifest : {true, false}) {
        SCOPED_TRACE(manifest ? "package form" : "single file");
        // This export runs with the writer's own bound and serves as the pattern for the two with
        // a bound of their own.
        ASSERT_TRUE(Export(qs, tsHTML, manifest).Ok);
        qint64 first = 0;
        const auto held = ZipContents(fDir.filePath("out.zip"), &first);
        // Three question files and the manifest are the least the package form can hold here, one
        // document the least of the other form. This also catches an unreadable zip, whose empty
        // list would equal another empty one.
        ASSERT_GE(held.size(), manifest ? 4 : 1);
        // None held; a bound that the package passes early, so that some of it is held and the rest written.
        for (const qint64 bound : {qint64(0), first}) {
            SCOPED_TRACE(bound);
            ASSERT_TRUE(Export(qs, tsHTML, manifest, true, bound).Ok);
            EXPECT_EQ(ZipContents(fDir.filePath("out.zip")), held);
        }
    }
}

// Covers two failures: an export of no questions over an existing file, and one into a folder that
// does not exist. The old file is read at the end, after both attempts, and has to hold its old
// bytes.
TEST_P(QTIPackage, AFailedZipLeavesTheOldFileAndNothingBeside)
{
    const QString target = fDir.filePath("out.zip");
    ASSERT_TRUE(testsupport::WriteFileBytes(target, "old"));
    std::vector<std::unique_ptr<TQuestion>> none;
    EXPECT_FALSE(Export(none, tsRTF).Ok);
    TQTIExportOptions o;
    o.ZipFileName = fDir.filePath("missing/out.zip");
    auto q = MakeQuestion(qsSingleCA, 5);
    TQTIPackageWriter writer(o);
    writer.CategoryPath = [](const QString &, int) { return QString(); };
    writer.VCardOf = [](const QString &) { return QStringList(); };
    const TQTIExportResult r = writer.SaveToXML({{q.get(), "MY_BANK"}});
    EXPECT_FALSE(r.Ok);
    EXPECT_FALSE(r.Error.isEmpty());
    EXPECT_EQ(testsupport::ReadFileBytes(target), QByteArray("old"));
}

// The packages are written by hand, and each has to end in a message, with no imported question
// and no file outside the temporary folder. The return value of the import is left unchecked; the
// lists of errors and numbers decide.
TEST_P(QTIPackage, HostilePackagesAreRefusedWithAMessage)
{
    // The item is well-formed and has its choice, so that a refusal comes from what is done to it
    // or put beside it: the entry name, the cut, the entity or the big neighbour.
    const QByteArray item = "<questestinterop><item ident=\"x\" title=\"t\"><presentation><material><mattext>Q"
                            "</mattext></material><response_lid ident=\"1\" rcardinality=\"Single\"><render_choice>"
                            "<response_label ident=\"A\"><material><mattext>a</mattext></material></response_label>"
                            "</render_choice></response_lid></presentation></item></questestinterop>";
    struct Case {
        const char *Name;
        QList<QPair<QString, QByteArray>> Entries;
        const char *Why = "";
    };
    const QByteArray entity = "<?xml version=\"1.0\"?><!DOCTYPE questestinterop [<!ENTITY x SYSTEM "
                              "\"file:///etc/passwd\">]><questestinterop><item><presentation><material><mattext>&x;"
                              "</mattext></material></presentation></item></questestinterop>";
    // The cut at 80 bytes falls just after the Q, inside the closing tag of the text. Where the Q
    // is replaced by an entity reference the declaration would take effect: were it followed, the
    // question text would read EXPANDED. Three megabytes of zeros shrink to a few kilobytes, which
    // no real picture does.
    const QList<Case> cases = {
        {"dot-dot entry", {{"../evil.xml", item}}, "lies outside the package"},
        {"absolute entry", {{"/tmp/evil-qti.xml", item}}, "lies outside the package"},
        {"external entity", {{"a.xml", entity}}},
        {"truncated file", {{"a.xml", item.left(80)}}},
        {"entity expansion",
         {{"a.xml", "<!DOCTYPE questestinterop [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;&a;&a;&a;\">]>"
                    "<questestinterop>&b;</questestinterop>"}}},
        {"zip bomb", {{"a.xml", item}, {"big.png", QByteArray(3 * 1024 * 1024, '\0')}}, "packed far tighter"},
        // Entities the old text search missed: a "]" in a comment or a quoted value before the declaration.
        {"entity behind a comment",
         {{"a.xml",
           "<!DOCTYPE questestinterop [<!-- ] --><!ENTITY x \"EXPANDED\">]>" + QByteArray(item).replace("Q<", "&x;<")}},
         "declares a document type"},
        {"entity behind a quoted bracket",
         {{"a.xml", "<!DOCTYPE questestinterop [<!ATTLIST item title CDATA \"]\"><!ENTITY x \"EXPANDED\">]>" +
                        QByteArray(item).replace("Q<", "&x;<")}},
         "declares a document type"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Name);
        const QString zip = fDir.filePath("bad.zip");
        // The cases share one file name; WriteZip empties an existing archive before it writes.
        WriteZip(zip, c.Entries);
        TQTIImporter importer = Importer();
        importer.ImportQTI(zip);
        EXPECT_FALSE(importer.Errors().isEmpty());
        EXPECT_TRUE(importer.Errors().join('\n').contains(c.Why)) << importer.Errors().join('\n').toStdString();
        EXPECT_TRUE(importer.Imported().isEmpty());
        // These are the places where the two entries with outside names would have landed: beside
        // the temporary folder and in /tmp.
        EXPECT_FALSE(QFile::exists(QDir(fDir.path()).filePath("../evil.xml")));
        EXPECT_FALSE(QFile::exists("/tmp/evil-qti.xml"));
    }
    // Counted once after all cases, so a question stored by one of them shows here even if the
    // importer did not list it.
    EXPECT_EQ(CountRows(Db(), "SELECT COUNT(*) FROM [dbo].[qn] WHERE [bank] = 'MY_BANK'"), 0);
}

TEST_P(QTIPackage, ABombOfManySmallEntriesIsRefused)
{
    const QByteArray item = "<questestinterop><item ident=\"x\" title=\"t\"><presentation><material><mattext>Q"
                            "</mattext></material><response_lid ident=\"1\" rcardinality=\"Single\"><render_choice>"
                            "<response_label ident=\"A\"><material><mattext>a</mattext></material></response_label>"
                            "</render_choice></response_lid></presentation></item></questestinterop>";
    // 200 entries of a megabyte each, under 200 KB in all: no entry alone looks like a bomb.
    const QString zip = fDir.filePath("bomb.zip");
    // Unpacked, the entries make 200 MB. The limit therefore has to hold for the sum of the
    // entries and not just for one at a time, and the good item beside them must not come in
    // either.
    ASSERT_TRUE(testsupport::WriteZipBomb(zip, {{"a.xml", item}}, 200, 1024 * 1024));
    TQTIImporter importer = Importer();
    importer.ImportQTI(zip);
    const QString errors = importer.Errors().join('\n');
    EXPECT_TRUE(errors.contains(zip)) << errors.toStdString();
    EXPECT_TRUE(errors.contains("packed far tighter than any real package")) << errors.toStdString();
    EXPECT_TRUE(importer.Imported().isEmpty());
}

// Reads a file in the manner of another system: a single item with HTML in a CDATA section, a
// picture beside it on disk and a score for each choice. The key is the choice with the best
// score, a2 with 2, which becomes answer 2 counted from 1.
TEST_P(QTIPackage, AnotherSystemsFileWithHtmlAndAPictureImports)
{
    QImage picture(3, 3, QImage::Format_RGB32);
    picture.fill(Qt::blue);
    ASSERT_TRUE(picture.save(fDir.filePath("pic.png")));
    // UTF-16 without a byte-order mark, no metadata, HTML texts, scores 2, 0 and -1.
    const QString xml = QStringLiteral(
        "<?xml version=\"1.0\" encoding=\"UTF-16\"?>"
        "<!DOCTYPE questestinterop SYSTEM \"ims_qtiasiv1p2.dtd\">"
        "<questestinterop><item ident=\"foreign-1\" title=\"Heart\"><presentation><material>"
        "<mattext texttype=\"text/html\"><![CDATA[<p>Which <b>chamber</b> &amp; why&#233;?</p><img "
        "src=\"pic.png\"/>]]></mattext></material>"
        "<response_lid ident=\"R\" rcardinality=\"Single\"><render_choice>"
        "<response_label ident=\"a1\"><material><mattext>Left</mattext></material></response_label>"
        "<response_label ident=\"a2\"><material><mattext>Right</mattext></material></response_label>"
        "<response_label ident=\"a3\"><material><mattext>Both</mattext></material></response_label>"
        "</render_choice></response_lid></presentation><resprocessing><outcomes><decvar defaultval=\"0\"/></outcomes>"
        "<respcondition><conditionvar><varequal respident=\"R\">a1</varequal></conditionvar><setvar>0</setvar>"
        "</respcondition><respcondition><conditionvar><varequal respident=\"R\">a2</varequal></conditionvar>"
        "<setvar>2</setvar></respcondition><respcondition><conditionvar><varequal respident=\"R\">a3</varequal>"
        "</conditionvar><setvar>-1</setvar></respcondition></resprocessing></item></questestinterop>");
    QByteArray bytes;
    // Writes the low byte of each unit first. With no mark in front, the importer has to find the
    // byte order from the bytes themselves.
    for (QChar c : xml) {
        bytes.append(char(c.unicode() & 0xFF));
        bytes.append(char(c.unicode() >> 8));
    }
    ASSERT_TRUE(testsupport::WriteFileBytes(fDir.filePath("foreign.xml"), bytes));
    TQTIImporter importer = Importer();
    ASSERT_TRUE(importer.ImportQTI(fDir.filePath("foreign.xml")));
    // Our wrong choices share one score: the two penalties cannot both be kept, which is said.
    EXPECT_EQ(importer.Errors(), QStringList{"Question Heart: every other choice now scores -1 (a1 scored 0)."})
        << importer.Errors().join('\n').toStdString();
    ASSERT_EQ(importer.Imported().size(), 1);
    auto back = LoadQuestion("MY_BANK", importer.Imported().first());
    ASSERT_EQ(back->Style(), qsSingleCA);
    auto *sca = dynamic_cast<TSCAQuestion *>(back->Text(0));
    ASSERT_NE(sca, nullptr);
    EXPECT_EQ(sca->Answer(), 2);
    EXPECT_EQ(sca->Correct(), 2.0f);
    EXPECT_EQ(sca->Incorrect(), -1.0f);
    EXPECT_EQ(back->Title(), "Heart");
    // The first 20 characters end just after the accented letter, so the question mark and the
    // picture's place stay out of the comparison. The ampersand and that letter came as entities
    // inside a CDATA section, where XML leaves them alone; they are resolved only when the text is
    // read as HTML.
    EXPECT_EQ(PlainText(sca->Text()).trimmed().left(20), QString::fromUtf8("Which chamber & why\u00e9"))
        << PlainText(sca->Text()).toStdString();
    EXPECT_TRUE(sca->Text().contains("\\pict")) << "the picture is in the text";
    EXPECT_TRUE(sca->Text().contains("\\b")) << "bold came through the stylesheet";
    EXPECT_EQ(int(sca->Items().size()), 3);
}

// QTI 1.2 items in the shapes learning platforms and the standard's own examples use, written by hand.
const char kStandardItems[] = R"(<?xml version="1.0" encoding="UTF-8"?>
<questestinterop>
  <qticomment>Exported by a learning platform</qticomment>
  <assessment ident="A1" title="Week one">
    <section ident="S1" title="Outer">
      <section ident="S2" title="Inner">
        <item ident="capital" title="Capital">
          <presentation>
            <flow>
              <flow><material><mattext>Which city is the capital?</mattext></material></flow>
              <response_lid ident="R" rcardinality="Single">
                <render_choice>
                  <flow_label>
                    <response_label ident="A"><flow_mat><material><mattext>Lyon</mattext></material></flow_mat></response_label>
                    <response_label ident="B"><flow_mat><material><mattext>Paris</mattext></material></flow_mat></response_label>
                    <response_label ident="C"><flow_mat><material><mattext>Nice</mattext></material></flow_mat></response_label>
                  </flow_label>
                </render_choice>
              </response_lid>
            </flow>
          </presentation>
          <resprocessing>
            <outcomes><decvar varname="SCORE" vartype="Integer" defaultval="0"/></outcomes>
            <respcondition><conditionvar><varequal respident="R">B</varequal></conditionvar>
              <setvar action="Set">2</setvar><displayfeedback linkrefid="right"/></respcondition>
            <respcondition><conditionvar><varequal respident="R">A</varequal></conditionvar>
              <setvar action="Subtract">1</setvar></respcondition>
            <respcondition><conditionvar><varequal respident="R">C</varequal></conditionvar>
              <setvar action="Subtract">1</setvar></respcondition>
          </resprocessing>
          <itemfeedback ident="right"><flow_mat><material><mattext>Yes, Paris.</mattext></material></flow_mat></itemfeedback>
        </item>
      </section>
      <item ident="organs" title="Organs">
        <presentation>
          <material><mattext>Which are organs?</mattext></material>
          <response_lid ident="R" rcardinality="Multiple">
            <render_choice>
              <response_label ident="A"><material><mattext>Heart</mattext></material></response_label>
              <response_label ident="B"><material><mattext>Pebble</mattext></material></response_label>
              <response_label ident="C"><material><mattext>Liver</mattext></material></response_label>
              <response_label ident="D"><material><mattext>Spoon</mattext></material></response_label>
            </render_choice>
          </response_lid>
        </presentation>
        <resprocessing>
          <outcomes><decvar defaultval="0"/></outcomes>
          <respcondition><conditionvar><and><varequal respident="R">A</varequal><not><varequal respident="R">B</varequal></not>
            <varequal respident="R">C</varequal><not><varequal respident="R">D</varequal></not></and></conditionvar>
            <setvar action="Set">5</setvar></respcondition>
        </resprocessing>
      </item>
    </section>
  </assessment>
  <item ident="sky" title="Sky">
    <presentation><material><mattext>The sky is blue.</mattext></material>
      <response_lid ident="TF" rcardinality="Single"><render_choice>
        <response_label ident="T"><material><mattext>True</mattext></material></response_label>
        <response_label ident="F"><material><mattext>False</mattext></material></response_label>
      </render_choice></response_lid></presentation>
    <resprocessing><outcomes><decvar/></outcomes>
      <respcondition><conditionvar><varequal respident="TF">T</varequal></conditionvar><setvar>1</setvar></respcondition>
    </resprocessing>
  </item>
  <item ident="picture" title="Picture">
    <presentation><material><matimage imagtype="image/png" uri="pic.png"/><mattext>What colour is this?</mattext></material>
      <response_lid ident="R" rcardinality="Single"><render_choice>
        <response_label ident="r"><material><mattext>Red</mattext></material></response_label>
        <response_label ident="b"><material><mattext>Blue</mattext></material></response_label>
        <response_label ident="s"><material><mataudio audiotype="audio/wav" uri="blue.wav"/></material></response_label>
      </render_choice></response_lid></presentation>
    <resprocessing><outcomes><decvar/></outcomes>
      <respcondition><conditionvar><varequal respident="R">b</varequal></conditionvar><setvar>1</setvar></respcondition>
    </resprocessing>
  </item>
  <item ident="typed" title="Typed"><presentation><material><mattext>Name it</mattext></material>
    <response_str ident="S"><render_fib/></response_str></presentation></item>
  <item ident="untitled-7"/>
  <item ident="ranged" title="Ranged"><presentation><material><mattext>How many?</mattext></material>
    <response_lid ident="R"><render_choice><response_label ident="A"><material><mattext>1</mattext></material>
    </response_label></render_choice></response_lid></presentation>
    <resprocessing><respcondition><conditionvar><vargte respident="R">2</vargte></conditionvar><setvar>1</setvar>
    </respcondition></resprocessing></item>
  <objectbank ident="bank">
    <item ident="banked" title="Banked"><presentation><material><mattext>From the bank</mattext></material>
      <response_lid ident="R"><render_choice>
        <response_label ident="A"><material><mattext>One</mattext></material></response_label>
        <response_label ident="B"><material><mattext>Two</mattext></material></response_label>
      </render_choice></response_lid></presentation>
      <resprocessing><respcondition><conditionvar><varequal respident="R">A</varequal></conditionvar>
      <setvar action="Add">1</setvar></respcondition></resprocessing></item>
  </objectbank>
  <unknownthing/>
</questestinterop>
)";

// Imports the same items as a lone document, from a zip without a manifest and from a content
// package, and expects the same five questions and six messages from all three. The picture lies
// beside the item file each time, so its reference has to be followed from the folder of that file
// and not from the root of the zip.
TEST_P(QTIPackage, StandardItemsImportWholeFromEveryShapeOfFileAndPackage)
{
    QImage picture(4, 4, QImage::Format_RGB32);
    picture.fill(Qt::blue);
    QByteArray png;
    {
        // The inner block closes the buffer before png is used, so the bytes are complete and
        // nothing writes to them any more.
        QBuffer buffer(&png);
        buffer.open(QIODevice::WriteOnly);
        ASSERT_TRUE(picture.save(&buffer, "PNG"));
    }
    const QByteArray items(kStandardItems);
    const QByteArray manifest = R"(<?xml version="1.0" encoding="UTF-8"?>
<manifest identifier="M1" xmlns="http://www.imsglobal.org/xsd/imscp_v1p1"><organizations/><resources>
  <resource identifier="R1" type="imsqti_xmlv1p2" href="tests/week1.xml"><file href="tests/week1.xml"/>
  <file href="tests/pic.png"/></resource></resources></manifest>)";
    struct Shape {
        const char *Name;
        QString File;
    };
    ASSERT_TRUE(testsupport::WriteFileBytes(fDir.filePath("week1.xml"), items));
    ASSERT_TRUE(testsupport::WriteFileBytes(fDir.filePath("pic.png"), png));
    WriteZip(fDir.filePath("flat.zip"), {{"quiz/week1.xml", items}, {"quiz/pic.png", png}});
    WriteZip(fDir.filePath("package.zip"),
             {{"imsmanifest.xml", manifest}, {"tests/week1.xml", items}, {"tests/pic.png", png}});
    const Shape shapes[] = {{"one document", fDir.filePath("week1.xml")},
                            {"zip without a manifest", fDir.filePath("flat.zip")},
                            {"content package without sub-manifests", fDir.filePath("package.zip")}};
    for (const Shape &shape : shapes) {
        SCOPED_TRACE(shape.Name);
        TQTIImporter importer = Importer();
        EXPECT_TRUE(importer.ImportQTI(shape.File));
        const QString errors = importer.Errors().join('\n');
        // Of the eight items in the text, capital, organs, sky, picture and banked come in, in the
        // order of the file. The typed answer, the empty item and the one tested by a range are
        // refused and named in the errors.
        ASSERT_EQ(importer.Imported().size(), 5) << errors.toStdString();
        auto question = [&](int k) { return LoadQuestion("MY_BANK", importer.Imported().value(k)); };

        auto capital = question(0);
        ASSERT_EQ(capital->Style(), qsSingleCA) << "items below nested sections are read";
        auto *sca = dynamic_cast<TSCAQuestion *>(capital->Text(0));
        EXPECT_EQ(PlainText(sca->Text()).trimmed(), "Which city is the capital?") << "text in a nested flow";
        ASSERT_EQ(sca->Items().size(), 3u) << "three choices in one flow_label";
        EXPECT_EQ(PlainText(sca->GetItem(2)->Text()).trimmed(), "Nice") << "choice text in flow_mat";
        EXPECT_EQ(sca->Answer(), 2) << "a Subtract is no plus: Paris stays the key";
        // The start is 0, B sets 2, and A and C each subtract 1, which gives 2 for the right
        // choice and -1 for a wrong one.
        EXPECT_EQ(sca->Correct(), 2.0f);
        EXPECT_EQ(sca->Incorrect(), -1.0f);
        // The condition that tests for B shows this feedback, so it belongs to the second choice,
        // which is item 1.
        EXPECT_EQ(PlainText(sca->GetItem(1)->Feedback()).trimmed(), "Yes, Paris.") << "feedback in flow_mat";

        auto organs = question(1);
        ASSERT_EQ(organs->Style(), qsMultipleTF);
        auto *mtf = dynamic_cast<TMTFQuestion *>(organs->Text(0));
        ASSERT_EQ(mtf->Items().size(), 4u);
        // The one condition wants A and C ticked and B and D not, so the statements with an even
        // index are true.
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(mtf->MTFItem(i)->Answer(), i % 2 == 0 ? 1 : 0) << "statement " << i;
        // The single score of 5 is split over four statements, 1.25 each, and four right ones make
        // 5 again. An answer with only some of them right now earns a part, which the file did not
        // give; hence the message.
        EXPECT_FLOAT_EQ(mtf->GetMaxScore(), 5.0f) << "the all-or-nothing maximum is kept";
        EXPECT_TRUE(errors.contains("Question Organs: its score of 5 for all statements right is shared out as 1.25"))
            << errors.toStdString();

        auto sky = question(2);
        // Two choices worded True and False make this a single true/false question and not a
        // choice of two.
        ASSERT_EQ(sky->Style(), qsSingleTF);
        EXPECT_EQ(dynamic_cast<TSTFQuestion *>(sky->Text(0))->Answer(), 1);

        auto coloured = question(3);
        ASSERT_EQ(coloured->Style(), qsSingleCA);
        auto *pic = dynamic_cast<TSCAQuestion *>(coloured->Text(0));
        EXPECT_TRUE(pic->Text().contains("\\pict")) << "the picture is in the text";
        ASSERT_EQ(pic->Items().size(), 2u) << "the sound choice is left out";
        // Blue was second of three and stays second of two, as the sound choice that was dropped
        // stood after it.
        EXPECT_EQ(pic->Answer(), 2);
        EXPECT_TRUE(errors.contains("Question Picture: choice \"s\" is a mataudio and was left out."))
            << errors.toStdString();

        EXPECT_EQ(PlainText(question(4)->Text(0)->Text()).trimmed(), "From the bank") << "an object bank is read";

        EXPECT_TRUE(errors.contains("Question not supported: Typed (<response_str>)")) << errors.toStdString();
        EXPECT_TRUE(errors.contains("Question not supported: untitled-7")) << errors.toStdString();
        EXPECT_TRUE(errors.contains("Question not supported: Ranged (its answers are tested with <vargte>)"))
            << errors.toStdString();
        EXPECT_TRUE(errors.contains("<unknownthing> is not read")) << errors.toStdString();
        // These are the shared score of Organs, the sound choice of Picture, the three refused
        // items and the unknown element.
        EXPECT_EQ(importer.Errors().size(), 6) << errors.toStdString();
        // Empties the bank again, so that the next shape starts from the same state. The style is
        // read from the stored question, as only the number is at hand.
        for (int number : importer.Imported()) {
            TQuestion gone;
            auto table = QuestionTable("MY_BANK", number);
            gone.Delete(table.get(), "MY_BANK", LoadQuestion("MY_BANK", number)->Style(), number);
        }
    }

    // A file that holds no question of ours is no success.
    ASSERT_TRUE(testsupport::WriteFileBytes(fDir.filePath("empty.xml"),
                                            "<questestinterop><qticomment>none</qticomment></questestinterop>"));
    TQTIImporter importer = Importer();
    EXPECT_FALSE(importer.ImportQTI(fDir.filePath("empty.xml")));
    EXPECT_TRUE(importer.Errors().join('\n').contains("empty.xml: no Question could be read from it."))
        << importer.Errors().join('\n').toStdString();
}

// Question 41 stays in the bank, so both runs find its number taken. Each is answered with no to
// all and puts its copy at the end: the first run gives 42, the second 43.
TEST_P(QTIPackage, ExistingNumberIsAskedAndNoToAllTakesNewNumbers)
{
    std::vector<std::unique_ptr<TQuestion>> qs;
    qs.push_back(MakeQuestion(qsSingleCA, 41));
    ASSERT_TRUE(Export(qs, tsRTF).Ok);
    for (int run = 0; run < 2; ++run) {
        TQTIImporter importer = Importer();
        TScriptedPrompts prompts;
        prompts.Answer(TPromptAnswer::NoToAll);
        importer.Prompts = &prompts;
        ASSERT_TRUE(importer.ImportQTI(fDir.filePath("out.zip")));
        const QStringList asked = prompts.Texts(TScriptedPrompts::TKind::Question);
        ASSERT_EQ(asked.size(), 1);
        EXPECT_TRUE(asked[0].contains("Question number 41 already exists in this ")) << asked[0].toStdString();
        EXPECT_TRUE(prompts.Problems().isEmpty()) << prompts.Problems().join(QLatin1Char('|')).toStdString();
        ASSERT_EQ(importer.Imported().size(), 1);
        EXPECT_EQ(importer.Imported().first(), 42 + run) << "a new number at the end of the bank";
    }
}

// Five items in one document: two that can be read, one that declares a label ident twice, one of
// a type that is not read and one that is empty. A bad one costs a message and does not stop those
// after it.
TEST_P(QTIPackage, BadItemsAreListedAndTheOthersGoOn)
{
    auto item = [](const QString &ident, const QString &labels, const QString &meta = QString(),
                   const QString &stem = QStringLiteral("<mattext>Q</mattext>")) {
        // One call of arg fills all four places at once, so a percent sign in an inserted text is
        // not taken for another place. The title is the ident with a T in front, which shows in a
        // message which of the two was used.
        return QStringLiteral(
                   "<item ident=\"%1\" title=\"T%1\"><itemmetadata><qtimetadata>%3</qtimetadata></itemmetadata>"
                   "<presentation><material>%4</material><response_lid ident=\"1\" rcardinality=\"Single\">"
                   "<render_choice>%2</render_choice></response_lid></presentation></item>")
            .arg(ident, labels, meta, stem);
    };
    const QString ab = "<response_label ident=\"A\"><material><mattext>a</mattext></material></response_label>"
                       "<response_label ident=\"B\"><material><mattext>b</mattext></material></response_label>";
    const QString twice = "<response_label ident=\"A\"><material><mattext>a</mattext></material></response_label>"
                          "<response_label ident=\"A\"><material><mattext>b</mattext></material></response_label>";
    const QString xy = "<qtimetadatafield><fieldlabel>qmd_itemtype</fieldlabel><fieldentry>XY-coordinate</fieldentry>"
                       "</qtimetadatafield>";
    const QString doc = "<questestinterop>" + item("good", ab) + item("twice", twice) + item("xy", ab, xy) +
                        "<item ident=\"empty\" title=\"Tempty\"/>" +
                        item("nopic", ab, QString(),
                             "<matimage uri=\"missing.png\"/><matimage uri=\"../../etc/x.png\"/><mattext>P</mattext>") +
                        "</questestinterop>";
    TQTIImporter importer = Importer();
    // The bytes are passed straight in, with the temporary folder as the place to look for
    // pictures. One picture is not there, and the path of the other leads out of the folder; both
    // count as not found.
    importer.ImportDocument(doc.toUtf8(), "doc.xml", fDir.path());
    EXPECT_EQ(importer.Imported().size(), 2) << "the good item and the one whose pictures are missing";
    const QString errors = importer.Errors().join('\n');
    EXPECT_TRUE(errors.contains("declares the ident \"A\" twice")) << errors.toStdString();
    EXPECT_TRUE(errors.contains("At present, only Logical Identifier Questions may be imported."))
        << errors.toStdString();
    EXPECT_TRUE(errors.contains("Question not supported: Tempty")) << errors.toStdString();
    // The pictures that could not be had are named; and the two that came in have no scoring, which is said of
    // each.
    EXPECT_TRUE(errors.contains("Question Tnopic: the picture \"missing.png\", \"../../etc/x.png\" was not found in "
                                "the file or its package and was left out."))
        << errors.toStdString();
    // One message each for twice, xy and empty, one for the two pictures of nopic, and one each
    // for good and nopic, which have no scoring.
    EXPECT_EQ(importer.Errors().size(), 6) << errors.toStdString();
    EXPECT_EQ(CountRows(Db(), "SELECT COUNT(*) FROM [dbo].[qn] WHERE [bank] = 'MY_BANK'"), 2);
}

// Items as people indent them by hand and as other tools type them: the metadata's words stand on lines of their
// own, an item type is one we do not read, the choices are to be put in order, nothing scores the answers.
TEST_P(QTIPackage, HandWrittenItemsAreReadByTheirMeaningAndWhatIsLeftOutIsSaid)
{
    // A null itemType leaves the metadata out, and scored false leaves out the response
    // processing. The blanks and line breaks around the label and the entry are deliberate: unless
    // they are taken off, neither would equal the word it stands for.
    const auto item = [](const char *ident, const char *itemType, const char *cardinality, bool scored) {
        const QString meta =
            itemType
                ? QStringLiteral("<itemmetadata><qtimetadata><qtimetadatafield>\n  <fieldlabel>\n    qmd_itemtype\n"
                                 "  </fieldlabel>\n  <fieldentry>\n    %1\n  </fieldentry>\n"
                                 "</qtimetadatafield></qtimetadata></itemmetadata>")
                      .arg(QLatin1String(itemType))
                : QString();
        const QString scoring = scored ? QStringLiteral("<resprocessing><respcondition><conditionvar><varequal "
                                                        "respident=\"R\">B</varequal></conditionvar><setvar>1</setvar>"
                                                        "</respcondition></resprocessing>")
                                       : QString();
        // Text and choices are the same in all four items, so only the metadata, the cardinality
        // and the scoring decide what happens to them. Where there is a scoring, B is the key.
        return QStringLiteral("<item ident=\"%1\" title=\"%1\">%2<presentation><material><mattext>Pick one"
                              "</mattext></material><response_lid ident=\"R\" rcardinality=\"%3\"><render_choice>"
                              "<response_label ident=\"A\"><material><mattext>a</mattext></material></response_label>"
                              "<response_label ident=\"B\"><material><mattext>b</mattext></material></response_label>"
                              "<response_label ident=\"C\"><material><mattext>c</mattext></material></response_label>"
                              "</render_choice></response_lid></presentation>%4</item>")
            .arg(QLatin1String(ident), meta, QLatin1String(cardinality), scoring);
    };
    const QString doc = "<questestinterop>" + item("indented", "Logical Identifier", "Single", true) +
                        item("typed", "Multiple Choice", "Single", true) + item("ordered", nullptr, "Ordered", true) +
                        item("survey", nullptr, "Single", false) + "</questestinterop>";
    TQTIImporter importer = Importer();
    importer.ImportDocument(doc.toUtf8(), "doc.xml", fDir.path());
    // The list is complete and in the order of the file. The first item adds nothing to it, and
    // the last is imported in spite of its message, so three messages go with two imported
    // questions.
    EXPECT_EQ(importer.Errors(),
              (QStringList{"At present, only Logical Identifier Questions may be imported. (typed: Multiple Choice)",
                           "Question not supported: ordered (its choices are put in order)",
                           "Question survey has no <resprocessing> that scores an answer: it was imported without an "
                           "answer key."}))
        << importer.Errors().join('\n').toStdString();
    ASSERT_EQ(importer.Imported().size(), 2);
    auto indented = LoadQuestion("MY_BANK", importer.Imported()[0]);
    EXPECT_EQ(indented->Title(), "indented");
    ASSERT_NE(dynamic_cast<TSCAQuestion *>(indented->Text(0)), nullptr);
    EXPECT_EQ(dynamic_cast<TSCAQuestion *>(indented->Text(0))->Answer(), 2);
    // The item type is kept in the history of the question, without the line breaks it had in the
    // file.
    EXPECT_TRUE(indented->GetChanges().Text().contains("qmd_itemtype = Logical Identifier"))
        << indented->GetChanges().Text().toStdString();
    EXPECT_EQ(LoadQuestion("MY_BANK", importer.Imported()[1])->Title(), "survey");
}

// A question is marked only once the zip stands and its lock can be had. Question 51 is free and
// 52 is held by another user. The first export fails at a missing folder and must leave no mark;
// the second writes both questions and marks 51 alone.
TEST_P(QTIPackage, LockForExportMarksOnlyAfterTheZipAndSkipsAHeldQuestion)
{
    std::vector<std::unique_ptr<TQuestion>> qs;
    qs.push_back(MakeQuestion(qsSingleCA, 51));
    qs.push_back(MakeQuestion(qsSingleCA, 52));
    // Taken on the question's own lock object, the one the export has to obtain, so the export
    // finds 52 in other hands. The variable stays in scope to the end of the test, through both
    // exports.
    TLock held(Db(), QString(), 0, "someone", qs[1]->LockObject(), "qn");
    ASSERT_TRUE(held.Obtain());
    TQTIExportOptions o;
    o.ZipFileName = fDir.filePath("missing/out.zip");
    o.LockForExport = true;
    {
        TQTIPackageWriter failing(o);
        failing.CategoryPath = [](const QString &, int) { return QString(); };
        failing.VCardOf = [](const QString &) { return QStringList(); };
        EXPECT_FALSE(failing.SaveToXML({{qs[0].get(), "MY_BANK"}}).Ok);
    }
    // Loaded again, because the object in qs was read before the export and does not show what the
    // bank holds now.
    EXPECT_EQ(LoadQuestion("MY_BANK", 51)->ExportStatus(), xstNone) << "a failed export marks nothing";
    o.ZipFileName = fDir.filePath("out.zip");
    TQTIPackageWriter writer(o);
    writer.CategoryPath = [](const QString &, int) { return QString(); };
    writer.VCardOf = [](const QString &) { return QStringList(); };
    const TQTIExportResult r = writer.SaveToXML({{qs[0].get(), "MY_BANK"}, {qs[1].get(), "MY_BANK"}});
    ASSERT_TRUE(r.Ok) << r.Error.toStdString();
    // Question 52 does not make the export fail; the one message says that it was not locked.
    EXPECT_EQ(r.Messages.size(), 1);
    EXPECT_TRUE(r.Messages.value(0).contains("Question 52 was not locked for export"))
        << r.Messages.join('\n').toStdString();
    auto first = LoadQuestion("MY_BANK", 51);
    EXPECT_EQ(first->ExportStatus(), xstExported);
    EXPECT_TRUE(first->GetChanges().Strings(0).contains("Question locked for export."));
    EXPECT_EQ(LoadQuestion("MY_BANK", 52)->ExportStatus(), xstNone);
    EXPECT_FALSE(TLock::IsLocked(Db(), "qn", qs[0]->LockObject())) << "the export's own lock is given back";
}

TEST_P(QTIPackage, UsersComeFromVCardsOnlyForAnAdministrator)
{
    auto q = MakeQuestion(qsSingleCA, 61);
    q->SetCreator("Anna Smith");
    TQTIExportOptions o;
    o.ZipFileName = fDir.filePath("out.zip");
    TQTIPackageWriter writer(o);
    writer.CategoryPath = [](const QString &, int) { return QString(); };
    // Only the creator's name has a card. Its UID and not the full name serves as the user name on
    // import: asmith is what the test looks for among the users and as the changer of the
    // question.
    writer.VCardOf = [](const QString &name) {
        return name == "Anna Smith" ? QStringList{"BEGIN:vcard", "FN:Anna Smith", "UID:asmith", "END:vcard"}
                                    : QStringList();
    };
    ASSERT_TRUE(writer.SaveToXML({{q.get(), "MY_BANK"}}).Ok);
    const QString count = "SELECT COUNT(*) FROM [dbo].[admin] WHERE [username] = 'asmith'";
    // The order counts. That an import without the right to administer users adds none can be seen
    // only while the user is still missing, so that pass comes first; the second adds the user and
    // the count becomes 1.
    for (bool admin : {false, true}) {
        SCOPED_TRACE(admin);
        TQTIImportOptions io;
        io.Bank = "MY_BANK";
        io.Flags = kQTIImportUsers;
        io.MayAdministerUsers = admin;
        TQTIImporter importer(io);
        ASSERT_TRUE(importer.ImportQTI(fDir.filePath("out.zip")));
        EXPECT_EQ(CountRows(Db(), count), admin ? 1 : 0);
        ASSERT_EQ(importer.Imported().size(), 1);
        // Expected in both passes: the question takes over the user name even where the user may
        // not be created.
        EXPECT_EQ(LoadQuestion("MY_BANK", importer.Imported().first())->Changer(), "asmith");
    }
    TUser made;
    ASSERT_TRUE(made.LoadFromDatabase(Db(), "asmith"));
    EXPECT_EQ(made.Description(), "Anna Smith");
    EXPECT_FALSE(made.HasPassword());
    EXPECT_FALSE(made.CheckPassword("")) << "a user made from a file cannot log on";
}

// The manifests' authors and editors are looked up together before the walk, and each is written with the card it
// gets looked up on its own: a user's card where the full name is a user's, none where it is nobody's.
TEST_P(QTIPackage, AuthorsAndEditorsLookedUpTogetherCarryTheirOwnCards)
{
    // The author of the first question is a user, the author of the second is not, and the second
    // also has two edits, one of them under a lower-case spelling. The lookup thus meets a
    // repeated name, an unknown one and one that differs in case.
    auto first = MakeQuestion(qsSingleCA, 71);
    first->SetCreator("Administrator");
    auto second = MakeQuestion(qsSingleCA, 72);
    second->SetCreator("Nobody Here");
    second->AddChange("Administrator", "checked");
    second->AddChange("administrator", "checked again");
    const auto manifestOf = [&](bool together) {
        TQTIExportOptions o;
        o.ZipFileName = fDir.filePath(together ? "together.zip" : "each.zip");
        TQTIPackageWriter writer(o);
        writer.CategoryPath = [](const QString &, int) { return QString(); };
        // With VCardOf unset the writer looks the names up itself, all together; with it set, the
        // writer gets its cards one name at a time. The two manifests then show whether the
        // shorter way gives the same cards.
        if (!together)
            writer.VCardOf = [](const QString &name) { return UserVCardFromFullName(MainConnection(), name); };
        EXPECT_TRUE(writer.SaveToXML({{first.get(), "MY_BANK"}, {second.get(), "MY_BANK"}}).Ok);
        QTemporaryDir out;
        EXPECT_EQ(QProcess::execute("unzip", {"-q", "-o", o.ZipFileName, "-d", out.path()}), 0);
        return QString::fromUtf8(testsupport::ReadFileBytes(out.filePath("imsmanifest.xml")));
    };
    const QString together = manifestOf(true), each = manifestOf(false);
    const auto cards = [](const QString &manifest) {
        QStringList found;
        // Collects the cards alone, in the order of the manifest, since other parts of the two
        // files, such as the time of writing, may differ.
        static const QRegularExpression card(QStringLiteral("<imsmd:vcard>([^<]*)</imsmd:vcard>"));
        for (auto it = card.globalMatch(manifest); it.hasNext();)
            found << it.next().captured(1);
        return found;
    };
    EXPECT_EQ(cards(together), cards(each));
    EXPECT_GE(together.count("FN:Administrator"), 2) << together.toStdString();
    EXPECT_FALSE(together.contains("FN:Nobody Here"));
    // A card must not carry the spelling that the history uses for the name.
    EXPECT_FALSE(together.contains("FN:administrator"));
}

// The response processing of an item as a player that follows the standard scores an answer: the declared
// variable starts at its default; every condition that holds applies its setvar actions in turn; the first that
// holds ends it unless it says continue="Yes"; <other/> holds when no other condition does; the score stays
// within the declared bounds. The score is the variable SCORE, or where none is declared the first numeric one a
// setvar names; a test of a response the item does not present never holds. chosen: the labels chosen; none is an
// item left unanswered.
double StandardScore(const QDomElement &item, const QStringList &chosen)
{
    const QDomElement rp = item.firstChildElement("resprocessing");
    const QString response = item.elementsByTagName("response_lid").item(0).toElement().attribute("ident");
    QDomElement decvar;
    const QDomNodeList declared = rp.firstChildElement("outcomes").elementsByTagName("decvar");
    const QDomNodeList setvars = rp.elementsByTagName("setvar");
    // The first pass looks for a variable called SCORE in any case, the second for the first
    // declared one that some setvar names. Without a hit in either, the first declaration is taken
    // below, so that its default and bounds still count. Names are compared without regard to
    // case, as our own files write Score.
    for (int pass = 0; pass < 2 && decvar.isNull(); ++pass)
        for (int i = 0; i < declared.size() && decvar.isNull(); ++i) {
            const QDomElement d = declared.item(i).toElement();
            const QString name = d.attribute("varname", "SCORE");
            bool named = false;
            for (int k = 0; k < setvars.size(); ++k)
                named =
                    named ||
                    setvars.item(k).toElement().attribute("varname", "SCORE").compare(name, Qt::CaseInsensitive) == 0;
            if (pass == 0 ? name.compare("SCORE", Qt::CaseInsensitive) == 0 : named)
                decvar = d;
        }
    if (decvar.isNull())
        decvar = declared.item(0).toElement();
    const QString variable = decvar.attribute("varname", "SCORE");
    // Tells whether a condition element holds for the chosen labels. The flag other is handed down
    // unchanged and is the answer for an other element, so the caller decides whether such a
    // branch may hold. It is a std::function because it calls itself for the tests inside and, or,
    // not and conditionvar.
    std::function<bool(const QDomElement &, bool)> holds = [&](const QDomElement &e, bool other) {
        const QString tag = e.tagName();
        if (tag == "varequal") {
            // A test that names no response is taken for this item's. One that names another
            // response fails, and inside a not it thereby makes the not hold.
            if (e.hasAttribute("respident") && e.attribute("respident") != response)
                return false;
            // Idents are compared without regard to case unless the test asks for it.
            const Qt::CaseSensitivity cs = e.attribute("case") == "Yes" ? Qt::CaseSensitive : Qt::CaseInsensitive;
            return chosen.contains(e.text().trimmed(), cs);
        }
        if (tag == "unanswered")
            return chosen.isEmpty();
        if (tag == "other")
            return other;
        // With no tests inside, all stays true and any stays false, so an empty conditionvar holds
        // and an empty or does not. Under not the tests count together: it holds as soon as one of
        // them fails.
        bool any = false, all = true;
        for (QDomElement c = e.firstChildElement(); !c.isNull(); c = c.nextSiblingElement()) {
            const bool h = holds(c, other);
            any = any || h;
            all = all && h;
        }
        return tag == "not" ? !all : tag == "or" ? any : all; // conditionvar and "and": every test holds
    };
    QList<QDomElement> conditions;
    for (QDomElement rc = rp.firstChildElement("respcondition"); !rc.isNull();
         rc = rc.nextSiblingElement("respcondition"))
        conditions << rc;
    const auto usesOther = [](const QDomElement &rc) { return !rc.elementsByTagName("other").isEmpty(); };
    // Settled before the scoring walk and over the conditions without other, because an other may
    // stand before the conditions it depends on. Asked during the walk, it would miss those still
    // to come.
    bool anyHolds = false;
    for (const QDomElement &rc : conditions)
        anyHolds = anyHolds || (!usesOther(rc) && holds(rc.firstChildElement("conditionvar"), false));
    double score = decvar.attribute("defaultval", "0").toDouble();
    for (const QDomElement &rc : conditions) {
        // For a condition without other the flag changes nothing; one that uses it can hold only
        // when none of the rest does.
        if (!holds(rc.firstChildElement("conditionvar"), !anyHolds))
            continue;
        for (QDomElement sv = rc.firstChildElement("setvar"); !sv.isNull(); sv = sv.nextSiblingElement("setvar")) {
            if (sv.attribute("varname", "SCORE").compare(variable, Qt::CaseInsensitive) != 0)
                continue;
            // A text that is no number gives 0 here, which is also how the import reads the words
            // "minus one" in the platforms fixture.
            const double v = sv.text().toDouble();
            // A setvar without an action replaces the score. For the item Capital above, an answer
            // A starts at 0 and subtracts 1, which gives -1, while B sets 2 whatever the score
            // was.
            const QString action = sv.attribute("action", "Set");
            score = action == "Add"        ? score + v
                    : action == "Subtract" ? score - v
                    : action == "Multiply" ? score * v
                    : action == "Divide"   ? score / v
                                           : v;
        }
        // Without an explicit continue, the first condition that holds keeps the later ones from
        // adding to or replacing its score, so the order of the conditions in the file matters.
        if (rc.attribute("continue", "No") != "Yes")
            break;
    }
    // The bounds are applied once, to the final score, so a sum may pass them on the way and come
    // back.
    if (decvar.hasAttribute("minvalue"))
        score = std::max(score, decvar.attribute("minvalue").toDouble());
    if (decvar.hasAttribute("maxvalue"))
        score = std::min(score, decvar.attribute("maxvalue").toDouble());
    return score;
}

// Gives the label idents in document order. Their positions serve as the item indexes of our
// question, so an answer can be a list of numbers for OurScore and be turned into idents for
// StandardScore.
QStringList LabelIdents(const QDomElement &item)
{
    QStringList idents;
    const QDomNodeList labels = item.elementsByTagName("response_label");
    for (int i = 0; i < labels.size(); ++i)
        idents << labels.item(i).toElement().attribute("ident");
    return idents;
}

// Every answer to an item by its labels' indexes: none, each label alone, and of a multiple response every set.
QList<QList<int>> EveryAnswer(const QDomElement &item)
{
    const int labels = int(LabelIdents(item).size());
    const bool multiple =
        item.elementsByTagName("response_lid").item(0).toElement().attribute("rcardinality") == "Multiple";
    // The list starts with one empty answer, which stands for the item left unanswered. A single
    // response then adds one answer per label, so three labels give four answers.
    QList<QList<int>> answers{{}};
    if (!multiple) {
        for (int i = 0; i < labels; ++i)
            answers << QList<int>{i};
        return answers;
    }
    // Each bit of the mask stands for a label. Three labels give the masks 1 to 7, and mask 5
    // ticks the first and the third. The number of answers doubles with each label, so this suits
    // only items with few of them.
    for (int mask = 1; mask < (1 << labels); ++mask) {
        QList<int> chosen;
        for (int i = 0; i < labels; ++i)
            if (mask & (1 << i))
                chosen << i;
        answers << chosen;
    }
    return answers;
}

// What a question of ours scores an answer by its stored scores (the bank's where unset): the chosen items,
// statements, options or True (0) and False (1); none chosen is no answer. stem: of an extended-matching question.
double OurScore(const TBaseQuestion &text, int stem, const QList<int> &chosen)
{
    // An unset score is NaN, which tells it from a real score of 0, and is replaced by the bank's
    // default. A text that gives no scores at all is treated as one with all three unset.
    const TQuestionBankDefaults bank;
    const TAnswerScores given = text.AnswerScores(stem).value_or(TAnswerScores{});
    const double c = std::isnan(given.Correct) ? bank.CorrectScore : given.Correct;
    const double w = std::isnan(given.Incorrect) ? bank.IncorrectScore : given.Incorrect;
    const double v = std::isnan(given.Void) ? bank.VoidScore : given.Void;
    // Stays NaN for a style that none of the visitors below takes. A comparison with NaN fails, so
    // a style left out here cannot pass unnoticed.
    double score = NAN;
    VisitSomeStyles(
        text, [&](const TSCAQuestion &sca) { score = chosen.isEmpty()                ? v
                                                     : chosen[0] + 1 == sca.Answer() ? c
                                                                                     : w; },
        [&](const TSTFQuestion &stf) {
            // Label 0 is True and a stored 1 is true, so the answer is right when both say true or
            // both say false: label 1 with a stored 0 scores c.
            score = chosen.isEmpty() ? v : (chosen[0] == 0) == (stf.Answer() == 1) ? c : w;
        },
        [&](const TEMQuestion &em) { score = chosen.isEmpty()                           ? v
                                             : chosen[0] + 1 == em.Stem(stem)->Answer() ? c
                                                                                        : w; },
        [&](const TMTFQuestion &mtf) {
            const int n = int(mtf.Items().size());
            // Nothing ticked counts as all statements left open, a void one included: six
            // statements with a void score of 0.5 give 3.
            if (chosen.isEmpty()) {
                score = n * v;
                return;
            }
            score = 0;
            // A ticked true statement and an unticked false one are both right. Void statements,
            // keyed -1, add nothing. With the key true, false, true and only the first ticked, the
            // score is c + c + w.
            for (int i = 0; i < n; ++i)
                if (const int key = mtf.MTFItem(i)->Answer(); key >= 0)
                    score += chosen.contains(i) == (key == 1) ? c : w;
        });
    return score;
}

// Ours scores every answer to the item as the standard does.
void ExpectScoredAsTheStandardDoes(const TBaseQuestion &text, int stem, const QDomElement &item)
{
    // Goes through the answers of EveryAnswer and scores each one both ways. The tolerance allows
    // for scores such as a sixth of 5, which neither a float nor the digits in a file hold
    // exactly.
    const QStringList idents = LabelIdents(item);
    for (const QList<int> &answer : EveryAnswer(item)) {
        QStringList chosen;
        for (int i : answer)
            chosen << idents[i];
        EXPECT_NEAR(OurScore(text, stem, answer), StandardScore(item, chosen), 1e-4)
            << item.attribute("title").toStdString() << " answered {" << chosen.join(',').toStdString() << "}";
    }
}

// Exports each style twice, 81 to 84 with a void score of 0 and 85 to 88 with 0.5, and scores the
// written items with StandardScore. This holds the files against the standard and not just against
// our own importer, which could share a misreading with the writer and so hide it.
TEST_P(QTIPackage, AStandardPlayerScoresEveryExportedStyleAsWeDoWithAndWithoutVoidScores)
{
    std::vector<std::unique_ptr<TQuestion>> qs;
    int number = 81;
    for (const float voidScore : {0.0f, 0.5f}) {
        for (TQuestionStyle style : {qsSingleCA, qsMultipleTF, qsSingleTF, qsExtended}) {
            auto q = BuildQuestion(style, number);
            TBaseQuestion *t = q->Text(0);
            t->SetAnswerScores(0, TAnswerScores{2.5f, -0.5f, voidScore});
            if (auto *mtf = dynamic_cast<TMTFQuestion *>(t)) {
                // Six statements sharing a total of 5: each right one is worth a sixth of it; one is void, so that
                // all right is the other five.
                TQuestionBankDefaults six;
                six.DefaultNoItems = 6;
                // Building the question anew may replace its text object, so mtf is fetched again
                // and t is not used after this. The scores set through t above are set again below
                // for the same reason.
                q->CreateQuestion(&six);
                mtf = dynamic_cast<TMTFQuestion *>(q->Text(0));
                for (int i = 0; i < 6; ++i) {
                    mtf->GetItem(i)->SetText(Rtf(QStringLiteral("Statement %1").arg(i)));
                    // The key is true, false, true, true, void, true: five statements count and
                    // one does not.
                    mtf->MTFItem(i)->SetAnswer(i == 1 ? 0 : i == 4 ? -1 : 1);
                }
                // At 5/6 each, the five statements that count give 25/6 at most, about 4.17, and
                // this is what the file has to declare as its maximum.
                mtf->SetAnswerScores(0, TAnswerScores{5.0f / 6.0f, -0.25f, voidScore});
            } else if (auto *em = dynamic_cast<TEMQuestion *>(t)) {
                // The scores set above went to stem 0 only, and with other values; here all stems
                // get the same ones.
                for (int s = 0; s < int(em->Items().size()); ++s)
                    em->SetAnswerScores(s, TAnswerScores{2.0f, -1.0f, voidScore});
            }
            InsertQuestion(*q);
            qs.push_back(LoadQuestion("MY_BANK", number++));
        }
    }
    ASSERT_TRUE(Export(qs, tsPlain).Ok);
    QTemporaryDir out;
    ASSERT_EQ(QProcess::execute("unzip", {"-q", "-o", fDir.filePath("out.zip"), "-d", out.path()}), 0);
    for (const auto &q : qs) {
        SCOPED_TRACE(q->Number());
        QDomDocument doc;
        ASSERT_TRUE(doc.setContent(DecodeXmlBytes(
            testsupport::ReadFileBytes(out.filePath(QStringLiteral("MY_BANK%1.xml").arg(q->Number()))))));
        const QDomNodeList items = doc.elementsByTagName("item");
        ASSERT_GT(items.size(), 0);
        // The position of an item in the file is the stem it belongs to. The other styles have one
        // item, for which stem 0 is passed.
        for (int s = 0; s < items.size(); ++s) {
            const QDomElement item = items.item(s).toElement();
            ExpectScoredAsTheStandardDoes(*q->Text(0), s, item);
            // All right scores the maximum the item declares.
            QString maximum;
            const QDomNodeList fields = item.elementsByTagName("qtimetadatafield");
            for (int f = 0; f < fields.size(); ++f)
                if (fields.item(f).firstChildElement("fieldlabel").text() == "qmd_absolutescore_max")
                    maximum = fields.item(f).firstChildElement("fieldentry").text();
            // Starts below any score that can occur, so the first answer replaces it. Taking the
            // best over all answers means that the declared maximum has to be both reachable and
            // not exceeded.
            double best = -1e9;
            for (const QList<int> &answer : EveryAnswer(item)) {
                QStringList chosen;
                for (int i : answer)
                    chosen << LabelIdents(item)[i];
                best = std::max(best, StandardScore(item, chosen));
            }
            EXPECT_NEAR(best, maximum.toDouble(), 1e-4) << "all right against " << maximum.toStdString();
        }
    }
    // And ours come back as they went, void scores and shares of a total too.
    Purge(qs);
    TQTIImporter importer = Importer();
    ASSERT_TRUE(importer.ImportQTI(fDir.filePath("out.zip")));
    EXPECT_TRUE(importer.Errors().isEmpty()) << importer.Errors().join('\n').toStdString();
    // (A void score of 0 is the bank's and comes back unset, so that the bank's applies.)
    for (const auto &q : qs) {
        SCOPED_TRACE(q->Number());
        if (q->Text(0)->AnswerScores(0).value_or(TAnswerScores{}).Void != 0) {
            EXPECT_TRUE(LoadQuestion("MY_BANK", q->Number())->Text(0)->Compare(q->Text(0)));
        }
    }
}

// The key a question stores: the answer's item number, True or False, the answer of every stem ("2,1"), or per
// statement T, F or V.
QString StoredKey(const TBaseQuestion &text)
{
    QString key;
    VisitSomeStyles(
        text, [&](const TSCAQuestion &sca) { key = QString::number(sca.Answer()); },
        [&](const TSTFQuestion &stf) { key = TSTFQuestion::AnswerString(stf.Answer()); },
        [&](const TEMQuestion &em) {
            QStringList stems;
            for (int s = 0; s < int(em.Items().size()); ++s)
                stems << QString::number(em.Stem(s)->Answer());
            key = stems.join(',');
        },
        [&](const TMTFQuestion &mtf) {
            for (int i = 0; i < int(mtf.Items().size()); ++i)
                key += mtf.MTFItem(i)->Answer() == 1 ? 'T' : mtf.MTFItem(i)->Answer() == 0 ? 'F' : 'V';
        });
    return key;
}

// The scores of the text (of its first stem), the bank's where it keeps none of its own.
void ExpectScores(const TBaseQuestion &text, float correct, float incorrect, float voidScore)
{
    const TAnswerScores scores = text.AnswerScores(0).value_or(TAnswerScores{});
    const TQuestionBankDefaults bank;
    EXPECT_FLOAT_EQ(std::isnan(scores.Correct) ? bank.CorrectScore : scores.Correct, correct);
    EXPECT_FLOAT_EQ(std::isnan(scores.Incorrect) ? bank.IncorrectScore : scores.Incorrect, incorrect);
    EXPECT_FLOAT_EQ(std::isnan(scores.Void) ? bank.VoidScore : scores.Void, voidScore);
}

// Items scored as learning platforms and the standard's examples score them (tests/fixtures/exchange/README):
// what each stores gives every answer the score a standard player gives it, or what changed is said.
TEST_P(QTIPackage, OtherSystemsScoresComeInAsAStandardPlayerScoresThemOrWhatChangedIsSaid)
{
    QDomDocument fixture;
    TQTIImporter importer = Importer();
    ImportFixture(importer, "scoring.xml", fixture);
    // The assertions in ImportFixture return from that function only; without this check the test
    // would go on with a document or an importer that is not filled.
    if (HasFatalFailure())
        return;
    // The whole list is compared, so a message too many fails as well as a missing one. In
    // Weighted choices, all right means A and C, 2 + 1 = 3 over three statements, 1 each; all
    // wrong means B alone, -1 over three, which is -0.333333 each.
    EXPECT_EQ(importer.Errors(),
              (QStringList{
                  "Question Either key: choices B and D all score 1, and B alone is kept as its answer; every other "
                  "choice now scores 0 (D scored 1).",
                  "Question Anything but A: choices B and C all score 1, and B alone is kept as its answer; every "
                  "other choice now scores 0 (C scored 1).",
                  "Question Mixed penalties: every other choice now scores -2 (B scored -1, D scored -0.5).",
                  "Question Weighted choices: its choices do not weigh alike (ticking A adds 2, B adds -1 and C adds "
                  "1); each statement now scores 1 right and -0.333333 wrong, which keeps its totals for all right "
                  "and all wrong but not for every other answer.",
                  "Question Too many together scores combinations of its 11 choices, too many to be read: it was not "
                  "imported."}))
        << importer.Errors().join('\n').toStdString();
    // A row stands for one imported question, in the order of the file. Kept is false for the
    // titles whose scores had to change, and the messages above name each of those.
    struct TCase {
        const char *Title;
        TQuestionStyle Style;
        const char *Key; // the answer's item number, True or False, or per statement T, F
        float Correct, Incorrect, Void;
        bool Kept; // every answer scores as the standard scores it
    };
    const TCase cases[] = {
        {"Starting score", qsSingleCA, "2", 15, 5, 10, true},
        {"Default and Add", qsSingleCA, "1", 11, 1, 1, true},
        {"Either key", qsSingleCA, "2", 1, 0, 0, false},
        {"Anything but A", qsSingleCA, "2", 1, 0, 1, false},
        {"Penalties only", qsSingleCA, "1", 0, -1, 0, true},
        {"Mixed penalties", qsSingleCA, "1", 2, -2, 0, false},
        {"Unanswered", qsSingleCA, "1", 1, -0.25f, -0.5f, true},
        {"Conditions that go on", qsSingleCA, "1", 4, 0.5f, 1, true},
        {"Per choice", qsMultipleTF, "TFTF", 0.5f, -0.5f, 0, true},
        {"Starting score of many", qsMultipleTF, "TFT", 1, 0, 0, true},
        {"Weighted choices", qsMultipleTF, "TFT", 1, -1.0f / 3, 0, false},
        {"Starting true or false", qsSingleTF, "True", 3, 0, 1, true},
        {"Matching", qsExtended, "2", 2, 1, 1, true},
        {"Texts of choices", qsMultipleTF, "TFTT", 0.75f, -0.25f, 0, true},
    };
    // Rows and questions are matched by position, so their counts have to agree first. The item
    // with 11 choices is refused and therefore has no row.
    ASSERT_EQ(importer.Imported().size(), int(std::size(cases)));
    const QDomNodeList items = fixture.elementsByTagName("item");
    for (int k = 0; k < int(std::size(cases)); ++k) {
        const TCase &c = cases[k];
        SCOPED_TRACE(c.Title);
        auto q = LoadQuestion("MY_BANK", importer.Imported()[k]);
        EXPECT_EQ(q->Title(), c.Title);
        ASSERT_EQ(q->Style(), c.Style);
        const TBaseQuestion *text = q->Text(0);
        ExpectScores(*text, c.Correct, c.Incorrect, c.Void);
        // Every stem: a section of one item has one stem, none left empty without a key.
        EXPECT_EQ(StoredKey(*text), c.Key);
        QDomElement item;
        // An item of extended matching is found by the title of the section around it, the others
        // by their own title.
        for (int i = 0; i < items.size() && item.isNull(); ++i)
            if (items.item(i).toElement().attribute("title") == c.Title ||
                items.item(i).parentNode().toElement().attribute("title") == c.Title)
                item = items.item(i).toElement();
        ASSERT_FALSE(item.isNull());
        // Where a score was changed, the two sides are bound to differ for some answer: in
        // Weighted choices, A ticked alone scores 2 by the file but 1 + 1 - 0.333333 by what we
        // store.
        if (c.Kept)
            ExpectScoredAsTheStandardDoes(*text, 0, item);
    }
    // Texts given by label, by reference, emphasised and broken, and the prompt of the response.
    auto texts = LoadQuestion("MY_BANK", importer.Imported().last());
    const TBaseQuestion *t = texts->Text(0);
    EXPECT_EQ(PlainText(t->Text()).trimmed().toStdString(),
              "Which are bones?\r\nTick every one that is.\r\nMore than one may be.");
    ASSERT_EQ(t->Items().size(), 4u);
    EXPECT_EQ(PlainText(t->GetItem(0)->Text()).trimmed(), "Femur") << "a labelled text is the label's text";
    EXPECT_EQ(PlainText(t->GetItem(1)->Text()).trimmed(), "Spoon");
    EXPECT_EQ(PlainText(t->GetItem(2)->Text()).trimmed().toStdString(), "The skull\r\nof a cat")
        << "emphasis and a line break";
    EXPECT_TRUE(t->GetItem(2)->Text().contains("\\i")) << "the emphasised word";
    EXPECT_EQ(PlainText(t->GetItem(3)->Text()).trimmed(), "Femur again") << "a reference brings its text";
}

// Shapes of other systems that an import could read wrongly without a word (tests/fixtures/exchange/README): each
// comes in as a standard player scores it, its texts and general feedback whole, or what changed is said, naming it.
TEST_P(QTIPackage, PlatformShapesComeInAsAStandardPlayerScoresThemOrWhatChangedIsSaid)
{
    QDomDocument fixture;
    TQTIImporter importer = Importer();
    ImportFixture(importer, "platforms.xml", fixture);
    if (HasFatalFailure())
        return;
    struct TCase {
        const char *Title;
        TQuestionStyle Style; // qsNone: left out
        const char *Key;      // the answer's item number, or per stem of extended matching, "1,3"
        float Correct, Incorrect, Void;
        const char *Text;     // the question text's paragraphs, "|" between them
        const char *Feedback; // the question's feedback
    };
    const TCase cases[] = {
        {"Two capitals", qsExtended, "1,3", 1, 0, 0, "Match each capital to its country.", ""},
        {"Three rivers", qsExtended, "1,2,1", 1, 0, 0, "Match each river to its sea.", ""},
        {"Score declared second", qsSingleCA, "2", 2, 0, 0, "Which is a noble gas?", ""},
        {"Points declared second", qsSingleCA, "1", 1, 0, 0, "Which is a prime number?", ""},
        {"Two scores", qsSingleCA, "1", 1, 0, 0, "Which is a metal?", ""},
        {"Either of two", qsNone, "", 0, 0, 0, "", ""},
        {"Another response", qsSingleCA, "1", 1, 0, 0, "Which is the largest ocean?", ""},
        {"General feedback", qsSingleCA, "1", 1, 0, 0, "Which organ makes insulin?", "Read chapter 3."},
        {"Two general feedbacks", qsSingleCA, "1", 1, 0, 0, "Which organ filters blood?", "Think of the urine."},
        {"Score in words", qsSingleCA, "1", 1, 0, 0, "Which is a vowel?", ""},
        {"Prompted", qsSingleCA, "1", 1, 0, 0, "Which bone is in the arm?|Choose one.", ""},
    };
    // What changed, in the order of the file, each naming its item.
    const QStringList said = {
        "Question Two scores sets the numeric variables raw and scaled, none of them SCORE: it was scored by raw.",
        "Question Either of two gives its best score of 1 to answers that share no one key (A ticked alone, B ticked "
        "alone and 4 more): its statements cannot each be keyed true or false, so it was not imported.",
        "Question Two general feedbacks: the feedback \"general_fb\" shown by its condition <other/> was left out, as "
        "the question keeps one general feedback.",
        "Question Score in words: its setvar \"minus one\" is no number and was read as 0 (item \"sv_words\").",
    };
    // Number, order and wording of the messages all have to match.
    EXPECT_EQ(importer.Errors().join('\n').toStdString(), said.join('\n').toStdString());
    const QDomNodeList items = fixture.elementsByTagName("item");
    int next = 0;
    for (const TCase &c : cases) {
        SCOPED_TRACE(c.Title);
        // An item that was left out has a row but no question. It is passed over without moving
        // next, so the rows after it still meet their own questions.
        if (c.Style == qsNone)
            continue;
        ASSERT_LT(next, importer.Imported().size());
        auto q = LoadQuestion("MY_BANK", importer.Imported()[next++]);
        EXPECT_EQ(q->Title(), c.Title);
        ASSERT_EQ(q->Style(), c.Style);
        const TBaseQuestion *text = q->Text(0);
        // Shape marks a change of format by a digit in braces. These marks are taken out, as only
        // the words and the paragraphs between the bars are compared here.
        EXPECT_EQ(Shape(text->Text()).remove(QRegularExpression("\\{\\d\\}")).toStdString(), c.Text);
        EXPECT_EQ(PlainText(text->Feedback()).trimmed().toStdString(), c.Feedback);
        ExpectScores(*text, c.Correct, c.Incorrect, c.Void);
        EXPECT_EQ(StoredKey(*text).toStdString(), c.Key);
        // Every answer to every one of its items, a stem each for extended matching.
        int stem = 0;
        // For extended matching, the items below the section with this title are met in document
        // order, so stem counts up with them. An item that has the title itself is stem 0.
        for (int i = 0; i < items.size(); ++i) {
            const QDomElement item = items.item(i).toElement();
            if (item.attribute("title") == c.Title || item.parentNode().toElement().attribute("title") == c.Title)
                ExpectScoredAsTheStandardDoes(*text, stem++, item);
        }
        // Without this check a title that matches no item would pass, since no score would have
        // been compared.
        EXPECT_GT(stem, 0);
    }
    // Holds only if the rows used up all imported questions, so none came in that the table does
    // not know.
    EXPECT_EQ(next, importer.Imported().size());
}

// Packages of ours written before gave the void score as the start and added each statement's score to it, and
// added a single true/false question's: they come in as they always did.
TEST_P(QTIPackage, OurPackagesOfTheOlderShapeComeInAsTheyDid)
{
    // The end of the ident names the bank and the question, so with 71 or 72 added the import has
    // a number to give the question.
    const QString prefix = "URN:IMS-PLIRID-V1:TLHV:0000ABCD:qtiasiv1p2:I_MY_BANK_";
    QString conditions;
    for (const char *label : {"A", "B", "C"}) {
        const bool right = QLatin1String(label) != QLatin1String("B");
        // A label gets two conditions, one for ticked and one, under not, for unticked; right !=
        // negate gives 1.50 to the one that fits the key. A and C thus earn 1.50 ticked and -1.00
        // unticked, B the reverse, which comes in as true, false, true.
        for (const bool negate : {false, true})
            conditions +=
                QStringLiteral("<respcondition continue=\"Yes\"><conditionvar>%1<varequal respident=\"1\">%2"
                               "</varequal>%3</conditionvar><setvar varname=\"Score\" action=\"Add\">%4"
                               "</setvar></respcondition>")
                    .arg(negate ? "<not>" : "", label, negate ? "</not>" : "", right != negate ? "1.50" : "-1.00");
    }
    const QString labels = "<response_label ident=\"A\"><material><mattext>a</mattext></material></response_label>"
                           "<response_label ident=\"B\"><material><mattext>b</mattext></material></response_label>"
                           "<response_label ident=\"C\"><material><mattext>c</mattext></material></response_label>";
    const QString tf = "<response_label ident=\"True\"><material><mattext>True</mattext></material></response_label>"
                       "<response_label ident=\"False\"><material><mattext>False</mattext></material>"
                       "</response_label>";
    const QString doc =
        "<questestinterop><item title=\"Old MTF\" ident=\"" + prefix +
        "71\"><presentation><material><mattext>Q</mattext></material><response_lid ident=\"1\" "
        "rcardinality=\"Multiple\"><render_choice>" +
        labels +
        "</render_choice></response_lid></presentation><resprocessing><outcomes><decvar varname=\"Score\" "
        "vartype=\"Decimal\" defaultval=\"0.50\"/></outcomes>" +
        conditions + "</resprocessing></item><item title=\"Old STF\" ident=\"" + prefix +
        "72\"><presentation><material><mattext>Q</mattext></material><response_lid ident=\"1\" "
        "rcardinality=\"Single\"><render_choice>" +
        tf +
        "</render_choice></response_lid></presentation><resprocessing><outcomes><decvar varname=\"Score\" "
        "vartype=\"Decimal\" defaultval=\"0.50\"/></outcomes><respcondition><conditionvar><varequal "
        "respident=\"1\">False</varequal></conditionvar><setvar varname=\"Score\" action=\"Add\">3.00</setvar>"
        "</respcondition><respcondition><conditionvar><varequal respident=\"1\">True</varequal></conditionvar>"
        "<setvar varname=\"Score\" action=\"Add\">-1.00</setvar></respcondition></resprocessing></item>"
        "</questestinterop>";
    TQTIImporter importer = Importer();
    importer.ImportDocument(doc.toUtf8(), "old.xml", fDir.path());
    EXPECT_TRUE(importer.Errors().isEmpty()) << importer.Errors().join('\n').toStdString();
    ASSERT_EQ(importer.Imported(), (QList<int>{71, 72}));
    auto mtf = LoadQuestion("MY_BANK", 71);
    const TAnswerScores m = mtf->Text(0)->AnswerScores(0).value_or(TAnswerScores{});
    EXPECT_FLOAT_EQ(m.Correct, 1.5f);
    EXPECT_FLOAT_EQ(m.Incorrect, -1.0f);
    // The start value is taken as the void score. By the standard an empty answer would score 0.50
    // - 1.00 + 1.50 - 1.00 = 0, while the import keeps 0.50 for it.
    EXPECT_FLOAT_EQ(m.Void, 0.5f);
    auto *statements = dynamic_cast<TMTFQuestion *>(mtf->Text(0));
    ASSERT_NE(statements, nullptr);
    EXPECT_EQ(statements->MTFItem(0)->Answer(), 1);
    EXPECT_EQ(statements->MTFItem(1)->Answer(), 0);
    EXPECT_EQ(statements->MTFItem(2)->Answer(), 1);
    auto stf = LoadQuestion("MY_BANK", 72);
    const TAnswerScores s = stf->Text(0)->AnswerScores(0).value_or(TAnswerScores{});
    // The added 3.00 is stored as it stands, although a standard player, which starts at 0.50,
    // would come to 3.50.
    EXPECT_FLOAT_EQ(s.Correct, 3.0f);
    EXPECT_FLOAT_EQ(s.Incorrect, -1.0f);
    EXPECT_FLOAT_EQ(s.Void, 0.5f);
    EXPECT_EQ(dynamic_cast<TSTFQuestion *>(stf->Text(0))->Answer(), 0);
}

// The package's files are written without a tree: their text is the one the DOM gives the same nodes, for every
// kind of node they hold and every character that needs escaping, next to text or not, also where the HTML of a
// text is still being made when its element is written, and in a piece written one level down.
TEST(QTIText, FilesAreLaidOutAsTheDomLaysOutTheSameNodes)
{
    // Quotation marks, brackets, an ampersand, the end mark of a CDATA section, both kinds of line
    // break and a tab: the string goes once into an attribute and once into a text, where
    // different characters need escaping.
    const QString awkward = QStringLiteral("A \"quoted\" <title> & ]]> a > b with\nlines\r\nand\ttabs");
    QDomDocument doc;
    // From here on the nodes are made twice, in the DOM and by the writer, in the same order. A
    // step added on one side only makes the comparison at the end fail.
    TQTIXmlWriter w;
    doc.appendChild(doc.createProcessingInstruction("xml", "version=\"1.0\" encoding=\"UTF-16\""));
    w.Declaration(QLatin1StringView("UTF-16"));
    // One attribute an element: the DOM writes several in the order of its hash.
    QDomElement root = doc.appendChild(doc.createElement("root")).toElement();
    root.setAttribute("title", awkward);
    w.Start(QLatin1StringView("root"));
    w.Attribute(QLatin1StringView("title"), awkward);
    root.appendChild(doc.createElement("empty"));
    w.Start(QLatin1StringView("empty"));
    w.End();
    root.appendChild(doc.createElement("text")).appendChild(doc.createTextNode(awkward));
    w.TextElement(QLatin1StringView("text"), awkward);
    // An element with an empty text node, as against the element called empty, which has no child
    // at all.
    root.appendChild(doc.createElement("blank")).appendChild(doc.createTextNode(QString()));
    w.TextElement(QLatin1StringView("blank"), QString());
    QDomElement mixed = root.appendChild(doc.createElement("mixed")).toElement();
    mixed.appendChild(doc.createTextNode("before "));
    mixed.appendChild(doc.createElement("inner")).appendChild(doc.createTextNode("x"));
    mixed.appendChild(doc.createTextNode(" after"));
    mixed.appendChild(doc.createElement("last"));
    // This element has text beside its child elements, where added line breaks and indentation
    // would become part of the content.
    w.Start(QLatin1StringView("mixed"));
    w.Text(u"before ");
    w.TextElement(QLatin1StringView("inner"), u"x");
    w.Text(u" after");
    w.Start(QLatin1StringView("last"));
    w.End();
    w.End();
    QDomElement html = root.appendChild(doc.createElement("mattext")).toElement();
    html.setAttribute("texttype", "text/html");
    // The HTML contains the end mark of a CDATA section, which may not stand inside one. It is cut
    // after the two square brackets, so that the closing bracket starts the next section.
    html.appendChild(doc.createCDATASection("<p>one & two]]"));
    html.appendChild(doc.createCDATASection("></p>"));
    w.Start(QLatin1StringView("mattext"));
    w.Attribute(QLatin1StringView("texttype"), u"text/html");
    w.Cdata(u"<p>one & two]]");
    w.Cdata(u"></p>");
    w.End();
    // The same sections made on another thread, not there yet when the element is written.
    root.appendChild(html.cloneNode(true));
    std::promise<QStringList> made;
    w.Start(QLatin1StringView("mattext"));
    w.Attribute(QLatin1StringView("texttype"), u"text/html");
    // The writer can only note the place here, as the sections are delivered by set_value further
    // down, after all else is written. Resolve has to come after that: in this single thread,
    // waiting for the promise any earlier would not end.
    w.Sections(made.get_future().share());
    w.End();
    QDomElement deep = root.appendChild(doc.createElement("a")).appendChild(doc.createElement("b")).toElement();
    deep.appendChild(doc.createElement("c")).toElement().setAttribute("n", "1");
    w.Start(QLatin1StringView("a"));
    w.Start(QLatin1StringView("b"));
    w.EmptyElement(QLatin1StringView("c"), QLatin1StringView("n"), u"1");
    w.End();
    w.End();
    // What is taken before the end goes in front of what follows, as the manifest's head does.
    TQTIXmlText head = w.Take();
    root.appendChild(doc.createComment(" Tollhaven 2026-12-20T10:00:00 "));
    // A dash right before the end mark of a comment is not allowed in XML. The strict reader below
    // would refuse the file if the text were written unchanged.
    root.appendChild(doc.createComment(" ends with a dash -"));
    w.Comment(u" Tollhaven 2026-12-20T10:00:00 ");
    w.Comment(u" ends with a dash -");
    w.End();
    TQTIXmlText rest = w.Take();
    made.set_value({QStringLiteral("<p>one & two]]"), QStringLiteral("></p>")});
    const QString file = head.Resolve() + rest.Resolve();
    EXPECT_EQ(file.toStdString(), doc.toString(2).toStdString());
    EXPECT_EQ(StrictReaderRefuses(Utf16File(file)).toStdString(), "");

    // A piece one level down is the DOM's text of the same element under a parent, between the parent's tags.
    QDomDocument holder;
    QDomElement piece =
        holder.appendChild(holder.createElement("holder")).appendChild(holder.createElement("piece")).toElement();
    piece.appendChild(holder.createElement("inner")).appendChild(holder.createTextNode("x"));
    const QString whole = holder.toString(2);
    // The argument is the starting depth, so the first line already has to be indented like a
    // child of the root.
    TQTIXmlWriter down(1);
    down.Start(QLatin1StringView("piece"));
    down.TextElement(QLatin1StringView("inner"), u"x");
    down.End();
    // Cuts off the tags of the parent: the copy starts after the first line break and ends before
    // the last closing tag. The opening tag of holder takes positions 0 to 7 and the break
    // position 8, so the copy starts at 9, with the indentation of the piece.
    EXPECT_EQ(down.TakeText().toStdString(),
              whole.mid(whole.indexOf('\n') + 1, whole.lastIndexOf("</") - whole.indexOf('\n') - 1).toStdString());

    // Attributes stand in the order they are written, whatever the process's hash.
    TQTIXmlWriter ordered;
    ordered.Start(QLatin1StringView("decvar"));
    for (const char *name : {"varname", "vartype", "defaultval"})
        ordered.Attribute(QLatin1StringView(name), QString::fromLatin1(name).left(3));
    ordered.End();
    EXPECT_EQ(ordered.TakeText(), QStringLiteral("<decvar varname=\"var\" vartype=\"var\" defaultval=\"def\"/>\n"));
}

// Where the DOM would write a character XML does not allow as it stands (and no strict reader would take the
// file), in an attribute, a text, a CDATA section made here or on another thread and a comment, the file holds a
// line break for U+000B and U+FFFD for any other one; a pair of surrogates is one character and stays. Each
// character is named once for the field it was written in.
TEST(QTIText, CharactersXmlDoesNotAllowAreNeverWritten)
{
    const QString bad = ForbiddenCharacters();
    // One character outside the 16-bit range, held as two surrogates that belong together. It is
    // appended after AsRead, which would replace both halves.
    const QString pair = QString::fromUtf8("\xF0\x9F\x98\x80"); // U+1F600
    TQTIXmlWriter w;
    w.Declaration(QLatin1StringView("UTF-16"));
    // Sets the field for what is written after it, up to the next call. The replaced characters
    // are reported under these names and grouped by them below.
    w.SetField("title", 1);
    w.Start(QLatin1StringView("root"));
    w.Attribute(QLatin1StringView("title"), bad + pair);
    w.SetField("text", 2);
    w.TextElement(QLatin1StringView("text"), bad + QStringLiteral("<&>") + pair);
    w.SetField("html", 3);
    w.Start(QLatin1StringView("html"));
    w.Cdata(QStringLiteral("<p>") + bad + QStringLiteral("</p>"));
    w.End();
    w.SetField("later", 4);
    std::promise<QStringList> made;
    w.Start(QLatin1StringView("later"));
    w.Sections(made.get_future().share());
    w.End();
    w.SetField("comment", 5);
    w.Comment(QStringLiteral(" ") + bad + QStringLiteral(" "));
    w.End();
    TQTIXmlText text = w.Take();
    // A single section of U+000B and U+0001, delivered only after the text was taken. The
    // replacement therefore has to happen when the text is resolved, and the field name has to be
    // remembered until then.
    made.set_value({QString(QChar(0xB)) + QChar(0x1)});
    const QString file = text.Resolve();
    ASSERT_EQ(StrictReaderRefuses(Utf16File(file)).toStdString(), "");
    QDomDocument doc;
    ASSERT_TRUE(doc.setContent(file));
    const QDomElement root = doc.documentElement();
    EXPECT_EQ(root.attribute("title"), AsRead(bad) + pair);
    EXPECT_EQ(root.firstChildElement("text").text(), AsRead(bad) + QStringLiteral("<&>") + pair);
    // In HTML a bare line feed counts as a blank, so the break has to be a tag there, while the
    // attribute and the plain text above get a line feed.
    EXPECT_EQ(root.firstChildElement("html").text(), QStringLiteral("<p>") + AsRead(bad, "<br/>") + "</p>");
    EXPECT_EQ(root.firstChildElement("later").text(), QStringLiteral("<br/>\uFFFD"));
    const std::vector<TQTIReplaced> replaced = text.TakeReplaced();
    QMap<QString, QList<char32_t>> named;
    for (const TQTIReplaced &r : replaced)
        named[r.Field] << r.Char;
    QList<char32_t> every;
    // The letters in bad are only separators; the rest are the 32 forbidden characters in the
    // order they were written. Equal lists show that none was named twice for a field and that the
    // valid pair was not named at all.
    for (const QChar c : bad)
        if (!c.isLetter())
            every << c.unicode();
    for (const char *field : {"title", "text", "html", "comment"})
        EXPECT_EQ(named.value(field), every) << field;
    EXPECT_EQ(named.value("later"), (QList<char32_t>{0xB, 0x1}));
}

TEST(QTIText, HtmlReducedToPlainText)
{
    QStringList pictures;
    EXPECT_EQ(ReduceHTML("<p>A</p><p>B</p>", &pictures), "A\nB\n");
    // The doubly escaped sign is resolved twice, first to an entity and then to the sign itself.
    // 1114112 is 0x110000, one past the last code point, and 55296 is 0xD800, half of a surrogate
    // pair; neither is a character, so both become U+FFFD.
    EXPECT_EQ(ReduceHTML("&frac12; &#233; &amp;lt; &#1114112; &#55296;", &pictures),
              QString::fromUtf8("\u00bd \u00e9 < \uFFFD \uFFFD"));
    // A name that is no known entity stays as it was written. The list of pictures may be null.
    EXPECT_EQ(ReduceHTML("caf&eacute; &mdash; &Omega; &bogus;", nullptr), QString::fromUtf8("café — Ω &bogus;"));
    // The source is read in double quotes, in single quotes with a blank inside, and without
    // quotes in a tag written in capitals. A picture leaves a numbered mark in the text, and the
    // number is its position in the list.
    EXPECT_EQ(ReduceHTML("x<img src=\"a.png\">y<img src='my pic.png' alt=x><IMG SRC=b.png>", &pictures),
              "x[img0000]y[img0001][img0002]");
    EXPECT_EQ(pictures, QStringList({"a.png", "my pic.png", "b.png"}));
    EXPECT_EQ(ReduceHTML("1 < 2", nullptr), "1 < 2") << "a lone less-than sign is no tag";
}

TEST(QTIText, HtmlGoesThroughTheStylesheetOrFallsBackToPlainText)
{
    QTemporaryDir dir;
    struct Case {
        const char *Html;
        int Options;
        const char *Plain;
        bool Bold;
    };
    // In the second case the br is left open, so the text is no XML and goes the way of
    // ReduceHTML, which still keeps the break. The third is well-formed and loses its bold only
    // through the option.
    const Case cases[] = {
        {"<p>A <b>B</b> \\ {C}</p><p>D</p>", 0, "A B \\ {C}\r\nD", true},
        {"<p>A<br>B</p>", 0, "A\r\nB", false},              // no XHTML: the reduced text
        {"<p>A <b>B</b></p>", kQTIStripHTML, "A B", false}, // formatting removed on request
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.Html);
        TQTITextReader reader(dir.path(), c.Options);
        QString plain;
        const QByteArray rtf = reader.ConvertQTIText(QString::fromUtf8(c.Html), 2, QDomElement(), &plain);
        EXPECT_EQ(plain.trimmed(), QString::fromUtf8(c.Plain));
        // The blank after the b matters: the colour table of an RTF text has the word \blue, which
        // would match without it.
        EXPECT_EQ(rtf.contains("\\b "), c.Bold) << rtf.constData();
    }
    TQTITextReader reader(dir.path(), 0);
    QString plain;
    reader.ConvertQTIText("<b>x</b>", 0, QDomElement(), &plain);
    EXPECT_EQ(plain.trimmed(), "<b>x</b>") << "a plain text keeps its tags unless option 4 is set";
    TQTITextReader unescaping(dir.path(), kQTIUnescapeHTML);
    unescaping.ConvertQTIText("<b>x</b>", 0, QDomElement(), &plain);
    EXPECT_EQ(plain.trimmed(), "x");
}

// The folder handed to the reader is sub, and only files below it may be used. The picture
// secret.png lies one level up and can be reached only through the link made at the end.
TEST(QTIText, PicturesOnlyFromInsideThePackageFolder)
{
    QTemporaryDir dir;
    QDir(dir.path()).mkpath("sub");
    QImage(2, 2, QImage::Format_RGB32).save(dir.filePath("sub/p.png"));
    TQTITextReader reader(dir.filePath("sub"), 0);
    EXPECT_EQ(reader.PartName("p.png"), "p.png");
    // There is no folder x, so the path has to be shortened as text before the file is looked for.
    EXPECT_EQ(reader.PartName("./x/../p.png"), "p.png");
    // The file exists and lies in the folder, but the path leaves the folder on its way and is
    // refused for that. The absolute path below leads to the same file and is refused as well.
    EXPECT_TRUE(reader.PartName("../sub/p.png").isEmpty());
    EXPECT_TRUE(reader.PartName(dir.filePath("sub/p.png")).isEmpty());
    EXPECT_TRUE(reader.PartName("missing.png").isEmpty());
    QImage(2, 2, QImage::Format_RGB32).save(dir.filePath("secret.png"));
    // The name of the link lies in the folder and passes as text, so the file it points to has to
    // be looked at too.
    ASSERT_TRUE(QFile::link(dir.filePath("secret.png"), dir.filePath("sub/out.png")));
    EXPECT_TRUE(reader.PartName("out.png").isEmpty()) << "a link that leads out of the folder";
}

// Hand-written as other tools write them, checked with xmllint (tests/fixtures/exchange/README).
TEST_P(QTIPackage, ElementsUnderAPrefixOfTheStandardsNamespacesAreRead)
{
    const QString file = testsupport::FixturePath("exchange/qti/prefixed.xml");
    QFile items(file);
    ASSERT_TRUE(items.open(QIODevice::ReadOnly));
    const QByteArray manifest = R"(<?xml version="1.0" encoding="UTF-8"?>
<cp:manifest identifier="M" xmlns:cp="http://www.imsglobal.org/xsd/imscp_v1p1"><cp:organizations/><cp:resources>
<cp:resource identifier="R1" type="imsqti_xmlv1p2" href="q/items.xml"><cp:file href="q/items.xml"/></cp:resource>
</cp:resources></cp:manifest>)";
    // The manifest uses a prefix of its own, so the package form also tests that the manifest is
    // read by its namespace and not by bare element names.
    WriteZip(fDir.filePath("package.zip"), {{"imsmanifest.xml", manifest}, {"q/items.xml", items.readAll()}});
    // The questions of the first pass stay in the bank. The second takes its numbers from its own
    // importer, so it looks at its own copies.
    for (const QString &shape : {file, fDir.filePath("package.zip")}) {
        SCOPED_TRACE(shape.toStdString());
        TQTIImporter importer = Importer();
        EXPECT_TRUE(importer.ImportQTI(shape)) << importer.Errors().join('\n').toStdString();
        ASSERT_EQ(importer.Imported().size(), 2) << importer.Errors().join('\n').toStdString();
        auto escaped = LoadQuestion("MY_BANK", importer.Imported()[0]);
        auto *sca = dynamic_cast<TSCAQuestion *>(escaped->Text(0));
        ASSERT_NE(sca, nullptr);
        EXPECT_EQ(PlainText(sca->Text()).trimmed(), QString::fromUtf8("Which is bold & right? Ça va — Ωμέγα"));
        EXPECT_EQ(PlainText(sca->GetItem(0)->Text()).trimmed(), "first < second");
        EXPECT_EQ(sca->Answer(), 2);
        auto multi = LoadQuestion("MY_BANK", importer.Imported()[1]);
        auto *mtf = dynamic_cast<TMTFQuestion *>(multi->Text(0));
        ASSERT_NE(mtf, nullptr);
        ASSERT_EQ(mtf->Items().size(), 3u);
        EXPECT_EQ(mtf->MTFItem(1)->Answer(), 0);
    }
}

// Both questions show two pictures, so a reference that was not resolved would lower the count
// below and leave a message in the list that has to be empty.
TEST_P(QTIPackage, PicturesOfAPackageAreFoundByRelativePathsAndNamesWithBlanks)
{
    TQTIImporter importer = Importer();
    EXPECT_TRUE(importer.ImportQTI(testsupport::FixturePath("exchange/qti/pictures-package.zip")));
    EXPECT_EQ(importer.Errors(), QStringList());
    ASSERT_EQ(importer.Imported().size(), 2);
    for (int k = 0; k < 2; ++k) {
        auto q = LoadQuestion("MY_BANK", importer.Imported()[k]);
        SCOPED_TRACE(q->Title().toStdString());
        EXPECT_EQ(q->Text(0)->Text().count("\\pict"), 2) << "one picture beside the item file, one in a folder beside";
    }
}

// HTML as web editors write it: entities for accented letters and dashes, line breaks left open.
TEST_P(QTIPackage, HtmlOfAnEditorKeepsItsLettersAndItsFormats)
{
    TQTIImporter importer = Importer();
    EXPECT_TRUE(importer.ImportQTI(testsupport::FixturePath("exchange/qti/html-editor.xml")));
    ASSERT_EQ(importer.Imported().size(), 1) << importer.Errors().join('\n').toStdString();
    auto q = LoadQuestion("MY_BANK", importer.Imported()[0]);
    auto *sca = dynamic_cast<TSCAQuestion *>(q->Text(0));
    ASSERT_NE(sca, nullptr);
    // U+2028 is a line break inside a paragraph, so the word after it still belongs to the first
    // one. No {0} follows the italic word, because Shape starts over at the bar.
    EXPECT_EQ(
        Shape(sca->Text()).toStdString(),
        QString::fromUtf8("Pick {1}one{0}\u2028caf\u00e9 \u00a0\u2014 {2}now|Second\u2028line <tag>").toStdString());
}

// Text pasted from office programs carries U+000B for a line break, and a field may hold any other character that
// XML does not allow: every file of the package, in every text style and both forms, is read by a strict reader,
// shows a line break and U+FFFD in their places, and the export names each question and field it replaced them in.
TEST_P(QTIPackage, CharactersXmlDoesNotAllowLeaveEveryFileReadableAndAreNamed)
{
    const QString bad = ForbiddenCharacters();
    std::vector<std::unique_ptr<TQuestion>> qs = EveryStyle(MakeQuestion, 91);
    // The objects are changed after they were stored, and the bank keeps the original texts: the
    // writer exports the objects it is handed.
    for (const auto &q : qs) {
        q->SetTitle(QStringLiteral("Title ") + bad);
        q->SetCrossRef(QStringLiteral("ref ") + bad);
        q->SetSkill(QStringLiteral("skill ") + bad);
        q->AddChange(QString(), QStringLiteral("changed ") + bad);
        TBaseQuestion *t = q->Text(0);
        t->SetText(Rtf(QStringLiteral("Stem ") + bad));
        t->SetFeedback(Rtf(QStringLiteral("Feedback ") + bad));
        for (size_t i = 0; i < t->Items().size(); ++i) {
            t->GetItem(int(i))->SetText(Rtf(QStringLiteral("Item ") + bad));
            t->GetItem(int(i))->SetFeedback(Rtf(QStringLiteral("Why ") + bad));
        }
        if (auto *em = dynamic_cast<TEMQuestion *>(t))
            for (const auto &o : em->Options())
                o->SetText(Rtf(QStringLiteral("Option ") + bad));
    }
    for (const TTextStyle style : {tsPlain, tsRTF, tsHTML}) {
        for (const bool manifest : {true, false}) {
            SCOPED_TRACE(testing::Message() << "text style " << int(style) << (manifest ? ", package" : ", items.xml"));
            TQTIExportOptions o;
            o.ZipFileName = fDir.filePath(QStringLiteral("bad.zip"));
            o.Manifest = manifest;
            o.TextStyle = style;
            o.ShowFeedback = true;
            o.PackageName = QStringLiteral("MY_BANK");
            TQTIPackageWriter writer(o);
            // Category and author reach the manifest through the callbacks, so the characters are
            // put in there too. The backslash parts the path into A and a second level, which
            // carries them.
            writer.CategoryPath = [&](const QString &, int) { return QStringLiteral("A\\B ") + bad; };
            writer.VCardOf = [&](const QString &) { return QStringList{"BEGIN:vcard", "FN:" + bad, "END:vcard"}; };
            std::vector<TQTIExportEntry> entries;
            for (const auto &q : qs)
                entries.push_back({q.get(), QStringLiteral("MY_BANK")});
            const TQTIExportResult r = writer.SaveToXML(entries);
            ASSERT_TRUE(r.Ok) << r.Error.toStdString();
            int files = 0;
            // The bytes are asked for as they stand in the zip. The masked form is UTF-8 and would
            // not fit the declaration by which the strict reader goes.
            for (const auto &[name, bytes] : ZipContents(o.ZipFileName, nullptr, true)) {
                if (!name.endsWith(".xml"))
                    continue;
                ++files;
                EXPECT_EQ(StrictReaderRefuses(bytes).toStdString(), "") << name.toStdString();
                // What a reader sees where the title stands.
                QDomDocument doc;
                ASSERT_TRUE(doc.setContent(DecodeXmlBytes(bytes))) << name.toStdString();
                // In the manifest the title is the text of an element, in the question files an
                // attribute of the item. All four questions were given the same title, so the same
                // words are expected in every file.
                const QDomNodeList titled = doc.elementsByTagName(name == "imsmanifest.xml" ? "imsmd:title" : "item");
                ASSERT_GT(titled.size(), 0) << name.toStdString();
                const QDomElement first = titled.item(0).toElement();
                EXPECT_EQ((name == "imsmanifest.xml" ? first.text() : first.attribute("title")).toStdString(),
                          (QStringLiteral("Title ") + AsRead(bad)).toStdString())
                    << name.toStdString();
                // And where the first question's text stands: its plain text as stored (the rich text keeps no
                // control characters), or HTML of it.
                const QString stem = doc.elementsByTagName("mattext").item(0).toElement().text();
                const QString stored = PlainText(qs[0]->Text(0)->Text()).trimmed();
                if (name != "imsmanifest.xml" && style == tsPlain) {
                    EXPECT_EQ(stem.trimmed().toStdString(), AsRead(stored).toStdString());
                } else if (name != "imsmanifest.xml" && style == tsHTML) {
                    EXPECT_TRUE(stem.contains(QStringLiteral("Stem a\uFFFD"))) << stem.toStdString();
                }
            }
            // Four question files and the manifest, or the single document. The count also keeps
            // the checks above from passing on an archive that could not be read.
            EXPECT_EQ(files, manifest ? 5 : 1);
            // Each question and field named once, in the order written; a title by a line break and U+FFFD.
            const QString replaced = "U+000B by a line break; U+0001, U+0002, U+0003, U+0004, U+0005, U+0006, "
                                     "U+0007, U+0008, U+000C, U+000E, U+000F, U+0010, U+0011, U+0012, U+0013, "
                                     "U+0014, U+0015, U+0016, U+0017, U+0018, U+0019, U+001A, U+001B, U+001C, "
                                     "U+001D, U+001E, U+001F, U+FFFE, U+FFFF, U+D800, U+DC00 by U+FFFD";
            QStringList fields;
            for (const QString &m : r.Messages) {
                // A message starts with the question and the field, up to the first colon, and
                // goes on with the characters. Only the start is needed to see which fields were
                // named.
                const qsizetype colon = m.indexOf(QStringLiteral(": "));
                fields << m.left(colon);
                if (m.startsWith("Question 91, title")) {
                    EXPECT_EQ(m.mid(colon).toStdString(),
                              (": characters XML does not allow were replaced (" + replaced + ").").toStdString());
                }
            }
            // removeDuplicates returns how many entries it took out, so 0 means that no field was
            // named twice.
            EXPECT_EQ(fields.removeDuplicates(), 0);
            // The stored RTF writes them as its own escapes, which XML allows; the plain text and the HTML hold them.
            QStringList expected = {"Question 91, title", "Question 92, title", "Question 93, title",
                                    "Question 94, title"};
            // A sample and not the full list. Items go by letter, A for index 0 and C for the last
            // of three, while stems and options go by number from 1, so option 4 is the last of
            // four.
            if (style != tsRTF)
                expected << QStringList{"Question 91, text",
                                        "Question 91, item A",
                                        "Question 91, feedback of item A",
                                        "Question 91, feedback",
                                        "Question 92, item C",
                                        "Question 94, stem 2",
                                        "Question 94, option 4",
                                        "Question 94, feedback of stem 1"};
            if (manifest)
                expected << QStringList{"Question 91, cross reference", "Question 91, skill", "Question 91, history",
                                        "Question 91, categories", "Question 91, author"};
            QStringList missing;
            // Only names that were expected and not found are collected; fields named beyond the
            // sample do not fail the test.
            for (const QString &field : expected)
                if (!fields.contains(field))
                    missing << field;
            EXPECT_EQ(missing.join('\n').toStdString(), "") << fields.join('\n').toStdString();
            EXPECT_EQ(fields.contains("Question 91, skill"), manifest) << "the skill is written in the manifest only";
        }
    }
}

// TEST_P only defines its tests; this line creates them for the database backends, and without it
// none of them would run. The plain TEST cases above are not part of it and run once.
TH_INSTANTIATE_DB_TEST(QTIPackage);

} // namespace
