#pragma once
// The IMS QTI 1.2 package of a list of questions: one question file per question (UTF-16 little-endian with a
// byte-order mark) and the content-packaging manifest "imsmanifest.xml" (UTF-8) carrying each question's
// metadata, or a single "items.xml"; the pictures of the texts as files beside them; all of it built in memory (up
// to a bound) and in a temporary folder beside the target and zipped there, the zip moved over the chosen name only
// once it is whole.
//
// The writer knows no window: the export dialog fills the options and the list, and shows the result. An
// examination passes its questions with their bank names as sources, a bank its own file name.
#include "data/Defaults.h"
#include "model/BaseQuestion.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

class TQuestion;
class THTMLImageList;
class TQTIFileWriter;
class TQTIHtmlConversions;
class TQTIPackageParts;
class TQTIXmlWriter;
struct TQTIPicture;
struct TQTIReplaced;

struct TQTIExportEntry {
    TQuestion *Question = nullptr;
    // SRC of the identifiers: the bank file name of the question.
    QString Source;
};

struct TQTIExportOptions {
    QString ZipFileName;
    bool Manifest = true;   // option 2 "Export Manifest": package form, else one items.xml
    bool Namespaces = true; // option 1 "Export QTI Namespaces"
    TTextStyle TextStyle = tsPlain;
    int ImageStyle = 0; // 0 JPG, 1 PNG, 2 GIF
    bool ShowFeedback = false;
    TLanguage Language = lnEnglish;
    // Only the JPEG pictures go into the zip (the vendor package adds its own files afterwards).
    bool VUE = false;
    bool LockForExport = false;
    // The caller already holds the questions' locks (the questions view and the selection take them before the
    // export window opens): the writer marks the questions under those and takes none of its own, which the
    // caller's would refuse.
    bool LocksHeld = false;
    // The examination's name, or the bank's file name, for the package identifier.
    QString PackageName;
    bool FromExam = false;
    // The bank's scores for texts whose own are unset (not used for examination questions).
    TQuestionBankDefaults BankScores;
    // How many bytes of the package's own files (question files, manifest) are packed from memory; the rest go
    // through the temporary folder.
    qint64 HeldBytes = 64 * 1024 * 1024;

    // The settings of the export and labels pages.
    static TQTIExportOptions FromDefaults(const QString &zipFileName);
};

struct TQTIExportResult {
    bool Ok = false;
    // Why the package was not written; empty on success.
    QString Error;
    // Questions left out or left unmarked, one line each.
    QStringList Messages;
    // The names of the entries put into the zip.
    QStringList Entries;
};

class TQTIPackageWriter
{
public:
    explicit TQTIPackageWriter(const TQTIExportOptions &options);
    // The look-ups below hold the writer.
    TQTIPackageWriter(const TQTIPackageWriter &) = delete;
    ~TQTIPackageWriter();
    TQTIPackageWriter &operator=(const TQTIPackageWriter &) = delete;

    // Nothing is written for an empty list. The zip replaces a file of that name only when it was written
    // whole; on any failure the old file stays and nothing is left beside it.
    TQTIExportResult SaveToXML(const std::vector<TQTIExportEntry> &questions);

    // The full category path ("A\B\C") of a category number of a bank; by default from the bank's categories,
    // read once per bank.
    std::function<QString(const QString &bank, int category)> CategoryPath;
    // The vCard lines of the user with that full name; empty when there is none. By default read once per name.
    std::function<QStringList(const QString &fullName)> VCardOf;
    // Progress texts for the status bar.
    std::function<void(const QString &)> Status;

    // The question file as text (for the tests and the checks of other readers): the document after the
    // last question written.

private:
    // What a text's element carries beside the text.
    struct TTextMarks {
        QString Label;                      // the element's label, when it has one
        bool Typed;                         // an empty text still says it is plain text
        std::vector<TQTIPicture> *Pictures; // the pictures written before the text, for a hotspot's material
    };
    void StartQuestionDocument();
    void WriteQuestion(const TQTIExportEntry &entry);
    void WriteItem(const TQTIExportEntry &entry, int stemNo);
    void WriteSection(const TQTIExportEntry &entry);
    void WriteManifest(const TQTIExportEntry &entry);
    // A text's pictures and its element, into the open material.
    void WriteText(const QByteArray &stream, const QString &code, const TTextMarks &marks = {{}, false, nullptr});
    // A material of its own holding a text.
    void WriteMaterialText(const QByteArray &stream, const QString &code,
                           const TTextMarks &marks = {{}, false, nullptr});
    QString Score(float value, float bankValue) const;
    // The field the writer writes next, of the question being written (TQTIReplaced).
    void Field(TQTIXmlWriter &w, const QString &what);
    // The characters XML does not allow that the package's texts held, a line for each field.
    QStringList ReplacedMessages() const;
    // Ends the question file being written and hands it over; false, with fError, when it cannot be written.
    bool SaveQuestionDocument(const QString &path);
    QString StoredCategoryPath(const QString &bank, int category);

    TQTIExportOptions fOptions;
    // The question file being written (all the questions, in the single-file form); none before the first.
    std::unique_ptr<TQTIXmlWriter> fXml;
    QString fFolder; // the temporary folder, with a trailing "/"
    QString fBaseFileName;
    QStringList fFileList;
    QStringList fZipList;
    THTMLImageList *fImages = nullptr;
    // While a package is written: the thread that writes its question files.
    TQTIFileWriter *fFileWriter = nullptr;
    // While a package is written: its own files, kept for the zip or written into the temporary folder.
    TQTIPackageParts *fParts = nullptr;
    // While a package is written: the threads that turn its texts into HTML.
    TQTIHtmlConversions *fConversions = nullptr;
    QString fError;
    // Per bank: each category's description and parent.
    QHash<QString, QHash<int, QPair<QString, int>>> fCategories;
    QHash<QString, QStringList> fVCards;
    // What the package left out or cut short without failing, for the result's messages.
    QStringList fNotes;
    // The question being written, as the messages name it ("Question 12, "), and the fields written so far.
    QString fWhere;
    int fFieldOrder = 0;
    // The characters XML does not allow that the files held, as their writers found them.
    std::vector<TQTIReplaced> fReplaced;
};

// The language code of the metadata: "en-GB", "de", "es", "fr", "it", "pt".
QString QTILanguageCode(TLanguage language);
