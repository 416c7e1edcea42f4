#pragma once

#include "core/Sql.h"

#include <QList>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

// A category of the SMS template library, S_SmsClass. Names may repeat (the editor only
// warns), so a category is always known by its ClassId.
struct SmsCategory {
    int classId = 0; // 0: not stored yet
    QString className;
};

// One template, S_Sms.
struct SmsTemplate {
    int smsId = 0; // 0: not stored yet
    int classId = 0;
    QString smsContent;
};

namespace SmsTemplates {

// Every category by name, then by id.
Fetched<QList<SmsCategory>> categories(QSqlDatabase db);
Fetched<SmsCategory> category(QSqlDatabase db, int classId);
Fetched<bool> categoryNameExists(QSqlDatabase db, const QString &className);
// Adds a category without id (and gives it its id) or renames a stored one.
SqlResult saveCategory(QSqlDatabase db, SmsCategory &category);

enum class DeleteOutcome { Deleted, HasTemplates, Failed };
// Deletes the category unless templates are filed in it; the check and the delete are one
// write transaction, so a template added meanwhile never loses its category.
DeleteOutcome removeCategory(QSqlDatabase db, int classId, QString *error = nullptr);
inline QString hasTemplatesText() { return QStringLiteral("该短信类别下已经录入短信，不能删除！"); }

// The statement listing the templates of one category, or of all for allCategories.
constexpr int allCategories = -1;
QString listStatement(int classId);
QVariantList listArgs(int classId);

Fetched<SmsTemplate> load(QSqlDatabase db, int smsId);
// Adds a template without id (and gives it its id) or writes a stored one.
SqlResult save(QSqlDatabase db, SmsTemplate &smsTemplate);
// All of them or, on a failure, none.
SqlResult remove(QSqlDatabase db, const QList<int> &smsIds);
SqlResult addAll(QSqlDatabase db, int classId, const QStringList &texts);

} // namespace SmsTemplates
