#pragma once

#include <QObject>
#include <QString>

class CategoryTreeModel;
class QTreeView;
class QWidget;

// The editing of a category tree shared by the tree windows: new categories, renames in place,
// deletion with its refusals (the Delete key too), and drags that the model writes at once.
class CategoryTreeEditor : public QObject
{
    Q_OBJECT
public:
    CategoryTreeEditor(QTreeView *view, CategoryTreeModel *model, QWidget *window);

    int selectedId() const; // 0 for none
    QString selectedName() const;

    // "新目录" as the last child of the selected category's parent; at the top without one.
    void addSibling();
    // The selected name + "的子目录" under the selected category; nothing without one.
    void addChild();
    void renameSelected();
    // Asks first; refuses a category with sub-categories, then one with customers filed in it.
    void deleteSelected();

    // The refusal of a category with sub-categories.
    void setHasChildrenText(const QString &text) { m_hasChildrenText = text; }

    bool reload();
    void select(int id);

signals:
    // A category was added, renamed, moved or deleted.
    void treeChanged();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void added(int id);

    QTreeView *m_view;
    CategoryTreeModel *m_model;
    QWidget *m_window;
    QString m_hasChildrenText = QStringLiteral("该目录下有子目录，请先删除该目录下的所有子目录。");
};
