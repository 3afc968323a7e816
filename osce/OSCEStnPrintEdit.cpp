// The editing of a station on its mark sheet in the page preview: naming what lies under the mouse, editing
// texts under a click, and the pop-up commands that insert, delete and restore items and responses and set the
// lines of a response. Every change goes straight into the station's model objects, which the question editor
// saves with the question; the sheet is laid out again after each change.
#include "document/OvRichEdit.h"
#include "model/OSCEStation.h"
#include "osce/CustomOSCE.h"
#include "osce/OSCEQnBorder.h"
#include "osce/OSCEQnScores.h"
#include "osce/OSCERespScores.h"
#include "osce/OSCEStnPrint.h"
#include "osce/PrintPreview.h"
#include "richtext/THOSCETools.h"
#include "shell/DialogService.h"
#include "shell/UIHelpers.h"

#include <QAction>
#include <QMenu>

#include <cmath>

namespace
{

TCustomItemList NoSpecials;

// The result is false on each call, so that a caller can show the message and fail in a single
// return statement, as AskNumber does.
bool Warn(const QString &text)
{
    TMessageRequest request;
    request.Text = text;
    request.Type = mtWarning;
    request.Buttons = mbOK;
    DialogService().MessageDlg(request);
    return false;
}

} // namespace

// Called by the label setters as well as by SetPreview, so it may run before the commands exist.
// The first slot stands for them all, because SetPreview fills the whole array before it calls
// this. Qt takes the letter after an ampersand as the menu shortcut, so the two plain insert
// commands take theirs from the first letter of the label itself.
void TfrmOSCEStnPrint::UpdateCaptions()
{
    if (!fCommands[0])
        return;
    const QString q = fQuestionLabel;
    const QString i = fItemLabel;
    fCommands[scInsertQuestion]->setText(QStringLiteral("Insert &") + q + QStringLiteral(" after here"));
    fCommands[scInsertResponse]->setText(QStringLiteral("Insert &") + i + QStringLiteral(" after here"));
    fCommands[scInsertMultipleResponse]->setText(QStringLiteral("Insert &Multiple ") + i +
                                                 QStringLiteral("s after here..."));
    fCommands[scInsertBlankLine]->setText(QStringLiteral("Insert blank line after here"));
    fCommands[scInsertMultipleBlankLines]->setText(QStringLiteral("Set number of lines..."));
    fCommands[scDeleteQuestion]->setText(QStringLiteral("Delete ") + q + QStringLiteral(" and ") + i +
                                         QStringLiteral("(s)"));
    fCommands[scDeleteQuestionOnly]->setText(QStringLiteral("Delete ") + q + QStringLiteral(" Only"));
    fCommands[scDeleteResponse]->setText(QStringLiteral("Delete ") + i);
    fCommands[scRestoreQuestion]->setText(QStringLiteral("Undo Delete ") + q);
    fCommands[scRestoreResponse]->setText(QStringLiteral("Undo Delete ") + i);
    fCommands[scEditBorders]->setText(QStringLiteral("Borders"));
    fCommands[scEditScores]->setText(QStringLiteral("Scores"));
    fCommands[scEditPosFeedback]->setText(fPosFeedbackLabel);
    fCommands[scEditNegFeedback]->setText(fNegFeedbackLabel);
}

void TfrmOSCEStnPrint::SetQuestionLabel(const QString &value)
{
    fQuestionLabel = value;
    UpdateCaptions();
}

void TfrmOSCEStnPrint::SetItemLabel(const QString &value)
{
    fItemLabel = value;
    UpdateCaptions();
}

void TfrmOSCEStnPrint::SetPosFeedbackLabel(const QString &value)
{
    fPosFeedbackLabel = value;
    UpdateCaptions();
}

void TfrmOSCEStnPrint::SetNegFeedbackLabel(const QString &value)
{
    fNegFeedbackLabel = value;
    UpdateCaptions();
}

// The commands are built on the first call only, even when the preview is null; a later call with
// a preview just adds the same actions to that preview's menu. QMenu does not take ownership of
// actions added this way, so they stay owned by fCommands.
void TfrmOSCEStnPrint::SetPreview(TfrmPrintPreview *preview)
{
    fPreview = preview;
    if (!fCommands[0]) {
        // These names and the handlers below are matched to the commands by position alone. Both
        // lists must follow the order of TSheetCommand, or a menu entry would carry one command's
        // caption and run another's code.
        static constexpr const char *names[scCommandCount] = {"fInsertQuestion",
                                                              "fInsertResponse",
                                                              "fInsertMultipleResponse",
                                                              "fInsertBlankLine",
                                                              "fInsertMultipleBlankLines",
                                                              "fDeleteQuestion",
                                                              "fDeleteQuestionOnly",
                                                              "fDeleteResponse",
                                                              "fRestoreQuestion",
                                                              "fRestoreResponse",
                                                              "fEditBorders",
                                                              "fEditScores",
                                                              "fEditPosFeedback",
                                                              "fEditNegFeedback"};
        const std::function<void()> handlers[scCommandCount] = {[this] { InsertQuestion(); },
                                                                [this] { InsertResponse(); },
                                                                [this] { InsertMultipleResponses(); },
                                                                [this] { InsertBlankLine(); },
                                                                [this] { InsertMultipleBlankLines(); },
                                                                [this] { DeleteQuestion(); },
                                                                [this] { DeleteQuestionOnly(); },
                                                                [this] { DeleteResponse(); },
                                                                [this] { RestoreQuestion(); },
                                                                [this] { RestoreResponse(); },
                                                                [this] { EditBorders(); },
                                                                [this] { EditScores(); },
                                                                [this] { EditPosFeedback(); },
                                                                [this] { EditNegFeedback(); }};
        for (int c = 0; c < scCommandCount; ++c) {
            fCommands[c] = std::make_unique<QAction>();
            fCommands[c]->setObjectName(QString::fromLatin1(names[c]));
            fCommands[c]->setEnabled(false);
            // The handler is copied into the connection because the array is gone when SetPreview
            // returns. Exceptions are caught here since Qt does not support throwing out of a slot
            // into its event loop. A change that fails halfway is reported but not rolled back.
            QObject::connect(fCommands[c].get(), &QAction::triggered, [handler = handlers[c]] {
                try {
                    handler();
                } catch (const std::exception &e) {
                    ShowErrorDialog(QStringLiteral("The mark sheet could not be changed."), &e, 0);
                }
            });
        }
        UpdateCaptions();
    }
    if (!preview)
        return;
    QMenu *menu = preview->PopupMenu();
    for (int c = 0; c < scCommandCount; ++c) {
        // The separators split the menu into groups: inserting, deleting, restoring, and then
        // borders, scores and feedback.
        if (c == scDeleteQuestion || c == scRestoreQuestion || c == scEditBorders)
            menu->addSeparator();
        menu->addAction(fCommands[c].get());
    }
}

TCustomItemList &TfrmOSCEStnPrint::Specials() const
{
    return StationSpecials ? *StationSpecials : NoSpecials;
}

// Falls back to plain digits when the style yields no text, so that messages and captions still
// tell items apart on a sheet whose items are not numbered. Item 3 is then simply shown as "3".
QString TfrmOSCEStnPrint::NumberText(TNumberStyle style, int n) const
{
    const QString text = NumberToText(n, style);
    return text.isEmpty() ? QString::number(n) : text;
}

// The test that ties the mouse to the model. An item, response or special covers a run of area
// numbers on one page, both ends included: with areas 12 to 15 on page 2, area 15 on page 2
// matches, while area 15 on page 3 does not. Without a current area nothing matches.
bool TfrmOSCEStnPrint::HoldsArea(int first, int last, int page) const
{
    return fCurrentArea && first <= fCurrentArea->Number && fCurrentArea->Number <= last && page == fCurrentPage;
}

// Upper limit for the box size of a response, taken from the span of question areas on the sheet.
// With question areas numbered 5 to 30 the limit is 25, one less than the number of positions, and
// the fallback for a sheet without question areas also takes one off.
int TfrmOSCEStnPrint::MaxLines() const
{
    const TSheetArea *first = fSheetDef->FirstQuestionArea();
    const TSheetArea *last = fSheetDef->LastQuestionArea();
    if (!first || !last)
        return int(fSheetDef->SheetAreas().size()) - 1;
    return last->Number - first->Number;
}

void TfrmOSCEStnPrint::EnableEditing(std::initializer_list<TSheetCommand> commands)
{
    for (TSheetCommand c : commands)
        fCommands[c]->setEnabled(true);
}

// When items must be kept together, one that already has as many responses as the sheet has
// question areas offers no further inserts. With a limit of 20, an item with 19 responses can
// still grow and one with 20 cannot. This only governs the menu; InsertResponse does not check it
// again.
void TfrmOSCEStnPrint::ResponseCommandsFor(const TCustomOSCEItem &item)
{
    if (!(KeepTogether && int(item.Responses().size()) >= fSheetDef->NoOfQuestions))
        EnableEditing({scInsertResponse, scInsertMultipleResponse});
}

// Works out what is under the mouse and leaves it in fCurrentArea, fOnMarkRect, fCurrentPage,
// fCurrentQuestion and fCurrentResponse, which the menu commands act on later. The question and
// response numbers count from 1, with 0 for none. Holding Shift freezes this state, so the mouse
// can move without changing the current area or the enabled commands.
void TfrmOSCEStnPrint::DisplayArea(Qt::KeyboardModifiers shift, QPoint pos)
{
    if (shift.testFlag(Qt::ShiftModifier) || !fPreview)
        return;
    fPreview->SetMessage(QString());
    // The two restore commands are left out on purpose: they depend on whether a deletion is
    // waiting to be undone, not on where the mouse is.
    for (TSheetCommand c : {scInsertQuestion, scInsertResponse, scInsertMultipleResponse, scInsertBlankLine,
                            scInsertMultipleBlankLines, scDeleteQuestion, scDeleteQuestionOnly, scDeleteResponse,
                            scEditScores, scEditBorders, scEditPosFeedback, scEditNegFeedback})
        fCommands[c]->setEnabled(false);
    // The mouse position is in pixels of the zoomed page, so the zoom is taken out before
    // converting to points: at 200 percent, pixel 300 becomes 150. The lower bound of 1 guards
    // against dividing by zero.
    const int scale = std::max(1, fPreview->Scale());
    const QPoint point = UnscalePoint(fRichEdit->PixelsToPoint(QPoint(pos.x() * 100 / scale, pos.y() * 100 / scale)));
    const int style = StationDetail ? StationDetail->StnStyle() : 0;
    // The text areas are tried first and the mark rectangles only when none is hit, so fOnMarkRect
    // is true only when the point lies in a rectangle and in no text area.
    fCurrentArea = fClientDef->PointToArea(style, Person, point.x(), point.y(), false, nullptr);
    fOnMarkRect = false;
    if (!fCurrentArea) {
        fCurrentArea = fClientDef->PointToRespArea(style, Person, point.x(), point.y());
        fOnMarkRect = fCurrentArea != nullptr;
    }
    fCurrentPage = fPreview->CurrentPage();
    const TSheetArea *area = fCurrentArea;
    const bool responsesOnly = fSheetDef->ResponsesOnly;
    // On a sheet that holds responses only, the texts are not part of what is edited, so only a
    // hit on a mark rectangle goes any further.
    if (!area || !(fOnMarkRect || !responsesOnly))
        return;
    QString message;
    // The introduction is recognised by its area numbers and only on page 1, since the same
    // numbers occur again on later pages. EditAtArea makes the same test, and the two must agree,
    // or the message would name one text and the click would open another.
    const bool intro = area->Question && !fOnMarkRect && fCurrentPage == 1 && StationDetail &&
                       StationDetail->FirstArea() <= area->Number && area->Number <= StationDetail->LastArea();
    if (area->AreaKind == akSpecial || area->AreaKind == akGrade) {
        const bool grade = area->AreaKind == akGrade;
        int position = 0;
        for (auto &entry : Specials()) {
            TCustomOSCEResponse *special = OSCEResponseOf(entry);
            // Counted before the skip, so that the number shown is the entry's place in the whole
            // list and not its place among the entries that match.
            ++position;
            if (!special || !HoldsArea(special->FirstArea(), special->LastArea(), special->Page()) || responsesOnly)
                continue;
            if (!grade && !fOnMarkRect) {
                message = QStringLiteral("Special Area ") + QString::number(position);
            } else if (grade && special->Kind() == rtGrade && fOnMarkRect) {
                message = QStringLiteral("Grade Area ") + QString::number(position);
            }
        }
        if (message.isEmpty() && fCurrentPage == 1)
            message = area->Name;
    } else if (intro) {
        if (!responsesOnly) {
            EnableEditing({scInsertQuestion, scEditBorders, scEditPosFeedback, scEditNegFeedback});
            message = StationLabel + QStringLiteral(" Introduction");
        }
        // Zero means before the first item: InsertQuestion then puts the new item at the front,
        // and EditBorders changes the borders of the station header.
        fCurrentQuestion = 0;
    } else if (area->Question || fOnMarkRect) {
        fCurrentQuestion = fCurrentResponse = 0;
        bool taken = false;
        // The loop runs on after a hit. An item sets the current question, and a response that
        // covers the area then sets both numbers and replaces the message with the longer one
        // naming item and response.
        for (int n = 1; n <= ItemCount(); ++n) {
            TCustomOSCEItem *item = Item(n - 1);
            if (!item)
                continue;
            if (!fOnMarkRect && HoldsArea(item->FirstArea(), item->LastArea(), item->Page())) {
                taken = true;
                fCurrentQuestion = n;
                if (!responsesOnly) {
                    message = fQuestionLabel + ' ' + NumberText(ItemNumbering, n);
                    EnableEditing({scInsertQuestion, scInsertResponse, scInsertMultipleResponse, scDeleteQuestion,
                                   scEditScores, scEditBorders, scEditPosFeedback, scEditNegFeedback});
                    // The first item has no predecessor to take over its responses, so it can only
                    // be deleted together with them.
                    if (n > 1)
                        EnableEditing({scDeleteQuestionOnly});
                }
            }
            for (int m = 1; m <= int(item->Responses().size()); ++m) {
                const TCustomOSCEResponse &r = *item->Responses()[size_t(m - 1)];
                if (!HoldsArea(r.FirstArea(), r.LastArea(), r.Page()))
                    continue;
                taken = true;
                if (!responsesOnly) {
                    message = fQuestionLabel + ' ' + NumberText(ItemNumbering, n) + QStringLiteral(" - ");
                    EnableEditing({scInsertQuestion, scDeleteQuestion});
                    if (n > 1)
                        EnableEditing({scDeleteQuestionOnly});
                } else {
                    message.clear();
                }
                const TNumberStyle numbering = StationDetail ? StationDetail->ResponseNumbering() : nsNone;
                message += fItemLabel + ' ' + NumberText(numbering, m);
                ResponseCommandsFor(*item);
                // On a responses-only sheet the first response of an item cannot be deleted, so an
                // item does not lose its last response through this menu.
                if (!(responsesOnly && m == 1))
                    EnableEditing({scDeleteResponse});
                EnableEditing({scEditScores, scEditBorders, scEditPosFeedback, scEditNegFeedback});
                fCurrentQuestion = n;
                fCurrentResponse = m;
                // A single extra line is offered only below the limit, which InsertBlankLine tests
                // again. Setting the number of lines stays available at the limit, because it can
                // also make the box smaller.
                if (r.BoxSize() < MaxLines())
                    EnableEditing({scInsertBlankLine});
                EnableEditing({scInsertMultipleBlankLines});
            }
        }
        // An unused question area counts as the place after the end: the last item and its last
        // response become current, so inserting appends. With 4 items, the last of which has 3
        // responses, a new question becomes number 5 and a new response number 4 of item 4.
        if (!taken) {
            if (!responsesOnly)
                EnableEditing({scInsertQuestion});
            if (ItemCount() > 0) {
                fCurrentQuestion = ItemCount();
                if (TCustomOSCEItem *last = Item(ItemCount() - 1)) {
                    fCurrentResponse = int(last->Responses().size());
                    ResponseCommandsFor(*last);
                }
            }
        }
    } else {
        message = area->Name;
    }
    fPreview->SetMessage(message);
}

// The area is looked up again first, so that the click acts on the place it hit and not on the
// last mouse move. A locked sheet still gets that message, but neither the editor nor the menu.
void TfrmOSCEStnPrint::PreviewMouseDown(Qt::MouseButton button, Qt::KeyboardModifiers shift, QPoint pos)
{
    DisplayArea(shift, pos);
    if (Locked || shift.testFlag(Qt::ShiftModifier))
        return;
    // Back to editing the text itself, since an earlier feedback command from the menu may have
    // left 1 or 2 here.
    Feedback = 0;
    if (button == Qt::LeftButton) {
        EditAtArea();
    } else if (button == Qt::RightButton && fPreview) {
        // The area under the mouse stays the current one while the menu is open.
        fPreview->SaveMouseMoveEvent = fPreview->MouseMoveEvent;
        // Mouse moves over the preview would call for another area, and the chosen command would
        // then act on the wrong one. The handler is parked in the preview and the flag set, so
        // that RebuildPreview knows it has one to put back.
        fPreview->MouseMoveEvent = nullptr;
        fMoveHookSaved = true;
        fPreview->PopupMenu()->popup(fPreview->PageToGlobal(pos));
    }
}

// Runs the shared rich edit as a dialog on the given text. The text is replaced only when the user
// accepts; on cancel the result is false and the stream is as it was, which lets callers drop a
// half-made item or response without cleaning up.
bool TfrmOSCEStnPrint::EditText(QByteArray &stream, const QString &caption)
{
    fRichEdit->Clear();
    fRichEdit->SetEditorCaption(QString());
    // The rich edit is also used for other texts, so leftovers of the previous one are replaced by
    // the sheet's default font and left alignment before loading.
    fRichEdit->DefAttributes().Assign(DefaultFont);
    fRichEdit->SelAttributes().Assign(DefaultFont);
    fRichEdit->Paragraph().SetAlignment(taLeftJustify);
    fRichEdit->LoadFromStream(stream);
    TParaAttributes &para = fRichEdit->Paragraph();
    const bool hadTabs = para.TabCount() > 0;
    // Tab stops are shared between texts: one that has none of its own gets the stops remembered
    // from an earlier edit. They have to be set after loading, because whether the text has its
    // own is only known then.
    if (!hadTabs && fTabCount > 0) {
        for (int i = 0; i < fTabCount; ++i)
            para.SetTab(i, fTabs[i]);
        para.SetTabCount(fTabCount);
    }
    fRichEdit->SetEditorCaption(caption);
    fRichEdit->SetShowButtons(true);
    if (!fRichEdit->Execute())
        return false;
    // Only the first stops set on a text that came without any are remembered, and at most 33 of
    // them. Once fTabCount is above zero it is not replaced here.
    if (!hadTabs && fTabCount == 0) {
        fTabCount = std::min(33, para.TabCount());
        for (int i = 0; i < fTabCount; ++i)
            fTabs[i] = para.Tab(i);
    }
    stream = fRichEdit->SaveToStream();
    return true;
}

// Finds the text that belongs to the current area and prepares three things: a copy of the text, a
// function that stores it back, and a caption. The editor opens only when there is both a caption
// and a store function. Feedback selects which text is meant: 0 the text itself, 1 the positive
// and 2 the negative feedback. Reading and storing must follow the same choice, or one text would
// overwrite another.
void TfrmOSCEStnPrint::EditAtArea()
{
    const TSheetArea *area = fCurrentArea;
    if (area) {
        const bool responsesOnly = fSheetDef->ResponsesOnly;
        QString caption;
        QByteArray text;
        std::function<void(const QByteArray &)> store;
        const auto choose = [&](const QByteArray &t, const QByteArray &pos, const QByteArray &neg) {
            return Feedback == 1 ? pos : Feedback == 2 ? neg : t;
        };
        const bool intro = area->Question && !fOnMarkRect && fCurrentPage == 1 && StationDetail &&
                           StationDetail->FirstArea() <= area->Number && area->Number <= StationDetail->LastArea();
        if (area->AreaKind == akSpecial || area->AreaKind == akGrade) {
            const bool grade = area->AreaKind == akGrade;
            int position = 0;
            TCustomOSCEResponse *found = nullptr;
            for (auto &entry : Specials()) {
                TCustomOSCEResponse *special = OSCEResponseOf(entry);
                ++position;
                if (special && HoldsArea(special->FirstArea(), special->LastArea(), special->Page()) &&
                    (!grade || special->Kind() == rtGrade)) {
                    found = special;
                    break;
                }
            }
            // A click on a mark rectangle is for the scores, whose dialog is not in this version.
            if (found && !fOnMarkRect) {
                text = found->Text();
                store = [found](const QByteArray &t) { found->SetText(t); };
                if (!responsesOnly)
                    caption = (grade ? QStringLiteral("Grade ") : QStringLiteral("Special Area ")) +
                              QString::number(position);
            } else if (!found && !grade && fCurrentPage == 1 && StationSpecials) {
                caption = area->Name;
                store = [this](const QByteArray &t) {
                    auto special = std::make_unique<TOSCEResponse>();
                    special->CreateResponse(int(StationSpecials->size()) + 1);
                    special->SetKind(rtSpecial);
                    special->SetText(t);
                    StationSpecials->push_back(std::move(special));
                };
            }
        } else if (intro) {
            if (StationText) {
                QByteArray *target = Feedback == 1   ? StationPosFeedback
                                     : Feedback == 2 ? StationNegFeedback
                                                     : StationText;
                // The feedback texts of the station are optional pointers. Without a target no
                // store function is set, and the editor does not open.
                if (target) {
                    text = *target;
                    store = [target](const QByteArray &t) { *target = t; };
                    if (!responsesOnly)
                        caption = StationLabel + QStringLiteral(" Introduction");
                }
            }
        } else if (area->Question || fOnMarkRect) {
            // The search ends as soon as a store function is set. An item's own area therefore
            // wins over its responses, which are looked through only when the item itself did not
            // match.
            for (int n = 1; n <= ItemCount() && !store; ++n) {
                TCustomOSCEItem *item = Item(n - 1);
                if (!item)
                    continue;
                if (HoldsArea(item->FirstArea(), item->LastArea(), item->Page())) {
                    if (fOnMarkRect)
                        break;
                    text = choose(item->Text(), item->Feedback(), item->NegFeedback());
                    store = [this, item](const QByteArray &t) {
                        Feedback == 1   ? item->SetFeedback(t)
                        : Feedback == 2 ? item->SetNegFeedback(t)
                                        : item->SetText(t);
                    };
                    if (!responsesOnly)
                        caption = fQuestionLabel + ' ' + NumberText(ItemNumbering, n);
                }
                for (int m = 1; m <= int(item->Responses().size()) && !store; ++m) {
                    TCustomOSCEResponse *r = item->Responses()[size_t(m - 1)].get();
                    if (!HoldsArea(r->FirstArea(), r->LastArea(), r->Page()) || fOnMarkRect)
                        continue;
                    text = choose(r->Text(), r->Feedback(), r->NegFeedback());
                    store = [this, r](const QByteArray &t) {
                        Feedback == 1 ? r->SetFeedback(t) : Feedback == 2 ? r->SetNegFeedback(t) : r->SetText(t);
                    };
                    if (!responsesOnly)
                        caption = fQuestionLabel + ' ' + NumberText(ItemNumbering, n) + QStringLiteral(" - ") +
                                  fItemLabel + ' ' +
                                  NumberText(StationDetail ? StationDetail->ResponseNumbering() : nsNone, m);
                }
            }
        }
        // The caption stays empty on a responses-only sheet, so no text can be opened there.
        if (!caption.isEmpty() && store && !responsesOnly) {
            const QString editorCaption = QStringLiteral("Edit ") + caption +
                                          (Feedback == 1   ? ' ' + fPosFeedbackLabel
                                           : Feedback == 2 ? ' ' + fNegFeedbackLabel
                                                           : QStringLiteral(" Text"));
            if (EditText(text, editorCaption))
                store(text);
        }
    }
    // A text edit lays the sheet out again even after a cancel, while a feedback edit leaves the
    // pages as they are.
    if (Feedback == 0)
        RebuildPreview(fCurrentPage);
    if (fPreview)
        fPreview->SetMessage(QString());
}

void TfrmOSCEStnPrint::EditPosFeedback()
{
    Feedback = 1;
    EditAtArea();
}

void TfrmOSCEStnPrint::EditNegFeedback()
{
    Feedback = 2;
    EditAtArea();
}

// Edits the borders of the current response, of the current item when no response is current, or
// of the station header when there is no current question. A question number that no longer leads
// to an item ends the command, so that the header is not changed by mistake.
void TfrmOSCEStnPrint::EditBorders()
{
    if (!StationDetail)
        return;
    TCustomOSCEItem *item = fCurrentQuestion > 0 ? Item(fCurrentQuestion - 1) : nullptr;
    if (fCurrentQuestion > 0 && !item)
        return;
    const int count = item ? int(item->Responses().size()) : 0;
    TCustomOSCEResponse *response = item && fCurrentResponse > 0 && fCurrentResponse <= count
                                        ? item->Responses()[size_t(fCurrentResponse - 1)].get()
                                        : nullptr;
    const TBorder inherits{bsDefault};
    const TResponseBorderDefaults defaults{DefaultResponseBorderStyle, DefaultBorderLine, DefaultBorderLineWidth};
    // What a response would be drawn with if it had no borders of its own.
    TResolvedBorder inherited;
    if (response) {
        // The response is copied and the copy stripped of its own borders, then resolved at the
        // same position among its siblings. The result is what it would inherit, found without
        // touching the real response.
        const std::unique_ptr<TCustomOSCEResponse> marked = CopyResponse(*response);
        marked->SetBorderStyle(inherits);
        marked->SetBorderLine(blDefault);
        marked->SetBorderWidth(blwDefault);
        inherited = ResolveResponseBorder(*marked, *item, *StationDetail, defaults, fCurrentResponse - 1, count);
    }
    TfrmQnBorder dialog(fPreview);
    if (response) {
        // The dialog starts from the borders as they resolve and not from the stored values, which
        // may only say that they are inherited.
        const TResolvedBorder shown =
            ResolveResponseBorder(*response, *item, *StationDetail, defaults, fCurrentResponse - 1, count);
        dialog.BorderStyle = shown.Sides;
        dialog.BorderLine = shown.Line;
        dialog.BorderWidth = shown.Width;
    } else if (item) {
        dialog.BorderStyle = item->BorderStyle() == inherits ? DefaultQuestionBorder : item->BorderStyle();
        dialog.BorderLine = item->BorderLine();
        dialog.BorderWidth = item->BorderWidth();
    } else {
        dialog.BorderStyle =
            StationDetail->HeaderBorder() == inherits ? DefaultHeaderBorder : StationDetail->HeaderBorder();
        dialog.BorderLine = StationDetail->HeaderBorderLine();
        dialog.BorderWidth = StationDetail->HeaderBorderWidth();
    }
    if (DialogService().ExecDialog(dialog) != mrOK)
        return;
    if (response) {
        // Each part is compared separately with the inherited value and stored as default when
        // equal. If the inherited line is kept and only the width changed, only the width becomes
        // the response's own, and the line goes on following the item and the station.
        response->SetBorderStyle(dialog.BorderStyle == inherited.Sides ? inherits : dialog.BorderStyle);
        response->SetBorderLine(dialog.BorderLine == inherited.Line ? blDefault : dialog.BorderLine);
        response->SetBorderWidth(dialog.BorderWidth == inherited.Width ? blwDefault : dialog.BorderWidth);
    } else if (item) {
        item->SetBorderStyle(dialog.BorderStyle == DefaultQuestionBorder ? inherits : dialog.BorderStyle);
        item->SetBorderLine(dialog.BorderLine);
        item->SetBorderWidth(dialog.BorderWidth);
    } else {
        StationDetail->SetHeaderBorder(dialog.BorderStyle == DefaultHeaderBorder ? inherits : dialog.BorderStyle);
        StationDetail->SetHeaderBorderLine(dialog.BorderLine);
        StationDetail->SetHeaderBorderWidth(dialog.BorderWidth);
    }
    RedrawPreview();
}

// Without a current response this edits the scores of the item, otherwise those of the response.
// The two use different dialogs and different ways of holding back changes until OK.
void TfrmOSCEStnPrint::EditScores()
{
    TCustomOSCEItem *item = fCurrentQuestion > 0 ? Item(fCurrentQuestion - 1) : nullptr;
    if (!item || !StationDetail)
        return;
    const QString caption = fQuestionLabel + ' ' + NumberText(ItemNumbering, fCurrentQuestion);
    if (fCurrentResponse <= 0) {
        // NaN marks a score that was never set on the item, so the dialog shows the sheet's
        // default in its place. The matching step after OK turns a value equal to the default back
        // into NaN: with a default of 10, entering 10 stores NaN and entering 12 stores 12. A
        // default that is itself NaN means there is nothing to inherit, and the value is stored as
        // entered.
        auto orDefault = [](float value, float fallback) { return std::isnan(value) ? fallback : value; };
        TfrmQnScores dialog(fPreview);
        dialog.setWindowTitle(caption + QStringLiteral(" Scores"));
        dialog.QuestionLabel = fQuestionLabel;
        dialog.MaxScore = orDefault(item->StoredMaxScore(), DefaultQnMaxScore);
        dialog.Weighted = orDefault(item->StoredWeightedScore(), DefaultQnWeightedScore);
        dialog.PassMark = orDefault(item->StoredPassMark(), DefaultQnPassMark);
        dialog.BonusMarks = item->BonusMarks();
        dialog.TextList = item->GradeText();
        dialog.ScoreList = item->GradeScore();
        // The station keeps separate tick box settings for examiner and role player; a sheet for
        // anyone else gets false.
        dialog.StnTickBox = Person == ptExaminer     ? StationDetail->TickBoxEx()
                            : Person == ptRolePlayer ? StationDetail->TickBoxRP()
                                                     : false;
        dialog.QnTickBox = item->NoTickBox();
        dialog.LowestScore = item->LowestScore();
        dialog.HighestScore = item->HighestScore();
        dialog.Topic = item->Topic();
        dialog.TopicLabel = TopicLabel;
        if (DialogService().ExecDialog(dialog) != mrOK)
            return;
        // A value equal to the sheet's default is left to inherit it.
        auto unsetWhenDefault = [](float value, float fallback) {
            return !std::isnan(fallback) && value == fallback ? NAN : value;
        };
        item->SetMaxScore(unsetWhenDefault(dialog.MaxScore, DefaultQnMaxScore));
        item->SetWeightedScore(unsetWhenDefault(dialog.Weighted, DefaultQnWeightedScore));
        item->SetPassMark(unsetWhenDefault(dialog.PassMark, DefaultQnPassMark));
        item->SetBonusMarks(dialog.BonusMarks);
        item->SetNoTickBox(dialog.QnTickBox);
        item->SetTopic(dialog.Topic);
        item->SetGradeText(dialog.TextList);
        item->SetGradeScore(dialog.ScoreList);
        RedrawPreview();
        return;
    }
    if (fCurrentResponse > int(item->Responses().size()))
        return;
    TCustomOSCEResponse &response = *item->Responses()[size_t(fCurrentResponse - 1)];
    // The dialog writes into its response before OK, so it works on a copy that only OK hands back.
    const std::unique_ptr<TCustomOSCEResponse> copy = CopyResponse(response);
    TfrmRespScores dialog(fPreview);
    dialog.setWindowTitle(caption + QStringLiteral(" - ") + fItemLabel + ' ' +
                          NumberText(StationDetail->ResponseNumbering(), fCurrentResponse) + QStringLiteral(" Scores"));
    dialog.Response = copy.get();
    dialog.StationDetail = StationDetail;
    dialog.StationItems = StationItems;
    dialog.StationLabel = StationLabel;
    dialog.ItemLabel = fItemLabel;
    dialog.EnhancedScoring = EnhancedScoring;
    if (DialogService().ExecDialog(dialog) != mrOK)
        return;
    response.Assign(copy.get());
    // The first grade response to be scored also supplies the station's list of texts and scores.
    // Once the station has texts, later edits leave them alone.
    if (response.Kind() == rtGrade && StationDetail->StationText().Count() == 0) {
        StationDetail->SetStationText(response.TextList());
        StationDetail->SetStationScore(response.ScoreList());
    }
    // Recalculated before the redraw, so that the new pages are laid out with the new scores.
    Recalculate();
    RedrawPreview();
}

void TfrmOSCEStnPrint::RedrawPreview()
{
    RebuildPreview(fPreview ? fPreview->CurrentPage() : 1);
}

// Draws the pages afresh and goes back to the wanted page. Positions such as FirstArea, LastArea
// and Page are what HoldsArea compares with, so a change to the model has to pass through here
// before the mouse can find things in their new places.
void TfrmOSCEStnPrint::RebuildPreview(int page)
{
    if (!fPreview)
        return;
    if (fMoveHookSaved) {
        fPreview->MouseMoveEvent = fPreview->SaveMouseMoveEvent;
        fMoveHookSaved = false;
    }
    fPreview->Clear();
    SetCanvas(&fPreview->Canvas());
    // The rich edit takes its resolution from the canvas, which is therefore begun first if it is
    // not yet active. Both have to be ready before the sheet image and the texts are drawn.
    if (!fCanvas->Active())
        fCanvas->Begin();
    fRichEdit->SetPixelsPerInch(fCanvas->LogX(), fCanvas->LogY());
    PrintSheetImage();
    PrintToCanvas();
    fPreview->StoreLastPage();
    // The last page is read only after drawing, because a deletion may have shortened the sheet.
    // If page 4 was wanted and 3 are left, page 3 is shown; zero or less gives page 1.
    const int last = fPreview->LastPage();
    fPreview->SetCurrentPage(page <= 0 ? 1 : std::min(page, last));
}

void TfrmOSCEStnPrint::Recalculate()
{
    if (StationDetail && StationItems)
        CalculateResponseScores(*StationDetail, *StationItems);
}

// Deleted items are kept as copies and put back as copies, so the undo slot and the station do not
// share an object.
std::unique_ptr<TCustomOSCEItem> TfrmOSCEStnPrint::CopyItem(const TCustomOSCEItem &item) const
{
    auto copy = std::make_unique<TOSCEItem>(StationDetail);
    copy->Assign(&item);
    return copy;
}

std::unique_ptr<TCustomOSCEResponse> TfrmOSCEStnPrint::CopyResponse(const TCustomOSCEResponse &response) const
{
    auto copy = std::make_unique<TCustomOSCEResponse>();
    copy->Assign(&response);
    return copy;
}

// Only one deletion can be undone. Each delete command clears both slots first, which also lets
// the two kinds share fDeletedQuestionNo and fDeletedResponseNo without mixing them up.
void TfrmOSCEStnPrint::ClearUndo()
{
    fDeletedQuestion.reset();
    fDeletedResponse.reset();
    if (fCommands[0]) {
        fCommands[scRestoreQuestion]->setEnabled(false);
        fCommands[scRestoreResponse]->setEnabled(false);
    }
}

// The value passed in is the suggestion shown in the input box and is overwritten only by a valid
// integer. Cancel and invalid input both give false, the latter after a warning, so callers cannot
// tell them apart. Range checks are left to the caller.
bool TfrmOSCEStnPrint::AskNumber(const QString &caption, const QString &prompt, int &value)
{
    TInputRequest request;
    request.Caption = caption;
    request.Prompt = prompt;
    request.Text = QString::number(value);
    request.Owner = fPreview;
    QString text = request.Text;
    if (!DialogService().InputQuery(request, text))
        return false;
    bool ok = false;
    const int number = text.trimmed().toInt(&ok);
    if (!ok)
        return Warn(QStringLiteral("'%1' is not a valid integer value").arg(text));
    value = number;
    return true;
}

// Shifts the numbers written at the start of the rich texts by the given change. The positions
// count from 0, unlike fCurrentQuestion and fCurrentResponse. It goes on only while the old
// numbers run without a gap: 3, 4, 5, 9 with a change of 1 becomes 4, 5, 6, 9. A text without a
// number also ends the run, so numbering done by hand is left alone.
void TfrmOSCEStnPrint::Renumber(bool responses, int fromItem, int change, int fromResponse)
{
    if (!responses) {
        int expected = -1;
        for (int i = fromItem; i < ItemCount(); ++i) {
            TCustomOSCEItem *item = Item(i);
            QByteArray text = item->Text();
            TNumberStyle style = ItemNumbering;
            const int n = GetRichTextNumber(text, ItemSeparator, style);
            if (n <= 0 || (expected >= 0 && n != expected))
                return;
            if (RenumberRichText(text, ItemSeparator, n + change, ItemNumbering))
                item->SetText(text);
            // Built from the number before the change, since the next text still carries its old
            // one.
            expected = n + 1;
        }
        return;
    }
    const QString separator = StationDetail ? StationDetail->ResponseSeparator() : QString();
    const TNumberStyle numbering = StationDetail ? StationDetail->ResponseNumbering() : nsNone;
    int expected = -1;
    for (int i = fromItem; i < ItemCount(); ++i) {
        TCustomOSCEItem *item = Item(i);
        const int count = int(item->Responses().size());
        const int start = i == fromItem ? fromResponse : 0;
        // Numbers may run on from one item into the next. Take a first item with responses 1 to 3.
        // Inserting after the third starts at position 3, so the next item must begin with 4,
        // which is start + 1. After deleting the third, start is 2 and the next item still begins
        // with 4, which is start + 2. If it begins with another number, such as 1, nothing is
        // changed.
        if (i == fromItem && start >= count) {
            // Nothing left in this item: the next item's first response carries on the numbers.
            expected = change < 0 ? start + 2 : start + 1;
            continue;
        }
        for (int j = start; j < count; ++j) {
            TCustomOSCEResponse &r = *item->Responses()[size_t(j)];
            QByteArray text = r.Text();
            TNumberStyle style = numbering;
            const int n = GetRichTextNumber(text, separator, style);
            if (n <= 0 || (expected >= 0 && n != expected))
                return;
            if (RenumberRichText(text, separator, n + change, numbering))
                r.SetText(text);
            expected = n + 1;
        }
    }
}

// Adds an item after the current one. With question 2 current, the suggested number is 3 and the
// new item goes to position 2, counted from 0. The text is edited before anything in the station
// changes, so cancelling only discards the new item.
void TfrmOSCEStnPrint::InsertQuestion()
{
    if (!StationItems)
        return;
    auto item = std::make_unique<TOSCEItem>(StationDetail);
    item->CreateItem(fCurrentQuestion);
    item->SetExamNo(OSCE ? OSCE->ExamNo() : 0);
    item->SetOSCEQnMaxScore(DefaultQnMaxScore);
    item->SetOSCEQnPassMark(DefaultQnPassMark);
    item->SetOSCEQnWeightedScore(DefaultQnWeightedScore);
    item->SetOSCEQnBorder(DefaultQuestionBorder);
    QByteArray text;
    BuildNumberRichText(text, ItemNumbering, ItemSeparator, QuestionIndent, fCurrentQuestion + 1, DefaultFont);
    if (!EditText(text, QStringLiteral("Edit ") + fQuestionLabel + QStringLiteral(" Text")))
        return;
    item->SetText(text);
    TNumberStyle style = ItemNumbering;
    // Later items move up only if the new text still carries the suggested number; a number that
    // was changed or removed in the editor leaves them alone. This has to come before the
    // insertion, because fCurrentQuestion is then still the position of the first item to be
    // shifted.
    if (GetRichTextNumber(text, ItemSeparator, style) == fCurrentQuestion + 1)
        Renumber(false, fCurrentQuestion, 1);
    const int at = std::clamp(fCurrentQuestion, 0, ItemCount());
    StationItems->insert(StationItems->begin() + at, std::move(item));
    Recalculate();
    RebuildPreview(fCurrentPage);
}

// Works like InsertQuestion, one level down. The new response starts with the station's settings
// for printing, scores, texts and importance, and the later responses are renumbered before it
// takes its place among them.
void TfrmOSCEStnPrint::InsertResponse()
{
    TCustomOSCEItem *item = Item(fCurrentQuestion - 1);
    if (!item || !StationDetail)
        return;
    auto response = std::make_unique<TCustomOSCEResponse>();
    response->CreateResponse(fCurrentResponse);
    response->SetExamNo(OSCE ? OSCE->ExamNo() : 0);
    response->SetPrintText(StationDetail->PrintResponse());
    response->SetPrintScore(StationDetail->PrintRespScore());
    response->SetPrintFirstOnly(StationDetail->RespFirstOnly());
    response->ScoreList() = StationDetail->ResponseScore();
    response->TextList() = StationDetail->ResponseText();
    response->SetImportance(StationDetail->ImportanceDefault());
    response->SetMultiMark(Extended);
    QByteArray text;
    BuildNumberRichText(text, StationDetail->ResponseNumbering(), StationDetail->ResponseSeparator(), ResponseIndent,
                        fCurrentResponse + 1, DefaultFont);
    if (!EditText(text, QStringLiteral("Edit ") + fItemLabel + QStringLiteral(" Text")))
        return;
    response->SetText(text);
    TNumberStyle style = StationDetail->ResponseNumbering();
    if (GetRichTextNumber(text, StationDetail->ResponseSeparator(), style) == fCurrentResponse + 1)
        Renumber(true, fCurrentQuestion - 1, 1, fCurrentResponse);
    auto &responses = item->Responses();
    const int at = std::clamp(fCurrentResponse, 0, int(responses.size()));
    responses.insert(responses.begin() + at, std::move(response));
    Recalculate();
    RebuildPreview(fCurrentPage);
}

// Zero or a negative count brings a warning and the question again, while cancel or input that is
// not a number ends the command.
void TfrmOSCEStnPrint::InsertMultipleResponses()
{
    if (!Item(fCurrentQuestion - 1))
        return;
    int count = 1;
    for (;;) {
        if (!AskNumber(QStringLiteral("Insert Multiple ") + fItemLabel + 's',
                       QStringLiteral("Number of ") + fItemLabel + 's', count))
            return;
        if (count > 0)
            break;
        Warn(QStringLiteral("Number must be a positive."));
    }
    // The editor opens once for each response. Moving on by one makes the next response follow the
    // one just added: from response 2 with a count of 3, the new ones become 3, 4 and 5.
    for (int k = 0; k < count; ++k) {
        InsertResponse();
        ++fCurrentResponse;
    }
}

void TfrmOSCEStnPrint::InsertBlankLine()
{
    TCustomOSCEItem *item = Item(fCurrentQuestion - 1);
    if (!item || fCurrentResponse < 1 || fCurrentResponse > int(item->Responses().size()))
        return;
    TCustomOSCEResponse &r = *item->Responses()[size_t(fCurrentResponse - 1)];
    if (r.BoxSize() < MaxLines()) {
        r.SetBoxSize(r.BoxSize() + 1);
        RebuildPreview(fCurrentPage);
    }
}

void TfrmOSCEStnPrint::InsertMultipleBlankLines()
{
    TCustomOSCEItem *item = Item(fCurrentQuestion - 1);
    TCustomOSCEResponse *r = item && fCurrentResponse >= 1 && fCurrentResponse <= int(item->Responses().size())
                                 ? item->Responses()[size_t(fCurrentResponse - 1)].get()
                                 : nullptr;
    int lines = r ? r->BoxSize() : 1;
    // The answers are treated differently: more than the limit or less than zero warns and ends
    // the command, while exactly zero warns and asks again.
    for (;;) {
        if (!AskNumber(QStringLiteral("Insert Multiple blank lines"), QStringLiteral("Number of lines"), lines))
            return;
        if (lines > MaxLines()) {
            Warn(QStringLiteral("Number of blank lines cannot exceed %1").arg(MaxLines()));
            return;
        }
        if (lines > 0)
            break;
        Warn(QStringLiteral("Number of blank lines must be a positive number"));
        if (lines < 0)
            return;
    }
    if (!r)
        return;
    r->SetBoxSize(lines);
    RebuildPreview(fCurrentPage);
}

// Deletes the item with its responses. The copy for the undo must be made before the erase, which
// destroys the item. Renumbering starts at the item after it, whose position from 0 equals the
// deleted item's number from 1.
void TfrmOSCEStnPrint::DeleteQuestion()
{
    TCustomOSCEItem *item = Item(fCurrentQuestion - 1);
    if (!item)
        return;
    ClearUndo();
    Renumber(false, fCurrentQuestion, -1);
    fDeletedQuestion = CopyItem(*item);
    fDeletedQuestionNo = fCurrentQuestion;
    // Tells RestoreQuestion that no responses were moved to the previous item, so it has none to
    // cut off there.
    fDeletedResponseNo = 0;
    StationItems->erase(StationItems->begin() + (fCurrentQuestion - 1));
    fCommands[scRestoreQuestion]->setEnabled(true);
    Recalculate();
    RebuildPreview(fCurrentPage);
}

// Deletes the item but hands its responses to the item before it. The undo copy is made first,
// while the item still has its old number and its responses, because the renumbering below starts
// with this very item.
void TfrmOSCEStnPrint::DeleteQuestionOnly()
{
    TCustomOSCEItem *item = Item(fCurrentQuestion - 1);
    TCustomOSCEItem *previous = Item(fCurrentQuestion - 2);
    if (!item || !previous)
        return;
    ClearUndo();
    fDeletedQuestion = CopyItem(*item);
    fDeletedQuestionNo = fCurrentQuestion;
    const int kept = int(previous->Responses().size());
    fDeletedResponseNo = kept;
    Renumber(false, fCurrentQuestion - 1, -1);
    for (const auto &r : item->Responses())
        previous->Responses().push_back(CopyResponse(*r));
    StationItems->erase(StationItems->begin() + (fCurrentQuestion - 1));
    // The moved responses carry on from the last number of the previous item. If that item had
    // responses 1 to 3 and the moved ones were 1 and 2, renumbering starts at position 3 with a
    // change of 3 and makes them 4 and 5. If the last kept response has no number, the moved ones
    // stay as they are.
    if (kept > 0) {
        QByteArray last = previous->Responses()[size_t(kept - 1)]->Text();
        TNumberStyle style = StationDetail ? StationDetail->ResponseNumbering() : nsNone;
        const int a = GetRichTextNumber(last, StationDetail ? StationDetail->ResponseSeparator() : QString(), style);
        if (a > 0)
            Renumber(true, fCurrentQuestion - 2, a, a);
    }
    fCommands[scRestoreQuestion]->setEnabled(true);
    Recalculate();
    RebuildPreview(fCurrentPage);
}

void TfrmOSCEStnPrint::DeleteResponse()
{
    TCustomOSCEItem *item = Item(fCurrentQuestion - 1);
    if (!item || fCurrentResponse < 1 || fCurrentResponse > int(item->Responses().size()))
        return;
    ClearUndo();
    auto &responses = item->Responses();
    fDeletedResponse = CopyResponse(*responses[size_t(fCurrentResponse - 1)]);
    responses.erase(responses.begin() + (fCurrentResponse - 1));
    // After the erase, the position of the deleted response holds the one that followed it, so
    // renumbering starts there. Deleting 2 out of 1, 2, 3 starts at position 1 and turns 3 into 2.
    Renumber(true, fCurrentQuestion - 1, -1, fCurrentResponse - 1);
    fDeletedQuestionNo = fCurrentQuestion;
    fDeletedResponseNo = fCurrentResponse;
    fCommands[scRestoreResponse]->setEnabled(true);
    Recalculate();
    RebuildPreview(fCurrentPage);
}

void TfrmOSCEStnPrint::RestoreQuestion()
{
    if (!fDeletedQuestion || !StationItems)
        return;
    // Back at the place it was deleted from.
    const int at = std::clamp(fDeletedQuestionNo - 1, 0, ItemCount());
    // When the item's responses had been handed to the previous item, fDeletedResponseNo is the
    // count that item had before. Cutting it back to that length removes the moved ones, which
    // return with the restored item. Without this they would appear twice.
    if (fDeletedResponseNo > 0)
        if (TCustomOSCEItem *previous = Item(at - 1)) {
            auto &responses = previous->Responses();
            if (int(responses.size()) > fDeletedResponseNo)
                responses.erase(responses.begin() + fDeletedResponseNo, responses.end());
        }
    StationItems->insert(StationItems->begin() + at, CopyItem(*fDeletedQuestion));
    Recalculate();
    RebuildPreview(fCurrentPage);
    fDeletedQuestion.reset();
    fCommands[scRestoreQuestion]->setEnabled(false);
}

void TfrmOSCEStnPrint::RestoreResponse()
{
    if (!fDeletedResponse)
        return;
    if (TCustomOSCEItem *item = Item(fDeletedQuestionNo - 1)) {
        auto &responses = item->Responses();
        // Kept within the list, because the item may have fewer responses now than when the
        // deletion was made.
        const int at = std::clamp(fDeletedResponseNo - 1, 0, int(responses.size()));
        responses.insert(responses.begin() + at, CopyResponse(*fDeletedResponse));
        // Every other change of the item list recalculates the scores; an undo does too.
        Recalculate();
        RebuildPreview(fCurrentPage);
    }
    // The slot is emptied even when the item no longer exists, so that the command does not stay
    // enabled with nowhere to put the response.
    fDeletedResponse.reset();
    fCommands[scRestoreResponse]->setEnabled(false);
}
