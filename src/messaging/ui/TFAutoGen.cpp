/*
 * Generates lists of phone numbers from a head, a middle part and a range of endings, and queues
 * one SMS text for them. B_addClick collects the fields and pattern boxes into a request, has
 * NumberGenerator check it and fills M_gen with the result. BB_saveClick reads M_gen back as text,
 * so numbers typed or removed by hand count too, and passes them to SmsQueue. The line count and
 * the message counter follow their memos through textChanged.
 */
#include "TFAutoGen.h"

#include "core/Database.h"
#include "core/ui/FileDialog.h"
#include "core/ui/CharacterFilter.h"
#include "core/ui/FormKit.h"
#include "core/ui/Prompt.h"
#include "core/ui/WaitCursor.h"
#include "messaging/NumberGenerator.h"
#include "messaging/SmsQueue.h"
#include "messaging/SmsText.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// An edit box with a starting value, so the dialog opens with a complete range that can be tried
// at once.
QLineEdit *startingAt(QWidget *parent, const char *name, const QString &text)
{
    QLineEdit *edit = FormKit::edit(parent, name);
    edit->setText(text);
    return edit;
}

QLineEdit *readOnly(QWidget *parent, const char *name)
{
    QLineEdit *edit = FormKit::edit(parent, name);
    edit->setReadOnly(true);
    return edit;
}

} // namespace

TFAutoGen::TFAutoGen(QWidget *owner)
    : QDialog(owner)
    , E_head(startingAt(this, "E_head", QStringLiteral("139")))
    , E_area(startingAt(this, "E_area", QStringLiteral("0532")))
    , E_begin(startingAt(this, "E_begin", QStringLiteral("0000")))
    , E_end(startingAt(this, "E_end", QStringLiteral("9999")))
    , E_type(readOnly(this, "E_type"))
    , E_recCount(readOnly(this, "E_recCount"))
    , CB_Last4(FormKit::checkBox(this, "CB_Last4", QStringLiteral("去掉尾数为4的号码")))
    , CB_all4(FormKit::checkBox(this, "CB_all4", QStringLiteral("去掉末尾四位有4的号码")))
    , SB_SelectAll(new QToolButton(this))
    , M_gen(new QPlainTextEdit(this))
    , M_sms(new QPlainTextEdit(this))
    , ST_showNum(new QLabel(QStringLiteral("(英文：0/160)"), this))
    , B_add(FormKit::button(this, "B_add", QStringLiteral("生成=>")))
    , BB_save(FormKit::button(this, "BB_save", QStringLiteral("确定(&S)")))
    , m_genMenu(FormKit::menu(this, "PM_gen"))
{
    setObjectName(QStringLiteral("TFAutoGen"));
    setWindowTitle(QStringLiteral("自动生成号码"));
    buildControls();
}

void TFAutoGen::buildControls()
{
    // The position in this table is the bit number B_addClick sets in the request, so the order
    // must stay as NumberGenerator expects it.
    const std::pair<const char *, const char *> patterns[] = {
        {"CB_AAAA", "AAAA"},     {"CB_ABCD", "ABCD"},       {"CB_DCBA", "DCBA"},     {"CB_ABAB", "ABAB"},
        {"CB_AABB", "AABB"},     {"CB_ABBA", "ABBA"},       {"CB_AAAEnd", "AAA*"},   {"CB_BeginAAA", "*AAA"},
        {"CB_ABCEnd", "ABC*"},   {"CB_BeginABC", "*ABC"},   {"CB_CBAEnd", "CBA*"},   {"CB_BeginCBA", "*CBA"},
    };
    auto *special = new QGroupBox(this);
    auto *specialGrid = new QGridLayout(special);
    for (const auto &[name, caption] : patterns) {
        QCheckBox *box = FormKit::checkBox(special, name, QLatin1String(caption));
        // Four boxes a row, placed by the number already added: the sixth, CB_ABBA, finds 5 in the
        // list and goes to row 1, column 1. The size must be read before the box is appended.
        specialGrid->addWidget(box, int(m_patterns.size()) / 4, int(m_patterns.size()) % 4);
        m_patterns << box;
    }
    SB_SelectAll->setObjectName(QStringLiteral("SB_SelectAll"));
    SB_SelectAll->setText(QStringLiteral("全选"));
    // The twelve boxes fill rows 0 to 2, so the button gets the last column of a row of its own.
    specialGrid->addWidget(SB_SelectAll, 3, 3);

    M_gen->setObjectName(QStringLiteral("M_gen"));
    M_sms->setObjectName(QStringLiteral("M_sms"));
    ST_showNum->setObjectName(QStringLiteral("ST_showNum"));
    // Tab moves on to the next control instead of typing a tab into the list of numbers.
    M_gen->setTabChangesFocus(true);
    M_gen->setContextMenuPolicy(Qt::CustomContextMenu);
    // Clear first, export second: the connections below pick these actions by position.
    FormKit::action(m_genMenu, "N_clear", QStringLiteral("清空(&C)"));
    FormKit::action(m_genMenu, "N_export", QStringLiteral("导出(&E)"));
    CharacterFilter::install(E_head, QStringLiteral("0123456789."));
    // Not "#$%&'(" nor ".": every queued line holds digits only.
    CharacterFilter::install(M_gen, QStringLiteral("0123456789"));
    // One number a line, never wrapped; the count follows the list however it changed.
    M_gen->setLineWrapMode(QPlainTextEdit::NoWrap);
    // Room for one and a half times an eleven-digit number, plus the scroll bar and the frame on
    // both sides, so a full line shows without scrolling sideways.
    M_gen->setMinimumWidth(M_gen->fontMetrics().horizontalAdvance(QStringLiteral("00000000000")) * 3 / 2
                           + M_gen->style()->pixelMetric(QStyle::PM_ScrollBarExtent) + 2 * M_gen->frameWidth());
    connect(M_gen, &QPlainTextEdit::textChanged, this,
            [this] { E_recCount->setText(QString::number(NumberGenerator::linesOf(M_gen->toPlainText()).size())); });

    auto *fields = new QGridLayout;
    fields->addWidget(new QLabel(QStringLiteral("手机号段"), this), 0, 0);
    fields->addWidget(E_head, 0, 1);
    fields->addWidget(E_area, 0, 2);
    fields->addWidget(new QLabel(QStringLiteral("号码类型："), this), 0, 3);
    fields->addWidget(E_type, 0, 4);
    fields->addWidget(new QLabel(QStringLiteral("末尾四位从"), this), 1, 0);
    fields->addWidget(E_begin, 1, 1);
    fields->addWidget(new QLabel(QStringLiteral("至"), this), 1, 2, Qt::AlignRight);
    fields->addWidget(E_end, 1, 3, 1, 2);

    auto *left = new QVBoxLayout;
    left->addLayout(fields);
    left->addWidget(CB_Last4);
    left->addWidget(CB_all4);
    left->addWidget(special);
    left->addStretch();

    auto *count = new QHBoxLayout;
    count->addWidget(new QLabel(QStringLiteral("记录数："), this));
    count->addWidget(E_recCount);
    auto *right = new QVBoxLayout;
    right->addWidget(M_gen, 1);
    right->addLayout(count);

    auto *top = new QHBoxLayout;
    top->addLayout(left);
    top->addWidget(B_add);
    top->addLayout(right, 1);

    auto *smsLabel = new QHBoxLayout;
    smsLabel->addWidget(new QLabel(QStringLiteral("短信内容："), this));
    smsLabel->addWidget(ST_showNum);
    smsLabel->addStretch();

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top, 1);
    layout->addLayout(smsLabel);
    layout->addWidget(M_sms);
    layout->addLayout(FormKit::buttonRow({BB_save}));
    resize(640, 480);

    connect(B_add, &QPushButton::clicked, this, &TFAutoGen::B_addClick);
    connect(BB_save, &QPushButton::clicked, this, &TFAutoGen::BB_saveClick);
    connect(SB_SelectAll, &QToolButton::clicked, this, &TFAutoGen::SB_SelectAllClick);
    connect(M_sms, &QPlainTextEdit::textChanged, this, &TFAutoGen::showCount);
    connect(M_gen, &QWidget::customContextMenuRequested, this,
            [this](const QPoint &at) { m_genMenu->popup(M_gen->mapToGlobal(at)); });
    // Item 0 is N_clear and item 1 N_export, in the order they were added; an entry put before
    // them would shift both connections.
    const QList<QAction *> items = m_genMenu->actions();
    connect(items.at(0), &QAction::triggered, this, &TFAutoGen::clearClick);
    connect(items.at(1), &QAction::triggered, this, &TFAutoGen::exportClick);
}

void TFAutoGen::showCount()
{
    // Uses the same SmsText::measure as the composers' check, so counter and check measure a text
    // alike.
    ST_showNum->setText(SmsText::counterText(SmsText::measure(M_sms->toPlainText())));
}

void TFAutoGen::SB_SelectAllClick()
{
    // Only ticks boxes; a second click does not clear them again.
    for (QCheckBox *box : std::as_const(m_patterns))
        box->setChecked(true);
}

void TFAutoGen::B_addClick()
{
    NumberGenerator::Request request;
    request.head = E_head->text();
    request.middle = E_area->text();
    request.first = E_begin->text();
    request.last = E_end->text();
    for (int i = 0; i < m_patterns.size(); ++i) {
        // Box i sets bit i: CB_ABBA at index 5 adds 32. With no box ticked the mask keeps its
        // default.
        if (m_patterns.at(i)->isChecked())
            request.patterns |= 1u << i;
    }
    request.dropLastDigit4 = CB_Last4->isChecked();
    request.dropAny4 = CB_all4->isChecked();

    using Field = NumberGenerator::Problem::Field;
    const NumberGenerator::Problem problem = NumberGenerator::check(request);
    // The carrier is shown once the head is right, even when a later field is not.
    if (problem.field != Field::Head)
        E_type->setText(NumberGenerator::carrierOf(request.head));
    if (problem) {
        Prompt::warn(this, problem.text);
        // Listed in the order of the Field values from Head on, so the difference is the index: a
        // field two after Head gives 2 and focuses E_begin.
        QLineEdit *const fields[] = {E_head, E_area, E_begin, E_end};
        fields[int(problem.field) - int(Field::Head)]->setFocus();
        return;
    }
    WaitCursor wait;
    const QStringList lines = NumberGenerator::generate(request);
    // Replaces the whole list, including lines the user typed; it does not append. The textChanged
    // signal then updates the count.
    M_gen->setPlainText(lines.join(QLatin1Char('\n')));
}

void TFAutoGen::BB_saveClick()
{
    const QString generated = M_gen->toPlainText();
    const QString text = M_sms->toPlainText();
    // Only a problem with the text moves the focus, to M_sms; for one with the numbers the focus
    // stays where it is.
    if (const auto problem = NumberGenerator::checkQueue(generated, text)) {
        Prompt::warn(this, problem.text);
        if (problem.textProblem)
            M_sms->setFocus();
        return;
    }
    // Divides the lines into those queued now and those left over, which go back into M_gen after
    // a successful save.
    const NumberGenerator::Split split = NumberGenerator::split(NumberGenerator::linesOf(generated));
    QList<NumberLookup> numbers;
    // Each entry gets the type shown in E_type, the one set by the last generation, and two empty
    // fields. It is not worked out per number.
    for (const QString &number : split.numbers)
        numbers.append({number, QString(), QString(), E_type->text()});
    {
        // The cursor lives only in this block, so it is back to normal before the completion
        // message opens.
        WaitCursor wait;
        const SqlResult queued = SmsQueue(Database::connection()).queueNumbers(text, numbers);
        if (!queued) {
            // Nothing was queued: the list stays as it was.
            Prompt::error(this, queued.error);
            return;
        }
    }
    // Must come before the next line: setting the text fires textChanged, which writes the count
    // of the remaining lines to E_recCount. With 10 queued and 3 left it would show 3, and the
    // next line then puts 10 there.
    M_gen->setPlainText(split.remaining.join(QLatin1Char('\n')));
    E_recCount->setText(QString::number(numbers.size()));
    Prompt::info(this, QStringLiteral("短信添加到待发送列表完成，共") + QString::number(numbers.size())
                           + QStringLiteral("条记录。"));
    // Closes the dialog as accepted; the returns above leave it open so the user can correct and
    // try again.
    accept();
}

void TFAutoGen::clearClick()
{
    // Fires textChanged like any other edit, so the count needs no update here.
    M_gen->clear();
}

void TFAutoGen::exportClick()
{
    // An empty name means the user cancelled, and nothing is written or reported.
    const QString chosen = FileDialog::getSaveFileName(this, {}, {}, QStringLiteral("文本文件(*.txt)"));
    if (chosen.isEmpty())
        return;
    QString error;
    // Exports the lines as they stand in the memo, through the same linesOf that feeds the count
    // and the queue, so the three agree on what a line is.
    if (!NumberGenerator::exportLines(NumberGenerator::exportFileName(chosen),
                                      NumberGenerator::linesOf(M_gen->toPlainText()), &error)) {
        Prompt::error(this, error);
        return;
    }
    Prompt::info(this, QStringLiteral("导出完成。"));
}
