/*
 * Declares a modal dialog that edits one goods row through line edits tied to its columns. Each
 * Binding joins an edit to a column name and a Kind, and displayText and valueOf take that Kind to
 * convert between a value and its text. A caller first chooses the start, either setTypeId with
 * startNew or EditState with a stored id, then runs the dialog and compares the outcome with
 * Saved. The row being edited can be read back through row().
 */
#pragma once

#include "trade/GoodsRepository.h"

#include <QDialog>
#include <QList>
#include <QStringList>

class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QWidget;

// "编辑商品信息": adds or edits one goods. setTypeId + a click on 新增 starts a new goods in
// that category; EditState opens a stored one. The modal result is 1 after any successful
// save, else 2.
class TFEditGoodsLib : public QDialog
{
    Q_OBJECT
public:
    // Add mode, as a click on 新增 starts it.
    void startNew() { BB_appendClick(); }
    // Both values are nonzero, so a caller has to compare the modal result with Saved; a plain
    // truth test would take Unchanged for a save. Saved equals QDialog::Accepted, while Unchanged
    // matches neither Accepted nor Rejected.
    enum Result { Saved = 1, Unchanged = 2 };
    enum class Mode { Add, Edit };

    explicit TFEditGoodsLib(QWidget *parent = nullptr);
    ~TFEditGoodsLib() override;

    void setTypeId(int goodsTypeId);
    void EditState(const QString &goodsLibId);
    bool saveGoods();

    Mode mode() const { return m_mode; }
    int resultCode() const { return m_resultCode; }
    // The row as the window holds it, unsaved edits included.
    const GoodsRow &row() const { return m_row; }

    static constexpr int heightWithoutPicture = 491;
    // Larger than heightWithoutPicture by pictureHeight and one pixel: 491 + 102 + 1 = 594. The
    // three constants are written out separately, so changing one means adjusting the others by
    // hand.
    static constexpr int heightWithPicture = 594;
    static constexpr int pictureHeight = 102;

public slots:
    void reject() override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    enum class Kind { Text, Price, Money, Amount, Number };
    // Holds a plain pointer to the edit and does not own it, so an entry of m_bindings is usable
    // only while that widget lives.
    struct Binding {
        QLineEdit *edit;
        QString column;
        Kind kind;
    };

    void buildForm();
    QLineEdit *bound(const char *name, const QString &column, Kind kind);
    void connectFields();
    void applyRights();
    void applyAmountDecimals();
    static void setTypedDecimals(QLineEdit *edit, int decimals);
    void loadPickList(QComboBox *combo, const QString &path);

    void fillFromRow();
    void setValue(const QString &column, const QVariant &value);
    QString displayText(const QVariant &value, Kind kind) const;
    QVariant valueOf(const QString &text, Kind kind) const;
    int decimalsOf(Kind kind) const;

    void applyPriceDecimals();
    void showStockMoney();
    void showPicture();
    void startNewGoods();

    void BB_appendClick();
    void BB_SaveClick();
    void dbedtGoodsNoExit();
    void DBE_GoosNameChange();
    void DBE_LastPriceExit();
    void SB_UnitClick();
    void SB_wherePutClick();
    void btnBrowseClick();
    void imgPhotoClick();
    void editPickList(QComboBox *combo, const QString &path, const QString &caption);
    void applyCostToSales();
    bool confirmClose();

    QComboBox *DBLookupComboBox1;
    QLineEdit *dbedtGoodsNo;
    QLineEdit *DBE_GoosName;
    QLineEdit *DBEdit1;
    QLineEdit *DBEdit2;
    QLineEdit *DBE_Bar;
    QComboBox *cbbUnit;
    QPushButton *SB_Unit;
    QLineEdit *DBE_price;
    QLineEdit *DBNumberEditEh1;
    QLineEdit *DBE_LastPrice;
    QLineEdit *DBE_BuyNowPrice;
    QSpinBox *cxDBSpinEdit1;
    QLineEdit *DBE_stockNum;
    QLineEdit *DBNumberEditEh3;
    QLineEdit *CE_StockMoney;
    QLineEdit *DBNumberEditEh2;
    QLineEdit *DBNumberEditEh4;
    QDateEdit *cxDBDateEdit1;
    QComboBox *cbbWhereput;
    QPushButton *SB_wherePut;
    QLineEdit *DBEdit4;
    QLineEdit *DBEdit11;
    QLineEdit *DBE_Photo;
    QPushButton *btnBrowse;
    QWidget *m_picturePanel;
    QLabel *imgPhoto;
    QLabel *lblNoPic;
    QLabel *lblShowTrue;
    QPushButton *BB_append;
    QPushButton *BB_Save;
    QPushButton *BB_exit;
    QPushButton *SBSaleList;
    QPushButton *SBBuyList;

    QList<Binding> m_bindings;
    QStringList m_units;
    QStringList m_places;
    GoodsRow m_row;
    GoodsRow m_loaded;
    bool m_dirty = false;
    bool m_filling = false;
    bool m_checkingNumber = false;
    Mode m_mode = Mode::Add;
    int m_typeId = 0;
    int m_resultCode = Unchanged;
    int m_priceDecimals = 2;
    int m_amountDecimals = 2;
};
