#include "PasswordEcho.h"

#include <QLineEdit>
#include <QProxyStyle>

namespace {

// Asks the application's style for everything but the mask character.
class StarMaskStyle : public QProxyStyle
{
public:
    int styleHint(StyleHint hint, const QStyleOption *option, const QWidget *widget,
                  QStyleHintReturn *returnData) const override
    {
        if (hint == SH_LineEdit_PasswordCharacter)
            return '*';
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};

} // namespace

namespace PasswordEcho {

void useStars(QLineEdit *edit)
{
    auto *style = new StarMaskStyle;
    style->setParent(edit); // a widget does not own the style it is given
    edit->setStyle(style);
    edit->setEchoMode(QLineEdit::Password);
}

} // namespace PasswordEcho
