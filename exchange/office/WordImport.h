#pragma once
// Questions from Word documents filled in from the program's Word template: one question a document, its parts
// marked by bookmarks (see DocxReader.h for how a document falls into parts). Everything a document holds is
// read and checked before anything is asked or saved: a rejected document changes neither the settings nor the
// bank, and an accepted one is saved in one transaction. A .doc is converted to .docx by LibreOffice in a
// temporary folder when it is installed; the user's file is never changed.
#include "exchange/office/DocxReader.h"
#include "util/TLHVDefs.h"

#include <QList>
#include <QString>
#include <QStringList>

class IPrompts;
class TBank;
class TBaseQuestion;
class TQuestion;
struct TWordImportState;

class TWordImport
{
public:
    // The prompts are told why a document is refused, asked for the category of a question marked for review or
    // discard, and told the text of each step.
    TWordImport(TBank &bank, int category, IPrompts &prompts);
    ~TWordImport();

    // Reads the document into a question and saves it when it is accepted; true then. Why a document was not
    // imported is shown as the import's messages say, or, for a file that cannot be read, added to Problems.
    bool ImportFile(const QString &fileName);
    // The question one document makes, without saving it; false (with the reason in Problems or shown) when it
    // is not accepted. The number is left as the caller set it.
    bool ReadDocument(const TDocxDocument &document, TQuestion &question);

    const QList<int> &Imported() const { return fImported; }
    const QStringList &Problems() const { return fProblems; }

    // "soffice" when LibreOffice can be started, else empty.
    static QString OfficeProgram();
    // The .doc converted into dir as .docx; empty with the reason in why when it cannot be.
    static QString ConvertDoc(const QString &fileName, const QString &dir, QString &why);

private:
    void Commit(TWordImportState &s, const TWordPart &part, const TDocxDocument &document);
    void CommitHeader(TWordImportState &s, const QString &name, const QString &value, const QString &rawText);
    void CommitRich(TWordImportState &s, const QString &name, const QByteArray &rich, int length);
    bool Finish(TWordImportState &s);
    // A line of the problem list, naming the document it is about.
    void Problem(const QString &text);
    // The category a "Category" line names (-1, reported, when none).
    int CategoryOfLine(const QString &bank, const QString &line);
    // The parts the question's style needs that the document left empty, named as the template names them.
    QStringList EmptyParts(const TWordImportState &s, const TBaseQuestion &text) const;
    // The answer parts the document left empty or out, for the answers the question's style needs.
    QStringList UnansweredParts(const TWordImportState &s, const TBaseQuestion &text) const;

    TBank &fBank;
    int fCategory;
    IPrompts &fPrompts;
    // The flags of the quality-assurance review last read; they last for the run.
    QString fSyllabusFlag, fStructuralFlag;
    QList<int> fImported;
    QStringList fProblems;
    // The file name of the document being read, for the problem list.
    QString fDocumentName;
};
