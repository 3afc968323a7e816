#pragma once
// The texts of a QTI document into rich text: plain, RTF or HTML "mattext" contents with the pictures they name,
// HTML through libxslt and our own script-free XHTML-to-RTF stylesheet, or reduced to plain text by a tag and
// entity filter when that is switched off or the HTML is no XHTML.
#include <QByteArray>
#include <QDomDocument>
#include <QDomElement>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <memory>
#include <utility>
#include <vector>

class TPackage;

// Import option values read here.
constexpr int kQTIUnescapeHTML = 4;
constexpr int kQTIImportUsers = 32;
constexpr int kQTIStripHTML = 64;

struct TOptionText {
    QString Reference; // the mattext label
    int TextStyle = 0; // 0 plain, 1 RTF, 2 HTML
    QString Text;
};

// The HTML reduced to plain text: line feeds, returns and tabs dropped, tags removed (a "p" end tag and "br" give a
// line break, an "img" with a src the placeholder "[imgNNNN]" with the picture's number in pictures, which it is
// added to), numeric references decoded (a number that is no character gives U+FFFD) and the named ones of the
// table.
QString ReduceHTML(const QString &html, QStringList *pictures);
// The XHTML as RTF through the stylesheet; empty with error set when the text is no XHTML or the run fails.
// "xhtml2rtf:raw" contents pass through as they are.
QByteArray XHTMLToRTF(const QString &xhtml, QString *error);

// The material elements that hold an element's texts: its own, and those of its flow, flow_mat and flow_label
// children at any depth, in document order, and the prompt of its response_lid and render_choice; the labels
// answered are no text of the element, nor are other response elements.
QList<QDomElement> QTIMaterials(const QDomElement &element);
// The kinds of material of those that no text can hold (sound, video, applets), each named once.
QStringList QTIUnreadMedia(const QDomElement &element);

class TQTITextReader
{
public:
    // folder: the folder of a loose document, the only place pictures are taken from.
    TQTITextReader(const QString &folder, int importOptions);
    // package: the package the document came in, the only place pictures are taken from.
    TQTITextReader(std::shared_ptr<const TPackage> package, int importOptions);

    // The texts of the element's materials (QTIMaterials) as one RTF stream with their pictures (empty when there
    // were none): mattext, matemtext (emphasised), matbreak and what a matref names. With labelled, the labelled
    // texts are added to it instead (a rubric's options). plain receives the plain text.
    QByteArray ReadMaterial(const QDomElement &element, QString *plain = nullptr,
                            std::vector<TOptionText> *labelled = nullptr) const;
    // One text in a mode (0 plain, 1 RTF, 2 HTML) as an RTF stream, pictures placed; matimages of the material
    // not placed yet are appended.
    QByteArray ConvertQTIText(const QString &text, int mode, const QDomElement &material, QString *plain) const;

    // The part a reference (a picture's uri, a manifest's href) names in the package; empty when it lies outside
    // the package or is missing. A relative name is taken from the folder of the document being read first, as the
    // document means it, then from the package's top.
    QString PartName(const QString &name) const;
    const TPackage &Package() const { return *fPackage; }
    // The folder of the document being read, relative to the package's top ("" for the top itself).
    void SetDocumentFolder(const QString &relative) { fDocumentFolder = relative; }
    // The pictures the texts read since the last call named but could not have (missing, outside the package, no
    // picture), each once.
    QStringList TakeMissingPictures() const { return std::exchange(fMissing, {}); }

private:
    // One text of a material in its place: its words and mode, emphasised, or a line break.
    struct TTextPiece {
        QString Text;
        int Mode = 0;
        bool Emphasis = false;
        bool Break = false;
    };
    void Missing(const QString &name) const;
    // The texts of a material in order, those a matref names in its place.
    void CollectPieces(const QDomElement &material, std::vector<TOptionText> *labelled, std::vector<TTextPiece> &pieces,
                       int depth) const;
    // The text or material of the document that carries the label, the one nearest from of several.
    QDomElement Labelled(const QString &label, const QDomElement &from) const;

    std::shared_ptr<const TPackage> fPackage;
    QString fDocumentFolder;
    int fOptions;
    mutable QStringList fMissing;
    mutable QDomDocument fLabelsOf;
    mutable QHash<QString, QList<QDomElement>> fLabels;
};
