#pragma once

#include <QDialog>
#include <QHash>

class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QTabWidget;

// "编辑供应商信息": one supplier on two pages, no field required. Saving keeps the editor open
// on the same supplier. Returns 1 when anything was written, else 2.
class TFEditProvider : public QDialog
{
    Q_OBJECT
public:
    enum Result { Changed = 1, Unchanged = 2 };

    explicit TFEditProvider(QWidget *owner = nullptr);

    // 新增: an empty supplier.
    void startNew();
    bool EditState(const QString &providerId);
    bool save();
    int providerId() const { return m_providerId; }
    int resultCode() const { return m_result; }

public slots:
    void reject() override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QLineEdit *field(const QString &column) const { return m_fields.value(column); }
    void clearFields();
    // 该供应商的供应记录: the purchase list of this supplier only.
    void SB_BuyListClick();

    QHash<QString, QLineEdit *> m_fields;
    QTabWidget *m_pages;
    QPlainTextEdit *DBM_GRemark;
    QPushButton *BB_append;
    QPushButton *BB_save;
    QPushButton *SB_BuyList;
    QPushButton *BB_exit;
    int m_providerId = 0;
    int m_result = Unchanged;
};
