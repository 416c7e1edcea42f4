/*
 * Shows a large calendar beside entry fields for a solar and a lunar date and keeps them in step.
 * A solar entry moves CnBirth, whose OnChange runs CnBirthChange to fill the date field, the lunar
 * lists and the labels. A lunar entry is checked, converted and written to cxDE_Birth, so it takes
 * the same path. m_guard keeps the calendar's own change from coming back through the date field.
 * An opener that calls offerReturnDate gets the chosen date through dateReturned.
 */
#include "TFCnCal.h"

#include "DropDownComboBox.h"
#include "TQormCalColors.h"
#include "TQormCalendar.h"
#include "common/Festivals.h"
#include "common/LunarCalendar.h"
#include "core/ui/FormKit.h"
#include "core/ui/Prompt.h"

#include <QDateEdit>
#include <QFormLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

namespace {

// The date edit's lowest value stands for "no date"; it shows blank.
const QDate NoDate(1899, 12, 30);

DropDownComboBox *numberList(QWidget *parent, const char *name, int first, int last)
{
    auto *list = new DropDownComboBox(parent);
    list->setObjectName(QString::fromLatin1(name));
    list->setEditable(true);
    // Numbers may be typed, but typed text is not added to the list.
    list->setInsertPolicy(QComboBox::NoInsert);
    for (int i = first; i <= last; ++i)
        list->addItem(QString::number(i));
    // Never narrower than its longest number.
    list->setMinimumContentsLength(int(QString::number(last).size()));
    // The width follows the minimum contents length, 4 characters for a last number of 2099 and 2
    // for 30, and not the items.
    list->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    return list;
}

QFont fontOf(const QString &family, int pointSize, bool bold)
{
    QFont font(family);
    font.setPointSize(pointSize);
    font.setBold(bold);
    return font;
}

} // namespace

TFCnCal::TFCnCal(QWidget *owner)
    : QDialog(owner, Qt::Dialog | Qt::WindowStaysOnTopHint | Qt::WindowSystemMenuHint | Qt::WindowTitleHint
                         | Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("FCnCal"));
    setWindowTitle(QStringLiteral("万年历"));
    setAttribute(Qt::WA_DeleteOnClose);
    resize(780, 500);

    CnBirth = new TQormCalendar(this);
    CnBirth->setObjectName(QStringLiteral("CnBirth"));
    CnBirth->setLunarCalStyle(csBottom);
    CnBirth->setVerticalScale(4.0);
    CnBirth->setHorizonScale(2.5);
    CnBirth->setSmoothText(true);
    CnBirth->setShadowFont(true);
    TQormCalColors *colors = CnBirth->CalColors();
    colors->setColor(TQormCalColors::LunarTermColor, QColor(0, 0, 128));
    colors->setFont(TQormCalColors::TitleTextFont, fontOf(QStringLiteral("Arial Black"), 14, true));
    colors->setFontColor(TQormCalColors::TitleTextFont, Qt::white);
    colors->setFont(TQormCalColors::WeekTextFont, fontOf(QStringLiteral("宋体"), 12, false));
    colors->setFont(TQormCalColors::LunarTextFont, fontOf(QStringLiteral("宋体"), 9, false));
    colors->setFont(TQormCalColors::FtvTextFont, fontOf(QStringLiteral("宋体"), 9, false));
    colors->setFont(TQormCalColors::DayTextFont, fontOf(QStringLiteral("Arial Black"), 10, true));
    colors->setFontColor(TQormCalColors::BackMonthTextFont, QColor(192, 192, 192));
    // The calendar stays hidden and disabled until showEvent brings it up.
    CnBirth->setEnabled(false);
    CnBirth->hide();
    QSizePolicy keepPlace = CnBirth->sizePolicy();
    // Keeps the calendar's place in the layout while it is hidden; without this the side panel
    // would jump when it appears.
    keepPlace.setRetainSizeWhenHidden(true);
    keepPlace.setHorizontalPolicy(QSizePolicy::Expanding);
    keepPlace.setVerticalPolicy(QSizePolicy::Expanding);
    CnBirth->setSizePolicy(keepPlace);

    cxDE_Birth = new QDateEdit(this);
    cxDE_Birth->setObjectName(QStringLiteral("cxDE_Birth"));
    cxDE_Birth->setCalendarPopup(true);
    cxDE_Birth->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    // The blank text below is shown only at the lowest value, so NoDate has to be the lower end of
    // the range.
    cxDE_Birth->setDateRange(NoDate, QDate(2100, 12, 31));
    // One space, because an empty text would switch the special value off and show the date
    // itself.
    cxDE_Birth->setSpecialValueText(QStringLiteral(" "));
    // Set before dateChanged is connected, so the blank start does not move the calendar.
    cxDE_Birth->setDate(NoDate);

    cbbHzYear = numberList(this, "cbbHzYear", 1901, 2099);
    cbbHzMonth = numberList(this, "cbbHzMonth", 1, 12);
    cbbHZDay = numberList(this, "cbbHZDay", 1, 30);

    lblNZ = new QLabel(this);
    lblNZ->setObjectName(QStringLiteral("lblNZ"));
    lblGZ = new QLabel(this);
    lblGZ->setObjectName(QStringLiteral("lblGZ"));
    lblStar = new QLabel(this);
    lblStar->setObjectName(QStringLiteral("lblStar"));
    lblFest = new QLabel(this);
    lblFest->setObjectName(QStringLiteral("lblFest"));
    lblFest->setWordWrap(true);
    lblFest->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    btnReturn = FormKit::button(this, "btnReturn", QStringLiteral("返回日期"));
    // In a QDialog, Enter in an input field can press an auto-default button. Here Enter must only
    // take the typed lunar date, not return or close.
    btnReturn->setAutoDefault(false);
    btnReturn->hide();
    btnClose = FormKit::button(this, "btnClose", QStringLiteral("关闭(&X)"));
    btnClose->setAutoDefault(false);

    auto *panel = new QVBoxLayout;
    panel->addWidget(new QLabel(QStringLiteral("快速输入公历："), this));
    panel->addWidget(cxDE_Birth);
    panel->addSpacing(8);
    panel->addWidget(new QLabel(QStringLiteral("快速输入农历："), this));
    auto *lunarRow = new QHBoxLayout;
    lunarRow->addWidget(cbbHzYear, 3);
    lunarRow->addWidget(new QLabel(QStringLiteral("年"), this));
    lunarRow->addWidget(cbbHzMonth, 2);
    lunarRow->addWidget(new QLabel(QStringLiteral("月"), this));
    lunarRow->addWidget(cbbHZDay, 2);
    lunarRow->addWidget(new QLabel(QStringLiteral("日"), this));
    panel->addLayout(lunarRow);
    panel->addSpacing(12);
    auto *results = new QFormLayout;
    results->addRow(QStringLiteral("农历："), lblNZ);
    results->addRow(QStringLiteral("干支："), lblGZ);
    results->addRow(QStringLiteral("星座："), lblStar);
    panel->addLayout(results);
    panel->addWidget(lblFest, 1);
    panel->addWidget(btnReturn);
    panel->addWidget(btnClose);

    auto *layout = new QHBoxLayout(this);
    layout->addWidget(CnBirth, 1);
    auto *side = new QWidget(this);
    // As wide as the lunar date row needs, at least 230 pixels.
    side->setMinimumWidth(230);
    side->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    side->setLayout(panel);
    layout->addWidget(side);

    connect(cxDE_Birth, &QDateEdit::dateChanged, this, &TFCnCal::cxDE_BirthPropertiesEditValueChanged);
    connect(CnBirth, &TQormCalendar::OnChange, this, &TFCnCal::CnBirthChange);
    connect(CnBirth, &TQormCalendar::OnDblClick, this, &TFCnCal::CnBirthDblClick);
    // The three lists share their handlers, as a lunar date is always read from all of them
    // together.
    for (DropDownComboBox *list : {cbbHzYear, cbbHzMonth, cbbHZDay}) {
        connect(list, &QComboBox::editTextChanged, this, &TFCnCal::lunarListEdited);
        connect(list, &DropDownComboBox::closedUp, this, &TFCnCal::lunarListClosedUp);
        // Enter in a list's box takes what was typed there.
        connect(list->lineEdit(), &QLineEdit::returnPressed, this, &TFCnCal::lunarListEntered);
    }
    connect(btnReturn, &QPushButton::clicked, this, &TFCnCal::btnReturnClick);
    connect(btnClose, &QPushButton::clicked, this, &QWidget::close);
}

// Until this is called the button stays hidden and a double click on the calendar does nothing.
void TFCnCal::offerReturnDate()
{
    btnReturn->show();
}

void TFCnCal::setDate(const QDate &date)
{
    // If this moves the calendar, the test below is true as well and CnBirthChange runs a second
    // time with the same result.
    cxDE_Birth->setDate(date);
    // The calendar starts on today, and a date it already shows raises no change: fill the
    // labels all the same.
    if (CnBirth->Date() == date)
        CnBirthChange();
}

void TFCnCal::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    // Later shows keep the place the user gave the window.
    if (m_shownOnce)
        return;
    m_shownOnce = true;
    // Puts the middle of the window on the middle of the free screen area: with 1920 by 1040 free
    // and a window of 780 by 500, (959, 519) - (389, 249) gives (570, 270).
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    // The large calendar paints first once the window is up.
    QTimer::singleShot(0, this, [this] {
        CnBirth->show();
        CnBirth->setEnabled(true);
    });
}

void TFCnCal::cxDE_BirthPropertiesEditValueChanged()
{
    // m_guard is set while CnBirthChange writes the field, so this change came from the calendar
    // and must not be sent back to it.
    if (m_guard)
        return;
    CnBirth->setDate(cxDE_Birth->date());
    CnBirth->update();
}

void TFCnCal::CnBirthChange()
{
    const QDate date = CnBirth->Date();
    // setDate raises dateChanged before it returns, so the flag has to cover exactly this call.
    if (!m_guard) {
        m_guard = true;
        cxDE_Birth->setDate(date);
        m_guard = false;
    }
    lblStar->setText(GetConstellation(date) + QStringLiteral("   "));

    const TLunarDate lunar = SolarToLunar(date);
    const TGanZhiIndex ganZhi = GetGanZhiIndex(date);
    lblNZ->setText(GetChineseYearName(lunar.Year) + GetLunarMonthName(lunar.Month, lunar.IsLeap)
                   + GetLunarDayName(lunar.Day));
    // setEditText raises editTextChanged, so filling the lists also marks them as edited while the
    // window is visible. For 2024-02-10 they get 1, 1 and 2024.
    cbbHZDay->setEditText(QString::number(lunar.Day));
    cbbHzMonth->setEditText(QString::number(lunar.Month));
    cbbHzYear->setEditText(QString::number(lunar.Year));

    lblGZ->setText(GetGanZhiName(ganZhi.YearIndex) + QLatin1Char('(') + GetAnimalName(ganZhi.YearIndex)
                   + QStringLiteral(")年") + GetGanZhiName(ganZhi.MonthIndex) + QStringLiteral("月")
                   + GetGanZhiName(ganZhi.DayIndex) + QStringLiteral("日"));

    const QString festival = GetFestivalText(CnBirth->FtvList(), date);
    // A day without a festival clears the label, or the previous day's text would stay.
    lblFest->setText(festival.isEmpty() ? QString() : QStringLiteral("节日或者纪念日：") + festival);
    CnBirth->update();
}

void TFCnCal::CnBirthDblClick()
{
    // A shortcut for the button, going through click() so that both take the same checks.
    if (!btnReturn->isHidden())
        btnReturn->click();
}

void TFCnCal::lunarListEdited()
{
    // Text set before the window is visible is the program's filling, not an edit by the user.
    if (isVisible())
        m_lunarEdited = true;
}

void TFCnCal::lunarListClosedUp()
{
    // Opening a list and closing it with no text change since the last conversion converts
    // nothing.
    if (!m_lunarEdited)
        return;
    lunarInputToDate();
    // Cleared last, since the conversion refills the lists through CnBirthChange and so sets the
    // flag again. It is cleared after a refused date too, so the warning does not return until the
    // text changes.
    m_lunarEdited = false;
}

void TFCnCal::lunarListEntered()
{
    // Enter converts whether or not the text was changed.
    lunarInputToDate();
    m_lunarEdited = false;
}

void TFCnCal::lunarInputToDate()
{
    // A leap month cannot be entered: the lists name the ordinary month.
    TLunarDate lunar;
    // toInt gives 0 for text that is not a number, and the check below then judges that 0.
    lunar.Year = cbbHzYear->currentText().trimmed().toInt();
    lunar.Month = cbbHzMonth->currentText().trimmed().toInt();
    lunar.Day = cbbHZDay->currentText().trimmed().toInt();
    // Day 30, for example, fits only months that have 30 days. A refused date leaves the typed
    // text and the solar date as they are.
    if (!IsValidLunarDate(lunar)) {
        Prompt::warn(this, QStringLiteral("该日期不是个合法的农历日期："));
        return;
    }
    const QDate solar = LunarToSolar(lunar);
    // Writing the date field starts the solar path, which moves the calendar and fills the labels:
    // 2024, 1, 1 sets 2024-02-10.
    if (solar != cxDE_Birth->date())
        cxDE_Birth->setDate(solar);
}

void TFCnCal::btnReturnClick()
{
    // Blank text means the field still holds NoDate, so nothing is returned and the window stays
    // open.
    if (cxDE_Birth->text().trimmed().isEmpty()) {
        Prompt::info(this, QStringLiteral("请选择日期！"));
        return;
    }
    // The date is stored and announced before close(), which also schedules the deletion of this
    // window. m_modalResult must be set by then too, because closing runs done(), which reads it.
    m_returnedDate = cxDE_Birth->date();
    emit dateReturned(m_returnedDate);
    m_modalResult = ResultReturned;
    close();
}

void TFCnCal::done(int)
{
    // Whatever closed the window, the opener gets the remembered result.
    QDialog::done(m_modalResult);
}
