#pragma once

#include <QImage>
#include <QWidget>

class QLabel;

// The splash shown from the data module's start until the login ends.
class TFLogo : public QWidget
{
    Q_OBJECT
public:
    explicit TFLogo(QWidget *parent = nullptr);

    // The drawn background and title, kept between starts: drawing the large title costs
    // more than the rest of the start-up together.
    static QString cacheFile(qreal pixelRatio);
    static QImage drawPicture(const QSize &size, qreal pixelRatio);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QImage picture();

    QLabel *lbVer;
    QImage m_picture;
};
