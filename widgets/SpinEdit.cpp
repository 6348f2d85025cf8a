#include "widgets/SpinEdit.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <limits>

TSpinEdit::TSpinEdit(QWidget* parent) : QSpinBox(parent)
{
    setWrapping(false);
    setAccelerated(false);
    setSingleStep(1);
    applyRange();
    setValue(0);
}

void TSpinEdit::setMinValue(int v)
{
    min_ = v;
    applyRange();
}

void TSpinEdit::setMaxValue(int v)
{
    max_ = v;
    applyRange();
}

void TSpinEdit::applyRange()
{
    // QSpinBox moves the value into the new range by itself.
    if (min_ == max_)
        setRange(std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
    else
        setRange(std::min(min_, max_), std::max(min_, max_));
}

void TSpinEdit::setEditorEnabled(bool on)
{
    editorEnabled_ = on;
    // The line edit is read-only rather than the spin box: a read-only spin
    // box would refuse the buttons and the arrow keys as well.
    lineEdit()->setReadOnly(!on);
}

QValidator::State TSpinEdit::validate(QString& input, int& pos) const
{
    if (maxLength_ > 0 && input.size() > maxLength_)
        return QValidator::Invalid;
    return QSpinBox::validate(input, pos);
}

void TSpinEdit::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
        event->ignore();
        return;
    default:
        QSpinBox::keyPressEvent(event);
    }
}

void TSpinEdit::wheelEvent(QWheelEvent* event) { event->ignore(); }
