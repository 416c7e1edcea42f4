#pragma once

#include "core/Sql.h"
#include "customers/CategoryTree.h"

#include <QRect>
#include <QSqlDatabase>
#include <QString>

// The chat-phrase store: a directory tree in S_ChatType, one phrase per directory in
// S_ChatInfo, and the window's one settings row in s_ChatSetup.
namespace ChatPhrases {

// S_ChatType as a category tree: top-level directories have parent 0, and a directory's
// phrases go with it.
CategoryTable directories();

// The 16 colours of the colour menu by their identifiers, clBlack .. clWhite; -1 for none.
QString colorIdentifier(int tag);
int colorTag(const QString &identifier);

struct Setup {
    int top = -1;
    int left = -1;
    int height = -1;
    int width = -1;
    QString fontName;
    int fontSize = -1;
    QString fontColor;
    bool bold = false;
    bool italic = false;
    bool underline = false;
};

// The settings row; without one a row with posTop -1 is made and NotFound returned.
Fetched<Setup> loadOrCreateSetup(QSqlDatabase db);

enum class Style { Bold, Italic, Underline };
SqlResult storeStyle(QSqlDatabase db, Style style, bool on);
SqlResult storeFontName(QSqlDatabase db, const QString &name);
SqlResult storeFontSize(QSqlDatabase db, int size);
// A colour without an identifier is not stored (and nothing fails).
SqlResult storeFontColor(QSqlDatabase db, const QString &identifier);
// Writes the sides that differ from the stored ones, all in one statement; a height of 3
// pixels or less is not kept.
SqlResult storePosition(QSqlDatabase db, const QRect &geometry);

// The phrase of the directory being edited: a directory without one gets a row at its first
// store, every later store updates that row.
class PhraseEditor
{
public:
    explicit PhraseEditor(QSqlDatabase db);

    // The directory's phrase (empty when it has none); 0 chooses none.
    Fetched<QString> choose(int directoryId);
    int directory() const { return m_directory; }
    bool editing() const { return m_editing; }
    const QString &loadedText() const { return m_loaded; }

    // Stores the text when it differs from the one loaded and a directory is chosen.
    SqlResult store(const QString &text);

private:
    QSqlDatabase m_db;
    int m_directory = 0;
    bool m_editing = false;
    QString m_loaded;
};

} // namespace ChatPhrases
