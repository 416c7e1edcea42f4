#pragma once

#include "trade/GoodsTypes.h"

#include <QDialog>

class QLineEdit;
class QPlainTextEdit;
class QPushButton;

// "编辑商品类别": one goods category. Click 新增 for a new one or call EditState. The modal
// result is 1 after a save, else 2; the window stays open after saving.
class TFEditGoodsType : public QDialog
{
    Q_OBJECT
public:
    // Add mode, as a click on 新增 starts it.
    void startNew() { BB_appendClick(); }
    enum Result { Saved = 1, Unchanged = 2 };
    enum class Mode { None, Add, Edit };

    explicit TFEditGoodsType(QWidget *parent = nullptr);

    void EditState(const QString &goodsTypeId);
    Mode mode() const { return m_mode; }
    const GoodsType &type() const { return m_type; }

public slots:
    void done(int result) override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void BB_appendClick();
    void BB_SaveClick();
    void DBE_TypeNameExit();

    QLineEdit *DBE_TypeNo;
    QLineEdit *DBE_TypeName;
    QPlainTextEdit *DBE_remark;
    QPushButton *BB_append;
    QPushButton *BB_Save;
    QPushButton *BB_exit;

    GoodsType m_type;
    Mode m_mode = Mode::None;
    int m_resultCode = Unchanged;
};
