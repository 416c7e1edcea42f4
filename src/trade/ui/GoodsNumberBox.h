#pragma once

#include <QObject>

#include <functional>

class QDialog;
class QHBoxLayout;
class QLineEdit;
class QToolButton;

// The 货号 box (btnGoodsNo, with its ellipsis button btnPickGoods) of the line windows of saved sales and purchases. A number typed there is
// looked up when the box is left: one goods fills the line, none says "该货号不存在！", several
// open the goods picker on them. The ellipsis button opens the picker on all goods; the picker
// hands its goods to the window (a GoodsPickTarget), which passes it to takePicked. Leaving the
// box without goods says "请重新选择商品！" and keeps the focus there.
class GoodsNumberBox : public QObject
{
public:
    // Fills the window from the goods; false (the window has said why) when it could not.
    using Fill = std::function<bool(int goodsLibId)>;

    GoodsNumberBox(QDialog *window, Fill fill);

    QLineEdit *numberEdit() const { return m_number; }
    QToolButton *pickButton() const { return m_pick; }
    // The box and its button side by side, for the window's form.
    QHBoxLayout *makeRow() const;

    // A new line looks goods up; a saved line keeps its goods, the box and button disabled.
    void setAdding(bool adding);
    bool hasGoods() const { return m_found; }
    void setHasGoods(bool found) { m_found = found; }
    // The goods the picker chose.
    void takePicked(int goodsLibId);
    // The typed number looked up now.
    void lookUp();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void openPicker(const QString &goodsNo);

    QDialog *m_window;
    QLineEdit *m_number;
    QToolButton *m_pick;
    Fill m_fill;
    bool m_adding = true;
    bool m_found = false;
    bool m_handOver = false; // the picker is open or filling: no typed-number lookup
};
