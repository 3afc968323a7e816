#include "exchange/qti/Importer.h"

#include "bankui/QuestionCommands.h"
#include "data/Defaults.h"
#include "data/Lock.h"
#include "data/Recordset.h"
#include "data/User.h"
#include "data/dmTHADOData.h"
#include "data/ovDataset.h"
#include "exchange/ImportSupport.h"
#include "exchange/qti/Identifier.h"
#include "exchange/qti/Scoring.h"
#include "exchange/qti/Text.h"
#include "model/Category.h"
#include "model/ChangeRec.h"
#include "model/EMQuestion.h"
#include "model/MTFQuestion.h"
#include "model/Question.h"
#include "model/SCAQuestion.h"
#include "model/STFQuestion.h"
#include "model/StyleVisitor.h"
#include "richtext/RichDocument.h"
#include "util/Package.h"
#include "util/SysUtils.h"
#include "util/XmlGuard.h"

#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QTextCursor>
#include <QTextDocument>
#include <QXmlStreamReader>
#include <cmath>
#include <optional>
#include <vector>

namespace
{

bool IsStandardNamespace(const QString &uri)
{
    return uri.startsWith(QLatin1String("http://www.imsglobal.org/xsd/ims_qti")) ||
           uri.startsWith(QLatin1String("http://www.imsglobal.org/xsd/imscp"));
}

// Elements of the QTI and content-packaging namespaces written under a prefix the file chose take their plain
// names, the only ones the reader looks for; other prefixes (metadata, extensions) stay as written. The walk keeps
// its own stack, as a file may nest deeper than a call stack reaches.
void DropStandardPrefixes(const QDomElement &root)
{
    std::vector<std::pair<QDomElement, QHash<QString, QString>>> open{{root, {}}};
    while (!open.empty()) {
        auto [e, scope] = std::move(open.back());
        open.pop_back();
        const QDomNamedNodeMap attributes = e.attributes();
        for (int i = 0; i < attributes.count(); ++i) {
            const QString name = attributes.item(i).nodeName();
            if (name.startsWith(QLatin1String("xmlns:")))
                scope.insert(name.mid(6), attributes.item(i).nodeValue());
        }
        const qsizetype colon = e.tagName().indexOf(QLatin1Char(':'));
        if (colon > 0 && IsStandardNamespace(scope.value(e.tagName().left(colon))))
            e.setTagName(e.tagName().mid(colon + 1));
        for (QDomElement child = e.firstChildElement(); !child.isNull(); child = child.nextSiblingElement())
            open.emplace_back(child, scope);
    }
}
struct TRespCondition {
    QString Title;
    QStringList Options;    // the values it asks to be chosen
    QStringList NotOptions; // the values it asks to be left
    QStringList RespId;
    QString ResponseFeedbackId;
    QString QuestionFeedbackId;
    // It tests <other/>: it holds when no other condition does, and names no choice.
    bool Other = false;
};

QString ChildText(const QDomElement &e, const QString &path)
{
    QDomElement node = e;
    for (const QString &tag : path.split(QLatin1Char('/')))
        node = node.firstChildElement(tag);
    return node.text();
}

// The answer labels of a render_choice, however deep its flow_labels hold them (a null element for a flow_label
// that holds none).
void CollectLabels(const QDomElement &parent, QList<QDomElement> &labels)
{
    for (QDomElement e = parent.firstChildElement(); !e.isNull(); e = e.nextSiblingElement()) {
        if (e.tagName() == QLatin1String("response_label")) {
            labels << e;
        } else if (e.tagName() == QLatin1String("flow_label")) {
            const qsizetype before = labels.size();
            CollectLabels(e, labels);
            if (labels.size() == before)
                labels << QDomElement();
        }
    }
}

QList<QDomElement> ChoiceLabels(const QDomElement &choice)
{
    QList<QDomElement> labels;
    CollectLabels(choice, labels);
    return labels;
}

// The response elements of a presentation, also inside its flows at any depth.
void CollectResponses(const QDomElement &parent, QList<QDomElement> &responses)
{
    for (QDomElement e = parent.firstChildElement(); !e.isNull(); e = e.nextSiblingElement()) {
        if (e.tagName().startsWith(QLatin1String("response_")))
            responses << e;
        else if (e.tagName() == QLatin1String("flow"))
            CollectResponses(e, responses);
    }
}

// The values a condition names of the response, below and, or and not at any depth: those it asks to be chosen
// and those it asks to be left; a value of another response names no choice of this one. The tests were read
// whole by the response processing before.
void CollectValues(const QDomElement &parent, bool chosen, TRespCondition &c, const QString &response)
{
    for (QDomElement e = parent.firstChildElement(); !e.isNull(); e = e.nextSiblingElement()) {
        const QString tag = e.tagName();
        if (tag == QLatin1String("varequal")) {
            if (!QTITestsResponse(e, response))
                continue;
            (chosen ? c.Options : c.NotOptions).append(e.text().trimmed());
            c.RespId.append(e.attribute(QStringLiteral("respident")));
        } else if (tag == QLatin1String("other")) {
            c.Other = true;
        } else if (tag == QLatin1String("not")) {
            CollectValues(e, !chosen, c, response);
        } else if (tag == QLatin1String("and") || tag == QLatin1String("or")) {
            CollectValues(e, chosen, c, response);
        }
    }
}

// A score in a message: as few digits as it takes.
QString ScoreText(double score)
{
    return QString::number(score, 'g', 6);
}

// "A", "A and B", "A, B and C".
QString Listed(const QStringList &parts)
{
    if (parts.size() < 2)
        return parts.join(QString());
    return parts.mid(0, parts.size() - 1).join(QStringLiteral(", ")) + QStringLiteral(" and ") + parts.last();
}

// The text as its first paragraph before the rich text.
QByteArray WithFirstLine(const QByteArray &rich, const QString &line)
{
    TRichDocument doc;
    doc.LoadFromStream(rich);
    QTextCursor cursor(&doc.Document());
    cursor.movePosition(QTextCursor::Start);
    cursor.insertText(line);
    cursor.insertBlock();
    return doc.SaveToStream();
}

TBaseQuestion *FirstText(TQuestion &q)
{
    TBaseQuestion *text = q.Text(Defaults->Language);
    return text ? text : q.Text(0);
}
} // namespace

QString DecodeXmlBytes(const QByteArray &bytes)
{
    if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF") || bytes.startsWith("\xEF\xBB\xBF")) {
        auto encoding = QStringConverter::encodingForData(bytes);
        QStringDecoder decoder(encoding.value_or(QStringConverter::Utf8));
        QString text = decoder(bytes);
        if (text.startsWith(QChar(0xFEFF)))
            text.remove(0, 1);
        return text;
    }
    if (bytes.size() >= 2 && bytes[0] == '<' && bytes[1] == '\0')
        return QStringDecoder(QStringConverter::Utf16LE)(bytes);
    if (bytes.size() >= 2 && bytes[0] == '\0' && bytes[1] == '<')
        return QStringDecoder(QStringConverter::Utf16BE)(bytes);
    // Other tools write Latin-1 or a Windows code page and say so in the declaration; read as UTF-8, every
    // accented letter of such a file would turn into a replacement character.
    const QByteArray declared = DeclaredXmlEncoding(bytes);
    if (!declared.isEmpty()) {
        QStringDecoder named(declared.constData());
        if (named.isValid())
            return named(bytes);
    }
    return QStringDecoder(QStringConverter::Utf8)(bytes);
}

QByteArray DeclaredXmlEncoding(const QByteArray &bytes)
{
    static const QRegularExpression kEncoding(
        QStringLiteral("^\\s*<\\?xml[^>]*?\\sencoding\\s*=\\s*[\"']([A-Za-z0-9._:-]+)[\"'][^>]*\\?>"));
    const QRegularExpressionMatch m = kEncoding.match(QString::fromLatin1(bytes.left(256)));
    return m.hasMatch() ? m.captured(1).toLatin1() : QByteArray();
}

TQTIImporter::TQTIImporter(const TQTIImportOptions &options) : fOptions(options) {}

TQTIImporter::~TQTIImporter() = default;

bool TQTIImporter::LoadDocument(const QByteArray &bytes, const QString &name, QDomDocument &doc)
{
    const QByteArray declared = DeclaredXmlEncoding(bytes);
    if (!declared.isEmpty() && !QStringDecoder(declared.constData()).isValid()) {
        AddError(QStringLiteral("%1: the encoding \"%2\" is not known.").arg(name, QString::fromLatin1(declared)));
        return false;
    }
    QString text = DecodeXmlBytes(bytes);
    // The declaration names the encoding of the bytes, which are text by now.
    static const QRegularExpression kDecl(QStringLiteral("^\\s*<\\?xml[^>]*\\?>"));
    text.remove(kDecl);
    // Entities declared by the document are never expanded: such a document is refused whole.
    const QString refused = RefusedDocumentType(text);
    if (!refused.isEmpty()) {
        AddError(QStringLiteral("%1: %2.").arg(name, refused));
        return false;
    }
    QString message;
    int line = 0, column = 0;
    if (!doc.setContent(text, false, &message, &line, &column)) {
        AddError(QStringLiteral("%1 (%2:%3): %4").arg(name).arg(line).arg(column).arg(message));
        return false;
    }
    if (doc.documentElement().tagName().contains(QLatin1Char(':')))
        DropStandardPrefixes(doc.documentElement());
    return true;
}

bool TQTIImporter::ImportDocument(const QByteArray &bytes, const QString &name, const QString &folder)
{
    fFolder = folder;
    fReader = std::make_unique<TQTITextReader>(folder, fOptions.Flags);
    QDomDocument doc;
    if (!LoadDocument(bytes, name, doc))
        return false;
    return ImportQTIDocument(doc, name, nullptr);
}

bool TQTIImporter::ImportQTI(const QString &fileName)
{
    fOverwrite.Reset();
    const QFileInfo info(fileName);
    if (info.suffix().compare(QLatin1String("xml"), Qt::CaseInsensitive) == 0) {
        QFile file(fileName);
        if (!file.open(QIODevice::ReadOnly)) {
            AddError(QStringLiteral("%1: %2").arg(info.fileName(), file.errorString()));
            return false;
        }
        const QString tooLarge = RefusedXmlSize(file.size());
        if (!tooLarge.isEmpty()) {
            AddError(QStringLiteral("%1: %2.").arg(info.fileName(), tooLarge));
            return false;
        }
        ImportDocument(file.readAll(), info.fileName(), info.absolutePath());
        return Finish(info.fileName());
    }
    // The package's parts are read from the archive as they are needed; nothing is unpacked.
    std::shared_ptr<const TZipPackage> package;
    try {
        package = std::make_shared<TZipPackage>(info.absoluteFilePath());
    } catch (const EPackageError &e) {
        AddError(e.Message());
        return false;
    }
    fFolder.clear();
    fReader = std::make_unique<TQTITextReader>(package, fOptions.Flags);
    const QString manifestPart = QStringLiteral("imsmanifest.xml");
    if (!package->Has(manifestPart)) {
        for (const QString &part : package->Names()) {
            if (!part.endsWith(QLatin1String(".xml"), Qt::CaseInsensitive))
                continue;
            fReader->SetDocumentFolder(QFileInfo(part).path());
            QDomDocument doc;
            if (LoadPart(part, doc))
                ImportQTIDocument(doc, part, nullptr);
        }
        return Finish(info.fileName());
    }
    QDomDocument manifestDoc;
    if (!LoadPart(manifestPart, manifestDoc))
        return false;
    const QDomElement root = manifestDoc.documentElement();
    if (root.tagName() != QLatin1String("manifest")) {
        AddError(QStringLiteral("The document is not an IMS manifest document."));
        return false;
    }
    QDomElement child = root.firstChildElement(QStringLiteral("manifest"));
    if (child.isNull()) {
        // A content package of other systems lists its question files as resources, without a manifest each.
        const QStringList files = ResourceFiles(root);
        if (files.isEmpty()) {
            AddError(QStringLiteral("There are no manifest elements in the document."));
            return false;
        }
        for (const QString &href : files)
            ImportPackageFile(href, nullptr);
        return Finish(info.fileName());
    }
    for (; !child.isNull(); child = child.nextSiblingElement(QStringLiteral("manifest"))) {
        const QStringList files = ResourceFiles(child);
        if (!IsOwnManifest(child)) {
            for (const QString &href : files)
                ImportPackageFile(href, nullptr);
            continue;
        }
        TQuestion q;
        q.SetNumber(-1);
        ReadManifestMetadata(child, q);
        if (files.isEmpty()) {
            AddError(QStringLiteral("%1: the manifest names no question file.").arg(q.Title()));
            continue;
        }
        ImportPackageFile(files.first(), &q);
    }
    return Finish(info.fileName());
}

QStringList TQTIImporter::ResourceFiles(const QDomElement &manifest) const
{
    QStringList files;
    for (QDomElement resource =
             manifest.firstChildElement(QStringLiteral("resources")).firstChildElement(QStringLiteral("resource"));
         !resource.isNull(); resource = resource.nextSiblingElement(QStringLiteral("resource"))) {
        // The resource's own file, else the first XML file it lists.
        QString href = resource.attribute(QStringLiteral("href"));
        for (QDomElement f = resource.firstChildElement(QStringLiteral("file")); href.isEmpty() && !f.isNull();
             f = f.nextSiblingElement(QStringLiteral("file")))
            if (f.attribute(QStringLiteral("href")).endsWith(QLatin1String(".xml"), Qt::CaseInsensitive))
                href = f.attribute(QStringLiteral("href"));
        if (!href.isEmpty() && !files.contains(href))
            files.append(href);
    }
    return files;
}

bool TQTIImporter::IsOwnManifest(const QDomElement &manifest) const
{
    return manifest.firstChildElement(QStringLiteral("metadata"))
               .firstChildElement(QStringLiteral("imsmd:lom"))
               .firstChildElement(QStringLiteral("imsmd:general"))
               .firstChildElement(QStringLiteral("imsmd:catalogentry"))
               .firstChildElement(QStringLiteral("imsmd:catalog"))
               .text() == QLatin1String("Orvendel Tollhaven");
}

bool TQTIImporter::LoadPart(const QString &part, QDomDocument &doc)
{
    try {
        return LoadDocument(fReader->Package().ReadXml(part), part, doc);
    } catch (const EPackageError &e) {
        AddError(e.Message());
        return false;
    }
}

void TQTIImporter::ImportPackageFile(const QString &href, TQuestion *prepared)
{
    // The manifest names its files from the package's top.
    fReader->SetDocumentFolder(QString());
    const QString part = fReader->PartName(href);
    if (part.isEmpty()) {
        AddError(QStringLiteral("%1: the question file is missing from the package.").arg(href));
        return;
    }
    fReader->SetDocumentFolder(QFileInfo(part).path());
    QDomDocument doc;
    if (LoadPart(part, doc))
        ImportQTIDocument(doc, href, prepared);
}

bool TQTIImporter::Finish(const QString &fileName)
{
    // A run that read nothing says so, whatever else it listed.
    if (fImported.isEmpty())
        AddError(QStringLiteral("%1: no %2 could be read from it.").arg(fileName, Defaults->QuestionLabel));
    return !fImported.isEmpty();
}

void TQTIImporter::ResetQuestion(TQuestion &q, const QString &ident)
{
    const QString label = Defaults->QuestionLabel;
    q.GetChanges().Clear();
    if (q.Creator().isEmpty())
        q.SetCreator(Defaults->CurrentUserName());
    q.SetCreatedDate(Now());
    q.SetNumber(-1);
    q.SetBankName(fOptions.Bank);
    q.SetStyle(qsNone);
    q.SetStatus(qstActive);
    q.SetExportStatus(xstNone);
    q.SetChanger(Defaults->CurrentUserName());
    q.SetChangedDate(Now());
    q.Categories().Clear();
    q.Categories().Add(QString::number(fOptions.Category));
    q.AddChange(QString(), label + QStringLiteral(" imported from QTI XML document."));
    if (!ident.isEmpty())
        q.AddChange(QString(), QStringLiteral("Ident: ") + ident);
}

void TQTIImporter::ReadManifestMetadata(const QDomElement &manifest, TQuestion &q)
{
    const QDomElement lom =
        manifest.firstChildElement(QStringLiteral("metadata")).firstChildElement(QStringLiteral("imsmd:lom"));
    const QDomElement general = lom.firstChildElement(QStringLiteral("imsmd:general"));
    q.SetBankName(fOptions.Bank);
    q.SetTitle(ChildText(general, QStringLiteral("imsmd:title/imsmd:langstring")));
    const QDomElement catalog = general.firstChildElement(QStringLiteral("imsmd:catalogentry"));
    if (catalog.firstChildElement(QStringLiteral("imsmd:catalog")).text() == QLatin1String("Orvendel Tollhaven")) {
        const TQTIOwnIdentifier id =
            ParseOwnIdentifier(ChildText(catalog, QStringLiteral("imsmd:entry/imsmd:langstring")), false);
        q.SetNumber(id.Number);
    }
    const QDomElement lifecycle = lom.firstChildElement(QStringLiteral("imsmd:lifecycle"));
    const QDomElement status = lifecycle.firstChildElement(QStringLiteral("imsmd:status"));
    const QString statusName = ChildText(status, QStringLiteral("imsmd:value/imsmd:langstring")).trimmed();
    if (ChildText(status, QStringLiteral("imsmd:source/imsmd:langstring")) == QLatin1String("TLHVMDv1.0") &&
        !statusName.isEmpty()) {
        if (Defaults->GetUserStatusNo(statusName) <= 0) {
            Defaults->AddQuestionStatus(statusName);
            Defaults->Audit(QStringLiteral("Question status '%1' added from QTI file").arg(statusName), fOptions.Bank,
                            0);
        }
        q.SetUserStatusString(statusName);
    }
    QString author = UserFromVCard(ChildText(lifecycle, QStringLiteral("imsmd:contribute/imsmd:centity/imsmd:vcard")),
                                   (fOptions.Flags & kQTIImportUsers) && fOptions.MayAdministerUsers);
    if (author == QLatin1String("NewUser"))
        author = QStringLiteral("Import");
    if (q.Creator().isEmpty()) {
        q.SetCreator(author);
        q.SetCreatedDate(Date());
    }
    q.SetChanger(author);
    q.SetChangedDate(Date());
    q.SetStatus(qstActive);
    q.SetExportStatus(xstNone);
    q.SetCrossRef(ChildText(lom, QStringLiteral("imsmd:relation/imsmd:resource/imsmd:description/imsmd:langstring")));
    // The history as it was, oldest last, then the import on top.
    QStringList history;
    for (QDomElement a = lom.firstChildElement(QStringLiteral("imsmd:annotation")); !a.isNull();
         a = a.nextSiblingElement(QStringLiteral("imsmd:annotation"))) {
        QString person = UserFromVCard(ChildText(a, QStringLiteral("imsmd:person/imsmd:vcard")), false);
        if (person == QLatin1String("NewUser"))
            person = QStringLiteral("Unknown");
        const TChangeRec change = FieldsToChange(person, ChildText(a, QStringLiteral("imsmd:date/imsmd:datetime")),
                                                 ChildText(a, QStringLiteral("imsmd:description/imsmd:langstring")));
        const QString line = ChangeToString(change);
        if (!line.isEmpty() && !history.contains(line))
            history.append(line);
    }
    q.GetChanges().Clear();
    for (const QString &line : history)
        q.GetChanges().Add(line);
    q.AddChange(QString(), Defaults->QuestionLabel + QStringLiteral(" imported from QTI document."));
    q.Categories().Clear();
    q.SetSkill(QString());
    for (QDomElement c = lom.firstChildElement(QStringLiteral("imsmd:classification")); !c.isNull();
         c = c.nextSiblingElement(QStringLiteral("imsmd:classification"))) {
        const QString purpose = ChildText(c, QStringLiteral("imsmd:purpose/imsmd:value/imsmd:langstring"));
        for (QDomElement path = c.firstChildElement(QStringLiteral("imsmd:taxonpath")); !path.isNull();
             path = path.nextSiblingElement(QStringLiteral("imsmd:taxonpath"))) {
            QStringList parts;
            for (QDomElement t = path.firstChildElement(QStringLiteral("imsmd:taxon")); !t.isNull();
                 t = t.firstChildElement(QStringLiteral("imsmd:taxon")))
                parts.append(ChildText(t, QStringLiteral("imsmd:entry/imsmd:langstring")));
            const QString joined = parts.join(QLatin1Char('\\'));
            if (joined.isEmpty())
                continue;
            if (purpose == Defaults->CategoryLabel) {
                const int number = ImportCategoryPath(fOptions.Bank, joined);
                if (number > 0 && q.Categories().IndexOf(QString::number(number)) < 0)
                    q.Categories().Add(QString::number(number));
            } else if (purpose == Defaults->SkillLabel) {
                q.SetSkill(joined);
            }
        }
    }
    if (q.Categories().Count() == 0)
        q.Categories().Add(QString::number(fOptions.Category));
}

QString TQTIImporter::UserFromVCard(const QString &vcard, bool create)
{
    QStringList lines;
    for (const QString &line : vcard.split(QLatin1Char('\n')))
        if (!line.trimmed().isEmpty())
            lines.append(line.trimmed());
    TUser user;
    user.SetUserName(QStringLiteral("NewUser"));
    user.SetVCard(lines);
    const QString name = user.UserName().trimmed();
    if (!create || name.isEmpty() || name == QLatin1String("NewUser"))
        return name.isEmpty() ? QStringLiteral("NewUser") : name;
    TRecordset users;
    users.SetCommandType(cmdText);
    users.SetCommandText(QStringLiteral("SELECT * FROM [dbo].[admin] WHERE [username] = :u"));
    users.SetParams({{QStringLiteral(":u"), name}});
    users.SetUpdateTable(QStringLiteral("admin"));
    users.Open();
    if (!users.IsEmpty())
        return name;
    // The new user has no password, so it cannot log on until one is set in the user administration.
    try {
        users.Append();
        user.SetExpiryDate(0);
        user.SetExpiryCycle(30);
        TUser changer;
        changer.SetDescription(Defaults->CurrentUserName());
        user.SaveToFile(&users, &changer);
        Defaults->Audit(QStringLiteral("User '%1' created from QTI file").arg(name), fOptions.Bank, 0);
    } catch (const std::exception &e) {
        AddError(QStringLiteral("User %1 could not be created: %2").arg(name, QString::fromUtf8(e.what())));
    }
    return name;
}

bool TQTIImporter::ImportQTIDocument(const QDomDocument &doc, const QString &name, TQuestion *prepared)
{
    const QDomElement root = doc.documentElement();
    if (root.tagName() != QLatin1String("questestinterop")) {
        AddError(QStringLiteral("%1: The document is not a QTI document.").arg(name));
        return false;
    }
    fRubric.clear();
    if (prepared) {
        // A document named by one of our own manifests holds that one question.
        const QDomElement section = root.firstChildElement(QStringLiteral("section"));
        if (!section.isNull())
            return ImportExtendedSection(section, prepared);
        if (!ImportQTIItems(root, *prepared, false, false))
            return false;
        return SaveImportedQuestion(*prepared);
    }
    const qsizetype before = fImported.size();
    ImportContainer(root, name);
    return fImported.size() > before;
}

void TQTIImporter::ImportContainer(const QDomElement &parent, const QString &name)
{
    // What describes or steers a test rather than holding questions.
    static const QStringList kSteering = {QStringLiteral("qticomment"),
                                          QStringLiteral("qtimetadata"),
                                          QStringLiteral("objectives"),
                                          QStringLiteral("assessmentcontrol"),
                                          QStringLiteral("sectioncontrol"),
                                          QStringLiteral("outcomes_processing"),
                                          QStringLiteral("selection_ordering"),
                                          QStringLiteral("duration"),
                                          QStringLiteral("presentation_material"),
                                          QStringLiteral("assessfeedback"),
                                          QStringLiteral("sectionfeedback"),
                                          QStringLiteral("reference"),
                                          QStringLiteral("sectionprecondition"),
                                          QStringLiteral("sectionpostcondition"),
                                          QStringLiteral("assessproc_extension"),
                                          QStringLiteral("sectionproc_extension")};
    for (QDomElement e = parent.firstChildElement(); !e.isNull(); e = e.nextSiblingElement()) {
        const QString tag = e.tagName();
        if (tag == QLatin1String("item")) {
            TQuestion one;
            ResetQuestion(one, e.attribute(QStringLiteral("ident")));
            int lastStem = 0;
            if (ReadItem(e, one, true, false, lastStem))
                SaveImportedQuestion(one);
        } else if (tag == QLatin1String("section")) {
            if (IsExtendedSection(e))
                ImportExtendedSection(e, nullptr);
            else
                ImportContainer(e, name);
        } else if (tag == QLatin1String("assessment") || tag == QLatin1String("objectbank")) {
            ImportContainer(e, name);
        } else if (!kSteering.contains(tag)) {
            const QString owner = parent.attribute(QStringLiteral("title"), parent.attribute(QStringLiteral("ident")));
            AddError(QStringLiteral("%1: <%2>%3 is not read.")
                         .arg(name, tag, owner.isEmpty() ? QString() : QStringLiteral(" in \"%1\"").arg(owner)));
        }
    }
}

bool TQTIImporter::IsExtendedSection(const QDomElement &section) const
{
    // Ours by its identifier; another system's when its rubric lists labelled options for the items to name.
    if (ParseOwnIdentifier(section.attribute(QStringLiteral("ident")), false).Own)
        return true;
    for (QDomElement m =
             section.firstChildElement(QStringLiteral("rubric")).firstChildElement(QStringLiteral("material"));
         !m.isNull(); m = m.nextSiblingElement(QStringLiteral("material")))
        for (QDomElement t = m.firstChildElement(QStringLiteral("mattext")); !t.isNull();
             t = t.nextSiblingElement(QStringLiteral("mattext")))
            if (t.hasAttribute(QStringLiteral("label")))
                return true;
    return false;
}

bool TQTIImporter::ImportExtendedSection(const QDomElement &section, TQuestion *prepared)
{
    // An extended-matching question: the section's rubric holds the question text and the options.
    TQuestion own;
    TQuestion &q = prepared ? *prepared : own;
    if (!prepared)
        ResetQuestion(q, section.attribute(QStringLiteral("ident")));
    const TQTIOwnIdentifier id = ParseOwnIdentifier(section.attribute(QStringLiteral("ident")), false);
    if (!prepared && id.Own)
        q.SetNumber(id.Number);
    if (q.Title().isEmpty() || q.Title().startsWith(QLatin1String("New ")))
        q.SetTitle(section.attribute(QStringLiteral("title")));
    q.SetStyle(qsExtended);
    // A stem for each item the section holds: a number of stems taken from elsewhere (the bank's default when the
    // section does not say, or a count the section gives wrongly) would leave stems empty and without a key.
    int stems = 0;
    for (QDomElement item = section.firstChildElement(QStringLiteral("item")); !item.isNull();
         item = item.nextSiblingElement(QStringLiteral("item")))
        ++stems;
    TQuestionBankDefaults defaults = fOptions.BankDefaults;
    defaults.DefaultNoItems = std::max(stems, 1);
    defaults.DefaultNoOptions = 0;
    q.CreateQuestion(&defaults);
    // The rubric holds the question's text and the options its stems answer from.
    const QDomElement rubric = section.firstChildElement(QStringLiteral("rubric"));
    TBaseQuestion *first = FirstText(q);
    if (first && !rubric.isNull())
        VisitSomeStyles(*first, [&](TEMQuestion &em) { ReadSectionRubric(rubric, em); });
    if (!ImportQTIItems(section, q, false, true))
        return false;
    return SaveImportedQuestion(q);
}

void TQTIImporter::ReadSectionRubric(const QDomElement &rubric, TEMQuestion &em)
{
    std::vector<TOptionText> options;
    em.SetText(fReader->ReadMaterial(rubric, &fRubric, &options));
    bool anyText = false;
    em.Options().clear();
    fOptionTexts.clear();
    for (const TOptionText &o : options)
        fOptionTexts << o.Text.trimmed();
    const QDomElement material = rubric.firstChildElement(QStringLiteral("material"));
    for (size_t i = 0; i < options.size(); ++i) {
        auto option = std::make_unique<TEMOption>();
        option->CreateOption(int(i) + 1);
        option->SetBankName(fOptions.Bank);
        if (!options[i].Text.trimmed().isEmpty()) {
            option->SetText(fReader->ConvertQTIText(options[i].Text, options[i].TextStyle, QDomElement(), nullptr));
            anyText = true;
        }
        em.Options().push_back(std::move(option));
    }
    (void)material;
    em.SetLayout(anyText ? (em.Layout() & ~2) : (em.Layout() | 2));
}

bool TQTIImporter::ImportQTIItems(const QDomElement &parent, TQuestion &q, bool perItem, bool inSection)
{
    int lastStem = 0;
    bool any = false;
    for (QDomElement item = parent.firstChildElement(QStringLiteral("item")); !item.isNull();
         item = item.nextSiblingElement(QStringLiteral("item"))) {
        if (perItem) {
            TQuestion one;
            ResetQuestion(one, item.attribute(QStringLiteral("ident")));
            if (ReadItem(item, one, true, inSection, lastStem) && SaveImportedQuestion(one))
                any = true;
        } else if (ReadItem(item, q, false, inSection, lastStem)) {
            any = true;
        } else {
            // One question from several items: a part that cannot be read leaves the whole question out.
            return false;
        }
    }
    return any;
}

bool TQTIImporter::DecideQuestionStyle(TQuestion &q, const QDomElement &response, bool isExtended)
{
    const QDomElement choice = response.firstChildElement(QStringLiteral("render_choice"));
    if (q.Style() == qsNone) {
        const QString cardinality = response.attribute(QStringLiteral("rcardinality"), QStringLiteral("Single"));
        QStringList idents, texts;
        for (const QDomElement &l : ChoiceLabels(choice)) {
            idents.append(l.attribute(QStringLiteral("ident")));
            texts.append(l.text().trimmed());
        }
        TQuestionStyle style = qsSingleCA;
        if (cardinality.compare(QLatin1String("Multiple"), Qt::CaseInsensitive) == 0)
            style = qsMultipleTF;
        else if (isExtended)
            style = qsExtended;
        else if (idents.size() == 2) {
            const QString t = (texts[0] + texts[1]).toLower(), i = (idents[0] + idents[1]).toLower();
            if (t == QLatin1String("truefalse") || t == QLatin1String("falsetrue") || i == QLatin1String("truefalse") ||
                i == QLatin1String("falsetrue"))
                style = qsSingleTF;
        }
        if (response.isNull())
            style = fOptions.DefaultStyle;
        q.SetStyle(style);
        TQuestionBankDefaults defaults = fOptions.BankDefaults;
        defaults.DefaultNoItems = 0;
        q.CreateQuestion(&defaults);
    }
    return response.isNull() || !choice.isNull();
}

bool TQTIImporter::ReadItem(const QDomElement &item, TQuestion &q, bool perItem, bool inSection, int &lastStem)
{
    const QString label = Defaults->QuestionLabel;
    const QString ident = item.attribute(QStringLiteral("ident"));
    const QString title = item.attribute(QStringLiteral("title"));
    // Messages name the item by its title, else by its identifier.
    const QString name = !title.isEmpty() ? title : !ident.isEmpty() ? ident : QStringLiteral("(no title)");
    fReader->TakeMissingPictures();
    if (perItem) {
        const TQTIOwnIdentifier id = ParseOwnIdentifier(ident, false);
        if (id.Own)
            q.SetNumber(id.Number);
    }
    for (QDomElement f = item.firstChildElement(QStringLiteral("itemmetadata"))
                             .firstChildElement(QStringLiteral("qtimetadata"))
                             .firstChildElement(QStringLiteral("qtimetadatafield"));
         !f.isNull(); f = f.nextSiblingElement(QStringLiteral("qtimetadatafield"))) {
        // Hand-indented metadata puts the label and the entry on lines of their own.
        const QString fl = f.firstChildElement(QStringLiteral("fieldlabel")).text().trimmed();
        const QString fe = f.firstChildElement(QStringLiteral("fieldentry")).text().trimmed();
        if (perItem)
            q.AddChange(QString(),
                        QString(fl + QStringLiteral(" = ") + fe).replace(QLatin1Char('\n'), QLatin1Char(' ')));
        if (fl.compare(QLatin1String("qmd_itemtype"), Qt::CaseInsensitive) == 0 &&
            fe.compare(QLatin1String("logical identifier"), Qt::CaseInsensitive) != 0) {
            AddError(QStringLiteral("At present, only Logical Identifier ") + label +
                     QStringLiteral("s may be imported.") + QStringLiteral(" (%1: %2)").arg(name, fe));
            return false;
        }
    }
    const QDomElement presentation = item.firstChildElement(QStringLiteral("presentation"));
    if (presentation.isNull()) {
        AddError(label + QStringLiteral(" not supported: ") + name);
        return false;
    }
    QList<QDomElement> responses;
    CollectResponses(presentation, responses);
    int lids = 0;
    QDomElement response;
    for (const QDomElement &r : responses) {
        if (r.tagName() != QLatin1String("response_lid") && r.tagName() != QLatin1String("response_xy")) {
            // Typed, numeric and grouped answers have no style of ours.
            AddError(label + QStringLiteral(" not supported: ") + name + QStringLiteral(" (<%1>)").arg(r.tagName()));
            return false;
        }
        if (r.tagName() == QLatin1String("response_lid"))
            ++lids;
        if (response.isNull() ||
            (r.tagName() == QLatin1String("response_lid") && response.tagName() != QLatin1String("response_lid")))
            response = r;
    }
    // Read as one choice, an order asked for would give a wrong key.
    if (response.attribute(QStringLiteral("rcardinality")).compare(QLatin1String("Ordered"), Qt::CaseInsensitive) ==
        0) {
        AddError(label + QStringLiteral(" not supported: ") + name + QStringLiteral(" (its choices are put in order)"));
        return false;
    }
    int stemNo = 0;
    if (inSection) {
        stemNo = ParseOwnIdentifier(ident, true).Stem;
        if (stemNo < 1)
            stemNo = lastStem + 1;
        lastStem = stemNo;
    }
    if (perItem && lids > 1) {
        AddError(QStringLiteral("Extended ") + label + QStringLiteral(" not supported ") + name);
        return false;
    }
    if (!DecideQuestionStyle(q, response, stemNo > 0)) {
        AddError(label + QStringLiteral(" style not supported ") + name);
        return false;
    }
    TBaseQuestion *text = FirstText(q);
    if (!text) {
        AddError(label + QStringLiteral(" style not supported ") + name);
        return false;
    }
    TSCAQuestion *sca = nullptr;
    TMTFQuestion *mtf = nullptr;
    TSTFQuestion *stf = nullptr;
    TEMQuestion *em = nullptr;
    VisitEveryStyle(
        *text, [&](TSCAQuestion &own) { sca = &own; }, [&](TMTFQuestion &own) { mtf = &own; },
        [&](TSTFQuestion &own) { stf = &own; }, [&](TEMQuestion &own) { em = &own; },
        TNothingFor<TEssayQuestion, TSWAQuestion, TOSCEStation>{});

    QString plain;
    const QByteArray stemText = fReader->ReadMaterial(presentation, &plain);
    if (const QStringList media = QTIUnreadMedia(presentation); !media.isEmpty())
        AddError(QStringLiteral("%1 %2: the %3 of its text was left out.").arg(label, name, media.join(", ")));
    TEMItem *stem = nullptr;
    if (em) {
        while (int(em->Items().size()) < stemNo) {
            auto s = std::make_unique<TEMItem>();
            s->CreateItem(int(em->Items().size()) + 1);
            em->Items().push_back(std::move(s));
        }
        stem = em->Stem(stemNo - 1);
        if (stem)
            stem->SetText(stemText);
    } else {
        if (perItem && !title.isEmpty()) {
            QString t = title;
            if (fOptions.Flags & 2)
                t = ident + QStringLiteral(" \t") + title;
            q.SetTitle(t);
        }
        // Option 1: the title as the text's first line.
        text->SetText((fOptions.Flags & 1) && perItem && !title.isEmpty() ? WithFirstLine(stemText, title) : stemText);
    }

    const QDomElement choice = response.firstChildElement(QStringLiteral("render_choice"));
    QStringList idents;
    const auto goOn = [&](const QString &message) {
        if (Prompts && Prompts->AskYes({message + QStringLiteral("\nDo you still want to import it?")}))
            return true;
        AddError(message);
        return false;
    };
    if (choice.isNull() && !stf && !goOn(label + QStringLiteral(" does not contain recognized items: ") + name))
        return false;
    QStringList labelTexts;
    const QList<QDomElement> labels = ChoiceLabels(choice);
    for (qsizetype flow = 0; flow < labels.size(); ++flow) {
        const QDomElement &l = labels[flow];
        if (l.isNull()) {
            if (!goOn(label + QStringLiteral(" does not contain flow item %1: ").arg(flow + 1) + name))
                return false;
            continue;
        }
        const int v = int(idents.size());
        const QString labelIdent = l.attribute(QStringLiteral("ident"));
        if (idents.contains(labelIdent)) {
            // Two answers under one name cannot be told apart by the conditions: the item is left out.
            AddError(QStringLiteral("%1 %2 declares the ident \"%3\" twice and was not imported.")
                         .arg(label, name, labelIdent));
            return false;
        }
        QString labelPlain;
        const QByteArray labelText = fReader->ReadMaterial(l, &labelPlain);
        if (const QStringList media = QTIUnreadMedia(l); !media.isEmpty()) {
            if (labelPlain.trimmed().isEmpty() && !labelText.contains("\\pict")) {
                // A choice that is only a sound (or a film) has nothing a question of ours can show.
                AddError(QStringLiteral("%1 %2: choice \"%3\" is a %4 and was left out.")
                             .arg(label, name, labelIdent, media.join(", ")));
                continue;
            }
            AddError(QStringLiteral("%1 %2: the %3 of choice \"%4\" was left out.")
                         .arg(label, name, media.join(", "), labelIdent));
        }
        idents.append(labelIdent);
        // A label whose text is a reference has it where the reference leads.
        labelTexts.append(l.text().trimmed().isEmpty() ? labelPlain.trimmed() : l.text().trimmed());
        if (sca || mtf) {
            while (int(text->Items().size()) <= v) {
                std::unique_ptr<TCustomItem> it = text->NewItem();
                it->CreateItem(int(text->Items().size()) + 1);
                text->Items().push_back(std::move(it));
            }
            text->GetItem(v)->SetText(labelText);
        }
    }
    if (sca || mtf) {
        while (int(text->Items().size()) > idents.size())
            text->Items().pop_back();
    }
    // Option 8: the conditions name an extended-matching option by its text, not by its label.
    QStringList optionIdents = (fOptions.Flags & 8) && em ? labelTexts : idents;
    if ((fOptions.Flags & 8) && em && optionIdents.isEmpty())
        optionIdents = fOptionTexts;

    // Scores and answers, as the standard computes them from the response processing.
    const QDomElement rp = item.firstChildElement(QStringLiteral("resprocessing"));
    const QString responseIdent = response.attribute(QStringLiteral("ident"));
    const TQTIResponseProcessing processing(rp, responseIdent);
    if (!processing.UnknownTest().isEmpty()) {
        // A key read past a test we do not know would be a wrong key: the item stays out.
        AddError(label + QStringLiteral(" not supported: ") + name +
                 QStringLiteral(" (its answers are tested with %1)").arg(processing.UnknownTest()));
        return false;
    }
    // The scoring of a stem is named with the stem, as every stem of a question may carry its title.
    const QString scored = stem ? QStringLiteral("%1, stem %2").arg(name).arg(stemNo) : name;
    if (processing.SetVariables().size() > 1 &&
        processing.Variable().compare(QLatin1String("SCORE"), Qt::CaseInsensitive) != 0)
        AddError(QStringLiteral("%1 %2 sets the numeric variables %3, none of them SCORE: it was scored by %4.")
                     .arg(label, scored, Listed(processing.SetVariables()), processing.Variable()));
    for (const QString &value : processing.UnreadValues())
        AddError(QStringLiteral("%1 %2: its setvar \"%3\" is no number and was read as 0 (item \"%4\").")
                     .arg(label, scored, value, ident));
    QMap<QString, QDomElement> feedbacks;
    for (QDomElement fb = item.firstChildElement(QStringLiteral("itemfeedback")); !fb.isNull();
         fb = fb.nextSiblingElement(QStringLiteral("itemfeedback")))
        feedbacks.insert(fb.attribute(QStringLiteral("ident")).toLower(), fb);
    std::vector<TRespCondition> conditions;
    bool questionFeedbackRead = false;
    for (QDomElement rc = rp.firstChildElement(QStringLiteral("respcondition")); !rc.isNull();
         rc = rc.nextSiblingElement(QStringLiteral("respcondition"))) {
        TRespCondition c;
        c.Title = rc.attribute(QStringLiteral("title"));
        CollectValues(rc.firstChildElement(QStringLiteral("conditionvar")), true, c, responseIdent);
        for (QDomElement d = rc.firstChildElement(QStringLiteral("displayfeedback")); !d.isNull();
             d = d.nextSiblingElement(QStringLiteral("displayfeedback"))) {
            if (d.attribute(QStringLiteral("feedbacktype"), QStringLiteral("Response")) == QLatin1String("Response"))
                c.ResponseFeedbackId = d.attribute(QStringLiteral("linkrefid"));
            else
                c.QuestionFeedbackId = d.attribute(QStringLiteral("linkrefid"));
        }
        if (!questionFeedbackRead && !c.QuestionFeedbackId.isEmpty() &&
            feedbacks.contains(c.QuestionFeedbackId.toLower())) {
            text->SetFeedback(fReader->ReadMaterial(feedbacks.value(c.QuestionFeedbackId.toLower())));
            questionFeedbackRead = true;
        }
        conditions.push_back(c);
    }
    // Feedback shown through <other/> is the general feedback learning platforms give whatever the answer: it is
    // the question's feedback unless the item gives that one itself.
    QStringList generalIds;
    for (const TRespCondition &c : conditions)
        if (c.Other && c.Options.isEmpty() && c.NotOptions.isEmpty() && !c.ResponseFeedbackId.isEmpty() &&
            feedbacks.contains(c.ResponseFeedbackId.toLower()) &&
            !generalIds.contains(c.ResponseFeedbackId, Qt::CaseInsensitive))
            generalIds << c.ResponseFeedbackId;
    for (const QString &id : generalIds) {
        const QByteArray general = fReader->ReadMaterial(feedbacks.value(id.toLower()));
        if (general.isEmpty() || general == text->Feedback())
            continue;
        if (!questionFeedbackRead && text->Feedback().isEmpty()) {
            text->SetFeedback(general);
            questionFeedbackRead = true;
        } else {
            AddError(QStringLiteral("%1 %2: the feedback \"%3\" shown by its condition <other/> was left out, as "
                                    "the question keeps one general feedback.")
                         .arg(label, scored, id));
        }
    }
    const bool scoring = !conditions.empty();
    if (!scoring)
        AddError(QStringLiteral("%1 %2 has no <resprocessing> that scores an answer: it was imported without an answer "
                                "key.")
                     .arg(label, name));
    auto feedbackOf = [&](const QString &id) {
        return id.isEmpty() || !feedbacks.contains(id.toLower()) ? QByteArray()
                                                                 : fReader->ReadMaterial(feedbacks.value(id.toLower()));
    };
    // The names a condition may give each choice: its ident; an extended-matching option its option reference;
    // with option 16 a choice of a single-answer question also its letter, when no ident is that letter.
    const QStringList &shown = em ? optionIdents : idents;
    QList<QStringList> choiceNames;
    for (int v = 0; v < int(shown.size()); ++v) {
        QStringList names{shown[v]};
        const QString letter = v < 26 ? QString(QChar(u'A' + v)) : QString();
        if (sca && (fOptions.Flags & 16) && !letter.isEmpty() && !idents.contains(letter, Qt::CaseInsensitive))
            names << letter;
        choiceNames << names;
    }
    // Our own files of before wrote the void score as the default and added each score to it: there the default
    // is the score of no answer and no start. Ours of now test for no answer where that matters.
    const bool ownOlderShape = ParseOwnIdentifier(ident, false).Own && !processing.TestsUnanswered();
    const std::optional<double> start = ownOlderShape ? std::optional<double>(0) : std::nullopt;
    double correct = 0, incorrect = 0, voidScore = processing.Default();
    int answer = sca || em ? 0 : -1;
    if (mtf) {
        const int n = int(choiceNames.size());
        // A statement conditions name both ticked and left, whose ticking changes nothing, is void, as we write
        // one.
        std::vector<bool> voidable(size_t(n), false);
        for (int i = 0; i < n; ++i) {
            bool chosen = false, left = false;
            for (const TRespCondition &c : conditions) {
                chosen = chosen || c.Options.contains(idents[i], Qt::CaseInsensitive);
                left = left || c.NotOptions.contains(idents[i], Qt::CaseInsensitive);
            }
            voidable[size_t(i)] = chosen && left;
        }
        const auto answered = [&](const std::vector<int> &ticked) {
            QList<QStringList> chosen;
            for (int i : ticked)
                chosen << choiceNames[i];
            return processing.Outcome(chosen, true, start);
        };
        const double unanswered = ownOlderShape ? n * processing.Default() : processing.Outcome({});
        const TStatementScores s = StatementScores(n, answered, unanswered, voidable);
        if (s.NoOneKey) {
            QStringList answers;
            for (const std::vector<int> &best : s.BestAnswers) {
                QStringList ticked;
                for (int i : best)
                    ticked << idents[i];
                answers << Listed(ticked) +
                               (ticked.size() == 1 ? QStringLiteral(" ticked alone") : QStringLiteral(" ticked"));
            }
            const QString listed = s.BestCount > int(answers.size())
                                       ? answers.join(QStringLiteral(", ")) +
                                             QStringLiteral(" and %1 more").arg(s.BestCount - answers.size())
                                       : Listed(answers);
            AddError(QStringLiteral("%1 %2 gives its best score of %3 to answers that share no one key (%4): its "
                                    "statements cannot each be keyed true or false, so it was not imported.")
                         .arg(label, scored, ScoreText(s.Best), listed));
            return false;
        }
        if (s.Unread) {
            AddError(QStringLiteral("%1 %2 scores combinations of its %3 choices, too many to be read: it was not "
                                    "imported.")
                         .arg(label, scored)
                         .arg(n));
            return false;
        }
        for (int i = 0; i < n; ++i)
            mtf->MTFItem(i)->SetAnswer(s.Keys[size_t(i)]);
        correct = s.Correct;
        incorrect = s.Incorrect;
        voidScore = s.Void;
        if (scoring && s.Combined) {
            // Our statements score each on its own: the score for all of them right is shared out among them.
            AddError(QStringLiteral("%1 %2: its score of %3 for all statements right is shared out as %4 for each of "
                                    "its %5 statements.")
                         .arg(label, scored, ScoreText(s.Best), ScoreText(s.Correct))
                         .arg(n));
        } else if (scoring && !s.Keyed) {
            AddError(QStringLiteral("%1 %2: ticking its statements changes nothing in its score, so it has no answer "
                                    "key: it was imported without one.")
                         .arg(label, scored));
        } else if (scoring && !s.Kept) {
            QStringList weights;
            for (int i = 0; i < n; ++i)
                weights << QStringLiteral("%1 adds %2").arg(idents[i], ScoreText(s.Weights[size_t(i)]));
            AddError(QStringLiteral("%1 %2: its choices do not weigh alike (ticking %3); each statement now scores %4 "
                                    "right and %5 wrong, which keeps its totals for all right and all wrong but not "
                                    "for every other answer.")
                         .arg(label, scored, Listed(weights), ScoreText(s.Correct), ScoreText(s.Incorrect)));
        }
    } else if ((sca || stf || stem) && scoring) {
        std::vector<double> outcomes;
        for (const QStringList &names : choiceNames)
            outcomes.push_back(processing.Outcome({names}, false, start));
        const TOneChoiceScores s = OneChoiceScores(outcomes, processing.Outcome({}));
        correct = s.Correct;
        incorrect = s.Incorrect;
        voidScore = s.Void;
        if (stf) {
            // True or False by the label's text, else by its ident.
            const auto truth = [&](int v) {
                const QString written = labelTexts.value(v).trimmed();
                const QString o = written.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0 ||
                                          written.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0
                                      ? written
                                      : idents.value(v);
                return o.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0    ? 1
                       : o.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0 ? 0
                                                                                     : -1;
            };
            answer = s.Key < 0 ? -1 : truth(s.Key);
        } else {
            answer = s.Key + 1;
        }
        if (s.Key < 0) {
            AddError(QStringLiteral("%1 %2: every choice scores %3, so it has no answer key: it was imported without "
                                    "one.")
                         .arg(label, scored, ScoreText(s.Correct)));
        } else {
            QStringList parts;
            if (s.Best.size() > 1) {
                QStringList best;
                for (int i : s.Best)
                    best << shown[i];
                parts << QStringLiteral("choices %1 all score %2, and %3 alone is kept as its answer")
                             .arg(Listed(best), ScoreText(s.Correct), shown[s.Key]);
            }
            // The key scores best, so only other choices change: to the one score a wrong choice has.
            QStringList changed;
            for (int i : s.Changed)
                changed << QStringLiteral("%1 scored %2").arg(shown[i], ScoreText(outcomes[size_t(i)]));
            if (!changed.isEmpty())
                parts << QStringLiteral("every other choice now scores %1 (%2)")
                             .arg(ScoreText(s.Incorrect), changed.join(QStringLiteral(", ")));
            if (!parts.isEmpty())
                AddError(QStringLiteral("%1 %2: %3.").arg(label, scored, parts.join(QStringLiteral("; "))));
        }
    }
    // The feedback of each choice, from the conditions that name it.
    for (const TRespCondition &c : conditions) {
        for (const QString &o : c.Options) {
            int index = -1;
            for (int v = 0; v < int(choiceNames.size()) && index < 0; ++v)
                if (choiceNames[v].contains(o, Qt::CaseInsensitive))
                    index = v;
            if (index < 0)
                continue;
            if ((sca || mtf) && index < int(text->Items().size()) && !c.ResponseFeedbackId.isEmpty())
                text->GetItem(index)->SetFeedback(feedbackOf(c.ResponseFeedbackId));
            else if (stem && index + 1 == answer)
                stem->SetFeedback(feedbackOf(c.ResponseFeedbackId));
            else if (stem && stem->NegFeedback().isEmpty())
                stem->SetNegFeedback(feedbackOf(c.ResponseFeedbackId));
        }
    }
    const TQuestionBankDefaults &bank = fOptions.BankDefaults;
    auto bankOr = [](double v, float bankValue) { return float(v) == bankValue ? NAN : float(v); };
    // The scores go to the text, or to the stem this item is of; a statement's answers were set above.
    text->SetAnswerScores(stemNo - 1,
                          TAnswerScores{bankOr(correct, bank.CorrectScore), bankOr(incorrect, bank.IncorrectScore),
                                        bankOr(voidScore, bank.VoidScore)});
    if (sca)
        sca->SetAnswer(answer);
    else if (stf)
        stf->SetAnswer(answer);
    else if (stem)
        stem->SetAnswer(answer);
    if (const QStringList missing = fReader->TakeMissingPictures(); !missing.isEmpty())
        AddError(QStringLiteral("%1 %2: the picture \"%3\" was not found in the file or its package and was left out.")
                     .arg(label, name, missing.join(QStringLiteral("\", \""))));
    return true;
}

bool TQTIImporter::SaveImportedQuestion(TQuestion &q)
{
    const QString label = Defaults->QuestionLabel;
    q.SetBankName(fOptions.Bank);
    if ((q.Title() == QStringLiteral("New ") + label || Defaults->QuestionTitle) && !fRubric.trimmed().isEmpty())
        q.SetTitle(LeftWhole(fRubric.trimmed(), 100));
    QSqlDatabase &db = dmTHADOData->dbADOMain;
    std::unique_ptr<TRecordset> row;
    if (q.Number() > 0) {
        row = TQuestionCommands::QuestionRow(fOptions.Bank, q.Number());
        if (!row->IsEmpty()) {
            if (IsYes(OverwriteAnswer(Prompts, fOverwrite, q.Number(), false))) {
                if (TLock::IsLocked(db, QStringLiteral("qn"), q.LockObject())) {
                    AddError(QStringLiteral("%1 %2 is in use and was not overwritten.").arg(label).arg(q.Number()));
                    return false;
                }
            } else {
                q.SetNumber(-1);
                row.reset();
            }
        } else {
            row.reset();
        }
    }
    if (!row) {
        // The save takes a free number when this one is taken or there is none.
        row = TQuestionCommands::QuestionRow(fOptions.Bank, q.Number() > 0 ? q.Number() : 0);
        row->Append();
    }
    try {
        q.PartialSaveToFile(row.get(), 999);
    } catch (const std::exception &e) {
        AddError(
            QStringLiteral("%1 %2 could not be saved: %3").arg(label).arg(q.Number()).arg(QString::fromUtf8(e.what())));
        q.SetTable(nullptr);
        return false;
    }
    q.SetTable(nullptr);
    fImported.append(q.Number());
    Defaults->Audit(QStringLiteral("%1 %2 imported to %3 '%4' from QTI file")
                        .arg(label)
                        .arg(q.Number())
                        .arg(Defaults->BankLabel, fOptions.Bank),
                    fOptions.Bank, 0);
    return true;
}
