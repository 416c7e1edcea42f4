/*
 * Builds small windows, applies forbidden rights to them and compares the resulting state of their
 * controls with a list of texts. Each data row names a window class, the forbidden codes and the
 * conditions that hold. The taken function turns the window into sorted lines such as "hidden ..."
 * or "masked ...", and it is called before the rights, after them, after repeated passes and after
 * the rights are lifted. The last state has to equal the first.
 */
#include "core/ui/RightsApplier.h"

#include "TestSupport.h"

#include <QAction>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QStandardItemModel>
#include <QTabWidget>
#include <QTableView>
#include <QVBoxLayout>
#include <QtTest>

#include <memory>

namespace {

// Makes the edit reachable through its caption: the buddy link is what ties the label to the
// field. The object name serves the expected texts, which report edits by name.
QLineEdit *labelledEdit(QWidget *parent, const QString &caption, const char *name)
{
    auto *label = new QLabel(caption, parent);
    auto *edit = new QLineEdit(parent);
    edit->setObjectName(QLatin1String(name));
    label->setBuddy(edit);
    return edit;
}

} // namespace

// Stand-ins named as the windows the rights table speaks of, with the controls it names.
class TFManPerson : public QWidget
{
    Q_OBJECT
public:
    TFManPerson()
    {
        // Parented to the window so that a recursive findChildren from the window also reaches the
        // actions inside the menu.
        auto *menu = new QMenu(this);
        menu->addAction(QStringLiteral("修改(&M)"));
        menu->addSeparator();
        menu->addAction(QStringLiteral("删除(&D)"));
        menu->addAction(QStringLiteral("清空(&C)"));
        menu->addAction(QStringLiteral("显示/隐藏列(&H)"));
        new QPushButton(QStringLiteral("删除(&D)"), this);
        new QPushButton(QStringLiteral("导出(&E)"), this);
        // The window's own reason to disable a button: rights leave it so.
        (new QPushButton(QStringLiteral("打印(&P)"), this))->setEnabled(false);
        // No rows are needed, since the checks concern only the columns and their header texts.
        auto *model = new QStandardItemModel(0, 3, this);
        model->setHorizontalHeaderLabels({QStringLiteral("姓名"), QStringLiteral("联系电话"), QStringLiteral("手机号码")});
        auto *grid = new QTableView(this);
        grid->setModel(model);
    }
};

class TFEditGoodsLib : public QWidget
{
    Q_OBJECT
public:
    TFEditGoodsLib()
    {
        // This caption ends in a full-width colon while the other two have none; the L6 row
        // expects the field to be found all the same.
        labelledEdit(this, QStringLiteral("库存："), "E_stock");
        labelledEdit(this, QStringLiteral("进货单价"), "E_buyPrice");
        labelledEdit(this, QStringLiteral("商品名称"), "E_name");
        new QPushButton(QStringLiteral("进货明细"), this);
    }
};

class TFEditPerson : public QWidget
{
    Q_OBJECT
public:
    TFEditPerson()
    {
        labelledEdit(this, QStringLiteral("联系电话"), "E_tel");
        labelledEdit(this, QStringLiteral("手机号码"), "E_mobile");
        // Named by the rights table: found by its name, whatever it says.
        (new QPushButton(QStringLiteral("拨号"), this))->setObjectName(QStringLiteral("btnDialUp"));
        new QPushButton(QStringLiteral("保存(&S)"), this);
        // The pages are compared by tab text, so the empty widgets behind them are enough.
        auto *pages = new QTabWidget(this);
        pages->addTab(new QWidget, QStringLiteral("基本信息"));
        pages->addTab(new QWidget, QStringLiteral("会员信息"));
    }
};

namespace {

std::unique_ptr<QWidget> makeWindow(const QString &className)
{
    if (className == QLatin1String("TFManPerson"))
        return std::make_unique<TFManPerson>();
    if (className == QLatin1String("TFEditGoodsLib"))
        return std::make_unique<TFEditGoodsLib>();
    // Any name other than the two above yields the person editor, so a new window class in the
    // data needs its own branch here.
    return std::make_unique<TFEditPerson>();
}

// What the window's controls show taken away, sorted.
QStringList taken(QWidget *window)
{
    QStringList out;
    for (QAction *action : window->findChildren<QAction *>()) {
        const QString name = action->isSeparator() ? QStringLiteral("separator") : action->text();
        // Tested before the enabled state so that a hidden action gives one line, not two.
        if (!action->isVisible())
            out << QStringLiteral("hidden ") + name;
        else if (!action->isEnabled()) // a hidden action reads as disabled too
            out << QStringLiteral("disabled ") + name;
    }
    for (QAbstractButton *button : window->findChildren<QAbstractButton *>()) {
        if (button->parent() != window)
            continue; // the tab bar's scroll buttons
        // These windows are never shown, so isVisible would be false for every button; isHidden
        // tells only whether the button itself was hidden. A button both hidden and disabled gives
        // two lines.
        if (button->isHidden())
            out << QStringLiteral("hidden ") + button->text();
        if (!button->isEnabled())
            out << QStringLiteral("disabled ") + button->text();
    }
    for (QTableView *grid : window->findChildren<QTableView *>()) {
        for (int c = 0; c < grid->model()->columnCount(); ++c) {
            if (grid->isColumnHidden(c))
                out << QStringLiteral("hidden column ") + grid->model()->headerData(c, Qt::Horizontal).toString();
        }
    }
    for (QLineEdit *edit : window->findChildren<QLineEdit *>()) {
        if (edit->parent() != window)
            continue;
        // Masking and read-only are reported separately because a field can have both, as
        // E_buyPrice does under L6.
        if (edit->echoMode() == QLineEdit::Password)
            out << QStringLiteral("masked ") + edit->objectName();
        if (edit->isReadOnly())
            out << QStringLiteral("read-only ") + edit->objectName();
    }
    for (QTabWidget *pages : window->findChildren<QTabWidget *>()) {
        for (int i = 0; i < pages->count(); ++i) {
            if (!pages->isTabEnabled(i))
                out << QStringLiteral("disabled page ") + pages->tabText(i);
        }
    }
    // The controls are collected by kind, so sorting is what makes the result comparable with a
    // list written in another order.
    out.sort();
    return out;
}

} // namespace

class TestRightsApplier : public QObject
{
    Q_OBJECT
private slots:
    void appliesTheRightsOfTheWindowsClass_data()
    {
        QTest::addColumn<QString>("window");
        QTest::addColumn<QStringList>("forbidden");
        QTest::addColumn<QStringList>("conditions");
        QTest::addColumn<QStringList>("expected");
        // The window's constructor disables this button, so the line belongs to each TFManPerson
        // row, whatever the rights.
        const QString printedByWindow = QStringLiteral("disabled 打印(&P)");
        QTest::newRow("customer list, no rights") << QStringLiteral("TFManPerson") << QStringList{} << QStringList{}
                                                  << QStringList{printedByWindow};
        // The delete caption belongs to a menu item and to a button, which is why it may occur
        // twice in the list. The edit item above the separator stays.
        QTest::newRow("no deleting: menu items, their separator, the button")
            << QStringLiteral("TFManPerson") << texts({"L1"}) << QStringList{}
            << texts({"disabled 删除(&D)", "hidden separator", "hidden 删除(&D)", "hidden 清空(&C)"}) + QStringList{printedByWindow};
        // Columns 1 and 2 go and the name column stays. The column menu is disabled as well, since
        // it could bring hidden columns back.
        QTest::newRow("no phones: columns and the column menu")
            << QStringLiteral("TFManPerson") << texts({"L14", "L3"}) << QStringList{}
            << texts({"disabled 导出(&E)", "disabled 显示/隐藏列(&H)", "hidden column 手机号码", "hidden column 联系电话"})
                   + QStringList{printedByWindow};
        QTest::newRow("a right of other windows only") << QStringLiteral("TFManPerson") << texts({"L6", "L12"}) << QStringList{}
                                                       << QStringList{printedByWindow};
        // The price is masked and locked, the stock is only locked and stays readable, and E_name
        // is absent from the list because it is untouched.
        QTest::newRow("no purchase prices: fields found by their labels")
            << QStringLiteral("TFEditGoodsLib") << texts({"L6"}) << QStringList{}
            << texts({"hidden 进货明细", "masked E_buyPrice", "read-only E_buyPrice", "read-only E_stock"});
        // The same button disappears under L6 or under L8 alone, but here the price and stock
        // fields keep their normal state.
        QTest::newRow("no purchase notes") << QStringLiteral("TFEditGoodsLib") << texts({"L8"}) << QStringList{}
                                           << texts({"hidden 进货明细"});
        // The phone fields are masked yet not read-only, so the expected list has no "read-only"
        // line for them.
        QTest::newRow("no phones in the editor: masked, no dialling")
            << QStringLiteral("TFEditPerson") << texts({"L14", "L18"}) << QStringList{}
            << texts({"disabled page 会员信息", "disabled 拨号", "masked E_mobile", "masked E_tel"});
        // L2 is forbidden but no condition holds, so the save button stays enabled. The next row
        // adds the condition and loses the button.
        QTest::newRow("no changes, a new customer") << QStringLiteral("TFEditPerson") << texts({"L2"}) << QStringList{}
                                                    << QStringList{};
        QTest::newRow("no changes, an existing customer") << QStringLiteral("TFEditPerson") << texts({"L2"})
                                                          << texts({"existing customer"})
                                                          << texts({"disabled 保存(&S)"});
    }
    void appliesTheRightsOfTheWindowsClass()
    {
        QFETCH(QString, window);
        QFETCH(QStringList, forbidden);
        QFETCH(QStringList, conditions);
        QFETCH(QStringList, expected);
        std::unique_ptr<QWidget> w = makeWindow(window);
        // Not always empty: for TFManPerson it already holds the disabled print button.
        const QStringList untouched = taken(w.get());
        // True means the code is forbidden, not granted.
        const auto flag = [&](const QString &code) { return forbidden.contains(code); };
        const auto holds = [&](const QString &when) { return conditions.contains(when); };
        RightsApplier::apply(w.get(), flag, holds);
        expected.sort();
        QCOMPARE(taken(w.get()), expected);

        // Applying again, twice, changes nothing more.
        RightsApplier::apply(w.get(), flag, holds);
        // Repetition matters for the restore below: a pass over controls already taken away must
        // not make that state count as the window's own.
        RightsApplier::apply(w.get(), flag, holds);
        QCOMPARE(taken(w.get()), expected);

        // Another user without those rights gets back what was taken, and only that.
        RightsApplier::apply(w.get(), [](const QString &) { return false; });
        // Compared with the first snapshot rather than with an empty list, so a restore that also
        // enabled the print button would fail.
        QCOMPARE(taken(w.get()), untouched);
    }
};

QTEST_MAIN(TestRightsApplier)
#include "test_rights_applier.moc"
