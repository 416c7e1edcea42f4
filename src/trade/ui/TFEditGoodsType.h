#pragma once

#include "core/ui/CategoryEditorDialog.h"
#include "trade/GoodsTypes.h"

class QLineEdit;
class QPlainTextEdit;

// "编辑商品类别": one goods category. Click 新增 for a new one or call EditState. The modal
// result is 1 after a save, else 2; the window stays open after saving.
class TFEditGoodsType : public CategoryEditorDialog
{
    Q_OBJECT
public:
    explicit TFEditGoodsType(QWidget *parent = nullptr);

    void EditState(const QString &goodsTypeId);
    const GoodsType &type() const { return m_type; }

protected:
    void clearFields() override;
    Fetched<bool> nameExists(const QString &name) override;
    bool saveFields() override;

private:
    QLineEdit *DBE_TypeNo;
    QLineEdit *DBE_TypeName;
    QPlainTextEdit *DBE_remark;

    GoodsType m_type;
};
