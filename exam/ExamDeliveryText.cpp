// The examination as the QTI text file of the web delivery product: the assessment head, one item per question
// (or per stem of an extended-matching question) and the closing tags, written line by line. The delivery product
// reads this layout as it stands, so its element names and order are kept even where they differ from QTI 1.2.
#include "data/Defaults.h"
#include "document/HTMLImage.h"
#include "document/PrintDefs.h"
#include "model/EMQuestion.h"
#include "model/Item.h"
#include "model/MTFQuestion.h"
#include "model/Question.h"
#include "model/QuestionStyleFactory.h"
#include "model/SCAQuestion.h"
#include "model/STFQuestion.h"
#include "model/StyleVisitor.h"
#include "model/exam/Exam.h"
#include "model/exam/ExamQn.h"
#include "richtext/QTITools.h"
#include "util/DateTime.h"
#include "util/Exceptions.h"
#include "util/OvPaths.h"
#include "util/SysUtils.h"
#include "util/XmlText.h"

#include <QFileInfo>

#include <cmath>
#include <optional>
#include <utility>

namespace
{

QString A(const QString &value)
{
    // Escaping covers the double quote as well as the angle brackets and the ampersand, which is
    // what lets the result stand inside the quoted attributes built below.
    return XmlAllowedText(value).toHtmlEscaped();
}

QString YesNo(bool value)
{
    return value ? QStringLiteral("Yes") : QStringLiteral("No");
}

// Numbers in the file are read by the delivery product, which takes "." whatever the locale.
QString Two(int value)
{
    // Pads to at least two digits and never cuts: 7 gives 07, 123 stays 123.
    return QString::asprintf("%2.2d", value);
}

QString Score(float value)
{
    // A score that is not a number is written as 0.00, so the file always holds a readable
    // decimal.
    return QString::asprintf("%2.2f", std::isnan(value) ? 0.0 : double(value));
}

// The material of a text: mattext of the type holding the text.
void Material(TQTIStringList &out, const QString &type, const QString &text, const QString &materialAttributes = {})
{
    // The text is handed on as given: callers put plain text through A first, and rich text comes
    // from Html.
    out.DoStartTag(QStringLiteral("material"), materialAttributes);
    ++out.Level;
    out.DoElement(QStringLiteral("mattext"), QStringLiteral("texttype=\"%1\"").arg(type), text);
    --out.Level;
    out.DoEndTag(QStringLiteral("material"));
}

// The writer of one item: its pictures go beside the QTI file, named after it.
class TItemWriter
{
public:
    // Keeps references to the question, the examination and the options, so the writer must not
    // outlive them. One writer serves all the stems of a question.
    TItemWriter(TExamQn &qn, TExam &exam, TQuestion &question, const TReportOptions &options, QStringList *files)
        : fQn(qn), fExam(exam), fQuestion(question), fOptions(options), fFiles(files)
    {
        const QFileInfo file(options.FileName);
        fDir = file.absolutePath();
        // The base name ends at the first dot, not the last: Final.v2.xml gives Final.
        fBase = file.fileName().section(QLatin1Char('.'), 0, 0);
    }
    // Writes one item to out. Question feedback that belongs to the section or the whole
    // assessment goes to feedback instead, for the caller to place. The stem counts from 0.
    void Write(TQTIStringList &out, TQTIStringList &feedback, int stem);

private:
    // The HTML of a rich text in a CDATA section, its pictures named by the suffix.
    QString Html(const QByteArray &rtf, const QString &suffix);
    void ResponseLabels(TQTIStringList &out, TBaseQuestion &text);
    void Conditions(TQTIStringList &out, TBaseQuestion &text, int stem);
    void Condition(TQTIStringList &out, const QString &title, const QStringList &equal, float score);

    TExamQn &fQn;
    TExam &fExam;
    TQuestion &fQuestion;
    const TReportOptions &fOptions;
    // May be null when the caller does not want the list of picture files.
    QStringList *fFiles;
    QString fDir, fBase;
    // The number of the item being written. Write sets it before any call to Html, since it is
    // part of the picture names as well as of the item's ident.
    int fN = 0;
    // The current item's pictures in order of first use, without duplicates. Write relies on that
    // order to find the question's own picture.
    QStringList fPictures;
};

QString TItemWriter::Html(const QByteArray &rtf, const QString &suffix)
{
    // With base Final, item 7 and suffix I2 the pictures are named from FinalQ07I2. Each text of
    // an item needs its own suffix (none for the question, S for the stem, I2 for an item, I2F for
    // its feedback, QF for the question's feedback), or their pictures would share names.
    THTMLImageList images(fDir, hifJPG, fBase + QStringLiteral("Q") + Two(fN) + suffix);
    const QString html = XmlAllowedText(AddQTIText(rtf, nullptr, 2, &images, true));
    // A package missing a picture is no package: the export fails, naming the picture.
    if (!images.WriteError().isEmpty())
        throw EFCreateError(images.WriteError());
    // Reached only when the conversion reported no write error, so the item lists no picture that
    // is known to have failed.
    for (int i = 0; i < images.Count(); ++i)
        if (!fPictures.contains(images.Strings(i)))
            fPictures << images.Strings(i);
    return html;
}

void TItemWriter::Condition(TQTIStringList &out, const QString &title, const QStringList &equal, float score)
{
    out.DoStartTag(QStringLiteral("respcondition"), QStringLiteral("title=\"%1\"").arg(A(title)));
    ++out.Level;
    out.DoStartTag(QStringLiteral("conditionvar"), QString());
    ++out.Level;
    // A single answer stands directly in the condition; several are joined by an or element, so
    // that any one of them meets it. An empty list would leave an empty or, which is why callers
    // test their list first.
    if (equal.size() == 1) {
        out.DoElement(QStringLiteral("varequal"), QStringLiteral("respident=\"Response\""), A(equal.first()));
    } else {
        out.DoStartTag(QStringLiteral("or"), QString());
        ++out.Level;
        for (const QString &e : equal)
            out.DoElement(QStringLiteral("varequal"), QStringLiteral("respident=\"Response\""), A(e));
        --out.Level;
        out.DoEndTag(QStringLiteral("or"));
    }
    --out.Level;
    out.DoEndTag(QStringLiteral("conditionvar"));
    // The score is added to the variable rather than set, so in a question with several responses
    // the conditions that are met sum up.
    out.DoElement(QStringLiteral("setvar"), QStringLiteral("varname=\"Score\" action=\"Add\""), Score(score));
    --out.Level;
    out.DoEndTag(QStringLiteral("respcondition"));
}

// Writes the choices a candidate can pick. Each ident must be the same string that Conditions
// later compares the response with, so both take it from the same label functions.
void TItemWriter::ResponseLabels(TQTIStringList &out, TBaseQuestion &text)
{
    // The options answer a stem; a true/false question is answered True or False; any other by its items, which
    // are areas of the picture for a question of hotspots.
    bool labelled = false;
    // Set only for a single-answer question with hotspots; null sends the items below down the
    // ordinary text path.
    const TSCAQuestion *hotspots = nullptr;
    VisitEveryStyle(
        std::as_const(text),
        [&](const TEMQuestion &em) {
            for (int i = 0; i < int(em.Options().size()); ++i) {
                // Labels count from 1 while the options are indexed from 0, hence i + 1 here and i
                // in the call for the text.
                out.DoStartTag(QStringLiteral("response_label"),
                               QStringLiteral("ident=\"%1\"").arg(A(em.GetOptionString(i + 1))));
                ++out.Level;
                Material(out, QStringLiteral("text/html"),
                         Html(em.Option(i)->Text(), QStringLiteral("I") + QString::number(i + 1)));
                --out.Level;
                out.DoEndTag(QStringLiteral("response_label"));
            }
            labelled = true;
        },
        [&](const TSTFQuestion &) {
            // These idents have to match what TSTFQuestion::AnswerString returns, since Conditions
            // takes its answers from there.
            for (const QString &answer : {QStringLiteral("True"), QStringLiteral("False")}) {
                out.DoStartTag(QStringLiteral("response_label"), QStringLiteral("ident=\"%1\"").arg(answer));
                ++out.Level;
                Material(out, QStringLiteral("text/html"), answer);
                --out.Level;
                out.DoEndTag(QStringLiteral("response_label"));
            }
            labelled = true;
        },
        [&](const TSCAQuestion &sca) { hotspots = sca.Hotspots() ? &sca : nullptr; },
        TNothingFor<TMTFQuestion, TEssayQuestion, TSWAQuestion, TOSCEStation>{});
    // The items of an extended-matching question are its stems; without this return they would be
    // written as further choices after the options.
    if (labelled)
        return;
    for (int i = 0; i < int(text.Items().size()); ++i) {
        TCustomItem *item = text.GetItem(i);
        // A missing item is skipped but keeps its place in the count, so the labels of those after
        // it do not shift.
        if (!item)
            continue;
        const QString label = text.GetItemString(i + 1);
        if (const TSCAItem *area = hotspots ? hotspots->SCAItem(i) : nullptr) {
            out.DoStartTag(QStringLiteral("response_label"),
                           QStringLiteral("ident=\"%1\" rarea=\"Rectangle\"").arg(A(label)));
            // The corners are left, top, right and bottom. Right is worked out as left plus width
            // because QRect::right() is one less: left 10 and width 30 give 40, not 39.
            const QRect r = area->Hotspot();
            out.Add(out.SetTabs() + QStringLiteral("  %1,%2,%3,%4")
                                        .arg(r.left())
                                        .arg(r.top())
                                        .arg(r.left() + r.width())
                                        .arg(r.top() + r.height()));
            out.DoEndTag(QStringLiteral("response_label"));
            continue;
        }
        out.DoStartTag(QStringLiteral("response_label"), QStringLiteral("ident=\"%1\"").arg(A(label)));
        ++out.Level;
        Material(out, QStringLiteral("text/html"), Html(item->Text(), QStringLiteral("I") + QString::number(i + 1)));
        --out.Level;
        out.DoEndTag(QStringLiteral("response_label"));
    }
}

// Turns the answer key into scoring conditions, a different way for each style, then adds the
// feedback shown per response. Styles named in TNothingFor have no key to write here.
void TItemWriter::Conditions(TQTIStringList &out, TBaseQuestion &text, int stem)
{
    const TDefaults &d = *Defaults;
    // A return inside the visitor leaves only the visitor, so this flag carries the missing stem
    // out to the method.
    bool stemMissing = false;
    VisitEveryStyle(
        std::as_const(text),
        [&](const TSCAQuestion &sca) {
            // The answer is the item's number counted from 1, as the comparison with i + 1 below
            // shows.
            const QString answer = text.GetItemString(sca.Answer());
            Condition(out, d.CorrectLabel, {answer}, sca.Correct());
            // A penalty of zero or one that is not a number gets no condition, as it would not
            // change the score. With five items, answer 2 and a penalty of -0.25, items 1, 3, 4
            // and 5 share one condition that adds -0.25.
            if (sca.Incorrect() != 0 && !std::isnan(sca.Incorrect())) {
                QStringList others;
                for (int i = 0; i < int(text.Items().size()); ++i)
                    if (i + 1 != sca.Answer())
                        others << text.GetItemString(i + 1);
                // A question with a single item has no wrong choices, and Condition must not get
                // an empty list.
                if (!others.isEmpty())
                    Condition(out, QStringLiteral("Incorrect Response"), others, sca.Incorrect());
            }
        },
        [&](const TMTFQuestion &mtf) {
            for (int i = 0; i < int(text.Items().size()); ++i) {
                const TMTFItem *item = mtf.MTFItem(i);
                if (!item)
                    continue;
                // Each item is scored by itself: one keyed 1 adds the correct score when picked,
                // any other adds the penalty.
                const bool correct = item->Answer() == 1;
                const float incorrect = mtf.Incorrect();
                // A wrong item without a penalty is left out, while a correct one is written even
                // if its score is zero.
                if (!correct && (incorrect == 0 || std::isnan(incorrect)))
                    continue;
                Condition(out, correct ? d.CorrectLabel : QStringLiteral("Incorrect Response"),
                          {text.GetItemString(i + 1)}, correct ? mtf.Correct() : incorrect);
            }
        },
        [&](const TSTFQuestion &stf) {
            // The key is 0 or 1, and (answer + 1) % 2 below turns either into the other to name
            // the wrong answer.
            Condition(out, d.CorrectLabel, {TSTFQuestion::AnswerString(stf.Answer())}, stf.Correct());
            if (stf.Incorrect() != 0 && !std::isnan(stf.Incorrect()))
                Condition(out, QStringLiteral("Incorrect Response"),
                          {TSTFQuestion::AnswerString((stf.Answer() + 1) % 2)}, stf.Incorrect());
        },
        [&](const TEMQuestion &em) {
            // Only the stem being written is scored. Its answer is the number of an option, so the
            // labels come from the options and not from the items.
            const TEMItem *s = em.Stem(stem);
            if (!s) {
                stemMissing = true;
                return;
            }
            Condition(out, d.CorrectLabel, {em.GetOptionString(s->Answer())}, s->Correct());
            if (s->Incorrect() != 0 && !std::isnan(s->Incorrect())) {
                QStringList others;
                for (int i = 0; i < int(em.Options().size()); ++i)
                    if (i + 1 != s->Answer())
                        others << em.GetOptionString(i + 1);
                if (!others.isEmpty())
                    Condition(out, QStringLiteral("Incorrect Response"), others, s->Incorrect());
            }
        },
        TNothingFor<TEssayQuestion, TSWAQuestion, TOSCEStation>{});
    if (stemMissing)
        return;
    // Response feedback, per item that has one, for a style whose every item is answered.
    if (fExam.Feedback() && QuestionStyleTraits(fQuestion.Style()).MultipleResponse && !text.Items().empty()) {
        // These conditions stand beside the scoring ones and contain no setvar, so showing a
        // response's feedback leaves the score as it is.
        for (int i = 0; i < int(text.Items().size()); ++i) {
            const TCustomItem *item = text.GetItem(i);
            if (!item || item->Feedback().isEmpty())
                continue;
            const QString label = text.GetItemString(i + 1);
            out.DoStartTag(QStringLiteral("respcondition"),
                           QStringLiteral("title=\"%1\"")
                               .arg(A(d.ItemLabel + QLatin1Char(' ') + label + QStringLiteral(" Feedback"))));
            ++out.Level;
            out.DoStartTag(QStringLiteral("conditionvar"), QString());
            ++out.Level;
            out.DoElement(QStringLiteral("varequal"), QStringLiteral("respident=\"Response\""), A(label));
            --out.Level;
            out.DoEndTag(QStringLiteral("conditionvar"));
            out.DoStartTag(QStringLiteral("displayfeedback"), QStringLiteral("feedbacktype=\"Response\""));
            ++out.Level;
            // The closing F keeps pictures in the feedback apart from those in the item's own
            // text, which use the same suffix without it.
            Material(out, QStringLiteral("text/html"),
                     Html(item->Feedback(), QStringLiteral("I") + QString::number(i + 1) + QStringLiteral("F")));
            --out.Level;
            out.DoEndTag(QStringLiteral("displayfeedback"));
            --out.Level;
            out.DoEndTag(QStringLiteral("respcondition"));
        }
    }
}

// Writes the item in the order metadata, presentation, scoring, feedback. The order matters inside
// the method too: the question's text is converted first, so that its pictures head the list
// before the choices add theirs.
void TItemWriter::Write(TQTIStringList &out, TQTIStringList &feedback, int stem)
{
    const TDefaults &d = *Defaults;
    const TQuestionStyle style = fQuestion.Style();
    const TQuestionStyleTraits &traits = QuestionStyleTraits(style);
    TBaseQuestion *text = fQuestion.Text(d.Language);
    // A question without text in the default language writes nothing, not even an empty item.
    if (!text)
        return;
    // A style whose items are questions of their own writes an item per stem, numbered on from the run's count.
    const bool perStem = traits.ItemsAreExamQuestions;
    const TCustomItem *stemItem = perStem ? text->GetItem(stem) : nullptr;
    // With EMQnNumber at 10, stems 0, 1 and 2 become items 11, 12 and 13; any other question keeps
    // its number in the examination.
    fN = perStem ? fOptions.EMQnNumber + stem + 1 : fQn.ExamQnNo();
    // The writer is used again for the next stem; without this the earlier stem's pictures would
    // be listed again and the first of them taken for this one's.
    fPictures.clear();

    // A stem has the title its own row of the examination gives it, as the examination's list shows.
    const QString itemTitle = stemItem ? fQn.StemTitles().value(stemItem->ItemNo(), fQn.Title()) : fQn.Title();
    out.DoStartTag(QStringLiteral("item"), QStringLiteral("ident=\"I%1\" title=\"%2\" maxattempts=\"%3\"")
                                               .arg(Two(fN), A(itemTitle))
                                               .arg(fExam.OneAttemptQuestion() ? 1 : 0));
    ++out.Level;
    out.DoStartTag(QStringLiteral("itemmetadata"), QString());
    ++out.Level;
    // A duration of 0 means no time limit.
    if (fExam.QuestionDuration() != 0) {
        out.DoElement(QStringLiteral("qmd_timedependence"), QString(), QStringLiteral("Yes"));
        out.DoElement(QStringLiteral("qmd_timelimit"), QString(), QString::number(fExam.QuestionDuration()));
    } else {
        out.DoElement(QStringLiteral("qmd_timedependence"), QString(), QStringLiteral("No"));
        out.DoElement(QStringLiteral("qmd_timelimit"), QString(), QStringLiteral("Unlimited"));
    }
    // Yes only for weLuckyDip, the one delivery style whose question feedback is written inside
    // the item further down.
    out.DoElement(QStringLiteral("qmd_feedbackavailable"), QString(),
                  YesNo(fExam.Feedback() && fExam.VarelStyle() == weLuckyDip));
    --out.Level;
    out.DoEndTag(QStringLiteral("itemmetadata"));

    // The presentation: the question text, and for a stem the stem's text below it.
    out.DoStartTag(QStringLiteral("presentation"), QStringLiteral("label=\"%1\"").arg(A(fQuestion.Synopsis())));
    ++out.Level;
    QString body = Html(text->Text(), QString());
    if (stemItem)
        body += QStringLiteral("\r\n<br/>\r\n") + Html(stemItem->Text(), QStringLiteral("S"));
    Material(out, QStringLiteral("text/html"), body);
    // A copy taken before ResponseLabels runs, so it holds the pictures of the question and stem
    // but none from the choices.
    const QStringList questionPictures = fPictures;
    // A style without items is answered True or False.
    const bool hasItems = !traits.HasItems || !text->Items().empty();
    // A style that needs items but has none gets neither choices here nor scoring below; its item
    // is only text.
    if (hasItems) {
        out.DoStartTag(QStringLiteral("response_lid"),
                       QStringLiteral("ident=\"Response\" rcardinality=\"%1\"")
                           .arg(traits.MultipleResponse ? QStringLiteral("Multiple") : QStringLiteral("Single")));
        ++out.Level;
        // What the style gives the rendering: its columns, the rows beside a picture, whether items are areas.
        int columns = 0, pictureRows = 2;
        bool hotspots = false;
        // A style that sets nothing keeps the defaults: a true/false question stays at two picture
        // rows, one for each answer, and an extended-matching question at 0 columns.
        VisitEveryStyle(
            std::as_const(*text),
            [&](const TSCAQuestion &sca) {
                columns = sca.Columns();
                pictureRows = int(sca.Items().size());
                hotspots = sca.Hotspots();
            },
            [&](const TMTFQuestion &mtf) { columns = mtf.Columns(); },
            [&](const TSTFQuestion &stf) { columns = stf.Columns(); },
            [&](const TEMQuestion &em) { pictureRows = int(em.Options().size()); },
            TNothingFor<TEssayQuestion, TSWAQuestion, TOSCEStation>{});
        // Remembers which rendering was opened, so the closing tag after the shared call to
        // ResponseLabels matches it.
        QString rendering;
        // Areas need a picture to lie on, so a hotspot question whose text holds none is rendered
        // as plain choices. Of several pictures the first is used.
        if (hotspots && !questionPictures.isEmpty()) {
            rendering = QStringLiteral("render_hotspot");
            out.DoStartTag(rendering, QString());
            ++out.Level;
            out.DoStartTag(QStringLiteral("material"), QString());
            ++out.Level;
            out.DoElement(QStringLiteral("matimage"),
                          QStringLiteral("imagetype=\"image/jpeg\" uri=\"%1\"").arg(A(questionPictures.first())),
                          QString());
            --out.Level;
            out.DoEndTag(QStringLiteral("material"));
        } else {
            rendering = QStringLiteral("render_choice");
            // A question with one answer and a picture is laid out in two columns, the picture
            // beside the choices. With five choices there are 5 rows and the picture spans all 5;
            // the style's own column count is then not used.
            const bool pictured = !traits.MultipleResponse && !questionPictures.isEmpty();
            int rows = 0;
            QString attributes = QStringLiteral("rshuffle=\"%1\"").arg(YesNo(fExam.ShuffleItems()));
            if (pictured) {
                rows = pictureRows;
                attributes += QStringLiteral(" columns=\"2\" rows=\"%1\"").arg(rows);
            } else {
                attributes += QStringLiteral(" columns=\"%1\"").arg(columns);
            }
            out.DoStartTag(rendering, attributes);
            ++out.Level;
            if (pictured)
                Material(out, QStringLiteral("text/html"),
                         QStringLiteral("<img src=\"%1\"/>").arg(A(questionPictures.first())),
                         QStringLiteral("rowspan=\"%1\"").arg(rows));
        }
        ResponseLabels(out, *text);
        --out.Level;
        out.DoEndTag(rendering);
        --out.Level;
        out.DoEndTag(QStringLiteral("response_lid"));
    }
    --out.Level;
    out.DoEndTag(QStringLiteral("presentation"));

    if (hasItems) {
        // The void score becomes the starting value of Score, to which the conditions add. A
        // question that returns no scores starts from 0.
        const std::optional<TAnswerScores> scores = text->AnswerScores(stem);
        const float voidScore = scores ? scores->Void : 0;
        out.DoStartTag(QStringLiteral("resprocessing"), QString());
        ++out.Level;
        out.DoStartTag(QStringLiteral("outcomes"), QString());
        ++out.Level;
        out.DoElement(QStringLiteral("decvar"),
                      QStringLiteral("varname=\"Score\" vartype=\"Decimal\" defaultval=\"%1\"").arg(Score(voidScore)),
                      QString());
        --out.Level;
        out.DoEndTag(QStringLiteral("outcomes"));
        Conditions(out, *text, stem);
        --out.Level;
        out.DoEndTag(QStringLiteral("resprocessing"));
    }

    // Question feedback, placed by the delivery style.
    QByteArray questionFeedback = text->Feedback();
    // For a stem only the stem's own feedback counts; feedback on the question as a whole is not
    // repeated under each of them.
    if (perStem)
        questionFeedback = stemItem ? stemItem->Feedback() : QByteArray();
    if (fExam.Feedback() && !questionFeedback.isEmpty()) {
        // Section feedback counts the stems within their question: the third stem is 3 here even
        // when its item number is 13.
        const int k = perStem && fExam.VarelStyle() == weSubject ? stem + 1 : fN;
        // A single-answer question's feedback block keeps its title, but its text is left to its options.
        bool feedbackText = true;
        VisitEveryStyle(
            std::as_const(*text), [&](const TSCAQuestion &) { feedbackText = false; },
            TNothingFor<TMTFQuestion, TSTFQuestion, TEMQuestion, TEssayQuestion, TSWAQuestion, TOSCEStation>{});
        // When the text is left out, Html is not called either, so no feedback pictures are made
        // or listed for it.
        const QString content = feedbackText ? Html(questionFeedback, QStringLiteral("QF")) : QString();
        const QString q = d.QuestionLabel.isEmpty() ? QStringLiteral("Question") : d.QuestionLabel;
        // The same block serves three places; the caller picks the list, the tag and the number.
        // It writes at whatever level the target list has at that moment.
        auto write = [&](TQTIStringList &target, const QString &tag, const QString &ident, const QString &title) {
            target.DoStartTag(tag,
                              QStringLiteral("view=\"Candidate\" ident=\"I%1\" title=\"%2\"").arg(ident, A(title)));
            ++target.Level;
            Material(target, QStringLiteral("text/html"), content);
            --target.Level;
            target.DoEndTag(tag);
        };
        // The delivery style decides where the feedback goes: in the item for weLuckyDip,
        // otherwise into the separate list, as section or assessment feedback.
        switch (fExam.VarelStyle()) {
        case weLuckyDip:
            write(out, QStringLiteral("itemfeedback"), Two(fN), q + QStringLiteral(" Feedback"));
            break;
        case weSubject:
            write(feedback, QStringLiteral("sectionfeedback"), Two(k), q + QLatin1Char(' ') + QString::number(k));
            break;
        case weFormal:
            write(feedback, QStringLiteral("assessfeedback"), Two(fN), q + QLatin1Char(' ') + QString::number(fN));
            break;
        }
    }
    --out.Level;
    out.DoEndTag(QStringLiteral("item"));
    // Added once the item is complete, as absolute paths. A picture is listed once per item,
    // because fPictures holds no duplicates.
    if (fFiles)
        for (const QString &picture : fPictures)
            *fFiles << QFileInfo(fDir + QLatin1Char('/') + picture).absoluteFilePath();
}

} // namespace

// Writes the head and leaves questestinterop and assessment open at level 2, where the items
// belong. CloseExport must follow after the last item, or the file stays without its closing tags.
void TExam::PrintToExport(TQTIStringList &out, const TReportOptions &)
{
    out.Level = 0;
    out.DoStartTag(QStringLiteral("questestinterop"), QString());
    ++out.Level;
    out.DoStartTag(QStringLiteral("assessment"), QStringLiteral("ident=\"A%1\" title=\"%2\" maxattempts=\"%3\"")
                                                     .arg(Two(fExamNo), A(fName))
                                                     .arg(fOneAttemptExam ? 1 : 0));
    ++out.Level;
    out.DoStartTag(QStringLiteral("assessmentmetadata"), QString());
    ++out.Level;
    // Escapes every value it is given, so the calls below pass plain text.
    auto element = [&out](const char *tag, const QString &value) {
        out.DoElement(QString::fromLatin1(tag), QString(), A(value));
    };
    element("qmd_timelimit", fExamDuration == 0 ? QStringLiteral("Unlimited") : QString::number(fExamDuration));
    element("qmd_itemselection", YesNo(fAllowNavigation));
    element("qmd_itemsequence", YesNo(fShuffleQuestions));
    // Without dates the four elements are left out altogether rather than written empty.
    if (!fIgnoreDates) {
        element("qmd_varel_firstdate", FormatDateTime(QStringLiteral("yyyy-mm-dd"), fExamDate));
        element("qmd_varel_firsttime", FormatDateTime(QStringLiteral("hh:nn"), fFirstTime));
        // A last date of 0 counts as not set, and the examination then ends on the day it starts.
        element("qmd_varel_lastdate",
                FormatDateTime(QStringLiteral("yyyy-mm-dd"), fLastDate == 0 ? fExamDate : fLastDate));
        element("qmd_varel_lasttime", FormatDateTime(QStringLiteral("hh:nn"), fLastTime));
    }
    element("qmd_varel_kobal", YesNo(fKOBAL));
    element("qmd_toolvendor", GetCompanyName());
    const float maxScore = MaxScore();
    // A maximum that is not a number is written as 0.00, as Score does for the single scores.
    element("qmd_absolutescore", QString::asprintf("%4.2f", std::isnan(maxScore) ? 0.0 : double(maxScore)));
    element("qmd_assessmenttype", fVarelStyle == weFormal    ? QStringLiteral("Examination")
                                  : fVarelStyle == weSubject ? QStringLiteral("Self-assessment")
                                                             : QStringLiteral("Tutorial"));
    // The counterpart of the flag in each item: here Yes needs weFormal, whose question feedback
    // is written for the assessment as a whole.
    element("qmd_feedbackavailable", YesNo(fFeedback && fVarelStyle == weFormal));
    --out.Level;
    out.DoEndTag(QStringLiteral("assessmentmetadata"));
    out.DoElement(QStringLiteral("assessmentcontrol"), QStringLiteral("feedbackswitch=\"%1\"").arg(YesNo(fFeedback)),
                  QString());
    // An empty text writes no element at all. The text is plain, so it is escaped here and not
    // passed through Html.
    auto candidate = [&out](const char *tag, const QString &text) {
        if (text.isEmpty())
            return;
        out.DoStartTag(QString::fromLatin1(tag), QStringLiteral("view=\"Candidate\""));
        ++out.Level;
        Material(out, QStringLiteral("text/plain"), A(text));
        --out.Level;
        out.DoEndTag(QString::fromLatin1(tag));
    };
    candidate("objectives", fDescription);
    candidate("rubric", fRubric);
}

void TExam::CloseExport(TQTIStringList &out, const TReportOptions &)
{
    // Set outright instead of counted down, so the closing tags line up whatever level the items
    // left behind.
    out.Level = 1;
    out.DoEndTag(QStringLiteral("assessment"));
    --out.Level;
    out.DoEndTag(QStringLiteral("questestinterop"));
}

// Writes one question of the examination as one item, or as one per stem. A caller that already
// has the question passes it in loaded and keeps ownership; otherwise it is read here.
void TExamQn::PrintToExport(TQTIStringList &out, TQTIStringList &feedback, QStringList *files,
                            const TReportOptions &options, TQuestion *loaded)
{
    if (!fCurrentExam)
        return;
    // Owns a question read here and must stay alive to the end of the method, because the writer
    // keeps a reference to it.
    std::unique_ptr<TQuestion> own;
    TQuestion *question = loaded;
    if (!question) {
        own = std::make_unique<TQuestion>();
        if (!GetFullQn(own.get()))
            return;
        question = own.get();
    }
    const TQuestionStyleTraits &traits = QuestionStyleTraits(question->Style());
    // A style without the QTI trait has no form in this file and is passed over.
    if (!traits.QTI)
        return;
    TItemWriter writer(*this, *fCurrentExam, *question, options, files);
    if (traits.ItemsAreExamQuestions) {
        TBaseQuestion *text = question->Text(Defaults->Language);
        // Without text in the default language there are no stems, and nothing is written.
        const int stems = text ? int(text->Items().size()) : 0;
        // The options are constant here, so the caller has to move EMQnNumber on by the number of
        // stems before the next such question, or its items would repeat these numbers.
        for (int k = 0; k < stems; ++k)
            writer.Write(out, feedback, k);
    } else {
        writer.Write(out, feedback, 0);
    }
}
