#pragma once

#include "common/DialSetupFile.h"
#include "customers/AreaFiles.h"
#include "customers/CardLog.h"
#include "customers/CustomerEditorSave.h"
#include "customers/CustomerFieldRules.h"

#include <QDialog>
#include <QHash>
#include <QList>
#include <QPointer>
#include <QStringList>

class CardNumberEdit;
class CategoryTreeModel;
class ContactHistoryTabs;
class DropDownComboBox;
class GridView;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;
class QTabWidget;
class QTimer;
class RecordTableModel;

// The customer editor: one customer of S_CustomInfo created, shown and changed. Each open
// editor keeps its own record and flags; the one opened last is found through the window
// registry. Its result is ResultSaved once any save in its life succeeded.
class TFEditPerson : public QDialog, private CustomerEditorSave::ConflictQuestion
{
    Q_OBJECT
public:
    enum { ResultSaved = 1, ResultCancelled = 2 };

    explicit TFEditPerson(QWidget *owner = nullptr);
    ~TFEditPerson() override;

    // Loads the customer in edit mode; false (with the message shown) when it cannot be read.
    bool EditState(const QString &customId);
    // A new customer in the category: its id into E_nodeId, add mode, and its name (or
    // "请选择目录" when there is none) shown as the category.
    void startNewCustomer(int classId);
    // The same in the default category for new customers, when one is set and readable.
    void startInDefaultCategory(QWidget *owner);
    // A new member with a card number nobody holds: the number as its CustomNo, on "会员信息".
    void presetCardNumber(const QString &customNo);
    // Only the customer the opener brought: no "新增", and a save does not offer the next one.
    void setSingleEntry();
    // Opened from one of the customer's contact records: no new customer, and the contact
    // records stay as they are.
    void lockContactRecords();
    // Opened to look only: nothing saved or added, and closing asks nothing.
    void setViewOnly();
    bool isViewOnly() const { return m_viewOnly; }
    // The mobile number the opener brought stays as it is.
    void lockMobileNumber();
    // An incoming call: the caller's number (the mobile's or the telephone's label and box) and
    // the name stand out.
    void emphasizeCallerNumber(bool mobile);
    void emphasizeName();
    // The box the caller rang from takes the focus: the mobile when it holds the number, else
    // the telephone with the number selected in it.
    void focusCallerNumber(const QString &number);

    // Presets of an opener, written into the record as if typed.
    void presetColumn(const QString &column, const QVariant &value);
    void setInCallNo(const QString &number) { m_inCallNo = number; }
    QString getInCallNo() const { return m_inCallNo; }
    void setTelChanged() { m_record.telChanged = true; }
    void setMobileChanged() { m_record.mobileChanged = true; }
    // The caller-ID line's handset lifted (true) or put down, when no dialling window is open.
    void handsetChanged(bool offHook);
    // The recording window docked for a call (a DockedRecorder): it follows the handset.
    void dockCallRecorder(QWidget *recorder);
    void fillByAreaCode(const QString &areaCode);
    void presetCompany(const QString &areaCode, const QString &province, const QString &city, const QString &postCode,
                       const QString &company, const QString &companyAddress, const QString &web);
    void fillFromOrder(const QString &name, const QString &mobile, const QString &telephone, const QString &city,
                       const QString &province, const QString &district, const QString &postCode,
                       const QString &address, const QString &email, const QString &shopAccount);
    void setSelectCompany(const QString &company) { m_selectedCompany = company; }
    // The date the perpetual calendar hands back.
    void setReturnDate(const QDate &date);
    // Locks the company of a same-company contact.
    void lockCompany();
    void hideSameCompanyTab();
    void selectLowerPage(int index);

    const CustomerEditorSave &record() const { return m_record; }
    bool isAddMode() const { return m_addMode; }
    int currentCustomId() const { return m_record.customId(); }

    // The save: checks, the record with its relinks and reminders, then "保存完成！".
    bool savePerson();

    // User-defined fields: captions and visibility from S_MyField.
    void loadMyFields();
    // The further categories' names joined by "/" in btnBelong.
    void showBelongNames(const QString &belongList);
    // Empty when the id has no category.
    QString getClassName(int classId) const;

    // Membership card.
    void takeCardSnapshot();
    // The Base64 password the card password dialog hands over before it closes.
    void setCardPass(const QString &base64) { m_cardPass = base64; }
    // The recharge and log windows need the saved customer: false (after saying why) when not.
    bool mayOpenCardWindow();

public slots:
    void reject() override;

protected:
    void closeEvent(QCloseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    struct Binding {
        QWidget *widget;
        QString column;
    };

    void buildBasePage(QWidget *page);
    void buildOtherPage(QWidget *page);
    void buildMemoPage(QWidget *page);
    void buildMyDefPage(QWidget *page);
    void buildCardPage(QWidget *page);
    void buildLowerTabs();
    QLineEdit *boundEdit(const char *name, const QString &column);
    QComboBox *boundCombo(const char *name, const QString &column, const QStringList &items, bool editable);
    void bind(QWidget *widget, const QString &column);
    void connectBinding(const Binding &binding);
    void showRecord();
    void countSales();
    void SB_NewSaleClick();
    void btnSaleLogClick();
    void btnDialUpClick();
    void showColumn(const QString &column);
    // Writes a column and shows it, as the helpers do.
    void setColumn(const QString &column, const QVariant &value);
    QString shown(QWidget *widget) const;
    void loadCategories();
    void showCategory(int classId);
    QString categoryText() const;
    void loadLists();
    void reloadList(QComboBox *box, const QString &fileName);

    void BB_appendClick();
    void BB_saveClick();
    void btnSaveCloseClick();
    void E_classNameCloseUp(int index);
    // The close question and the lower page remembered; false keeps the window open.
    bool askClose();
    void storeFaceNum();

    // Field helpers, each run when its box's value is committed.
    void valueEdited(const Binding &binding);
    void valueCommitted(QWidget *widget);
    void cityCommitted();
    void areaCodeCommitted();
    void cityToArea(const QString &city);
    void telToArea(const QString &areaCode);
    void applyAreaSteps(const QList<CustomerFieldRules::AreaStep> &steps);
    bool loadCities();
    void fillDefaultArea();
    void personIdCommitted();
    void mobileCommitted();
    void companyCommitted();
    void birthdayShown();
    void lunarToBirth();
    void btnCnCalClick();
    void showRepeatList(const CustomerFieldRules::TwinQuery &query);
    // Out of the topmost layer for good before another window opens over it.
    void toNormalWindow();
    void editPickList(QComboBox *box, const QString &fileName, const QString &caption);
    // The type list, the company picker and the check of a company typed like another.
    void lblCustomTypeClick();

    // Dialling the customer through an Android phone on Wi-Fi.
    void lblTelClick();
    void lblMobileNoClick();
    // The telephone's number (true) or the mobile's, after the checks.
    void dialThroughPhone(bool telephone);
    DialSetup readDialSetup() const;
    void logOutgoingCall(const QString &dialText);
    void btnCompanyListClick();
    void offerSimilarCompanies(const QString &company);
    void lblCityClicked();

    // Same-company contacts.
    void loadSameCompany(const QString &name, const QString &company);
    void closeSameCompany();
    void btnAddSameClick();
    void btnEditSameClick();
    void btnDeleteSameClick();
    void deleteSameCompanyContacts(const QList<int> &customIds);
    TFEditPerson *sameCompanyEditor(const QString &caption);

    void notifyOwner();
    // Someone else changed columns the user changed too: whose change stays.
    Answer askConflict(const QList<CustomerEditorSave::Conflict> &conflicts) override;
    // The label the editor shows for a column, and a value as the user sees it there.
    QString captionOf(const QString &column) const;
    QString shownValue(const QString &column, const QVariant &value) const;
    void applyRights();
    // View-only and locked records outlast the rights, which may enable buttons again.
    void applyLocks();
    void emphasize(const char *label, const char *box);

    // The card page, the own fields, the further categories, the default area and the QQ
    // presence: hooked in after the bound boxes are connected.
    void connectExtraPages();
    void showCardValues();
    void cardValueEdited(CardNumberEdit *edit, const QString &column);
    void applyCardMarks();
    void showEndDatePrompt();
    void btnLogoffClick();
    void btnSaveMoneyClick();
    void btnSetcardpassClick();
    void btnViewLogClick();
    void btnMyFieldSetupClick();
    void btnBelongClick();
    void N_defaultAreaClick();
    void buildPresenceImages();
    void startPresenceCheck();
    void showPresence(int status);
    // The lower pages about the saved customer and the count buttons.
    void showHistory();
    ContactHistoryTabs *m_history = nullptr;

    CustomerEditorSave m_record;
    CategoryTreeModel *m_categories;
    QList<Binding> m_bindings;
    QHash<QWidget *, QString> m_committed; // each box's text when its helper last ran
    QWidget *m_buildingPage = nullptr;
    bool m_closing = false;
    bool m_filling = false;                // showing the record: no change is the user's
    bool m_areaGuard = false;
    bool m_lunarEdited = false;
    bool m_companyEdited = false;
    bool m_addMode = false;
    bool m_viewOnly = false;
    bool m_contactRecordsLocked = false;
    bool m_sameCompanyHidden = false;
    int m_closeResult = ResultCancelled;
    QString m_inCallNo;
    QString m_selectedCompany;
    QDate m_returnedDate;
    QStringList m_positions;
    QStringList m_parts;
    CityTable m_cities;
    bool m_citiesLoaded = false;
    QTimer *m_cityClick;
    CardChangeLog m_cardLog;
    QString m_cardPass;
    QList<std::pair<CardNumberEdit *, QString>> m_cardNumbers;

    QTabWidget *PC_editPerson;
    QWidget *TS_Base;
    QWidget *TS_Other;
    QWidget *TS_MEMO;
    QWidget *TS_MyDef;
    QWidget *TS_Card;
    QComboBox *E_className;
    QLineEdit *E_nodeId;
    QLineEdit *DBE_nodeid;
    QComboBox *DBLCB_customType;
    QLineEdit *DBE_name;
    QComboBox *DBCB_sex;
    QComboBox *cbbPart;
    QComboBox *cbbPosition;
    QLabel *lblCity;
    QLabel *lblTel;
    QLabel *lblMobileNo;
    QLabel *lblPart;
    QLabel *lblCustomType;
    QLabel *lblPosition;
    QLabel *lblTradeType;
    QLineEdit *cxDBTE_City;
    QLineEdit *DBE_province;
    QLineEdit *cxDBTE_TelCode;
    QLineEdit *DBE_PostCOde;
    QLineEdit *DBE_tel;
    QLineEdit *DBE_mobilenum;
    QComboBox *DBCB_type;
    QLineEdit *DBE_company;
    QPushButton *btnCompanyList;
    QLineEdit *DBE_address;
    QLineEdit *DBE_Belong;
    QPushButton *btnBelong;
    QLabel *ST_QQ = nullptr;
    QLabel *imgQQ = nullptr;
    QLabel *imgqqonline = nullptr;
    QLabel *imgqqoffline = nullptr;
    QLineEdit *DBE_personId;
    QLineEdit *DBE_contactEmail;
    QLineEdit *cxDBDE_birth;
    DropDownComboBox *cbbHzYear;
    DropDownComboBox *cbbHzMonth;
    DropDownComboBox *cbbHZDay;
    QPushButton *btnCnCal;
    QComboBox *cbbBirhAlarm;
    QSpinBox *cxDBSE_preDay;
    QComboBox *cxDBCB_whoSale;
    QPushButton *sb_whoSale;
    QComboBox *cbbTradeType;
    QLineEdit *DBDTE_curDate;
    QPlainTextEdit *DBMemo1;
    QLineEdit *DBDTE_endDate;
    QComboBox *DBCB_CardSetup;
    QComboBox *cxDBImageComboBox1;
    CardNumberEdit *DBCE_RemainMoney;
    CardNumberEdit *DBE_RemainCount;
    CardNumberEdit *DBCE_DecMoney;
    CardNumberEdit *DBE_DecCount;
    QPushButton *btnSaveMoney;
    QPushButton *btnSetcardpass;
    QPushButton *btnViewLog;
    QPushButton *btnLogoff;
    QPushButton *btnMyFieldSetup;
    QMenu *pm1;

    QTabWidget *pgcOther;
    QWidget *tsOtherSame;
    RecordTableModel *m_same;
    GridView *DBGE_Same;
    QPushButton *btnAddSame;
    QPushButton *btnEditSame;
    QPushButton *btnDeleteSame;

    QLabel *ST_showPrompt;
    QPushButton *BB_append;
    QPushButton *SB_NewSale;
    QPushButton *BB_save;
    QPushButton *btnSaveClose;
    QPushButton *bb_exit;
    QPushButton *btnSaleLog;
    QPushButton *btnDialUp;
    QPointer<QWidget> m_callRecorder;
    QWidget *tbwinRec; // where a call's recording window docks
};
