#pragma once
// A grid's cell editor that takes digits only, as the program's number boxes do.
#include <QStyledItemDelegate>

class TDigitsDelegate : public QStyledItemDelegate
{
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QWidget *createEditor(QWidget *parent, const QStyleOptionViewItem &option, const QModelIndex &index) const override;
};
