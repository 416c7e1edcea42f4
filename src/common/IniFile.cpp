/*
 * Reads a small INI file into ordered sections of key and value pairs, lets callers query and
 * change them, and writes them back. load and the setters both look entries up through find, so
 * names match without regard to case everywhere. Typed getters and setters go through the string
 * ones. Nothing reaches the disk until save is called, and comments or lines that load skipped are
 * not written back.
 */
#include "IniFile.h"

#include "Gbk.h"

#include <QFile>
#include <QSaveFile>

IniFile IniFile::load(const QString &path)
{
    IniFile out;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return out;
    const QString text = Gbk::decodeUtf8OrGbk(file.readAll());
    // Points into out.m_sections, whose append may move the elements; it is therefore set again
    // after each new section.
    Section *current = nullptr;
    for (QString line : text.split(QLatin1Char('\n'))) {
        line = line.trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char(';')))
            continue;
        if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) {
            const QString name = line.mid(1, line.size() - 2).trimmed();
            // A repeated header, even in another case, continues the section already there, so one
            // name has one list of entries.
            current = nullptr;
            for (Section &section : out.m_sections) {
                if (section.name.compare(name, Qt::CaseInsensitive) == 0)
                    current = &section;
            }
            if (!current) {
                out.m_sections.append({name, {}});
                current = &out.m_sections.last();
            }
            continue;
        }
        // Lines before the first header, without '=' or with nothing before it are dropped. Later
        // '=' signs stay in the value: "a=b=c" gives key "a" and value "b=c".
        const int equals = int(line.indexOf(QLatin1Char('=')));
        if (!current || equals <= 0)
            continue;
        const QString key = line.left(equals).trimmed();
        // The first of duplicate keys wins; later ones are ignored.
        if (!out.find(current->name, key))
            current->entries.append({key, line.mid(equals + 1).trimmed()});
    }
    return out;
}

const IniFile::Entry *IniFile::find(const QString &section, const QString &key) const
{
    for (const Section &s : m_sections) {
        if (s.name.compare(section, Qt::CaseInsensitive) != 0)
            continue;
        for (const Entry &entry : s.entries) {
            if (entry.key.compare(key, Qt::CaseInsensitive) == 0)
                return &entry;
        }
    }
    return nullptr;
}

QString IniFile::value(const QString &section, const QString &key, const QString &fallback) const
{
    const Entry *entry = find(section, key);
    return entry ? entry->value : fallback;
}

int IniFile::intValue(const QString &section, const QString &key, int fallback) const
{
    // A missing key reads as an empty string, which toInt refuses, so it takes the same fallback
    // as a malformed number.
    bool ok = false;
    const int read = value(section, key).toInt(&ok);
    return ok ? read : fallback;
}

bool IniFile::boolValue(const QString &section, const QString &key, bool fallback) const
{
    return intValue(section, key, fallback ? 1 : 0) != 0;
}

void IniFile::setValue(const QString &section, const QString &key, const QString &value)
{
    if (auto *entry = const_cast<Entry *>(find(section, key))) {
        entry->value = value;
        return;
    }
    for (Section &s : m_sections) {
        if (s.name.compare(section, Qt::CaseInsensitive) == 0) {
            s.entries.append({key, value});
            return;
        }
    }
    // A new section goes to the end, so the order of the existing ones survives a save.
    m_sections.append({section, {{key, value}}});
}

void IniFile::setInt(const QString &section, const QString &key, int value)
{
    setValue(section, key, QString::number(value));
}

void IniFile::setBool(const QString &section, const QString &key, bool value)
{
    setValue(section, key, value ? QStringLiteral("1") : QStringLiteral("0"));
}

bool IniFile::save(const QString &path, QString *error) const
{
    QString text;
    for (const Section &section : m_sections) {
        text += QLatin1Char('[') + section.name + QStringLiteral("]\r\n");
        for (const Entry &entry : section.entries)
            text += entry.key + QLatin1Char('=') + entry.value + QStringLiteral("\r\n");
        text += QStringLiteral("\r\n");
    }
    // QSaveFile writes to a temporary file and replaces the target only in commit, so a failed
    // write leaves the old file as it was.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(text.toUtf8()) < 0 || !file.commit()) {
        if (error)
            *error = file.errorString();
        return false;
    }
    return true;
}
