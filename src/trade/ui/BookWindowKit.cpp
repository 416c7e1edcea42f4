#include "BookWindowKit.h"

#include "core/GridExporter.h"
#include "core/ui/GridExportFlow.h"
#include "core/ui/GridView.h"
#include "core/ui/OptionalDateEdit.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>

namespace BookWindowKit {

namespace {

class EnterToTab : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::KeyPress)
            return false;
        const auto *key = static_cast<QKeyEvent *>(event);
        if ((key->key() != Qt::Key_Return && key->key() != Qt::Key_Enter) || key->modifiers() & ~Qt::KeypadModifier)
            return false;
        QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
        QCoreApplication::sendEvent(watched, &tab);
        return true;
    }
};

} // namespace

void enterMovesOn(std::initializer_list<QWidget *> fields)
{
    for (QWidget *field : fields) {
        auto *filter = new EnterToTab(field);
        field->installEventFilter(filter);
        if (auto *combo = qobject_cast<QComboBox *>(field); combo && combo->lineEdit())
            combo->lineEdit()->installEventFilter(filter);
    }
}

RedRowDelegate::RedRowDelegate(QObject *parent, std::function<bool(int row)> isRed)
    : QStyledItemDelegate(parent), m_isRed(std::move(isRed))
{
}

void RedRowDelegate::initStyleOption(QStyleOptionViewItem *option, const QModelIndex &index) const
{
    QStyledItemDelegate::initStyleOption(option, index);
    if (!m_isRed(index.row()))
        return;
    option->palette.setColor(QPalette::Text, Qt::red);
    option->palette.setColor(QPalette::HighlightedText, Qt::red);
}

QString periodTitle(const OptionalDateEdit *begin, const OptionalDateEdit *end, const QString &what)
{
    const auto dateText = [](const OptionalDateEdit *box) {
        return box->isEmpty() ? QString() : box->value().toString(QStringLiteral("yyyy-MM-dd"));
    };
    return dateText(begin) + QStringLiteral("至") + dateText(end) + what;
}

void exportGrid(QWidget *parent, const GridView *grid)
{
    using Kind = GridExporter::Kind;
    GridExportFlow::run(parent, *grid->recordModel(), grid->shownColumns(), {Kind::Workbook, Kind::Text});
}

} // namespace BookWindowKit
