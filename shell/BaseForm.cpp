#include "shell/BaseForm.h"

#include "shell/OvdButtons.h"
#include "shell/UIHelpers.h"
#include "util/StringUtils.h"
#include "util/SysUtils.h"

#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QAction>
#include <QComboBox>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableView>
#include <QTextEdit>
#include <QTimer>
#include <QTreeView>
#include <QVBoxLayout>

namespace
{

THelpHandler &HelpHandler()
{
    static THelpHandler handler;
    return handler;
}

} // namespace

void SetHelpHandler(THelpHandler handler)
{
    HelpHandler() = std::move(handler);
}

void ShowHelpContext(int helpContext)
{
    if (HelpHandler())
        HelpHandler()(helpContext);
}

bool CommandLineHasHelpDesignerSwitch(const QStringList &arguments)
{
    for (int i = 1; i < arguments.size(); ++i)
        if (arguments[i] == QLatin1String("/h"))
            return true;
    return false;
}

TfrmBase::TfrmBase(QWidget *owner) : QDialog(owner)
{
    // Forms are windows of their own until a caller embeds them.
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
}

TfrmBase::~TfrmBase() = default;

void TfrmBase::SetFormReadOnly(bool readOnly)
{
    fFormReadOnly = readOnly;
    SetComponentsReadOnly(this, readOnly);
}

QString TfrmBase::GetFormKey() const
{
    return QString::fromLatin1(metaObject()->className());
}

QString TfrmBase::GetHelpSubContext(QWidget *) const
{
    return fPurpose;
}

void TfrmBase::AdjustHelpControl(QWidget *&) const {}

void TfrmBase::SetComponentReadOnly(QObject *component, bool readOnly)
{
    if (auto *edit = qobject_cast<QLineEdit *>(component))
        edit->setReadOnly(readOnly);
    else if (auto *text = qobject_cast<QTextEdit *>(component))
        text->setReadOnly(readOnly);
    else if (auto *plain = qobject_cast<QPlainTextEdit *>(component))
        plain->setReadOnly(readOnly);
    else if (auto *spin = qobject_cast<QAbstractSpinBox *>(component))
        spin->setReadOnly(readOnly);
    else if (qobject_cast<QTableView *>(component) || qobject_cast<QTreeView *>(component) ||
             qobject_cast<QComboBox *>(component) || qobject_cast<QAbstractButton *>(component))
        static_cast<QWidget *>(component)->setEnabled(!readOnly);
    else if (auto *action = qobject_cast<QAction *>(component))
        action->setEnabled(!readOnly);
}

void TfrmBase::HandleComponentReadOnly(QObject *component, bool readOnly, bool &handled)
{
    if (auto *buttons = qobject_cast<TfraButtons *>(component)) {
        buttons->SetReadOnly(readOnly);
        handled = true;
    }
}

void TfrmBase::SetComponentsReadOnly(QObject *component, bool readOnly, const QList<const QMetaObject *> &classes)
{
    bool handled = false;
    HandleComponentReadOnly(component, readOnly, handled);
    if (handled)
        return;
    const QObjectList children = component->children();
    for (QObject *child : children)
        SetComponentsReadOnly(child, readOnly, classes);
    if (component == this)
        return;
    if (classes.isEmpty()) {
        SetComponentReadOnly(component, readOnly);
        return;
    }
    for (const QMetaObject *cls : classes)
        if (component->metaObject()->inherits(cls))
            SetComponentReadOnly(component, readOnly);
}

QString TfrmBase::GetHashBase(QWidget *control) const
{
    const QString sub = GetHelpSubContext(control);
    return sub.isEmpty() ? GetFormKey() : GetFormKey() + QLatin1Char('_') + sub;
}

int TfrmBase::GetHelpContext(QWidget *control)
{
    AdjustHelpControl(control);
    const QString base = GetHashBase(control);
    return HelpDesignerPrompt(base, HashString(base));
}

void TfrmBase::Embed(QWidget *parent)
{
    setParent(parent, Qt::Widget);
    if (parent) {
        QLayout *layout = parent->layout();
        if (!layout) {
            layout = new QVBoxLayout(parent);
            layout->setContentsMargins(0, 0, 0, 0);
            layout->setSpacing(0);
        }
        layout->addWidget(this);
    }
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    show();
}

void TfrmBase::ShowHelpForForm()
{
    ShowHelpForWinControl(nullptr);
}

bool TfrmBase::ShowHelpForWinControl(QWidget *control)
{
    const int context = GetHelpContext(control);
    if (context != 0 && !IsHelpDesignerMode())
        ShowHelpContext(context);
    return context != 0;
}

bool TfrmBase::IsHelpDesignerMode()
{
    static const bool mode = CommandLineHasHelpDesignerSwitch(QCoreApplication::arguments());
    return mode;
}

int TfrmBase::MessageDlg(const QString &text, TMsgDlgType type, int helpContext, TMsgDlgButtons buttons)
{
    return MessageDlg(text, type, mbNone, helpContext, buttons);
}

int TfrmBase::MessageDlg(const QString &text, TMsgDlgType type, TMsgDlgBtn defaultButton, int helpContext,
                         TMsgDlgButtons buttons)
{
    TMessageRequest request;
    request.Text = text;
    request.Type = type;
    request.Buttons = buttons;
    request.DefaultButton = defaultButton;
    request.HelpContext = helpContext > 0 ? helpContext : GetHelpContext(nullptr);
    request.Owner = this;
    return DialogService().MessageDlg(request);
}

int TfrmBase::MessageDlg(const QString &text, TMsgDlgType type, const QString &subContext, const QMetaObject *formClass,
                         TMsgDlgButtons buttons)
{
    return MessageDlg(text, type, mbNone, subContext, formClass, buttons);
}

int TfrmBase::MessageDlg(const QString &text, TMsgDlgType type, TMsgDlgBtn defaultButton, const QString &subContext,
                         const QMetaObject *formClass, TMsgDlgButtons buttons)
{
    const QString base = GetHelpContextHashBase(formClass, subContext);
    TMessageRequest request;
    request.Text = text;
    request.Type = type;
    request.Buttons = buttons;
    request.DefaultButton = defaultButton;
    request.HelpContext = HelpDesignerPrompt(base, HashString(base));
    return DialogService().MessageDlg(request);
}

QString TfrmBase::GetHelpContextHashBase(const QMetaObject *formClass, const QString &subContext)
{
    if (!formClass)
        return subContext;
    const QString name = QString::fromLatin1(formClass->className());
    return subContext.isEmpty() ? name : name + QLatin1Char('_') + subContext;
}

int TfrmBase::HelpDesignerPrompt(const QString &hashBase, int helpContext)
{
    if (!IsHelpDesignerMode())
        return helpContext;
    QString text = IntToStr(helpContext);
    if (InputQueryStretch(QStringLiteral("Help Context"), hashBase, text)) {
        helpContext = StrToIntDef(text, helpContext);
        ShowHelpContext(helpContext);
    }
    return helpContext;
}

bool TfrmBase::InputNumber(const QString &caption, const QString &prompt, int &value)
{
    TInputRequest request;
    request.Caption = caption;
    request.Prompt = prompt;
    request.Text = IntToStr(value);
    request.DigitsOnly = true;
    request.Owner = this;
    QString text = request.Text;
    if (!DialogService().InputQuery(request, text))
        return false;
    int number = 0;
    if (!TryStrToInt(text, number))
        return false;
    value = number;
    return true;
}

bool TfrmBase::InputQueryStretch(const QString &caption, const QString &prompt, QString &text)
{
    TInputRequest request;
    request.Caption = caption;
    request.Prompt = prompt;
    request.Text = text;
    return DialogService().InputQuery(request, text);
}

bool TfrmBase::CloseQuery()
{
    return true;
}

void TfrmBase::done(int result)
{
    fModalResult = result;
    if (!CloseQuery()) {
        fModalResult = mrNone;
        return;
    }
    QDialog::done(result);
    fModalResult = mrNone;
}

void TfrmBase::reject()
{
    done(mrCancel);
}

namespace
{
bool InCellEditor(const QWidget *widget)
{
    if (!widget || qobject_cast<const QAbstractItemView *>(widget))
        return false;
    for (const QWidget *w = widget->parentWidget(); w; w = w->parentWidget())
        if (qobject_cast<const QAbstractItemView *>(w))
            return true;
    return false;
}
} // namespace

void TfrmBase::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (!isWindow())
        return;
    FitToAvailableScreen(*this);
    // Again once the texts a form fills in as it shows have been laid out.
    QTimer::singleShot(0, this, [this] {
        if (isVisible())
            FitToAvailableScreen(*this);
    });
}

void TfrmBase::keyPressEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_F1 && event->modifiers() == Qt::NoModifier) {
        ShowHelpForWinControl(focusWidget());
        event->accept();
        return;
    }
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        // Escape presses the form's cancel button, else its close button; a form with neither stays open.
        const auto buttons = findChildren<QPushButton *>();
        for (const char *role : {"cancelButton", "closeButton"})
            for (QPushButton *button : buttons)
                if (button->property(role).toBool() && button->isVisibleTo(this) && button->isEnabled()) {
                    button->click();
                    event->accept();
                    return;
                }
        event->ignore();
        return;
    }
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && InCellEditor(focusWidget())) {
        // The cell's editor commits on Enter and lets the key go on; it ends the edit, not the dialog.
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}
