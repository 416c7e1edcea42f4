/*
 * Stacks two translators on the application: Qt's translation file below and a small table of
 * replacements above it. A text the table lacks falls through to the file, and from there to the
 * untranslated source text.
 */
#include "QtChineseTexts.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

#include <cstring>

namespace {

// Texts Qt's Chinese translation leaves in English, or words oddly.
class MissingQtTexts : public QTranslator
{
public:
    using QTranslator::QTranslator;

    QString translate(const char *context, const char *sourceText, const char * /*disambiguation*/,
                      int /*n*/) const override
    {
        struct Text {
            const char *context;
            const char *source;
            const char16_t *chinese;
        };
        static const Text texts[] = {
            {"QAbstractFileIconProvider", "Folder", u"文件夹"},
            {"QAbstractFileIconProvider", "Drive", u"驱动器"},
            {"QAbstractFileIconProvider", "Shortcut", u"快捷方式"},
            {"QAbstractFileIconProvider", "Unknown", u"未知"},
            {"QFileSystemModel", "Size", u"大小"}, // Qt's own says 体积, a volume
        };
        if (!context || !sourceText)
            return {};
        // Context and source must both match exactly: "Size" in QFileSystemModel gives 大小, while
        // "Name" runs through to the null string below, which makes Qt ask the next translator.
        for (const Text &text : texts) {
            if (std::strcmp(context, text.context) == 0 && std::strcmp(sourceText, text.source) == 0)
                return QString::fromUtf16(text.chinese);
        }
        return {};
    }
    // No file is loaded into this object, so QTranslator's own version would report it as empty.
    bool isEmpty() const override { return false; }
};

} // namespace

namespace QtChineseTexts {

void install()
{
    QCoreApplication *app = QCoreApplication::instance();
    auto *qtTexts = new QTranslator(app);
    // If the file cannot be loaded, only this translator is skipped; the table is installed either
    // way.
    if (qtTexts->load(QStringLiteral("qtbase_zh_CN"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(qtTexts);
    // Installed last, so it is asked first.
    QCoreApplication::installTranslator(new MissingQtTexts(app));
    QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China));
}

} // namespace QtChineseTexts
