#include "exchange/qti/PackageWriter.h"

#include "bankui/ExportStaging.h"
#include "bankui/QuestionCommands.h"
#include "data/DatabaseIniFile.h"
#include "data/DbTransaction.h"
#include "data/Lock.h"
#include "data/Recordset.h"
#include "data/User.h"
#include "data/dmTHADOData.h"
#include "document/HTMLImage.h"
#include "exchange/qti/Identifier.h"
#include "exchange/qti/Scoring.h"
#include "exchange/qti/XmlWriter.h"
#include "model/Category.h"
#include "model/ChangeRec.h"
#include "model/DisplayQuestion.h"
#include "model/EMQuestion.h"
#include "model/MTFQuestion.h"
#include "model/Question.h"
#include "model/QuestionStore.h"
#include "model/QuestionStyleFactory.h"
#include "model/SCAQuestion.h"
#include "model/STFQuestion.h"
#include "model/StyleVisitor.h"
#include "richtext/QTITools.h"
#include "richtext/RichDocument.h"
#include "util/OvPathFunctions.h"
#include "util/OvPaths.h"
#include "util/ScopeGuard.h"
#include "util/ZipAdapter.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <QThread>
#include <QThreadPool>
#include <algorithm>
#include <cmath>
#include <condition_variable>
#include <deque>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <thread>

// The package's own files (its question files and manifest) kept in memory and packed from there, up to a bound
// on what is kept: writing each into the temporary folder only for the zip to read it back cost a file's making,
// renaming and removal per question. Past the bound the files go to the folder as before, so that a bank of any
// size is packed in bounded memory. The pictures are written by their list, into the same folder.
class TQTIPackageParts
{
public:
    explicit TQTIPackageParts(qint64 bound) : fBound(bound) {}

    // Keeps the file, or writes it when the bound is reached; false, with the reason, when it cannot be written.
    bool Put(const QString &path, const QByteArray &bytes, QString *reason)
    {
        {
            std::lock_guard<std::mutex> lock(fMutex);
            if (fHeldBytes + bytes.size() <= fBound) {
                fHeldBytes += bytes.size();
                fHeld.insert(path, bytes);
                return true;
            }
        }
        return WriteWholeFile(path, bytes, reason);
    }
    // Adds to the end of a file made a piece at a time (the manifest); once the bound is reached, what was kept of it
    // goes to its file and the rest is written after it.
    bool Append(const QString &path, const QByteArray &bytes, QString *reason)
    {
        std::lock_guard<std::mutex> lock(fMutex);
        auto written = fWritten.find(path);
        if (written == fWritten.end()) {
            if (fHeldBytes + bytes.size() <= fBound) {
                fHeldBytes += bytes.size();
                fHeld[path] += bytes;
                return true;
            }
            auto file = std::make_unique<QFile>(path);
            if (!file->open(QIODevice::WriteOnly | QIODevice::Truncate))
                return Failed(*file, reason);
            const QByteArray kept = fHeld.take(path);
            fHeldBytes -= kept.size();
            if (file->write(kept) != kept.size())
                return Failed(*file, reason);
            written = fWritten.emplace(path, std::move(file)).first;
        }
        return written->second->write(bytes) == bytes.size() || Failed(*written->second, reason);
    }
    // Closes the files written a piece at a time and tells the zip the bytes of the files kept here; false, with
    // the reason, when a file could not be written whole.
    bool HandTo(TFakeXceedZip &zip, QString *reason)
    {
        std::lock_guard<std::mutex> lock(fMutex);
        for (auto &[path, file] : fWritten) {
            // The buffered file may meet a full disk only as it is flushed.
            if (!file->flush())
                return Failed(*file, reason);
            file->close();
        }
        for (auto it = fHeld.cbegin(); it != fHeld.cend(); ++it)
            zip.SetFileContent(it.key(), it.value());
        return true;
    }

private:
    static bool Failed(const QFile &file, QString *reason)
    {
        if (reason)
            *reason = file.errorString();
        return false;
    }

    const qint64 fBound;
    std::mutex fMutex;
    QHash<QString, QByteArray> fHeld;
    qint64 fHeldBytes = 0;
    std::map<QString, std::unique_ptr<QFile>> fWritten;
};

namespace
{
// Adds the characters XML does not allow that the text held to those of the package.
void KeepReplaced(TQTIXmlText &text, std::vector<TQTIReplaced> &replaced)
{
    for (TQTIReplaced &r : text.TakeReplaced())
        replaced.push_back(std::move(r));
}

// A question file: its text as UTF-16 little-endian with a byte-order mark. Empty, or why it was not written.
QString PutQuestionFile(TQTIPackageParts &parts, TQTIXmlText &text, const QString &path,
                        std::vector<TQTIReplaced> &replaced)
{
    QStringEncoder encoder(QStringEncoder::Utf16LE, QStringEncoder::Flag::WriteBom);
    const QByteArray bytes = encoder.encode(text.Resolve());
    KeepReplaced(text, replaced);
    if (QString reason; !parts.Put(path, bytes, &reason))
        return QStringLiteral("Cannot write %1: %2").arg(QFileInfo(path).fileName(), reason);
    return QString();
}

// A piece of the manifest, in UTF-8, added to the end of its file.
QString AppendManifestPiece(TQTIPackageParts &parts, TQTIXmlText &text, const QString &path,
                            std::vector<TQTIReplaced> &replaced)
{
    const QByteArray bytes = text.Resolve().toUtf8();
    KeepReplaced(text, replaced);
    if (QString reason; !parts.Append(path, bytes, &reason))
        return QStringLiteral("Cannot write %1: %2").arg(QFileInfo(path).fileName(), reason);
    return QString();
}
} // namespace

// The question files of a package written on a thread of their own while the next question is built: putting a
// file's text together (waiting for the HTML of its texts), encoding and keeping or writing it need nothing of the
// building. Each text handed over is one the builder no longer touches.
class TQTIFileWriter
{
public:
    explicit TQTIFileWriter(TQTIPackageParts &parts) : fParts(parts), fThread([this] { Run(); }) {}
    ~TQTIFileWriter() { Finish(); }

    // A whole question file; piece: a piece of the manifest, added to the end of its file.
    void Write(TQTIXmlText text, const QString &path, bool piece = false)
    {
        std::unique_lock<std::mutex> lock(fMutex);
        // A bounded queue: a slow disk holds the builder back instead of every file piling up in memory.
        fRoom.wait(lock, [this] { return fJobs.size() < 32; });
        fJobs.push_back({std::move(text), path, piece});
        fReady.notify_one();
    }
    // Waits for every file; the first failure, or empty.
    QString Finish()
    {
        {
            std::lock_guard<std::mutex> lock(fMutex);
            fDone = true;
            fReady.notify_one();
        }
        if (fThread.joinable())
            fThread.join();
        return fError;
    }
    // After Finish: the characters XML does not allow that the files held.
    std::vector<TQTIReplaced> TakeReplaced() { return std::exchange(fReplaced, {}); }

private:
    struct TJob {
        TQTIXmlText Text;
        QString Path;
        bool Piece = false;
    };
    void Run()
    {
        for (;;) {
            TJob job;
            {
                std::unique_lock<std::mutex> lock(fMutex);
                fReady.wait(lock, [this] { return fDone || !fJobs.empty(); });
                if (fJobs.empty())
                    return;
                job = std::move(fJobs.front());
                fJobs.pop_front();
                fRoom.notify_one();
            }
            if (!fError.isEmpty())
                continue;
            // Nothing may leave a thread's function: the failure is the package's, reported when it is finished.
            try {
                fError = job.Piece ? AppendManifestPiece(fParts, job.Text, job.Path, fReplaced)
                                   : PutQuestionFile(fParts, job.Text, job.Path, fReplaced);
            } catch (const std::exception &e) {
                fError = QStringLiteral("Cannot write %1: %2")
                             .arg(QFileInfo(job.Path).fileName(), QString::fromUtf8(e.what()));
            }
        }
    }

    TQTIPackageParts &fParts;
    std::mutex fMutex;
    std::condition_variable fReady, fRoom;
    std::deque<TJob> fJobs;
    bool fDone = false;
    QString fError;                      // written by the thread only, read after it has ended
    std::vector<TQTIReplaced> fReplaced; // the same
    std::thread fThread;
};

// The HTML of the texts without pictures made on a few threads while the builder goes on: turning rich text into
// HTML is most of the building, and such a text touches nothing the builder keeps (the list of pictures and their
// files). Its file's text waits for the sections where they go; texts with pictures are turned on the builder's
// thread, as before.
class TQTIHtmlConversions
{
public:
    TQTIHtmlConversions() { fPool.setMaxThreadCount(std::clamp(QThread::idealThreadCount() - 1, 1, 4)); }
    ~TQTIHtmlConversions() { fPool.waitForDone(); }
    TQTIHtmlConversions(const TQTIHtmlConversions &) = delete;
    TQTIHtmlConversions &operator=(const TQTIHtmlConversions &) = delete;

    // Whether the text can be turned off the builder's thread.
    static bool Takes(const QByteArray &stream) { return !stream.contains("\\pict"); }
    std::shared_future<QStringList> Convert(const QByteArray &stream,
                                            const std::function<QStringList(const QByteArray &)> &sections)
    {
        auto task =
            std::make_shared<std::packaged_task<QStringList()>>([stream, sections] { return sections(stream); });
        std::shared_future<QStringList> result = task->get_future().share();
        fPool.start([task] { (*task)(); });
        return result;
    }

private:
    QThreadPool fPool;
};

namespace
{
const QString kIMS = QStringLiteral("http://www.imsglobal.org/xsd/");
const QString kXsi = QStringLiteral("http://www.w3.org/2001/XMLSchema-instance");

using L1 = QLatin1StringView;

// The label of item index (from 0): the text's own numbering, letters when the text numbers nothing.
QString ItemLabel(const TBaseQuestion &text, int index)
{
    const QString label = text.GetItemString(index + 1);
    return label.isEmpty() ? NumberToText(index + 1, nsUpperCase) : label;
}

QString OptionLabel(const TEMQuestion &text, int index)
{
    const QString label = text.GetOptionString(index + 1);
    return label.isEmpty() ? NumberToText(index + 1, nsUpperCase) : label;
}

// The text in the export language, else the first one.
TBaseQuestion *LanguageText(const TQuestion &q)
{
    TBaseQuestion *text = q.Text(Defaults->Language);
    return text ? text : q.Text(0);
}

// The HTML of a text as an XHTML fragment that any reader takes: no line breaks between the tags (a reader would
// keep them as blanks), empty elements closed, only the entities XML knows, and the converter's character styles
// also said by the elements every HTML reader knows, so that bold, italic and underline survive a reader that
// ignores style attributes.
QString QTIXhtml(const QString &html)
{
    static const QRegularExpression kTag(QStringLiteral("<(/?)([A-Za-z][A-Za-z0-9]*)([^>]*)>"));
    static const QRegularExpression kStyle(QStringLiteral("style=\"([^\"]*)\""));
    QString out;
    QStringList open; // per open span: the elements added inside it, innermost last
    qsizetype last = 0;
    auto text = [&](qsizetype from, qsizetype to) {
        QString t = html.mid(from, to - from);
        t.remove(QLatin1Char('\r'));
        t.remove(QLatin1Char('\n'));
        t.replace(QStringLiteral("&nbsp;"), QStringLiteral("&#160;"));
        t.replace(QStringLiteral("&emsp;"), QStringLiteral("&#8195;"));
        out += t;
    };
    for (auto it = kTag.globalMatch(html); it.hasNext();) {
        const QRegularExpressionMatch m = it.next();
        text(last, m.capturedStart());
        last = m.capturedEnd();
        const bool closing = !m.captured(1).isEmpty();
        const QString name = m.captured(2).toLower();
        QString attributes = m.captured(3);
        // Only our converter's own output comes here: its tags nest, its attribute values hold no ">".
        if (name == QLatin1String("body"))
            continue;
        if (name == QLatin1String("img") || name == QLatin1String("br")) {
            if (attributes.endsWith(QLatin1Char('/')))
                attributes.chop(1);
            attributes = attributes.trimmed();
            out += QLatin1Char('<') + name + (attributes.isEmpty() ? QString() : QLatin1Char(' ') + attributes) +
                   QStringLiteral("/>");
            continue;
        }
        if (name != QLatin1String("span")) {
            out += m.captured(0);
            continue;
        }
        if (closing) {
            const QStringList inner =
                open.isEmpty() ? QStringList() : open.takeLast().split(QLatin1Char(' '), Qt::SkipEmptyParts);
            for (auto e = inner.crbegin(); e != inner.crend(); ++e)
                out += QStringLiteral("</") + *e + QLatin1Char('>');
            out += m.captured(0);
            continue;
        }
        const QString style = kStyle.match(attributes).captured(1);
        QStringList inner;
        if (style.contains(QLatin1String("font-weight:bold")))
            inner << QStringLiteral("b");
        if (style.contains(QLatin1String("font-style:italic")))
            inner << QStringLiteral("i");
        if (style.contains(QLatin1String("text-decoration:")) && style.contains(QLatin1String("underline")))
            inner << QStringLiteral("u");
        if (style.contains(QLatin1String("vertical-align:super")))
            inner << QStringLiteral("sup");
        else if (style.contains(QLatin1String("vertical-align:sub")))
            inner << QStringLiteral("sub");
        out += m.captured(0);
        for (const QString &e : inner)
            out += QLatin1Char('<') + e + QLatin1Char('>');
        open << inner.join(QLatin1Char(' '));
    }
    text(last, html.size());
    return out;
}
} // namespace

QString QTILanguageCode(TLanguage language)
{
    switch (language) {
    case lnGerman:
        return QStringLiteral("de");
    case lnSpanish:
        return QStringLiteral("es");
    case lnFrench:
        return QStringLiteral("fr");
    case lnItalian:
        return QStringLiteral("it");
    case lnPortuguese:
        return QStringLiteral("pt");
    case lnEnglish:
        break;
    }
    return QStringLiteral("en-GB");
}

TQTIExportOptions TQTIExportOptions::FromDefaults(const QString &zipFileName)
{
    TQTIExportOptions o;
    o.ZipFileName = zipFileName;
    o.Namespaces = (Defaults->QTIExportOptions & 1) != 0;
    o.Manifest = (Defaults->QTIExportOptions & 2) != 0;
    o.TextStyle = Defaults->ExportTextStyle;
    o.ImageStyle = Defaults->ExportImageStyle;
    o.ShowFeedback = Defaults->ShowFeedback;
    o.Language = Defaults->ExportLanguage;
    return o;
}

TQTIPackageWriter::TQTIPackageWriter(const TQTIExportOptions &options)
    : CategoryPath([this](const QString &bank, int category) { return StoredCategoryPath(bank, category); }),
      VCardOf([this](const QString &fullName) {
          auto found = fVCards.find(fullName);
          if (found == fVCards.end())
              found = fVCards.insert(fullName, UserVCardFromFullName(MainConnection(), fullName));
          return *found;
      }),
      fOptions(options)
{
}

TQTIPackageWriter::~TQTIPackageWriter() = default;

QString TQTIPackageWriter::StoredCategoryPath(const QString &bank, int category)
{
    // One read of a bank's categories serves every question of that bank in the package.
    auto rows = fCategories.find(bank);
    if (rows == fCategories.end()) {
        rows = fCategories.insert(bank, {});
        TCategory tree;
        tree.LoadFromDatabase(dmTHADOData->dbADOMain, bank, 0);
        std::function<void(const TCategory &)> collect = [&](const TCategory &node) {
            for (int i = 0; i < node.Categories().Count(); ++i) {
                const TCategory *c = node.Categories().Items(i);
                rows->insert(c->Number(), {c->Description(), c->Parent()});
                collect(*c);
            }
        };
        collect(tree);
    }
    QStringList parts;
    QSet<int> seen;
    for (int number = category; rows->contains(number); number = rows->value(number).second) {
        if (seen.contains(number)) {
            const QString note = QStringLiteral("%1 %2 of %3 '%4' is among its own parents; its path was cut at "
                                                "\"%5\".")
                                     .arg(Defaults->CategoryLabel)
                                     .arg(category)
                                     .arg(Defaults->BankLabel, bank, parts.join(QLatin1Char('\\')));
            if (!fNotes.contains(note))
                fNotes.append(note);
            break;
        }
        seen.insert(number);
        parts.prepend(rows->value(number).first);
    }
    return parts.join(QLatin1Char('\\'));
}

void TQTIPackageWriter::Field(TQTIXmlWriter &w, const QString &what)
{
    w.SetField(fWhere + what, ++fFieldOrder);
}

QStringList TQTIPackageWriter::ReplacedMessages() const
{
    // One line a field, in the order the fields were written, however many times and on whichever thread.
    std::vector<TQTIReplaced> all = fReplaced;
    std::stable_sort(all.begin(), all.end(),
                     [](const TQTIReplaced &a, const TQTIReplaced &b) { return a.Order < b.Order; });
    QStringList fields;
    QHash<QString, QList<char32_t>> chars;
    for (const TQTIReplaced &r : all) {
        if (!chars.contains(r.Field))
            fields << r.Field;
        if (!chars[r.Field].contains(r.Char))
            chars[r.Field] << r.Char;
    }
    QStringList messages;
    for (const QString &field : fields) {
        QStringList breaks, others;
        for (char32_t c : chars.value(field))
            (c == 0xB ? breaks : others) << QStringLiteral("U+%1").arg(uint(c), 4, 16, QLatin1Char('0')).toUpper();
        QStringList parts;
        if (!breaks.isEmpty())
            parts << breaks.join(QStringLiteral(", ")) + QStringLiteral(" by a line break");
        if (!others.isEmpty())
            parts << others.join(QStringLiteral(", ")) + QStringLiteral(" by U+FFFD");
        messages << QStringLiteral("%1: characters XML does not allow were replaced (%2).")
                        .arg(field, parts.join(QStringLiteral("; ")));
    }
    return messages;
}

QString TQTIPackageWriter::Score(float value, float bankValue) const
{
    if (std::isnan(value) && !fOptions.FromExam)
        value = bankValue;
    return QTIScoreText(value);
}

namespace
{

// The HTML of a text as the CDATA sections of its element: a "]]>" inside would end a section early, so it is split
// over two.
QStringList HtmlSections(const QString &html)
{
    QString body = QTIXhtml(html);
    body.remove(QChar(0));
    const QStringList pieces = body.split(QStringLiteral("]]>"));
    QStringList sections;
    for (int i = 0; i < pieces.size(); ++i) {
        const QString head = i > 0 ? QStringLiteral(">") : QString();
        const QString tail = i + 1 < pieces.size() ? QStringLiteral("]]") : QString();
        sections << head + pieces[i] + tail;
    }
    return sections;
}

} // namespace

// A picture of a text, as its material names it.
struct TQTIPicture {
    QString Uri, Type, Height, Width;
};

namespace
{
void WritePicture(TQTIXmlWriter &w, const TQTIPicture &picture)
{
    w.Start(L1("matimage"));
    w.Attribute(L1("uri"), picture.Uri);
    w.Attribute(L1("imagtype"), picture.Type);
    w.Attribute(L1("height"), picture.Height);
    w.Attribute(L1("width"), picture.Width);
    w.End();
}

void StartMetadata(TQTIXmlWriter &w)
{
    w.Start(L1("qtimetadata"));
    w.Start(L1("vocabulary"));
    w.Attribute(L1("uri"), u"imsqtiv1p2_metadata.txt");
    w.Attribute(L1("vocab_type"), u"text/plain");
    w.End();
}

void MetadataField(TQTIXmlWriter &w, const QString &label, const QString &entry)
{
    w.Start(L1("qtimetadatafield"));
    w.TextElement(L1("fieldlabel"), label);
    w.TextElement(L1("fieldentry"), entry);
    w.End();
}

void LangString(TQTIXmlWriter &w, const QString &language, QLatin1StringView tag, const QString &text)
{
    w.Start(tag);
    w.Start(L1("imsmd:langstring"));
    w.Attribute(L1("xml:lang"), language);
    w.Text(text);
    w.End();
    w.End();
}

void SourceValue(TQTIXmlWriter &w, const QString &language, QLatin1StringView tag, const QString &source,
                 const QString &value)
{
    w.Start(tag);
    LangString(w, language, L1("imsmd:source"), source);
    LangString(w, language, L1("imsmd:value"), value);
    w.End();
}

// Starts a condition that the response equals value and sets or adds score; the condition is left open for its
// feedback links.
void StartCondition(TQTIXmlWriter &w, const QString &respident, const QString &value, const QString &score, bool add,
                    bool negate, bool continues = false)
{
    w.Start(L1("respcondition"));
    if (continues)
        w.Attribute(L1("continue"), u"Yes");
    w.Start(L1("conditionvar"));
    if (negate)
        w.Start(L1("not"));
    w.Start(L1("varequal"));
    w.Attribute(L1("respident"), respident);
    w.Text(value);
    w.End();
    if (negate)
        w.End();
    w.End();
    w.Start(L1("setvar"));
    // The declared variable is "Score": without the name a strict player would set "SCORE".
    w.Attribute(L1("varname"), u"Score");
    if (add)
        w.Attribute(L1("action"), u"Add");
    w.Text(score);
    w.End();
}

void FeedbackLink(TQTIXmlWriter &w, const QString &link, bool hint)
{
    w.Start(L1("displayfeedback"));
    if (hint)
        w.Attribute(L1("feedbacktype"), u"Hint");
    w.Attribute(L1("linkrefid"), link);
    w.End();
}
} // namespace

void TQTIPackageWriter::WriteText(const QByteArray &stream, const QString &code, const TTextMarks &marks)
{
    TQTIXmlWriter &w = *fXml;
    const auto startText = [&](const char16_t *type) {
        w.Start(L1("mattext"));
        if (type)
            w.Attribute(L1("texttype"), type);
        if (!marks.Label.isEmpty())
            w.Attribute(L1("label"), marks.Label);
    };
    if (stream.isEmpty()) {
        startText(marks.Typed ? u"text/plain" : nullptr);
        w.End();
        return;
    }
    // A text without pictures has no files to write and nothing to add to the list of pictures: its HTML is needed
    // only in the HTML style, and it is made beside the building.
    const bool noPictures = TQTIHtmlConversions::Takes(stream);
    if (noPictures && fConversions && fOptions.TextStyle == tsHTML) {
        startText(u"text/html");
        w.Sections(fConversions->Convert(
            stream, [](const QByteArray &text) { return HtmlSections(AddQTIText(text, nullptr, 2, nullptr, false)); }));
        w.End();
        return;
    }
    fImages->SetPrefix(QFileInfo(fBaseFileName).completeBaseName() + code);
    const int before = fImages->Count();
    // The pictures are written in every text style; the HTML also gives their tags.
    const QString html =
        noPictures && fOptions.TextStyle != tsHTML ? QString() : AddQTIText(stream, nullptr, 2, fImages, false);
    // The pictures stand before their text.
    for (int i = before; i < fImages->Count(); ++i) {
        const THTMLImage *image = fImages->Items(i);
        const TQTIPicture picture{fImages->Strings(i), image->Mime(), image->Height(), image->Width()};
        if (!fFileList.contains(picture.Uri))
            fFileList.append(picture.Uri);
        WritePicture(w, picture);
        if (marks.Pictures)
            marks.Pictures->push_back(picture);
    }
    switch (fOptions.TextStyle) {
    case tsPlain: {
        TRichDocument rich;
        rich.LoadFromStream(stream);
        QString text = rich.Text();
        text.remove(QChar(0));
        startText(u"text/plain");
        w.Text(text);
        break;
    }
    case tsRTF: {
        // The stored RTF as it is, its line breaks kept so that no control word runs into the next line.
        QString text = QString::fromLatin1(stream);
        text.remove(QChar(0));
        startText(u"text/rtf");
        w.Text(text);
        break;
    }
    case tsHTML: {
        startText(u"text/html");
        for (const QString &section : HtmlSections(html))
            w.Cdata(section);
        break;
    }
    }
    w.End();
}

void TQTIPackageWriter::WriteMaterialText(const QByteArray &stream, const QString &code, const TTextMarks &marks)
{
    fXml->Start(L1("material"));
    WriteText(stream, code, marks);
    fXml->End();
}

void TQTIPackageWriter::WriteItem(const TQTIExportEntry &entry, int stemNo)
{
    TQTIXmlWriter &w = *fXml;
    TQuestion &q = *entry.Question;
    TBaseQuestion *text = LanguageText(q);
    const TQuestionBankDefaults &bank = fOptions.BankScores;
    const QString ql = Defaults->QuestionLabel.toUpper();
    const QString ol = Defaults->OptionLabel.toUpper();
    const TQuestionStyleTraits &traits = QuestionStyleTraits(q.Style());
    // A style whose items are questions of their own writes one item per stem, with the stem's text and scores.
    const TCustomItem *stem = text && traits.ItemsAreExamQuestions ? text->GetItem(stemNo - 1) : nullptr;
    // Taken out of the optional at once: GCC at -O2 otherwise warns that the scores read below may be unset.
    const std::optional<TAnswerScores> given = text ? text->AnswerScores(stemNo - 1) : std::nullopt;
    const bool scored = given.has_value();
    const TAnswerScores scores = given.value_or(TAnswerScores{});
    bool hotspots = false, statements = false;
    if (text)
        VisitEveryStyle(
            *text, [&](const TSCAQuestion &) { hotspots = q.Hotspots(); },
            [&](const TMTFQuestion &) { statements = true; },
            TNothingFor<TSTFQuestion, TEMQuestion, TEssayQuestion, TSWAQuestion, TOSCEStation>{});
    const bool feedback = fOptions.ShowFeedback;
    const QString cardinality = traits.MultipleResponse ? QStringLiteral("Multiple") : QStringLiteral("Single");

    // A score that is unset is the bank's, except for a question of an examination.
    const auto scoreOf = [this](float value, float bankValue) {
        return std::isnan(value) && !fOptions.FromExam ? bankValue : value;
    };
    QString correct = QStringLiteral("0.00"), incorrect = correct, voidScore = correct, maximum = correct;
    // Every scored style has the same three scores; only the maximum differs (all statements for MTF).
    if (scored) {
        correct = Score(scores.Correct, bank.CorrectScore);
        incorrect = Score(scores.Incorrect, bank.IncorrectScore);
        voidScore = Score(scores.Void, bank.VoidScore);
        maximum = Score(float(scores.Answers) * scoreOf(scores.Correct, bank.CorrectScore), NAN);
    }
    if (scored && statements) {
        // The most its statements give: each keyed one the better of right and wrong, a void one nothing; or the
        // void score of every statement, for no answer.
        const float right = scoreOf(scores.Correct, bank.CorrectScore);
        const float wrong = scoreOf(scores.Incorrect, bank.IncorrectScore);
        float best = 0;
        VisitSomeStyles(*text, [&](const TMTFQuestion &mtf) {
            for (int i = 0; i < int(mtf.Items().size()); ++i)
                if (const TMTFItem *it = mtf.MTFItem(i); it && it->Answer() >= 0)
                    best += std::max(right, wrong);
        });
        const float unanswered = float(text->Items().size()) * scoreOf(scores.Void, bank.VoidScore);
        maximum = Score(std::max(best, unanswered), NAN);
    }

    Field(w, QStringLiteral("title"));
    w.Start(L1("item"));
    w.Attribute(L1("title"), q.Title());
    QString ident = QTIPrefix() + QStringLiteral("I_") + entry.Source + QLatin1Char('_') + QString::number(q.Number());
    if (traits.ItemsAreExamQuestions)
        ident += QLatin1Char('_') + QString::number(stemNo);
    Field(w, QStringLiteral("identifier"));
    w.Attribute(L1("ident"), ident);

    w.Start(L1("itemmetadata"));
    StartMetadata(w);
    MetadataField(w, QStringLiteral("qmd_computerscored"), QStringLiteral("Yes"));
    MetadataField(w, QStringLiteral("qmd_feedbackpermitted"), feedback ? QStringLiteral("Yes") : QStringLiteral("No"));
    MetadataField(w, QStringLiteral("qmd_itemtype"),
                  q.Hotspots() ? QStringLiteral("XY-coordinate") : QStringLiteral("Logical Identifier"));
    MetadataField(w, QStringLiteral("qmd_absolutescore_max"), maximum);
    MetadataField(w, QStringLiteral("qmd_renderingtype"),
                  q.Hotspots() ? QStringLiteral("Hotspot") : QStringLiteral("Choice"));
    MetadataField(w, QStringLiteral("qmd_responsetype"), cardinality);
    MetadataField(w, QStringLiteral("qmd_scoringpermitted"), QStringLiteral("Yes"));
    MetadataField(w, QStringLiteral("qmd_toolvendor"), GetCompanyName());
    Field(w, QStringLiteral("sub-test"));
    if (q.SubTestCount() > 0)
        MetadataField(w, QStringLiteral("qmd_topic"), q.GetSubTest(0));
    w.End(); // qtimetadata
    w.End(); // itemmetadata

    w.Start(L1("presentation"));
    std::vector<TQTIPicture> stemPictures;
    Field(w, stem ? QStringLiteral("stem %1").arg(stemNo) : QStringLiteral("text"));
    if (stem)
        WriteMaterialText(stem->Text(), QStringLiteral("Q%1I").arg(stemNo), {{}, false, &stemPictures});
    else
        WriteMaterialText(text ? text->Text() : QByteArray(), QStringLiteral("Q"), {{}, false, &stemPictures});

    const QString respident = QString::number(stem ? stemNo : 1);
    w.Start(hotspots ? L1("response_xy") : L1("response_lid"));
    w.Attribute(L1("ident"), respident);
    w.Attribute(L1("rcardinality"), cardinality);
    const int items = text ? int(text->Items().size()) : 0;
    if (hotspots && !stemPictures.empty()) {
        w.Start(L1("render_hotspot"));
        w.Start(L1("material"));
        for (const TQTIPicture &picture : stemPictures)
            WritePicture(w, picture);
        w.End();
        w.End();
    } else {
        w.Start(L1("render_choice"));
        w.Attribute(L1("shuffle"), u"No");
        auto itemLabels = [&](const TBaseQuestion &) {
            for (int i = 0; i < items; ++i) {
                Field(w, QStringLiteral("item ") + ItemLabel(*text, i));
                w.Start(L1("response_label"));
                w.Attribute(L1("ident"), ItemLabel(*text, i));
                WriteMaterialText(text->GetItem(i)->Text(), QStringLiteral("Q%1I").arg(i + 1));
                w.End();
            }
        };
        if (text)
            VisitEveryStyle(
                *text, [&](const TSCAQuestion &sca) { itemLabels(sca); },
                [&](const TMTFQuestion &mtf) { itemLabels(mtf); },
                [&](const TSTFQuestion &) {
                    for (const QString &tf : {QStringLiteral("True"), QStringLiteral("False")}) {
                        w.Start(L1("response_label"));
                        w.Attribute(L1("ident"), tf);
                        w.Start(L1("material"));
                        w.Start(L1("mattext"));
                        w.Attribute(L1("texttype"), u"text/plain");
                        w.Text(tf);
                        w.End();
                        w.End();
                        w.End();
                    }
                },
                [&](const TEMQuestion &em) {
                    for (size_t i = 0; i < em.Options().size(); ++i) {
                        w.Start(L1("response_label"));
                        w.Attribute(L1("ident"), OptionLabel(em, int(i)));
                        w.Start(L1("material"));
                        w.EmptyElement(L1("matref"), L1("linkrefid"), ol + QLatin1Char('_') + QString::number(i + 1));
                        w.End();
                        w.End();
                    }
                },
                TNothingFor<TEssayQuestion, TSWAQuestion, TOSCEStation>{});
        w.End(); // render_choice
    }
    w.End(); // response
    w.End(); // presentation

    // A style answered without items (single true/false) is still scored; any other needs items.
    if (items == 0 && !(scored && !traits.HasItems)) {
        w.End(); // item
        return;
    }
    Field(w, QStringLiteral("scoring"));
    w.Start(L1("resprocessing"));
    w.Start(L1("outcomes"));
    w.Start(L1("decvar"));
    w.Attribute(L1("varname"), u"Score");
    w.Attribute(L1("vartype"), u"Decimal");
    // The statements of MTF add their parts to nothing.
    w.Attribute(L1("defaultval"), scored && statements ? Score(0, 0) : voidScore);
    w.End();
    w.End(); // outcomes
    if (!scored) {
        w.End(); // resprocessing
        w.End(); // item
        return;
    }
    const bool questionFeedback = text && !text->Feedback().isEmpty();
    auto scaConditions = [&](const TSCAQuestion &sca) {
        for (int i = 0; i < items; ++i) {
            const QString label = ItemLabel(*text, i);
            const QString score = sca.Answer() == i + 1 ? correct : incorrect;
            const TSCAItem *it = sca.SCAItem(i);
            if (hotspots && it) {
                w.Start(L1("respcondition"));
                const QRect r = it->Hotspot();
                w.Start(L1("conditionvar"));
                w.Start(L1("varinside"));
                w.Attribute(L1("respident"), respident);
                w.Attribute(L1("areatype"), u"Rectangle");
                w.Text(QStringLiteral("%1,%2,%3,%4").arg(r.left()).arg(r.top()).arg(r.right()).arg(r.bottom()));
                w.End();
                w.End();
                w.Start(L1("setvar"));
                w.Attribute(L1("varname"), u"Score");
                w.Text(score);
                w.End();
            } else {
                StartCondition(w, respident, label, score, false, false);
            }
            if (feedback) {
                if (!text->GetItem(i)->Feedback().isEmpty())
                    FeedbackLink(w, QStringLiteral("FB_") + label, false);
                if (questionFeedback)
                    FeedbackLink(w, QStringLiteral("FB_") + ql, true);
            }
            w.End(); // respcondition
        }
    };
    auto mtfConditions = [&](const TMTFQuestion &mtf) {
        // An item not answered at all scores the void of every statement and ends there, before the conditions of
        // statements left would add to it.
        w.Start(L1("respcondition"));
        w.Start(L1("conditionvar"));
        w.EmptyElement(L1("unanswered"), L1("respident"), respident);
        w.End();
        w.Start(L1("setvar"));
        w.Attribute(L1("varname"), u"Score");
        w.Text(Score(float(items) * scoreOf(scores.Void, bank.VoidScore), NAN));
        w.End();
        w.End(); // respcondition
        // Every statement adds its own part, so a reader that stops at the first condition that holds (the rule
        // of the standard) is told to go on; a void statement adds nothing either way.
        for (int i = 0; i < items; ++i) {
            const QString label = ItemLabel(*text, i);
            const TMTFItem *it = mtf.MTFItem(i);
            const int answer = it ? it->Answer() : 0;
            const QString ticked = answer == 1 ? correct : answer == 0 ? incorrect : QStringLiteral("0.00");
            const QString left = answer == 1 ? incorrect : answer == 0 ? correct : QStringLiteral("0.00");
            StartCondition(w, respident, label, ticked, true, false, true);
            if (feedback && it && !it->Feedback().isEmpty())
                FeedbackLink(w, QStringLiteral("FB_") + label, false);
            if (feedback && questionFeedback && i == 0)
                FeedbackLink(w, QStringLiteral("FB_") + ql, true);
            w.End();
            StartCondition(w, respident, label, left, true, true, true);
            // One of the first statement's two conditions always holds, so the question's feedback always shows.
            if (feedback && questionFeedback && i == 0)
                FeedbackLink(w, QStringLiteral("FB_") + ql, true);
            w.End();
        }
    };
    // The void score is the default, the outcome of no answer; an answer sets its own score in its place.
    auto stfConditions = [&](const TSTFQuestion &stf) {
        for (const auto &[answer, score] :
             {std::pair{stf.Answer(), correct}, std::pair{(stf.Answer() + 1) % 2, incorrect}}) {
            StartCondition(w, respident, TSTFQuestion::AnswerString(answer), score, false, false);
            if (feedback && questionFeedback)
                FeedbackLink(w, QStringLiteral("FB_") + ql, true);
            w.End();
        }
    };
    auto emConditions = [&](const TEMQuestion &em) {
        const TEMItem *emStem = em.Stem(stemNo - 1);
        const bool stemFeedback = !emStem->Feedback().isEmpty() || !emStem->NegFeedback().isEmpty();
        for (size_t i = 0; i < em.Options().size(); ++i) {
            const QString label = OptionLabel(em, int(i));
            StartCondition(w, respident, label, emStem->Answer() == int(i) + 1 ? correct : incorrect, false, false);
            if (feedback && stemFeedback)
                FeedbackLink(w, QStringLiteral("FB_") + label, false);
            if (feedback && questionFeedback)
                FeedbackLink(w, QStringLiteral("FB_") + ql, true);
            w.End();
        }
    };
    VisitEveryStyle(*text, scaConditions, mtfConditions, stfConditions, emConditions,
                    TNothingFor<TEssayQuestion, TSWAQuestion, TOSCEStation>{});
    w.End(); // resprocessing

    if (feedback) {
        // typed: an empty text still says it is plain text.
        auto addFeedback = [&](const QString &id, const QByteArray &stream, const QString &code, bool typed,
                               const QString &field) {
            Field(w, field);
            w.Start(L1("itemfeedback"));
            w.Attribute(L1("ident"), id);
            w.Attribute(L1("view"), u"Candidate");
            WriteMaterialText(stream, code, {{}, typed, nullptr});
            w.End();
        };
        auto itemFeedback = [&](const TBaseQuestion &) {
            for (int i = 0; i < items; ++i)
                if (!text->GetItem(i)->Feedback().isEmpty())
                    addFeedback(QStringLiteral("FB_") + ItemLabel(*text, i), text->GetItem(i)->Feedback(),
                                QStringLiteral("Q%1IF").arg(i + 1), false,
                                QStringLiteral("feedback of item ") + ItemLabel(*text, i));
        };
        VisitEveryStyle(
            *text, [&](const TSCAQuestion &sca) { itemFeedback(sca); },
            [&](const TMTFQuestion &mtf) { itemFeedback(mtf); },
            [&](const TEMQuestion &em) {
                const TEMItem *emStem = em.Stem(stemNo - 1);
                for (size_t i = 0; i < em.Options().size(); ++i) {
                    const bool right = emStem->Answer() == int(i) + 1;
                    addFeedback(QStringLiteral("FB_") + OptionLabel(em, int(i)),
                                right ? emStem->Feedback() : emStem->NegFeedback(), QStringLiteral("Q%1OF").arg(i + 1),
                                true, QStringLiteral("feedback of stem %1").arg(stemNo));
                }
            },
            TNothingFor<TSTFQuestion, TEssayQuestion, TSWAQuestion, TOSCEStation>{});
        if (questionFeedback)
            addFeedback(QStringLiteral("FB_") + ql, text->Feedback(),
                        traits.ItemsAreExamQuestions ? QStringLiteral("Q%1F").arg(stemNo) : QStringLiteral("QF"), false,
                        QStringLiteral("feedback"));
    }
    w.End(); // item
}

void TQTIPackageWriter::WriteSection(const TQTIExportEntry &entry)
{
    TQTIXmlWriter &w = *fXml;
    TQuestion &q = *entry.Question;
    TBaseQuestion *text = LanguageText(q);
    Field(w, QStringLiteral("title"));
    w.Start(L1("section"));
    w.Attribute(L1("title"), q.Title());
    Field(w, QStringLiteral("identifier"));
    w.Attribute(L1("ident"),
                QTIPrefix() + QStringLiteral("S_") + entry.Source + QLatin1Char('_') + QString::number(q.Number()));
    const int stems = text ? int(text->Items().size()) : 0;
    StartMetadata(w);
    MetadataField(w, QStringLiteral("qmd_numberofitems"), QString::number(stems));
    MetadataField(w, QStringLiteral("qmd_sectionsincluded"), QStringLiteral("No"));
    w.End(); // qtimetadata
    w.Start(L1("rubric"));
    w.Start(L1("material"));
    // The rubric holds the question's text and the options its stems answer from.
    int written = 0;
    if (text)
        VisitSomeStyles(*text, [&](const TEMQuestion &em) {
            Field(w, QStringLiteral("text"));
            WriteText(em.Text(), QStringLiteral("Q"));
            const QString ol = Defaults->OptionLabel.toUpper();
            const bool labelsOnly = (em.Layout() & 2) != 0;
            for (size_t i = 0; i < em.Options().size(); ++i) {
                const QString label = ol + QLatin1Char('_') + QString::number(i + 1);
                Field(w, QStringLiteral("option %1").arg(i + 1));
                if (labelsOnly)
                    w.EmptyElement(L1("mattext"), L1("label"), label);
                else
                    WriteText(em.Options()[i]->Text(), QStringLiteral("Q%1O").arg(i + 1), {label, false, nullptr});
            }
            written = stems;
        });
    w.End(); // material
    w.End(); // rubric
    for (int s = 1; s <= written; ++s)
        WriteItem(entry, s);
    w.End(); // section
}

void TQTIPackageWriter::WriteManifest(const TQTIExportEntry &entry)
{
    TQuestion &q = *entry.Question;
    const QString number = QString::number(q.Number());
    const bool em = QuestionStyleTraits(q.Style()).ItemsAreExamQuestions;
    const QString lang = QTILanguageCode(fOptions.Language);
    auto vcardText = [this](const QString &fullName) {
        QString text;
        for (const QString &line : VCardOf ? VCardOf(fullName) : QStringList())
            text += line + QStringLiteral("\r\n");
        return text;
    };

    // Each question's part of the manifest is written one level down as it stands in the whole manifest, and
    // handed to the file writer as the question files are, so that the manifest is never held whole.
    TQTIXmlWriter w(1);
    Field(w, QStringLiteral("identifier"));
    w.Start(L1("manifest"));
    w.Attribute(L1("identifier"), QTIMetadataPrefix() + (em ? "S_" : "I_") + entry.Source + QLatin1Char('_') + number);
    w.Start(L1("metadata"));
    w.TextElement(L1("schema"), u"IMS Content");
    w.TextElement(L1("schemaversion"), u"1.1.2");
    w.Start(L1("imsmd:lom"));

    w.Start(L1("imsmd:general"));
    Field(w, QStringLiteral("title"));
    LangString(w, lang, L1("imsmd:title"), q.Title());
    Field(w, QStringLiteral("identifier"));
    w.Start(L1("imsmd:catalogentry"));
    w.TextElement(L1("imsmd:catalog"), u"Orvendel Tollhaven");
    LangString(w, lang, L1("imsmd:entry"),
               QTIMetadataPrefix() + QStringLiteral("I_") + entry.Source + QLatin1Char('_') + number);
    w.End(); // catalogentry
    w.TextElement(L1("imsmd:language"), lang);
    w.End(); // general

    w.Start(L1("imsmd:lifecycle"));
    Field(w, QStringLiteral("status"));
    SourceValue(w, lang, L1("imsmd:status"), QStringLiteral("TLHVMDv1.0"), q.GetUserStatusString());
    Field(w, QStringLiteral("author"));
    w.Start(L1("imsmd:contribute"));
    SourceValue(w, lang, L1("imsmd:role"), QStringLiteral("LOMv1.0"), QStringLiteral("Author"));
    w.Start(L1("imsmd:centity"));
    w.TextElement(L1("imsmd:vcard"), vcardText(q.Creator()));
    w.End(); // centity
    w.End(); // contribute
    w.End(); // lifecycle

    w.Start(L1("imsmd:relation"));
    SourceValue(w, lang, L1("imsmd:kind"), QStringLiteral("LOMv1.0"), QStringLiteral("IsBasedOn"));
    w.Start(L1("imsmd:resource"));
    Field(w, QStringLiteral("cross reference"));
    LangString(w, lang, L1("imsmd:description"), q.CrossRef());
    w.End(); // resource
    w.End(); // relation

    Field(w, QStringLiteral("history"));
    for (int i = 0; i < q.GetChanges().Count(); ++i) {
        const TChangeRec change = StringToChange(q.GetChanges().Strings(i));
        QString person, when, comment;
        ChangeToFields(change, person, when, comment);
        w.Start(L1("imsmd:annotation"));
        w.Start(L1("imsmd:person"));
        w.TextElement(L1("imsmd:vcard"), vcardText(change.Person));
        w.End();
        w.Start(L1("imsmd:date"));
        w.TextElement(L1("imsmd:datetime"), when);
        w.End();
        LangString(w, lang, L1("imsmd:description"), comment);
        w.End(); // annotation
    }

    Field(w, QStringLiteral("categories"));
    w.Start(L1("imsmd:classification"));
    SourceValue(w, lang, L1("imsmd:purpose"), QStringLiteral("LOMv1.0"), Defaults->CategoryLabel);
    for (int i = 0; i < q.Categories().Count(); ++i) {
        const QString path = CategoryPath ? CategoryPath(q.BankName(), q.Categories().Strings(i).toInt()) : QString();
        if (path.isEmpty())
            continue;
        // Each taxon holds its entry and then the taxon below it.
        w.Start(L1("imsmd:taxonpath"));
        const QStringList parts = path.split(QLatin1Char('\\'));
        for (const QString &part : parts) {
            w.Start(L1("imsmd:taxon"));
            LangString(w, lang, L1("imsmd:entry"), part);
        }
        for (qsizetype p = 0; p < parts.size(); ++p)
            w.End();
        w.End(); // taxonpath
    }
    w.End(); // classification
    Field(w, QStringLiteral("skill"));
    w.Start(L1("imsmd:classification"));
    SourceValue(w, lang, L1("imsmd:purpose"), QStringLiteral("LOMv1.0"), Defaults->SkillLabel);
    w.Start(L1("imsmd:taxonpath"));
    w.Start(L1("imsmd:taxon"));
    LangString(w, lang, L1("imsmd:entry"), q.Skill());
    w.End();
    w.End();
    w.End(); // classification
    w.End(); // lom
    w.End(); // metadata

    w.Start(L1("organizations"));
    w.End();
    Field(w, QStringLiteral("files"));
    w.Start(L1("resources"));
    w.Start(L1("resource"));
    w.Attribute(L1("identifier"), entry.Source + number);
    w.Attribute(L1("type"), u"imsqti_xmlv1p1");
    w.Attribute(L1("href"), fBaseFileName);
    for (const QString &name : fFileList)
        w.EmptyElement(L1("file"), L1("href"), name);
    w.End(); // resource
    w.End(); // resources
    w.End(); // manifest
    if (fFileWriter && !fOptions.VUE)
        fFileWriter->Write(w.Take(), fFolder + QStringLiteral("files/imsmanifest.xml"), true);
}

void TQTIPackageWriter::StartQuestionDocument()
{
    fXml = std::make_unique<TQTIXmlWriter>();
    fXml->Declaration(L1("UTF-16"));
    fXml->Start(L1("questestinterop"));
    if (fOptions.Namespaces) {
        fXml->Attribute(L1("xmlns"), kIMS + QStringLiteral("ims_qtiasiv1p2"));
        fXml->Attribute(L1("xmlns:xsi"), kXsi);
        fXml->Attribute(L1("xsi:schemaLocation"),
                        kIMS + QStringLiteral("ims_qtiasiv1p2 ") + kIMS + QStringLiteral("ims_qtiasiv1p2.xsd"));
    }
}

bool TQTIPackageWriter::SaveQuestionDocument(const QString &path)
{
    fXml->Comment(QStringLiteral(" %1 %2 ").arg(GetProductName(), QDateTime::currentDateTime().toString(Qt::ISODate)));
    fXml->End(); // questestinterop
    TQTIXmlText text = fXml->Take();
    if (fFileWriter) {
        // The builder goes on with the next question and never touches this text again.
        fFileWriter->Write(std::move(text), path);
        return true;
    }
    fError = PutQuestionFile(*fParts, text, path, fReplaced);
    return fError.isEmpty();
}

void TQTIPackageWriter::WriteQuestion(const TQTIExportEntry &entry)
{
    // A style whose items are questions of their own is a section of one item per stem.
    if (QuestionStyleTraits(entry.Question->Style()).ItemsAreExamQuestions)
        WriteSection(entry);
    else
        WriteItem(entry, 1);
}

TQTIExportResult TQTIPackageWriter::SaveToXML(const std::vector<TQTIExportEntry> &questions)
{
    TQTIExportResult result;
    if (questions.empty()) {
        result.Error = QStringLiteral("There are no questions to export.");
        return result;
    }
    const QFileInfo target(fOptions.ZipFileName);
    // The package is built beside its target and replaces the old one only once it is whole.
    TExportStaging staging(target.absolutePath());
    QTemporaryDir temp(staging.IsValid() ? staging.Path(QStringLiteral("parts-XXXXXX")) : QString());
    if (!staging.IsValid() || !temp.isValid()) {
        result.Error = QStringLiteral("Cannot write into the folder %1.").arg(target.absolutePath());
        return result;
    }
    fFolder = temp.path() + QLatin1Char('/');
    QDir().mkpath(fFolder + QStringLiteral("files"));
    const QString files = fFolder + QStringLiteral("files/");
    THTMLImageList images(files, fOptions.ImageStyle, QString());
    fImages = &images;
    fZipList.clear();
    fError.clear();
    fNotes.clear();
    fReplaced.clear();
    fWhere = QStringLiteral("The package, ");

    fXml.reset();
    // The manifest's head and end; the questions' parts go between them as they are written.
    TQTIXmlWriter manifestWriter;
    Field(manifestWriter, QStringLiteral("identifier"));
    manifestWriter.Declaration(L1("UTF-8"));
    manifestWriter.Start(L1("manifest"));
    manifestWriter.Attribute(L1("identifier"),
                             QTIMetadataPrefix() + QStringLiteral("B_") + fOptions.PackageName + QLatin1Char('_') +
                                 QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMddHHmm")));
    manifestWriter.Attribute(L1("xmlns"), kIMS + QStringLiteral("imscp_v1p1"));
    manifestWriter.Attribute(L1("xmlns:imsmd"), kIMS + QStringLiteral("imscmd_v1p2"));
    manifestWriter.Attribute(L1("xmlns:xsi"), kXsi);
    manifestWriter.Attribute(L1("xsi:schemaLocation"),
                             kIMS + QStringLiteral("imscp_v1p1 ") + kIMS + QStringLiteral("imscp_v1p1p3.xsd ") + kIMS +
                                 QStringLiteral("imsmd_v1p2 ") + kIMS + QStringLiteral("imsmd_v1p2p2.xsd"));
    manifestWriter.Start(L1("organizations"));
    manifestWriter.End();
    manifestWriter.Start(L1("resources"));
    manifestWriter.End();
    const QString manifestPath = files + QStringLiteral("imsmanifest.xml");
    TQTIXmlText head = manifestWriter.Take();
    const QString manifestHead = head.Resolve();
    KeepReplaced(head, fReplaced);
    manifestWriter.End();
    const QString manifestEnd = manifestWriter.TakeText();

    const QString label = Defaults->QuestionLabel;
    QString lastKey;
    bool first = true;
    struct TLocked {
        TQuestion *Question;
        std::unique_ptr<TLock> Lock;
    };
    std::vector<TLocked> locks;
    TQTIPackageParts parts(fOptions.HeldBytes);
    fParts = &parts;
    TScopeExit forgetParts([this] { fParts = nullptr; });
    if (QString reason;
        fOptions.Manifest && !fOptions.VUE && !parts.Append(manifestPath, manifestHead.toUtf8(), &reason)) {
        result.Error = QStringLiteral("Cannot write imsmanifest.xml: %1").arg(reason);
        return result;
    }
    TQTIFileWriter fileWriter(parts);
    fFileWriter = &fileWriter;
    const auto finishFiles = [this, &fileWriter] {
        fFileWriter = nullptr;
        const QString failed = fileWriter.Finish();
        for (TQTIReplaced &r : fileWriter.TakeReplaced())
            fReplaced.push_back(std::move(r));
        if (!failed.isEmpty())
            fError = failed;
        return failed.isEmpty();
    };
    TScopeExit stopFiles([&] { finishFiles(); });
    TQTIHtmlConversions conversions;
    fConversions = &conversions;
    TScopeExit stopConversions([this] { fConversions = nullptr; });
    {
        // The questions not yet read are read together, a bank at a time, instead of one round of statements
        // each; a list's own entries, which take their selected items in their own load, are read as before.
        std::vector<TQuestion *> unread;
        for (const TQTIExportEntry &entry : questions)
            if (entry.Question && !entry.Question->IsLoaded() && !dynamic_cast<TDisplayQuestion *>(entry.Question))
                unread.push_back(entry.Question);
        TQuestionStore::LoadEach(unread, llAll);
    }
    if (fOptions.Manifest) {
        // The authors and editors the manifests name, looked up in one statement instead of one each; a question
        // read later in the walk looks its own up as it comes.
        QStringList people;
        for (const TQTIExportEntry &entry : questions)
            if (TQuestion *q = entry.Question; q && q->IsLoaded()) {
                people << q->Creator();
                for (int i = 0; i < q->GetChanges().Count(); ++i)
                    people << StringToChange(q->GetChanges().Strings(i)).Person;
            }
        const QHash<QString, QStringList> cards = UserVCardsFromFullNames(MainConnection(), people);
        for (auto it = cards.cbegin(); it != cards.cend(); ++it)
            fVCards.insert(it.key(), it.value());
    }
    for (size_t c = 0; c < questions.size(); ++c) {
        const TQTIExportEntry &entry = questions[c];
        TQuestion *q = entry.Question;
        fFileList.clear();
        if (Status)
            Status(QStringLiteral("Exporting %1 %2. Please Wait...")
                       .arg(label)
                       .arg(fOptions.FromExam ? int(c) + 1 : (q ? q->Number() : 0)));
        const QString key = q ? entry.Source + QLatin1Char('\\') + QString::number(q->Number()) : QString();
        if (!q || key == lastKey || (!q->IsLoaded() && !q->PartialLoadFromDatabase(999)) || !LanguageText(*q)) {
            result.Messages.append(QStringLiteral("%1 was not exported.").arg(label));
            continue;
        }
        lastKey = key;
        fWhere = QStringLiteral("%1 %2, ").arg(label).arg(q->Number());
        if (fOptions.LockForExport && q->ExportStatus() != xstExported && fOptions.LocksHeld) {
            locks.push_back({q, nullptr});
        } else if (fOptions.LockForExport && q->ExportStatus() != xstExported) {
            // Marked only once the zip is written, and only while nobody else has the question open.
            auto lock = std::make_unique<TLock>(dmTHADOData->dbADOMain, QString(), 0, Defaults->CurrentUserName(),
                                                q->LockObject(), QStringLiteral("qn"));
            QString failure;
            try {
                if (lock->Obtain())
                    locks.push_back({q, std::move(lock)});
                else
                    failure = lock->Message();
            } catch (const std::exception &e) {
                failure = QString::fromUtf8(e.what());
            }
            if (!failure.isEmpty())
                result.Messages.append(
                    QStringLiteral("%1 %2 was not locked for export: %3").arg(label).arg(q->Number()).arg(failure));
        }
        fBaseFileName = fOptions.Manifest ? entry.Source + QString::number(q->Number()) + QStringLiteral(".xml")
                                          : QStringLiteral("item%1.xml").arg(c);
        if (fOptions.Manifest)
            fFileList.append(fBaseFileName);
        if (fOptions.Manifest || first)
            StartQuestionDocument();
        first = false;
        WriteQuestion(entry);
        // A package missing a picture is no package: nothing is written, and the picture is named.
        if (!images.WriteError().isEmpty()) {
            result.Error = images.WriteError();
            return result;
        }
        if (fOptions.Manifest) {
            if (!fOptions.VUE) {
                if (!SaveQuestionDocument(files + fBaseFileName)) {
                    result.Error = fError;
                    return result;
                }
            }
            for (const QString &name : fFileList)
                if (!fOptions.VUE || name.contains(QLatin1String("jpg"), Qt::CaseInsensitive))
                    fZipList.append(name);
            WriteManifest(entry);
        } else {
            // The single file carries its pictures too.
            for (const QString &name : fFileList)
                if (!fOptions.VUE || name.contains(QLatin1String("jpg"), Qt::CaseInsensitive))
                    fZipList.append(name);
        }
    }
    if (!finishFiles()) {
        result.Error = fError;
        return result;
    }
    if (!fXml) {
        result.Error = QStringLiteral("No question could be exported.");
        return result;
    }
    if (fOptions.Manifest) {
        if (!fOptions.VUE) {
            if (QString reason; !parts.Append(manifestPath, manifestEnd.toUtf8(), &reason)) {
                result.Error = QStringLiteral("Cannot write imsmanifest.xml: %1").arg(reason);
                return result;
            }
            fZipList.append(QStringLiteral("imsmanifest.xml"));
        }
    } else if (!fOptions.VUE) {
        if (!SaveQuestionDocument(files + QStringLiteral("items.xml"))) {
            result.Error = fError;
            return result;
        }
        fZipList.prepend(QStringLiteral("items.xml"));
    }
    fZipList.removeDuplicates();
    const QString zipPath = staging.Path(target.fileName());
    if (!fZipList.isEmpty()) {
        TFakeXceedZip zip;
        zip.SetZipFileName(zipPath);
        zip.SetUsePaths(false);
        // The question files are small and alike: zlib's fastest level packs them nearly as tight in a third of the
        // time, and packing was about a third of the export.
        zip.SetCompression(2);
        // The pictures are packed already: deflating them again costs time and wins nothing.
        zip.SetStoredExtensions(zip.StoredExtensions() + QStringLiteral(";.PNG;.JPG;.JPEG;.GIF"));
        for (const QString &name : fZipList)
            zip.FilesToProcess().Add(files + name);
        if (QString reason; !parts.HandTo(zip, &reason)) {
            result.Error = QStringLiteral("Cannot write imsmanifest.xml: %1").arg(reason);
            return result;
        }
        const int rc = zip.Add();
        if (rc != 0) {
            result.Error =
                QStringLiteral("Zip Error Code %1").arg(rc) +
                QStringLiteral("\nCannot create file \"%1\". %2").arg(target.absoluteFilePath(), zip.Message());
            return result;
        }
    }
    // The vendor's package of questions without JPEG pictures has nothing of its own: its caller adds the rest.
    const bool nothingToZip = fZipList.isEmpty() && fOptions.VUE;
    QStringList moved;
    QString error;
    if (!nothingToZip && !staging.Commit(moved, error)) {
        result.Error = error;
        return result;
    }
    for (TLocked &locked : locks) {
        TQuestion *q = locked.Question;
        q->SetExportStatus(xstExported);
        q->SetChanger(Defaults->CurrentUserName());
        q->SetChangedDate(Date());
        q->AddChange(QString(), label + QStringLiteral(" locked for export."));
        try {
            // The list's questions need not keep a table of their own: the mark goes into the stored row.
            auto row = TQuestionCommands::QuestionRow(q->BankName(), q->Number());
            if (row->IsEmpty())
                throw std::runtime_error("the question is no longer in the bank");
            TTransaction transaction(dmTHADOData->dbADOMain);
            row->Edit();
            q->PartialSaveToFile(row.get(), 1);
            q->SetTable(nullptr);
            transaction.Commit();
        } catch (const std::exception &e) {
            q->SetTable(nullptr);
            result.Messages.append(QStringLiteral("%1 %2 was not locked for export: %3")
                                       .arg(label)
                                       .arg(q->Number())
                                       .arg(QString::fromUtf8(e.what())));
        }
        if (locked.Lock)
            locked.Lock->Release();
    }
    result.Messages.append(fNotes);
    result.Messages.append(ReplacedMessages());
    result.Entries = fZipList;
    result.Ok = true;
    fImages = nullptr;
    return result;
}
