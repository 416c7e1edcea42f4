/*
 * Finds the festival text and colours of a day. The constructor loads the built-in lines into
 * three tables, by solar date, by lunar date and by weekday of the month, under four-character
 * keys. Lookups build the same kind of key from a date, so the key builders and the tables must
 * agree on the format. GetFestivalTextEx joins the matches of the three tables, while
 * GetFestivalMark returns a single colour from separate mark tables.
 */
#include "Festivals.h"

namespace {

// Each line: the key in characters 1-4, a marker ("*" or blank) in 5, the text from 6.
// A later line with the same key replaces the earlier one.
const char16_t *const SolarLines[] = {
    u"0101*新年元旦",
    u"0202 世界湿地日",
    u"0207 国际声援南非日",
    u"0210 国际气象节",
    u"0212 国际足球比赛日",
    u"0214 西方情人节",
    u"0301 国际海豹日",
    u"0303 全国爱耳日",
    u"0308 国际妇女节",
    u"0312 植树节 孙中山逝世纪念日 复活节",
    u"0314 国际警察日",
    u"0315 国际消费者权益日",
    u"0317 中国国医节 国际航海日",
    u"0321 世界森林日 消除种族歧视国际日",
    u"0321 世界儿歌日",
    u"0322 世界水日",
    u"0323 世界气象日",
    u"0324 世界防治结核病日",
    u"0325 全国中小学生安全教育日",
    u"0330 巴勒斯坦国土日",
    u"0401 愚人节 全国爱国卫生运动月(四月) 税收宣传月(四月)",
    u"0407 世界卫生日",
    u"0422 世界地球日",
    u"0423 世界图书和版权日",
    u"0424 亚非新闻工作者日",
    u"0501*国际劳动节",
    u"0504 中国五四青年节",
    u"0505 碘缺乏病防治日",
    u"0508 世界红十字日",
    u"0512 国际护士节",
    u"0515 国际家庭日",
    u"0517 世界电信日",
    u"0518 国际博物馆日",
    u"0520 全国学生营养日",
    u"0523 国际牛奶日",
    u"0531 世界无烟日",
    u"0601 国际儿童节",
    u"0605 世界环境日",
    u"0606 全国爱眼日",
    u"0617 防治荒漠化和干旱日",
    u"0623 国际奥林匹克日",
    u"0625 全国土地日",
    u"0626 国际反毒品日",
    u"0701 香港回归纪念 中国共产党建党日 世界建筑日",
    u"0702 国际体育记者日",
    u"0707 七七事变 中国人民抗日战争纪念日",
    u"0711 世界人口日",
    u"0730 非洲妇女日",
    u"0801 中国建军节",
    u"0808 中国男子节(爸爸节)",
    u"0815 日本正式宣布无条件投降日",
    u"0903 抗日战争胜利纪念日",
    u"0908 国际扫盲日 国际新闻工作者日",
    u"0909 毛泽东逝世纪念日",
    u"0910 教师节",
    u"0914 世界清洁地球日",
    u"0916 国际臭氧层保护日",
    u"0917 甲午海战(1894年)",
    u"0918 国耻日 九·一八事变纪念日",
    u"0920 国际爱牙日",
    u"0927 世界旅游日",
    u"0928 孔子诞辰",
    u"1001*国庆节 世界音乐日 国际老人节",
    u"1001 国际音乐日",
    u"1002 国际和平与民主自由斗争日",
    u"1004 世界动物日",
    u"1008 全国高血压日",
    u"1008 世界视觉日",
    u"1009 世界邮政日 万国邮联日",
    u"1010 辛亥革命纪念日 世界精神卫生日",
    u"1013 世界保健日 国际教师节",
    u"1014 世界标准日",
    u"1015 国际盲人节(白手杖节)",
    u"1016 世界粮食日",
    u"1017 世界消除贫困日",
    u"1022 世界传统医药日",
    u"1024 联合国日 世界发展信息日",
    u"1031 世界勤俭日 万圣节",
    u"1107 十月社会主义革命纪念日",
    u"1108 中国记者日",
    u"1109 全国消防安全宣传教育日",
    u"1110 世界青年节",
    u"1111 国际科学与和平周(本日所属的一周) 光棍节",
    u"1112 孙中山诞辰纪念日",
    u"1114 世界糖尿病日",
    u"1117 国际大学生节 世界学生节",
    u"1121 世界问候日 世界电视日",
    u"1129 国际声援巴勒斯坦人民国际日",
    u"1201 世界艾滋病日",
    u"1203 世界残疾人日",
    u"1205 国际经济和社会发展志愿人员日",
    u"1208 国际儿童电视日",
    u"1209 世界足球日",
    u"1210 世界人权日",
    u"1212 西安事变纪念日",
    u"1213 南京大屠杀(1937年)纪念日！紧记血泪史！",
    u"1220 澳门回归纪念日",
    u"1221 国际篮球日",
    u"1224 平安夜",
    u"1225 圣诞节",
    u"1226 毛泽东诞辰纪念日",
    u"1229 国际生物多样性日",
};

// Day 00 stands for the eve of the month. The last day of a lunar month may be the 29th or the
// 30th, so 除夕 cannot have a fixed date; GetFestivalTextEx looks this key up.
const char16_t *const LunarLines[] = {
    u"0100*除夕",
    u"0101*春节",
    u"0115 元宵节 中国情人节",
    u"0202 龙抬头节",
    u"0323 妈祖生辰 (天上圣母诞辰)",
    u"0505 端午节",
    u"0707 七夕中国情人节",
    u"0715 中元节",
    u"0815 中秋节",
    u"0909 重阳节",
    u"1208 腊八节",
    u"1223 灶君(祭灶)节",
    u"1224 小年",
};

// The key here is the month, a week digit and the weekday digit from weekdayIndex. Week digits 1
// to 4 count from the start of the month and 5 to 9 from its end, 5 being the last: 0520 is the
// second such weekday of May, 0150 the last one of January.
const char16_t *const WeekLines[] = {
    u"0110 黑人日",
    u"0150 世界麻风日",
    u"0520 国际母亲节",
    u"0530 全国助残日",
    u"0630 父亲节",
    u"0911 劳动节",
    u"0932 国际和平日",
    u"0940 国际聋人节 世界儿童日",
    u"0950 世界海事日",
    u"1011 国际住房日",
    u"1013 国际减轻自然灾害日(减灾日)",
    u"1144 感恩节",
};

template<size_t N>
QStringList toList(const char16_t *const (&lines)[N])
{
    QStringList list;
    for (const char16_t *line : lines)
        list << QString::fromUtf16(line);
    return list;
}

// Padding keeps the keys at a fixed width: 5 March is 0305, not 35.
QString twoDigits(int value)
{
    return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0'));
}

FestivalMatch find(const TFestivalList::Festivals &list, const QString &key)
{
    const auto it = list.constFind(key);
    if (it == list.cend())
        return {};
    return {it->text, it->colour};
}

int findMark(const TFestivalList::Marks &list, const QString &key)
{
    return list.value(key, NoColour);
}

// The colour comes from the first part that has text, so the order of the append calls decides it.
void append(FestivalMatch &day, const FestivalMatch &part)
{
    if (part.text.isEmpty())
        return;
    if (day.text.isEmpty())
        day.colour = part.colour;
    day.text = (day.text + QLatin1Char(' ') + part.text).trimmed();
}

} // namespace

TFestivalList::TFestivalList()
{
    addSourceLines(Solar, colourRgb(255, 0, 0), toList(SolarLines));
    addSourceLines(Lunar, colourRgb(128, 0, 128), toList(LunarLines));
    addSourceLines(Week, colourRgb(0, 0, 128), toList(WeekLines));
}

TFestivalList TFestivalList::empty()
{
    return TFestivalList(NoDefaults{});
}

void TFestivalList::addSourceLines(Kind kind, int colour, const QStringList &lines)
{
    // mid(5) steps over the marker character, which is not stored.
    for (const QString &line : lines)
        AddFestival(kind, line.left(4), colour, line.mid(5));
}

// An unknown kind, an empty key or a blank text returns false and changes nothing. The form of the
// key is not checked, so a malformed one is stored but matches no date. An existing key gets both
// the new text and the new colour.
bool TFestivalList::AddFestival(int kind, const QString &key, int colour, const QString &text)
{
    Festivals *list = kind == Solar ? &m_solar : kind == Lunar ? &m_lunar : kind == Week ? &m_week : nullptr;
    const QString trimmed = text.trimmed();
    if (!list || key.isEmpty() || trimmed.isEmpty())
        return false;
    list->insert(key, {trimmed, colour});
    return true;
}

QString TFestivalList::solarKey(const QDate &date)
{
    return twoDigits(date.month()) + twoDigits(date.day());
}

QString TFestivalList::lunarKey(int month, int day)
{
    return twoDigits(month) + twoDigits(day);
}

// In a 31-day month days 25 to 31 give 1 and days 18 to 24 give 2.
int TFestivalList::WeekOfMonthFromEnd(const QDate &date)
{
    return (date.daysInMonth() - date.day()) / 7 + 1;
}

// The 25th of a 31-day month is the fourth of its weekday and also the last, so its keys have week
// digits 4 and 1 + 4 = 5. Days 29 to 31 get 5 both ways, since they always lie in the last seven
// days.
QStringList TFestivalList::weekKeys(const QDate &date)
{
    const QString month = twoDigits(date.month());
    const QString weekday = QString::number(weekdayIndex(date));
    return {month + QString::number((date.day() - 1) / 7 + 1) + weekday,
            month + QString::number(WeekOfMonthFromEnd(date) + 4) + weekday};
}

FestivalMatch TFestivalList::GetSolarFestival(const QDate &date) const
{
    return find(m_solar, solarKey(date));
}

FestivalMatch TFestivalList::GetLunarFestival(const TLunarDate &date) const
{
    // A festival of month M also falls in the leap month M.
    return find(m_lunar, lunarKey(date.Month, date.Day));
}

// The key counted from the end comes second and overwrites a match of the first, so a day shows at
// most one weekday entry.
FestivalMatch TFestivalList::GetWeekFestival(const QDate &date) const
{
    FestivalMatch match;
    for (const QString &key : weekKeys(date)) {
        const FestivalMatch found = find(m_week, key);
        if (!found.text.isEmpty())
            match = found;
    }
    return match;
}

int TFestivalList::GetSolarMark(const QDate &date) const
{
    return findMark(m_solarMarks, solarKey(date));
}

int TFestivalList::GetLunarMark(const TLunarDate &date) const
{
    return findMark(m_lunarMarks, lunarKey(date.Month, date.Day));
}

// As in GetWeekFestival, a match counted from the end of the month wins.
int TFestivalList::GetWeekMark(const QDate &date) const
{
    int colour = NoColour;
    for (const QString &key : weekKeys(date)) {
        const int found = findMark(m_weekMarks, key);
        if (found != NoColour)
            colour = found;
    }
    return colour;
}

FestivalMatch GetFestivalTextEx(const TFestivalList &list, const QDate &date)
{
    FestivalMatch day;
    const TLunarDate lunar = SolarToLunar(date);
    const TLunarDate next = SolarToLunar(date.addDays(1));
    // If the month number changes tomorrow, today is the last day of the lunar month. The eve is
    // filed under the month about to start, so before month 1 the key is 0100.
    if (lunar.Month != next.Month)
        append(day, find(list.LunarFestivals(), TFestivalList::lunarKey(next.Month, 0)));
    append(day, list.GetLunarFestival(lunar));
    append(day, list.GetSolarFestival(date));
    append(day, list.GetWeekFestival(date));
    return day;
}

QString GetFestivalText(const TFestivalList &list, const QDate &date)
{
    return GetFestivalTextEx(list, date).text;
}

int GetFestivalMark(const TFestivalList &list, const QDate &date)
{
    // The first table with a colour wins: lunar, then solar, then weekday. Festival texts play no
    // part, and the day 00 key of an eve is not tried.
    int colour = list.GetLunarMark(SolarToLunar(date));
    if (colour == NoColour)
        colour = list.GetSolarMark(date);
    if (colour == NoColour)
        colour = list.GetWeekMark(date);
    return colour;
}
