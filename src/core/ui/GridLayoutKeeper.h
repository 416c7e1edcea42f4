#pragma once

#include "core/GridLayoutFile.h"

#include <QObject>
#include <QString>

#include <functional>

class QTableView;
class QWidget;

// Keeps a grid's column order, widths and visibility in a window's INI file section, by
// field name (the model's GridFieldRole, else the title). The layout counts as changed when
// it differs from the one restored or last saved.
class GridLayoutKeeper : public QObject
{
    Q_OBJECT
public:
    GridLayoutKeeper(QTableView *view, const QString &iniPath, const QString &section);

    GridLayout currentLayout() const;
    void apply(const GridLayout &layout);

    // Applies the saved layout when the file has one; the result is the unchanged state.
    void restore();
    bool save(QString *error = nullptr);

    bool isChanged() const { return currentLayout() != m_unchanged; }
    // The present layout becomes the unchanged one (after a window's own column changes).
    void markUnchanged() { m_unchanged = currentLayout(); }
    // Runs a reload of the grid's rows: the columns it resets come back as they were, and a
    // layout the user had not changed still counts as unchanged.
    void keepAcross(const std::function<void()> &reload);

    // The close question: asked only when the layout changed; Yes saves. True when saved.
    bool askToSave(QWidget *parent, const QString &question = listChangedText());

    static QString customerListChangedText() { return QStringLiteral("客户列表布局已经改变，保存当前布局吗？"); }
    static QString listChangedText() { return QStringLiteral("列表布局已经改变，保存当前布局吗？"); }

private:
    QString fieldOf(int logical) const;

    QTableView *m_view;
    QString m_path;
    QString m_section;
    GridLayout m_unchanged;
};
