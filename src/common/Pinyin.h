#pragma once

#include <QString>

// Initial letters of the pinyin readings, for goods look-up codes: every GB2312 level-1
// character becomes its upper-case initial, single-byte characters stay as they are, and any
// other character becomes a blank, so the result has one character per source character.
// "中文abc" gives "ZWabc".
QString getPinyinInitials(const QString &text);
