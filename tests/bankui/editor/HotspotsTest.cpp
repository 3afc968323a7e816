// The hotspot and layout dialogs: a rectangle dragged up and to the left is stored as a proper one with the
// picture part inside it; pressing near a corner resizes; Cancel and a text without a picture change nothing;
// the layout's rules for columns, placement and hotspots, applied only on OK.
#include "bankui/editor/Hotspots.h"
#include "bankui/editor/VarelLayout.h"
#include "document/RtfToHtml.h"
#include "model/SCAQuestion.h"
#include "shell/ScriptedDialogService.h"
#include "tests/bankui/EditorTestSupport.h"

#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTextCursor>
#include <QTextDocument>
#include <QToolButton>
#include <gtest/gtest.h>

namespace
{

// A 120 x 80 picture: red left half, blue right half, a green square at (10,5)-(50,40).
QImage TestPicture()
{
    // The green goes on last and covers x 10 to 49 and y 5 to 39, wholly in the red half, so the
    // colour of a copied part shows where in the picture it came from.
    QImage image(120, 80, QImage::Format_RGB32);
    image.fill(Qt::red);
    QPainter p(&image);
    p.fillRect(60, 0, 60, 80, Qt::blue);
    p.fillRect(10, 5, 40, 35, Qt::green);
    return image;
}

// Without a picture the question keeps the text that MakeEditorQuestion gave it.
std::unique_ptr<TQuestion> PictureQuestion(bool withPicture)
{
    InstallRtfToHtml(); // the model writes the hotspot picture through the document layer
    Defaults->Language = 0;
    Defaults->ItemLabel = QStringLiteral("Item");
    Defaults->QuestionLabel = QStringLiteral("Question");
    auto q = MakeEditorQuestion(qsSingleCA, 5);
    if (withPicture) {
        TRichDocument doc;
        // The image is registered under the same name that insertImage uses below; the cursor
        // inserts only a reference, which Qt resolves through this resource.
        doc.Document().addResource(QTextDocument::ImageResource, QUrl("pic"), TestPicture());
        QTextCursor cursor(&doc.Document());
        cursor.insertText("Where is the lesion? ");
        cursor.insertImage("pic");
        // The edits above live only in the local document; the question gets them as the saved
        // stream.
        q->Text(0)->SetText(doc.SaveToStream());
    }
    return q;
}

void Mouse(QWidget *w, QEvent::Type type, QPoint at)
{
    // The last button argument is the state after the event, so a release already reports no
    // button held. The global position is derived from the widget so that both positions agree.
    QMouseEvent e(type, QPointF(at), w->mapToGlobal(QPointF(at)), Qt::LeftButton,
                  type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
    // sendEvent delivers before it returns, so the event can live on the stack and a test can
    // check the result on its next line.
    QApplication::sendEvent(w, &e);
}

void Drag(QWidget *w, QPoint from, QPoint to)
{
    Mouse(w, QEvent::MouseButtonPress, from);
    // A stop halfway gives the widget an unfinished rectangle to handle: from (50,40) to (10,5) it
    // is (30,23), as Qt rounds the 22.5.
    Mouse(w, QEvent::MouseMove, (from + to) / 2);
    Mouse(w, QEvent::MouseMove, to);
    Mouse(w, QEvent::MouseButtonRelease, to);
}

TEST(Hotspots, ARectangleDraggedUpLeftIsStoredProperlyWithItsPicturePart)
{
    auto q = PictureQuestion(true);
    auto *sca = TextOf<TSCAQuestion>(*q);
    const QByteArray secondText = sca->GetItem(1)->Text();
    QString image;
    TScriptedDialogService dialogs;
    // The script is registered before Define is called, because Define runs the dialog and the
    // checks have to happen while it is open.
    dialogs.DriveDialog([&](QDialog &d) {
        auto &h = static_cast<TfrmHotspots &>(d);
        EXPECT_EQ(h.Picture().size(), QSize(120, 80)) << "the question's own picture";
        EXPECT_EQ(h.SelectedItem(), 3) << "opened on option 3";
        EXPECT_EQ(h.findChild<QRadioButton *>("rbItem2")->text(), QStringLiteral("&b")) << "the answer is marked";
        // From bottom-right to top-left.
        Drag(h.imgHotspot, QPoint(50, 40), QPoint(10, 5));
        EXPECT_EQ(h.Hotspot(3), QRect(QPoint(10, 5), QPoint(50, 40)));
        // Pressing within 4 pixels of the corner resizes instead of starting again.
        Drag(h.imgHotspot, QPoint(53, 38), QPoint(70, 60));
        EXPECT_EQ(h.Hotspot(3), QRect(QPoint(10, 5), QPoint(70, 60)));
        // This press is 20 pixels from the corner (70,60), so it starts a new rectangle and brings
        // back the one that is checked after OK.
        Drag(h.imgHotspot, QPoint(50, 40), QPoint(10, 5));
        SaveShot(h, "hotspots");
        h.findChild<QPushButton *>("btnOK")->click();
    });
    TfrmHotspots::Define(q.get(), 3, image, nullptr);
    ASSERT_EQ(dialogs.Problems(), QStringList());
    EXPECT_TRUE(QFile::exists(image));
    // The dialog counts options from 1 and GetItem from 0, so option 3 is item 2.
    auto *item = dynamic_cast<TSCAItem *>(sca->GetItem(2));
    EXPECT_EQ(item->Hotspot().left(), 10);
    EXPECT_EQ(item->Hotspot().top(), 5);
    EXPECT_EQ(item->Hotspot().right(), 50);
    EXPECT_EQ(item->Hotspot().bottom(), 40);
    QImage part;
    ASSERT_TRUE(part.loadFromData(item->Text(), "BMP")) << "the option's text is the picture part";
    // The size is right minus left and bottom minus top, 50-10 by 40-5. QRect's own size() would
    // say 41 x 36, as it counts both corner pixels.
    EXPECT_EQ(part.size(), QSize(40, 35));
    // Pixel (20,20) of the part is (30,25) in the picture, inside the green square.
    EXPECT_EQ(part.pixelColor(20, 20), QColor(Qt::green)) << "copied from the picture, without the frame";
    EXPECT_EQ(sca->GetItem(1)->Text(), secondText) << "an option without a rectangle keeps its text";
    EXPECT_FALSE(dynamic_cast<TSCAItem *>(sca->GetItem(1))->HasHotspot());
    QFile::remove(image);
}

TEST(Hotspots, CancelAndAQuestionWithoutPictureChangeNothing)
{
    auto q = PictureQuestion(true);
    auto *sca = TextOf<TSCAQuestion>(*q);
    const QByteArray text = sca->GetItem(0)->Text();
    QString image;
    {
        // The block ends this scripted service before the next one is created below.
        TScriptedDialogService dialogs;
        dialogs.DriveDialog([&](QDialog &d) {
            auto &h = static_cast<TfrmHotspots &>(d);
            Drag(h.imgHotspot, QPoint(5, 5), QPoint(30, 30));
            h.findChild<QPushButton *>("btnCancel")->click();
        });
        TfrmHotspots::Define(q.get(), 1, image, nullptr);
    }
    EXPECT_EQ(sca->GetItem(0)->Text(), text);
    EXPECT_FALSE(dynamic_cast<TSCAItem *>(sca->GetItem(0))->HasHotspot());
    QFile::remove(image);

    auto plain = PictureQuestion(false);
    TScriptedDialogService dialogs;
    dialogs.AnswerMessage(mrOK);
    TfrmHotspots::Define(plain.get(), 1, image, nullptr);
    ASSERT_EQ(dialogs.Requests().size(), 1u) << "a warning and no dialog";
    EXPECT_EQ(dialogs.Last().Text, QStringLiteral("No image in Question.\r\nCannot define hotspots."));
    // The variable is the one passed to the cancelled run, so no file name may be left over from
    // there either.
    EXPECT_TRUE(image.isEmpty());
}

TEST(VarelLayout, ColumnsPlacementAndHotspotsReachTheTextOnlyOnOK)
{
    Defaults->Language = 0;
    Defaults->ItemLabel = QStringLiteral("Item");
    auto q = MakeEditorQuestion(qsSingleCA, 6);
    auto *sca = TextOf<TSCAQuestion>(*q);
    sca->SetLayout(3);
    sca->SetColumns(9); // more than the items: shown as 1
    dynamic_cast<TSCAItem *>(sca->GetItem(0))->SetHotspot(QRect(QPoint(1, 1), QPoint(9, 9)));
    // Each run builds a new dialog from what the question holds now, so later runs start from what
    // earlier ones stored. An empty result means the dialog was not accepted; otherwise it holds
    // StoreToQuestion's answer.
    auto run = [&](std::function<void(TfrmVarelLayout &)> drive, bool ok) {
        TfrmVarelLayout dialog;
        dialog.SetQuestion(q.get());
        dialog.LoadFromQuestion(false);
        TScriptedDialogService dialogs;
        dialogs.DriveDialog([&](QDialog &) {
            drive(dialog);
            dialog.findChild<QPushButton *>(ok ? "btnOK" : "btnCancel")->click();
        });
        if (DialogService().ExecDialog(dialog) == mrOK)
            return std::optional<bool>(dialog.StoreToQuestion());
        return std::optional<bool>();
    };
    // An optional used as a condition tells whether it holds a value, so this checks that nothing
    // was stored, not that the answer was false.
    EXPECT_FALSE(run(
        [](TfrmVarelLayout &d) {
            EXPECT_EQ(d.speColumns->value(), 1);
            EXPECT_TRUE(d.btnItemsRight->isChecked()) << "an odd layout stands to the right";
            EXPECT_TRUE(d.chkHotspots->isChecked()) << "an option has a hotspot";
            EXPECT_EQ(d.chkHotspots->text(), QStringLiteral("Items are Hotspots"));
            SaveShot(d, "layout");
        },
        false));
    EXPECT_EQ(sca->Layout(), 3) << "Cancel leaves the layout as it was";

    auto hotspots = run(
        [](TfrmVarelLayout &d) {
            // The box was loaded as checked because of the first option's rectangle, so this click
            // turns it off.
            d.chkHotspots->click();
            EXPECT_TRUE(d.speColumns->isEnabled() == false) << "items to the right stand in one column";
            // Disabling a spin box stops only user input; setValue still works and its change
            // moves the placement to below.
            d.speColumns->setValue(2);
            EXPECT_TRUE(d.btnItemsBelow->isChecked());
            EXPECT_FALSE(d.btnItemsRight->isEnabled()) << "several columns are below the picture";
        },
        true);
    ASSERT_TRUE(hotspots.has_value());
    EXPECT_FALSE(*hotspots);
    EXPECT_EQ(sca->Columns(), 2);
    // The layout goes from 3 to 0, so the 2 in it goes too, unlike the extended question below,
    // which keeps its higher bits.
    EXPECT_EQ(sca->Layout(), 0);
    EXPECT_FALSE(dynamic_cast<TSCAItem *>(sca->GetItem(0))->HasHotspot()) << "no hotspots: every rectangle cleared";

    run(
        [](TfrmVarelLayout &d) {
            // The column count has to drop first: with two columns the right button is disabled,
            // and click() on a disabled button does nothing.
            d.speColumns->setValue(1);
            d.btnItemsRight->click();
            EXPECT_FALSE(d.speColumns->isEnabled());
        },
        true);
    EXPECT_EQ(sca->Layout(), 1);

    auto em = MakeEditorQuestion(qsExtended, 7);
    TextOf<TEMQuestion>(*em)->SetLayout(6);
    // Right comes first so that each pass changes something: 6 becomes 7, then 7 becomes 6. Only
    // the lowest bit holds the placement.
    for (const bool right : {true, false}) {
        TfrmVarelLayout dialog;
        dialog.SetQuestion(em.get());
        dialog.LoadFromQuestion(false);
        TScriptedDialogService dialogs;
        dialogs.DriveDialog([&](QDialog &) {
            EXPECT_FALSE(dialog.pnlHotspots->isVisible());
            (right ? dialog.btnItemsRight : dialog.btnItemsBelow)->click();
            dialog.findChild<QPushButton *>("btnOK")->click();
        });
        ASSERT_EQ(DialogService().ExecDialog(dialog), int(mrOK));
        dialog.StoreToQuestion();
        EXPECT_EQ(TextOf<TEMQuestion>(*em)->Layout(), right ? 7 : 6) << "the other layout bits are kept";
    }
}

} // namespace
