/*
 * Collects texts for nine user-defined fields and an age range, and turns them into a customer
 * filter built on top of the one set by setBaseFilter. The constructor lays out numbered boxes and
 * replaces their default captions with the titles stored in the database. BQueryClick checks the
 * ages, keeps the finished filter, sends it with fieldFilterChosen and closes the dialog.
 */
#include "customers/ui/TFSearchField.h"

#include "common/Clock.h"
#include "core/Database.h"
#include "core/ui/CharacterFilter.h"
#include "core/ui/FormKit.h"
#include "core/ui/Prompt.h"
#include "customers/CustomerList.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TFSearchField::TFSearchField(QWidget *owner)
    : QDialog(owner)
{
    setObjectName(QStringLiteral("TFSearchField"));
    setWindowTitle(QStringLiteral("自定义字段查询"));
    auto *grid = new QGridLayout;
    for (int n = 1; n <= 9; ++n) {
        auto *caption = new QLabel(QStringLiteral("自定义字段%1").arg(n), this);
        caption->setObjectName(QStringLiteral("lblMyField%1").arg(n));
        QLineEdit *field = FormKit::edit(this, QStringLiteral("DB_MyField%1").arg(n));
        // Three caption and box pairs fill a row. For n = 5 the row is 4 / 3 = 1 and the caption
        // column (4 % 3) * 2 = 2, with the box in column 3.
        grid->addWidget(caption, (n - 1) / 3, ((n - 1) % 3) * 2);
        grid->addWidget(field, (n - 1) / 3, ((n - 1) % 3) * 2 + 1);
        // Field n sits at index n - 1 in both lists; the caption lookup and the order of the texts
        // in the query depend on it.
        m_captions << caption;
        m_fields << field;
    }
    edtBegin = FormKit::edit(this, "edtBegin");
    edtEnd = FormKit::edit(this, "edtEnd");
    for (QLineEdit *age : {edtBegin, edtEnd}) {
        age->setFixedWidth(60);
        CharacterFilter::install(age, QStringLiteral("0123456789"));
    }
    BQuery = FormKit::button(this, "BQuery", QStringLiteral("查询"));
    BQuery->setDefault(true);
    BB_exit = FormKit::button(this, "BB_exit", QStringLiteral("关闭(&X)"));
    auto *ages = new QHBoxLayout;
    ages->addWidget(new QLabel(QStringLiteral("年龄大于"), this));
    ages->addWidget(edtBegin);
    ages->addWidget(new QLabel(QStringLiteral("小于"), this));
    ages->addWidget(edtEnd);
    ages->addWidget(new QLabel(QStringLiteral("注：年龄以生日为准"), this));
    ages->addStretch();
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(ages);
    layout->addLayout(FormKit::buttonRow({BQuery, BB_exit}));
    connect(BQuery, &QPushButton::clicked, this, &TFSearchField::BQueryClick);
    connect(BB_exit, &QPushButton::clicked, this, &QDialog::reject);
    loadFieldCaptions();
}

void TFSearchField::loadFieldCaptions()
{
    const auto titles = CustomerList::myFieldTitles(Database::connection());
    if (titles.isFailed())
        Prompt::error(this, titles.error());
    for (auto it = titles.value().cbegin(); it != titles.value().cend(); ++it) {
        const QString field = it.key();
        bool ok = false;
        const int n = field.right(1).toInt(&ok);
        // The last digit alone is not enough: "MyField17" also ends in 7, but fails the comparison
        // with "MyField7". Letter case is ignored, and a field that does not match is skipped,
        // keeping its numbered caption.
        if (ok && n >= 1 && n <= 9 && field.compare(QStringLiteral("MyField%1").arg(n), Qt::CaseInsensitive) == 0)
            m_captions.at(n - 1)->setText(it.value());
    }
}

void TFSearchField::BQueryClick()
{
    QStringList texts;
    for (QLineEdit *field : std::as_const(m_fields))
        texts << field->text();
    // An empty age box leaves its bound without a value, which differs from an age of 0.
    std::optional<int> bounds[2];
    QLineEdit *edits[] = {edtBegin, edtEnd};
    for (int i = 0; i < 2; ++i) {
        if (edits[i]->text().isEmpty())
            continue;
        bounds[i] = CustomerMarks::daysOf(edits[i]->text());
        // Text that gives no number stops the query before a filter is built, and the dialog stays
        // open with the focus on the box concerned.
        if (!bounds[i]) {
            Prompt::warn(this, QStringLiteral("年龄不是数字，请检查！"));
            edits[i]->setFocus();
            return;
        }
    }
    // Built from the base filter each time and not from the previous result, so conditions of an
    // earlier query do not pile up.
    m_filter = m_base.withUserFields(texts).bornForAges(bounds[0], bounds[1], Clock::today());
    emit fieldFilterChosen(m_filter);
    accept();
}

