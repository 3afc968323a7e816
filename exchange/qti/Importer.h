#pragma once
// Questions into a bank from a QTI 1.x document or a zip of them, with or without a content-packaging manifest:
// our own packages come back under their numbers with their metadata; other systems' items as far as they use
// logical identifiers. Every document is read without external entities, DTD loading or network access, and a
// document that declares entities is refused; a zip is read part by part straight from the archive, checked whole
// before any part is read (util/Package.h). A question that fails is left out whole and listed; the others go on.
#include "model/BaseQuestion.h"
#include "model/Prompts.h"

#include <QDomDocument>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>

class TEMQuestion;
class TQuestion;
class TQTITextReader;

struct TQTIImportOptions {
    int Flags = 0; // TDefaults::QTIImportOptions
    QString Bank;  // the bank's file name
    int Category = 1;
    TQuestionBankDefaults BankDefaults;
    TQuestionStyle DefaultStyle = qsSingleCA;
    // Whether the logged-on user may administer users: only then does option 32 make users from vCards.
    bool MayAdministerUsers = false;
};

class TQTIImporter
{
public:
    explicit TQTIImporter(const TQTIImportOptions &options);
    ~TQTIImporter();

    // True when the run read at least one question (problems with single questions are listed, not fatal).
    bool ImportQTI(const QString &fileName);
    // What could not be read, one line each, for the errors window.
    const QStringList &Errors() const { return fErrors; }
    // The numbers the questions were saved under, in order.
    const QList<int> &Imported() const { return fImported; }

    // Asked whether a question of a number that exists is overwritten, and whether an item that lacks part of its
    // answers is imported all the same; without prompts neither is.
    IPrompts *Prompts = nullptr;

    // One document read from text (the tests and the zip run use it); perItem as in the run.
    bool ImportDocument(const QByteArray &bytes, const QString &name, const QString &folder);

private:
    bool LoadDocument(const QByteArray &bytes, const QString &name, QDomDocument &doc);
    // A part of the package being read; a part that cannot be read is listed.
    bool LoadPart(const QString &part, QDomDocument &doc);
    bool ImportQTIDocument(const QDomDocument &doc, const QString &name, TQuestion *prepared);
    // Every item below the element is a question of its own, every extended-matching section one question; the
    // sections, assessments and object banks between them are walked at any depth.
    void ImportContainer(const QDomElement &parent, const QString &name);
    bool IsExtendedSection(const QDomElement &section) const;
    bool ImportExtendedSection(const QDomElement &section, TQuestion *prepared);
    // The section's rubric: the question's text and the options its stems answer from.
    void ReadSectionRubric(const QDomElement &rubric, TEMQuestion &em);
    // The question files of a manifest's resources, in order.
    QStringList ResourceFiles(const QDomElement &manifest) const;
    bool IsOwnManifest(const QDomElement &manifest) const;
    void ImportPackageFile(const QString &href, TQuestion *prepared);
    // The run's result: true when it read a question; a run that read none says so in the errors.
    bool Finish(const QString &fileName);
    bool ImportQTIItems(const QDomElement &parent, TQuestion &q, bool perItem, bool inSection);
    bool DecideQuestionStyle(TQuestion &q, const QDomElement &response, bool isExtended);
    bool ReadItem(const QDomElement &item, TQuestion &q, bool perItem, bool inSection, int &lastStem);
    void ReadManifestMetadata(const QDomElement &manifest, TQuestion &q);
    bool SaveImportedQuestion(TQuestion &q);
    void ResetQuestion(TQuestion &q, const QString &ident);
    void AddError(const QString &line) { fErrors.append(line); }
    // The user name of a vCard ("NewUser" when it names none); with create, a user not known yet is added.
    QString UserFromVCard(const QString &vcard, bool create);

    TQTIImportOptions fOptions;
    std::unique_ptr<TQTITextReader> fReader;
    QString fFolder;
    TToAllAnswer fOverwrite;
    QStringList fErrors;
    QList<int> fImported;
    QString fRubric;
    // The texts of the section's options, by which option 8 finds them when the item has no labels.
    QStringList fOptionTexts;
};

// The bytes of a QTI file as text: a byte-order mark, or failing one the first characters, tell UTF-16 from UTF-8;
// without either, the encoding the declaration names, when it is one we know.
QString DecodeXmlBytes(const QByteArray &bytes);
// The encoding named by the XML declaration at the start of the bytes; empty when there is none.
QByteArray DeclaredXmlEncoding(const QByteArray &bytes);
