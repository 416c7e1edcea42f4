#pragma once

#include "core/ui/CategoryListDialog.h"

// "短信类别管理": the categories of the template library by name, with add, edit and delete.
// The modal result is 1 when a category was added, changed or deleted, else 2.
class TFManSMSType : public CategoryListDialog
{
    Q_OBJECT
public:
    explicit TFManSMSType(QWidget *parent = nullptr);

    // The category editor over owner for a new category (0) or that one; the id saved, 0 when
    // nothing was.
    static int editCategory(QWidget *owner, int classId);
    // Deletes the category unless it holds templates, telling the user why not in window;
    // true when it is gone.
    static bool deleteCategory(QWidget *window, int classId);

protected:
    int runEditor(int classId) override;
    bool removeCategory(int classId) override;
};
