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
#include "model/Category.h"
#include "model/ChangeRec.h"
#include "model/EMQuestion.h"
#include "model/MTFQuestion.h"
#include "model/Question.h"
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
#include <limits>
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
// The text of a value as the DOM writes it: "&" and "<" always, quotes in attributes, a ">" that would close a
// CDATA end, and in attributes the line ends and tabs (which a reader would turn into blanks) as references.
void AppendEscaped(QString &out, const QString &value, bool attribute)
{
    const QChar *c = value.constData();
    const qsizetype n = value.size();
    // The characters between two that need a reference go over in one piece.
    qsizetype plain = 0;
    for (qsizetype i = 0; i < n; ++i) {
        QLatin1String reference;
        switch (c[i].unicode()) {
        case '<':
            reference = QLatin1String("&lt;");
            break;
        case '&':
            reference = QLatin1String("&amp;");
            break;
        case '"':
            if (attribute)
                reference = QLatin1String("&quot;");
            break;
        case '>':
            if (i >= 2 && c[i - 1] == u']' && c[i - 2] == u']')
                reference = QLatin1String("&gt;");
            break;
        case 0xA:
            if (attribute)
                reference = QLatin1String("&#xa;");
            break;
        case 0xD:
            reference = QLatin1String("&#xd;");
            break;
        case 0x9:
            if (attribute)
                reference = QLatin1String("&#x9;");
            break;
        default:
            break;
        }
        if (reference.isEmpty())
            continue;
        out.append(c + plain, i - plain);
        out += reference;
        plain = i + 1;
    }
    out.append(c + plain, n - plain);
}

// Writes node and what follows it among its siblings as QDomDocument::toString(2) does, straight into one string:
// the DOM's own writer goes through a text stream a few characters at a time, and was most of the file writer's
// time. False for a kind of node the package never holds, for which the caller falls back on the DOM's writer.
bool AppendNodes(QString &out, QDomNode node, int depth)
{
    const QString margin(depth * 2, QLatin1Char(' '));
    for (QDomNode prev; !node.isNull(); prev = node, node = node.nextSibling()) {
        const bool afterText = !prev.isNull() && prev.isText();
        const bool beforeText = !node.nextSibling().isNull() && node.nextSibling().isText();
        switch (node.nodeType()) {
        case QDomNode::ElementNode: {
            if (!afterText)
                out += margin;
            const QDomElement e = node.toElement();
            out += QLatin1Char('<') + e.tagName();
            const QDomNamedNodeMap attributes = e.attributes();
            for (int i = 0; i < attributes.count(); ++i) {
                const QDomAttr a = attributes.item(i).toAttr();
                if (!a.namespaceURI().isNull())
                    return false;
                out += QLatin1Char(' ') + a.name() + QLatin1String("=\"");
                AppendEscaped(out, a.value(), true);
                out += QLatin1Char('"');
            }
            if (e.hasChildNodes()) {
                out += QLatin1Char('>');
                if (!e.firstChild().isText())
                    out += QLatin1Char('\n');
                if (!AppendNodes(out, e.firstChild(), depth + 1))
                    return false;
                if (!e.lastChild().isText())
                    out += margin;
                out += QLatin1String("</") + e.tagName() + QLatin1Char('>');
            } else {
                out += QLatin1String("/>");
            }
            if (!beforeText)
                out += QLatin1Char('\n');
            break;
        }
        case QDomNode::TextNode:
            AppendEscaped(out, node.nodeValue(), false);
            break;
        case QDomNode::CDATASectionNode:
            out += QLatin1String("<![CDATA[") + node.nodeValue() + QLatin1String("]]>");
            break;
        case QDomNode::CommentNode: {
            if (!afterText)
                out += margin;
            const QString value = node.nodeValue();
            out += QLatin1String("<!--") + value +
                   (value.endsWith(QLatin1Char('-')) ? QLatin1String(" ") : QLatin1String("")) + QLatin1String("-->");
            if (!beforeText)
                out += QLatin1Char('\n');
            break;
        }
        case QDomNode::ProcessingInstructionNode: {
            const QDomProcessingInstruction pi = node.toProcessingInstruction();
            out += QLatin1String("<?") + pi.target() + QLatin1Char(' ') + pi.data() + QLatin1String("?>\n");
            break;
        }
        default:
            return false;
        }
    }
    return true;
}

} // namespace

QString QTIDocumentText(const QDomDocument &doc)
{
    QString out;
    out.reserve(32 * 1024);
    if (!doc.doctype().name().isEmpty() || !AppendNodes(out, doc.firstChild(), 0))
        return doc.toString(2);
    return out;
}

namespace
{
// A question file: its document as UTF-16 little-endian with a byte-order mark. Empty, or why it was not written.
QString PutQuestionFile(TQTIPackageParts &parts, const QDomDocument &doc, const QString &path)
{
    QStringEncoder encoder(QStringEncoder::Utf16LE, QStringEncoder::Flag::WriteBom);
    const QByteArray bytes = encoder.encode(QTIDocumentText(doc));
    if (QString reason; !parts.Put(path, bytes, &reason))
        return QStringLiteral("Cannot write %1: %2").arg(QFileInfo(path).fileName(), reason);
    return QString();
}

// A piece of the manifest: the children of its document's root as they stand in the whole manifest, one level
// down, in UTF-8.
QString AppendManifestPiece(TQTIPackageParts &parts, const QDomDocument &doc, const QString &path)
{
    const QString text = QTIDocumentText(doc);
    const qsizetype from = text.indexOf(QLatin1Char('\n')) + 1;
    const qsizetype to = text.lastIndexOf(QLatin1String("</"));
    if (QString reason; !parts.Append(path, text.mid(from, to - from).toUtf8(), &reason))
        return QStringLiteral("Cannot write %1: %2").arg(QFileInfo(path).fileName(), reason);
    return QString();
}
} // namespace

// The question files of a package written on a thread of their own while the next question is built: turning a
// document into text and writing it take half of a package's time and need nothing of the building. Each document
// handed over is one the builder no longer changes; only its text is read here.
class TQTIFileWriter
{
public:
    explicit TQTIFileWriter(TQTIPackageParts &parts) : fParts(parts), fThread([this] { Run(); }) {}
    ~TQTIFileWriter() { Finish(); }

    // A whole question file; piece: a piece of the manifest, added to the end of its file.
    void Write(const QDomDocument &doc, const QString &path, bool piece = false)
    {
        std::unique_lock<std::mutex> lock(fMutex);
        // A bounded queue: a slow disk holds the builder back instead of every document piling up in memory.
        fRoom.wait(lock, [this] { return fJobs.size() < 32; });
        fJobs.push_back({doc, path, piece});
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

private:
    struct TJob {
        QDomDocument Doc;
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
                fError = job.Piece ? AppendManifestPiece(fParts, job.Doc, job.Path)
                                   : PutQuestionFile(fParts, job.Doc, job.Path);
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
    QString fError; // written by the thread only, read after it has ended
    std::thread fThread;
};

// The HTML of the texts without pictures made on a few threads while the builder goes on: turning rich text into
// HTML is most of the building, and such a text touches nothing the builder keeps (the list of pictures and their
// files). The sections of each text go into its element, in the order the texts were written, before its document
// is handed to the file writer; texts with pictures are turned on the builder's thread, as before.
class TQTIHtmlConversions
{
public:
    TQTIHtmlConversions() { fPool.setMaxThreadCount(std::clamp(QThread::idealThreadCount() - 1, 1, 4)); }
    ~TQTIHtmlConversions() { fPool.waitForDone(); }
    TQTIHtmlConversions(const TQTIHtmlConversions &) = delete;
    TQTIHtmlConversions &operator=(const TQTIHtmlConversions &) = delete;

    // Whether the text can be turned off the builder's thread.
    static bool Takes(const QByteArray &stream) { return !stream.contains("\\pict"); }
    void Convert(QDomElement mattext, const QByteArray &stream,
                 const std::function<QStringList(const QByteArray &)> &sections)
    {
        auto task =
            std::make_shared<std::packaged_task<QStringList()>>([stream, sections] { return sections(stream); });
        fJobs.push_back({mattext, task->get_future()});
        fPool.start([task] { (*task)(); });
    }
    // How many texts were handed over so far: a mark for Settle.
    qint64 Handed() const { return fSettled + qint64(fJobs.size()); }
    // Puts the sections of the texts handed over before the mark (all by default) into their elements.
    void Settle(qint64 mark = std::numeric_limits<qint64>::max())
    {
        while (!fJobs.empty() && fSettled < mark) {
            TJob job = std::move(fJobs.front());
            fJobs.pop_front();
            ++fSettled;
            QDomDocument doc = job.Mattext.ownerDocument();
            for (const QString &section : job.Sections.get())
                job.Mattext.appendChild(doc.createCDATASection(section));
        }
    }

private:
    struct TJob {
        QDomElement Mattext;
        std::future<QStringList> Sections;
    };
    QThreadPool fPool;
    std::deque<TJob> fJobs;
    qint64 fSettled = 0;
};

namespace
{
const QString kIMS = QStringLiteral("http://www.imsglobal.org/xsd/");
const QString kXsi = QStringLiteral("http://www.w3.org/2001/XMLSchema-instance");

QDomElement Child(QDomElement parent, const QString &tag)
{
    QDomElement e = parent.ownerDocument().createElement(tag);
    parent.appendChild(e);
    return e;
}

QDomElement TextChild(QDomElement parent, const QString &tag, const QString &text)
{
    QDomElement e = Child(parent, tag);
    e.appendChild(parent.ownerDocument().createTextNode(text));
    return e;
}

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

QDomElement TQTIPackageWriter::WriteText(QDomElement material, const QByteArray &stream, const QString &code)
{
    QDomElement mattext = Child(material, QStringLiteral("mattext"));
    if (stream.isEmpty())
        return mattext;
    QDomDocument doc = material.ownerDocument();
    // A text without pictures has no files to write and nothing to add to the list of pictures: its HTML is needed
    // only in the HTML style, and it is made beside the building.
    const bool noPictures = TQTIHtmlConversions::Takes(stream);
    if (noPictures && fConversions && fOptions.TextStyle == tsHTML) {
        mattext.setAttribute(QStringLiteral("texttype"), QStringLiteral("text/html"));
        fConversions->Convert(mattext, stream, [](const QByteArray &text) {
            return HtmlSections(AddQTIText(text, nullptr, 2, nullptr, false));
        });
        return mattext;
    }
    fImages->SetPrefix(QFileInfo(fBaseFileName).completeBaseName() + code);
    const int before = fImages->Count();
    // The pictures are written in every text style; the HTML also gives their tags.
    const QString html =
        noPictures && fOptions.TextStyle != tsHTML ? QString() : AddQTIText(stream, nullptr, 2, fImages, false);
    switch (fOptions.TextStyle) {
    case tsPlain: {
        TRichDocument rich;
        rich.LoadFromStream(stream);
        mattext.setAttribute(QStringLiteral("texttype"), QStringLiteral("text/plain"));
        QString text = rich.Text();
        text.remove(QChar(0));
        mattext.appendChild(doc.createTextNode(text));
        break;
    }
    case tsRTF: {
        mattext.setAttribute(QStringLiteral("texttype"), QStringLiteral("text/rtf"));
        // The stored RTF as it is, its line breaks kept so that no control word runs into the next line.
        QString text = QString::fromLatin1(stream);
        text.remove(QChar(0));
        mattext.appendChild(doc.createTextNode(text));
        break;
    }
    case tsHTML: {
        mattext.setAttribute(QStringLiteral("texttype"), QStringLiteral("text/html"));
        for (const QString &section : HtmlSections(html))
            mattext.appendChild(doc.createCDATASection(section));
        break;
    }
    }
    for (int i = before; i < fImages->Count(); ++i) {
        const THTMLImage *image = fImages->Items(i);
        const QString name = fImages->Strings(i);
        if (!fFileList.contains(name))
            fFileList.append(name);
        QDomElement matimage = doc.createElement(QStringLiteral("matimage"));
        matimage.setAttribute(QStringLiteral("uri"), name);
        matimage.setAttribute(QStringLiteral("imagtype"), image->Mime());
        matimage.setAttribute(QStringLiteral("height"), image->Height());
        matimage.setAttribute(QStringLiteral("width"), image->Width());
        material.insertBefore(matimage, mattext);
    }
    return mattext;
}

QDomElement TQTIPackageWriter::WriteMaterialText(QDomElement parent, const QByteArray &stream, const QString &code)
{
    return WriteText(Child(parent, QStringLiteral("material")), stream, code);
}

void TQTIPackageWriter::MetadataField(QDomElement qtimetadata, const QString &label, const QString &entry)
{
    QDomElement field = Child(qtimetadata, QStringLiteral("qtimetadatafield"));
    TextChild(field, QStringLiteral("fieldlabel"), label);
    TextChild(field, QStringLiteral("fieldentry"), entry);
}

QDomElement TQTIPackageWriter::Metadata(QDomElement parent)
{
    QDomElement meta = Child(parent, QStringLiteral("qtimetadata"));
    QDomElement vocabulary = Child(meta, QStringLiteral("vocabulary"));
    vocabulary.setAttribute(QStringLiteral("uri"), QStringLiteral("imsqtiv1p2_metadata.txt"));
    vocabulary.setAttribute(QStringLiteral("vocab_type"), QStringLiteral("text/plain"));
    return meta;
}

namespace
{
// What an item needs of a style: its scores, answer and labelled parts, read through one table so that the
// writer does not ask each style in turn.
struct TItemView {
    float Correct = 0, Incorrect = 0, Void = 0, Max = 0;
    bool Multiple = false, TrueFalse = false, Extended = false, Known = false;
    int Answer = 0;
};

QDomElement AddCondition(QDomElement resprocessing, const QString &respident, const QString &value,
                         const QString &score, bool add, bool negate)
{
    QDomElement cond = Child(resprocessing, QStringLiteral("respcondition"));
    QDomElement var = Child(cond, QStringLiteral("conditionvar"));
    if (negate)
        var = Child(var, QStringLiteral("not"));
    TextChild(var, QStringLiteral("varequal"), value).setAttribute(QStringLiteral("respident"), respident);
    QDomElement setvar = TextChild(cond, QStringLiteral("setvar"), score);
    // The declared variable is "Score": without the name a strict player would set "SCORE".
    setvar.setAttribute(QStringLiteral("varname"), QStringLiteral("Score"));
    if (add)
        setvar.setAttribute(QStringLiteral("action"), QStringLiteral("Add"));
    return cond;
}

void AddFeedbackLink(QDomElement cond, const QString &link, bool hint)
{
    QDomElement d = Child(cond, QStringLiteral("displayfeedback"));
    if (hint)
        d.setAttribute(QStringLiteral("feedbacktype"), QStringLiteral("Hint"));
    d.setAttribute(QStringLiteral("linkrefid"), link);
}
} // namespace

void TQTIPackageWriter::WriteItem(QDomElement parent, const TQTIExportEntry &entry, int stemNo)
{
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
    bool hotspots = false;
    if (text)
        VisitSomeStyles(*text, [&](const TSCAQuestion &) { hotspots = q.Hotspots(); });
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

    QDomElement item = Child(parent, QStringLiteral("item"));
    item.setAttribute(QStringLiteral("title"), q.Title());
    QString ident = QTIPrefix() + QStringLiteral("I_") + entry.Source + QLatin1Char('_') + QString::number(q.Number());
    if (traits.ItemsAreExamQuestions)
        ident += QLatin1Char('_') + QString::number(stemNo);
    item.setAttribute(QStringLiteral("ident"), ident);

    QDomElement meta = Metadata(Child(item, QStringLiteral("itemmetadata")));
    MetadataField(meta, QStringLiteral("qmd_computerscored"), QStringLiteral("Yes"));
    MetadataField(meta, QStringLiteral("qmd_feedbackpermitted"),
                  feedback ? QStringLiteral("Yes") : QStringLiteral("No"));
    MetadataField(meta, QStringLiteral("qmd_itemtype"),
                  q.Hotspots() ? QStringLiteral("XY-coordinate") : QStringLiteral("Logical Identifier"));
    MetadataField(meta, QStringLiteral("qmd_absolutescore_max"), maximum);
    MetadataField(meta, QStringLiteral("qmd_renderingtype"),
                  q.Hotspots() ? QStringLiteral("Hotspot") : QStringLiteral("Choice"));
    MetadataField(meta, QStringLiteral("qmd_responsetype"), cardinality);
    MetadataField(meta, QStringLiteral("qmd_scoringpermitted"), QStringLiteral("Yes"));
    MetadataField(meta, QStringLiteral("qmd_toolvendor"), GetCompanyName());
    if (q.SubTestCount() > 0)
        MetadataField(meta, QStringLiteral("qmd_topic"), q.GetSubTest(0));

    QDomElement presentation = Child(item, QStringLiteral("presentation"));
    QDomElement material = Child(presentation, QStringLiteral("material"));
    const int picturesBefore = fImages->Count();
    if (stem)
        WriteText(material, stem->Text(), QStringLiteral("Q%1I").arg(stemNo));
    else
        WriteText(material, text ? text->Text() : QByteArray(), QStringLiteral("Q"));
    const int stemPictures = fImages->Count() - picturesBefore;

    const QString respident = QString::number(stem ? stemNo : 1);
    QDomElement response =
        Child(presentation, hotspots ? QStringLiteral("response_xy") : QStringLiteral("response_lid"));
    response.setAttribute(QStringLiteral("ident"), respident);
    response.setAttribute(QStringLiteral("rcardinality"), cardinality);
    const int items = text ? int(text->Items().size()) : 0;
    if (hotspots && stemPictures > 0) {
        QDomElement hsMaterial = Child(Child(response, QStringLiteral("render_hotspot")), QStringLiteral("material"));
        for (QDomElement img = material.firstChildElement(QStringLiteral("matimage")); !img.isNull();
             img = img.nextSiblingElement(QStringLiteral("matimage")))
            hsMaterial.appendChild(img.cloneNode(true));
    } else {
        QDomElement choice = Child(response, QStringLiteral("render_choice"));
        choice.setAttribute(QStringLiteral("shuffle"), QStringLiteral("No"));
        auto itemLabels = [&](const TBaseQuestion &) {
            for (int i = 0; i < items; ++i) {
                QDomElement label = Child(choice, QStringLiteral("response_label"));
                label.setAttribute(QStringLiteral("ident"), ItemLabel(*text, i));
                WriteMaterialText(label, text->GetItem(i)->Text(), QStringLiteral("Q%1I").arg(i + 1));
            }
        };
        if (text)
            VisitSomeStyles(
                *text, [&](const TSCAQuestion &sca) { itemLabels(sca); },
                [&](const TMTFQuestion &mtf) { itemLabels(mtf); },
                [&](const TSTFQuestion &) {
                    for (const QString &tf : {QStringLiteral("True"), QStringLiteral("False")}) {
                        QDomElement label = Child(choice, QStringLiteral("response_label"));
                        label.setAttribute(QStringLiteral("ident"), tf);
                        QDomElement mattext =
                            TextChild(Child(label, QStringLiteral("material")), QStringLiteral("mattext"), tf);
                        mattext.setAttribute(QStringLiteral("texttype"), QStringLiteral("text/plain"));
                    }
                },
                [&](const TEMQuestion &em) {
                    for (size_t i = 0; i < em.Options().size(); ++i) {
                        QDomElement label = Child(choice, QStringLiteral("response_label"));
                        label.setAttribute(QStringLiteral("ident"), OptionLabel(em, int(i)));
                        Child(Child(label, QStringLiteral("material")), QStringLiteral("matref"))
                            .setAttribute(QStringLiteral("linkrefid"), ol + QLatin1Char('_') + QString::number(i + 1));
                    }
                });
    }

    // A style answered without items (single true/false) is still scored; any other needs items.
    if (items == 0 && !(scored && !traits.HasItems))
        return;
    QDomElement rp = Child(item, QStringLiteral("resprocessing"));
    QDomElement decvar = Child(Child(rp, QStringLiteral("outcomes")), QStringLiteral("decvar"));
    decvar.setAttribute(QStringLiteral("varname"), QStringLiteral("Score"));
    decvar.setAttribute(QStringLiteral("vartype"), QStringLiteral("Decimal"));
    decvar.setAttribute(QStringLiteral("defaultval"), voidScore);
    if (!scored)
        return;
    const bool questionFeedback = text && !text->Feedback().isEmpty();
    auto lastCondition = [&rp] { return rp.lastChildElement(QStringLiteral("respcondition")); };
    auto scaConditions = [&](const TSCAQuestion &sca) {
        for (int i = 0; i < items; ++i) {
            const QString label = ItemLabel(*text, i);
            const QString score = sca.Answer() == i + 1 ? correct : incorrect;
            const TSCAItem *it = sca.SCAItem(i);
            if (hotspots && it) {
                QDomElement cond = Child(rp, QStringLiteral("respcondition"));
                const QRect r = it->Hotspot();
                QDomElement inside =
                    TextChild(Child(cond, QStringLiteral("conditionvar")), QStringLiteral("varinside"),
                              QStringLiteral("%1,%2,%3,%4").arg(r.left()).arg(r.top()).arg(r.right()).arg(r.bottom()));
                inside.setAttribute(QStringLiteral("respident"), respident);
                inside.setAttribute(QStringLiteral("areatype"), QStringLiteral("Rectangle"));
                TextChild(cond, QStringLiteral("setvar"), score)
                    .setAttribute(QStringLiteral("varname"), QStringLiteral("Score"));
            } else {
                AddCondition(rp, respident, label, score, false, false);
            }
            if (feedback) {
                if (!text->GetItem(i)->Feedback().isEmpty())
                    AddFeedbackLink(lastCondition(), QStringLiteral("FB_") + label, false);
                if (questionFeedback)
                    AddFeedbackLink(lastCondition(), QStringLiteral("FB_") + ql, true);
            }
        }
    };
    auto mtfConditions = [&](const TMTFQuestion &mtf) {
        // The statements add their parts to nothing; an item not answered at all scores the void of every
        // statement and ends there, before the conditions of statements left would add to it.
        decvar.setAttribute(QStringLiteral("defaultval"), Score(0, 0));
        QDomElement blank = Child(rp, QStringLiteral("respcondition"));
        Child(Child(blank, QStringLiteral("conditionvar")), QStringLiteral("unanswered"))
            .setAttribute(QStringLiteral("respident"), respident);
        TextChild(blank, QStringLiteral("setvar"), Score(float(items) * scoreOf(scores.Void, bank.VoidScore), NAN))
            .setAttribute(QStringLiteral("varname"), QStringLiteral("Score"));
        // Every statement adds its own part, so a reader that stops at the first condition that holds (the rule
        // of the standard) is told to go on; a void statement adds nothing either way.
        for (int i = 0; i < items; ++i) {
            const QString label = ItemLabel(*text, i);
            const TMTFItem *it = mtf.MTFItem(i);
            const int answer = it ? it->Answer() : 0;
            const QString ticked = answer == 1 ? correct : answer == 0 ? incorrect : QStringLiteral("0.00");
            const QString left = answer == 1 ? incorrect : answer == 0 ? correct : QStringLiteral("0.00");
            QDomElement cond = AddCondition(rp, respident, label, ticked, true, false);
            cond.setAttribute(QStringLiteral("continue"), QStringLiteral("Yes"));
            if (feedback && it && !it->Feedback().isEmpty())
                AddFeedbackLink(cond, QStringLiteral("FB_") + label, false);
            if (feedback && questionFeedback && i == 0)
                AddFeedbackLink(cond, QStringLiteral("FB_") + ql, true);
            QDomElement otherwise = AddCondition(rp, respident, label, left, true, true);
            otherwise.setAttribute(QStringLiteral("continue"), QStringLiteral("Yes"));
            // One of the first statement's two conditions always holds, so the question's feedback always shows.
            if (feedback && questionFeedback && i == 0)
                AddFeedbackLink(otherwise, QStringLiteral("FB_") + ql, true);
        }
    };
    // The void score is the default, the outcome of no answer; an answer sets its own score in its place.
    auto stfConditions = [&](const TSTFQuestion &stf) {
        AddCondition(rp, respident, TSTFQuestion::AnswerString(stf.Answer()), correct, false, false);
        if (feedback && questionFeedback)
            AddFeedbackLink(lastCondition(), QStringLiteral("FB_") + ql, true);
        AddCondition(rp, respident, TSTFQuestion::AnswerString((stf.Answer() + 1) % 2), incorrect, false, false);
        if (feedback && questionFeedback)
            AddFeedbackLink(lastCondition(), QStringLiteral("FB_") + ql, true);
    };
    auto emConditions = [&](const TEMQuestion &em) {
        const TEMItem *emStem = em.Stem(stemNo - 1);
        const bool stemFeedback = !emStem->Feedback().isEmpty() || !emStem->NegFeedback().isEmpty();
        for (size_t i = 0; i < em.Options().size(); ++i) {
            const QString label = OptionLabel(em, int(i));
            AddCondition(rp, respident, label, emStem->Answer() == int(i) + 1 ? correct : incorrect, false, false);
            if (feedback && stemFeedback)
                AddFeedbackLink(lastCondition(), QStringLiteral("FB_") + label, false);
            if (feedback && questionFeedback)
                AddFeedbackLink(lastCondition(), QStringLiteral("FB_") + ql, true);
        }
    };
    VisitSomeStyles(*text, scaConditions, mtfConditions, stfConditions, emConditions);

    if (!feedback)
        return;
    auto addFeedback = [&](const QString &id, const QByteArray &stream, const QString &code) {
        QDomElement fb = Child(item, QStringLiteral("itemfeedback"));
        fb.setAttribute(QStringLiteral("ident"), id);
        fb.setAttribute(QStringLiteral("view"), QStringLiteral("Candidate"));
        return WriteMaterialText(fb, stream, code);
    };
    auto itemFeedback = [&](const TBaseQuestion &) {
        for (int i = 0; i < items; ++i)
            if (!text->GetItem(i)->Feedback().isEmpty())
                addFeedback(QStringLiteral("FB_") + ItemLabel(*text, i), text->GetItem(i)->Feedback(),
                            QStringLiteral("Q%1IF").arg(i + 1));
    };
    VisitSomeStyles(
        *text, [&](const TSCAQuestion &sca) { itemFeedback(sca); }, [&](const TMTFQuestion &mtf) { itemFeedback(mtf); },
        [&](const TEMQuestion &em) {
            const TEMItem *emStem = em.Stem(stemNo - 1);
            for (size_t i = 0; i < em.Options().size(); ++i) {
                const bool right = emStem->Answer() == int(i) + 1;
                QDomElement mattext =
                    addFeedback(QStringLiteral("FB_") + OptionLabel(em, int(i)),
                                right ? emStem->Feedback() : emStem->NegFeedback(), QStringLiteral("Q%1OF").arg(i + 1));
                if (!mattext.hasAttribute(QStringLiteral("texttype")))
                    mattext.setAttribute(QStringLiteral("texttype"), QStringLiteral("text/plain"));
            }
        });
    if (questionFeedback)
        addFeedback(QStringLiteral("FB_") + ql, text->Feedback(),
                    traits.ItemsAreExamQuestions ? QStringLiteral("Q%1F").arg(stemNo) : QStringLiteral("QF"));
}

void TQTIPackageWriter::WriteSection(QDomElement parent, const TQTIExportEntry &entry)
{
    TQuestion &q = *entry.Question;
    TBaseQuestion *text = LanguageText(q);
    QDomElement section = Child(parent, QStringLiteral("section"));
    section.setAttribute(QStringLiteral("title"), q.Title());
    section.setAttribute(QStringLiteral("ident"), QTIPrefix() + QStringLiteral("S_") + entry.Source + QLatin1Char('_') +
                                                      QString::number(q.Number()));
    const int stems = text ? int(text->Items().size()) : 0;
    QDomElement meta = Metadata(section);
    MetadataField(meta, QStringLiteral("qmd_numberofitems"), QString::number(stems));
    MetadataField(meta, QStringLiteral("qmd_sectionsincluded"), QStringLiteral("No"));
    QDomElement material = Child(Child(section, QStringLiteral("rubric")), QStringLiteral("material"));
    // The rubric holds the question's text and the options its stems answer from.
    int written = 0;
    if (text)
        VisitSomeStyles(*text, [&](const TEMQuestion &em) {
            WriteText(material, em.Text(), QStringLiteral("Q"));
            const QString ol = Defaults->OptionLabel.toUpper();
            const bool labelsOnly = (em.Layout() & 2) != 0;
            for (size_t i = 0; i < em.Options().size(); ++i) {
                QDomElement mattext;
                if (labelsOnly)
                    mattext = Child(material, QStringLiteral("mattext"));
                else
                    mattext = WriteText(material, em.Options()[i]->Text(), QStringLiteral("Q%1O").arg(i + 1));
                mattext.setAttribute(QStringLiteral("label"), ol + QLatin1Char('_') + QString::number(i + 1));
            }
            written = stems;
        });
    for (int s = 1; s <= written; ++s)
        WriteItem(section, entry, s);
}

QDomElement TQTIPackageWriter::LangString(QDomElement parent, const QString &tag, const QString &text)
{
    QDomElement e = Child(parent, tag);
    QDomElement ls = TextChild(e, QStringLiteral("imsmd:langstring"), text);
    ls.setAttribute(QStringLiteral("xml:lang"), QTILanguageCode(fOptions.Language));
    return e;
}

QDomElement TQTIPackageWriter::SourceValue(QDomElement parent, const QString &tag, const QString &source,
                                           const QString &value)
{
    QDomElement e = Child(parent, tag);
    LangString(e, QStringLiteral("imsmd:source"), source);
    LangString(e, QStringLiteral("imsmd:value"), value);
    return e;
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

    // Each question's part of the manifest is a document of its own, turned into text beside the building as the
    // question files are, so that the manifest is never held whole.
    QDomDocument piece;
    QDomElement holder = piece.createElement(QStringLiteral("manifest"));
    piece.appendChild(holder);
    QDomElement manifest = Child(holder, QStringLiteral("manifest"));
    manifest.setAttribute(QStringLiteral("identifier"),
                          QTIMetadataPrefix() + (em ? "S_" : "I_") + entry.Source + QLatin1Char('_') + number);
    QDomElement metadata = Child(manifest, QStringLiteral("metadata"));
    TextChild(metadata, QStringLiteral("schema"), QStringLiteral("IMS Content"));
    TextChild(metadata, QStringLiteral("schemaversion"), QStringLiteral("1.1.2"));
    QDomElement lom = Child(metadata, QStringLiteral("imsmd:lom"));

    QDomElement general = Child(lom, QStringLiteral("imsmd:general"));
    LangString(general, QStringLiteral("imsmd:title"), q.Title());
    QDomElement catalogentry = Child(general, QStringLiteral("imsmd:catalogentry"));
    TextChild(catalogentry, QStringLiteral("imsmd:catalog"), QStringLiteral("Orvendel Tollhaven"));
    LangString(catalogentry, QStringLiteral("imsmd:entry"),
               QTIMetadataPrefix() + QStringLiteral("I_") + entry.Source + QLatin1Char('_') + number);
    TextChild(general, QStringLiteral("imsmd:language"), lang);

    QDomElement lifecycle = Child(lom, QStringLiteral("imsmd:lifecycle"));
    SourceValue(lifecycle, QStringLiteral("imsmd:status"), QStringLiteral("TLHVMDv1.0"), q.GetUserStatusString());
    QDomElement contribute = Child(lifecycle, QStringLiteral("imsmd:contribute"));
    SourceValue(contribute, QStringLiteral("imsmd:role"), QStringLiteral("LOMv1.0"), QStringLiteral("Author"));
    TextChild(Child(contribute, QStringLiteral("imsmd:centity")), QStringLiteral("imsmd:vcard"),
              vcardText(q.Creator()));

    QDomElement relation = Child(lom, QStringLiteral("imsmd:relation"));
    SourceValue(relation, QStringLiteral("imsmd:kind"), QStringLiteral("LOMv1.0"), QStringLiteral("IsBasedOn"));
    LangString(Child(relation, QStringLiteral("imsmd:resource")), QStringLiteral("imsmd:description"), q.CrossRef());

    for (int i = 0; i < q.GetChanges().Count(); ++i) {
        const TChangeRec change = StringToChange(q.GetChanges().Strings(i));
        QString person, when, comment;
        ChangeToFields(change, person, when, comment);
        QDomElement annotation = Child(lom, QStringLiteral("imsmd:annotation"));
        TextChild(Child(annotation, QStringLiteral("imsmd:person")), QStringLiteral("imsmd:vcard"),
                  vcardText(change.Person));
        TextChild(Child(annotation, QStringLiteral("imsmd:date")), QStringLiteral("imsmd:datetime"), when);
        LangString(annotation, QStringLiteral("imsmd:description"), comment);
    }

    QDomElement classification = Child(lom, QStringLiteral("imsmd:classification"));
    SourceValue(classification, QStringLiteral("imsmd:purpose"), QStringLiteral("LOMv1.0"), Defaults->CategoryLabel);
    for (int i = 0; i < q.Categories().Count(); ++i) {
        const QString path = CategoryPath ? CategoryPath(q.BankName(), q.Categories().Strings(i).toInt()) : QString();
        if (path.isEmpty())
            continue;
        QDomElement node = Child(classification, QStringLiteral("imsmd:taxonpath"));
        for (const QString &part : path.split(QLatin1Char('\\'))) {
            node = Child(node, QStringLiteral("imsmd:taxon"));
            LangString(node, QStringLiteral("imsmd:entry"), part);
        }
    }
    QDomElement skill = Child(lom, QStringLiteral("imsmd:classification"));
    SourceValue(skill, QStringLiteral("imsmd:purpose"), QStringLiteral("LOMv1.0"), Defaults->SkillLabel);
    LangString(Child(Child(skill, QStringLiteral("imsmd:taxonpath")), QStringLiteral("imsmd:taxon")),
               QStringLiteral("imsmd:entry"), q.Skill());

    Child(manifest, QStringLiteral("organizations"));
    QDomElement resource = Child(Child(manifest, QStringLiteral("resources")), QStringLiteral("resource"));
    resource.setAttribute(QStringLiteral("identifier"), entry.Source + number);
    resource.setAttribute(QStringLiteral("type"), QStringLiteral("imsqti_xmlv1p1"));
    resource.setAttribute(QStringLiteral("href"), fBaseFileName);
    for (const QString &name : fFileList)
        Child(resource, QStringLiteral("file")).setAttribute(QStringLiteral("href"), name);
    if (fFileWriter && !fOptions.VUE)
        fFileWriter->Write(piece, fFolder + QStringLiteral("files/imsmanifest.xml"), true);
}

void TQTIPackageWriter::StartQuestionDocument()
{
    fQuestionDoc = QDomDocument();
    fQuestionDoc.appendChild(fQuestionDoc.createProcessingInstruction(
        QStringLiteral("xml"), QStringLiteral("version=\"1.0\" encoding=\"UTF-16\"")));
    fQuestionRoot = fQuestionDoc.createElement(QStringLiteral("questestinterop"));
    if (fOptions.Namespaces) {
        fQuestionRoot.setAttribute(QStringLiteral("xmlns"), kIMS + QStringLiteral("ims_qtiasiv1p2"));
        fQuestionRoot.setAttribute(QStringLiteral("xmlns:xsi"), kXsi);
        fQuestionRoot.setAttribute(QStringLiteral("xsi:schemaLocation"), kIMS + QStringLiteral("ims_qtiasiv1p2 ") +
                                                                             kIMS +
                                                                             QStringLiteral("ims_qtiasiv1p2.xsd"));
    }
    fQuestionDoc.appendChild(fQuestionRoot);
}

bool TQTIPackageWriter::SaveQuestionDocument(QDomDocument doc, const QString &path)
{
    doc.documentElement().appendChild(doc.createComment(
        QStringLiteral(" %1 %2 ").arg(GetProductName(), QDateTime::currentDateTime().toString(Qt::ISODate))));
    if (fFileWriter) {
        // The builder starts a new document for the next question and never touches this one again.
        fFileWriter->Write(doc, path);
        return true;
    }
    fError = PutQuestionFile(*fParts, doc, path);
    return fError.isEmpty();
}

void TQTIPackageWriter::WriteQuestion(const TQTIExportEntry &entry)
{
    // A style whose items are questions of their own is a section of one item per stem.
    if (QuestionStyleTraits(entry.Question->Style()).ItemsAreExamQuestions)
        WriteSection(fQuestionRoot, entry);
    else
        WriteItem(fQuestionRoot, entry, 1);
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

    fManifestDoc = QDomDocument();
    fManifestDoc.appendChild(fManifestDoc.createProcessingInstruction(
        QStringLiteral("xml"), QStringLiteral("version=\"1.0\" encoding=\"UTF-8\"")));
    fManifestRoot = fManifestDoc.createElement(QStringLiteral("manifest"));
    fManifestRoot.setAttribute(QStringLiteral("identifier"),
                               QTIMetadataPrefix() + QStringLiteral("B_") + fOptions.PackageName + QLatin1Char('_') +
                                   QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMddHHmm")));
    fManifestRoot.setAttribute(QStringLiteral("xmlns"), kIMS + QStringLiteral("imscp_v1p1"));
    fManifestRoot.setAttribute(QStringLiteral("xmlns:imsmd"), kIMS + QStringLiteral("imscmd_v1p2"));
    fManifestRoot.setAttribute(QStringLiteral("xmlns:xsi"), kXsi);
    fManifestRoot.setAttribute(QStringLiteral("xsi:schemaLocation"),
                               kIMS + QStringLiteral("imscp_v1p1 ") + kIMS + QStringLiteral("imscp_v1p1p3.xsd ") +
                                   kIMS + QStringLiteral("imsmd_v1p2 ") + kIMS + QStringLiteral("imsmd_v1p2p2.xsd"));
    Child(fManifestRoot, QStringLiteral("organizations"));
    Child(fManifestRoot, QStringLiteral("resources"));
    fManifestDoc.appendChild(fManifestRoot);
    // The manifest's head and end; the questions' parts go between them as they are written.
    const QString manifestPath = files + QStringLiteral("imsmanifest.xml");
    const QString manifestText = fManifestDoc.toString(2);
    const qsizetype manifestEnd = manifestText.lastIndexOf(QLatin1String("</"));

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
    if (QString reason; fOptions.Manifest && !fOptions.VUE &&
                        !parts.Append(manifestPath, manifestText.left(manifestEnd).toUtf8(), &reason)) {
        result.Error = QStringLiteral("Cannot write imsmanifest.xml: %1").arg(reason);
        return result;
    }
    TQTIFileWriter fileWriter(parts);
    fFileWriter = &fileWriter;
    const auto finishFiles = [this, &fileWriter] {
        fFileWriter = nullptr;
        const QString failed = fileWriter.Finish();
        if (!failed.isEmpty())
            fError = failed;
        return failed.isEmpty();
    };
    TScopeExit stopFiles([&] { finishFiles(); });
    TQTIHtmlConversions conversions;
    fConversions = &conversions;
    TScopeExit stopConversions([this] { fConversions = nullptr; });
    // The question files wait for the HTML of their texts: each is handed to the file writer once the next
    // question is built, so that the conversions run beside the building.
    struct TWaitingFile {
        QDomDocument Doc;
        QString Path;
        qint64 Texts; // the conversions it waits for: those handed over before this mark
    };
    std::deque<TWaitingFile> waiting;
    const auto saveWaiting = [&](size_t keep) {
        while (waiting.size() > keep) {
            TWaitingFile file = std::move(waiting.front());
            waiting.pop_front();
            conversions.Settle(file.Texts);
            if (!SaveQuestionDocument(file.Doc, file.Path))
                return false;
        }
        return true;
    };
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
                waiting.push_back({fQuestionDoc, files + fBaseFileName, conversions.Handed()});
                if (!saveWaiting(1)) {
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
    if (!saveWaiting(0)) {
        result.Error = fError;
        return result;
    }
    conversions.Settle();
    if (!finishFiles()) {
        result.Error = fError;
        return result;
    }
    if (fQuestionRoot.isNull()) {
        result.Error = QStringLiteral("No question could be exported.");
        return result;
    }
    if (fOptions.Manifest) {
        if (!fOptions.VUE) {
            if (QString reason; !parts.Append(manifestPath, manifestText.mid(manifestEnd).toUtf8(), &reason)) {
                result.Error = QStringLiteral("Cannot write imsmanifest.xml: %1").arg(reason);
                return result;
            }
            fZipList.append(QStringLiteral("imsmanifest.xml"));
        }
    } else if (!fOptions.VUE) {
        if (!SaveQuestionDocument(fQuestionDoc, files + QStringLiteral("items.xml"))) {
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
    result.Entries = fZipList;
    result.Ok = true;
    fImages = nullptr;
    return result;
}
