/*
 * Adds click behaviour to a customer editor that is already built: it finds fields and labels by
 * object name, installs itself as their event filter and turns clicks into opened links or files.
 * The constructor must therefore run after the editor's widgets exist; a widget that is not found
 * leaves its feature off. Photo changes pass through the path field, whose textChanged signal
 * redraws the preview whether the path was typed or browsed. Link addresses are built from the
 * field text at the moment of the click.
 */
#include "EditorLinks.h"

#include "ContactHistoryTabs.h"
#include "core/ui/FileDialog.h"
#include "core/ui/FormKit.h"
#include "core/ui/ShellOpen.h"
#include "customers/CustomerActivity.h"

#include <QDialog>
#include <QEvent>
#include <QFileInfo>
#include <QGridLayout>
#include <QImageReader>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSettings>
#include <QUrl>

namespace {

QString setting(const char *key)
{
    return QSettings(QStringLiteral("TVTech"), QStringLiteral("TVCRM")).value(QLatin1String(key)).toString();
}

} // namespace

EditorLinks::EditorLinks(QDialog *editor)
    : QObject(editor)
    , m_editor(editor)
{
    ST_QQ = linkLabel("DBE_QQ", "ST_QQ");
    ST_MSN = linkLabel("DBE_MSN", "ST_MSN");
    ST_web = linkLabel("DBE_web", "ST_web");
    lbltaobao = linkLabel("DBE_taobao", "lbltaobao");
    for (const char *name : {"imgQQ", "imgqqonline", "imgqqoffline"}) {
        if (auto *image = editor->findChild<QLabel *>(QLatin1String(name))) {
            image->setCursor(Qt::PointingHandCursor);
            image->installEventFilter(this);
            m_qqImages << image;
        }
    }
    // Covers DB_MyField1 to DB_MyField9; the double-click branch of eventFilter recognises them by
    // the same name prefix, so the two must change together.
    for (int n = 1; n <= 9; ++n)
        if (auto *field = editor->findChild<QLineEdit *>(QStringLiteral("DB_MyField%1").arg(n)))
            field->installEventFilter(this);

    m_photoPath = editor->findChild<QLineEdit *>(QStringLiteral("DBE_Photo"));
    m_memo = editor->findChild<QPlainTextEdit *>(QStringLiteral("DBMemo1"));
    // Without a path field the photo labels are not created, and the null imgPhoto makes showPhoto
    // return at once.
    if (!m_photoPath)
        return;
    QWidget *page = m_photoPath->parentWidget();
    auto *grid = qobject_cast<QGridLayout *>(page->layout());
    imgPhoto = new QLabel(page);
    imgPhoto->setObjectName(QStringLiteral("imgPhoto"));
    imgPhoto->setScaledContents(true);
    imgPhoto->setCursor(Qt::PointingHandCursor);
    imgPhoto->installEventFilter(this);
    lblNoPic = new QLabel(QStringLiteral("无图片"), page);
    lblNoPic->setObjectName(QStringLiteral("lblNoPic"));
    lblShowTrue = new QLabel(QStringLiteral("点击图片可查看实际大小"), page);
    lblShowTrue->setObjectName(QStringLiteral("lblShowTrue"));
    if (grid) {
        // The row count is taken once, before the additions make it grow: a grid of 5 rows gets
        // the photo in row 5 and the two captions in rows 6 and 7.
        const int row = grid->rowCount();
        grid->addWidget(imgPhoto, row, 1);
        grid->addWidget(lblNoPic, row + 1, 1);
        grid->addWidget(lblShowTrue, row + 2, 1);
    }
    connect(m_photoPath, &QLineEdit::textChanged, this, &EditorLinks::showPhoto);
    if (auto *browse = editor->findChild<QPushButton *>(QStringLiteral("btnBrowse"))) {
        browse->setEnabled(true);
        connect(browse, &QPushButton::clicked, this, &EditorLinks::browsePhoto);
    }
    // The signal reports only later changes, so a path already in the field is shown here.
    showPhoto(m_photoPath->text());
}

// Identifies the label by its buddy field rather than by its caption, then gives it the name
// passed in. Returns null when the field is absent or no label has it as buddy; the caller's
// member then matches no event.
QLabel *EditorLinks::linkLabel(const char *fieldName, const char *labelName)
{
    auto *field = m_editor->findChild<QLineEdit *>(QLatin1String(fieldName));
    if (!field)
        return nullptr;
    for (QLabel *label : m_editor->findChildren<QLabel *>()) {
        if (label->buddy() != field)
            continue;
        label->setObjectName(QLatin1String(labelName));
        label->setCursor(Qt::PointingHandCursor);
        label->installEventFilter(this);
        return label;
    }
    return nullptr;
}

// Resets everything to the no-picture state first and returns at the first failure, so a bad path
// cannot leave the previous customer's picture on screen. The failures differ only in the text of
// lblNoPic, which an empty path hides altogether.
void EditorLinks::showPhoto(const QString &path)
{
    if (!imgPhoto)
        return;
    imgPhoto->clear();
    imgPhoto->hide();
    lblNoPic->show();
    lblShowTrue->hide();
    if (m_memo)
        m_memo->setMaximumHeight(QWIDGETSIZE_MAX);
    const QString trimmed = path.trimmed();
    if (trimmed.isEmpty()) {
        lblNoPic->setText(QStringLiteral("无图片"));
        lblNoPic->hide();
        return;
    }
    if (m_memo) // room for the photo
        m_memo->setMaximumHeight(qMax(60, m_memo->parentWidget()->height() - 160));
    if (!QFileInfo::exists(trimmed)) {
        lblNoPic->setText(QStringLiteral("图片文件不存在"));
        return;
    }
    const QPixmap picture(trimmed);
    if (picture.isNull()) {
        lblNoPic->setText(QStringLiteral("不支持的图片格式"));
        return;
    }
    imgPhoto->setPixmap(picture);
    // The label scales its contents, so this fixed size also decides the size at which the picture
    // is drawn.
    imgPhoto->setFixedSize(CustomerActivity::photoSize(picture.size()));
    imgPhoto->show();
    lblNoPic->hide();
    lblShowTrue->show();
}

void EditorLinks::browsePhoto()
{
    const QString path = FileDialog::getOpenFileName(
        m_editor, QString(), {},
        QStringLiteral("图片文件 (*.jpg *.jpeg *.bmp *.apf *.emf *.wmf *.ico *.png)"));
    if (path.isEmpty())
        return;
    m_photoPath->setText(path);
    // setText emits textChanged, which redraws the preview, but not textEdited; that signal is
    // raised by hand for listeners that react only to the user's typing.
    emit m_photoPath->textEdited(path); // into the record, as typed
}

void EditorLinks::open(const QUrl &url)
{
    // An empty link ends here, before the editor's window is touched.
    if (url.isEmpty())
        return;
    ContactHistoryTabs::toNormalWindow(m_editor);
    ShellOpen::openUrl(url);
}

void EditorLinks::openWeb(const QUrl &url, const QString &field)
{
    if (url.isEmpty())
        return;
    ContactHistoryTabs::toNormalWindow(m_editor);
    ShellOpen::openWebLink(m_editor, url, field);
}

bool EditorLinks::eventFilter(QObject *watched, QEvent *event)
{
    const auto text = [this](const char *name) {
        auto *field = m_editor->findChild<QLineEdit *>(QLatin1String(name));
        return field ? field->text() : QString();
    };
    if (event->type() == QEvent::MouseButtonRelease) {
        // Labels that were not found are null while watched is a live object, so their branches
        // cannot match.
        if (watched == ST_QQ || m_qqImages.contains(watched))
            open(CustomerActivity::qqLink(text("DBE_QQ"), setting("Links/QQChat")));
        else if (watched == ST_MSN)
            open(CustomerActivity::msnLink(text("DBE_MSN")));
        else if (watched == ST_web)
            openWeb(CustomerActivity::webLink(text("DBE_web")), QStringLiteral("主页"));
        else if (watched == lbltaobao)
            open(CustomerActivity::shopChatLink(text("DBE_taobao"), setting("Links/ShopChatPage")));
        else if (watched == imgPhoto && m_photoPath)
            ShellOpen::openFile(m_photoPath->text().trimmed());
    } else if (event->type() == QEvent::MouseButtonDblClick) {
        if (auto *field = qobject_cast<QLineEdit *>(watched);
            field && field->objectName().startsWith(QLatin1String("DB_MyField"))) {
            // Text that gives no link opens nothing, and the double click just acts as usual in
            // the field.
            const QUrl link = CustomerActivity::fieldLink(field->text());
            if (!link.isEmpty())
                ShellOpen::openWebLink(m_editor, link, QStringLiteral("自定义字段"));
        }
    }
    // The base filter returns false, so the widget still gets the event: a double click that
    // opened a link also selects the word.
    return QObject::eventFilter(watched, event);
}
