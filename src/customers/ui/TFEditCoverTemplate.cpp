/*
 * Editor for a print form, which is a page size plus a list of boxes, shown as a table with one
 * row per box and as a drawing. m_form is the one copy behind both views. Cell edits pass through
 * readTable into m_form, while adding and deleting change m_form first and then rebuild the table
 * with fillTable. These paths end with a repaint of the preview, which reads m_form by reference.
 * Nothing reaches the file until the save button is pressed.
 */
#include "TFEditCoverTemplate.h"

#include "core/ui/FormKit.h"
#include "core/ui/PrintFormPainter.h"
#include "core/ui/Prompt.h"

#include <QDoubleSpinBox>
#include <QFileInfo>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

// What the preview writes into each field's box.
QHash<QString, QString> sampleValues()
{
    // The keys are the seven field codes that envelope() lists in its hint. A code added there
    // needs a sample here to have a value in the preview.
    return {{QStringLiteral("yzbm"), QStringLiteral("100000")},     {QStringLiteral("sjdz"), QStringLiteral("收件人地址")},
            {QStringLiteral("sjgs"), QStringLiteral("收件人单位")}, {QStringLiteral("sjr"), QStringLiteral("收件人")},
            {QStringLiteral("ch"), QStringLiteral("称呼")},         {QStringLiteral("sjrsj"), QStringLiteral("13800000000")},
            {QStringLiteral("sjrdh"), QStringLiteral("010-12345678")}};
}

// The page drawn to the widget's width, boxes framed.
class CoverPreview : public QWidget
{
public:
    CoverPreview(const PrintFormTemplate &form, QWidget *parent)
        : QWidget(parent), m_form(form)
    {
        setMinimumHeight(220);
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), palette().window());
        // A page without a size would divide by zero below, so only the background is painted.
        if (m_form.pageWidth <= 0 || m_form.pageHeight <= 0)
            return;
        // The smaller ratio wins, so the whole page fits and keeps its proportions; two pixels are
        // left for the frame. A widget of 882 by 222 and a page of 220 by 110 mm give 4 and 2, so
        // the page is drawn at 2 dots per mm, 440 by 220.
        const double dotsPerMm = qMin((width() - 2) / m_form.pageWidth, (height() - 2) / m_form.pageHeight);
        painter.fillRect(QRectF(0, 0, m_form.pageWidth * dotsPerMm, m_form.pageHeight * dotsPerMm), Qt::white);
        painter.setPen(Qt::darkGray);
        painter.drawRect(QRectF(0, 0, m_form.pageWidth * dotsPerMm, m_form.pageHeight * dotsPerMm));
        PrintFormPainter::paintPage(painter, m_form, sampleValues(), dotsPerMm, true);
    }

private:
    // A reference and not a copy, so update() is enough to show new values. The form must be alive
    // whenever this widget paints.
    const PrintFormTemplate &m_form;
};

QString measure(double value)
{
    // The 'g' format drops trailing zeros: 20.0 becomes "20" and 12.50 becomes "12.5".
    return QString::number(value, 'g', 10);
}

} // namespace

TFEditCoverTemplate::Target TFEditCoverTemplate::envelope()
{
    // The values follow the order of Target's members. The last one is put in front of the size
    // labels and of the load warning.
    return {PrintFormTemplate::envelopePath(), QStringLiteral("修改信封模板"),
            QStringLiteral("字段：yzbm 邮政编码，sjdz 地址，sjgs 单位，sjr 姓名，ch 称呼，sjrsj 手机，"
                           "sjrdh 电话；"),
            QStringLiteral("信封")};
}

TFEditCoverTemplate::TFEditCoverTemplate(QWidget *parent)
    : TFEditCoverTemplate(parent, envelope())
{
}

TFEditCoverTemplate::TFEditCoverTemplate(QWidget *parent, const Target &target)
    : QDialog(parent)
    , m_target(target)
{
    setObjectName(QStringLiteral("TFEditCoverTemplate"));
    setWindowTitle(m_target.caption);
    resize(900, 640);

    // A missing file is not an error: the editor opens on the default form. A file that exists but
    // cannot be read gives a warning and also leaves that default in place.
    if (QFileInfo::exists(m_target.path)) {
        QString error;
        if (const auto read = PrintFormTemplate::load(m_target.path, &error))
            m_form = *read;
        else
            Prompt::warn(this, m_target.paper + QStringLiteral("模板文件有误：") + error);
    }

    cxSE_width = new QDoubleSpinBox(this);
    cxSE_width->setObjectName(QStringLiteral("cxSE_width"));
    cxSE_height = new QDoubleSpinBox(this);
    cxSE_height->setObjectName(QStringLiteral("cxSE_height"));
    // The range must be set before the value, because a QDoubleSpinBox stops at 99.99 by default
    // and would cut a width of 220 down to that.
    for (QDoubleSpinBox *box : {cxSE_width, cxSE_height}) {
        box->setRange(10, 1000);
        box->setDecimals(1);
        box->setSuffix(QStringLiteral(" 毫米"));
    }
    cxSE_width->setValue(m_form.pageWidth);
    cxSE_height->setValue(m_form.pageHeight);

    tblBoxes = new QTableWidget(0, ColumnCount, this);
    tblBoxes->setObjectName(QStringLiteral("tblBoxes"));
    // The labels must stay in the order of the Column enum, which fillTable and readTable use as
    // column numbers.
    tblBoxes->setHorizontalHeaderLabels({QStringLiteral("字段"), QStringLiteral("固定文字"), QStringLiteral("左(毫米)"),
                                         QStringLiteral("上(毫米)"), QStringLiteral("宽(毫米)"), QStringLiteral("高(毫米)"),
                                         QStringLiteral("字体"), QStringLiteral("字号"), QStringLiteral("对齐"),
                                         QStringLiteral("字距(毫米)")});
    tblBoxes->setSelectionBehavior(QAbstractItemView::SelectRows);
    tblBoxes->setToolTip(m_target.fieldsHint + QStringLiteral("不填字段时打印固定文字。对齐：left、center、right。"));
    m_preview = new CoverPreview(m_form, this);
    m_preview->setObjectName(QStringLiteral("preview"));

    btnAddBox = FormKit::button(this, "btnAddBox", QStringLiteral("添加(&A)"));
    btnDeleteBox = FormKit::button(this, "btnDeleteBox", QStringLiteral("删除(&D)"));
    btnSave = FormKit::button(this, "btnSave", QStringLiteral("保存(&S)"));
    btnClose = FormKit::button(this, "btnClose", QStringLiteral("关闭(&X)"));

    auto *page = new QHBoxLayout;
    page->addWidget(new QLabel(m_target.paper + QStringLiteral("宽度："), this));
    page->addWidget(cxSE_width);
    page->addWidget(new QLabel(m_target.paper + QStringLiteral("高度："), this));
    page->addWidget(cxSE_height);
    page->addStretch();
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(page);
    layout->addWidget(tblBoxes, 1);
    layout->addWidget(m_preview, 1);
    layout->addLayout(FormKit::buttonRow({btnAddBox, btnDeleteBox, btnSave, btnClose}));

    fillTable();
    // One slot serves both boxes and copies both sizes. It is connected after the first values are
    // set, so opening the editor does not write back into m_form.
    const auto pageChanged = [this] {
        m_form.pageWidth = cxSE_width->value();
        m_form.pageHeight = cxSE_height->value();
        m_preview->update();
    };
    connect(cxSE_width, &QDoubleSpinBox::valueChanged, this, pageChanged);
    connect(cxSE_height, &QDoubleSpinBox::valueChanged, this, pageChanged);
    // setItem raises itemChanged as well. Without the flag, readTable would run on a half-filled
    // row while fillTable is working and overwrite boxes that are not shown yet.
    connect(tblBoxes, &QTableWidget::itemChanged, this, [this] {
        if (!m_filling)
            readTable();
    });
    connect(btnAddBox, &QPushButton::clicked, this, &TFEditCoverTemplate::btnAddBoxClick);
    connect(btnDeleteBox, &QPushButton::clicked, this, &TFEditCoverTemplate::btnDeleteBoxClick);
    connect(btnSave, &QPushButton::clicked, this, &TFEditCoverTemplate::btnSaveClick);
    connect(btnClose, &QPushButton::clicked, this, &QDialog::close);
}

void TFEditCoverTemplate::fillTable()
{
    m_filling = true;
    tblBoxes->setRowCount(int(m_form.boxes.size()));
    for (int row = 0; row < m_form.boxes.size(); ++row) {
        const PrintFormBox &box = m_form.boxes.at(row);
        // The cells follow the Column enum one for one. A pitch of zero is shown as an empty cell,
        // which readTable turns back into zero.
        const QStringList cells{box.field,         box.text,    measure(box.x),    measure(box.y),
                                measure(box.width), measure(box.height), box.font, measure(box.size),
                                PrintFormTemplate::alignmentName(box.alignment), box.pitch > 0 ? measure(box.pitch) : QString()};
        for (int column = 0; column < ColumnCount; ++column)
            tblBoxes->setItem(row, column, new QTableWidgetItem(cells.at(column)));
    }
    m_filling = false;
    m_preview->update();
}

void TFEditCoverTemplate::readTable()
{
    // The rows are gathered in a new list, because the old boxes are still needed as the fallback
    // for cells that cannot be read.
    QList<PrintFormBox> boxes;
    for (int row = 0; row < tblBoxes->rowCount(); ++row) {
        const auto cell = [&](int column) {
            const QTableWidgetItem *item = tblBoxes->item(row, column);
            return item ? item->text().trimmed() : QString();
        };
        // A cell that is no measure keeps the box's last good value.
        PrintFormBox box = row < m_form.boxes.size() ? m_form.boxes.at(row) : PrintFormBox();
        // Writes the target only for a number of zero or more: "12.5" is stored, while "abc", "-3"
        // or an empty cell leaves the old value. The cell itself keeps what was typed.
        const auto number = [&](int column, double &target) {
            bool ok = false;
            const double value = cell(column).toDouble(&ok);
            if (ok && value >= 0)
                target = value;
        };
        box.field = cell(Field);
        // Fixed text is taken untrimmed, so spaces at its ends survive. A cell may have no item at
        // all, hence the test.
        box.text = tblBoxes->item(row, Text) ? tblBoxes->item(row, Text)->text() : QString();
        number(X, box.x);
        number(Y, box.y);
        number(Width, box.width);
        number(Height, box.height);
        if (!cell(Font).isEmpty())
            box.font = cell(Font);
        number(Size, box.size);
        box.alignment = PrintFormTemplate::alignmentOf(cell(Align));
        // Pitch starts from zero and not from the old value, so emptying the cell removes it.
        box.pitch = 0;
        number(Pitch, box.pitch);
        boxes << box;
    }
    m_form.boxes = boxes;
    m_preview->update();
}

void TFEditCoverTemplate::btnAddBoxClick()
{
    // A new box starts with placeholder text, so that it has something to print before a field is
    // chosen.
    PrintFormBox box;
    box.text = QStringLiteral("文字");
    m_form.boxes << box;
    fillTable();
    // The row exists only after fillTable has run, so the selection has to come last.
    tblBoxes->selectRow(tblBoxes->rowCount() - 1);
}

void TFEditCoverTemplate::btnDeleteBoxClick()
{
    const int row = tblBoxes->currentRow();
    // currentRow is -1 when no cell is current. Otherwise the row number is also the index in
    // m_form.boxes, since fillTable writes them in the same order.
    if (row < 0 || row >= m_form.boxes.size())
        return;
    m_form.boxes.removeAt(row);
    fillTable();
}

void TFEditCoverTemplate::btnSaveClick()
{
    QString error;
    // m_form already holds the edits, so nothing is read from the table here. The dialog stays
    // open whether the save works or not.
    if (!m_form.save(m_target.path, &error)) {
        Prompt::error(this, QStringLiteral("无法保存。\n") + error);
        return;
    }
    Prompt::info(this, QStringLiteral("保存完成！"));
}
