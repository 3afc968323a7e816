/*
 * Restricts the line edit of a grid cell to digits by adding a validator to the standard editor.
 */
#include "shell/DigitsDelegate.h"

#include <QLineEdit>
#include <QRegularExpressionValidator>

QWidget *TDigitsDelegate::createEditor(QWidget *parent, const QStyleOptionViewItem &option,
                                       const QModelIndex &index) const
{
    QWidget *editor = QStyledItemDelegate::createEditor(parent, option, index);
    // Other editor types, such as Qt's spin box for integers, pass through unchanged.
    if (auto *line = qobject_cast<QLineEdit *>(editor))
        line->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), line));
    return editor;
}
