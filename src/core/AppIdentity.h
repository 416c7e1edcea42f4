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

// Writes ver, dbver and path so that afterwards all three hold the current values.
void updateRegistry();
