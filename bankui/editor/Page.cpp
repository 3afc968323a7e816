/*
 * Moves values between a page's controls and a TEditorValues, matching them by object name and
 * choosing the value kind by control class. LoadValues fills the controls and StoreValues reads
 * them back; they share fLoadedRich, which lets an unedited rich text return its original bytes
 * instead of a fresh save. The helpers at the end mark rich edits whose stored value could not be
 * read.
 */
#include "bankui/editor/Page.h"

#include "bankui/editor/QuestionEdit.h"
#include "document/OvCustomRichEdit.h"
#include "shell/FormBuilder.h"

#include <QAbstractButton>
#include <QButtonGroup>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QSpinBox>

const char *const kEditorTag = "Tag";

// A widget without the property also answers 0, the same as the Question page, so only a null
// pointer gives -100.
int EditorTag(const QWidget *w)
{
    return w ? w->property(kEditorTag).toInt() : -100;
}

QPlainTextEdit *NewEditorMemo(const QString &name, QWidget *parent)
{
    auto *m = TFormBuilder(parent).Memo(name);
    m->setTabChangesFocus(true);
    return m;
}

TQuestionEditPage::TQuestionEditPage(const QString &name, TfrmQuestionEdit &editor) : fForm(editor)
{
    setObjectName(name);
}

TOvCustomRichEdit *TQuestionEditPage::NewRichEdit(const QString &name, QWidget *parent)
{
    auto *edit = TFormBuilder::Named(new TOvCustomRichEdit(parent), name);
    edit->SetMaxLength(2147483646);
    // The editor window sees the events of the edit before the edit does.
    edit->installEventFilter(&fForm);
    return edit;
}

// The order matters: filling a list clears the combo's selection, so lists come before indexes,
// and texts come last so that a text found in the list decides the selection. Names that are not
// controls of this page are skipped, so one set of values can be given to several pages.
void TQuestionEditPage::LoadValues(const TEditorValues &v)
{
    for (auto it = v.Lists.cbegin(); it != v.Lists.cend(); ++it) {
        if (auto *combo = findChild<QComboBox *>(it.key())) {
            // Refilling would wipe what an editable combo shows, so its text is kept and put back.
            const QString text = combo->currentText();
            combo->blockSignals(true);
            combo->clear();
            combo->addItems(it.value());
            combo->setCurrentIndex(-1);
            if (combo->isEditable())
                combo->setEditText(text);
            combo->blockSignals(false);
        } else if (auto *list = findChild<QListWidget *>(it.key())) {
            list->clear();
            const QList<int> values = v.Data.value(it.key());
            for (int i = 0; i < it.value().size(); ++i) {
                auto *item = new QListWidgetItem(it.value()[i], list);
                // Numbers may be fewer than items: with 3 items and 2 numbers the third gets none,
                // and StoreValues reads it back as 0.
                if (i < values.size())
                    item->setData(Qt::UserRole, values[i]);
            }
        }
    }
    for (auto it = v.Indexes.cbegin(); it != v.Indexes.cend(); ++it) {
        if (auto *combo = findChild<QComboBox *>(it.key())) {
            const bool blocked = combo->blockSignals(true);
            combo->setCurrentIndex(it.value());
            combo->blockSignals(blocked);
        } else if (auto *spin = findChild<QSpinBox *>(it.key()))
            spin->setValue(it.value());
    }
    for (auto it = v.Texts.cbegin(); it != v.Texts.cend(); ++it) {
        QObject *o = findChild<QObject *>(it.key());
        if (auto *edit = qobject_cast<QLineEdit *>(o))
            edit->setText(it.value());
        else if (auto *memo = qobject_cast<QPlainTextEdit *>(o))
            memo->setPlainText(it.value());
        else if (auto *combo = qobject_cast<QComboBox *>(o)) {
            // The match is on the whole text and on case, so "heart" does not select "Heart". A
            // text outside the list shows only in an editable combo.
            const int index = combo->findText(it.value(), Qt::MatchExactly | Qt::MatchCaseSensitive);
            if (index >= 0)
                combo->setCurrentIndex(index);
            if (combo->isEditable())
                combo->setEditText(it.value());
        }
    }
    for (auto it = v.Checks.cbegin(); it != v.Checks.cend(); ++it) {
        if (auto *b = findChild<QAbstractButton *>(it.key())) {
            // A group of exclusive buttons may have none pressed ("neither true nor false").
            QButtonGroup *group = b->group();
            // Qt ignores unchecking the pressed button of an exclusive group, so loading false for
            // it would leave it pressed. Group exclusivity and autoExclusive are separate
            // settings; both are lifted for the change and then put back.
            const bool exclusive = group && group->exclusive();
            if (exclusive)
                group->setExclusive(false);
            const bool auto_ = b->autoExclusive();
            b->setAutoExclusive(false);
            b->setChecked(it.value());
            b->setAutoExclusive(auto_);
            if (exclusive)
                group->setExclusive(true);
        }
    }
    for (auto it = v.Rich.cbegin(); it != v.Rich.cend(); ++it) {
        if (auto *edit = findChild<TOvCustomRichEdit *>(it.key())) {
            edit->LoadFromStream(it.value());
            // StoreValues takes the modified flag as a sign of user edits, so the load itself must
            // not leave it set.
            edit->document()->setModified(false);
            fLoadedRich[it.key()] = it.value();
        } else if (auto *image = findChild<QLabel *>(it.key())) {
            QImage picture;
            if (!it.value().isEmpty())
                picture.loadFromData(it.value()); // a picture that does not read leaves it empty
            image->setPixmap(QPixmap::fromImage(picture));
            // The bytes as loaded stay with the label, so StoreValues returns them exactly, even
            // for a picture that could not be shown.
            image->setProperty("Stream", it.value());
        }
    }
}

void TQuestionEditPage::StoreValues(TEditorValues &v) const
{
    for (QWidget *w : findChildren<QWidget *>()) {
        const QString name = w->objectName();
        if (name.isEmpty())
            continue;
        if (auto *edit = qobject_cast<QLineEdit *>(w)) {
            // The line edit inside an editable combo box is part of the combo, which stores its
            // own text below.
            if (!qobject_cast<QComboBox *>(w->parentWidget()))
                v.Texts[name] = edit->text();
        } else if (auto *memo = qobject_cast<QPlainTextEdit *>(w))
            v.Texts[name] = memo->toPlainText();
        else if (auto *rich = qobject_cast<TOvCustomRichEdit *>(w))
            v.Rich[name] = rich->document()->isModified() || !fLoadedRich.contains(name) ? rich->SaveToStream()
                                                                                         : fLoadedRich.value(name);
        else if (auto *combo = qobject_cast<QComboBox *>(w)) {
            QStringList items;
            for (int i = 0; i < combo->count(); ++i)
                items << combo->itemText(i);
            v.Lists[name] = items;
            // Index and text are both kept because they can differ: an editable combo may hold
            // typed text that is not in its list.
            v.Indexes[name] = combo->currentIndex();
            v.Texts[name] = combo->currentText();
        } else if (auto *spin = qobject_cast<QSpinBox *>(w))
            v.Indexes[name] = spin->value();
        else if (auto *list = qobject_cast<QListWidget *>(w)) {
            QStringList items;
            QList<int> values;
            for (int i = 0; i < list->count(); ++i) {
                items << list->item(i)->text();
                values << list->item(i)->data(Qt::UserRole).toInt();
            }
            v.Lists[name] = items;
            v.Data[name] = values;
        } else if (auto *b = qobject_cast<QAbstractButton *>(w)) {
            // Plain push buttons are QAbstractButtons too, but have no state to store.
            if (b->isCheckable())
                v.Checks[name] = b->isChecked();
        } else if (name == QLatin1String("imgHotspot"))
            v.Rich[name] = w->property("Stream").toByteArray();
    }
}

// The placeholder shows only while the edit is empty; this function does not clear it. Passing
// false makes the edit writable whatever it was before, so a read-only state wanted for another
// reason has to be set afterwards.
void MarkDamaged(TOvCustomRichEdit *edit, bool damaged)
{
    edit->setProperty("Damaged", damaged);
    edit->setReadOnly(damaged);
    edit->setPlaceholderText(
        damaged ? QStringLiteral("The stored value of this field is damaged and could not be "
                                 "read. It is left empty and kept as it is stored; choose Edit to type a new "
                                 "value instead.")
                : QString());
}

bool IsDamaged(const TOvCustomRichEdit *edit)
{
    return edit && edit->property("Damaged").toBool();
}
