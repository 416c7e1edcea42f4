#pragma once

#include "messaging/ChatPhrases.h"

#include <QWidget>

class CategoryTreeEditor;
class CategoryTreeModel;
class QComboBox;
class QFontComboBox;
class QPlainTextEdit;
class QToolButton;
class QTreeView;
class TColorPopupMenu;
class TZnHideForm;

// "网络客服辅助工具": ready-made chat phrases in a directory tree, one formatted phrase per
// directory, dragged out of the tree into other programs as text. An always-on-top window of
// its own that docks at a screen edge; it deletes itself when closed.
class TFQuickChat : public QWidget
{
    Q_OBJECT
public:
    explicit TFQuickChat(QWidget *parent = nullptr);
    ~TFQuickChat() override;

    // Loads the window settings, making the settings row the first time.
    void initMemo();

    // The directory now current in the tree: its phrase into the memo.
    void chooseDirectory();
    // The memo's text stored for the chosen directory, when it changed.
    void storePhrase();

    TZnHideForm *docking() const { return m_dock; }
    // What a drag out of the tree carries.
    QString dragText() const;

protected:
    void closeEvent(QCloseEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void buildControls();
    void applyStyle(ChatPhrases::Style style, bool on);
    void applyFontSize(const QString &text);
    void colorChosen();
    void report(const SqlResult &result);

    CategoryTreeModel *m_model;
    QTreeView *DBTreeView1;
    CategoryTreeEditor *m_editor;
    QPlainTextEdit *cxmInfo;
    QFontComboBox *cxFNCB;
    QComboBox *cmbFontSize;
    QToolButton *m_bold, *m_italic, *m_underline, *m_color;
    TColorPopupMenu *cpmnFore;
    TZnHideForm *m_dock;
    ChatPhrases::PhraseEditor m_phrase;
};
