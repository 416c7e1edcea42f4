#pragma once

#include <QString>

#include <memory>

// The program's fixed identity texts.
QString getVersion();        // "3.4.3"
QString getRegDbVer();       // "3.1": a fixed text, not the schema version
QString getRegKey();         // the settings group of the program
QString getProductTitle();   // "Tavoli客户关系管理系统"
QString getAppTitle();       // "Tavoli客户管理系统", the application title
QString getDefaultBackDir(); // default backup folder
QString getUpdateUrl();      // base address of the update folder

// The program's settings store (what Windows kept in the registry): INI under TVTech/TVCRM.
class QSettings;
std::unique_ptr<QSettings> openRegistry();

// ver, dbver and path as the program keeps them in its settings store.
struct RegistryValues {
    QString version;
    QString dbVersion;
    QString path;
};
RegistryValues currentRegistryValues();
// Writes them where they differ, so that afterwards all three hold these values. Any thread.
void writeRegistry(const RegistryValues &values);
// Writes the current values.
void updateRegistry();
