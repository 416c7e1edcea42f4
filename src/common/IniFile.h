#pragma once

#include <QList>
#include <QString>

// The small INI files beside the program (retailconfig.ini, costconfig.ini, …), read as the old
// program read them: section and key names without regard to case, the value as the text after
// the first '=', integers that do not read fall back to the default, a yes/no as an integer
// other than 0. Written as UTF-8 with CR LF; older files in GBK still read.
class IniFile
{
public:
    // An empty set for a missing or unreadable file.
    static IniFile load(const QString &path);

    QString value(const QString &section, const QString &key, const QString &fallback = {}) const;
    int intValue(const QString &section, const QString &key, int fallback) const;
    bool boolValue(const QString &section, const QString &key, bool fallback) const;

    void setValue(const QString &section, const QString &key, const QString &value);
    void setInt(const QString &section, const QString &key, int value);
    void setBool(const QString &section, const QString &key, bool value);

    // Replaces the file as a whole.
    bool save(const QString &path, QString *error = nullptr) const;

private:
    struct Entry {
        QString key;
        QString value;
    };
    struct Section {
        QString name;
        QList<Entry> entries;
    };
    const Entry *find(const QString &section, const QString &key) const;

    QList<Section> m_sections;
};
