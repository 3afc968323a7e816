/*
 * Lets the user draw one rectangle per answer option on a question's picture and stores each
 * rectangle, with the part of the picture inside it, in the option. Define prepares the picture
 * and runs the dialog; showEvent then copies the options' rectangles into fHotspots, so question,
 * item and picture must be set before it is shown. The mouse methods work on fLeft, fTop, fRight
 * and fBottom, and a release writes these back to the selected option's entry. The question itself
 * changes only in SaveHotspots, when the dialog closes with OK.
 */
#include "bankui/editor/Hotspots.h"

#include "data/Defaults.h"
#include "model/Question.h"
#include "model/SCAQuestion.h"
#include "model/StyleVisitor.h"
#include "shell/FormBuilder.h"
#include "shell/OvdButtons.h"

#include <QBuffer>
#include <QButtonGroup>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPainter>
#include <QRadioButton>
#include <QScreen>
#include <QScrollArea>
#include <QVBoxLayout>

namespace
{

TSCAQuestion *SCAText(const TQuestion *question)
{
    // The result stays null without a question, without a text in the settings' language, or for a
    // style other than TSCAQuestion.
    TBaseQuestion *text = question ? question->Text(Defaults->Language) : nullptr;
    TSCAQuestion *single = nullptr;
    if (text)
        VisitStyle(*text, TStyleCases{[&](TSCAQuestion &sca) { single = &sca; }, [](auto &) {}});
    return single;
}

// Left, top, right and bottom as the model keeps them (right and bottom are the far edges, not the last pixel).
QRect Sides(int left, int top, int right, int bottom)
{
    // Built from two points, the rectangle gives back exactly these sides, but QRect::width()
    // counts one more: sides 40 and 120 give 81. Sizes are therefore taken as right minus left,
    // here 80.
    return QRect(QPoint(left, top), QPoint(right, bottom));
}

} // namespace

TfrmHotspots::TfrmHotspots(QWidget *owner) : TfrmBaseDialog(owner)
{
    const TFormBuilder build(this);
    setObjectName(QStringLiteral("frmHotspots"));
    setWindowTitle(QStringLiteral("Hotspots"));
    auto *box = new QVBoxLayout(this);
    box->setContentsMargins(0, 0, 0, 0);
    auto *row = new QHBoxLayout;
    pnlItems = build.Make<QWidget>(QStringLiteral("pnlItems"));
    pnlItems->setFixedWidth(60);
    auto *items = new QVBoxLayout(pnlItems);
    items->setContentsMargins(2, 2, 2, 2);
    rgpItems = TFormBuilder(pnlItems).Group(QStringLiteral("rgpItems"), QStringLiteral("Items"));
    new QVBoxLayout(rgpItems);
    items->addWidget(rgpItems);
    items->addStretch();
    row->addWidget(pnlItems);
    sbxImage = build.Make<QScrollArea>(QStringLiteral("sbxImage"));
    sbxImage->setFrameShape(QFrame::NoFrame);
    imgHotspot = new QLabel;
    imgHotspot->setObjectName(QStringLiteral("imgHotspot"));
    imgHotspot->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // Without tracking, moves arrive only while a button is held, and the cursor could not change
    // when it passes over the corner.
    imgHotspot->setMouseTracking(true);
    imgHotspot->installEventFilter(this);
    sbxImage->setWidget(imgHotspot);
    row->addWidget(sbxImage, 1);
    box->addLayout(row, 1);
    fraButtons = build.Make<TfraButtons>(QStringLiteral("fraButtons"));
    box->addWidget(fraButtons);
    fGroup = new QButtonGroup(this);
    // idClicked comes from user clicks only, so the setChecked call in SelectItem does not call
    // back into it.
    connect(fGroup, &QButtonGroup::idClicked, this, [this](int id) { SelectItem(id); });
}

bool TfrmHotspots::LoadPicture(const QString &fileName)
{
    fPicture = QImage();
    if (!fileName.isEmpty())
        fPicture.load(fileName);
    imgHotspot->setPixmap(QPixmap::fromImage(fPicture));
    // The label takes the picture's own size, so mouse positions on it are picture coordinates and
    // the scroll area handles what does not fit.
    imgHotspot->resize(fPicture.size());
    return !fPicture.isNull();
}

QRect TfrmHotspots::Hotspot(int n) const
{
    // Options count from 1, and a number outside the list gives the all-zero rectangle that stands
    // for no hotspot.
    if (n < 1 || n > int(fHotspots.size()))
        return Sides(0, 0, 0, 0);
    return fHotspots[std::size_t(n - 1)];
}

int TfrmHotspots::SelectedItem() const
{
    return fGroup->checkedId();
}

void TfrmHotspots::SelectItem(int n)
{
    if (QAbstractButton *b = fGroup->button(n))
        b->setChecked(true);
    const QRect r = Hotspot(n);
    fLeft = r.left();
    fTop = r.top();
    fRight = r.right();
    fBottom = r.bottom();
    fInHotspot = false;
    DrawHotspotFrame();
}

void TfrmHotspots::showEvent(QShowEvent *event)
{
    // The dialog may be shown again, so the buttons of the last showing go first or the options
    // would appear twice.
    for (QAbstractButton *b : fGroup->buttons()) {
        fGroup->removeButton(b);
        delete b;
    }
    fHotspots.clear();
    if (TSCAQuestion *sca = SCAText(fQuestion)) {
        for (int i = 1; i <= int(sca->Items().size()); ++i) {
            // The correct option's label carries an accelerator mark.
            auto *rb = TFormBuilder(rgpItems).Radio(QStringLiteral("rbItem") + QString::number(i),
                                                    (i == sca->Answer() ? QStringLiteral("&") : QString()) +
                                                        sca->GetItemString(i));
            rgpItems->layout()->addWidget(rb);
            fGroup->addButton(rb, i);
            const TSCAItem *item = sca->SCAItem(i - 1);
            // A missing item still gets an entry, which keeps button id i, fHotspots[i - 1] and
            // SCAItem(i - 1) on the same option.
            fHotspots.push_back(item ? item->Hotspot() : Sides(0, 0, 0, 0));
        }
    }
    rgpItems->setTitle(Defaults->ItemLabel);
    // The picture at its own size beside the option list, within the screen.
    QSize size(fPicture.width() + pnlItems->width() + 8, fPicture.height() + fraButtons->sizeHint().height() + 8);
    if (const QScreen *screen = this->screen())
        size = size.boundedTo(screen->availableGeometry().size());
    resize(size.expandedTo(QSize(240, 200)));
    // The inner max keeps the upper bound at 1 when there are no options, as std::clamp needs low
    // <= high. With 4 options, item 9 selects 4.
    SelectItem(std::clamp(fItem, 1, std::max(1, int(fHotspots.size()))));
    TfrmBaseDialog::showEvent(event);
}

void TfrmHotspots::DrawHotspotFrame()
{
    // Each call starts from the untouched picture, so the previous frame vanishes without being
    // erased. XOR with white inverts the pixels under the dashes, 0x20 to 0xDF for example, so the
    // frame shows on dark and light areas.
    QImage shown = fPicture.isNull() ? QImage() : fPicture.convertToFormat(QImage::Format_RGB32);
    if (!shown.isNull() && !(fLeft == 0 && fTop == 0 && fRight == 0 && fBottom == 0)) {
        QPainter p(&shown);
        QPen pen(Qt::DashLine);
        pen.setWidth(1);
        pen.setColor(Qt::white);
        p.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
        p.setPen(pen);
        p.drawPolyline(QPolygon({QPoint(fLeft, fTop), QPoint(fRight, fTop), QPoint(fRight, fBottom),
                                 QPoint(fLeft, fBottom), QPoint(fLeft, fTop)}));
    }
    imgHotspot->setPixmap(QPixmap::fromImage(shown));
}

bool TfrmHotspots::NearCorner(const QPoint &p) const
{
    // With the corner at (100, 80), a point at (104, 76) is near and one at (105, 80) is not.
    return std::abs(p.x() - fRight) < 5 && std::abs(p.y() - fBottom) < 5;
}

void TfrmHotspots::MousePressed(const QPoint &p)
{
    // A press away from the corner starts a new rectangle of no size at that point; near the
    // corner, left and top stay and the old rectangle is resized.
    if (!NearCorner(p)) {
        fLeft = fRight = p.x();
        fTop = fBottom = p.y();
    } else {
        fRight = p.x();
        fBottom = p.y();
    }
    DrawHotspotFrame();
    imgHotspot->setCursor(Qt::SizeFDiagCursor);
    fInHotspot = true;
}

void TfrmHotspots::MouseMoved(const QPoint &p, bool dragging)
{
    if (fInHotspot && dragging) {
        fRight = p.x();
        fBottom = p.y();
        DrawHotspotFrame();
    } else if (fRight != fLeft && fTop != fBottom && NearCorner(p))
        imgHotspot->setCursor(Qt::SizeFDiagCursor);
    else
        imgHotspot->setCursor(Qt::ArrowCursor);
}

void TfrmHotspots::MouseReleased(const QPoint &p)
{
    if (!fInHotspot)
        return;
    fRight = p.x();
    fBottom = p.y();
    // A rectangle dragged up or to the left is kept as a proper one: the picture part copied from it and every
    // reader of the stored sides expect left above right and top above bottom.
    const QRect r =
        Sides(std::min(fLeft, fRight), std::min(fTop, fBottom), std::max(fLeft, fRight), std::max(fTop, fBottom));
    // A drag from (120, 90) to (40, 30) becomes 40, 30, 120, 90, so the corner for resizing is at
    // the bottom right again.
    fLeft = r.left();
    fTop = r.top();
    fRight = r.right();
    fBottom = r.bottom();
    DrawHotspotFrame();
    const int n = SelectedItem();
    if (n >= 1 && n <= int(fHotspots.size()))
        fHotspots[std::size_t(n - 1)] = r;
    fInHotspot = false;
}

bool TfrmHotspots::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == imgHotspot) {
        switch (event->type()) {
        case QEvent::MouseButtonPress:
            if (static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton)
                MousePressed(static_cast<QMouseEvent *>(event)->position().toPoint());
            // Presses, moves and releases of the other buttons are consumed here as well, without
            // any effect on the rectangle.
            return true;
        case QEvent::MouseMove: {
            auto *m = static_cast<QMouseEvent *>(event);
            // A move event names no single button, so the held ones are asked for.
            MouseMoved(m->position().toPoint(), m->buttons() & Qt::LeftButton);
            return true;
        }
        case QEvent::MouseButtonRelease:
            if (static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton)
                MouseReleased(static_cast<QMouseEvent *>(event)->position().toPoint());
            return true;
        default:
            break;
        }
    }
    return TfrmBaseDialog::eventFilter(watched, event);
}

void TfrmHotspots::done(int result)
{
    if (result == mrOK)
        SaveHotspots();
    TfrmBaseDialog::done(result);
}

void TfrmHotspots::SaveHotspots()
{
    TSCAQuestion *sca = SCAText(fQuestion);
    if (!sca)
        return;
    // OK stores all options, not just the selected one, and cuts their pictures anew from
    // fPicture.
    for (int i = 0; i < int(sca->Items().size()) && i < int(fHotspots.size()); ++i) {
        TSCAItem *item = sca->SCAItem(i);
        if (!item)
            continue;
        const QRect r = fHotspots[std::size_t(i)];
        const int width = r.right() - r.left(), height = r.bottom() - r.top();
        if (width <= 0 || height <= 0) {
            // Nothing drawn for this option: no hotspot, and its text stays as it was.
            item->SetHotspot(Sides(0, 0, 0, 0));
            continue;
        }
        // The part of the source picture, not of the screen, so a picture larger than the window is copied whole.
        const QImage part = fPicture.copy(r.left(), r.top(), width, height);
        // A buffer has no file name to take the format from, so BMP is named in the save. These
        // bytes then replace the option's text.
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        part.save(&buffer, "BMP");
        item->SetHotspot(r);
        item->SetText(bytes);
    }
}

void TfrmHotspots::Define(TQuestion *question, int item, QString &imageFileName, QWidget *owner)
{
    // The caller keeps the name between calls: the picture of the previous call is deleted here,
    // and the new name is handed back even if the dialog does not open.
    if (!imageFileName.isEmpty())
        QFile::remove(imageFileName);
    imageFileName = question ? question->GetHotSpotTempImage() : QString();
    if (QFileInfo(imageFileName).fileName().isEmpty()) {
        MessageDlg(QStringLiteral("No image in ") + Defaults->QuestionLabel +
                       QStringLiteral(".\r\nCannot define hotspots."),
                   mtWarning, QString(), &staticMetaObject, mbOK);
        return;
    }
    TfrmHotspots dialog(owner);
    if (!dialog.LoadPicture(imageFileName)) {
        MessageDlg(QStringLiteral("Invalid image in ") + Defaults->QuestionLabel +
                       QStringLiteral(".\r\nCannot define hotspots."),
                   mtWarning, QString(), &staticMetaObject, mbOK);
        return;
    }
    // Only the lower bound is set here; showEvent limits the item to the number of options once it
    // knows them.
    dialog.SetQuestion(question);
    dialog.SetItem(std::max(1, item));
    DialogService().ExecDialog(dialog);
}
