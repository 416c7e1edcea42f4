/*
 * Dialog for a two-level default sort, each level being a column title with a direction. The title
 * lists come from outside, so setTitles has to run before loadSortSettings, which looks the stored
 * titles up in them. The save button checks the pair of titles, turns each into a field name
 * through the function given to setFieldNameOf, and writes both levels in one call. The dialog is
 * accepted only after that write succeeds.
 */
#include "customers/ui/TFDefaultCol.h"

#include "core/ui/FormKit.h"
#include "core/ui/Prompt.h"
#include "customers/CustomerGridSettings.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

TFDefaultCol::TFDefaultCol(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("TFDefaultCol"));
    setWindowTitle(QStringLiteral("设置默认排序列"));
    CB_Sort1 = FormKit::comboBox(this, "CB_Sort1");
    CB_Sort2 = FormKit::comboBox(this, "CB_Sort2");
    auto radio = [this](const char *name, const QString &text) {
        auto *r = new QRadioButton(text, this);
        r->setObjectName(QLatin1String(name));
        return r;
    };
    RB_Asc1 = radio("RB_Asc1", QStringLiteral("升序"));
    RB_Desc1 = radio("RB_Desc1", QStringLiteral("降序"));
    RB_Asc2 = radio("RB_Asc2", QStringLiteral("升序"));
    RB_Desc2 = radio("RB_Desc2", QStringLiteral("降序"));
    // All four radio buttons have the same parent and would form one exclusive set without these
    // groups, so choosing a direction for one level would untick the other. Ascending is the
    // starting choice in both.
    for (auto [asc, desc] : {std::pair{RB_Asc1, RB_Desc1}, std::pair{RB_Asc2, RB_Desc2}}) {
        auto *group = new QButtonGroup(this);
        group->addButton(asc);
        group->addButton(desc);
        asc->setChecked(true);
    }
    BB_Save = FormKit::button(this, "BB_Save", QStringLiteral("保存(&S)"));
    BB_exit = FormKit::button(this, "BB_exit", QStringLiteral("关闭(&X)"));
    auto *grid = new QGridLayout;
    grid->addWidget(new QLabel(QStringLiteral("第一个默认排序列"), this), 0, 0);
    grid->addWidget(CB_Sort1, 0, 1);
    grid->addWidget(RB_Asc1, 0, 2);
    grid->addWidget(RB_Desc1, 0, 3);
    grid->addWidget(new QLabel(QStringLiteral("第二个默认排序列"), this), 1, 0);
    grid->addWidget(CB_Sort2, 1, 1);
    grid->addWidget(RB_Asc2, 1, 2);
    grid->addWidget(RB_Desc2, 1, 3);
    auto *note = new QLabel(QStringLiteral("说明：默认排序列用于客户查询列表的排序，可以设置两级排序；"
                                           "点击列表标题仍然可以按该列排序，不受默认排序的影响。"),
                            this);
    note->setWordWrap(true);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addWidget(note);
    layout->addLayout(FormKit::buttonRow({BB_Save, BB_exit}));
    connect(BB_Save, &QPushButton::clicked, this, &TFDefaultCol::BB_SaveClick);
    connect(BB_exit, &QPushButton::clicked, this, &QDialog::reject);
}

void TFDefaultCol::setTitles(const QStringList &titles)
{
    // A combo box that is not editable selects its first item when filled, so the index is put
    // back to -1 to show that nothing is chosen yet.
    for (QComboBox *box : {CB_Sort1, CB_Sort2}) {
        box->clear();
        box->addItem(CustomerGridSettings::noSortTitle());
        box->addItems(titles);
        box->setCurrentIndex(-1);
    }
}

void TFDefaultCol::loadSortSettings()
{
    // Levels count from 1 and this array from 0, so level 2 takes the entry at index 1, CB_Sort2
    // with RB_Desc2.
    const std::pair<QComboBox *, QRadioButton *> levels[] = {{CB_Sort1, RB_Desc1}, {CB_Sort2, RB_Desc2}};
    for (int level = 1; level <= 2; ++level) {
        const CustomerGridSettings::SortLevel sort = CustomerGridSettings::sortLevel(level);
        auto [box, descending] = levels[level - 1];
        // A stored title that is not in the list also ends as -1, because findText returns that
        // when it finds nothing; the box is then blank.
        box->setCurrentIndex(sort.title.isEmpty() ? -1 : box->findText(sort.title));
        (sort.descending ? descending : (level == 1 ? RB_Asc1 : RB_Asc2))->setChecked(true);
    }
}

void TFDefaultCol::BB_SaveClick()
{
    const QString title1 = CB_Sort1->currentText();
    const QString title2 = CB_Sort2->currentText();
    // With nothing selected currentText is an empty string, and that is what the check receives. A
    // returned message stops the save and keeps the dialog open.
    if (const auto problem = CustomerGridSettings::sortProblem(title1, title2)) {
        Prompt::warn(this, *problem);
        return;
    }
    // The "no sort" title has no field behind it, so it is stored with an empty name. The same
    // happens when no lookup function was set, since calling an empty std::function would throw.
    auto fieldOf = [this](const QString &title) {
        return title == CustomerGridSettings::noSortTitle() || !m_fieldNameOf ? QString() : m_fieldNameOf(title);
    };
    // Reading the descending button alone is enough, because the two buttons of a level exclude
    // each other.
    if (!CustomerGridSettings::writeSort({title1, fieldOf(title1), RB_Desc1->isChecked()},
                                         {title2, fieldOf(title2), RB_Desc2->isChecked()})) {
        Prompt::error(this, QStringLiteral("无法保存。"));
        return;
    }
    accept();
}
