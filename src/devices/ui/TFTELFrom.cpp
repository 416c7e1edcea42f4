/*
 * Asks for a phone number and opens a web search for it in the browser. The two radio buttons
 * write the engine choice to CallerId at once, and the query reads it back from there, so the
 * dialog keeps no copy of its own.
 */
#include "TFTELFrom.h"

#include "core/ui/FormKit.h"
#include "core/ui/Prompt.h"
#include "core/ui/ShellOpen.h"
#include "devices/CallerId.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

TFTELFrom::TFTELFrom(QWidget *owner)
    : QDialog(owner)
{
    setObjectName(QStringLiteral("TFTELFrom"));
    setWindowTitle(QStringLiteral("电话手机来路查询"));
    // Closing deletes the dialog, so it must be created with new and not used after close().
    setAttribute(Qt::WA_DeleteOnClose);

    rb_google = new QRadioButton(QStringLiteral("谷歌"), this);
    rb_google->setObjectName(QStringLiteral("rb_google"));
    rbBaidu = new QRadioButton(QStringLiteral("百度"), this);
    rbBaidu->setObjectName(QStringLiteral("rbBaidu"));
    (CallerId::searchFlagged() ? rb_google : rbBaidu)->setChecked(true);
    // setChecked does not emit clicked, so showing the stored choice does not write it back.
    connect(rb_google, &QRadioButton::clicked, this, [] { CallerId::setSearchFlagged(true); });
    connect(rbBaidu, &QRadioButton::clicked, this, [] { CallerId::setSearchFlagged(false); });

    edtTEL = FormKit::edit(this, "edtTEL");
    btnQuery = FormKit::button(this, "btnQuery", QStringLiteral("查询"));
    btnQuery->setDefault(true);
    connect(btnQuery, &QPushButton::clicked, this, &TFTELFrom::btnQueryClick);

    auto *engines = new QHBoxLayout;
    engines->addWidget(rbBaidu);
    engines->addWidget(rb_google);
    engines->addStretch();
    auto *number = new QHBoxLayout;
    number->addWidget(new QLabel(QStringLiteral("电话或手机号码"), this));
    number->addWidget(edtTEL, 1);
    number->addWidget(btnQuery);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(engines);
    layout->addLayout(number);
    layout->addWidget(new QLabel(QStringLiteral("说明：若查询长途电话，建议在长途区号和电话号码之间加空格或-"), this));
}

void TFTELFrom::btnQueryClick()
{
    // A number of blanks alone counts as empty: the warning shows and the dialog stays open for
    // another try.
    const QString number = edtTEL->text().trimmed();
    if (number.isEmpty()) {
        Prompt::warn(this, QStringLiteral("请填写电话或者手机号码！"));
        return;
    }
    ShellOpen::openUrl(CallerId::typedNumberUrl(number, CallerId::searchFlagged(), CallerId::searchHosts()));
    close();
}
