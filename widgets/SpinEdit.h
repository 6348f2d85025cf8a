#pragma once
// TSpinEdit: a whole-number box with up and down buttons.
//
// The value stays within MinValue..MaxValue: a step past a bound leaves it at
// the bound (no wrapping), and a value set from code outside the range is
// moved to the nearer bound. Equal bounds mean no limit. With the editor
// disabled (EditorEnabled false) the text cannot be typed into: only the
// buttons and the Up and Down keys change the value, by Increment per step.
// Page keys and the mouse wheel do nothing, so no other step size sneaks in.
// MaxLength limits what may be typed while the editor is enabled.

#include <QSpinBox>

class TSpinEdit : public QSpinBox {
    Q_OBJECT
public:
    explicit TSpinEdit(QWidget* parent = nullptr);

    int MinValue() const { return min_; }
    void setMinValue(int v);
    int MaxValue() const { return max_; }
    void setMaxValue(int v);
    int Value() const { return value(); }
    void setValue(int v) { QSpinBox::setValue(v); }
    int Increment() const { return singleStep(); }
    void setIncrement(int step) { setSingleStep(step); }
    bool EditorEnabled() const { return editorEnabled_; }
    void setEditorEnabled(bool on);
    int MaxLength() const { return maxLength_; }
    void setMaxLength(int chars) { maxLength_ = chars; }

protected:
    QValidator::State validate(QString& input, int& pos) const override;
    void keyPressEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;

private:
    void applyRange();

    int min_ = 0;
    int max_ = 0;
    bool editorEnabled_ = true;
    int maxLength_ = 0; // 0: no limit
};
