#pragma once
// A question shown the way the web-delivery product presents it: the page template of the "varel" folder
// installed beside the program is filled with the question's title, bank, category, text and answer choices,
// written as "preview.html" (UTF-8) into the temporary "varel" folder with the template's files and pictures,
// and handed to the desktop's opener.
#include "document/PrintDefs.h"
#include "util/StringList.h"

#include <QByteArray>
#include <QString>
#include <memory>

class TBaseQuestion;
class THTMLImageList;
class TQTIStringList;
class TQuestion;
class TSCAQuestion;
class TfrmPleaseWait;

class TVarelPreview
{
public:
    TVarelPreview(TQuestion &question, const TReportOptions &options);
    ~TVarelPreview();
    void Run();

    // The installed templates: the program's folder followed by "varel/", unless another folder was set.
    static QString TemplateFolder();
    // Another template folder (empty: the installed one again).
    static void SetTemplateFolder(const QString &folder);
    // Where the page is written: "varel/" under the temporary folder, unless another folder was set.
    static QString WorkFolder();
    // Another work folder (empty: the temporary one again), so that previews of separate runs need not meet.
    static void SetWorkFolder(const QString &folder);

private:
    bool Cancelled() const;
    void StepProgress();
    void PageLine(const QString &line);
    void ImageMap(const TSCAQuestion &sca);
    void QuestionTextHtml(bool intoPage);
    void AnswerArea();
    void AnswersCell(int rows);
    void RowBreak();
    // One answer choice through the item template; the text line gets the choice's HTML, or the plain text
    // when there is no rich text.
    void Choice(const QString &style, const QString &id, const QString &styleLineId, const QByteArray &rich,
                const QString &plain);

    TQuestion &fQuestion;
    const TReportOptions fOptions;
    TBaseQuestion *fText = nullptr;
    QString fWorkFolder;
    TStringList fPageTemplate;
    TStringList fItemTemplate;
    std::unique_ptr<TQTIStringList> fOutput;
    std::unique_ptr<THTMLImageList> fImages;
    std::unique_ptr<TfrmPleaseWait> fPleaseWait;
};
