#pragma once

#include <QString>

// Upper-case pinyin initial of every GB2312 level-1 character; other double-byte characters
// become a blank, single-byte characters are kept. One output character per input character.
QString getPinyinInitials(const QString &text);
